/*
 * Converts legacy customers and client debts, with their nested parts, into the snapshots SQLite
 * stores. The conversion is a field-by-field copy that reads nothing from either database; what it
 * adds is the confirmation time of a customer and the company of a debt. Nested values are built
 * by small converters, so a debt leads to its transactions, these to their payments, and those to
 * a payment type. The one outside input is the process clock, read only by the customer overload
 * without a time argument.
 */
#include "database/app_db/legacy_customer_mapper.h"

#include "core/async/clock.h"
#include "database/app_db/legacy_mapping.h"

namespace marvo {

using legacy_mapping::mapList;
using legacy_mapping::mapListOrEmpty;
using legacy_mapping::mapOne;
using legacy_mapping::textsOrEmpty;

CustomerSnapshot LegacyCustomerSnapshotMapper::toSqliteSnapshot(const legacy::IsarCustomer& customer) {
    // The clock is read per customer, so records converted in one run can carry slightly different
    // confirmation times. Use the overload below when a fixed time is needed.
    return toSqliteSnapshot(customer, Clock::instance().nowMs());
}

CustomerSnapshot LegacyCustomerSnapshotMapper::toSqliteSnapshot(const legacy::IsarCustomer& c, qint64 nowMs) {
    // Made or changed here and not delivered yet: the server has not confirmed it.
    const bool unsent = c.syncStatus && (*c.syncStatus == QLatin1String("PROCESS") || *c.syncStatus == QLatin1String("FAIL"));
    CustomerSnapshot s;
    s.id = c.id;
    // A missing status or one other than the two above counts as confirmed as of now. For example,
    // "SUCCESS" with nowMs 5000 gives 5000, while "FAIL" leaves the field unset, which keeps the
    // customer recognisable as not yet confirmed.
    if (!unsent) s.serverConfirmedAtMs = nowMs;
    s.localRevision = 0;
    s.externalId = c.externalId;
    s.companyId = c.companyId;
    s.firstName = c.firstName;
    s.lastName = c.lastName;
    s.middleName = c.middleName;
    s.language = c.language;
    s.dateOfBirth = c.dateOfBirth;
    s.gender = c.gender;
    // The legacy list is rebuilt as a QStringList; when it is absent the snapshot keeps its
    // default value instead of being assigned an empty list.
    if (c.phoneNumbers) s.phoneNumbers = QStringList(c.phoneNumbers->begin(), c.phoneNumbers->end());
    s.maritalStatus = c.maritalStatus;
    s.registeredShop = mapOne<CustomerRegisteredShopRecord>(c.registeredShop, [](const legacy::RegisteredShop& r) {
        return CustomerRegisteredShopRecord{r.id, r.name};
    });
    s.lastPurchaseDate = c.lastPurchaseDate;
    s.channel = mapOne<CustomerChannelRecord>(c.channel, [](const legacy::Channel& ch) {
        // The record is filled by position: the company id comes before the name. Exchanging two
        // members of the same type would still compile and silently mix up the values, here and in
        // the other converters.
        return CustomerChannelRecord{ch.id, ch.companyId, ch.name};
    });
    s.smsNotification = c.smsNotification;
    s.phoneNotification = c.phoneNotification;
    s.socialNetworkNotification = c.socialNetworkNotification;
    s.purchaseAmount = c.purchaseAmount;
    s.debtAmount = c.debtAmount;
    s.emailNotification = c.emailNotification;
    s.createdAt = c.createdAt;
    s.loyaltyProgramId = c.loyaltyProgramId;
    s.loyaltyProgramLevelId = c.loyaltyProgramLevelId;
    s.lastUpdateDate = c.lastUpdateDate;
    s.balance = c.balance;
    s.companyName = c.companyName;
    s.chatId = c.chatId;
    s.firstPurchaseDate = c.firstPurchaseDate;
    s.sourceId = c.sourceId;
    s.deletedAt = c.deletedAt;
    s.cards = mapList<CustomerCardRecord>(c.cards, [](const legacy::Card& card) {
        return CustomerCardRecord{card.id, card.name, card.code, card.isActive};
    });
    return s;
}

namespace {

std::optional<ClientDebtShopRecord> shopOf(const std::optional<legacy::DebtShop>& v) {
    return mapOne<ClientDebtShopRecord>(v, [](const legacy::DebtShop& s) { return ClientDebtShopRecord{s.id, s.name}; });
}

std::optional<ClientDebtCreatedByRecord> createdByOf(const std::optional<legacy::CreatedDebtBy>& v) {
    return mapOne<ClientDebtCreatedByRecord>(v, [](const legacy::CreatedDebtBy& c) {
        return ClientDebtCreatedByRecord{c.id, c.name, c.firstName, c.lastName};
    });
}

// Passed by name to the list mapper in repaymentOf, so its signature has to stay one legacy
// payment in, one record out.
ClientDebtPaymentRecord paymentOf(const legacy::ClientIsarDebtPayment& p) {
    return {p.id, p.amount, mapOne<ClientDebtPaymentTypeRecord>(p.paymentType, [](const legacy::ClientIsarDebtPaymentType& t) {
                // The payment type has its own id and, separately, `paymentTypeId`; both are kept,
                // in this order.
                return ClientDebtPaymentTypeRecord{t.id, t.name, t.paymentTypeId};
            })};
}

// Converts one entry of a debt's transaction list. Its `debtId` is copied from the entry itself,
// not taken from the debt that contains it.
ClientDebtTransactionRecord repaymentOf(const legacy::ClientDebtIsarTransaction& t) {
    ClientDebtTransactionRecord r;
    r.id = t.id;
    r.externalId = t.externalId;
    r.debtId = t.debtId;
    r.comment = t.comment;
    r.shop = shopOf(t.shop);
    r.createdBy = createdByOf(t.createdBy);
    r.createdAt = t.createdAt;
    r.amount = t.amount;
    r.customer = mapOne<ClientDebtTransactionCustomerRecord>(t.customer, [](const legacy::CustomerDetailIsar& c) {
        // This customer is a fuller form than the one on the debt itself: it also has a type and
        // phone numbers, so the two converters are not interchangeable.
        return ClientDebtTransactionCustomerRecord{c.id, c.name, c.customerType, c.firstName, c.lastName, textsOrEmpty(c.phoneNumbers)};
    });
    r.sourceType = t.sourceType;
    r.sourceId = t.sourceId;
    r.cashboxId = t.cashboxId;
    r.payments = mapListOrEmpty<ClientDebtPaymentRecord>(t.payments, paymentOf);
    return r;
}

}  // namespace

ClientDebtSnapshot LegacyClientDebtTableMapper::toSqliteSnapshot(const legacy::IsarClientDebt& d, const QString& companyId) {
    ClientDebtSnapshot s;
    s.id = d.id;
    // Every debt converted in one copy gets the same company, the one the caller passed in.
    s.companyId = companyId;
    s.orderId = d.orderId;
    s.orderNumber = d.orderNumber;
    s.externalId = d.externalId;
    s.amount = d.amount;
    s.paidAmount = d.paidAmount;
    s.comment = d.comment;
    s.repaymentDate = d.repaymentDate;
    s.createdAt = d.createdAt;
    s.status = d.status;
    s.updatedAt = d.updatedAt;
    s.createdAtTz = d.createdAtTz;
    s.repaymentAtTz = d.repaymentAtTz;
    s.customer = mapOne<ClientDebtCustomerRecord>(d.customer, [](const legacy::CustomerIsar& c) {
        return ClientDebtCustomerRecord{c.id, c.name, c.firstName, c.lastName};
    });
    s.shop = shopOf(d.shop);
    s.createdBy = createdByOf(d.createdBy);
    // On the debt itself the payments are plain texts; payment records with amounts exist only
    // inside the transactions mapped below.
    s.payments = textsOrEmpty(d.payments);
    s.contactPhones = textsOrEmpty(d.contactPhones);
    s.transactions = mapListOrEmpty<ClientDebtTransactionRecord>(d.transactions, repaymentOf);
    return s;
}

}  // namespace marvo
