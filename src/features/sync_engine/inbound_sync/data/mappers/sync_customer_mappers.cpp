#include "features/sync_engine/inbound_sync/data/mappers/sync_customer_mappers.h"

#include "core/network/clients/customers/customer_records.h"
#include "features/sync_engine/inbound_sync/data/mappers/record_copy.h"
#include "shared/data/mapper_numbers.h"

namespace marvo {

SyncCustomerEntity SyncCustomerEntityMapper::toEntity(const customers::CustomerDto& dto) {
    return record_copy::copyRecord<SyncCustomerEntity>(dto);
}

CustomerSnapshot SyncCustomerTableMapper::toSqliteSnapshot(const SyncCustomerEntity& e) {
    CustomerSnapshot s;
    s.id = e.id;
    s.serverConfirmedAtMs = std::nullopt;
    s.localRevision = 0;
    s.externalId = e.externalId;
    s.companyId = e.companyId;
    s.firstName = e.firstName;
    s.lastName = e.lastName;
    s.middleName = e.middleName;
    s.language = e.language;
    s.dateOfBirth = e.dateOfBirth;
    s.gender = e.gender;
    s.phoneNumbers = QStringList(e.phoneNumbers.begin(), e.phoneNumbers.end());
    s.maritalStatus = e.maritalStatus;
    if (e.registeredShop) s.registeredShop = CustomerRegisteredShopRecord{e.registeredShop->id, e.registeredShop->name};
    s.lastPurchaseDate = e.lastPurchaseDate;
    if (e.channel) s.channel = CustomerChannelRecord{e.channel->id, e.channel->companyId, e.channel->name};
    s.smsNotification = e.smsNotification;
    s.phoneNotification = e.phoneNotification;
    s.socialNetworkNotification = e.socialNetworkNotification;
    s.purchaseAmount = asReal(e.purchaseAmount);
    s.debtAmount = asReal(e.debtAmount);
    s.emailNotification = e.emailNotification;
    s.createdAt = e.createdAt;
    s.loyaltyProgramId = e.loyaltyProgramId;
    s.loyaltyProgramLevelId = e.loyaltyProgramLevelId;
    s.lastUpdateDate = e.lastUpdateDate;
    s.balance = asReal(e.balance);
    s.companyName = e.companyName;
    s.chatId = e.chatId;
    s.firstPurchaseDate = e.firstPurchaseDate;
    s.sourceId = e.sourceId;
    s.deletedAt = asInteger(e.deletedAt);
    if (e.cards) {
        std::vector<CustomerCardRecord> cards;
        for (const auto& c : *e.cards) cards.push_back({c.id, c.name, c.code, c.isActive});
        s.cards = std::move(cards);
    }
    return s;
}

}  // namespace marvo
