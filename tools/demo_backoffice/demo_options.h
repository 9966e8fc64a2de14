#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "demo_company.h"

namespace marvo::demo {

// How the demo back office is started: its ports on 127.0.0.1 (0: chosen by the system), where it
// writes the addresses the program needs, the demo users' passwords and how many products the
// catalogue holds.
struct DemoOptions {
    quint16 httpPort = 0;
    quint16 wsPort = 0;
    quint16 fiscalPort = 0;
    QString addressFile;  // KEY=VALUE lines for the program's environment file; none: stdout only
    QString cashierPassword;
    QString adminPassword;
    int productCount = DemoCompany::defaultProductCount;
};

// The passwords the demo users get unless the environment names others.
inline constexpr const char* defaultCashierPassword = "demo-cashier";
inline constexpr const char* defaultAdminPassword = "demo-admin";

// Reads the command line (without the program name) and the environment
// (MARVO_DEMO_CASHIER_PASSWORD, MARVO_DEMO_ADMIN_PASSWORD). Any address other than the loopback
// one, an unknown option, a bad port or a product count that is no whole number from 1 to
// DemoCompany::maxProductCount is an error: the text says what was wrong.
struct ParsedOptions {
    std::optional<DemoOptions> options;
    QString error;
};
[[nodiscard]] ParsedOptions parseDemoOptions(const QStringList& arguments);

// Whether `host` names the loopback interface of IPv4 ("127.0.0.1" or "localhost").
[[nodiscard]] bool isLoopbackHost(const QString& host);

}  // namespace marvo::demo
