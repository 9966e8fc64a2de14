/*
 * Looks up one order, shop, cheque or user by id through the matching DAO and turns the stored
 * snapshot into what the printed documents use. Each lookup is a coroutine that awaits the DAO and
 * passes an absent record on as nullopt, so a caller has to handle a missing row. Settings take a
 * shorter path: they are read from the key-value store at once, with nothing to await.
 */
#include "features/printing/data/local_receipt_data_source.h"

#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/services/key_value_store/key_value_store.h"
#include "shared/data/cheque_mappings.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "shared/data/shop_table_mapper.h"

namespace marvo {

QCoro::Task<std::optional<OrderEntity>> LocalReceiptDataSource::order(QString orderId) {
    auto reading = _orders.get(orderId);
    const std::optional<OrderSnapshot> snapshot = co_await reading;
    if (!snapshot) co_return std::nullopt;
    co_return dbOrderToEntity(snapshot);
}

QCoro::Task<std::optional<ShopEntity>> LocalReceiptDataSource::shop(QString shopId) {
    auto reading = _shops.get(shopId);
    const std::optional<ShopSnapshot> snapshot = co_await reading;
    if (!snapshot) co_return std::nullopt;
    co_return ShopTableMapper::toEntity(*snapshot);
}

QCoro::Task<std::optional<ChequeEntity>> LocalReceiptDataSource::cheque(QString chequeId) {
    auto reading = _cheques.get(chequeId);
    const std::optional<ChequeSnapshot> snapshot = co_await reading;
    if (!snapshot) co_return std::nullopt;
    co_return dbChequeToEntity(*snapshot);
}

QCoro::Task<std::optional<std::pair<QString, QString>>> LocalReceiptDataSource::userName(QString userId) {
    auto finding = _users.find(userId);
    const std::optional<UserSnapshot> user = co_await finding;
    if (!user) co_return std::nullopt;
    // A missing name part becomes an empty string, so a found user gives a pair even when both
    // parts are unset; nullopt means that no user was found.
    co_return std::pair{user->firstName.value_or(QString()), user->lastName.value_or(QString())};
}

std::optional<QString> LocalReceiptDataSource::setting(const QString& key) const { return _store.get(key); }

}  // namespace marvo
