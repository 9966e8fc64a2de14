#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace marvo {

// Progress of a login step's request.
enum class SubmissionStatus { initial, inProgress, success, failure };

// What the cashier typed in the company field, read as an environment prefix and a company name.
// "qa:shop1" selects the QA installation and names the company "shop1"; "a:b:c" stays in
// production and names "c". The name is the one that both the search and the sign-in address.
struct CompanyEntry {
    QString serverType;  // "PROD", "QA", "DEV" or "STAGING"
    QString name;        // the last piece, trimmed
    bool operator==(const CompanyEntry&) const = default;
};
[[nodiscard]] CompanyEntry parseCompanyEntry(const QString& text);

// The country, time zone and offset of the caller's network address.
struct IpAddressInfoEntity {
    std::optional<QString> country, timezone, gmt;
    bool operator==(const IpAddressInfoEntity&) const = default;
};

// The company the first step found.
struct CompanyFound {
    QString id;
    QString subdomen;
    bool operator==(const CompanyFound&) const = default;
};

// A successful sign-in. The text form leaves both tokens out.
struct SignInEntity {
    QString accessToken;
    QString refreshToken;
    QString userId;
    qint64 deviceId = 0;
    bool operator==(const SignInEntity&) const = default;
    [[nodiscard]] QString toString() const;
};

// What the second step receives from the first one.
struct AuthPasswordArguments {
    QString companyId;
    QString companyName;  // the field's whole text, trimmed (prefix included): shown and stored
    QString searchName;   // the name the company was found under: every address uses it
    QString subdomen;
    bool operator==(const AuthPasswordArguments&) const = default;
};

}  // namespace marvo

Q_DECLARE_METATYPE(marvo::AuthPasswordArguments)
