/*
 * Stores each product as one row of products plus rows in thirteen child tables, and reads them
 * back as ProductSnapshot values. Local writes go through putAll and server pages through addBulk,
 * which first merges them with the stored versions and the answers of the pending hook; both end
 * in writeAll, which writes only what differs. Reads select product rows first and let hydrate
 * attach the child lists. The static methods work on the caller's Sql and join its transaction,
 * while the asynchronous ones hand their work to the database object. Child lists are compared and
 * returned in rowid order, so that order is part of the stored value.
 */
#include "core/database_sqlite/daos/product_dao.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <bitset>
#include <exception>
#include <iterator>

#include "core/async/clock.h"
#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/database_sqlite/daos/product_barcode_reads.h"
#include "core/database_sqlite/daos/product_sale_index.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/product_search_index.h"
#include "core/database_sqlite/daos/row_batch.h"
#include "core/database_sqlite/daos/sql_chunks.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/logged_write.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/read_race.h"
#include "core/database_sqlite/tables/product_child_tables.h"
#include "core/database_sqlite/tables/product_table.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

using Ids = std::vector<QString>;

// Gives one bound value per id, in the order of the ids.
SqlValues textValues(const Ids& ids) {
    SqlValues values;
    values.reserve(ids.size());
    for (const auto& id : ids) values.emplace_back(id);
    return values;
}

// Child tables with their owner column, in the order they are read.
struct ChildTable {
    const char* name;
    const char* owner;
};
// The position in this list is the bit that childTablesWithRows sets and hydrate tests: has[0] is
// barcodes, has[12] is supplier stock. A table inserted in the middle shifts every later test, so
// both places must change together. Kit parts are owned through kit_id because their product_id
// names the part. The names are compile-time constants, which is why they can be put straight into
// SQL text.
constexpr ChildTable childTables[] = {
    {TableOf<ProductBarcodeTableData>::name, "product_id"},
    {TableOf<ProductShopStockTableData>::name, "product_id"},
    {TableOf<ProductShopPriceTableData>::name, "product_id"},
    {TableOf<ProductCurrencyPriceTableData>::name, "product_id"},
    {TableOf<ProductPromoTableData>::name, "product_id"},
    {TableOf<ProductPromoShopTableData>::name, "product_id"},
    {TableOf<ProductCategoryLinkTableData>::name, "product_id"},
    {TableOf<ProductCategoryParentIdTableData>::name, "product_id"},
    {TableOf<ProductSupplierTableData>::name, "product_id"},
    {TableOf<ProductCustomFieldTableData>::name, "product_id"},
    {TableOf<ProductSetProductTableData>::name, "kit_id"},
    {TableOf<ProductAttributeTableData>::name, "product_id"},
    {TableOf<ProductSupplierStockTableData>::name, "product_id"},
};
constexpr std::size_t childTableCount = std::size(childTables);

// Which child tables may hold a row of the products, in the order of childTables. For a few
// products each table is asked about them; for many, whether it holds any row at all, which costs
// nothing per product (asking about hundreds of ids in every table costs more than reading the
// tables that turn out to have none of them).
std::bitset<childTableCount> childTablesWithRows(Sql& sql, const InList& chunk) {
    // Asked about the ids for padded lists of 1, 4 and 16; beyond that whether there is any row.
    static constexpr std::array<std::size_t, 3> askedSizes{1, 4, 16};
    // Built once, on first use. Numbered parameters let all thirteen probes share one set of bound
    // ids: for size 4 each probe ends in IN (?1, ?2, ?3, ?4) and only four values are bound
    // instead of 52.
    static const std::array<QString, askedSizes.size()> texts = [] {
        std::array<QString, askedSizes.size()> out;
        for (std::size_t i = 0; i < askedSizes.size(); ++i) {
            QStringList numbered;  // every probe reads the same bound ids
            for (std::size_t n = 1; n <= askedSizes[i]; ++n) numbered << QStringLiteral("?%1").arg(n);
            const QString list = numbered.join(QStringLiteral(", "));
            QStringList probes;
            for (const auto& t : childTables)
                probes << QStringLiteral("EXISTS (SELECT 1 FROM \"%1\" WHERE \"%2\" IN (%3))")
                              .arg(QLatin1String(t.name), QLatin1String(t.owner), list);
            out[i] = QStringLiteral("SELECT ") + probes.join(QStringLiteral(", "));
        }
        return out;
    }();
    // Asks per table whether it has any row at all, so it binds nothing and its text does not
    // depend on the number of products.
    static const QString anyRow = [] {
        QStringList probes;
        for (const auto& t : childTables) probes << QStringLiteral("EXISTS (SELECT 1 FROM \"%1\")").arg(QLatin1String(t.name));
        return QStringLiteral("SELECT ") + probes.join(QStringLiteral(", "));
    }();
    // A chunk of any size other than 1, 4 or 16 gets the general question. A set bit then means
    // only that the table is not empty, and the later read may find nothing for these products. A
    // clear bit means in both cases that there is nothing to read.
    const auto asked = std::find(askedSizes.begin(), askedSizes.end(), chunk.size());
    Query q = asked == askedSizes.end() ? sql.query(anyRow)
                                        : sql.query(texts[static_cast<std::size_t>(asked - askedSizes.begin())], chunk.values());
    std::bitset<childTableCount> out;
    if (!q.next()) return out;
    // A SELECT of EXISTS terms without FROM gives one row with a 0 or 1 per table, so column i
    // belongs to childTables[i].
    for (std::size_t i = 0; i < childTableCount; ++i) out[i] = std::get<qint64>(q.value(static_cast<int>(i))) != 0;
    return out;
}

// The rows of the owners in rowid order (the order their lists were written in). The owners'
// key gives the rowids, which SQLite keeps in order for the IN: the rows are then read by rowid
// without sorting them (sorting the whole rows of a page's 500 products cost 1-4 ms a table).
template <typename Row>
std::vector<Row> childRowsOf(Sql& sql, const InList& chunk, const char* owner) {
    // The order matters beyond display: writeChildTable compares lists position by position, so
    // rows read in another order would look changed and be written again.
    return selectRows<Row>(sql,
                           QStringLiteral("WHERE rowid IN (SELECT rowid FROM \"%1\" WHERE \"%2\" IN %3) ORDER BY rowid")
                               .arg(QLatin1String(TableOf<Row>::name), QLatin1String(owner), chunk.sql()),
                           chunk.values());
}

// Appends each row to the list of its owner.
template <typename Row, typename OwnerOf>
void groupInto(QHash<QString, std::vector<Row>>& lists, std::vector<Row> rows, OwnerOf ownerOf) {
    // The owner's key is taken before the row is moved into its list. Rows are appended, so a list
    // keeps the order in which the rows were read.
    for (auto& r : rows) lists[ownerOf(r)].push_back(std::move(r));
}

template <typename Row>
std::vector<Row> take(QHash<QString, std::vector<Row>>& lists, const QString& id) {
    // An owner without rows gets an empty list. Otherwise the list is copied, not moved out, so a
    // second request for the same id gets it too.
    auto it = lists.find(id);
    if (it == lists.end()) return {};
    return *it;  // a product id may occur twice among the given rows
}

// Takes a whole SELECT statement, unlike selectRows, which is given only the part that follows the
// table.
std::vector<ProductTableData> readProducts(Sql& sql, const QString& text, const SqlValues& values) {
    Query q = sql.query(text, values);
    return readRows<ProductTableData>(q);
}

// The column is looked up by name, so the query must return it under exactly that name or alias,
// as getCustomFieldValues does with "v".
Ids readTexts(Sql& sql, const QString& text, const SqlValues& values, const QString& column) {
    Query q = sql.query(text, values);
    Ids out;
    while (q.next()) out.push_back(sqlValueText(q.value(column)));
    return out;
}

// No row and a NULL both count as 0. Any other value must be an integer, since std::get throws for
// another type.
qint64 readCount(Sql& sql, const QString& text, const SqlValues& values) {
    const auto v = sql.scalar(text, values);
    if (!v || isNull(*v)) return 0;
    return std::get<qint64>(*v);
}

// Walks the price tree of one snapshot and appends it to four flat lists: each kept shop price,
// its currency prices, its promos, and the shops of each promo. Children are reached only through
// a kept parent, so a currency price or promo that belongs to none of the snapshot's prices is not
// stored.
void putPrices(std::vector<ProductShopPriceTableData>& prices, std::vector<ProductCurrencyPriceTableData>& currencies,
               std::vector<ProductPromoTableData>& promos, std::vector<ProductPromoShopTableData>& promoShops,
               const ProductSnapshot& s) {
    const QString& id = s.product().id;
    const auto kept = keepFirstPerKeyOrMissing(s.shopPrices(), [](const ProductShopPriceTableData& r) { return r.shopId; });
    for (auto price : kept) {
        // The owner is set from the snapshot, whatever product id the row arrived with. The loops
        // work on copies because the snapshot is constant.
        price.productId = id;
        prices.push_back(price);
        for (auto c : keepFirstPerKey(s.currencyPricesOf(price),
                                      [](const ProductCurrencyPriceTableData& r) { return r.currency; })) {
            c.productId = id;
            currencies.push_back(c);
        }
        for (auto promo : keepFirstPerKeyOrMissing(s.promosOf(price), [](const ProductPromoTableData& r) { return r.promoId; })) {
            promo.productId = id;
            promos.push_back(promo);
            // This key is not optional in the row, so it is wrapped to fit the helper, which works
            // with optional keys.
            for (auto shop : keepFirstPerKey(s.promoShopsOf(promo), [](const ProductPromoShopTableData& r) {
                     return std::optional<QString>(r.promoShopId);
                 })) {
                shop.productId = id;
                promoShops.push_back(shop);
            }
        }
    }
}

// The first row per key of a child list, each pointed at its owning product.
template <typename Row, typename Key>
std::vector<Row> ownedRows(const std::vector<Row>& rows, Key key, QString Row::*owner, const QString& id) {
    // The member pointer says which column holds the owner, so the same code serves the tables
    // owned through productId and the kit parts owned through kitId.
    std::vector<Row> out;
    for (auto r : keepFirstPerKey(rows, key)) {
        r.*owner = id;
        out.push_back(std::move(r));
    }
    return out;
}

// The rows a snapshot is stored as: the normalised product row and, table by table, the child
// rows that are written for it, in the order they are written. A stored product read back gives
// the same value exactly when nothing of it would change.
ProductSnapshot storedFormOf(const ProductSnapshot& s) {
    const QString& id = s.product().id;
    std::vector<ProductBarcodeTableData> barcodes;
    // Barcodes are rebuilt with a freshly computed lower-cased form, the column the barcode
    // searches compare, so whatever the incoming row held there is replaced. Duplicates are judged
    // by the text as written: "ab1" and "AB1" are two keys, and both rows carry "ab1" in lower
    // case.
    for (const auto& b : keepFirstPerKey(s.barcodes(), [](const ProductBarcodeTableData& r) {
             return std::optional<QString>(r.barcode);
         }))
        barcodes.push_back(ProductBarcodeTableData{id, b.barcode, ProductDao::lowered(b.barcode)});
    auto stocks = ownedRows(s.shopStocks(), [](const ProductShopStockTableData& x) { return x.shopId; },
                            &ProductShopStockTableData::productId, id);
    std::vector<ProductShopPriceTableData> prices;
    std::vector<ProductCurrencyPriceTableData> currencies;
    std::vector<ProductPromoTableData> promos;
    std::vector<ProductPromoShopTableData> promoShops;
    // These four lists come from one walk because the lower levels depend on which prices and
    // promos are kept.
    putPrices(prices, currencies, promos, promoShops, s);
    std::vector<ProductCategoryLinkTableData> links;
    std::vector<ProductCategoryParentIdTableData> parents;
    for (auto link :
         keepFirstPerKeyOrMissing(s.categories(), [](const ProductCategoryLinkTableData& r) { return r.categoryId; })) {
        link.productId = id;
        links.push_back(link);
        // Repeated parents are dropped within one category link only. The same parent under two
        // links gives two rows, which differ in their category id.
        const auto parentIds = s.allParentIdsOf(link);
        for (const auto& parent : keepFirstPerKey(parentIds, [](const QString& p) { return std::optional<QString>(p); }))
            parents.push_back(ProductCategoryParentIdTableData{id, link.categoryId, parent});
    }
    auto suppliers = ownedRows(s.suppliers(), [](const ProductSupplierTableData& x) { return std::optional<QString>(x.supplierId); },
                               &ProductSupplierTableData::productId, id);
    auto customFields = ownedRows(s.customFields(), [](const ProductCustomFieldTableData& x) { return x.customFieldId; },
                                  &ProductCustomFieldTableData::productId, id);
    auto setProducts = ownedRows(s.setProducts(), [](const ProductSetProductTableData& x) { return x.productId; },
                                 &ProductSetProductTableData::kitId, id);
    auto attributes = ownedRows(s.productAttributes(), [](const ProductAttributeTableData& x) { return x.productAttributeId; },
                                &ProductAttributeTableData::productId, id);
    // The key is the pair of supplier and shop. Supplier S in shops A and B gives two rows, and a
    // second S/A row is a duplicate. A row lacking either half has no key.
    auto supplierStocks = ownedRows(
        s.productSupplierStock(),
        [](const ProductSupplierStockTableData& x) -> std::optional<std::pair<QString, QString>> {
            if (!x.supplierId || !x.shopId) return std::nullopt;
            return std::pair{*x.supplierId, *x.shopId};
        },
        &ProductSupplierStockTableData::productId, id);
    // The product row is normalised here as well, so its derived columns match what a stored
    // product gives when read back.
    return ProductSnapshot(ProductDao::normalised(s.product()), std::move(barcodes), std::move(stocks), std::move(prices),
                           std::move(currencies), std::move(promos), std::move(promoShops), std::move(links),
                           std::move(parents), std::move(suppliers), std::move(customFields), std::move(setProducts),
                           std::move(attributes), std::move(supplierStocks));
}

using StoredById = std::map<QString, ProductSnapshot>;
// The stored version of each product of a page, in the page's order (null: not stored yet).
using StoredOf = std::vector<const ProductSnapshot*>;

// Reads the complete stored products, child lists included, because the write compares every list.
// An id that is not stored is simply absent from the map, and callers take that to mean a new
// product.
StoredById storedById(Sql& sql, const Ids& ids) {
    StoredById out;
    for (auto& s : ProductDao::hydrate(sql, ProductDao::byIds(sql, ids))) out.emplace(s.product().id, std::move(s));
    return out;
}

// Deletes the rows of the given owners from one child table, in statements of a fixed shape.
void deleteOwnedRows(Sql& sql, const char* table, const char* owner, const Ids& owners) {
    // Without owners there is nothing to delete, and the VALUES list would have no entry.
    if (owners.empty()) return;
    // The text is left open after VALUES; the bracket passed as the last argument closes it behind
    // the bound ids.
    const QString head = QStringLiteral("DELETE FROM \"%1\" WHERE \"%2\" IN (VALUES").arg(QLatin1String(table), QLatin1String(owner));
    detail::runInGroups(sql, head, 1, textValues(owners), QStringLiteral(")"));
}

// Brings one child table in line with the written forms. A product whose stored list already is
// the list to write keeps its rows untouched (no rewrite, no index work); one whose list has the
// same keys in the same order has its changed rows updated in place; any other product's rows are
// replaced by its list as a whole. Either way every list keeps its order.
template <typename Row>
void writeChildTable(Sql& sql, const char* owner, const std::vector<ProductSnapshot>& forms, const StoredOf& storedOf,
                     const std::vector<Row>& (ProductSnapshot::*listOf)() const) {
    // Sorts products into three outcomes. With stored [A, B], a wanted [A, B] with equal contents
    // does nothing, the same keys with another value in B updates rows in place, and [B, A] or [A,
    // B, C] deletes the product's rows and inserts the whole list. Appending only C would save
    // little and make the order depend on earlier writes.
    Ids replaced;
    RowBatch<Row> inserted(sql);
    RowUpdateBatch<Row> updated(sql);
    for (std::size_t n = 0; n < forms.size(); ++n) {
        const ProductSnapshot& form = forms[n];
        // The three batches collect rows of all products of the call, so the statements are shared
        // between products.
        const auto& wanted = (form.*listOf)();
        if (const ProductSnapshot* stored = storedOf[n]) {
            const auto& current = (stored->*listOf)();
            if (current == wanted) continue;
            // The sizes are compared first because this form of std::equal walks the second list
            // as far as the first one reaches.
            const bool sameKeys = current.size() == wanted.size() && std::equal(current.begin(), current.end(), wanted.begin(),
                                                                             &RowUpdateBatch<Row>::sameKeyWithoutNulls);
            if (sameKeys) {
                for (std::size_t i = 0; i < wanted.size(); ++i)
                    updated.add(wanted[i], current[i]);
                continue;
            }
            // A stored product whose list was empty has nothing to delete and goes straight to the
            // inserts, as does a product that was not stored.
            if (!current.empty()) replaced.push_back(form.product().id);
        }
        for (const auto& r : wanted) inserted.add(r);
    }
    // The delete works by owner, so it has to run before the new rows are flushed; afterwards it
    // would remove them together with the old ones.
    deleteOwnedRows(sql, TableOf<Row>::name, owner, replaced);
    inserted.flush();
    updated.flush();
}

// A changed stored product is updated in place, so its rowid, its child rows and its search
// entries stay unless they change themselves.
void writeProductRows(Sql& sql, const std::vector<ProductSnapshot>& forms, const StoredOf& storedOf) {
    RowBatch<ProductTableData> inserted(sql, detail::fewStatements);
    RowUpdateBatch<ProductTableData> updated(sql, detail::fewStatements);
    for (std::size_t n = 0; n < forms.size(); ++n) {
        const ProductTableData& row = forms[n].product();
        // Every stored product is handed over with its old row next to the new one. There is no
        // comparison here as in writeChildTable; the batch has both versions to work from.
        if (const ProductSnapshot* stored = storedOf[n]) {
            updated.add(row, stored->product());
        } else {
            inserted.add(row);
        }
    }
    inserted.flush();
    updated.flush();
}

qint64 nowMs() { return Clock::instance().nowMs(); }

}  // namespace

ProductDao::ProductDao(MarvoSqliteDatabase& db) : _db(db) {}

void ProductDao::setPendingMutationsAmong(PendingMutationsHook hook) {
    // An empty hook is replaced by nothingPending, so the merge can call the member without
    // testing it. The hook is called on the database's thread with the Sql of the running
    // transaction and must do its reads through that Sql.
    _pendingMutationsAmong = hook ? std::move(hook) : PendingMutationsHook(&ProductDao::nothingPending);
}

const QStringList& ProductDao::tables() {
    // Worked out once. Writes declare this list, so a statement that names only products, such as
    // the DELETE in deleteById, still announces the tables its cascades reach.
    static const QStringList names = schemaRegistry().withCascades(tablesOf<ProductTableData>());
    return names;
}

// Stored columns and search terms must both be lowered here. QString lowers letters beyond ASCII,
// "Ü" to "ü" for example, which SQLite's built-in lower() does not do by default, so mixing the
// two would miss matches.
QString ProductDao::lowered(const QString& text) { return text.toLower(); }

// Recomputes every derived column from its source and overwrites what the row held there. Code
// that changes name, base name, sku, barcode, archived or deleted by another route has to keep
// these columns in step itself, as markDeleted does.
ProductTableData ProductDao::normalised(ProductTableData row) {
    // A missing text stays missing and does not become an empty string.
    const auto lower = [](const std::optional<QString>& v) -> std::optional<QString> {
        if (!v) return std::nullopt;
        return lowered(*v);
    };
    row.nameLower = lower(row.name);
    row.baseNameLower = lower(row.baseName);
    row.skuLower = lower(row.sku);
    row.barcodeLower = lower(row.barcode);
    // Missing flags count as false: archived null and deleted null is visible, archived null and
    // deleted true is hidden.
    row.isVisible = !(row.isArchived.value_or(false) || row.deleted.value_or(false));
    return row;
}

// ---------------------------------------------------------------- writing

void ProductDao::put(Sql& sql, const ProductSnapshot& snapshot) { putAll(sql, {snapshot}); }

// A local write replaces the stored product without asking the pending hook. Passing no stored
// versions makes writeAll read them itself, inside this savepoint.
void ProductDao::putAll(Sql& sql, const std::vector<ProductSnapshot>& snapshots) {
    // A savepoint: a caller that catches a failure inside its own transaction keeps no half-written product.
    sql.transaction([&] { writeAll(sql, snapshots, nullptr); });
}

void ProductDao::writeAll(Sql& sql, std::vector<ProductSnapshot> snapshots,
                          const std::map<QString, ProductSnapshot>* storedVersions) {
    // One snapshot per id: a later one replaces an earlier one in the earlier one's place.
    std::vector<ProductSnapshot> byId;
    // Maps an id to its place in byId. The input [A1, B, A2] becomes [A2, B], so no id is written
    // twice in one call.
    QHash<QString, std::size_t> position;
    for (auto& s : snapshots) {
        const auto it = position.constFind(s.product().id);
        if (it != position.constEnd()) {
            byId[*it] = std::move(s);
        } else {
            position.insert(s.product().id, byId.size());
            byId.push_back(std::move(s));
        }
    }
    if (byId.empty()) return;

    Ids ids;
    ids.reserve(byId.size());
    for (const auto& s : byId) ids.push_back(s.product().id);
    StoredById readHere;
    // The caller may pass versions it has already read. They must cover every stored product among
    // the ids and still be current, because an id missing from the map is inserted as new.
    // Otherwise they are read into readHere, which lives until the end of the function because
    // storedOf points into it.
    if (!storedVersions) {
        readHere = storedById(sql, ids);
        storedVersions = &readHere;
    }
    const StoredById& stored = *storedVersions;

    // A local write never erases the record that the server confirmed the product.
    for (auto& s : byId) {
        // A snapshot with its own confirmation time keeps it. If it has none and the stored row
        // says 1000, the row is written with 1000; if neither has one, it stays empty.
        if (s.product().serverConfirmedAtMs) continue;
        const auto it = stored.find(s.product().id);
        if (it == stored.end() || !it->second.product().serverConfirmedAtMs) continue;
        ProductTableData row = s.product();
        row.serverConfirmedAtMs = it->second.product().serverConfirmedAtMs;
        // A snapshot is replaced by a changed copy, which leaves its child lists as they were.
        s = s.withProduct(std::move(row));
    }

    product_search_index::ensure(sql);

    // The end state is that of replacing every product with its snapshot; only what differs
    // from the stored rows is written. Product rows go first: child rows refer to them.
    std::vector<ProductSnapshot> forms;
    // Runs parallel to forms: entry n is the stored version of form n, or null for a new product.
    // The pointers stay valid because the map is not changed while they are in use.
    StoredOf storedOf;
    forms.reserve(byId.size());
    storedOf.reserve(byId.size());
    for (const auto& s : byId) {
        forms.push_back(storedFormOf(s));
        const auto it = stored.find(s.product().id);
        storedOf.push_back(it == stored.end() ? nullptr : &it->second);
    }
    writeProductRows(sql, forms, storedOf);

    // The row type, and with it the table, follows from the list getter, so the owner column is
    // the only thing to match by hand. A child table added to the snapshot needs a call here, an
    // entry in childTables and a read in hydrate.
    writeChildTable(sql, "product_id", forms, storedOf, &ProductSnapshot::barcodes);
    writeChildTable(sql, "product_id", forms, storedOf, &ProductSnapshot::shopStocks);
    writeChildTable(sql, "product_id", forms, storedOf, &ProductSnapshot::shopPrices);
    writeChildTable(sql, "product_id", forms, storedOf, &ProductSnapshot::currencyPrices);
    writeChildTable(sql, "product_id", forms, storedOf, &ProductSnapshot::promos);
    writeChildTable(sql, "product_id", forms, storedOf, &ProductSnapshot::promoShops);
    writeChildTable(sql, "product_id", forms, storedOf, &ProductSnapshot::categories);
    writeChildTable(sql, "product_id", forms, storedOf, &ProductSnapshot::categoryParentIds);
    writeChildTable(sql, "product_id", forms, storedOf, &ProductSnapshot::suppliers);
    writeChildTable(sql, "product_id", forms, storedOf, &ProductSnapshot::customFields);
    // The one list whose rows belong to the product through kit_id.
    writeChildTable(sql, "kit_id", forms, storedOf, &ProductSnapshot::setProducts);
    writeChildTable(sql, "product_id", forms, storedOf, &ProductSnapshot::productAttributes);
    writeChildTable(sql, "product_id", forms, storedOf, &ProductSnapshot::productSupplierStock);
}

QCoro::Task<bool> ProductDao::addUpdate(ProductSnapshot snapshot) {
    // The work may run after this function has returned, so it owns a copy of the snapshot.
    return loggedWrite(_db, tables(), [snapshot](Sql& sql) { putAll(sql, {snapshot}); },
                       QStringLiteral("add update product error"));
}

QCoro::Task<int> ProductDao::deleteById(QString id) {
    // Removes the row for good, unlike markDeleted, which keeps it and hides it. An unknown id
    // changes nothing.
    return _db.write(tables(), [id](Sql& sql) { return sql.exec(QStringLiteral("DELETE FROM products WHERE id = ?"), {id}); });
}

// The sale index's copy on disk goes with the products it was made of (hundreds of megabytes at
// a large catalogue, none of them of use once the rows are gone).
QCoro::Task<int> ProductDao::clear() {
    auto wipe = _db.write(tables(), [](Sql& sql) { return sql.exec(QStringLiteral("DELETE FROM products")); });
    // The disk copy is dropped only after the delete has succeeded. If the delete throws, the
    // exception leaves here and the copy stays with its products.
    const int removed = co_await std::move(wipe);
    _db.dao<ProductSearchDao>().saleIndex()->dropDiskCopy();
    co_return removed;
}

QCoro::Task<> ProductDao::clearExcept(QSet<QString> keep) {
    auto wipe = _db.write(tables(), [keep](Sql& sql) {
        // Nothing to keep means deleting everything, which one statement does without reading the
        // ids.
        if (keep.isEmpty()) {
            sql.exec(QStringLiteral("DELETE FROM products"));
            return;
        }
        // The ids to drop are worked out here rather than in SQL, so the keep set need not be
        // bound. They are deleted in chunks, all within this one write.
        Ids drop;
        for (const auto& id : readTexts(sql, QStringLiteral("SELECT id FROM products"), {}, QStringLiteral("id")))
            if (!keep.contains(id)) drop.push_back(id);
        for (const InList& in : InList::chunks(drop))
            sql.exec(QStringLiteral("DELETE FROM products WHERE id IN ") + in.sql(), in.values());
    });
    co_await std::move(wipe);
    // Dropped even though some products stay, because the copy was made from the larger set.
    _db.dao<ProductSearchDao>().saleIndex()->dropDiskCopy();
}

// ---------------------------------------------------------------- server merge

ProductSnapshot ProductDao::mergeFromServer(bool pending, const ProductSnapshot* stored,
                                            const ProductSnapshot& incoming, qint64 now) {
    // The earliest known confirmation stays. Stored 1000 and incoming 2000 gives 1000; nothing
    // stored and incoming 2000 gives 2000; neither gives now. The result is therefore always set
    // for a merged product.
    qint64 confirmed = now;
    if (stored && stored->product().serverConfirmedAtMs) {
        confirmed = *stored->product().serverConfirmedAtMs;
    } else if (incoming.product().serverConfirmedAtMs) {
        confirmed = *incoming.product().serverConfirmedAtMs;
    }
    ProductTableData server = incoming.product();
    server.serverConfirmedAtMs = confirmed;
    // For a product not stored yet there is nothing local to protect, so pending plays no part.
    if (!stored) return incoming.withProduct(std::move(server));

    // Without unsent changes the server's version replaces the row and all child lists. Only the
    // columns that describe this device's own handling of the product are carried over from the
    // stored row.
    if (!pending) {
        server.createdOffline = stored->product().createdOffline;
        server.outboundShopId = stored->product().outboundShopId;
        server.localRevision = stored->product().localRevision;
        return incoming.withProduct(std::move(server));
    }

    // Unsent local changes win; the server contributes only its own figures.
    ProductTableData row = stored->product();
    // Starts from the stored row, so a field not named below keeps its local value, and so do the
    // child lists apart from supplier stock.
    row.serverConfirmedAtMs = confirmed;
    // A value the server leaves out does not clear the stored one.
    const auto takeIfSet = [](auto& target, const auto& value) {
        if (value) target = value;
    };
    const ProductTableData& in = incoming.product();
    takeIfSet(row.createdAt, in.createdAt);
    takeIfSet(row.updatedAt, in.updatedAt);
    takeIfSet(row.totalSupplyPrice, in.totalSupplyPrice);
    takeIfSet(row.totalRetailPrice, in.totalRetailPrice);
    takeIfSet(row.totalActiveSupplyPrice, in.totalActiveSupplyPrice);
    takeIfSet(row.totalActiveRetailPrice, in.totalActiveRetailPrice);
    takeIfSet(row.totalInactiveSupplyPrice, in.totalInactiveSupplyPrice);
    takeIfSet(row.totalInactiveRetailPrice, in.totalInactiveRetailPrice);
    takeIfSet(row.scaleCode, in.scaleCode);
    ProductSnapshot merged = stored->withProduct(std::move(row));
    // Supplier stock is the only child list taken from the server while changes are unsent. An
    // empty incoming list leaves the stored one in place.
    if (!incoming.productSupplierStock().empty()) merged = merged.withProductSupplierStock(incoming.productSupplierStock());
    return merged;
}

QCoro::Task<bool> ProductDao::addBulk(std::vector<ProductSnapshot> page) {
    if (page.empty()) co_return true;
    // Hook and time are fixed before the work is handed over. Replacing the hook later does not
    // affect a page already under way, and all products first confirmed by this page share one
    // time.
    const PendingMutationsHook hook = _pendingMutationsAmong;
    const qint64 now = nowMs();
    // The write is the page's one transaction. No savepoint of its own inside it: while one is
    // open, SQLite keeps a copy of every page the page write changes, and each statement pays
    // for that journal again.
    // Its commit does not wait for the disk: a power cut may take the page back, never a part of
    // it, and the sync moves its watermark past the page only in a later, synced write, so the
    // page is fetched again.
    auto body =
        [incoming = std::move(page), hook, now](Sql& sql) mutable {
            // A server product without an identifier would be stored under the empty id, and every
            // such product of a page would overwrite the one before: leave them out. Filtered in
            // place and here on the database's thread: a page can be 100,000 large rows, and even
            // one pass over them holds the event loop for tens of milliseconds.
            const auto skipped = std::erase_if(incoming, [](const ProductSnapshot& s) { return s.product().id.isEmpty(); });
            if (skipped > 0)
                Log::w(QStringLiteral("ProductDao: skipped %1 server product(s) without an identifier").arg(skipped));
            // The page may have consisted only of products without an identifier.
            if (incoming.empty()) return;
            Ids ids;
            for (const auto& s : incoming) ids.push_back(s.product().id);
            // Read in the same transaction as the write, so neither the merge nor the comparison
            // in writeAll can work on outdated rows.
            const StoredById stored = storedById(sql, ids);
            std::set<QString> pending;
            // The hook is asked only about stored products, since mergeFromServer ignores pending
            // for new ones. A first sync into an empty store never asks it.
            if (!stored.empty()) {
                Ids storedIds;
                for (const auto& [id, _] : stored) storedIds.push_back(id);
                pending = hook(sql, storedIds);
            }
            std::vector<ProductSnapshot> merged;
            merged.reserve(incoming.size());
            for (const auto& s : incoming) {
                const auto it = stored.find(s.product().id);
                // If a page holds an id twice, both copies are merged with the same stored
                // version, and writeAll then keeps the later result.
                merged.push_back(
                    mergeFromServer(pending.contains(s.product().id), it == stored.end() ? nullptr : &it->second, s, now));
            }
            // Handing over the stored versions spares writeAll a second read of the whole page.
            // They are still current because nothing has been written since they were read.
            writeAll(sql, std::move(merged), &stored);
            // Freed here on the database's thread rather than with the finished call on the loop.
            std::vector<ProductSnapshot>().swap(incoming);
        };
    auto write = _db.writeUnsynced(tables(), std::move(body));
    auto answer = loggedAnswer(std::move(write), QStringLiteral("add product error"));
    co_return co_await answer;
}

std::shared_ptr<void> ProductDao::keepCacheAcrossPages() { return _db.keepPageCache(); }

QCoro::Task<int> ProductDao::markDeleted(std::vector<QString> ids) {
    // This function is no coroutine itself, so a small one is called on the spot to give a
    // finished task with 0 without touching the database.
    if (ids.empty()) return []() -> QCoro::Task<int> { co_return 0; }();
    return _db.write(tables(), [ids](Sql& sql) {
        // The chunks are marked together or not at all.
        return sql.transaction([&] {
            // Only rows not yet marked are counted: three ids of which one is already deleted give
            // 2. The visibility column is set in the same statement because normalised does not
            // run on this path. The rows and their child rows stay in the store.
            int changed = 0;
            for (const InList& in : InList::chunks(ids))
                changed += sql.exec(QStringLiteral("UPDATE products SET deleted = 1, is_visible = 0 WHERE id IN ") + in.sql() +
                                        QStringLiteral(" AND (deleted IS NULL OR deleted = 0)"),
                                    in.values());
            return changed;
        });
    });
}

QCoro::Task<std::vector<QString>> ProductDao::getReconcilableIds() {
    return _db.read([](Sql& sql) {
        // A missing deleted flag counts as not deleted, and archived products are included. A row
        // stored under the empty id is left out because it identifies no product.
        return readTexts(sql, QStringLiteral("SELECT id FROM products WHERE (deleted IS NULL OR deleted = 0) AND NOT (id = '')"),
                         {}, QStringLiteral("id"));
    });
}

QCoro::Task<bool> ProductDao::importAll(std::vector<ProductSnapshot> snapshots) {
    // Nothing to import counts as success, and no write is started.
    if (snapshots.empty()) co_return true;
    // Imported products go through putAll like local writes: they replace what is stored and are
    // not merged with unsent changes.
    auto write = loggedWrite(_db, tables(), [snapshots](Sql& sql) { putAll(sql, snapshots); },
                             QStringLiteral("import product error"));
    const bool written = co_await write;
    co_return written;
}

// ---------------------------------------------------------------- reading

std::vector<ProductSnapshot> ProductDao::hydrate(Sql& sql, const std::vector<ProductTableData>& rows) {
    // Runs one query per child table and chunk and opens no transaction itself. The lists fit the
    // given rows only if the caller holds one view of the store across the row read and this call,
    // as find and getAll do.
    if (rows.empty()) return {};
    Ids ids;
    ids.reserve(rows.size());
    for (const auto& r : rows) ids.push_back(r.id);
    // One map per child table, from the owning product's id to its rows, filled chunk by chunk
    // before any snapshot is built.
    QHash<QString, std::vector<ProductBarcodeTableData>> barcodes;
    QHash<QString, std::vector<ProductShopStockTableData>> stocks;
    QHash<QString, std::vector<ProductShopPriceTableData>> prices;
    QHash<QString, std::vector<ProductCurrencyPriceTableData>> currencies;
    QHash<QString, std::vector<ProductPromoTableData>> promos;
    QHash<QString, std::vector<ProductPromoShopTableData>> promoShops;
    QHash<QString, std::vector<ProductCategoryLinkTableData>> links;
    QHash<QString, std::vector<ProductCategoryParentIdTableData>> parents;
    QHash<QString, std::vector<ProductSupplierTableData>> suppliers;
    QHash<QString, std::vector<ProductCustomFieldTableData>> customFields;
    QHash<QString, std::vector<ProductSetProductTableData>> setProducts;
    QHash<QString, std::vector<ProductAttributeTableData>> attributes;
    QHash<QString, std::vector<ProductSupplierStockTableData>> supplierStocks;
    const auto byProduct = [](const auto& r) { return r.productId; };
    for (const InList& chunk : InList::chunks(ids)) {
        // Most products use few of the child tables: one probe spares a query per empty one.
        const auto has = childTablesWithRows(sql, chunk);
        // The numbers follow the order of childTables. A wrong index would skip a table that has
        // rows, and its list would come back empty.
        if (has[0]) groupInto(barcodes, childRowsOf<ProductBarcodeTableData>(sql, chunk, "product_id"), byProduct);
        if (has[1]) groupInto(stocks, childRowsOf<ProductShopStockTableData>(sql, chunk, "product_id"), byProduct);
        if (has[2]) groupInto(prices, childRowsOf<ProductShopPriceTableData>(sql, chunk, "product_id"), byProduct);
        if (has[3]) groupInto(currencies, childRowsOf<ProductCurrencyPriceTableData>(sql, chunk, "product_id"), byProduct);
        if (has[4]) groupInto(promos, childRowsOf<ProductPromoTableData>(sql, chunk, "product_id"), byProduct);
        if (has[5]) groupInto(promoShops, childRowsOf<ProductPromoShopTableData>(sql, chunk, "product_id"), byProduct);
        if (has[6]) groupInto(links, childRowsOf<ProductCategoryLinkTableData>(sql, chunk, "product_id"), byProduct);
        if (has[7]) groupInto(parents, childRowsOf<ProductCategoryParentIdTableData>(sql, chunk, "product_id"), byProduct);
        if (has[8]) groupInto(suppliers, childRowsOf<ProductSupplierTableData>(sql, chunk, "product_id"), byProduct);
        if (has[9]) groupInto(customFields, childRowsOf<ProductCustomFieldTableData>(sql, chunk, "product_id"), byProduct);
        // Grouped by kitId: under productId the parts would be attached to the products they
        // consist of, not to the kit.
        if (has[10])
            groupInto(setProducts, childRowsOf<ProductSetProductTableData>(sql, chunk, "kit_id"),
                      [](const ProductSetProductTableData& r) { return r.kitId; });
        if (has[11]) groupInto(attributes, childRowsOf<ProductAttributeTableData>(sql, chunk, "product_id"), byProduct);
        if (has[12])
            groupInto(supplierStocks, childRowsOf<ProductSupplierStockTableData>(sql, chunk, "product_id"), byProduct);
    }
    std::vector<ProductSnapshot> out;
    out.reserve(rows.size());
    // The result has one snapshot per given row, in the given order. The constructor takes the
    // lists in the same order as in storedFormOf.
    for (const auto& r : rows) {
        out.emplace_back(r, take(barcodes, r.id), take(stocks, r.id), take(prices, r.id), take(currencies, r.id),
                         take(promos, r.id), take(promoShops, r.id), take(links, r.id), take(parents, r.id),
                         take(suppliers, r.id), take(customFields, r.id), take(setProducts, r.id), take(attributes, r.id),
                         take(supplierStocks, r.id));
    }
    return out;
}

// Ids that are not stored are left out, and the rows come in no promised order. Use hydrateIds
// where the order of the ids matters.
std::vector<ProductTableData> ProductDao::byIds(Sql& sql, const std::vector<QString>& ids) {
    std::vector<ProductTableData> rows;
    for (const InList& in : InList::chunks(ids)) {
        auto part = selectRows<ProductTableData>(sql, QStringLiteral("WHERE id IN ") + in.sql(), in.values());
        rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return rows;
}

std::vector<ProductSnapshot> ProductDao::hydrateIds(Sql& sql, const std::vector<QString>& ids) {
    if (ids.empty()) return {};
    // Puts the rows back in the order of the ids. With X unknown, [B, X, A] gives B, A. Callers
    // that need to know what is missing have to compare ids, not positions.
    QHash<QString, ProductTableData> found;
    for (auto& r : byIds(sql, ids)) found.insert(r.id, std::move(r));
    std::vector<ProductTableData> ordered;
    for (const auto& id : ids) {
        const auto it = found.constFind(id);
        // Copied and not moved, since the same id may be asked for again.
        if (it != found.constEnd()) ordered.push_back(*it);
    }
    return hydrate(sql, ordered);
}

QCoro::Task<std::vector<ProductSnapshot>> ProductDao::getAll(std::vector<QString> ids) {
    if (ids.empty()) return []() -> QCoro::Task<std::vector<ProductSnapshot>> { co_return {}; }();
    // The transaction keeps the product rows and their child lists on one state of the store.
    return _db.read([ids](Sql& sql) { return sql.transaction([&] { return hydrateIds(sql, ids); }); });
}

QCoro::Task<std::optional<ProductSnapshot>> ProductDao::find(QString id) {
    return _db.read([id](Sql& sql) {
        // The row and its child tables are separate queries; without the transaction a write
        // between them could mix two versions of the product. A failure reaches the caller as an
        // exception, unlike in get.
        return sql.transaction([&]() -> std::optional<ProductSnapshot> {
            auto rows = selectRows<ProductTableData>(sql, QStringLiteral("WHERE id = ?"), {id});
            if (rows.empty()) return std::nullopt;
            return hydrate(sql, rows).front();
        });
    });
}

QCoro::Task<std::optional<ProductSnapshot>> ProductDao::get(QString id) {
    // A failed read is logged and answered like a missing product, so a caller that must tell the
    // two apart uses find.
    try {
        auto task = find(id);
        auto found = co_await task;
        co_return found;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get product error"), e);
        co_return std::nullopt;
    }
}

Stream<std::optional<ProductSnapshot>> ProductDao::watch(const QString& id) {
    // Only the product table triggers a new read. That covers changes to child tables too as long
    // as the write declares tables(), as the asynchronous writes of this class do; code calling
    // putAll in its own transaction has to declare them likewise. A product that is missing or has
    // been removed gives an empty value.
    return _db.watch<std::optional<ProductSnapshot>>(
        tablesOf<ProductTableData>(), [id](Sql& sql) -> std::optional<ProductSnapshot> {
            auto rows = selectRows<ProductTableData>(sql, QStringLiteral("WHERE id = ?"), {id});
            if (rows.empty()) return std::nullopt;
            return hydrate(sql, rows).front();
        });
}

Stream<QSet<QString>> ProductDao::watchChanges() {
    // Joins the stream handed to listeners with the subscription that feeds it, so that both live
    // and end together.
    struct Run {
        Stream<QSet<QString>> out;
        Subscription changes;
    };
    auto run = std::make_shared<Run>();
    // The callbacks are stored inside run's own stream, so a strong pointer in them would keep run
    // alive for ever.
    std::weak_ptr<Run> weak = run;
    Stream<QSet<QString>> source = _db.tableChanges();
    run->out.setOnFirstListen([weak, source] {
        auto r = weak.lock();
        if (!r) return;
        // The database's changes are listened to only from the first listener on; the cancel
        // callback below ends it with the last.
        r->changes = source.listen([weak](const QSet<QString>& changed) {
            static const QSet<QString> watched{tableName<ProductTableData>(), tableName<ProductBarcodeTableData>(),
                                               tableName<ProductShopStockTableData>()};
            auto r2 = weak.lock();
            // One watched name is enough, and the whole set is then passed on: {products, orders}
            // arrives with both names, while {orders} alone is dropped.
            if (r2 && changed.intersects(watched)) r2->out.add(changed);
        });
    });
    run->out.setOnLastCancel([weak] {
        if (auto r = weak.lock()) r->changes.cancel();
    });
    // The mapping changes no value. Its lambda holds the strong pointer that keeps run alive as
    // long as the returned stream.
    return run->out.map([run](const QSet<QString>& v) { return v; });
}

QCoro::Task<QSet<QString>> ProductDao::getIds() {
    return _db.read([](Sql& sql) { return getIds(sql); });
}

// Gives the id of every stored row, archived and deleted ones included.
QSet<QString> ProductDao::getIds(Sql& sql) {
    QSet<QString> ids;
    for (const auto& id : readTexts(sql, QStringLiteral("SELECT id FROM products"), {}, QStringLiteral("id"))) ids.insert(id);
    return ids;
}

QCoro::Task<qint64> ProductDao::count() {
    // Counts all rows, hidden ones included.
    return _db.read([](Sql& sql) { return readCount(sql, QStringLiteral("SELECT count(*) FROM products"), {}); });
}

std::vector<ProductSnapshot> visibleProductsByBarcode(Sql& sql, ProductBarcodeMatch match, const QString& code) {
    // The stored columns were lowered by the same function, so the comparison is exact and can use
    // equality.
    const QString c = ProductDao::lowered(code);
    QString filter;
    SqlValues values;
    switch (match) {
        case ProductBarcodeMatch::mainBarcode:
            filter = QStringLiteral("barcode_lower = ?");
            values = {c};
            break;
        case ProductBarcodeMatch::mainOrAdditionalBarcode:
            // The subquery tests membership and does not join, so a product whose main and
            // additional barcodes both match appears once. The code stands twice in the text and
            // is bound twice.
            filter = QStringLiteral("barcode_lower = ? OR id IN (SELECT product_id FROM product_barcodes WHERE barcode_lower = ?)");
            values = {c, c};
            break;
        case ProductBarcodeMatch::additionalBarcode:
            filter = QStringLiteral("id IN (SELECT product_id FROM product_barcodes WHERE barcode_lower = ?)");
            values = {c};
            break;
    }
    // The brackets around the filter are needed: without them, visible AND main OR additional
    // would also return hidden products that match by an additional barcode.
    return sql.readTransaction([&] {
        return ProductDao::hydrate(
            sql, readProducts(sql, QStringLiteral("SELECT * FROM products WHERE is_visible = 1 AND (") + filter +
                                       QStringLiteral(") ORDER BY id"),
                              values));
    });
}

QCoro::Task<std::vector<ProductSnapshot>> ProductDao::selectVisible(BarcodeMatch match, QString code) {
    // Translates the class's own choice into the one visibleProductsByBarcode takes. A new kind of
    // match needs a case in both switches.
    ProductBarcodeMatch kind = ProductBarcodeMatch::mainBarcode;
    switch (match) {
        case BarcodeMatch::mainBarcode:
            kind = ProductBarcodeMatch::mainBarcode;
            break;
        case BarcodeMatch::mainOrAdditionalBarcode:
            kind = ProductBarcodeMatch::mainOrAdditionalBarcode;
            break;
        case BarcodeMatch::additionalBarcode:
            kind = ProductBarcodeMatch::additionalBarcode;
            break;
    }
    // A scan: raced on the sale index's connection, so it never waits behind the till connection's long jobs.
    return lookUp<std::vector<ProductSnapshot>>(_db, tables(),
                                                [kind, code](Sql& sql) { return visibleProductsByBarcode(sql, kind, code); });
}

QCoro::Task<std::vector<ProductSnapshot>> ProductDao::barcodeSearch(QString code) {
    return selectVisible(BarcodeMatch::mainBarcode, std::move(code));
}

QCoro::Task<std::vector<ProductSnapshot>> ProductDao::anyBarcodeSearch(QString code) {
    return selectVisible(BarcodeMatch::mainOrAdditionalBarcode, std::move(code));
}

QCoro::Task<std::vector<ProductSnapshot>> ProductDao::additionalBarcodesSearch(QString code) {
    return selectVisible(BarcodeMatch::additionalBarcode, std::move(code));
}

QCoro::Task<std::optional<ProductSnapshot>> ProductDao::getByScaleCode(qint64 scaleCode) {
    // Failures are logged and answered like an unknown code.
    try {
        auto task = _db.read([scaleCode](Sql& sql) {
            return sql.transaction([&]() -> std::optional<ProductSnapshot> {
                // If several visible products share the code, the one with the lowest id is taken,
                // so the answer is the same each time. A product whose scalable flag is missing
                // does not match.
                auto rows = selectRows<ProductTableData>(
                    sql, QStringLiteral("WHERE scale_code = ? AND is_scalable = 1 AND is_visible = 1 ORDER BY id LIMIT 1"),
                    {scaleCode});
                if (rows.empty()) return std::nullopt;
                return hydrate(sql, rows).front();
            });
        });
        auto found = co_await task;
        co_return found;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("product search by scale code error"), e);
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<qint64>> ProductDao::getHighestScalePlu() {
    return _db.read([](Sql& sql) -> std::optional<qint64> {
        // Deleted and archived products count too. max() gives NULL when no product has a number,
        // and that is answered as an empty value, not as 0.
        const auto v = sql.scalar(QStringLiteral("SELECT max(scale_plu) FROM products"));
        if (!v || isNull(*v)) return std::nullopt;
        return std::get<qint64>(*v);
    });
}

QCoro::Task<std::optional<QString>> ProductDao::pairOwner(QString barcode, QString companyId, QString productId, QString sku) {
    // An incomplete pair belongs to nobody, and no read is started.
    if (companyId.isEmpty() || sku.isEmpty() || barcode.isEmpty())
        return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
    return _db.read([barcode, companyId, productId, sku](Sql& sql) { return pairOwner(sql, barcode, companyId, productId, sku); });
}

std::optional<QString> ProductDao::pairOwner(Sql& sql, const QString& barcode, const QString& companyId,
                                             const QString& productId, const QString& sku) {
    // Repeated here because callers inside a transaction come straight to this form.
    if (companyId.isEmpty() || sku.isEmpty() || barcode.isEmpty()) return std::nullopt;
    // The caller passes sku and barcode already trimmed. The query finds exact matches, and the
    // order by id makes the answer the lowest matching id.
    const auto rows = selectRows<ProductTableData>(
        sql, QStringLiteral("WHERE company_id = ? AND sku = ? AND barcode = ? ORDER BY id"), {companyId, sku, barcode});
    for (const auto& r : rows) {
        // A deleted product no longer holds its pair; an archived one still does.
        if (r.deleted.value_or(false)) continue;
        if (r.sku.value_or(QString()).trimmed() != sku || r.barcode.value_or(QString()).trimmed() != barcode) continue;
        // The product being checked does not conflict with itself. With a new product's id, any
        // match is another owner.
        if (r.id != productId) return r.id;
    }
    return std::nullopt;
}

QCoro::Task<std::vector<QString>> ProductDao::getCustomFieldValues(QString customFieldId, QString companyId) {
    return _db.read([customFieldId, companyId](Sql& sql) {
        // A product without a company counts for every company. Values may repeat, and as no order
        // is set, the limit of 100 promises no particular choice.
        return readTexts(sql,
                         QStringLiteral("SELECT f.custom_field_value AS v FROM product_custom_fields f JOIN products p ON "
                                        "p.id = f.product_id WHERE f.custom_field_id = ? AND f.custom_field_value IS NOT NULL "
                                        "AND (p.company_id = ? OR p.company_id IS NULL OR p.company_id = '') "
                                        "AND (p.deleted IS NULL OR p.deleted = 0) LIMIT 100"),
                         {customFieldId, companyId}, QStringLiteral("v"));
    });
}

QCoro::Task<std::vector<QString>> ProductDao::getUnresolvedCustomFieldValues(QString customFieldId, QString companyId) {
    // Copied here because the work runs later on the database's side.
    const PendingMutationsHook hook = _pendingMutationsAmong;
    return _db.read([customFieldId, companyId, hook](Sql& sql) {
        return sql.transaction([&] {
            // Requires an exact company match, unlike getCustomFieldValues. The order by rowid
            // returns the values as they were stored.
            Query q = sql.query(QStringLiteral("SELECT f.product_id AS pid, f.custom_field_value AS v FROM product_custom_fields f "
                                               "JOIN products p ON p.id = f.product_id WHERE p.created_offline = 1 AND "
                                               "p.company_id = ? AND (p.deleted IS NULL OR p.deleted = 0) AND "
                                               "f.custom_field_id = ? AND f.custom_field_value IS NOT NULL ORDER BY f.rowid"),
                                {companyId, customFieldId});
            std::vector<std::pair<QString, QString>> rows;
            while (q.next()) rows.emplace_back(sqlValueText(q.value(0)), sqlValueText(q.value(1)));
            std::vector<QString> out;
            // Without candidates the queue need not be asked.
            if (rows.empty()) return out;
            Ids ids;
            // A product may have several rows for the field, so the hook gets each id once.
            std::set<QString> seen;
            for (const auto& [pid, _] : rows)
                if (seen.insert(pid).second) ids.push_back(pid);
            // Asked in the same transaction, so an operation cannot be settled between the two
            // reads. Being created offline is not enough: the product must still have something to
            // deliver.
            const auto pending = hook(sql, ids);
            for (const auto& [pid, value] : rows)
                if (pending.contains(pid)) out.push_back(value);
            return out;
        });
    });
}

QCoro::Task<std::vector<QString>> ProductDao::getCreatedOfflineIds(QString companyId) {
    // A failed read is logged and gives an empty list, which looks the same as having no such
    // products.
    try {
        auto task = _db.read([companyId](Sql& sql) {
            return readTexts(sql,
                             QStringLiteral("SELECT id FROM products WHERE created_offline = 1 AND company_id = ? AND "
                                            "(deleted IS NULL OR deleted = 0)"),
                             {companyId}, QStringLiteral("id"));
        });
        auto ids = co_await task;
        co_return ids;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("get offline product ids error"), e);
        co_return std::vector<QString>{};
    }
}

QCoro::Task<std::vector<QString>> ProductDao::getDistinctSkus() {
    return _db.read([](Sql& sql) {
        // Products without a sku, or with an empty one, are left out, and so are hidden products.
        return readTexts(sql,
                         QStringLiteral("select distinct sku from products where is_visible = 1 and sku is not null and "
                                        "sku != '' order by sku"),
                         {}, QStringLiteral("sku"));
    });
}

QCoro::Task<std::map<QString, qint64>> ProductDao::countByCategories(QSet<QString> categoryIds) {
    Ids ids(categoryIds.begin(), categoryIds.end());
    return _db.read([ids](Sql& sql) {
        // A category without visible products gets no entry, so callers read a missing key as 0.
        std::map<QString, qint64> counts;
        // Each category id comes from a set and so falls into one chunk, which is why its count
        // can be assigned and need not be added up.
        for (const InList& in : InList::chunks(ids)) {
            // UNION drops equal pairs of product and category: a product with category 7 both as
            // its main one and as a link counts once for 7, and one in 7 and 9 counts once for
            // each. The id list stands twice in the text, so its values are given twice.
            Query q = sql.query(
                QStringLiteral("select cat, count(*) as c from ( select p.id as pid, p.category_id as cat from products p "
                               "where p.is_visible = 1 and p.category_id in ") +
                    in.sql() +
                    QStringLiteral(" union select l.product_id as pid, l.category_id as cat from product_category_link l "
                                   "join products p on p.id = l.product_id where p.is_visible = 1 and l.category_id in ") +
                    in.sql() + QStringLiteral(" ) group by cat"),
                in.bound({}, in.values()));
            while (q.next()) counts[sqlValueText(q.value(QStringLiteral("cat")))] = std::get<qint64>(q.value(QStringLiteral("c")));
        }
        return counts;
    });
}

QCoro::Task<qint64> ProductDao::countInCategory(QString categoryId) {
    return _db.read([categoryId](Sql& sql) {
        // The OR tests each product row once, so a product that has the category both ways is
        // counted once. Both places use ?1 and need one bound value.
        return readCount(sql,
                         QStringLiteral("select count(*) as c from products p where p.is_visible = 1 and (p.category_id = ?1 "
                                        "or p.id in (select l.product_id from product_category_link l where l.category_id = ?1))"),
                         {categoryId});
    });
}

QCoro::Task<std::vector<ProductSnapshot>> ProductDao::getCategoryProducts(QString categoryId) {
    return _db.read([categoryId](Sql& sql) {
        return sql.transaction([&] {
            // Newest first, with the id deciding between equal times. SQLite sorts NULL lowest, so
            // products without a creation time come last.
            const Ids ids = readTexts(
                sql,
                QStringLiteral("select p.id from products p where p.is_visible = 1 and (p.category_id = ?1 or p.id in (select "
                               "l.product_id from product_category_link l where l.category_id = ?1)) order by p.created_at "
                               "desc, p.id"),
                {categoryId}, QStringLiteral("id"));
            // hydrateIds keeps the order just read, which byIds alone would not. The surrounding
            // transaction keeps both steps on one state.
            return hydrateIds(sql, ids);
        });
    });
}

}  // namespace marvo
