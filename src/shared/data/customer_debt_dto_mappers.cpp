/*
 * Converts in two directions: stored customers into the customers client's records, and downloaded
 * client debts into stored snapshots. The larger mappers copy plain fields themselves and hand
 * nested records to the small ones through mapOptional, mapList and mapAll, which also decide what
 * happens to absent values. The mappers keep no state, so they can be called in any order.
 */
#include "shared/data/customer_debt_dto_mappers.h"

#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/network/clients/customers/customer_records.h"
#include "core/network/clients/debts/client_debt_records.h"
#include "shared/data/mapper_numbers.h"

namespace marvo {
namespace {

// Keeps the order and any repeated entries.
QStringList toStringList(const std::vector<QString>& list) { return QStringList(list.begin(), list.end()); }

// Used for the debt and for its transactions alike, so a shop is stored in the same shape in both.
ClientDebtShopRecord debtShopRecord(const debts::ClientDebtShopDto& dto) { return {.id = dto.id, .name = dto.name}; }

// Also shared by the debt and its transactions; a field added here reaches both.
ClientDebtCreatedByRecord createdByRecord(const debts::CreatedByDto& dto) {
    return {.id = dto.id, .name = dto.name, .firstName = dto.firstName, .lastName = dto.lastName};
}

}  // namespace

customers::RegisteredShopDto CustomerRegisteredShopRecordDtoMapper::toDto(const CustomerRegisteredShopRecord& record) {
    return {.id = record.id, .name = record.name};
}

customers::ChannelDto CustomerChannelRecordDtoMapper::toDto(const CustomerChannelRecord& record) {
    return {.id = record.id, .companyId = record.companyId, .name = record.name};
}

customers::CardDto CustomerCardRecordDtoMapper::toDto(const CustomerCardRecord& record) {
    return {.id = record.id, .name = record.name, .code = record.code, .isActive = record.isActive};
}

// The id and the other plain fields are copied unchecked; only numbers and nested records go
// through a conversion.
customers::CustomerDto CustomerSnapshotDtoMapper::toDto(const CustomerSnapshot& s) {
    customers::CustomerDto dto;
    dto.id = s.id;
    dto.externalId = s.externalId;
    dto.companyId = s.companyId;
    dto.firstName = s.firstName;
    dto.lastName = s.lastName;
    dto.middleName = s.middleName;
    dto.language = s.language;
    dto.dateOfBirth = s.dateOfBirth;
    dto.gender = s.gender;
    // The record's phone list is not optional, so an absent stored list and an empty one both come
    // out empty.
    if (s.phoneNumbers) dto.phoneNumbers.assign(s.phoneNumbers->begin(), s.phoneNumbers->end());
    dto.maritalStatus = s.maritalStatus;
    // A missing shop stays missing instead of becoming a record with empty fields. The output type
    // is spelled out because the compiler cannot deduce it from the step.
    dto.registeredShop = mapOptional<customers::RegisteredShopDto>(s.registeredShop, CustomerRegisteredShopRecordDtoMapper::toDto);
    dto.lastPurchaseDate = s.lastPurchaseDate;
    dto.channel = mapOptional<customers::ChannelDto>(s.channel, CustomerChannelRecordDtoMapper::toDto);
    dto.smsNotification = s.smsNotification;
    dto.phoneNotification = s.phoneNotification;
    dto.socialNetworkNotification = s.socialNetworkNotification;
    // asNumber keeps the stored kind: a real 15000.0 stays a real, where normalisedNumber would
    // give the integer 15000.
    dto.purchaseAmount = asNumber(s.purchaseAmount);
    dto.debtAmount = asNumber(s.debtAmount);
    dto.emailNotification = s.emailNotification;
    dto.createdAt = s.createdAt;
    dto.loyaltyProgramId = s.loyaltyProgramId;
    dto.loyaltyProgramLevelId = s.loyaltyProgramLevelId;
    dto.lastUpdateDate = s.lastUpdateDate;
    dto.balance = asNumber(s.balance);
    dto.companyName = s.companyName;
    dto.chatId = s.chatId;
    dto.firstPurchaseDate = s.firstPurchaseDate;
    dto.sourceId = s.sourceId;
    // The deletion time is stored as a number, so it is converted, while the creation time above
    // is copied as it stands.
    dto.deletedAt = asNumber(s.deletedAt);
    // Unlike the phones, the cards keep the difference between an absent list and an empty one.
    dto.cards = mapList<customers::CardDto>(s.cards, CustomerCardRecordDtoMapper::toDto);
    return dto;
}

// Also passed by name as the step for each transaction of a debt, so it has to stay callable with
// the transaction alone.
ClientDebtTransactionRecord ClientDebtTransactionDtoTableMapper::toSqliteRecord(const debts::ClientDebtTransactionDto& dto) {
    ClientDebtTransactionRecord r;
    r.id = dto.id;
    r.externalId = dto.externalId;
    r.debtId = dto.debtId;
    r.comment = dto.comment;
    r.shop = mapOptional<ClientDebtShopRecord>(dto.shop, debtShopRecord);
    r.createdBy = mapOptional<ClientDebtCreatedByRecord>(dto.createdBy, createdByRecord);
    r.createdAt = dto.createdAt;
    r.amount = asReal(dto.amount);
    // Without a customer the stored one stays unset. With one, absent phone numbers become an
    // empty list, so that difference is not kept.
    if (dto.customer) {
        const debts::CustomerDetailDto& c = *dto.customer;
        r.customer = ClientDebtTransactionCustomerRecord{
            .id = c.id,
            .name = c.name,
            .customerType = c.customerType,
            .firstName = c.firstName,
            .lastName = c.lastName,
            .phoneNumbers = toStringList(c.phoneNumbers.value_or(std::vector<QString>{}))};
    }
    r.sourceType = dto.sourceType;
    r.sourceId = dto.sourceId;
    r.cashboxId = dto.cashboxId;
    // The payments are a plain list with a known size; their order is kept.
    r.payments.reserve(dto.payments.size());
    for (const debts::ClientDebtPaymentDto& p : dto.payments) {
        r.payments.push_back(ClientDebtPaymentRecord{
            .id = p.id,
            .amount = asReal(p.amount),
            .paymentType = mapOptional<ClientDebtPaymentTypeRecord>(p.paymentType, [](const debts::ClientDebtPaymentTypeDto& t) {
                // Runs only when the payment names its type; a payment without one is still
                // stored, with the type unset.
                return ClientDebtPaymentTypeRecord{.id = t.id, .name = t.name, .paymentTypeId = t.paymentTypeId};
            })});
    }
    return r;
}

// Builds the whole debt with its transactions in one value, so the caller can store them together.
ClientDebtSnapshot ClientDebtItemDtoTableMapper::toSqliteSnapshot(const debts::ClientDebtItemDto& dto,
                                                                  const QString& companyId) {
    ClientDebtSnapshot s;
    s.id = dto.id;
    s.companyId = companyId;
    s.orderId = dto.orderId;
    s.orderNumber = dto.orderNumber;
    s.externalId = dto.externalId;
    // Amounts are stored as reals, so 5000 becomes 5000.0; an absent amount stays absent and does
    // not turn into 0.
    s.amount = asReal(dto.amount);
    s.paidAmount = asReal(dto.paidAmount);
    s.comment = dto.comment;
    s.repaymentDate = dto.repaymentDate;
    s.createdAt = dto.createdAt;
    s.status = dto.status;
    s.updatedAt = dto.updatedAt;
    // The times are copied as the server sent them; no conversion is made between these two and
    // the plain ones above.
    s.createdAtTz = dto.createdAtTz;
    s.repaymentAtTz = dto.repaymentAtTz;
    s.customer = mapOptional<ClientDebtCustomerRecord>(dto.customer, [](const debts::CustomerDto& c) {
        return ClientDebtCustomerRecord{.id = c.id, .name = c.name, .firstName = c.firstName, .lastName = c.lastName};
    });
    s.shop = mapOptional<ClientDebtShopRecord>(dto.shop, debtShopRecord);
    s.createdBy = mapOptional<ClientDebtCreatedByRecord>(dto.createdBy, createdByRecord);
    // These payments are texts, unlike the payment records held by each transaction.
    s.payments = toStringList(dto.payments);
    s.contactPhones = toStringList(dto.contactPhones);
    // The transactions are not optional, so mapAll is used: an empty list gives an empty list.
    s.transactions = mapAll<ClientDebtTransactionRecord>(dto.transactions, ClientDebtTransactionDtoTableMapper::toSqliteRecord);
    return s;
}

}  // namespace marvo
