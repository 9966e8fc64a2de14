/*
 * Answers the till's questions about products, customers and price bases by passing them to the
 * session's collaborators. The barcode and scale-code searches go to the product lookup with an
 * empty shop id turned into an absent one. The customer search, the stock reading and the single
 * product by scale code go straight to the database's DAOs and map the rows to entities here.
 * Nothing is cached or caught in this class, so a repeated call asks again and an exception
 * reaches the caller.
 */
#include "features/till/data/till_session_lookups.h"

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/local_storage.h"
#include "features/till/data/discount_limit_repository.h"
#include "features/till/data/sale_product_lookup.h"
#include "features/till/data/sale_reference_data.h"
#include "shared/data/customer_search_mapper.h"
#include "shared/data/sale_helpers.h"

namespace marvo {

namespace {

// The barcode methods receive a plain string for the shop, while the lookup expects an optional:
// "" becomes nullopt and "s1" stays "s1". Passing the empty string on would make it look like a
// real shop id.
std::optional<QString> nonEmpty(const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); }

}  // namespace

QCoro::Task<std::vector<SaleProductEntity>> TillSessionLookups::getByBarcode(QString code, QString shopId) {
    auto barcodeMatch = _p.lookup->getByBarcode(code, nonEmpty(shopId));
    co_return co_await std::move(barcodeMatch);
}
// The arguments are held by value because the coroutine can stay suspended after the caller's own
// variables are gone.
QCoro::Task<std::vector<SaleProductEntity>> TillSessionLookups::getByAnyBarcode(QString code, QString shopId) {
    auto anyBarcodeMatch = _p.lookup->getByAnyBarcode(code, nonEmpty(shopId));
    co_return co_await std::move(anyBarcodeMatch);
}
QCoro::Task<BarcodeSearchResult> TillSessionLookups::searchByBarcode(QString code, QString orderId, QString shopId) {
    auto barcodeSearch = _p.lookup->searchByBarcode(code, orderId, nonEmpty(shopId));
    co_return co_await std::move(barcodeSearch);
}
QCoro::Task<BarcodeSearchResult> TillSessionLookups::searchByAdditionalBarcode(QString code, QString orderId,
                                                                                      QString shopId) {
    auto additionalBarcodeSearch = _p.lookup->searchByAdditionalBarcode(code, orderId, nonEmpty(shopId));
    co_return co_await std::move(additionalBarcodeSearch);
}
// The order id comes first here, whereas the barcode searches start with the code.
QCoro::Task<BarcodeSearchResult> TillSessionLookups::searchByScaleCode(QString orderId, qint64 scaleCode,
                                                                              double quantity, QString shopId) {
    auto scaleCodeSearch = _p.lookup->searchByScaleCode(orderId, scaleCode, quantity, nonEmpty(shopId));
    co_return co_await std::move(scaleCodeSearch);
}
// The answer is the company status flag of the application that was read; no other field of it
// counts.
QCoro::Task<bool> TillSessionLookups::isApplicationActive(QString applicationId) {
    auto read = _p.lookup->getApplication(applicationId);
    const auto application = co_await std::move(read);
    co_return application.isCompanyStatusActive;
}

QCoro::Task<TillProductPage> TillSessionLookups::searchProducts(QString query, qint64 page, qint64 limit,
                                                                std::optional<QString> shopId,
                                                                std::optional<bool> includeOutOfStock) {
    // An explicit false stays false even when the setting allows a negative balance; the setting
    // counts only when the caller gave no value. It is read before the search starts, so a change
    // during the search does not affect this page.
    const bool outOfStock = includeOutOfStock.value_or(_p.storage->allowNegativeBalance());
    auto searching = _p.lookup->searchProductsOrThrow(page, std::move(query), limit, std::move(shopId), outOfStock);
    SaleProductLookup::SearchPage found = co_await std::move(searching);
    co_return TillProductPage{found.total, std::move(found.products)};
}
QCoro::Task<std::vector<CustomerEntity>> TillSessionLookups::searchCustomers(QString query) {
    auto searching = _p.db->dao<CustomerDao>().fullTextSearchOrThrow(std::move(query), 1);
    const auto found = co_await std::move(searching);
    std::vector<CustomerEntity> out;
    // The matches are in the second half of the pair; they are mapped one by one and keep the
    // order the DAO gave them.
    for (const auto& customer : found.second) out.push_back(customerSearchEntity(customer));
    co_return out;
}
// Keeps an unknown product apart from an empty stock: no product gives nullopt, a product without
// a total gives 0.0, and a total of 2.5 gives 2.5. The row is read anew for each call, and the
// total is the one parsed for the given shop.
QCoro::Task<std::optional<double>> TillSessionLookups::currentStock(QString productId, std::optional<QString> shopId) {
    auto reading = _p.db->dao<ProductDao>().get(productId);
    const auto product = co_await std::move(reading);
    if (!product) co_return std::nullopt;
    const SaleProductEntity now = SaleHelpers::parseFromProduct(*product, shopId);
    co_return now.totalActiveMeasurementValue ? now.totalActiveMeasurementValue->toDouble() : 0.0;
}
// Gives the product itself as parsed for the shop, with no order or quantity involved, unlike
// searchByScaleCode(). An unknown code gives nullopt.
QCoro::Task<std::optional<SaleProductEntity>> TillSessionLookups::productByScaleCode(qint64 scaleCode,
                                                                                     std::optional<QString> shopId) {
    auto reading = _p.db->dao<ProductDao>().getByScaleCode(scaleCode);
    const auto product = co_await std::move(reading);
    if (!product) co_return std::nullopt;
    co_return SaleHelpers::parseFromProduct(*product, shopId);
}

// Without an id the answer is a default entity and nothing is read. An empty string is not treated
// as missing and is still looked up.
QCoro::Task<CustomerEntity> TillSessionLookups::getCustomer(std::optional<QString> customerId) {
    if (!customerId) co_return CustomerEntity{};
    auto read = _p.reference->getCustomer(*customerId);
    co_return co_await std::move(read);
}
QCoro::Task<QHash<QString, DiscountPriceBasis>> TillSessionLookups::getPriceBases(QStringList productIds) {
    auto priceBases = _p.discountLimits->getPriceBases(productIds);
    co_return co_await std::move(priceBases);
}

}  // namespace marvo
