#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/utils/num.h"
#include "shared/domain/option.h"
#include "shared/domain/outbound_status.h"

namespace marvo::debts {

struct ClientDebtShop {
    std::optional<QString> id, name;
    bool operator==(const ClientDebtShop&) const = default;
};
struct ClientDebtCustomerEntity {
    std::optional<QString> id, name, firstName, lastName;
    bool operator==(const ClientDebtCustomerEntity&) const = default;
};
struct ClientDebtCreatedBy {
    std::optional<QString> id, name, firstName, lastName;
    bool operator==(const ClientDebtCreatedBy&) const = default;
};
struct CustomerDetailEntity {
    std::optional<QString> id, name, customerType, firstName, lastName;
    std::optional<QStringList> phoneNumbers;
    bool operator==(const CustomerDetailEntity&) const = default;
};
struct ClientDebtPaymentEntityType {
    std::optional<QString> id;  // the company's payment type
    std::optional<QString> name;
    std::optional<QString> paymentTypeId;
    bool operator==(const ClientDebtPaymentEntityType&) const = default;
};
struct ClientDebtPaymentEntity {
    std::optional<QString> id;
    std::optional<Num> amount;
    std::optional<ClientDebtPaymentEntityType> paymentType;
    bool operator==(const ClientDebtPaymentEntity&) const = default;
};

struct ClientDebtEntity;

// One repayment of a debt. `debtId`/`debtCustomerName` are filled only when the list groups
// repayments by day, so a repayment card can name its debt and open it.
struct ClientDebtTransactionEntity {
    std::optional<QString> id, externalId, debtId, comment;
    std::optional<ClientDebtShop> shop;
    std::optional<ClientDebtCreatedBy> createdBy;
    std::optional<QString> createdAt;
    std::vector<ClientDebtPaymentEntity> payments;
    std::optional<Num> amount;
    std::optional<CustomerDetailEntity> customer;
    std::optional<QString> sourceType, sourceId, cashboxId;
    std::optional<QString> owningDebtId;
    std::optional<QString> owningDebtCustomerName;
    bool operator==(const ClientDebtTransactionEntity&) const = default;
};

enum class ClientDebtStatus { partialPaid, fullyPaid, overdue, notPaid, all };

struct ClientDebtEntity {
    std::optional<QString> id, orderId, orderNumber, externalId;
    std::optional<Num> amount;
    std::optional<QString> comment, repaymentDate;
    std::optional<ClientDebtCreatedBy> createdBy;
    std::optional<QString> createdAt, status;
    std::optional<ClientDebtCustomerEntity> customer;
    std::optional<Num> paidAmount;
    std::optional<ClientDebtShop> shop;
    std::optional<QString> updatedAt;
    std::optional<QStringList> payments;
    std::optional<QString> createdAtTz, repaymentAtTz;
    std::optional<QStringList> contactPhones;
    std::optional<std::vector<ClientDebtTransactionEntity>> transactions;
    std::optional<bool> orderCreatedOffline;
    std::optional<qint64> orderServerConfirmedAtMs;

    // From the server's status text alone; anything unknown (absent too) is a partial repayment.
    [[nodiscard]] ClientDebtStatus getStatus() const;
    [[nodiscard]] OutboundEntityStatus recordedOutboundStatus() const;
    [[nodiscard]] OutboundEntityStatus resolveOutboundStatus(const OutboundStatusSnapshot& snapshot) const;
    // What is still owed: amount less paid amount, each 0 when absent.
    [[nodiscard]] Num openAmount() const;
    bool operator==(const ClientDebtEntity&) const = default;
};

// Colour role and message key of a debt's status on the cards.
struct ClientDebtStatusLook {
    unsigned argb;
    const char* key;
};
[[nodiscard]] ClientDebtStatusLook statusLookOf(ClientDebtStatus status);

struct ClientDebtsFilterEntity {
    std::vector<Option> selectedShops;
    std::vector<Option> selectedPayments;
    std::optional<Option> selectedSeller;
    std::optional<Option> selectedClient;
    std::optional<Num> sumFrom, sumTo;
    std::optional<QString> redumptionDate;  // "dd.MM.yyyy"
    std::optional<QString> search;
    std::optional<ClientDebtStatus> status;

    // `all` clears the status, nothing keeps it, anything else replaces it.
    [[nodiscard]] ClientDebtsFilterEntity copyWithStatus(std::optional<ClientDebtStatus> next) const;
    bool operator==(const ClientDebtsFilterEntity&) const;
};

struct DebtPaymentEntity {
    Num amount;
    QString companyPaymentTypeId;
    bool operator==(const DebtPaymentEntity&) const = default;
};
struct PaymentForDebtEntity {
    Num amount;
    QString shopId;
    qint64 financesActive = 0;
    std::vector<DebtPaymentEntity> payments;
    bool operator==(const PaymentForDebtEntity&) const = default;
};
struct BulkRepaymentEntity {
    QString customerId;
    std::vector<DebtPaymentEntity> payments;
    bool operator==(const BulkRepaymentEntity&) const = default;
};
struct UpdatedPaymentEntity {
    std::optional<QString> id;
    std::optional<Num> amount;
    std::optional<QString> companyPaymentTypeId;
    bool operator==(const UpdatedPaymentEntity&) const = default;
};
struct UpdatedTransactionEntity {
    std::optional<QString> transactionId;
    std::vector<UpdatedPaymentEntity> payments;
    bool operator==(const UpdatedTransactionEntity&) const = default;
};
struct UpdateClientDebtEntity {
    std::optional<Num> amount;
    std::optional<QString> comment, customerId, repaymentDate;
    std::optional<std::vector<UpdatedTransactionEntity>> transactions;
    bool operator==(const UpdateClientDebtEntity&) const = default;
};
struct CustomerWithDebtEntity {
    std::optional<QString> id, firstName, lastName;
    QStringList phoneNumbers;
    std::optional<Num> debtAmount;
    bool operator==(const CustomerWithDebtEntity&) const = default;
};
struct CustomerDebtStatisticsEntity {
    qint64 totalUnpaidDebtsCount = 0;
    Num totalActiveDebtAmount;
    Num lastDebtAmount;
    QString lastRepaymentDate;
    // The server's clock when it answered (none when it did not say): a bulk repayment sent after
    // this summary is looked for among the transactions created since.
    std::optional<QDateTime> serverTime;
    bool operator==(const CustomerDebtStatisticsEntity&) const = default;
};
struct DebtOperationEntity {
    std::optional<QString> message;
    bool operator==(const DebtOperationEntity&) const = default;
};

// Money of the debt screens: integers stay integers, reals are kept to the shown places so that
// 0.1 + 0.2 is 0.3 and a remainder of a repaid debt is exactly 0.
[[nodiscard]] Num addMoney(const Num& a, const Num& b);
[[nodiscard]] Num subtractMoney(const Num& a, const Num& b);
[[nodiscard]] Num moneyOf(const std::optional<Num>& value);

}  // namespace marvo::debts
