/*
 * Keeps goods receipts in the local SQLite database: lists them, edits a draft's lines, exports
 * them and accepts them into the catalogue. Reads are streams or tasks over the DAOs, whose rows
 * pass through the mappers; edits of a quantity, price or markup check the figure first and then
 * hand the DAO a change stamped with the present time. Scanning and acceptance take several steps
 * that must agree with each other, so they run them in one transaction. Currencies, user and shop
 * are asked from the callables in `_p` when they are needed, not kept here.
 */
#include "features/product_import/data/product_import_repository_impl.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include "core/async/clock.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_barcode_reads.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/purchase_price_currency.h"
#include "core/database_sqlite/sql.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/product_import/data/product_import_mappers.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "shared/data/shop_table_mapper.h"
#include "shared/data/supplier_table_mapper.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"
#include "shared/data/row_parts.h"

namespace marvo {

namespace {

using Header = ProductImportTableData;
using Line = ProductImportItemTableData;
using LineChange = ProductImportItemTableCompanion;

// The figures a line holds are finite and at most `ParseExtensions::maxFieldNumber` either way, as
// the editor's fields take them (its controller refuses the rest before they come here). Whoever
// sends another is refused too and nothing is written: an infinity or a figure of a double's far
// end would make the sums and the stock built on it endless or inexact.
bool isSignedFigure(double value) { return ParseExtensions::isFieldNumber(value, -ParseExtensions::maxFieldNumber); }
// No price is a valid value: it is how a line's price gets cleared.
bool isPrice(std::optional<double> value) { return !value || isSignedFigure(*value); }

// A receipt's purchase prices are new prices of the document's shop: in the company's supply
// currency, worth the company's rate from it in the retail one.
ProductImportPurchase purchaseFor(const std::function<QString()>& supplyCurrency, const std::function<QString()>& retailCurrency,
                                  const std::vector<CurrencyRateSnapshot>& rates) {
    // Either callable may be unset, which counts the same as a currency that is not known yet and
    // leads to the defaults below.
    const QString supply = supplyCurrency ? supplyCurrency() : QString();
    const QString retail = retailCurrency ? retailCurrency() : QString();
    ProductImportPurchase out;
    out.currency = purchasePriceCurrency(std::nullopt, supply.isEmpty() ? QStringLiteral("USD") : supply);
    // The rate depends on `rates`, the currency does not, so callers that need only the currency
    // may pass an empty list.
    out.rate = purchaseToRetailRate(out.currency, retail.isEmpty() ? QStringLiteral("UZS") : retail, rates);
    return out;
}

// A coroutine, so that methods which are not coroutines themselves can return its task in place of
// the DAO's. It keeps `what` as a bare pointer, so pass string literals.
QCoro::Task<bool> refusedFigure(const char* what) {
    Log::w(QStringLiteral("ProductImportRepository: a %1 no field takes was not written").arg(QLatin1String(what)));
    co_return false;
}

// The tables the scanning writes declare to the database; acceptDraft adds the catalogue's and the
// queue's to them.
QStringList documentTables() { return {QStringLiteral("product_imports"), QStringLiteral("product_import_items")}; }

// A document that does not exist counts as not being a draft, so callers need no separate check
// before they refuse.
bool isDraft(const std::optional<Header>& header) {
    return header && header->status == ProductImportDao::draftStatus();
}

std::vector<ProductImportLineEntity> linesOf(const std::vector<Line>& rows) {
    std::vector<ProductImportLineEntity> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(ProductImportLineRowMapper::toEntity(row));
    return out;
}

// An unknown user gives an empty name, and a user with one of the two names gives just that one
// without a stray space.
QString nameOf(const std::optional<UserSnapshot>& user) {
    if (!user) return {};
    QStringList parts;
    if (user->firstName) parts << *user->firstName;
    if (user->lastName) parts << *user->lastName;
    return parts.join(u' ').trimmed();
}

// The query of one page of the document: receivable catalogue products by name, or the lines.
ProductCatalogQuery draftQueryOf(const QString& document, int limit, int page, const QString& search,
                                 std::optional<double> from, std::optional<double> to, ProductImportDraftTab tab) {
    ProductCatalogQuery query;
    query.search = search.trimmed();
    // The price bounds hold only among the document's lines; on the other tab they are passed
    // over, even when given.
    if (tab == ProductImportDraftTab::toImport) {
        query.lineInImportId = document;
        if (from || to) query.lineSupplyPrice = ProductPriceRange{from, to};
    }
    query.excludedProductTypeIds = {QString::fromLatin1(productImportServiceTypeId),
                                    QString::fromLatin1(productImportKitTypeId)};
    query.order = ProductCatalogOrder::name;
    query.descending = false;
    query.scalableOnly = false;
    // Pages count from 1: page 3 with a limit of 50 starts at offset 100, and page 0 or below
    // reads as the first. The limit is widened before the multiplication so that a far page cannot
    // overflow an int.
    query.offset = page > 1 ? qint64(limit) * (page - 1) : 0;
    query.limit = limit;
    return query;
}

}  // namespace

ProductImportRepositoryImpl::ProductImportRepositoryImpl(Parts parts) : _p(std::move(parts)) {}

// ---- the list

ProductImportListQuery ProductImportRepositoryImpl::listQueryOf(const QString& companyId,
                                                                const ProductImportListFilterEntity& filter, int limit,
                                                                int page, const QString& search,
                                                                const QSet<QString>& matchingShopIds) {
    ProductImportListQuery query;
    query.companyId = companyId;
    query.shopId = filter.shopId;
    // No status in the filter leaves the query's status unset. The unknown status still sets it,
    // but to an empty name, because productImportStatusName is asked only for the statuses it can
    // name.
    if (filter.status)
        query.status = *filter.status == ProductImportStatus::unknown ? QString() : productImportStatusName(*filter.status);
    // startOfDay also copes with a day whose local midnight does not exist.
    if (filter.createdFrom) query.createdFrom = filter.createdFrom->startOfDay();
    // The last day is included: a filter up to the 10th becomes "before the start of the 11th",
    // which also takes in a receipt made at 23:59 on the 10th.
    if (filter.createdTo) query.createdBefore = filter.createdTo->addDays(1).startOfDay();
    query.supplySumFrom = filter.supplySumFrom;
    query.supplySumTo = filter.supplySumTo;
    query.search = search;
    query.matchingShopIds = matchingShopIds;
    query.page = page;
    query.limit = limit;
    return query;
}

Stream<ProductImportPageEntity> ProductImportRepositoryImpl::watchImportPage(ProductImportListFilterEntity filter, int limit,
                                                                            int page, QString search,
                                                                            QSet<QString> matchingShopIds) {
    const auto query = listQueryOf(_p.companyId(), filter, limit, page, search, matchingShopIds);
    // The sums and the line count come ready from the DAO's row; only the document itself goes
    // through the mapper.
    return _p.db.dao<ProductImportDao>().watchPage(query).map([](const ProductImportListPage& stored) {
        ProductImportPageEntity out;
        out.total = stored.total;
        out.imports.reserve(stored.rows.size());
        for (const auto& row : stored.rows)
            out.imports.push_back({ProductImportRowMapper::toEntity(row.document), row.lineCount, row.totalQuantity,
                                   row.totalSupplySum, row.totalRetailSum});
        return out;
    });
}

QCoro::Task<ProductImportEntity> ProductImportRepositoryImpl::createDraft(QString name, QString shopId) {
    const QString userId = _p.userId();
    // One reading of the clock serves both stamps, so a new draft has equal creation and update
    // times.
    const QDateTime now = _p.clock.nowLocal();
    const QString id = _p.newId();
    auto finding = _p.db.dao<UserDao>().find(userId);
    // The creator's name is stored as text in the document, so the list can show it without
    // looking the user up.
    const QString createdBy = nameOf(co_await finding);
    const QString companyId = _p.companyId();
    ProductImportTableCompanion row;
    row.set(&Header::id, id)
        .set(&Header::companyId, companyId)
        .set(&Header::shopId, shopId)
        .set(&Header::name, name)
        .set(&Header::nameLower, name.toLower())
        .set(&Header::status, ProductImportDao::draftStatus())
        .set(&Header::createdByUserId, userId)
        .set(&Header::createdByName, createdBy)
        .set(&Header::createdAt, now)
        .set(&Header::updatedAt, now)
        .set(&Header::localRevision, qint64(0));
    auto creating = _p.db.dao<ProductImportDao>().createDraft(row);
    // The document's number is not set in the row above: the DAO gives it back, and the entity can
    // only be completed after that.
    const qint64 number = co_await creating;
    // Put together from the values just written instead of being read back, so a change to the row
    // above has to be repeated here. A new draft has no server confirmation and stands at revision
    // 0.
    co_return ProductImportEntity{id,     number, shopId, name,         ProductImportStatus::draft, userId, createdBy,
                                  now,    now,    std::nullopt, 0};
}

Stream<QString> ProductImportRepositoryImpl::watchCurrentShopId() {
    return _p.db.dao<UserDao>()
        .watch(_p.userId())
        .map([](const UserSnapshot& user) { return user.currentShopId.value_or(QString()); })
        .distinct();
}

Stream<std::vector<ShopEntity>> ProductImportRepositoryImpl::watchShops() {
    return _p.db.dao<ShopDao>().watchAll().map([](const std::vector<ShopSnapshot>& shops) {
        std::vector<ShopEntity> out;
        out.reserve(shops.size());
        for (const auto& shop : shops) out.push_back(ShopTableMapper::toEntity(shop));
        return out;
    });
}

QCoro::Task<bool> ProductImportRepositoryImpl::deleteDraft(QString document) {
    return _p.db.dao<ProductImportDao>().deleteDraft(document);
}

QCoro::Task<QSet<QString>> ProductImportRepositoryImpl::getPermissions() {
    auto reading = _p.db.dao<UserPermissionsDao>().get();
    const auto stored = co_await reading;
    // Without stored permissions the user is treated as having none.
    if (!stored) co_return QSet<QString>{};
    co_return UserPermissionsSnapshotEntityMapper::toActiveSlugs(*stored);
}

// ---- the document

Stream<ProductImportDraftPageEntity> ProductImportRepositoryImpl::watchDraftPage(QString document, int limit, int page,
                                                                                QString search, QString shopId,
                                                                                std::optional<double> supplyPriceFrom,
                                                                                std::optional<double> supplyPriceTo,
                                                                                ProductImportDraftTab tab) {
    const auto query = draftQueryOf(document, limit, page, search, supplyPriceFrom, supplyPriceTo, tab);
    return _p.db.dao<ProductImportDao>().watchDraftPage(document, query).map(
        [supply = _p.supplyCurrency, retail = _p.retailCurrency, shopId](const ProductImportDraftPage& stored) {
            const ProductImportPurchase purchase = purchaseFor(supply, retail, stored.rates);
            ProductImportDraftPageEntity out;
            out.total = stored.total;
            out.catalogueTotal = stored.catalogueTotal;
            out.rows.reserve(stored.rows.size());
            for (const auto& row : stored.rows) out.rows.push_back(ProductImportDraftRowMapper::toEntity(row, shopId, purchase));
            return out;
        });
}

Stream<std::optional<ProductImportEntity>> ProductImportRepositoryImpl::watchImport(QString document) {
    return _p.db.dao<ProductImportDao>().watchDocument(document).map([](const std::optional<Header>& header) {
        // A document that is gone reaches the listener as an empty value, not as silence.
        return header ? std::optional(ProductImportRowMapper::toEntity(*header)) : std::nullopt;
    });
}

Stream<std::vector<ProductImportLineEntity>> ProductImportRepositoryImpl::watchLines(QString document) {
    return _p.db.dao<ProductImportDao>().watchLines(document).map(&linesOf);
}

QCoro::Task<std::vector<ProductImportLineEntity>> ProductImportRepositoryImpl::readLines(QString document) {
    auto reading = _p.db.dao<ProductImportDao>().readLines(document);
    co_return linesOf(co_await reading);
}

namespace {

// Whether the export writes a line: above 0 and, with a bound, priced within the bounds.
bool exported(double quantity, const std::optional<double>& supply, const std::optional<double>& from,
              const std::optional<double>& to) {
    // Written as a negation so that a NaN quantity is left out too.
    if (!(quantity > 0)) return false;
    if (!from && !to) return true;
    // As soon as one bound is given, a line without a purchase price is left out, for it cannot be
    // placed within the range.
    if (!supply) return false;
    // Both ends belong to the range: from 10 to 20 takes in 10 and 20 but not 20.01. An absent end
    // does not limit.
    return !(from && *supply < *from) && !(to && *supply > *to);
}

// The exported lines' row ids, in line order: three columns a line, however long the document.
std::vector<qint64> exportedRowsOf(Sql& sql, const QString& document, const std::optional<double>& from,
                                   const std::optional<double>& to) {
    // Runs over the document's lines once and keeps only the row ids, so the full lines are loaded
    // later, part by part, by nextExportLines.
    std::vector<qint64> rows;
    Query q = sql.query(QStringLiteral("SELECT rowid, measurement_value, supply_price FROM product_import_items "
                                       "WHERE import_id = ? ORDER BY rowid"),
                        {document});
    // The numbers are the positions in the SELECT above and have to follow any change to its
    // columns.
    while (q.next())
        if (exported(readColumn<double>(q, 1, "measurement_value"), readColumn<std::optional<double>>(q, 2, "supply_price"),
                     from, to))
            rows.push_back(readColumn<qint64>(q, 0, "rowid"));
    return rows;
}

// What one running export holds between its parts: the row ids still to be read, the size of a
// part and the database. The database is not owned and has to outlive the reader.
struct ExportLines : RowParts {
    MarvoSqliteDatabase* db = nullptr;
};

// The next part on the second connection when there is one: an export never holds up the till.
QCoro::Task<std::optional<std::vector<ProductImportLineEntity>>> nextExportLines(std::shared_ptr<ExportLines> held) {
    // The ids were listed earlier, and the bounds are not checked again here: a line changed since
    // then is exported as it is now, and one deleted since then is simply absent. A part can
    // therefore come back short or even empty; only nullopt means the end.
    std::vector<qint64> rows = held->next();
    if (rows.empty()) co_return std::nullopt;
    // The ids travel as one JSON parameter, so the length of a part is not limited by the number
    // of SQL placeholders. Sorting by rowid again keeps the parts in the order of the list.
    auto body = [rows = std::move(rows)](Sql& sql) {
        return linesOf(selectRows<Line>(sql, QStringLiteral("WHERE rowid IN (SELECT value FROM json_each(?)) ORDER BY rowid"),
                                        {jsonRowList(rows)}));
    };
    // Without a second connection the part is read on the first one, with the same query and the
    // same result.
    if (!held->db->readsBeside()) {
        auto reading = held->db->read(body);
        std::vector<ProductImportLineEntity> lines = co_await std::move(reading);
        co_return lines;
    }
    auto reading = held->db->readAside(body);
    std::vector<ProductImportLineEntity> lines = co_await std::move(reading);
    co_return lines;
}

}  // namespace

QCoro::Task<ProductImportLineReader> ProductImportRepositoryImpl::readLinesForExport(QString document,
                                                                                   std::optional<double> supplyPriceFrom,
                                                                                   std::optional<double> supplyPriceTo,
                                                                                   std::size_t part) {
    // The list first, on the first connection: it follows every write posted before it.
    auto listing = _p.db.read([document, supplyPriceFrom, supplyPriceTo](Sql& sql) {
        return exportedRowsOf(sql, document, supplyPriceFrom, supplyPriceTo);
    });
    // Shared, because the reader's `next` outlives this coroutine and each call to it needs the
    // same state.
    auto held = std::make_shared<ExportLines>();
    held->db = &_p.db;
    held->rows = co_await std::move(listing);
    // A part of 0 rows would hand out nothing and look like the end of the export, so the least is
    // 1.
    held->part = std::max<std::size_t>(part, 1);
    ProductImportLineReader reader;
    // Taken before the first part is read: it is the number of lines listed, which the parts may
    // fall short of when lines are deleted meanwhile.
    reader.total = held->rows.size();
    reader.next = [held] { return nextExportLines(held); };
    co_return reader;
}

Stream<std::vector<SupplierEntity>> ProductImportRepositoryImpl::watchSuppliers() {
    return _p.db.dao<SupplierDao>().watchAll().map([](const std::vector<SupplierSnapshot>& suppliers) {
        std::vector<SupplierEntity> out;
        out.reserve(suppliers.size());
        for (const auto& supplier : suppliers) out.push_back(SupplierTableMapper::toEntity(supplier));
        return out;
    });
}

QCoro::Task<bool> ProductImportRepositoryImpl::updateHeader(QString document, QString name, QString shopId) {
    return _p.db.dao<ProductImportDao>().updateHeader(document, name, shopId, _p.clock.nowLocal());
}

QCoro::Task<std::vector<ProductSnapshot>> ProductImportRepositoryImpl::findByCode(QString code) {
    auto& products = _p.db.dao<ProductDao>();
    // The setting is asked at each search. With several barcodes per card allowed, additional ones
    // match as well; otherwise only the main one does.
    if (_p.multipleBarcodes()) return products.anyBarcodeSearch(code);
    return products.barcodeSearch(code);
}

namespace {

// One unit of the product onto the draft's line, inside the caller's transaction: the line's
// texts, prices and supplier are the catalogue's of the document's shop when the line is new; an
// existing line only grows by one.
ProductImportScanEntity addOneIn(Sql& sql, const Header& header, const ProductSnapshot& product, const QString& newLineId,
                                 const ProductImportPurchase& purchase, const QDateTime& now) {
    // The line is read on the caller's `sql`, inside its transaction, so nothing can change it
    // between this read and the write below.
    const auto existing = ProductImportDao::readLinesOf(sql, header.id, QStringList{product.product().id});
    ProductImportDraftRow pair{existing.empty() ? std::nullopt : std::optional(existing.front()), product};
    // The mapper lays the existing line over the card, just as it does for the page on screen, so
    // a line added by scanning starts with the same values the screen offers.
    const ProductImportDraftRowEntity row = ProductImportDraftRowMapper::toEntity(pair, header.shopId, purchase);
    LineChange line;
    // The id matters only for a new line; when the product already has one, that line keeps its
    // own and this one goes unused.
    line.set(&Line::id, newLineId)
        .set(&Line::importId, header.id)
        .set(&Line::productId, row.productId)
        .set(&Line::productName, row.name)
        .set(&Line::sku, row.sku)
        .set(&Line::barcode, row.barcode)
        .set(&Line::measurementUnitId, row.measurementUnitId)
        .set(&Line::measurementUnitName, row.measurementUnitName)
        .set(&Line::measurementValue, 1.0)
        .set(&Line::supplyPrice, row.supplyPrice)
        .set(&Line::retailPrice, row.retailPrice)
        .set(&Line::supplierId, row.supplierId);
    // A refusal by the DAO is reported in the same way as a document that is not a draft, and the
    // cashier gets no product name with it.
    if (!ProductImportDao::addToLine(sql, line, now)) return {ProductImportScanOutcome::refused, {}};
    return {ProductImportScanOutcome::added, row.name};
}

}  // namespace

// Each add reads the document, finds the product and grows its line in one transaction: the
// draft it checked is the draft it writes to, so a unit scanned before an acceptance or a header
// change is received with the document as it was then.
QCoro::Task<ProductImportScanEntity> ProductImportRepositoryImpl::addCard(QString document, QString productId) {
    // The id, the time and the currency are settled before the write is posted, and the body gets
    // copies of them, so it uses nothing of the repository while it runs.
    const QString newLineId = _p.newId();
    const QDateTime now = _p.clock.nowLocal();
    // No rates are needed: the line takes prices and not their rate, and the currency alone
    // decides whether the shop's purchase price is offered.
    const ProductImportPurchase purchase = purchaseOf({});
    return _p.db.write(TableNames(documentTables()), [document, productId, newLineId, now, purchase](Sql& sql) {
        return sql.transaction([&]() -> ProductImportScanEntity {
            const auto header = ProductImportDao::readDocument(sql, document);
            // The document is checked before the product, so a product that does not exist is
            // still answered with `refused` when the document is not a draft.
            if (!isDraft(header)) return {ProductImportScanOutcome::refused, {}};
            const auto found = ProductDao::hydrateIds(sql, {productId});
            if (found.empty()) return {ProductImportScanOutcome::unknown, {}};
            if (!isReceivableProduct(found.front())) return {ProductImportScanOutcome::notReceivable, {}};
            return addOneIn(sql, *header, found.front(), newLineId, purchase, now);
        });
    });
}

QCoro::Task<ProductImportScanEntity> ProductImportRepositoryImpl::addScannedCard(QString code, QString document) {
    const QString newLineId = _p.newId();
    const QDateTime now = _p.clock.nowLocal();
    const ProductImportPurchase purchase = purchaseOf({});  // the line takes only its currency's price
    const ProductBarcodeMatch match =
        _p.multipleBarcodes() ? ProductBarcodeMatch::mainOrAdditionalBarcode : ProductBarcodeMatch::mainBarcode;
    return _p.db.write(TableNames(documentTables()), [code, document, match, newLineId, now, purchase](Sql& sql) {
        return sql.transaction([&]() -> ProductImportScanEntity {
            const auto header = ProductImportDao::readDocument(sql, document);
            if (!isDraft(header)) return {ProductImportScanOutcome::refused, {}};
            // Unlike addCard, which has one product id, a barcode may belong to several cards, so
            // the whole result has to be sorted out before one is chosen.
            const auto found = visibleProductsByBarcode(sql, match, code);
            if (found.empty()) return {ProductImportScanOutcome::unknown, {}};
            // Holds pointers into `found`, which must stay unchanged until the chosen product is
            // on the line.
            std::vector<const ProductSnapshot*> receivable;
            for (const auto& product : found)
                if (isReceivableProduct(product)) receivable.push_back(&product);
            if (receivable.empty()) return {ProductImportScanOutcome::notReceivable, {}};
            // Only receivable cards count towards the doubt: a code shared by a kit and one
            // ordinary product adds the ordinary one, while a code shared by two ordinary products
            // adds neither.
            if (receivable.size() > 1) return {ProductImportScanOutcome::ambiguous, {}};
            return addOneIn(sql, *header, *receivable.front(), newLineId, purchase, now);
        });
    });
}

QCoro::Task<bool> ProductImportRepositoryImpl::isUnknownCode(QString code, QString document) {
    auto finding = findByCode(code);
    // An exact barcode match settles the question at once, and the wider search below is spared.
    if (!(co_await finding).empty()) co_return false;
    ProductCatalogQuery query;
    // The second look uses the code as search text, so a code that the catalogue search finds in
    // some other way is not called unknown either. This query does not set the excluded types that
    // draftQueryOf sets.
    query.search = code;
    query.order = ProductCatalogOrder::createdAt;
    query.descending = true;
    // Only the total is of interest, so one row is enough.
    query.limit = 1;
    query.scalableOnly = false;
    auto reading = _p.db.dao<ProductImportDao>().readDraftPage(document, query);
    co_return (co_await reading).catalogueTotal == 0;
}

QCoro::Task<bool> ProductImportRepositoryImpl::putLine(QString document, double quantity, std::optional<double> retailPrice,
                                                       ProductImportDraftRowEntity row, std::optional<QString> supplierId,
                                                       std::optional<double> supplyPrice) {
    // The checks come before anything is built, so a refused figure leaves the document as it was.
    // Negative quantities pass; only the size is limited.
    if (!isSignedFigure(quantity)) return refusedFigure("quantity");
    if (!isPrice(retailPrice) || !isPrice(supplyPrice)) return refusedFigure("price");
    LineChange full;
    // A line that already exists keeps its id, and a new one is made only when the row was read
    // without a line.
    full.set(&Line::id, row.line ? row.line->id : _p.newId())
        .set(&Line::importId, document)
        .set(&Line::productId, row.productId)
        .set(&Line::measurementValue, quantity)
        .set(&Line::supplyPrice, supplyPrice)
        .set(&Line::retailPrice, retailPrice)
        .set(&Line::supplierId, supplierId)
        .set(&Line::productName, row.name)
        .set(&Line::sku, row.sku)
        .set(&Line::barcode, row.barcode)
        .set(&Line::measurementUnitId, row.measurementUnitId)
        .set(&Line::measurementUnitName, row.measurementUnitName);
    std::optional<LineChange> whenExisting;
    // The row was read without a line, so a second, narrower change goes along with the full one.
    // It holds just what differs from the values offered: with a purchase price of 10 offered and
    // kept and a quantity of 3 typed, it sets the quantity alone.
    if (!row.line) {
        LineChange partial;
        // 0 stands for a quantity nobody typed, so it is not carried into the narrow change.
        if (quantity != 0) partial.set(&Line::measurementValue, quantity);
        // Optionals are compared, not bare numbers, so clearing an offered price counts as a
        // change and is passed on as "no price".
        if (supplyPrice != row.supplyPrice) partial.set(&Line::supplyPrice, supplyPrice);
        if (retailPrice != row.retailPrice) partial.set(&Line::retailPrice, retailPrice);
        if (supplierId != row.supplierId) partial.set(&Line::supplierId, supplierId);
        whenExisting = partial;
    }
    return _p.db.dao<ProductImportDao>().putLine(whenExisting, full, _p.clock.nowLocal());
}

QCoro::Task<bool> ProductImportRepositoryImpl::changeLineQuantity(QString document, double quantity, QString productId) {
    // 0 and negative quantities are accepted while editing. Such a line stays out of the export,
    // the received stock and the price tags, which all ask for a quantity above 0.
    if (!isSignedFigure(quantity)) return refusedFigure("quantity");
    return _p.db.dao<ProductImportDao>().updateLine(LineChange().set(&Line::measurementValue, quantity), document, productId,
                                                    _p.clock.nowLocal());
}

QCoro::Task<bool> ProductImportRepositoryImpl::changeLineSupplyPrice(QString document, QString productId,
                                                                     std::optional<double> price) {
    // An absent price passes the check and clears the line's purchase price.
    if (!isPrice(price)) return refusedFigure("price");
    return _p.db.dao<ProductImportDao>().updateLine(LineChange().set(&Line::supplyPrice, price), document, productId,
                                                    _p.clock.nowLocal());
}

QCoro::Task<bool> ProductImportRepositoryImpl::changeLineRetailPrice(QString document, QString productId,
                                                                     std::optional<double> price) {
    if (!isPrice(price)) return refusedFigure("price");
    return _p.db.dao<ProductImportDao>().updateLine(LineChange().set(&Line::retailPrice, price), document, productId,
                                                    _p.clock.nowLocal());
}

QCoro::Task<bool> ProductImportRepositoryImpl::changeLineSupplier(QString document, QString productId,
                                                                  std::optional<QString> supplierId) {
    // nullopt is written like any other value and takes the supplier off the line.
    return _p.db.dao<ProductImportDao>().updateLine(LineChange().set(&Line::supplierId, supplierId), document, productId,
                                                    _p.clock.nowLocal());
}

QCoro::Task<bool> ProductImportRepositoryImpl::deleteLine(QString document, QString productId) {
    return _p.db.dao<ProductImportDao>().deleteLine(document, productId, _p.clock.nowLocal());
}

QCoro::Task<bool> ProductImportRepositoryImpl::applySupplyPriceToLines(QString document, std::optional<double> price) {
    if (!isPrice(price)) return refusedFigure("price");
    // No product is named, so the change is for the document as a whole; the search and the price
    // bounds of the page on screen are not passed on.
    return _p.db.dao<ProductImportDao>().updateLines(LineChange().set(&Line::supplyPrice, price), document,
                                                     _p.clock.nowLocal());
}

QCoro::Task<bool> ProductImportRepositoryImpl::applyRetailPriceToLines(QString document, std::optional<double> price) {
    if (!isPrice(price)) return refusedFigure("price");
    return _p.db.dao<ProductImportDao>().updateLines(LineChange().set(&Line::retailPrice, price), document,
                                                     _p.clock.nowLocal());
}

QCoro::Task<bool> ProductImportRepositoryImpl::applyMarkupToLines(QString document, double percent) {
    if (!isSignedFigure(percent)) {
        // This method awaits the rates and is therefore a coroutine itself, so it has to await the
        // refusal where the other edits just return it.
        auto refusing = refusedFigure("markup");
        co_return co_await std::move(refusing);
    }
    auto reading = _p.db.dao<CompanyCurrencyDao>().find();
    const std::optional<CompanyCurrencySnapshot> currencies = co_await std::move(reading);
    // The rates are read at the time of the markup because purchase and retail prices may be in
    // different currencies. Without stored company currencies an empty list goes in, and
    // purchaseToRetailRate decides what that is worth.
    const double rate = purchaseOf(currencies ? currencies->currencyRates : std::vector<CurrencyRateSnapshot>{}).rate;
    auto marking = _p.db.dao<ProductImportDao>().markUpLines(document, percent, rate, _p.retailPrecision(), _p.clock.nowLocal());
    co_return co_await std::move(marking);
}

// Asks for both currencies at the moment of the call, so a result should not be kept across a
// change of settings.
ProductImportPurchase ProductImportRepositoryImpl::purchaseOf(const std::vector<CurrencyRateSnapshot>& rates) const {
    return purchaseFor(_p.supplyCurrency, _p.retailCurrency, rates);
}

QCoro::Task<bool> ProductImportRepositoryImpl::applySupplierToLines(QString document, std::optional<QString> supplierId) {
    return _p.db.dao<ProductImportDao>().updateLines(LineChange().set(&Line::supplierId, supplierId), document,
                                                     _p.clock.nowLocal());
}

// ---- acceptance

namespace {

// The accepted lines' quantities and prices written into their products' stock and prices in
// the document's shop, one product at a time in the order first met.
void receiveIntoCatalogue(Sql& sql, const QString& document, const QString& purchaseCurrency) {
    // Has to run inside the transaction of the acceptance, on its `sql`. It reads the document but
    // does not check its status, so a second call for the same document would add the goods again.
    const auto header = ProductImportDao::readDocument(sql, document);
    if (!header)
        throw std::logic_error(
            ("ProductImportRepository: import " + document + " is gone, its goods cannot be received").toStdString());
    const auto lines = ProductImportDao::readLines(sql, document);
    std::vector<QString> ids;
    ids.reserve(lines.size());
    for (const auto& line : lines) ids.push_back(line.productId);
    // The cards as they are in the catalogue, read once for all lines. `updated` below holds the
    // same cards with the goods received so far.
    std::map<QString, ProductSnapshot> stored;
    for (auto& product : ProductDao::hydrateIds(sql, ids)) stored.emplace(product.product().id, std::move(product));
    std::map<QString, ProductSnapshot> updated;
    std::vector<QString> order;
    for (const auto& line : lines) {
        if (line.measurementValue <= 0) continue;
        const ProductSnapshot* current = nullptr;
        // The updated card is looked for first so that several lines of one product add up: a
        // stock of 5 with lines of 2 and 3 goes to 7 and then to 10. Starting from the stored card
        // each time would end at 8.
        if (auto it = updated.find(line.productId); it != updated.end()) current = &it->second;
        else if (auto jt = stored.find(line.productId); jt != stored.end()) current = &jt->second;
        // A card that is not in the catalogue does not stop the acceptance: the line is logged and
        // passed over, and the other lines are still received.
        if (!current) {
            Log::e(QStringLiteral("ProductImportRepository: card ") + line.productId + QStringLiteral(" of import ") + document +
                   QStringLiteral(" is not in the catalogue"));
            continue;
        }
        ProductSnapshot next = ProductImportStockMapper::received(*current, line, header->shopId, purchaseCurrency);
        // Asked before the insertion below; after it each id would already be present and `order`
        // would stay empty, so nothing would be written.
        if (!updated.contains(line.productId)) order.push_back(line.productId);
        updated.insert_or_assign(line.productId, std::move(next));
    }
    // One write of every changed card, in the order they were first met: the same rows as one
    // write per card, with one read of the stored versions instead of one per card.
    std::vector<ProductSnapshot> changed;
    changed.reserve(order.size());
    // Each id in `order` was put into `updated` in the same step and is listed once, so `at` finds
    // it and moving the card out is done only once.
    for (const auto& id : order) changed.push_back(std::move(updated.at(id)));
    ProductDao::putAll(sql, changed);
}

}  // namespace

QCoro::Task<bool> ProductImportRepositoryImpl::acceptDraft(QString document) {
    QStringList tables = documentTables();
    // The write reaches beyond the document: goods go into the product tables and the intent into
    // the outbound queue, so their tables are declared as well.
    tables << ProductDao::tables() << OutboundOperationDao::queueTables();
    const QDateTime now = _p.clock.nowLocal();
    // Only the pointer goes into the write, so the service has to live until the write is done.
    OutboundIntentService* intents = &_p.intents;
    const QString purchaseCurrency = purchaseOf({}).currency;
    return _p.db.write(TableNames(tables), [document, now, intents, purchaseCurrency](Sql& sql) {
        return sql.transaction([&] {
            // The change of status comes first and decides: when the DAO does not accept the
            // document, neither stock nor queue is touched. All three steps share one transaction,
            // so that the status, the goods and the queued intent belong together.
            if (!ProductImportDao::acceptDraft(sql, document, now)) return false;
            receiveIntoCatalogue(sql, document, purchaseCurrency);
            intents->productImportAccepted(sql, document);
            return true;
        });
    });
}

QCoro::Task<std::vector<ProductSnapshot>> ProductImportRepositoryImpl::readPriceTagProducts(QString document) {
    return _p.db.read([document](Sql& sql) {
        std::vector<QString> ids;
        // The ids keep the order of the lines and may repeat: a product on two lines with a
        // quantity above 0 comes back twice.
        for (const auto& line : ProductImportDao::readLines(sql, document))
            if (line.measurementValue > 0) ids.push_back(line.productId);
        QHash<QString, ProductSnapshot> byId;
        // The cards are put in a table by id because the result follows the lines' order, not the
        // order in which the cards were read.
        for (auto& product : ProductDao::hydrateIds(sql, ids)) byId.insert(product.product().id, std::move(product));
        std::vector<ProductSnapshot> out;
        for (const auto& id : ids)
            if (const auto it = byId.constFind(id); it != byId.constEnd()) out.push_back(*it);
        return out;
    });
}

QCoro::Task<ProductImportColumns> ProductImportRepositoryImpl::getHiddenColumns() {
    // The choice is kept for the company together with the shop the user is in now, which need not
    // be the shop of the document on screen.
    auto reading = _p.db.dao<ProductImportHiddenColumnDao>().read(_p.companyId(), _p.currentShopId());
    ProductImportColumns out;
    for (const auto& name : co_await reading)
        if (const auto column = productImportColumnOf(name)) out.insert(*column);
    co_return out;
}

QCoro::Task<> ProductImportRepositoryImpl::saveHiddenColumns(ProductImportColumns columns) {
    QStringList names;
    // The names written here are those productImportColumnOf reads back in getHiddenColumns, so
    // the two conversions have to agree.
    for (const auto column : columns) names << productImportColumnName(column);
    // The whole list is replaced, not added to: an empty set stores no names and so hides nothing.
    return _p.db.dao<ProductImportHiddenColumnDao>().replace(names, _p.companyId(), _p.currentShopId());
}

}  // namespace marvo
