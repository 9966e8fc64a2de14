#pragma once

#include "core/database_sqlite/models/order_snapshot.h"
#include "core/utils/ordered_json.h"

// The server's description of an order into the stored order aggregate. Each step reads one
// server record and returns a new stored record: nothing is refused, logged or written, and an
// absent part stays absent.

namespace marvo::orders {
struct OrderDto;
struct OrderDetailDto;
struct OrderCustomerDto;
struct OrderPaymentsDto;
struct CompanyPaymentTypeDto;
struct OrderItemsDto;
struct ProductDto;
struct ShopPricesDto;
struct CustomFieldDto;
struct MarkingCodeInfoDto;
struct SellersDto;
struct SellerDto;
struct DebtDto;
struct CreatedByDto;
struct OrderDebtPaymentDto;
struct EposLogDto;
}  // namespace marvo::orders

namespace marvo::products {
struct SetProductDto;
}  // namespace marvo::products

namespace marvo {

// The server's order carried as JSON (the data of a sync error) as a stored snapshot. Throws when
// the JSON is not a server order.
[[nodiscard]] OrderSnapshot orderSnapshotFromServerJson(const nlohmann::ordered_json& json);

struct OrderTableMapper {
    // A server copy is never an offline order and has no local revision or sync state yet.
    static OrderSnapshot toSqliteSnapshot(const orders::OrderDto& dto);
};
struct OrderDetailTableMapper {
    static OrderDetailRecord toSqliteRecord(const orders::OrderDetailDto& dto);
};
struct OrderCustomerTableMapper {
    static OrderCustomerRecord toSqliteRecord(const orders::OrderCustomerDto& dto);
};
struct OrderPaymentTableMapper {
    static OrderPaymentRecord toSqliteRecord(const orders::OrderPaymentsDto& dto);
};
struct OrderCompanyPaymentTypeTableMapper {
    static OrderCompanyPaymentTypeRecord toSqliteOrderRecord(const orders::CompanyPaymentTypeDto& dto);
};
struct OrderItemTableMapper {
    static OrderItemRecord toSqliteRecord(const orders::OrderItemsDto& dto);
};
struct OrderProductTableMapper {
    static OrderProductRecord toSqliteRecord(const orders::ProductDto& dto);
};
struct OrderShopPriceTableMapper {
    static OrderShopPriceRecord toSqliteRecord(const orders::ShopPricesDto& dto);
};
struct OrderSetProductTableMapper {
    static OrderSetProductRecord toSqliteRecord(const products::SetProductDto& dto);
};
struct OrderCustomFieldTableMapper {
    static OrderCustomFieldRecord toSqliteRecord(const orders::CustomFieldDto& dto);
};
struct OrderMarkingCodeInfoTableMapper {
    static OrderMarkingCodeInfoRecord toSqliteRecord(const orders::MarkingCodeInfoDto& dto);
};
struct OrderSellerLinkTableMapper {
    static OrderSellersRecord toSqliteRecord(const orders::SellersDto& dto);
};
struct OrderSellerTableMapper {
    static OrderSellerRecord toSqliteRecord(const orders::SellerDto& dto);
};
struct OrderDebtTableMapper {
    static OrderDebtRecord toSqliteRecord(const orders::DebtDto& dto);
};
struct OrderCreatedByTableMapper {
    static OrderCreatedByRecord toSqliteRecord(const orders::CreatedByDto& dto);
};
struct OrderDebtPaymentTableMapper {
    static OrderDebtPaymentRecord toSqliteRecord(const orders::OrderDebtPaymentDto& dto);
};
struct OrderEposLogTableMapper {
    static OrderEposInfoRecord toSqliteRecord(const orders::EposLogDto& dto);
};

}  // namespace marvo
