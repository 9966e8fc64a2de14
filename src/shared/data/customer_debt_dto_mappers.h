#pragma once

#include <QString>

namespace marvo {

struct CustomerSnapshot;
struct CustomerRegisteredShopRecord;
struct CustomerChannelRecord;
struct CustomerCardRecord;
struct ClientDebtSnapshot;
struct ClientDebtTransactionRecord;
namespace customers {
struct CustomerDto;
struct RegisteredShopDto;
struct ChannelDto;
struct CardDto;
}  // namespace customers
namespace debts {
struct ClientDebtItemDto;
struct ClientDebtTransactionDto;
}  // namespace debts

// The stored customer as the customers client's record. Customer groups are not stored, so they
// stay absent; the store's own sync fields are not carried.
struct CustomerSnapshotDtoMapper {
    [[nodiscard]] static customers::CustomerDto toDto(const CustomerSnapshot& snapshot);
};
struct CustomerRegisteredShopRecordDtoMapper {
    [[nodiscard]] static customers::RegisteredShopDto toDto(const CustomerRegisteredShopRecord& record);
};
struct CustomerChannelRecordDtoMapper {
    [[nodiscard]] static customers::ChannelDto toDto(const CustomerChannelRecord& record);
};
struct CustomerCardRecordDtoMapper {
    [[nodiscard]] static customers::CardDto toDto(const CustomerCardRecord& record);
};

// A downloaded client debt as stored. The server's record carries no company, so the signed-in
// company is given; the deletion time is not stored.
struct ClientDebtItemDtoTableMapper {
    [[nodiscard]] static ClientDebtSnapshot toSqliteSnapshot(const debts::ClientDebtItemDto& dto, const QString& companyId);
};
struct ClientDebtTransactionDtoTableMapper {
    [[nodiscard]] static ClientDebtTransactionRecord toSqliteRecord(const debts::ClientDebtTransactionDto& dto);
};

}  // namespace marvo
