/*
 * Declares the adapters through which the quick sale reaches the till without knowing its classes.
 * Each implements one port of the quick sale's domain and holds shared pointers to the services it
 * forwards to, handed in through its constructor. They keep no sale state of their own, so a
 * cheque's ids, lines and shop travel in the arguments of the order calls. The current shop
 * matters only to the lookups, which read it from the settings.
 */
#pragma once

#include <memory>

#include "features/quick_sale/domain/grocery_lookups.h"
#include "features/quick_sale/domain/grocery_price_bases.h"
#include "features/quick_sale/domain/quick_sale_orders.h"

namespace marvo {

// Forward declarations are enough here, since a shared_ptr member may point to an incomplete type;
// the .cpp includes the full classes because it calls them.
class KeyValueStore;
class TillLookups;
class TillOrders;
class TillReferences;

// The quick sale's ports over the till's: its cheques' orders, lookups and price bases are the
// till's operations (implemented once, over the till's data), in the current shop of `settings`
// where the quick sale names none.
class QuickSaleOrdersOverTill final : public QuickSaleOrders {
public:
    // Takes all three services because the port mixes their work: orders and returned debt go to
    // the first, finding a customer to the second, a customer's debt to the third. The pointers
    // are used without a null check, so all three must be set.
    QuickSaleOrdersOverTill(std::shared_ptr<TillOrders> orders, std::shared_ptr<TillLookups> lookups,
                            std::shared_ptr<TillReferences> references)
        : _orders(std::move(orders)), _lookups(std::move(lookups)), _references(std::move(references)) {}
    QCoro::Task<SaleOrderEntity> createOrder(QString cashboxId, QString historyId, QString shopId) override;
    QCoro::Task<bool> orderExists(QString orderId) override;
    // Whether the order is open, parked, paid or gone, in the port's own enum rather than the
    // till's.
    QCoro::Task<ChequeOrder> chequeOrder(QString orderId) override;
    QCoro::Task<> deleteOpenOrder(QString orderId) override;
    QCoro::Task<SaleOrderEntity> updateOrder(SaleOrderEntity order, QString historyId, QString cashboxId, QString cashboxName,
                                             std::vector<SaleOrderItemEntity> lines, QString shopId, QString shopName) override;
    QCoro::Task<> createPostpone(QString comment, QString orderId, QString time) override;
    // `items` are the lines to return and also set the available quantities of the lines in the
    // result; `parentId` is passed on to the till along with them.
    QCoro::Task<ReturnWritten> returnOrder(QString cashboxId, std::vector<OrderItemEntity> items,
                                           std::map<QString, std::vector<QString>> labels, QString parentId,
                                           QString shopId) override;
    QCoro::Task<double> returnedDebtAmount(QString parentId) override;
    // Empty when the till's answer carries no customer id.
    QCoro::Task<std::optional<CustomerEntity>> customer(QString customerId) override;
    QCoro::Task<CustomerDebtEntity> customerDebt(QString customerId) override;
    // Converts without asking the till's services, so it answers at once and needs no await.
    [[nodiscard]] std::vector<SaleOrderItemEntity> chequeLinesOf(const std::vector<OrderItemEntity>& items) const override;

private:
    std::shared_ptr<TillOrders> _orders;
    std::shared_ptr<TillLookups> _lookups;
    std::shared_ptr<TillReferences> _references;
};

// Product, customer and payment type lookups for the quick sale. The port's methods mostly name no
// shop, so product lookups add the current one themselves.
class GroceryLookupsOverTill final : public GroceryLookups {
public:
    GroceryLookupsOverTill(std::shared_ptr<TillLookups> lookups, std::shared_ptr<TillReferences> references,
                           std::shared_ptr<KeyValueStore> settings)
        : _lookups(std::move(lookups)), _references(std::move(references)), _settings(std::move(settings)) {}
    QCoro::Task<std::vector<SaleProductEntity>> productsByBarcode(QString barcode) override;
    QCoro::Task<bool> scalesEnabled() override;
    QCoro::Task<std::optional<double>> currentStock(QString productId) override;
    QCoro::Task<std::optional<SaleProductEntity>> productByScaleCode(qint64 scaleCode) override;
    // Gives the total beside the products found. A standard exception from the till ends as an
    // empty result here, whereas the other lookups let it through to the caller.
    QCoro::Task<std::pair<qint64, std::vector<SaleProductEntity>>> search(int pageSize, QString query) override;
    QCoro::Task<std::vector<CustomerEntity>> searchClients(QString query) override;
    QCoro::Task<std::vector<PaymentTypeEntity>> paymentTypes(QString cashboxId) override;
    [[nodiscard]] bool quickCreateEnabled() const override;

private:
    // Empty when the settings hold no shop; each caller decides how to pass that on.
    [[nodiscard]] std::optional<QString> currentShopId() const;

    std::shared_ptr<TillLookups> _lookups;
    std::shared_ptr<TillReferences> _references;
    // Used only to read the current shop.
    std::shared_ptr<KeyValueStore> _settings;
};

// Kept apart from the other lookups because it implements a port of its own; it needs no settings,
// as its one call is made by product ids alone.
class GroceryPriceBasesOverTill final : public GroceryPriceBases {
public:
    explicit GroceryPriceBasesOverTill(std::shared_ptr<TillLookups> lookups) : _lookups(std::move(lookups)) {}
    QCoro::Task<QHash<QString, DiscountPriceBasis>> getPriceBases(QStringList productIds) override;

private:
    std::shared_ptr<TillLookups> _lookups;
};

}  // namespace marvo
