#pragma once

#include <QString>

#include <optional>

namespace marvo {

// The debt given on the payment screen. It lives only in the payment screen's state until the
// payment completes; the local payment write then stores it with the order, in the same
// transaction. Compared by identity (the state compares the pointer it holds).
struct CreatedDebtEntity {
    QString orderId;
    double amount = 0;
    QString comment;
    QString repaymentDate;  // "yyyy-MM-dd"
    QString createdById;
    QString createdByName;
    QString createdAt;
    QString customerId;
    QString customerFirstName;
    QString customerLastName;
    QString shopName;
    QString shopId;
    QString orderNumber;
    QString id;

    struct Changes {
        std::optional<double> amount;
        std::optional<QString> comment;
        std::optional<QString> createdAt;
        std::optional<QString> id;
        std::optional<QString> repaymentDate;
    };
    [[nodiscard]] CreatedDebtEntity copyWith(const Changes& c) const {
        CreatedDebtEntity out = *this;
        if (c.amount) out.amount = *c.amount;
        if (c.comment) out.comment = *c.comment;
        if (c.createdAt) out.createdAt = *c.createdAt;
        if (c.id) out.id = *c.id;
        if (c.repaymentDate) out.repaymentDate = *c.repaymentDate;
        return out;
    }
};

}  // namespace marvo
