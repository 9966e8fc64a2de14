#pragma once

#include "core/database_sqlite/models/order_snapshot.h"

// An order as the screens hold it back into the stored order aggregate, so that it can be written
// to the order store. Each step reads one entity and returns a new stored record: nothing is
// refused, logged or written, and an absent part stays absent.

namespace marvo {

struct OrderEntity;
struct OrderDetailEntity;
struct OrderCustomerEntity;
struct OrderPaymentEntity;
struct OrderItemEntity;
struct ProductEntity;
struct SellersEntity;
struct SellerEntity;
struct DebtEntity;
struct DebtPayment;
struct ShopEntity;
struct ShopMeasurementValueEntity;

struct OrderEntityTableMapper {
    // The order's own synchronisation state is kept; its past sync errors are not stored with it.
    static OrderSnapshot toSqliteSnapshot(const OrderEntity& entity);
};
struct OrderDetailEntityTableMapper {
    static OrderDetailRecord toSqliteRecord(const OrderDetailEntity& entity);
};
struct OrderCustomerEntityTableMapper {
    static OrderCustomerRecord toSqliteRecord(const OrderCustomerEntity& entity);
};
struct OrderPaymentEntityTableMapper {
    static OrderPaymentRecord toSqliteRecord(const OrderPaymentEntity& entity);
};
struct OrderItemEntityTableMapper {
    static OrderItemRecord toSqliteRecord(const OrderItemEntity& entity);
};
struct OrderProductEntityTableMapper {
    static OrderProductRecord toSqliteRecord(const ProductEntity& entity);
};
struct OrderSellersEntityTableMapper {
    static OrderSellersRecord toSqliteRecord(const SellersEntity& entity);
};
struct OrderSellerEntityTableMapper {
    static OrderSellerRecord toSqliteRecord(const SellerEntity& entity);
};
struct OrderDebtEntityTableMapper {
    static OrderDebtRecord toSqliteRecord(const DebtEntity& entity);
};
struct OrderDebtPaymentEntityTableMapper {
    static OrderDebtPaymentRecord toSqliteRecord(const DebtPayment& entity);
};
struct OrderShopEntityTableMapper {
    static OrderShopRecord toSqliteOrderRecord(const ShopEntity& entity);
};
struct OrderShopMeasurementValueEntityTableMapper {
    static OrderShopMeasurementValueRecord toSqliteOrderRecord(const ShopMeasurementValueEntity& entity);
};

}  // namespace marvo
