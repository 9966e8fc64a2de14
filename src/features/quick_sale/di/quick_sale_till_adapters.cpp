/*
 * Turns the quick sale's requests into calls on the till's order, lookup and reference services.
 * Where the till's answer already fits, its task is handed straight back, so a failure inside it
 * surfaces where the caller awaits. The methods that are coroutines await the till first, because
 * they translate its answer or, in the product search, catch its exceptions. Product lookups take
 * the shop from the settings at the time of the call, while order operations get theirs as an
 * argument. Nothing is cached between calls.
 */
#include "features/quick_sale/di/quick_sale_till_adapters.h"

#include <exception>

#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "features/till/public/till_lookups.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"

namespace marvo {

namespace {

// The till knows the scales feature as an application with this id; scalesEnabled() asks whether
// it is active.
constexpr auto kScalesApplicationId = "b1ab72a1-1327-449f-b669-3ac34cfcadd2";

// Quantity per product id, which mapOrderItemToEntity takes beside the lines. Inserting replaces,
// so with two items of one product the later one counts: quantities 2 and then 3 give 3, not 5. A
// missing quantity counts as 0, and items without a product id share the empty key.
QHash<QString, Num> availableOf(const std::vector<OrderItemEntity>& items) {
    QHash<QString, Num> available;
    for (const auto& item : items) available.insert(item.productId.value_or(QString()), item.measurementValue.value_or(Num(0)));
    return available;
}

}  // namespace

QCoro::Task<SaleOrderEntity> QuickSaleOrdersOverTill::createOrder(QString cashboxId, QString historyId, QString shopId) {
    return _orders->createOrder(std::move(cashboxId), std::move(historyId), std::move(shopId));
}

QCoro::Task<bool> QuickSaleOrdersOverTill::orderExists(QString orderId) { return _orders->orderExists(std::move(orderId)); }

// Translates the till's fate of an order into the port's own enum, so the quick sale does not
// depend on the till's type. The switch has no default; the `gone` case leaves it and meets the
// return at the end, where a value outside the listed ones would also arrive.
QCoro::Task<QuickSaleOrders::ChequeOrder> QuickSaleOrdersOverTill::chequeOrder(QString orderId) {
    auto reading = _orders->orderFate(std::move(orderId));
    const TillOrders::OrderFate fate = co_await std::move(reading);
    switch (fate) {
    case TillOrders::OrderFate::open: co_return ChequeOrder::open;
    case TillOrders::OrderFate::parked: co_return ChequeOrder::parked;
    case TillOrders::OrderFate::paid: co_return ChequeOrder::paid;
    case TillOrders::OrderFate::gone: break;
    }
    co_return ChequeOrder::gone;
}

QCoro::Task<> QuickSaleOrdersOverTill::deleteOpenOrder(QString orderId) { return _orders->deleteOpenOrder(std::move(orderId)); }

QCoro::Task<SaleOrderEntity> QuickSaleOrdersOverTill::updateOrder(SaleOrderEntity order, QString historyId, QString cashboxId,
                                                                  QString cashboxName, std::vector<SaleOrderItemEntity> lines,
                                                                  QString shopId, QString shopName) {
    return _orders->updateOrder(std::move(order), std::move(historyId), std::move(cashboxId), std::move(cashboxName),
                                std::move(lines), std::move(shopId), std::move(shopName));
}

QCoro::Task<> QuickSaleOrdersOverTill::createPostpone(QString comment, QString orderId, QString time) {
    return _orders->createPostpone(std::move(comment), std::move(orderId), std::move(time));
}

// Writes the return through the till and gives back its id, number and lines in the quick sale's
// form. The lines come from what the till wrote, but their available quantities come from the
// items that were passed in.
QCoro::Task<QuickSaleOrders::ReturnWritten> QuickSaleOrdersOverTill::returnOrder(QString cashboxId,
                                                                                std::vector<OrderItemEntity> items,
                                                                                std::map<QString, std::vector<QString>> labels,
                                                                                QString parentId, QString shopId) {
    // Must be taken before the call below, which moves `items` away; afterwards there would be no
    // quantities left to read.
    const auto available = availableOf(items);
    auto writing = _orders->returnOrder(std::move(cashboxId), std::move(items), std::move(labels), std::move(parentId),
                                        std::move(shopId));
    const WrittenReturnOrder written = co_await std::move(writing);
    ReturnWritten out;
    out.orderId = written.orderId;
    out.orderNumber = written.orderNumber;
    out.lines = mapOrderItemToEntity(written.lines, available, true);
    co_return out;
}

QCoro::Task<double> QuickSaleOrdersOverTill::returnedDebtAmount(QString parentId) {
    return _orders->getReturnedDebtAmount(std::move(parentId));
}

// The till's lookup answers with an entity rather than an optional, so an entity without an id is
// what stands for "not found" and becomes nullopt here.
QCoro::Task<std::optional<CustomerEntity>> QuickSaleOrdersOverTill::customer(QString customerId) {
    auto reading = _lookups->getCustomer(std::move(customerId));
    CustomerEntity found = co_await std::move(reading);
    if (!found.id) co_return std::nullopt;
    co_return found;
}

QCoro::Task<CustomerDebtEntity> QuickSaleOrdersOverTill::customerDebt(QString customerId) {
    return _references->getClientDebt(std::move(customerId));
}

// The items serve twice, as the lines and as the source of their available quantities, so here a
// product's available quantity is the one in the order itself.
std::vector<SaleOrderItemEntity> QuickSaleOrdersOverTill::chequeLinesOf(const std::vector<OrderItemEntity>& items) const {
    return mapOrderItemToEntity(items, availableOf(items));
}

// Asked anew by each lookup that needs it instead of being kept in a field, so a change of shop in
// the settings counts from the next call without rebuilding this object.
std::optional<QString> GroceryLookupsOverTill::currentShopId() const { return _settings->get(QStringLiteral("currentShopId")); }

// This till call takes a plain string, so having no current shop is passed as an empty one; the
// stock, scale code and search calls pass the empty optional on.
QCoro::Task<std::vector<SaleProductEntity>> GroceryLookupsOverTill::productsByBarcode(QString barcode) {
    return _lookups->getByAnyBarcode(std::move(barcode), currentShopId().value_or(QString()));
}

QCoro::Task<bool> GroceryLookupsOverTill::scalesEnabled() {
    return _lookups->isApplicationActive(QString::fromLatin1(kScalesApplicationId));
}

QCoro::Task<std::optional<double>> GroceryLookupsOverTill::currentStock(QString productId) {
    return _lookups->currentStock(std::move(productId), currentShopId());
}

QCoro::Task<std::optional<SaleProductEntity>> GroceryLookupsOverTill::productByScaleCode(qint64 scaleCode) {
    return _lookups->productByScaleCode(scaleCode, currentShopId());
}

// Asks for the first page only, so the list is limited by `pageSize` while the number beside it is
// the page's own total, which may be larger.
QCoro::Task<std::pair<qint64, std::vector<SaleProductEntity>>> GroceryLookupsOverTill::search(int pageSize, QString query) {
    // A failure of the store is logged and answered as no match.
    TillProductPage page;
    // The try covers both starting the search and awaiting it. `page` is declared outside, so
    // after an exception it is still the default one and the return below needs no second path.
    try {
        auto searching = _lookups->searchProducts(std::move(query), 1, pageSize, currentShopId(), std::nullopt);
        page = co_await std::move(searching);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("fullTextSearch product error"), e);
    }
    co_return std::pair{page.total, std::move(page.products)};
}

QCoro::Task<std::vector<CustomerEntity>> GroceryLookupsOverTill::searchClients(QString query) {
    return _lookups->searchCustomers(std::move(query));
}

QCoro::Task<std::vector<PaymentTypeEntity>> GroceryLookupsOverTill::paymentTypes(QString cashboxId) {
    return _references->getCompanyPaymentTypes(std::move(cashboxId));
}

bool GroceryLookupsOverTill::quickCreateEnabled() const { return _references->isSalesQuickCreateProductEnabled(); }

QCoro::Task<QHash<QString, DiscountPriceBasis>> GroceryPriceBasesOverTill::getPriceBases(QStringList productIds) {
    return _lookups->getPriceBases(std::move(productIds));
}

}  // namespace marvo
