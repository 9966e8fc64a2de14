/*
 * Finds products for a sale by barcode, scale code or free text and turns database snapshots into
 * the entities the sale works with. The barcode and scale searches that take an order id also
 * return an item showing what that order already holds of the product, so the caller gets both the
 * match and the current line. A failed order read is logged and treated as no line. Failed product
 * reads differ by path: the barcode searches throw a DbException with a prefix naming the search,
 * while the scale search and the paged text search log and return an empty result. Stored settings
 * decide whether additional barcodes are searched and whether the barcode searches may offer goods
 * without stock.
 */
#include "features/till/data/sale_product_lookup.h"
#include "features/till/data/db_error_text.h"
#include "features/till/public/till_product_search.h"

#include <QSet>

#include <exception>

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/order_line_reads.h"
#include "core/database_sqlite/daos/product_barcode_reads.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/read_race.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "core/database_sqlite/tables/application_table.h"
#include "shared/data/application_mappers.h"
#include "shared/data/sale_helpers.h"
#include "shared/data/mapper_numbers.h"

namespace marvo {

namespace {

// Returns the first row whose shopId equals the given one, or nullptr. An empty shopId is compared
// like any other value, so it is no wildcard for every shop. The pointer aims into the caller's
// vector and is valid only while that vector lives unchanged.
template <class Row>
const Row* rowOfShop(const std::vector<Row>& rows, const std::optional<QString>& shopId) {
    for (const auto& r : rows)
        if (r.shopId == shopId) return &r;
    return nullptr;
}

// A shop without a stock row and a row without a value both count as 0, which fails the "greater
// than 0" test of the stock rule.
double activeStock(const ProductSnapshot& p, const std::optional<QString>& shopId) {
    const auto* stock = rowOfShop(p.shopStocks(), shopId);
    return stock ? stock->totalActiveMeasurementValue.value_or(0.0) : 0.0;
}


// What one scan reads in one step: the products of the barcode and the order's last line of one
// of them.
struct ScanRead {
    std::vector<ProductSnapshot> products;
    std::optional<OrderLineGlance> line;
    std::exception_ptr lineError;  // the line could not be read
};

// The products that pass the stock rule, and the item: the order's line of them (its quantity and
// price), or the first product with nothing in the order yet.
BarcodeSearchResult stockRuleResult(const std::vector<ProductSnapshot>& found, const std::optional<OrderLineGlance>& line,
                                    const std::optional<QString>& shopId, bool negativeAllowed) {
    // With no match the result stays default. This differs from matches that the stock rule then
    // drops: those still go on to get an item below, with an empty product list.
    if (found.empty()) return BarcodeSearchResult{};
    BarcodeSearchResult result;
    for (const auto& p : found) {
        // One reason is enough to keep a product: the setting allows negative balances, the shop
        // has stock above zero, or its type is sold without a stock check. With the setting off
        // and an ordinary type, 0.5 stays, while 0 and -2 are dropped.
        if (negativeAllowed || activeStock(p, shopId) > 0 || soldWithoutStockCheck(p.product().productTypeId))
            result.products.push_back(SaleProductLookup::stockRuleMapping(p, shopId));
    }
    SaleOrderItemEntity item;
    // The order's line wins even when the stock rule dropped its product. If the only match has
    // stock 0 but the order already holds 2 of it, products is empty while the item carries that
    // product id and measurementValue 2.
    if (line) item.productId = line->productId;
    else if (!result.products.empty()) item.productId = result.products.front().id;
    // Zero means nothing of these products is in the order yet; the scanned amount is not added
    // here.
    item.measurementValue = line ? normalisedNumber(line->measurementValue.value_or(0.0)) : Num(0);
    item.price = line ? normalisedNumber(line->price.value_or(0.0)) : Num(0);
    item.freePrice = line ? line->freePrice.value_or(false) : false;
    SaleProductEntity product;
    // The marking flag follows the product of the order's line when the line has one, otherwise
    // the first product kept. With neither, the default of the entity stands.
    if (line && line->hasProduct) product.isMarked = line->productIsMarked;
    else if (!result.products.empty()) product.isMarked = result.products.front().isMarked;
    if (!result.products.empty()) product.isScalable = result.products.front().isScalable;
    item.product = product;
    result.item = item;
    return result;
}

}  // namespace

SaleProductLookup::SaleProductLookup(MarvoSqliteDatabase& db, LocalStorage& storage) : _db(db), _storage(storage) {}

// Starts from the common mapping and then overwrites two fields, so the assignments must come
// after parseFromProduct. The stock becomes that of the given shop, 0 without a row, and scalePlu
// is cleared.
SaleProductEntity SaleProductLookup::stockRuleMapping(const ProductSnapshot& product, const std::optional<QString>& shopId) {
    SaleProductEntity p = SaleHelpers::parseFromProduct(product, shopId);
    p.totalActiveMeasurementValue = normalisedNumber(activeStock(product, shopId));
    p.scalePlu = std::nullopt;
    return p;
}

// Plain lookup that applies no stock rule and reads no order. An unknown code gives an empty
// vector, not an error.
QCoro::Task<std::vector<SaleProductEntity>> SaleProductLookup::getByBarcode(QString code, std::optional<QString> shopId) {
    QString message;
    try {
        auto barcodeRows = _db.dao<ProductDao>().barcodeSearch(code);
        auto found = co_await barcodeRows;
        std::vector<SaleProductEntity> out;
        for (const auto& p : found) out.push_back(SaleHelpers::parseFromProduct(p, shopId));
        co_return out;
    } catch (const std::exception& e) {
        // The text is kept outside the handler so that the throw happens after it has ended. A
        // successful read has already returned, so the throw below is reached only through here.
        message = dbErrorText(e);
    }
    throw DbException(QStringLiteral("search by barcode error: ") + message);
}

// With multiple barcodes switched off this falls back to getByBarcode. That call sits outside the
// try, so its failure keeps the "search by barcode error" prefix and is not wrapped a second time.
QCoro::Task<std::vector<SaleProductEntity>> SaleProductLookup::getByAnyBarcode(QString code, std::optional<QString> shopId) {
    if (!_storage.multipleBarcodesEnabled()) {
        auto plainMatch = getByBarcode(code, shopId);
        auto plain = co_await plainMatch;
        co_return plain;
    }
    QString message;
    try {
        auto anyBarcodeRows = _db.dao<ProductDao>().anyBarcodeSearch(code);
        auto found = co_await anyBarcodeRows;
        std::vector<SaleProductEntity> out;
        for (const auto& p : found) out.push_back(SaleHelpers::parseFromProduct(p, shopId));
        co_return out;
    } catch (const std::exception& e) {
        message = dbErrorText(e);
    }
    throw DbException(QStringLiteral("search by any barcode error: ") + message);
}

QCoro::Task<BarcodeSearchResult> SaleProductLookup::searchByBarcode(QString code, QString orderId,
                                                                   std::optional<QString> shopId) {
    ScanRead read;
    QString message;
    try {
        // The products and the order's line of them in one step, raced on the sale index's connection
        // (it sees the cart writes asked before it).
        static const QStringList tables = ProductDao::tables() + OrderDao::allTables();
        // The lambda owns copies of code and orderId, so it does not depend on this coroutine's
        // variables. A failure to read the products leaves the lambda and ends as a DbException,
        // whereas a failure to read the order travels inside ScanRead.
        auto lineReading = lookUp<ScanRead>(_db, tables, [code, orderId](Sql& sql) {
            ScanRead out;
            out.products = visibleProductsByBarcode(sql, ProductBarcodeMatch::mainBarcode, code);
            // Without a product there is nothing to look for in the order, so the second query is
            // skipped.
            if (out.products.empty()) return out;
            QSet<QString> ids;
            for (const auto& p : out.products) ids.insert(p.product().id);
            try {
                // Catching here keeps the products already read. Letting the exception out would
                // turn an unreadable order into a failed scan.
                out.line = lastOrderLineOf(sql, orderId, ids);
            } catch (...) {
                out.lineError = std::current_exception();
            }
            return out;
        });
        read = co_await lineReading;
    } catch (const std::exception& e) {
        message = dbErrorText(e);
    }
    if (!message.isEmpty()) throw DbException(QStringLiteral("search by barcode error: ") + message);
    // An order that cannot be read counts as one without the line, as before.
    if (read.lineError) Log::e(QStringLiteral("get order error"), read.lineError);
    co_return stockRuleResult(read.products, read.line, shopId, _storage.allowNegativeBalance());
}

QCoro::Task<BarcodeSearchResult> SaleProductLookup::searchByAdditionalBarcode(QString code, QString orderId,
                                                                             std::optional<QString> shopId) {
    // Unlike getByAnyBarcode there is no fallback to the main barcode: with the setting off the
    // result is empty and the database is not asked.
    if (!_storage.multipleBarcodesEnabled()) co_return BarcodeSearchResult{};
    std::vector<ProductSnapshot> found;
    QString message;
    try {
        auto additionalBarcodeRows = _db.dao<ProductDao>().additionalBarcodesSearch(code);
        found = co_await additionalBarcodeRows;
    } catch (const std::exception& e) {
        message = dbErrorText(e);
    }
    if (!message.isEmpty()) throw DbException(QStringLiteral("search by additional barcode error: ") + message);
    // found is moved away here and must not be used afterwards. The products were read in an
    // earlier step than the order line, while searchByBarcode reads both in one.
    auto stockChecking = withStockRule(orderId, std::move(found), shopId);
    auto result = co_await stockChecking;
    co_return result;
}

// Adds the order's last line of the found products and then applies the same rule as
// searchByBarcode through stockRuleResult. Only the order is read here; the products arrive ready.
QCoro::Task<BarcodeSearchResult> SaleProductLookup::withStockRule(QString orderId, std::vector<ProductSnapshot> found,
                                                                 std::optional<QString> shopId) {
    if (found.empty()) co_return BarcodeSearchResult{};
    QSet<QString> ids;
    for (const auto& p : found) ids.insert(p.product().id);
    std::optional<OrderLineGlance> line;
    try {
        auto lastLineReading = _db.read([orderId, ids](Sql& sql) { return lastOrderLineOf(sql, orderId, ids); });
        line = co_await lastLineReading;
    } catch (const std::exception& e) {
        // An order that cannot be read counts as one without the line.
        Log::e(QStringLiteral("get order error"), e);
    }
    co_return stockRuleResult(found, line, shopId, _storage.allowNegativeBalance());
}

// Finds the single product of a scale code. The stock rule is not applied, so a product with stock
// 0 is returned as well. Every std::exception is logged and ends in the same empty result as an
// unknown code, so a caller cannot tell the two apart.
QCoro::Task<BarcodeSearchResult> SaleProductLookup::searchByScaleCode(QString orderId, qint64 scaleCode, double quantity,
                                                                     std::optional<QString> shopId) {
    try {
        auto scaleCodeRows = _db.dao<ProductDao>().getByScaleCode(scaleCode);
        auto found = co_await scaleCodeRows;
        if (!found) co_return BarcodeSearchResult{};
        const ProductSnapshot& p = *found;
        std::optional<OrderLineGlance> line;
        try {
            auto scaleLineReading = _db.read([orderId, id = p.product().id](Sql& sql) {
                return lastOrderLineOf(sql, orderId, QSet<QString>{id});
            });
            line = co_await scaleLineReading;
        } catch (const std::exception& e) {
            // An order that cannot be read counts as one without the line.
            Log::e(QStringLiteral("get order error"), e);
        }
        const auto* price = rowOfShop(p.shopPrices(), shopId);
        const auto* stock = rowOfShop(p.shopStocks(), shopId);
        // A product without any price rows passes, and so does one without any stock rows. If rows
        // exist, one must belong to this shop: prices for shops A and B with shopId C throw. The
        // handler below catches that, so the caller sees an empty result.
        if ((!p.shopPrices().empty() && !price) || (!p.shopStocks().empty() && !stock))
            throw DbException(QStringLiteral("no price or stock row of the current shop"));
        SaleProductEntity product = SaleHelpers::parseFromProduct(p, shopId);
        product.scalePlu = std::nullopt;
        // The weighed amount goes into the product, the amount already ordered into the item.
        // Weighing 1.25 when the order's line holds 0.5 gives 1.25 in product and 0.5 in item;
        // adding them up is left to the caller.
        product.measurementValue = normalisedNumber(quantity);
        SaleOrderItemEntity item;
        item.productId = line ? line->productId : std::optional<QString>(p.product().id);
        item.measurementValue = line ? normalisedNumber(line->measurementValue.value_or(0.0)) : Num(0);
        item.price = line ? normalisedNumber(line->price.value_or(0.0)) : Num(0);
        item.freePrice = line ? line->freePrice.value_or(false) : false;
        co_return BarcodeSearchResult{item, {product}};
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("scan error 1"), e);
    }
    co_return BarcodeSearchResult{};
}

// The id argument is ignored. If no record is stored, the caller still gets an entity with the
// scales id, marked inactive, instead of an error. A failed read is not caught and reaches the
// caller.
QCoro::Task<ApplicationEntity> SaleProductLookup::getApplication(QString) {
    // The catalogue holds one record the sale asks for: the scales integration.
    auto applicationRow = _db.dao<ApplicationDao>().get();
    const auto row = co_await applicationRow;
    if (row) co_return ApplicationTableDataMapper::toEntity(*row);
    ApplicationEntity inactive;
    inactive.id = scalesApplicationId;
    inactive.isCompanyStatusActive = false;
    co_return inactive;
}

// Wrapper for callers that want no exception: a failed search is logged and looks like a page
// without matches. Use searchProductsOrThrow where the difference matters.
QCoro::Task<SaleProductLookup::SearchPage> SaleProductLookup::searchProducts(qint64 page, QString query, qint64 limit,
                                                                            std::optional<QString> shopId,
                                                                            bool includeOutOfStock) {
    try {
        auto step = searchProductsOrThrow(page, std::move(query), limit, std::move(shopId), includeOutOfStock);
        SearchPage out = co_await std::move(step);
        co_return out;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("fullTextSearch product error"), e);
    }
    co_return SearchPage{};
}

QCoro::Task<SaleProductLookup::SearchPage> SaleProductLookup::searchProductsOrThrow(qint64 page, QString query,
                                                                                   qint64 limit,
                                                                                   std::optional<QString> shopId,
                                                                                   bool includeOutOfStock) {
    ProductSearchDao::SaleSearch search;
    search.text = query;
    search.shopId = shopId;
    search.limit = limit;
    search.page = page;
    search.includeOutOfStock = includeOutOfStock;
    search.includeAdditionalBarcodes = _storage.multipleBarcodesEnabled();
    // The exact-barcode shortcut keeps the products the paged search would keep.
    search.exactMatchFilter = [includeOutOfStock, shopId](const ProductSnapshot& p) {
        if (includeOutOfStock || soldWithoutStockCheck(p.product().productTypeId)) return true;
        // Any row of the shop with stock above zero is enough, while activeStock looks only at the
        // first one.
        for (const auto& stock : p.shopStocks())
            if (stock.shopId == shopId && stock.totalActiveMeasurementValue.value_or(0.0) > 0) return true;
        return false;
    };
    auto saleSearch = _db.dao<ProductSearchDao>().searchForSale(std::move(search));
    const ProductSearchDao::SaleResult found = co_await saleSearch;
    SearchPage out;
    // The total is the one the search reports, not the number of products on this page.
    out.total = found.total;
    out.products.reserve(found.products.size());
    for (const auto& p : found.products) out.products.push_back(SaleHelpers::parseFromProduct(p, shopId));
    co_return out;
}

namespace {

// The shared pointers are taken by value so that the coroutine itself keeps the database and the
// storage alive while suspended; lookup is built on plain references to them.
QCoro::Task<std::vector<SaleProductEntity>> searchFirstPage(std::shared_ptr<MarvoSqliteDatabase> db,
                                                            std::shared_ptr<LocalStorage> storage, QString query,
                                                            QString shopId) {
    SaleProductLookup lookup(*db, *storage);
    // Asks for page 1 with a limit of 30, out-of-stock products included. An empty shopId string
    // becomes an empty optional, since "" would otherwise be compared as a real shop id. Errors
    // pass on to the caller.
    auto searching = lookup.searchProductsOrThrow(1, std::move(query), 30,
                                                  shopId.isEmpty() ? std::nullopt : std::optional<QString>(shopId), true);
    SaleProductLookup::SearchPage page = co_await std::move(searching);
    // The explicit move is needed because products is a member of page, and returning a member
    // would copy the vector.
    co_return std::move(page.products);
}

}  // namespace

TillProductSearch tillProductSearch(std::shared_ptr<MarvoSqliteDatabase> db, std::shared_ptr<LocalStorage> storage) {
    // The lambda is an ordinary function that starts searchFirstPage with copies of both pointers.
    // If it were a coroutine itself, its captures would live in the closure, and destroying the
    // closure during a search would leave them dangling.
    return [db = std::move(db), storage = std::move(storage)](QString query, QString shopId) {
        return searchFirstPage(db, storage, std::move(query), std::move(shopId));
    };
}

}  // namespace marvo
