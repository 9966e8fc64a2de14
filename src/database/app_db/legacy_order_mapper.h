#pragma once

// A legacy order (`IsarOrder` with its embedded records) as the order aggregate the order store
// writes. Every value is carried into the field of the same name; the three legacy delivery
// statuses become the confirmation time and the created-offline mark.

#include <QtGlobal>

#include "core/database_sqlite/models/order_snapshot.h"
#include "database/legacy/types/order_types.h"

namespace marvo {

struct IsarOrderTableMapper {
    // Reads the process clock once, for the confirmation time.
    [[nodiscard]] static OrderSnapshot toSqliteSnapshot(const legacy::IsarOrder& order);
    [[nodiscard]] static OrderSnapshot toSqliteSnapshot(const legacy::IsarOrder& order, qint64 nowMs);

    [[nodiscard]] static OrderDetailRecord toSqliteRecord(const legacy::OrderDetail& v);
    [[nodiscard]] static OrderCustomerRecord toSqliteRecord(const legacy::OrderCustomer& v);
    [[nodiscard]] static OrderUserRecord toSqliteRecord(const legacy::User& v);
    [[nodiscard]] static OrderShopRecord toSqliteRecord(const legacy::Shop& v);
    [[nodiscard]] static OrderDebtRecord toSqliteRecord(const legacy::Debt& v);
    [[nodiscard]] static OrderSkipFieldsRecord toSqliteRecord(const legacy::SkipFieldsValidation& v);
    [[nodiscard]] static OrderItemRecord toSqliteRecord(const legacy::OrderItem& v);
    [[nodiscard]] static OrderSellersRecord toSqliteRecord(const legacy::Sellers& v);
    [[nodiscard]] static OrderProductRecord toSqliteRecord(const legacy::Product& v);
    [[nodiscard]] static OrderMeasurementUnitRecord toSqliteRecord(const legacy::MeasurementUnit& v);
    [[nodiscard]] static OrderShopMeasurementValueRecord toSqliteRecord(const legacy::ShopMeasurementValue& v);
    [[nodiscard]] static OrderShopPriceRecord toSqliteRecord(const legacy::ShopPrice& v);
    [[nodiscard]] static OrderSetProductRecord toSqliteRecord(const legacy::SetProduct& v);
    [[nodiscard]] static OrderCustomFieldRecord toSqliteRecord(const legacy::CustomField& v);
    [[nodiscard]] static OrderPaymentRecord toSqliteRecord(const legacy::OrderPayment& v);
    [[nodiscard]] static OrderCompanyPaymentTypeRecord toSqliteRecord(const legacy::CompanyPaymentType& v);
};

}  // namespace marvo
