#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/currency_rate_snapshot.h"
#include "core/database_sqlite/models/product_catalog_query.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "core/database_sqlite/tables/product_import_table.h"

namespace marvo {

class ProductSaleIndex;

class MarvoSqliteDatabase;
class Sql;

// A document cannot take the server's product id because it holds lines of both ids that differ.
class ProductImportStateError : public std::runtime_error {
public:
    explicit ProductImportStateError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// One row of the goods-receipt list: the header with its line count and sums.
struct ProductImportListRow {
    ProductImportTableData document;
    qint64 lineCount = 0;      // lines with a positive quantity
    double totalQuantity = 0;  // every line
    double totalRetailSum = 0;
    double totalSupplySum = 0;
    bool operator==(const ProductImportListRow&) const = default;
};

struct ProductImportListPage {
    std::vector<ProductImportListRow> rows;
    qint64 total = 0;
    bool operator==(const ProductImportListPage&) const = default;
};

// One row of the goods-receipt editor: a catalogue product with this document's line for it, or
// a line with its product (none when the product is not stored).
struct ProductImportDraftRow {
    std::optional<ProductImportItemTableData> line;
    std::optional<ProductSnapshot> product;
    bool operator==(const ProductImportDraftRow&) const = default;
};

// The editor's page. `catalogueTotal` counts the catalogue products matching the query whether
// or not they have a line; `total` counts the rows of the chosen view.
struct ProductImportDraftPage {
    qint64 catalogueTotal = 0;
    std::vector<ProductImportDraftRow> rows;
    qint64 total = 0;
    // The company's exchange rates as they were when the rows were read, for the sale prices the
    // rows' purchase prices give.
    std::vector<CurrencyRateSnapshot> rates;
    bool operator==(const ProductImportDraftPage&) const = default;
};

// The filter of the goods-receipt list. An empty shop id means every shop; `matchingShopIds` are
// the shops whose lower-cased names contain the search text (the caller finds them).
struct ProductImportListQuery {
    QString companyId;
    QString shopId;
    std::optional<QString> status;
    std::optional<QDateTime> createdFrom;
    std::optional<QDateTime> createdBefore;  // exclusive
    std::optional<double> supplySumFrom;
    std::optional<double> supplySumTo;
    QString search;
    QSet<QString> matchingShopIds;
    int page = 1;
    int limit = 20;
};

// The goods-receipt documents (product_imports) and their lines (product_import_items). Headers
// and lines change only while the document is a "draft"; every such change stamps the header and
// raises its local_revision by one in the same transaction, and an edit of a missing or accepted
// document returns false and writes nothing. Times are the caller's; the store never reads a clock.
class ProductImportDao {
public:
    explicit ProductImportDao(MarvoSqliteDatabase& db) : _db(db) {}

    static QString draftStatus();
    static QString acceptedStatus();
    // The lower case of name, SKU and barcode joined by line feeds; never empty.
    static QString lineSearchText(const QString& productName, const QString& sku, const QString& barcode);

    QCoro::Task<qint64> createDraft(ProductImportTableCompanion header);
    QCoro::Task<std::optional<ProductImportTableData>> readDocument(QString id);
    Stream<std::optional<ProductImportTableData>> watchDocument(QString id);
    QCoro::Task<std::vector<ProductImportItemTableData>> readLines(QString importId);
    Stream<std::vector<ProductImportItemTableData>> watchLines(QString importId);
    QCoro::Task<std::vector<ProductImportItemTableData>> readLinesOf(QString importId, QStringList productIds);
    QCoro::Task<ProductImportListPage> readPage(ProductImportListQuery query);
    Stream<ProductImportListPage> watchPage(ProductImportListQuery query);
    // Without `lineInImportId` the query's catalogue page, each product with this document's line;
    // with it (even empty) this document's lines of positive quantity, searched and priced by the
    // query's `search` and `lineSupplyPrice`, each with its product.
    QCoro::Task<ProductImportDraftPage> readDraftPage(QString importId, ProductCatalogQuery query);
    Stream<ProductImportDraftPage> watchDraftPage(QString importId, ProductCatalogQuery query);

    QCoro::Task<bool> putLine(std::optional<ProductImportItemTableCompanion> whenExisting,
                              ProductImportItemTableCompanion line, QDateTime now);
    QCoro::Task<bool> addToLine(ProductImportItemTableCompanion line, QDateTime now);
    QCoro::Task<bool> updateLine(ProductImportItemTableCompanion changes, QString importId, QString productId, QDateTime now);
    QCoro::Task<bool> updateLines(ProductImportItemTableCompanion changes, QString importId, QDateTime now);
    // Every priced line's sale price = its purchase price × `rate` (retail units per unit of the
    // purchase currency) × (1 + percent / 100), rounded to `decimals`.
    QCoro::Task<bool> markUpLines(QString importId, double percent, double rate, int decimals, QDateTime now);
    QCoro::Task<bool> deleteLine(QString importId, QString productId, QDateTime now);
    QCoro::Task<bool> updateHeader(QString importId, QString name, QString shopId, QDateTime now);
    QCoro::Task<bool> acceptDraft(QString importId, QDateTime now);
    QCoro::Task<bool> deleteDraft(QString importId);

    QCoro::Task<> repointProduct(std::optional<QString> barcode, QString adoptedId, QString localId,
                                 std::optional<QString> sku);
    QCoro::Task<> refreshDraftLines(QString barcode, QString productId, QString sku);
    QCoro::Task<> clear();
    QCoro::Task<> clearExcept(QSet<QString> idsToKeep);

    // --- The same operations inside a transaction the caller holds ---
    static qint64 createDraft(Sql& sql, const ProductImportTableCompanion& header);
    static std::optional<ProductImportTableData> readDocument(Sql& sql, const QString& id);
    static std::vector<ProductImportItemTableData> readLines(Sql& sql, const QString& importId);
    static std::vector<ProductImportItemTableData> readLinesOf(Sql& sql, const QString& importId,
                                                               const QStringList& productIds);
    static ProductImportListPage readPage(Sql& sql, const ProductImportListQuery& query);
    // With the product search's sale index, the catalogue page goes through it where it can.
    static ProductImportDraftPage readDraftPage(Sql& sql, const QString& importId, const ProductCatalogQuery& query,
                                                ProductSaleIndex* index = nullptr);
    static bool putLine(Sql& sql, const std::optional<ProductImportItemTableCompanion>& whenExisting,
                        const ProductImportItemTableCompanion& line, const QDateTime& now);
    static bool addToLine(Sql& sql, const ProductImportItemTableCompanion& line, const QDateTime& now);
    static bool updateLine(Sql& sql, const ProductImportItemTableCompanion& changes, const QString& importId,
                           const QString& productId, const QDateTime& now);
    static bool updateLines(Sql& sql, const ProductImportItemTableCompanion& changes, const QString& importId,
                            const QDateTime& now);
    static bool markUpLines(Sql& sql, const QString& importId, double percent, double rate, int decimals, const QDateTime& now);
    static bool deleteLine(Sql& sql, const QString& importId, const QString& productId, const QDateTime& now);
    static bool updateHeader(Sql& sql, const QString& importId, const QString& name, const QString& shopId,
                             const QDateTime& now);
    static bool acceptDraft(Sql& sql, const QString& importId, const QDateTime& now);
    static bool deleteDraft(Sql& sql, const QString& importId);

    // Moves lines from a product's local id to the server's id, merging with a line that already
    // names it. Drafts and accepted documents whose delivery is still queued are re-pointed (their
    // revision stays, so the queued acceptance still matches); throws ProductImportStateError when
    // a document holds lines of both ids with different prices or suppliers, changing nothing.
    static void repointProduct(Sql& sql, const std::optional<QString>& barcode, const QString& adoptedId,
                               const QString& localId, const std::optional<QString>& sku);
    static void refreshDraftLines(Sql& sql, const QString& barcode, const QString& productId, const QString& sku);
    // Repairs of every database opening, for rows written before the columns existed.
    static void backfillNumbers(Sql& sql);
    static void backfillLineSearch(Sql& sql);
    static void clear(Sql& sql);
    static void clearExcept(Sql& sql, const QSet<QString>& idsToKeep);

private:
    MarvoSqliteDatabase& _db;
};

}  // namespace marvo
