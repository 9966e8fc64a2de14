/*
 * Declares a receipt data source that answers from four DAOs and a key-value store, all handed in
 * by reference at construction.
 */
#pragma once

#include "features/printing/public/app_files.h"

namespace marvo {

class ChequeDao;
class KeyValueStore;
class OrderDao;
class ShopDao;
class UserDao;

// The printed documents' reads from the local database and the settings store.
class LocalReceiptDataSource : public ReceiptDataSource {
public:
    LocalReceiptDataSource(OrderDao& orders, ShopDao& shops, ChequeDao& cheques, UserDao& users, KeyValueStore& store)
        : _orders(orders), _shops(shops), _cheques(cheques), _users(users), _store(store) {}

    QCoro::Task<std::optional<OrderEntity>> order(QString orderId) override;
    QCoro::Task<std::optional<ShopEntity>> shop(QString shopId) override;
    QCoro::Task<std::optional<ChequeEntity>> cheque(QString chequeId) override;
    QCoro::Task<std::optional<std::pair<QString, QString>>> userName(QString userId) override;
    [[nodiscard]] std::optional<QString> setting(const QString& key) const override;

private:
    // Borrowed, not owned: the DAOs and the store must outlive this object and any of its
    // coroutines still running, since a suspended read goes back to them.
    OrderDao& _orders;
    ShopDao& _shops;
    ChequeDao& _cheques;
    UserDao& _users;
    KeyValueStore& _store;
};

}  // namespace marvo
