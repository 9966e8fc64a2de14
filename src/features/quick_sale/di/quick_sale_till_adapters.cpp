#include "features/quick_sale/di/quick_sale_sale_adapters.h"

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "features/till/public/company_payment_types_repository.h"
#include "shared/data/customer_search_mapper.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/services/feature_flags/feature_flags_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "features/till/data/discount_limit_repository.h"
#include "features/till/data/sale_order_mapper.h"
#include "features/till/data/sale_product_lookup.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/data/sale_repository_impl.h"
#include "features/till/data/sale_search_repository_impl.h"
#include "shared/data/sale_helpers.h"

namespace marvo {

namespace {

constexpr auto kScalesApplicationId = "b1ab72a1-1327-449f-b669-3ac34cfcadd2";

QHash<QString, Num> availableOf(const std::vector<OrderItemEntity>& items) {
    QHash<QString, Num> available;
    for (const auto& item : items) available.insert(item.productId.value_or(QString()), item.measurementValue.value_or(Num(0)));
    return available;
}

}  // namespace

QCoro::Task<SaleOrderEntity> QuickSaleOrdersOverSale::createOrder(QString cashboxId, QString historyId, QString shopId) {
    return _sale->createOrder(std::move(cashboxId), std::move(historyId), std::move(shopId));
}

QCoro::Task<bool> QuickSaleOrdersOverSale::orderExists(QString orderId) { return _sale->orderExists(std::move(orderId)); }

QCoro::Task<QuickSaleOrders::ChequeOrder> QuickSaleOrdersOverSale::chequeOrder(QString orderId) {
    if (orderId.isEmpty()) co_return ChequeOrder::gone;
    auto reading = _db->dao<OrderDao>().get(orderId);
    const auto order = co_await std::move(reading);
    if (!order) co_return ChequeOrder::gone;
    co_return order->isPaid.value_or(false) ? ChequeOrder::paid : ChequeOrder::open;
}

QCoro::Task<> QuickSaleOrdersOverSale::deleteOpenOrder(QString orderId) {
    auto& orders = _db->dao<OrderDao>();
    auto reading = orders.get(orderId);
    const auto order = co_await std::move(reading);
    if (!order || order->deleted.value_or(false) || order->isPaid.value_or(false) || order->parkStatus == u"active") co_return;
    auto deleting = orders.deleteOrder(orderId);
    co_await std::move(deleting);
}

QCoro::Task<SaleOrderEntity> QuickSaleOrdersOverSale::updateOrder(SaleOrderEntity order, QString historyId, QString cashboxId,
                                                                  QString cashboxName, std::vector<SaleOrderItemEntity> lines,
                                                                  QString shopId, QString shopName) {
    return _sale->updateOrder(std::move(order), std::move(historyId), std::move(cashboxId), std::move(cashboxName),
                              std::move(lines), std::move(shopId), std::move(shopName));
}

QCoro::Task<> QuickSaleOrdersOverSale::createPostpone(QString comment, QString orderId, QString time) {
    return _sale->createPostpone(std::move(comment), std::move(orderId), std::move(time));
}

QCoro::Task<QuickSaleOrders::ReturnWritten> QuickSaleOrdersOverSale::returnOrder(QString cashboxId,
                                                                                std::vector<OrderItemEntity> items,
                                                                                std::map<QString, std::vector<QString>> labels,
                                                                                QString parentId, QString shopId) {
    QHash<QString, std::vector<QString>> codes;
    for (const auto& [product, list] : labels) codes.insert(product, list);
    const auto available = availableOf(items);
    auto writing = _sale->returnOrder(std::move(cashboxId), std::move(items), std::move(codes), std::move(parentId),
                                      std::move(shopId));
    const ReturnOrderResult written = co_await std::move(writing);
    ReturnWritten out;
    out.orderId = written.order.orderId.value_or(QString());
    out.orderNumber = written.order.orderNumber.value_or(QString());
    out.lines = mapOrderItemToEntity(written.returnItems, available, true);
    co_return out;
}

QCoro::Task<double> QuickSaleOrdersOverSale::returnedDebtAmount(QString parentId) {
    return _sale->getReturnedDebtAmount(std::move(parentId));
}

QCoro::Task<std::optional<CustomerEntity>> QuickSaleOrdersOverSale::customer(QString customerId) {
    auto reading = _references->getCustomer(std::move(customerId));
    CustomerEntity found = co_await std::move(reading);
    if (!found.id) co_return std::nullopt;
    co_return found;
}

std::vector<SaleOrderItemEntity> QuickSaleOrdersOverSale::chequeLinesOf(const std::vector<OrderItemEntity>& items) const {
    return mapOrderItemToEntity(items, availableOf(items));
}

QCoro::Task<std::vector<SaleProductEntity>> GroceryLookupsOverSale::productsByBarcode(QString barcode) {
    return _lookup->getByAnyBarcode(std::move(barcode), _settings->get(QStringLiteral("currentShopId")));
}

QCoro::Task<bool> GroceryLookupsOverSale::scalesEnabled() {
    auto reading = _lookup->getApplication(QString::fromLatin1(kScalesApplicationId));
    const ApplicationEntity scales = co_await std::move(reading);
    co_return scales.isCompanyStatusActive;
}

QCoro::Task<std::optional<double>> GroceryLookupsOverSale::currentStock(QString productId) {
    auto reading = _db->dao<ProductDao>().get(productId);
    const auto product = co_await std::move(reading);
    if (!product) co_return std::nullopt;
    const SaleProductEntity now = SaleHelpers::parseFromProduct(*product, _settings->get(QStringLiteral("currentShopId")));
    co_return now.totalActiveMeasurementValue ? now.totalActiveMeasurementValue->toDouble() : 0.0;
}

QCoro::Task<std::optional<SaleProductEntity>> GroceryLookupsOverSale::productByScaleCode(qint64 scaleCode) {
    auto reading = _db->dao<ProductDao>().getByScaleCode(scaleCode);
    const auto product = co_await std::move(reading);
    if (!product) co_return std::nullopt;
    co_return SaleHelpers::parseFromProduct(*product, _settings->get(QStringLiteral("currentShopId")));
}

QCoro::Task<std::pair<qint64, std::vector<SaleProductEntity>>> GroceryLookupsOverSale::search(int pageSize, QString query) {
    auto searching = _search->search(pageSize, 1, std::move(query), _settings->get(QStringLiteral("currentShopId")));
    const auto page = co_await std::move(searching);
    co_return std::pair{page.total, page.products};
}

QCoro::Task<std::vector<CustomerEntity>> GroceryLookupsOverSale::searchClients(QString query) {
    auto searching = _db->dao<CustomerDao>().fullTextSearchOrThrow(std::move(query), 1);
    const auto found = co_await std::move(searching);
    std::vector<CustomerEntity> out;
    for (const auto& customer : found.second) out.push_back(customerSearchEntity(customer));
    co_return out;
}

QCoro::Task<std::vector<PaymentTypeEntity>> GroceryLookupsOverSale::paymentTypes(QString cashboxId) {
    if (!payments) throw std::runtime_error("payment types are not available in this session");
    auto loading = payments->getCompanyPaymentTypes(std::move(cashboxId));
    co_return co_await std::move(loading);
}

bool GroceryLookupsOverSale::quickCreateEnabled() const { return _flags && _flags->isSalesQuickCreateProductEnabled(); }

QCoro::Task<QHash<QString, DiscountPriceBasis>> GroceryPriceBasesOverSale::getPriceBases(QStringList productIds) {
    return _limits->getPriceBases(std::move(productIds));
}

}  // namespace marvo
