/*
 * Serves the catalogue screen from the local store: pages, figures, product details, filter
 * choices, column settings, currency, the product list for scales and the export. A page, the
 * figures and an export begin alike: requestOf turns the screen's filter into a database request,
 * adding the company's shops, the till's shop and the delivery states known to the outbound queue,
 * and the database client answers it. Snapshots from the store are mapped to the screen's entities
 * by free functions before they leave. The till's shop, user and currency codes come from
 * functions called at the time of use, and the watch methods turn store changes into streams.
 */
#include "features/catalog/data/catalog_repository_impl.h"

#include <QSet>

#include <algorithm>
#include <memory>

#include "core/async/clock.h"
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/models/user_permissions_snapshot.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/purchase_price_currency.h"
#include "core/database_sqlite/snapshot_readers.h"
#include "core/services/logging/log.h"
#include "features/catalog/data/catalog_sheet_products.h"
#include "shared/domain/outbound_status.h"
#include "shared/data/row_parts.h"

namespace marvo {

// Flattens a stored snapshot into the grid's record. Missing names become empty strings and
// missing flags false. Shop prices and shop stocks go to two separate lists that need not have the
// same length or order, so match them by shop id, never by position.
CatalogProductEntity toCatalogProduct(const ProductSnapshot& snapshot) {
    const ProductTableData& p = snapshot.product();
    CatalogProductEntity out;
    out.id = p.id;
    out.name = p.name;
    out.sku = p.sku;
    out.barcode = p.barcode;
    out.brandName = p.brandName;
    out.productTypeId = p.productTypeId;
    out.unitShortName = p.measurementUnitShortName;
    out.description = p.description;
    out.mainImageUrl = p.mainImageUrl;
    out.isScalable = p.isScalable.value_or(false);
    out.isMarked = p.isMarked.value_or(false);
    for (const auto& b : snapshot.barcodes()) out.additionalBarcodes.push_back(b.barcode);
    for (const auto& c : snapshot.categories()) out.categoryNames.push_back(c.name.value_or(QString()));
    for (const auto& u : snapshot.suppliers()) out.supplierNames.push_back(u.name.value_or(QString()));
    out.scalePlu = p.scalePlu;
    out.createdOffline = p.createdOffline.value_or(false);
    out.serverConfirmedAtMs = p.serverConfirmedAtMs;
    for (const auto& price : snapshot.shopPrices()) {
        // Promos are gathered for this price row first, because they are moved into the shop
        // entity as its last positional member.
        std::vector<CatalogProductShopPromo> promos;
        for (const auto& promo : snapshot.promosOf(price))
            promos.push_back({promo.promoId.value_or(QString()), promo.name.value_or(QString()),
                              promo.discountType.value_or(QString()), promo.discountValue});
        // Filled by position: reordering the entity's fields, or adding one in the middle, would
        // put one price in another's place. The supply currency is set by name afterwards.
        CatalogProductShopPriceEntity shop{price.shopId.value_or(QString()), price.supplyPrice, price.minSupplyPrice,
                                           price.maxSupplyPrice, price.retailPrice, price.wholesalePrice, price.promoPrice,
                                           std::move(promos)};
        shop.supplyCurrency = price.supplyCurrency;
        // Only the shop's first currency price counts.
        if (const auto currency = snapshot.currencyPricesOf(price); !currency.empty()) {
            shop.currencyMinSupplyPrice = currency.front().minSupplyPrice;
            shop.currencyMaxSupplyPrice = currency.front().maxSupplyPrice;
            // Set because a currency row exists, whatever its amounts are, so a shop whose row has
            // no amounts still differs from a shop without a row.
            shop.hasCurrencyPrices = true;
        }
        out.shopPrices.push_back(std::move(shop));
    }
    // Positional as well: the shop id, then the total, active, inactive and small-left measurement
    // values.
    for (const auto& stock : snapshot.shopStocks())
        out.shopMeasurementValues.push_back({stock.shopId.value_or(QString()), stock.totalMeasurementValue,
                                             stock.totalActiveMeasurementValue, stock.totalInactiveMeasurementValue,
                                             stock.smallLeftMeasurementValue});
    return out;
}

// Picks one price in this order: the current shop's, the first listed shop's, the product's own
// when no shop has a price row. With A at 100 and B at 120, current shop B gives 120, while
// current shop C, which has no row, gives A's 100.
double scaleRetailPriceOf(const ProductSnapshot& snapshot, const std::optional<QString>& currentShopId) {
    const auto& prices = snapshot.shopPrices();
    if (prices.empty()) return snapshot.product().retailPrice.value_or(0);
    if (currentShopId && !currentShopId->isEmpty()) {
        // A row of the current shop ends the search even when its retail price is missing: the
        // result is then 0, not another shop's price.
        for (const auto& price : prices)
            if (price.shopId == currentShopId) return price.retailPrice.value_or(0);
    }
    return prices.front().retailPrice.value_or(0);
}

// A missing PLU, scale code or price becomes 0 and a missing name an empty string, so 0 here can
// also mean "not set".
ScalableProductEntity toScalableProduct(const ProductSnapshot& snapshot, const std::optional<QString>& currentShopId) {
    const ProductTableData& p = snapshot.product();
    return {p.scalePlu.value_or(0), p.scaleCode.value_or(0), p.name.value_or(QString()),
            scaleRetailPriceOf(snapshot, currentShopId)};
}

// Turns the states ticked in the filter into product ids. With notSynced asked, product A sending
// and product B failed, queuedIds holds A and B, matchingIds only A, and confirmedOfflineMatch is
// false.
std::optional<CatalogSyncSelection> syncSelectionOf(const std::vector<CatalogSyncStatus>& asked,
                                                    const OutboundStatusSnapshots* statuses) {
    // None means no delivery test at all. An empty selection would be different: still a test, but
    // one with no matching ids.
    if (asked.empty() || !statuses) return std::nullopt;
    // True when at least one ticked state includes the queue's status. The screen's states are
    // coarser than the queue's: notSynced takes in sending and blocked, syncError takes in failed
    // and blockedByConflict. A status outside these groups matches nothing.
    auto covers = [&asked](OutboundEntityStatus status) {
        for (const CatalogSyncStatus s : asked) {
            switch (s) {
                case CatalogSyncStatus::synced:
                    if (status == OutboundEntityStatus::synced) return true;
                    break;
                case CatalogSyncStatus::notSynced:
                    if (status == OutboundEntityStatus::sending || status == OutboundEntityStatus::blocked) return true;
                    break;
                case CatalogSyncStatus::syncError:
                    if (status == OutboundEntityStatus::failed || status == OutboundEntityStatus::blockedByConflict)
                        return true;
                    break;
            }
        }
        return false;
    };
    CatalogSyncSelection selection;
    // Taken once, so that both id lists describe the same moment of the queue.
    const OutboundStatusSnapshot snapshot = statuses->current();
    for (auto it = snapshot.statuses.cbegin(); it != snapshot.statuses.cend(); ++it) {
        // The queue tracks other kinds of entities under the same map, with the kind first in the
        // key and the id second; their ids must not end up among the products.
        if (it.key().first != int(OutboundEntityKind::product)) continue;
        selection.queuedIds.push_back(it.key().second);
        if (covers(it.value())) selection.matchingIds.push_back(it.key().second);
    }
    // Sorted so that selections with the same ids compare equal: the struct's comparison goes
    // element by element.
    std::sort(selection.queuedIds.begin(), selection.queuedIds.end());
    std::sort(selection.matchingIds.begin(), selection.matchingIds.end());
    // A product made here and confirmed by the server counts as delivered once the queue has let it go.
    selection.confirmedOfflineMatch = covers(OutboundEntityStatus::synced);
    return selection;
}

// The statuses pointer and the functions may be null or empty; each is tested where it is used.
// Since the functions are kept rather than their results, a change of shop or currency is seen by
// the next read.
CatalogRepositoryImpl::CatalogRepositoryImpl(MarvoSqliteDatabase& db, ProductSearchDao& search, ShopDao& shops,
                                             std::function<std::optional<QString>()> currentShopId,
                                             const OutboundStatusSnapshots* statuses,
                                             std::function<std::pair<QString, QString>()> currencyCodes,
                                             std::function<QString()> userId)
    : _db(db),
      _client(db, search),
      _search(search),
      _shops(shops),
      _currentShopId(std::move(currentShopId)),
      _statuses(statuses),
      _currencyCodes(std::move(currencyCodes)),
      _userId(std::move(userId)) {}

// Common start of the page, figures and export reads. The filter is taken by value because the
// coroutine suspends on the shops' read, when a caller's own object might already be gone.
QCoro::Task<CatalogDbRequest> CatalogRepositoryImpl::requestOf(CatalogSearchFilter filter) {
    auto reading = _shops.getAll();
    const std::vector<ShopSnapshot> shops = co_await std::move(reading);
    CatalogDbRequest request;
    // Must come before the next line, which moves the filter away together with its ticked states.
    request.sync = syncSelectionOf(filter.syncStatuses, _statuses);
    request.filter = std::move(filter);
    for (const auto& shop : shops) request.stockShopIds.push_back(shop.shop.id);
    request.currentShopId = currentShop();
    co_return request;
}

QCoro::Task<CatalogPageResult> CatalogRepositoryImpl::getProducts(CatalogSearchFilter filter) {
    auto asking = requestOf(std::move(filter));
    CatalogDbRequest request = co_await std::move(asking);
    auto loading = _client.getProducts(std::move(request));
    CatalogDbPage page = co_await std::move(loading);
    CatalogPageResult result;
    // The count covers all pages and may exceed the number of products returned: 240 matches shown
    // 50 at a time give a count of 240 with 50 products.
    result.count = page.count;
    result.products.reserve(page.products.size());
    for (const auto& snapshot : page.products) result.products.push_back(toCatalogProduct(snapshot));
    co_return result;
}

namespace {

// The export's reads run this many parts side by side, each on a connection of its own: one
// connection reads a million products' scattered rows at about twice the time the file takes to
// write.
constexpr int exportReaders = 3;

// State of one export, shared by the reader handed to the caller and by a part being read. The
// order of the members matters: they are destroyed in reverse, so `ahead` goes before the readers
// it works on and before the base's rows, which its function takes parts from.
struct ExportRows : RowParts {
    MarvoSqliteDatabase* db = nullptr;
    // On a database in a file: the parts read on connections of the export's own, on the view
    // the list was read on.
    std::shared_ptr<SnapshotReaders> readers;
    std::unique_ptr<PartsAhead<std::vector<CatalogProductEntity>>> ahead;
};

// Gives the next part of the export, or none at its end. The shared state is a by-value parameter,
// so it stays alive while a part is read even if the caller drops its reader meanwhile.
QCoro::Task<std::optional<std::vector<CatalogProductEntity>>> nextExportPart(std::shared_ptr<ExportRows> held) {
    if (held->ahead) {
        auto reading = held->ahead->next();
        std::optional<std::vector<CatalogProductEntity>> products = co_await std::move(reading);
        co_return products;
    }
    // (A database in memory: its one connection reads each part.)
    std::vector<qint64> rows = held->next();
    // An empty part marks the end of the list, which is why the part size must never be 0.
    if (rows.empty()) co_return std::nullopt;
    // The job owns its rows, and as a named local it lives in the coroutine until the read has
    // finished.
    auto body = [rows = std::move(rows)](Sql& sql) { return catalogSheetProductsOfRows(sql, rows); };
    auto reading = held->db->read(body);
    std::vector<CatalogProductEntity> products = co_await std::move(reading);
    co_return products;
}

}  // namespace

// Lists the rows of all matches first, then returns a reader that loads the products part by part,
// so the whole catalogue is never held as records. The reader keeps a plain pointer to the
// database, which must therefore outlive it.
QCoro::Task<CatalogExportReader> CatalogRepositoryImpl::readForExport(CatalogSearchFilter filter, std::size_t part) {
    // The listing still obeys the filter's paging, so the screen's page and limit are replaced
    // before the request is built; otherwise only the page on show would be exported.
    filter.page = 1;
    filter.limit = 0;
    auto asking = requestOf(std::move(filter));
    CatalogDbRequest request = co_await std::move(asking);
    // Shared with the request, which is moved into the client: this second handle is how the list
    // comes back.
    auto rows = std::make_shared<std::vector<qint64>>();
    request.rowsInto = rows;
    auto held = std::make_shared<ExportRows>();
    held->db = &_db;
    if (_db.readsBeside()) {
        // Every part is read on the view the list was read on: a write that lands during the
        // export is in none of them, rather than in the parts read after it.
        held->readers = std::make_shared<SnapshotReaders>(_db.path(), exportReaders);
        // Has to be set before the listing starts, since it runs inside the listing's own job. The
        // function holds its own share of the readers.
        request.whileListed = std::make_shared<const std::function<void()>>([readers = held->readers] { readers->begin(); });
    }
    auto listing = _client.getProducts(std::move(request));
    co_await std::move(listing);
    // The list is complete only once the listing has been awaited. Rows and part size must both be
    // in place before `ahead` is made, as its function takes parts from them.
    held->rows = std::move(*rows);
    held->part = std::max<std::size_t>(part, 1);
    if (held->readers) {
        // Only what the sheet writes is read, and turned into the screen's records there too: the
        // event loop only hands them on.
        using Part = PartsAhead<std::vector<CatalogProductEntity>>::Part;
        // The function captures a plain pointer on purpose: `held` owns `ahead`, so a shared
        // pointer here would form a cycle and the export's state would never be freed. The pointer
        // stays valid because `ahead` cannot outlive its owner.
        held->ahead = std::make_unique<PartsAhead<std::vector<CatalogProductEntity>>>(
            held->readers, [parts = held.get()]() -> std::optional<Part> {
                std::vector<qint64> rows = parts->next();
                if (rows.empty()) return std::nullopt;
                return Part([rows = std::move(rows)](Sql& sql) { return catalogSheetProductsOfRows(sql, rows); });
            });
    }
    CatalogExportReader reader;
    reader.total = held->rows.size();
    // An ordinary lambda that passes its share on to the coroutine. Were the lambda a coroutine
    // itself, it would read `held` from the closure after each suspension, and the closure could
    // be gone by then.
    reader.next = [held] { return nextExportPart(held); };
    co_return reader;
}

QCoro::Task<CatalogStatistics> CatalogRepositoryImpl::getStatistics(CatalogSearchFilter filter) {
    auto asking = requestOf(std::move(filter));
    CatalogDbRequest request = co_await std::move(asking);
    auto reading = _client.getStatistics(std::move(request));
    CatalogStatistics stats = co_await std::move(reading);
    co_return stats;
}

// An empty shop id is turned into none, so callers have a single form of "no shop" to deal with.
std::optional<QString> CatalogRepositoryImpl::currentShop() const {
    if (!_currentShopId) return std::nullopt;
    auto current = _currentShopId();
    if (current && current->isEmpty()) current.reset();
    return current;
}

// None when the store has no such product; the shops are then not read.
QCoro::Task<std::optional<CatalogProductDetails>> CatalogRepositoryImpl::getDetails(QString productId) {
    auto reading = _db.dao<ProductDao>().get(std::move(productId));
    const std::optional<ProductSnapshot> snapshot = co_await std::move(reading);
    if (!snapshot) co_return std::nullopt;
    auto shopsReading = _shops.getAll();
    const std::vector<ShopSnapshot> shops = co_await std::move(shopsReading);
    CatalogProductDetails details;
    details.product = toCatalogProduct(*snapshot);
    for (const auto& shop : shops) details.shops.push_back({shop.shop.id, shop.shop.name.value_or(QString())});
    details.currentShopId = currentShop();
    if (_statuses) {
        // A product the queue doesn't know gets notQueued, which is not a refusal. Sending and
        // blocked are not refusals either: only the two statuses that the syncError filter covers
        // count.
        const OutboundEntityStatus status =
            _statuses->current().of(details.product.id, OutboundEntityStatus::notQueued, OutboundEntityKind::product);
        details.refused = status == OutboundEntityStatus::failed || status == OutboundEntityStatus::blockedByConflict;
    }
    co_return details;
}

QCoro::Task<std::optional<CatalogTableSettingsEntity>> CatalogRepositoryImpl::getTableSettings(QString companyId,
                                                                                                QString shopId) {
    auto reading = _db.dao<CatalogTableSettingsDao>().read(std::move(companyId), std::move(shopId));
    const std::optional<CatalogTableSettingsTableData> row = co_await std::move(reading);
    // None tells the caller that nothing is saved for this company and shop, as opposed to saved
    // settings with no columns.
    if (!row) co_return std::nullopt;
    co_return CatalogTableSettingsEntity{decodeTableColumns(row->columnsJson), row->showByShops};
}

// The columns are stored as encoded text that getTableSettings decodes, so the two formats must
// change together.
QCoro::Task<> CatalogRepositoryImpl::saveTableSettings(CatalogTableSettingsEntity settings, QString companyId,
                                                       QString shopId) {
    auto writing = _db.dao<CatalogTableSettingsDao>().write(std::move(companyId), std::move(shopId),
                                                            encodeTableColumns(settings.columns), settings.showByShops,
                                                            Clock::instance().nowLocal());
    co_await std::move(writing);
}

// The lists are read one after another, each by its own read, so a write in between may show in
// the later ones only. A failed read is not caught here and fails the whole call.
QCoro::Task<CatalogFilterChoices> CatalogRepositoryImpl::getFilterChoices() {
    CatalogFilterChoices choices;
    auto shopsReading = _shops.getAll();
    for (const auto& shop : co_await std::move(shopsReading))
        choices.shops.push_back({shop.shop.id, shop.shop.name.value_or(QString())});
    auto categoriesReading = _db.dao<CatalogCategoryDao>().getAll();
    // A deleted category is no longer offered (the store keeps it for the products' history).
    for (const auto& category : co_await std::move(categoriesReading))
        if (!category.deletedAt || *category.deletedAt == 0) choices.categories.push_back({category.id, category.name});
    auto brandsReading = _db.dao<BrandDao>().getAll();
    for (const auto& brand : co_await std::move(brandsReading)) choices.brands.push_back({brand.id, brand.name});
    auto suppliersReading = _db.dao<SupplierDao>().getAll();
    for (const auto& supplier : co_await std::move(suppliersReading))
        choices.suppliers.push_back({supplier.id, supplier.name});
    // A SKU has no record of its own, so its text serves as both id and label.
    auto skusReading = _db.dao<ProductDao>().getDistinctSkus();
    for (const auto& sku : co_await std::move(skusReading)) choices.skus.push_back({sku, sku});
    auto unitsReading = _db.dao<MeasurementUnitDao>().getAll();
    for (const auto& unit : co_await std::move(unitsReading)) choices.units.push_back({unit.id, unit.shortName});
    co_return choices;
}

QCoro::Task<CatalogCurrency> CatalogRepositoryImpl::getCurrency() {
    CatalogCurrency currency;
    // The pair holds the retail code first and the supply code second; the rate function below
    // takes them the other way round.
    if (_currencyCodes) std::tie(currency.retailCode, currency.supplyCode) = _currencyCodes();
    auto reading = _db.dao<CompanyCurrencyDao>().find();
    std::optional<CompanyCurrencySnapshot> stored;
    try {
        stored = co_await std::move(reading);
    } catch (const std::exception&) {
        co_return currency;  // the store has logged it; one currency is shown
    }
    // Without stored rates the codes are still returned, and the rate keeps its default.
    if (!stored) co_return currency;
    currency.rate = purchaseToRetailRate(currency.supplyCode, currency.retailCode, stored->currencyRates);
    co_return currency;
}

// Emits for every table change, with false when none of the watched tables is concerned, so a
// listener must look at the value. A change to products and shops together gives true, a change to
// shops alone gives false.
Stream<bool> CatalogRepositoryImpl::watchProducts() {
    // Prices count too (those kept in the second currency as well): a new price changes the grid
    // and the stock value.
    return _db.tableChanges().map([](const QSet<QString>& changed) {
        static const QSet<QString> watched{QStringLiteral("products"), QStringLiteral("product_barcodes"),
                                           QStringLiteral("product_shop_stocks"), QStringLiteral("product_shop_prices"),
                                           QStringLiteral("product_currency_prices")};
        return changed.intersects(watched);
    });
}

// The same current shop is used for the search and for choosing each price, so a list never mixes
// the two. An error in the search or the mapping is logged and passed on, so the caller can tell a
// failure from an empty list.
QCoro::Task<std::vector<ScalableProductEntity>> CatalogRepositoryImpl::getScalableProducts() {
    auto shopsReading = _shops.getAll();
    const std::vector<ShopSnapshot> shops = co_await std::move(shopsReading);
    std::vector<ScalableProductEntity> products;
    try {
        ProductCatalogQuery query;
        for (const auto& shop : shops) query.stockShopIds.push_back(shop.shop.id);
        query.currentShopId = currentShop();
        query.scalableOnly = true;
        auto reading = _search.searchCatalog(query);
        const std::vector<ProductSnapshot> found = co_await std::move(reading);
        products.reserve(found.size());
        for (const auto& snapshot : found) products.push_back(toScalableProduct(snapshot, query.currentShopId));
    } catch (...) {
        Log::e(QStringLiteral("scalable products error"), std::current_exception());
        throw;
    }
    co_return products;
}

// No stored row and a failed read both give false, so the caller cannot tell them apart from a
// status other than 1.
QCoro::Task<bool> CatalogRepositoryImpl::isScalesInstalled() {
    auto reading = _db.dao<ApplicationDao>().get();
    try {
        const std::optional<ApplicationTableData> row = co_await std::move(reading);
        co_return row && row->appCompanyStatus == 1;
    } catch (const std::exception&) {
        co_return false;  // the store has logged it; no integration is shown
    }
}

// The value is only a signal that the rows were emitted: it is true even when no integration is
// installed. Ask isScalesInstalled for the state itself.
Stream<bool> CatalogRepositoryImpl::watchScalesIntegration() {
    return _db.dao<ApplicationDao>().watchAll().map([](const std::vector<ApplicationTableData>&) { return true; });
}

Stream<std::vector<QString>> CatalogRepositoryImpl::watchUserShops() {
    // The user id is read once, when the watch starts; after a change of user the stream must be
    // asked for again.
    return _db.dao<UserDao>().watch(_userId ? _userId() : QString()).map([](const UserSnapshot& user) {
        std::vector<QString> ids;
        for (const auto& shop : user.shops)
            if (shop.shopId) ids.push_back(*shop.shopId);
        return ids;
    });
}

// Each emission is a whole converted snapshot, so a listener replaces the permissions it holds
// rather than merging them.
Stream<PermissionsBySlug> CatalogRepositoryImpl::watchPermissions() {
    return _db.dao<UserPermissionsDao>().watch().map(
        [](const UserPermissionsSnapshot& p) { return UserPermissionsSnapshotEntityMapper::toPermissionsBySlug(p, true); });
}

}  // namespace marvo
