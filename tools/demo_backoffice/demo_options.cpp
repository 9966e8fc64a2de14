/*
 * Turns the command line into start settings by walking name and value pairs, after reading the
 * two passwords from the environment. The first bad argument ends the walk, so the caller gets
 * either complete options or one error text, never a half-filled set. Nothing is opened or bound
 * here.
 */
#include "demo_options.h"

namespace marvo::demo {

bool isLoopbackHost(const QString& host) {
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost");
}

namespace {

// The range check comes before the cast, which would otherwise wrap: 70000 would become port 4464.
std::optional<quint16> portOf(const QString& text) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535) return std::nullopt;
    return static_cast<quint16>(value);
}

QString passwordFrom(const char* variable, const char* fallback) {
    // An unset variable and one set to nothing both read as empty, so either selects the fallback.
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

}  // namespace

ParsedOptions parseDemoOptions(const QStringList& arguments) {
    DemoOptions options;
    options.cashierPassword = passwordFrom("MARVO_DEMO_CASHIER_PASSWORD", defaultCashierPassword);
    options.adminPassword = passwordFrom("MARVO_DEMO_ADMIN_PASSWORD", defaultAdminPassword);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        // Checked before the name is looked up, so an unknown option in last place is reported as
        // lacking a value.
        if (i + 1 >= arguments.size()) return {std::nullopt, QStringLiteral("%1 needs a value").arg(name)};
        const QString value = arguments[++i];
        if (name == QLatin1String("--host")) {
            // An accepted host isn't stored; it only confirms the loopback address.
            if (!isLoopbackHost(value))
                return {std::nullopt,
                        QStringLiteral("the demo back office listens on 127.0.0.1 only, not on %1").arg(value)};
        } else if (name == QLatin1String("--port") || name == QLatin1String("--ws-port") ||
                   name == QLatin1String("--fiscal-port")) {
            // The choice below falls through to fiscalPort without a test, so a further port
            // option needs a case there as well as in the condition above.
            const auto port = portOf(value);
            if (!port) return {std::nullopt, QStringLiteral("%1: %2 is no port").arg(name, value)};
            (name == QLatin1String("--port") ? options.httpPort
             : name == QLatin1String("--ws-port") ? options.wsPort
                                                   : options.fiscalPort) = *port;
        } else if (name == QLatin1String("--address-file")) {
            options.addressFile = value;
        } else if (name == QLatin1String("--products")) {
            bool ok = false;
            const int count = value.toInt(&ok);
            if (!ok || count < 1 || count > DemoCompany::maxProductCount)
                return {std::nullopt, QStringLiteral("--products: %1 is no number of products from 1 to %2")
                                          .arg(value)
                                          .arg(DemoCompany::maxProductCount)};
            options.productCount = count;
        } else {
            return {std::nullopt, QStringLiteral("unknown option %1").arg(name)};
        }
    }
    return {options, {}};
}

}  // namespace marvo::demo
