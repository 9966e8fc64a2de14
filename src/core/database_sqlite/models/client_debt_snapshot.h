/*
 * Models customer debts as nested values: a debt holds its customer, shop, creator and
 * transactions, and a transaction holds its own shop, creator, customer and payments. Every type
 * compares member by member, so a difference deep in one payment makes two whole debts unequal.
 * Two smaller types carry a list row and a customer's summary.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace marvo {

struct ClientDebtCustomerRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    bool operator==(const ClientDebtCustomerRecord&) const = default;
};

// Used both by the debt and by each of its transactions; the two copies are independent and may
// differ.
struct ClientDebtShopRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const ClientDebtShopRecord&) const = default;
};

struct ClientDebtCreatedByRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    bool operator==(const ClientDebtCreatedByRecord&) const = default;
};

// Has two ids: id and paymentTypeId. Comparing or looking up by the wrong one finds nothing or the
// wrong type.
struct ClientDebtPaymentTypeRecord {
    std::optional<QString> id;  // the company's payment type
    std::optional<QString> name;
    std::optional<QString> paymentTypeId;
    bool operator==(const ClientDebtPaymentTypeRecord&) const = default;
};

struct ClientDebtPaymentRecord {
    std::optional<QString> id;
    std::optional<double> amount;
    std::optional<ClientDebtPaymentTypeRecord> paymentType;
    bool operator==(const ClientDebtPaymentRecord&) const = default;
};

// Wider than the debt's own customer record, as it adds customerType and the phone numbers, so the
// two types cannot be assigned to each other.
struct ClientDebtTransactionCustomerRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> customerType;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    // Not optional: no phones and unknown phones are both an empty list.
    QStringList phoneNumbers;
    bool operator==(const ClientDebtTransactionCustomerRecord&) const = default;
};

struct ClientDebtTransactionRecord {
    std::optional<QString> id;
    std::optional<QString> externalId;
    std::optional<QString> debtId;  // the debt id the transaction carries, not the one it is filed under
    std::optional<QString> comment;
    std::optional<ClientDebtShopRecord> shop;
    std::optional<ClientDebtCreatedByRecord> createdBy;
    // Times are texts here and compare as texts, so two spellings of the same moment are unequal.
    std::optional<QString> createdAt;
    std::optional<double> amount;
    std::optional<ClientDebtTransactionCustomerRecord> customer;
    std::optional<QString> sourceType;
    std::optional<QString> sourceId;
    std::optional<QString> cashboxId;
    // Full payment records, unlike the payments member of the debt itself, which is a list of
    // strings.
    std::vector<ClientDebtPaymentRecord> payments;
    bool operator==(const ClientDebtTransactionRecord&) const = default;
};

// One customer debt with everything stored under it; the only form in which debts enter and
// leave the store. Copy and change a field to move it (the store's re-keying does so).
struct ClientDebtSnapshot {
    std::optional<QString> id;
    // The one plain string among the texts of the debt: when not set it is empty, not absent, so a
    // test for has_value does not apply.
    QString companyId;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<QString> externalId;
    std::optional<double> amount;
    // Stored beside amount and not derived from it; with amount 100 and paidAmount 30, the open 70
    // has to be worked out by the reader, who must first check that both are present.
    std::optional<double> paidAmount;
    std::optional<QString> comment;
    std::optional<QString> repaymentDate;
    std::optional<QString> createdAt;
    std::optional<QString> status;
    std::optional<QString> updatedAt;
    std::optional<QString> createdAtTz;
    std::optional<QString> repaymentAtTz;
    std::optional<ClientDebtCustomerRecord> customer;
    std::optional<ClientDebtShopRecord> shop;
    std::optional<ClientDebtCreatedByRecord> createdBy;
    QStringList payments;
    QStringList contactPhones;
    // Compared in order, so the same transactions in another sequence make a different debt.
    std::vector<ClientDebtTransactionRecord> transactions;
    bool operator==(const ClientDebtSnapshot&) const = default;
};

// One row of the filtered debt list.
struct ClientDebtSearchRow {
    QString id;
    std::optional<QString> createdAt;
    std::optional<QString> repaymentDate;
    std::optional<double> amount;
    std::optional<double> paidAmount;
    std::optional<QString> customerId;
    std::optional<QString> orderId;
    bool operator==(const ClientDebtSearchRow&) const = default;
};

// Three figures about one customer's debts.
struct ClientDebtSummary {
    // Both amounts start at 0, so a customer without debts and one with zero amounts look alike
    // here.
    double lastDebtAmount = 0;
    QString lastRepaymentDate;  // empty when there is none
    double totalActiveDebtAmount = 0;
    bool operator==(const ClientDebtSummary&) const = default;
};

}  // namespace marvo
