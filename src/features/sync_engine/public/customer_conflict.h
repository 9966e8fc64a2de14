#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/record/json_codec.h"

namespace marvo {

// A customer creation the back office refused because it already holds the phone number.
struct CustomerConflictOffer {
    QString operationId;
    QString localCustomerId;
    std::optional<QString> serverCustomerId;
    bool serverCustomerKnownLocally = false;
    // No unsent order of the customer carries a debt, so it may be taken off them.
    bool canDetach = true;
    bool operator==(const CustomerConflictOffer&) const = default;
};

// The user's decision on such a refusal.
enum class CustomerConflictResolution { retryUnchanged, acceptServerCustomer, detachFromTransactions };

struct CustomerPhoneConflict {
    static inline const QString code = QStringLiteral("1002");
    // The answer's data and message name a phone that the back office already holds: the number
    // 1002 as "error_code", or one of the phrases in the message (any letter case).
    [[nodiscard]] static bool matches(const Json& data, const QString& message);
    // The back office's customer named by a stored conflict's error data.
    [[nodiscard]] static std::optional<QString> serverCustomerIdOf(const std::optional<QString>& lastErrorData);
};

// Phone numbers compared by their ASCII digits only.
struct CustomerPhoneIdentity {
    [[nodiscard]] static QString normalize(const QString& phone);
    [[nodiscard]] static QSet<QString> normalizeAll(const std::optional<QStringList>& phones);
    // One GLOB pattern per distinct digit sequence: "*1*2*3*" finds "+1 (2) 3".
    [[nodiscard]] static QStringList patternsOf(const std::optional<QStringList>& phones);
};

}  // namespace marvo
