/*
 * Stores goods-receipt documents and their product lines in SQLite, and builds the list and editor
 * pages shown from them. The synchronous forms take a Sql handle and hold all the logic; the
 * asynchronous forms after them only pass their arguments to those through _db.read, _db.write or
 * _db.watchReads. A line edit first reads the header and stops unless the document is still a
 * draft, then changes the line, then raises the header's local revision, all in one transaction.
 * Accepting a document therefore closes it to these edits. Each line also carries a lower-case
 * search text, which has to follow its name, sku and barcode.
 */
#include "core/database_sqlite/daos/product_import_dao.h"

#include <QHash>

#include <cmath>
#include <map>

#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/outbound_operation_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_sale_index.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/daos/sql_chunks.h"
#include "core/database_sqlite/in_list.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/sql_value_types.h"
#include "core/database_sqlite/tables/product_import_table.h"

namespace marvo {

namespace {

using Header = ProductImportTableData;
using Line = ProductImportItemTableData;
using LineCompanion = ProductImportItemTableCompanion;

const QString headersTable = tableName<ProductImportTableData>();
const QString linesTable = tableName<ProductImportItemTableData>();

// Every _db.write below passes both names, even where just one table changes, so a watcher that
// lists either table covers line edits and header edits alike.
QStringList bothTables() { return {headersTable, linesTable}; }

// "a" = ?, "b" = ? for the present columns of a partial row, with their values.
std::pair<QString, SqlValues> setClause(const LineCompanion& changes, bool skipId = false) {
    // Column names come from columnValues and go into the SQL text quoted, while the values are
    // bound separately in the same order. With no present column the text is empty, and callers
    // taking partial changes test for that, since an UPDATE with nothing after SET is not valid
    // SQL.
    QStringList parts;
    SqlValues values;
    for (auto& cv : columnValues(changes)) {
        // Used when a full new line overwrites an existing one: the stored row keeps its own id.
        if (skipId && cv.column == QLatin1String("id")) continue;
        parts << u'"' + cv.column + QStringLiteral("\" = ?");
        values.push_back(std::move(cv.value));
    }
    return {parts.join(QStringLiteral(", ")), std::move(values)};
}

// The header when the document exists and is still a draft.
std::optional<Header> draft(Sql& sql, const QString& importId) {
    // A missing document and one that has left the draft status give the same empty answer, so
    // callers refuse both in the same way. It must be called inside the transaction that makes the
    // change; otherwise the status could change between the check and the write.
    auto header = ProductImportDao::readDocument(sql, importId);
    if (!header || header->status != ProductImportDao::draftStatus()) return std::nullopt;
    return header;
}

// The new revision is computed from the header passed in, not from the stored value, so that
// header must have been read in the same transaction. A header read at revision 4 writes 5; a
// stale one would write a number already used.
void bumpRevision(Sql& sql, const Header& header, const QDateTime& now) {
    sql.exec(QStringLiteral("UPDATE product_imports SET updated_at = ?, local_revision = ? WHERE id = ?"),
             {SqlTraits<QDateTime>::bind(now), header.localRevision + 1, header.id});
}

// Numbers run separately in each company: with 7 as the highest stored number the next is 8. The
// result is only a proposal until the row is inserted, so both steps belong in one transaction, or
// two documents could get the same number.
qint64 nextNumber(Sql& sql, const QString& companyId) {
    const auto max = sql.scalar(QStringLiteral("SELECT MAX(number) FROM product_imports WHERE company_id = ?"), {companyId});
    // MAX over no rows still returns one row, holding NULL, so a company's first document gets
    // number 1.
    if (!max || isNull(*max)) return 1;
    return SqlTraits<qint64>::read(*max, "number").value_or(0) + 1;
}

// The line is taken by value, so the caller's copy stays without the derived column. All three
// source parts have to be present, because the text is built from them together.
LineCompanion withSearchText(LineCompanion line) {
    if (!line.isPresent(&Line::productName) || !line.isPresent(&Line::sku) || !line.isPresent(&Line::barcode))
        validateForInsert(line);  // names the missing columns
    const auto& v = line.values();
    line.set(&Line::searchTextLower, ProductImportDao::lineSearchText(v.productName, v.sku, v.barcode));
    return line;
}

// The import id and product id together locate a line, so both are needed before a lookup can be
// made.
void requireLineKeys(const LineCompanion& line) {
    if (!line.isPresent(&Line::importId) || !line.isPresent(&Line::productId)) validateForInsert(line);
}

// "12", "-3" and "0x1F" read as integers; anything else does not.
std::optional<qint64> searchNumber(const QString& q) {
    // The sign is split off first so that it works before either notation: "-0x1F" gives -31 and
    // "+5" gives 5. A sign alone leaves no digits and is no number.
    QString digits = q;
    bool negative = false;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        negative = digits.startsWith(u'-');
        digits = digits.mid(1);
    }
    if (digits.isEmpty()) return std::nullopt;
    bool ok = false;
    qint64 n = 0;
    if (digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        n = digits.mid(2).toLongLong(&ok, 16);
    } else {
        // QChar::isDigit also accepts decimal digits of other scripts, hence the additional ASCII
        // bound. It also rejects inner spaces and a second sign.
        for (const QChar c : digits)
            if (!c.isDigit() || c.unicode() > 0x7f) return std::nullopt;
        n = digits.toLongLong(&ok, 10);
    }
    // Digits too large for 64 bits fail the conversion and land here, so such a search is matched
    // as text only.
    if (!ok) return std::nullopt;
    return negative ? -n : n;
}

// Builds the WHERE text and its values side by side; each placeholder must be added together with
// its value and in the same order. Columns are qualified with product_imports because readPage
// uses the same condition both on that table alone and in a join with the lines.
std::pair<QString, SqlValues> listCondition(const ProductImportListQuery& query) {
    QStringList parts{QStringLiteral("product_imports.company_id = ?")};
    SqlValues values{query.companyId};
    if (!query.shopId.isEmpty()) {
        parts << QStringLiteral("product_imports.shop_id = ?");
        values.emplace_back(query.shopId);
    }
    if (query.status) {
        parts << QStringLiteral("product_imports.status = ?");
        values.emplace_back(*query.status);
    }
    if (query.createdFrom) {
        // julianday compares moments in time rather than the stored text. The range includes its
        // start and excludes its end, so adjoining periods share no document.
        parts << QStringLiteral("julianday(product_imports.created_at) >= julianday(?)");
        values.push_back(SqlTraits<QDateTime>::bind(*query.createdFrom));
    }
    if (query.createdBefore) {
        parts << QStringLiteral("julianday(product_imports.created_at) < julianday(?)");
        values.push_back(SqlTraits<QDateTime>::bind(*query.createdBefore));
    }
    // A subquery with its own alias keeps the sum independent of the outer join and usable in the
    // plain count too. SUM skips lines without a supply price, and COALESCE turns the NULL of a
    // document with no priced lines into 0.0, so such a document passes "from 0".
    const QString supplySum = QStringLiteral(
        "COALESCE((SELECT SUM(filtered_lines.measurement_value * filtered_lines.supply_price) FROM product_import_items AS "
        "filtered_lines WHERE filtered_lines.import_id = product_imports.id), 0.0)");
    if (query.supplySumFrom) {
        parts << supplySum + QStringLiteral(" >= ?");
        values.emplace_back(*query.supplySumFrom);
    }
    if (query.supplySumTo) {
        parts << supplySum + QStringLiteral(" <= ?");
        values.emplace_back(*query.supplySumTo);
    }
    // The term is lowered the same way updateHeader lowers name_lower; both sides have to agree,
    // since instr is case-sensitive.
    const QString q = query.search.trimmed().toLower();
    if (!q.isEmpty()) {
        // One search term may hit the name, the number or a shop. Searching "12" finds names
        // containing "12" as well as document number 12.
        QStringList any{QStringLiteral("instr(product_imports.name_lower, ?) > 0")};
        values.emplace_back(q);
        if (const auto n = searchNumber(q)) {
            any << QStringLiteral("product_imports.number = ?");
            values.emplace_back(*n);
        }
        // The shop ids arrive already matched by the caller; here they only widen the search. They
        // are used only when there is a search term, unlike shopId, which narrows every query.
        if (!query.matchingShopIds.isEmpty()) {
            const InList in = InList::of(query.matchingShopIds);
            any << QStringLiteral("product_imports.shop_id IN ") + in.sql();
            values.insert(values.end(), in.values().begin(), in.values().end());
        }
        // The parentheses are needed because AND binds tighter than OR: without them a name hit
        // would pass by itself, ignoring the company and the other filters.
        parts << u'(' + any.join(QStringLiteral(" OR ")) + u')';
    }
    return {parts.join(QStringLiteral(" AND ")), std::move(values)};
}

// The editor's lines view: the document's lines of positive quantity, found by literal substring
// (instr, so "%" and "_" match only themselves) and by supply-price bounds; a line without a
// supply price fails either bound.
std::pair<QString, SqlValues> draftLinesCondition(const QString& importId, const ProductCatalogQuery& query) {
    // Lines at zero quantity stay stored in a draft but are hidden in this view; acceptDraft drops
    // them for good.
    QString where = QStringLiteral("WHERE import_id = ? AND measurement_value > 0.0");
    SqlValues values{importId};
    const QString q = query.search.trimmed().toLower();
    if (!q.isEmpty()) {
        where += QStringLiteral(" AND instr(search_text_lower, ?) > 0");
        values.emplace_back(q);
    }
    if (const auto& range = query.lineSupplyPrice) {
        // A NaN bound counts as no bound. SQLite stores a bound NaN as NULL, and a comparison with
        // NULL would let no line through.
        if (range->minPrice && !std::isnan(*range->minPrice)) {
            where += QStringLiteral(" AND supply_price >= ?");
            values.emplace_back(*range->minPrice);
        }
        if (range->maxPrice && !std::isnan(*range->maxPrice)) {
            where += QStringLiteral(" AND supply_price <= ?");
            values.emplace_back(*range->maxPrice);
        }
    }
    return {where, std::move(values)};
}

// The catalogue leads here: products are found and paged first, then the import's lines are looked
// up for just those products. A row without a line is a product not yet in the import, and the
// order of rows is that of the catalogue search.
ProductImportDraftPage catalogueDraftPage(Sql& sql, const QString& importId, const ProductCatalogQuery& query,
                                          ProductSaleIndex* index) {
    ProductImportDraftPage page;
    page.catalogueTotal = ProductSearchDao::countCatalog(sql, query, index);
    page.total = page.catalogueTotal;
    const auto products = ProductSearchDao::searchCatalog(sql, query, index);
    QStringList ids;
    for (const auto& p : products) ids << p.product().id;
    // readLinesOf promises no order, so lines are matched to products by id.
    QHash<QString, Line> lineOf;
    for (auto& l : ProductImportDao::readLinesOf(sql, importId, ids)) lineOf.insert(l.productId, std::move(l));
    for (const auto& p : products) {
        const auto it = lineOf.constFind(p.product().id);
        page.rows.push_back({it == lineOf.constEnd() ? std::nullopt : std::optional<Line>(*it), p});
    }
    return page;
}

// The reverse of catalogueDraftPage: the import's lines lead and their products are attached. A
// line whose product is not found is still shown, with the product left empty, so nothing in the
// document disappears from the editor.
ProductImportDraftPage linesDraftPage(Sql& sql, const QString& importId, const ProductCatalogQuery& query,
                                      ProductSaleIndex* index) {
    ProductImportDraftPage page;
    const auto [where, values] = draftLinesCondition(importId, query);
    // Counted from the condition alone, before ordering and limit are added, so it covers all
    // matching lines and not just this page.
    page.total = SqlTraits<qint64>::read(
                     sql.scalar(QStringLiteral("SELECT COUNT(*) FROM product_import_items ") + where, values).value(), "count")
                     .value_or(0);
    // The id breaks ties between equal names; without it, lines of the same name could repeat or
    // go missing from one page to the next.
    QString rest = where + QStringLiteral(" ORDER BY product_name ASC, id ASC");
    SqlValues pageValues = values;
    // An offset without a limit is ignored, as SQLite accepts OFFSET only after LIMIT.
    if (query.limit) {
        rest += QStringLiteral(" LIMIT ? OFFSET ?");
        pageValues.emplace_back(*query.limit);
        pageValues.emplace_back(query.offset.value_or(0));
    }
    const auto lines = selectRows<Line>(sql, rest, pageValues);
    std::vector<QString> ids;
    for (const auto& l : lines) ids.push_back(l.productId);
    // Keyed by product id instead of relying on position, because hydrateIds may return fewer
    // products than there are lines.
    QHash<QString, ProductSnapshot> productOf;
    for (auto& p : ProductDao::hydrateIds(sql, ids)) productOf.insert(p.product().id, std::move(p));
    for (const auto& l : lines) {
        const auto it = productOf.constFind(l.productId);
        page.rows.push_back({l, it == productOf.constEnd() ? std::nullopt : std::optional<ProductSnapshot>(*it)});
    }
    // The catalogue count beside the lines is that of the same query without the lines' own filters.
    ProductCatalogQuery catalogue = query;
    catalogue.lineInImportId.reset();
    catalogue.lineSupplyPrice.reset();
    page.catalogueTotal = ProductSearchDao::countCatalog(sql, catalogue, index);
    return page;
}

// SUM gives NULL when it has nothing to add, for a document without lines or without prices; the
// list shows that as 0.
double realOrZero(const SqlValue& v) { return isNull(v) ? 0.0 : SqlTraits<double>::read(v, "sum").value_or(0.0); }

}  // namespace

// refreshDraftLines writes this value out inside its SQL, so the two have to change together.
QString ProductImportDao::draftStatus() { return QStringLiteral("draft"); }
QString ProductImportDao::acceptedStatus() { return QStringLiteral("accepted"); }

// The newlines keep the end of one part from joining the start of the next: name "Tea" with sku
// "12" does not match "tea12". They also mean the result is never empty, even from three empty
// parts, which backfillLineSearch depends on to finish.
QString ProductImportDao::lineSearchText(const QString& productName, const QString& sku, const QString& barcode) {
    return (productName + u'\n' + sku + u'\n' + barcode).toLower();
}

// ---- synchronous forms ----

qint64 ProductImportDao::createDraft(Sql& sql, const ProductImportTableCompanion& header) {
    if (!header.isPresent(&Header::companyId)) validateForInsert(header);
    // Choosing the number and inserting the row happen in one transaction, so the number cannot be
    // taken in between. A number already set in the given header is replaced, and the chosen one
    // is returned.
    return sql.transaction([&] {
        const qint64 number = nextNumber(sql, header.values().companyId);
        auto row = header;
        row.set(&Header::number, number);
        insert(sql, row);
        return number;
    });
}

std::optional<Header> ProductImportDao::readDocument(Sql& sql, const QString& id) {
    return selectOne<Header>(sql, QStringLiteral("WHERE id = ?"), {id});
}

// Updating a line does not move its rowid, so lines keep their places in the list while they are
// edited.
std::vector<Line> ProductImportDao::readLines(Sql& sql, const QString& importId) {
    return selectRows<Line>(sql, QStringLiteral("WHERE import_id = ? ORDER BY rowid ASC"), {importId});
}

// The ids are split into chunks, and rows come back chunk by chunk with no order inside; callers
// that need an order must match by product id. The import id is bound ahead of the ids because its
// placeholder comes first.
std::vector<Line> ProductImportDao::readLinesOf(Sql& sql, const QString& importId, const QStringList& productIds) {
    std::vector<Line> out;
    const std::vector<QString> ids(productIds.begin(), productIds.end());
    for (const InList& in : InList::chunks(ids)) {
        auto part = selectRows<Line>(sql, QStringLiteral("WHERE import_id = ? AND product_id IN ") + in.sql(), in.bound({importId}));
        std::move(part.begin(), part.end(), std::back_inserter(out));
    }
    return out;
}

// Takes the total and the page from the same condition. The count runs without the join, so a
// document with many lines is counted once.
ProductImportListPage ProductImportDao::readPage(Sql& sql, const ProductImportListQuery& query) {
    const auto [condition, values] = listCondition(query);
    ProductImportListPage page;
    page.total = SqlTraits<qint64>::read(
                     sql.scalar(QStringLiteral("SELECT COUNT(*) FROM product_imports WHERE ") + condition, values).value(), "count")
                     .value_or(0);
    SqlValues pageValues = values;
    pageValues.emplace_back(static_cast<qint64>(query.limit));
    // Pages count from 1: with a limit of 20, page 3 skips 40 rows, while page 1 and anything
    // lower skip none. The limit is widened to 64 bits before the multiplication so that the
    // product cannot overflow an int.
    pageValues.emplace_back(static_cast<qint64>(query.limit) * (query.page >= 2 ? query.page - 1 : 0));
    // The outer join keeps documents that have no lines yet. line_count takes only lines of
    // positive quantity, matching the editor's view, while the money sums leave out lines lacking
    // that price. Ordering by id after created_at gives documents created at the same moment a
    // fixed order across pages.
    Query q = sql.query(
        QStringLiteral("SELECT product_imports.*,"
                       " COUNT(product_import_items.id) FILTER (WHERE product_import_items.measurement_value > 0.0) AS line_count,"
                       " SUM(product_import_items.measurement_value) AS total_quantity,"
                       " SUM(product_import_items.measurement_value * product_import_items.supply_price) AS total_supply,"
                       " SUM(product_import_items.measurement_value * product_import_items.retail_price) AS total_retail"
                       " FROM product_imports LEFT OUTER JOIN product_import_items"
                       " ON product_import_items.import_id = product_imports.id WHERE ") +
            condition +
            QStringLiteral(" GROUP BY product_imports.id ORDER BY product_imports.created_at DESC, product_imports.id DESC"
                           " LIMIT ? OFFSET ?"),
        pageValues);
    // Made from the first row and reused for the rest, as the columns are the same for the whole
    // query.
    std::optional<RowReader<Header>> header;
    while (q.next()) {
        if (!header) header.emplace(q);
        ProductImportListRow row;
        row.document = header->read(q);
        const auto count = q.value(QStringLiteral("line_count"));
        row.lineCount = isNull(count) ? 0 : SqlTraits<qint64>::read(count, "line_count").value_or(0);
        row.totalQuantity = realOrZero(q.value(QStringLiteral("total_quantity")));
        row.totalSupplySum = realOrZero(q.value(QStringLiteral("total_supply")));
        row.totalRetailSum = realOrZero(q.value(QStringLiteral("total_retail")));
        page.rows.push_back(std::move(row));
    }
    return page;
}

ProductImportDraftPage ProductImportDao::readDraftPage(Sql& sql, const QString& importId, const ProductCatalogQuery& query,
                                                       ProductSaleIndex* index) {
    // The index's change log is made before the read transaction, which cannot make it.
    if (index && !sql.inTransaction()) ProductSaleIndex::ensureLog(sql);
    // One read transaction covers the counts, the rows and the currency rates, so the page never
    // mixes states from before and after a write. Without a stored currency row the rates keep
    // their default.
    return sql.readTransaction([&] {
        ProductImportDraftPage page =
            query.lineInImportId ? linesDraftPage(sql, importId, query, index) : catalogueDraftPage(sql, importId, query, index);
        if (auto currencies = CompanyCurrencyDao::_first(sql)) page.rates = std::move(currencies->currencyRates);
        return page;
    });
}

// Makes sure the product has a line. A new line is inserted whole; an existing one gets only
// whenExisting if that is given, and otherwise all present columns of the new line except its id.
// False means the document is missing or no longer a draft.
bool ProductImportDao::putLine(Sql& sql, const std::optional<LineCompanion>& whenExisting, const LineCompanion& line,
                               const QDateTime& now) {
    requireLineKeys(line);
    const LineCompanion complete = withSearchText(line);
    return sql.transaction([&] {
        const auto header = draft(sql, complete.values().importId);
        if (!header) return false;
        const auto existing = selectOne<Line>(sql, QStringLiteral("WHERE import_id = ? AND product_id = ?"),
                                              {complete.values().importId, complete.values().productId});
        if (!existing) {
            insert(sql, complete);
        } else if (whenExisting) {
            // These changes are written just as given; the search text is not rebuilt from them.
            const auto [set, values] = setClause(*whenExisting);
            // An empty set of changes means "leave an existing line alone". That counts as
            // success, and the revision stays the same because nothing was written.
            if (set.isEmpty()) return true;
            SqlValues all = values;
            all.emplace_back(existing->id);
            sql.exec(QStringLiteral("UPDATE product_import_items SET ") + set + QStringLiteral(" WHERE id = ?"), all);
        } else {
            const auto [set, values] = setClause(complete, true);
            SqlValues all = values;
            all.emplace_back(existing->id);
            sql.exec(QStringLiteral("UPDATE product_import_items SET ") + set + QStringLiteral(" WHERE id = ?"), all);
        }
        bumpRevision(sql, *header, now);
        return true;
    });
}

// Adds to the quantity, where putLine sets it: 2 stored and 3 given make 5. On an existing line
// nothing but the quantity changes, and the other given values serve only when the line has to be
// inserted.
bool ProductImportDao::addToLine(Sql& sql, const LineCompanion& line, const QDateTime& now) {
    requireLineKeys(line);
    if (!line.isPresent(&Line::measurementValue)) validateForInsert(line);
    const LineCompanion complete = withSearchText(line);
    return sql.transaction([&] {
        const auto header = draft(sql, complete.values().importId);
        if (!header) return false;
        // The addition is done by SQL on the stored value, and the number of rows touched tells
        // whether the line existed, so no separate lookup is needed.
        const int updated = sql.exec(QStringLiteral("UPDATE product_import_items SET measurement_value = measurement_value + ? "
                                                    "WHERE import_id = ? AND product_id = ?"),
                                     {complete.values().measurementValue, complete.values().importId,
                                      complete.values().productId});
        if (updated == 0) insert(sql, complete);
        bumpRevision(sql, *header, now);
        return true;
    });
}

// Changes an existing line and never creates one. False covers a document that is not a draft, an
// empty set of changes and a product without a line; in each case the revision stays as it was.
bool ProductImportDao::updateLine(Sql& sql, const LineCompanion& changes, const QString& importId, const QString& productId,
                                  const QDateTime& now) {
    return sql.transaction([&] {
        const auto header = draft(sql, importId);
        if (!header) return false;
        const auto [set, values] = setClause(changes);
        if (set.isEmpty()) return false;
        SqlValues all = values;
        all.emplace_back(importId);
        all.emplace_back(productId);
        const int n = sql.exec(
            QStringLiteral("UPDATE product_import_items SET ") + set + QStringLiteral(" WHERE import_id = ? AND product_id = ?"),
            all);
        // SQLite counts matched rows, even those whose values stay the same, so zero means there
        // is no such line.
        if (n == 0) return false;
        bumpRevision(sql, *header, now);
        return true;
    });
}

// Applies the same values to all lines of the draft, including those at zero quantity that the
// lines view hides.
bool ProductImportDao::updateLines(Sql& sql, const LineCompanion& changes, const QString& importId, const QDateTime& now) {
    return sql.transaction([&] {
        const auto header = draft(sql, importId);
        if (!header) return false;
        const auto [set, values] = setClause(changes);
        if (set.isEmpty()) return false;
        SqlValues all = values;
        all.emplace_back(importId);
        const int n = sql.exec(QStringLiteral("UPDATE product_import_items SET ") + set + QStringLiteral(" WHERE import_id = ?"), all);
        if (n == 0) return false;
        bumpRevision(sql, *header, now);
        return true;
    });
}

bool ProductImportDao::markUpLines(Sql& sql, const QString& importId, double percent, double rate, int decimals,
                                   const QDateTime& now) {
    return sql.transaction([&] {
        const auto header = draft(sql, importId);
        if (!header) return false;
        // The percentage and the rate are merged into one factor so that rounding happens once, at
        // the end. With percent 20, rate 2 and a supply price of 5, the factor is 2.4 and the
        // retail price becomes 12.
        const double factor = rate * (percent / 100.0 + 1.0);
        // Lines without a supply price keep the retail price they have; multiplying NULL would
        // erase it. If no line has a supply price, the result is false and the revision stays.
        const int n = sql.exec(QStringLiteral("UPDATE product_import_items SET retail_price = round(supply_price * ?, ?) "
                                              "WHERE import_id = ? AND supply_price IS NOT NULL"),
                               {factor, static_cast<qint64>(decimals), importId});
        if (n == 0) return false;
        bumpRevision(sql, *header, now);
        return true;
    });
}

// Deleting a line that is not there still succeeds, since the wanted state already holds, but the
// revision rises only when a row was really removed. False is kept for a document that is not a
// draft.
bool ProductImportDao::deleteLine(Sql& sql, const QString& importId, const QString& productId, const QDateTime& now) {
    return sql.transaction([&] {
        const auto header = draft(sql, importId);
        if (!header) return false;
        const int n = sql.exec(QStringLiteral("DELETE FROM product_import_items WHERE import_id = ? AND product_id = ?"),
                               {importId, productId});
        if (n > 0) bumpRevision(sql, *header, now);
        return true;
    });
}

bool ProductImportDao::updateHeader(Sql& sql, const QString& importId, const QString& name, const QString& shopId,
                                    const QDateTime& now) {
    return sql.transaction([&] {
        const auto header = draft(sql, importId);
        if (!header) return false;
        // name_lower is written in the same statement as name because the list search reads only
        // the lowered copy. The revision is raised here too, which makes a call to bumpRevision
        // unnecessary.
        sql.exec(QStringLiteral("UPDATE product_imports SET name = ?, name_lower = ?, shop_id = ?, updated_at = ?, "
                                "local_revision = ? WHERE id = ?"),
                 {name, name.toLower(), shopId, SqlTraits<QDateTime>::bind(now), header->localRevision + 1, importId});
        return true;
    });
}

// Turns a draft into an accepted document, provided at least one line has a positive quantity.
// Quantities 0, 2 and 0 leave an accepted document with a single line.
bool ProductImportDao::acceptDraft(Sql& sql, const QString& importId, const QDateTime& now) {
    return sql.transaction([&] {
        const auto header = draft(sql, importId);
        if (!header) return false;
        bool anyReceived = false;
        for (const auto& line : readLines(sql, importId)) anyReceived = anyReceived || line.measurementValue > 0;
        // Checked before anything is deleted, so a refused draft keeps its zero-quantity lines.
        if (!anyReceived) return false;
        sql.exec(QStringLiteral("DELETE FROM product_import_items WHERE import_id = ? AND measurement_value <= 0"), {importId});
        sql.exec(QStringLiteral("UPDATE product_imports SET status = ?, updated_at = ?, local_revision = ? WHERE id = ?"),
                 {acceptedStatus(), SqlTraits<QDateTime>::bind(now), header->localRevision + 1, importId});
        return true;
    });
}

bool ProductImportDao::deleteDraft(Sql& sql, const QString& importId) {
    // The status is part of the condition, so the check and the delete are one statement. An
    // accepted document and an unknown id both give false.
    return sql.exec(QStringLiteral("DELETE FROM product_imports WHERE id = ? AND status = ?"), {importId, draftStatus()}) > 0;
}

// Moves lines from a locally known product id to the adopted one, in drafts and in documents whose
// acceptance is still queued. Where the import already has a line for the adopted product, the two
// are merged. An absent sku or barcode leaves the surviving line's own value in place.
void ProductImportDao::repointProduct(Sql& sql, const std::optional<QString>& barcode, const QString& adoptedId,
                                      const QString& localId, const std::optional<QString>& sku) {
    sql.transaction([&] {
        // Read once, in the same transaction as the line changes, so the decision which documents
        // may still change rests on the queue as it stands at that point.
        const auto queued = OutboundOperationDao::getEntityIds(sql, {OutboundOperationKind::productImportAccept});
        const auto lines = selectRows<Line>(sql, QStringLiteral("WHERE product_id = ? ORDER BY rowid ASC"), {localId});
        for (const auto& local : lines) {
            const auto header = readDocument(sql, local.importId);
            if (!header) continue;
            // A delivered (or withdrawn) acceptance keeps the lines it was sent with.
            if (header->status != draftStatus() && !queued.contains(header->id)) continue;
            const auto adopted = selectOne<Line>(sql, QStringLiteral("WHERE import_id = ? AND product_id = ?"),
                                                 {local.importId, adoptedId});
            // Two lines can become one only if prices and supplier agree, because the merged line
            // can hold just one of each. Otherwise the error stops the whole move instead of
            // silently dropping one set of values.
            if (adopted && (adopted->supplyPrice != local.supplyPrice || adopted->retailPrice != local.retailPrice ||
                            adopted->supplierId != local.supplierId))
                throw ProductImportStateError(
                    QStringLiteral("Cannot adopt product %1: import %2 holds lines with different prices or suppliers")
                        .arg(adoptedId, local.importId));
            // On a merge the adopted line survives and the local one is deleted: 2 on the adopted
            // line and 3 on the local one leave a single line of 5. Without an adopted line, the
            // local line is kept and simply gets the new product id.
            const Line& target = adopted ? *adopted : local;
            const QString newSku = sku.value_or(target.sku);
            const QString newBarcode = barcode.value_or(target.barcode);
            const double quantity = adopted ? adopted->measurementValue + local.measurementValue : local.measurementValue;
            if (adopted) sql.exec(QStringLiteral("DELETE FROM product_import_items WHERE id = ?"), {local.id});
            sql.exec(QStringLiteral("UPDATE product_import_items SET product_id = ?, measurement_value = ?, sku = ?, barcode = ?, "
                                    "search_text_lower = ? WHERE id = ?"),
                     {adoptedId, quantity, newSku, newBarcode, lineSearchText(target.productName, newSku, newBarcode),
                      target.id});
        }
    });
}

// Copies a product's current sku and barcode into its draft lines and rebuilds their search text
// around the name each line already has. Accepted documents keep the values they were accepted
// with.
void ProductImportDao::refreshDraftLines(Sql& sql, const QString& barcode, const QString& productId, const QString& sku) {
    sql.transaction([&] {
        const auto lines = selectRows<Line>(
            sql, QStringLiteral("WHERE product_id = ? AND import_id IN (SELECT id FROM product_imports WHERE status = 'draft')"),
            {productId});
        for (const auto& line : lines)
            sql.exec(QStringLiteral("UPDATE product_import_items SET sku = ?, barcode = ?, search_text_lower = ? WHERE id = ?"),
                     {sku, barcode, lineSearchText(line.productName, sku, barcode), line.id});
    });
}

// Number 0 marks a document that has none yet. They are numbered oldest first, continuing after
// the company's highest number: with 4 as the highest, three unnumbered documents get 5, 6 and 7.
void ProductImportDao::backfillNumbers(Sql& sql) {
    std::map<QString, qint64> next;
    const auto headers = selectRows<Header>(sql, QStringLiteral("WHERE number = 0 ORDER BY created_at ASC, id ASC"));
    for (const auto& h : headers) {
        auto it = next.find(h.companyId);
        // The highest number is looked up once per company; after that the map does the counting.
        if (it == next.end()) it = next.emplace(h.companyId, nextNumber(sql, h.companyId)).first;
        sql.exec(QStringLiteral("UPDATE product_imports SET number = ? WHERE id = ?"), {it->second, h.id});
        ++it->second;
    }
}

void ProductImportDao::backfillLineSearch(Sql& sql) {
    // Works in batches of 500, each in its own sql.transaction call. No offset is needed: a filled
    // line no longer matches the empty-text condition, so each round finds the remaining ones and
    // the loop ends when none are left.
    for (;;) {
        const auto lines = selectRows<Line>(sql, QStringLiteral("WHERE search_text_lower = '' LIMIT 500"));
        if (lines.empty()) return;
        sql.transaction([&] {
            for (const auto& line : lines)
                sql.exec(QStringLiteral("UPDATE product_import_items SET search_text_lower = ? WHERE id = ?"),
                         {lineSearchText(line.productName, line.sku, line.barcode), line.id});
        });
    }
}

void ProductImportDao::clear(Sql& sql) {
    sql.transaction([&] {
        sql.exec(QStringLiteral("DELETE FROM product_import_items"));
        sql.exec(QStringLiteral("DELETE FROM product_imports"));
    });
}

// An empty set keeps nothing and is handed to clear. Ids in the set that match no document have no
// effect.
void ProductImportDao::clearExcept(Sql& sql, const QSet<QString>& idsToKeep) {
    if (idsToKeep.isEmpty()) {
        clear(sql);
        return;
    }
    sql.transaction([&] {
        // The ids to remove are collected in full before the first delete, so the query is not
        // reading a table while its rows are being removed.
        std::vector<QString> doomed;
        Query q = sql.query(QStringLiteral("SELECT id FROM product_imports"));
        while (q.next()) {
            const QString id = sqlValueText(q.value(0));
            if (!idsToKeep.contains(id)) doomed.push_back(id);
        }
        for (const InList& in : InList::chunks(doomed)) {
            // Lines go before their headers, chunk by chunk, within one transaction.
            sql.exec(QStringLiteral("DELETE FROM product_import_items WHERE import_id IN ") + in.sql(), in.values());
            sql.exec(QStringLiteral("DELETE FROM product_imports WHERE id IN ") + in.sql(), in.values());
        }
    });
}

// ---- asynchronous forms ----

QCoro::Task<qint64> ProductImportDao::createDraft(ProductImportTableCompanion header) {
    // Here and in the forms below, arguments are captured by value because the function runs
    // later, when the caller's variables may be gone. The leading Sql argument selects the
    // synchronous overload.
    return _db.write(bothTables(), [header](Sql& sql) { return createDraft(sql, header); });
}

QCoro::Task<std::optional<Header>> ProductImportDao::readDocument(QString id) {
    return _db.read([id](Sql& sql) { return readDocument(sql, id); });
}

Stream<std::optional<Header>> ProductImportDao::watchDocument(QString id) {
    // Line edits reach this watcher as well: they raise the revision and update time in the
    // header.
    return _db.watchReads<std::optional<Header>>({headersTable}, [id](Sql& sql) { return readDocument(sql, id); });
}

QCoro::Task<std::vector<Line>> ProductImportDao::readLines(QString importId) {
    return _db.read([importId](Sql& sql) { return readLines(sql, importId); });
}

Stream<std::vector<Line>> ProductImportDao::watchLines(QString importId) {
    return _db.watchReads<std::vector<Line>>({linesTable}, [importId](Sql& sql) { return readLines(sql, importId); });
}

QCoro::Task<std::vector<Line>> ProductImportDao::readLinesOf(QString importId, QStringList productIds) {
    return _db.read([importId, productIds](Sql& sql) { return readLinesOf(sql, importId, productIds); });
}

QCoro::Task<ProductImportListPage> ProductImportDao::readPage(ProductImportListQuery query) {
    return _db.read([query](Sql& sql) { return readPage(sql, query); });
}

Stream<ProductImportListPage> ProductImportDao::watchPage(ProductImportListQuery query) {
    // Both tables are watched because the counts and sums in the list come from the lines.
    return _db.watchReads<ProductImportListPage>(bothTables(), [query](Sql& sql) { return readPage(sql, query); });
}

QCoro::Task<ProductImportDraftPage> ProductImportDao::readDraftPage(QString importId, ProductCatalogQuery query) {
    // The index is fetched here and captured by the function, so the handle lives as long as the
    // read that uses its raw pointer.
    auto index = _db.dao<ProductSearchDao>().saleIndex();
    return _db.read([importId, query, index](Sql& sql) { return readDraftPage(sql, importId, query, index.get()); });
}

Stream<ProductImportDraftPage> ProductImportDao::watchDraftPage(QString importId, ProductCatalogQuery query) {
    // The page draws on headers, lines, catalogue and currency rates. Naming the headers table is
    // enough for line edits, since the writes in this class pass both import tables together.
    QStringList tables{headersTable};
    tables << ProductSearchDao::catalogTables() << CompanyCurrencyDao::tables();
    return _db.watchReads<ProductImportDraftPage>(
        tables, [importId, query, index = _db.dao<ProductSearchDao>().saleIndex()](Sql& sql) {
            return readDraftPage(sql, importId, query, index.get());
        });
}

QCoro::Task<bool> ProductImportDao::putLine(std::optional<LineCompanion> whenExisting, LineCompanion line, QDateTime now) {
    return _db.write(bothTables(), [whenExisting, line, now](Sql& sql) { return putLine(sql, whenExisting, line, now); });
}

QCoro::Task<bool> ProductImportDao::addToLine(LineCompanion line, QDateTime now) {
    return _db.write(bothTables(), [line, now](Sql& sql) { return addToLine(sql, line, now); });
}

QCoro::Task<bool> ProductImportDao::updateLine(LineCompanion changes, QString importId, QString productId, QDateTime now) {
    return _db.write(bothTables(), [changes, importId, productId, now](Sql& sql) {
        return updateLine(sql, changes, importId, productId, now);
    });
}

QCoro::Task<bool> ProductImportDao::updateLines(LineCompanion changes, QString importId, QDateTime now) {
    return _db.write(bothTables(),
                     [changes, importId, now](Sql& sql) { return updateLines(sql, changes, importId, now); });
}

QCoro::Task<bool> ProductImportDao::markUpLines(QString importId, double percent, double rate, int decimals, QDateTime now) {
    return _db.write(bothTables(), [importId, percent, rate, decimals, now](Sql& sql) {
        return markUpLines(sql, importId, percent, rate, decimals, now);
    });
}

QCoro::Task<bool> ProductImportDao::deleteLine(QString importId, QString productId, QDateTime now) {
    return _db.write(bothTables(),
                     [importId, productId, now](Sql& sql) { return deleteLine(sql, importId, productId, now); });
}

QCoro::Task<bool> ProductImportDao::updateHeader(QString importId, QString name, QString shopId, QDateTime now) {
    return _db.write(bothTables(), [importId, name, shopId, now](Sql& sql) {
        return updateHeader(sql, importId, name, shopId, now);
    });
}

QCoro::Task<bool> ProductImportDao::acceptDraft(QString importId, QDateTime now) {
    return _db.write(bothTables(), [importId, now](Sql& sql) { return acceptDraft(sql, importId, now); });
}

QCoro::Task<bool> ProductImportDao::deleteDraft(QString importId) {
    return _db.write(bothTables(), [importId](Sql& sql) { return deleteDraft(sql, importId); });
}

QCoro::Task<> ProductImportDao::repointProduct(std::optional<QString> barcode, QString adoptedId, QString localId,
                                               std::optional<QString> sku) {
    // The changes and any ProductImportStateError come from the synchronous form, which runs
    // inside this write.
    return _db.write(bothTables(), [barcode, adoptedId, localId, sku](Sql& sql) {
        repointProduct(sql, barcode, adoptedId, localId, sku);
    });
}

QCoro::Task<> ProductImportDao::refreshDraftLines(QString barcode, QString productId, QString sku) {
    return _db.write(bothTables(),
                     [barcode, productId, sku](Sql& sql) { refreshDraftLines(sql, barcode, productId, sku); });
}

QCoro::Task<> ProductImportDao::clear() {
    return _db.write(bothTables(), [](Sql& sql) { clear(sql); });
}

QCoro::Task<> ProductImportDao::clearExcept(QSet<QString> idsToKeep) {
    return _db.write(bothTables(), [idsToKeep](Sql& sql) { clearExcept(sql, idsToKeep); });
}

}  // namespace marvo
