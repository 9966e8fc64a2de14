#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/product_snapshot.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The access object of the product aggregate: products and its thirteen child tables.
class ProductDao {
public:
    // Given product ids, the ones that still carry a local change not yet delivered to the server
    // (a queued create or update). Called on the database worker inside the caller's transaction,
    // so a reader of the outbound queue sees the same state as the merge.
    using PendingMutationsHook = std::function<std::set<QString>(Sql&, const std::vector<QString>& ids)>;

    explicit ProductDao(MarvoSqliteDatabase& db);

    // The hook start-up wiring installs; until then nothing is pending.
    void setPendingMutationsAmong(PendingMutationsHook hook);
    [[nodiscard]] const PendingMutationsHook& pendingMutationsAmong() const { return _pendingMutationsAmong; }
    static std::set<QString> nothingPending(Sql&, const std::vector<QString>&) { return {}; }

    // The tables every product write announces.
    [[nodiscard]] static const QStringList& tables();

    // ---- writing
    // Writes inside the caller's transaction (errors reach the caller).
    static void put(Sql& sql, const ProductSnapshot& snapshot);
    static void putAll(Sql& sql, const std::vector<ProductSnapshot>& snapshots);
    // In a transaction of its own; false (logged) when it failed, and nothing changed.
    QCoro::Task<bool> addUpdate(ProductSnapshot snapshot);
    QCoro::Task<int> deleteById(QString id);
    QCoro::Task<int> clear();
    QCoro::Task<> clearExcept(QSet<QString> keep);
    // Derived columns recomputed: lower-case search copies and visibility.
    [[nodiscard]] static ProductTableData normalised(ProductTableData row);
    // The locale-independent lower-casing shared by the stored copies and every lookup.
    [[nodiscard]] static QString lowered(const QString& text);

    // ---- server merge and reconciliation
    // One page of server products merged with the stored versions; false (logged) when not written.
    QCoro::Task<bool> addBulk(std::vector<ProductSnapshot> page);
    // Taken by a sync for its run of pages: while the handle lives, each page meets the writer's
    // page cache as the page before left it; dropping it gives the cache back
    // (MarvoSqliteDatabase::keepPageCache).
    [[nodiscard]] std::shared_ptr<void> keepCacheAcrossPages();
    // The snapshot to store for one incoming server product (stored: null when there is none).
    // nowMs: the current time.
    [[nodiscard]] static ProductSnapshot mergeFromServer(bool pending, const ProductSnapshot* stored,
                                                         const ProductSnapshot& incoming, qint64 nowMs);
    QCoro::Task<int> markDeleted(std::vector<QString> ids);
    QCoro::Task<std::vector<QString>> getReconcilableIds();
    QCoro::Task<bool> importAll(std::vector<ProductSnapshot> snapshots);

    // ---- reading
    static std::vector<ProductSnapshot> hydrate(Sql& sql, const std::vector<ProductTableData>& rows);
    static std::vector<ProductSnapshot> hydrateIds(Sql& sql, const std::vector<QString>& ids);
    static std::vector<ProductTableData> byIds(Sql& sql, const std::vector<QString>& ids);
    QCoro::Task<std::vector<ProductSnapshot>> getAll(std::vector<QString> ids);
    QCoro::Task<std::optional<ProductSnapshot>> find(QString id);
    // find, with failures logged and answered as absent.
    QCoro::Task<std::optional<ProductSnapshot>> get(QString id);
    [[nodiscard]] Stream<std::optional<ProductSnapshot>> watch(const QString& id);
    // The changed table names whenever products, product_barcodes or product_shop_stocks is written.
    [[nodiscard]] Stream<QSet<QString>> watchChanges();
    QCoro::Task<QSet<QString>> getIds();
    // The same inside the caller's transaction.
    static QSet<QString> getIds(Sql& sql);
    QCoro::Task<qint64> count();

    QCoro::Task<std::vector<ProductSnapshot>> barcodeSearch(QString code);
    QCoro::Task<std::vector<ProductSnapshot>> anyBarcodeSearch(QString code);
    QCoro::Task<std::vector<ProductSnapshot>> additionalBarcodesSearch(QString code);
    QCoro::Task<std::optional<ProductSnapshot>> getByScaleCode(qint64 scaleCode);
    QCoro::Task<std::optional<qint64>> getHighestScalePlu();
    QCoro::Task<std::optional<QString>> pairOwner(QString barcode, QString companyId, QString productId, QString sku);
    // The same inside a caller's transaction: the outbound side checks the pair and stores an
    // offline product with its queued creation in one.
    static std::optional<QString> pairOwner(Sql& sql, const QString& barcode, const QString& companyId,
                                            const QString& productId, const QString& sku);
    QCoro::Task<std::vector<QString>> getCustomFieldValues(QString customFieldId, QString companyId);
    QCoro::Task<std::vector<QString>> getUnresolvedCustomFieldValues(QString customFieldId, QString companyId);
    QCoro::Task<std::vector<QString>> getCreatedOfflineIds(QString companyId);
    QCoro::Task<std::vector<QString>> getDistinctSkus();
    QCoro::Task<std::map<QString, qint64>> countByCategories(QSet<QString> categoryIds);
    QCoro::Task<qint64> countInCategory(QString categoryId);
    QCoro::Task<std::vector<ProductSnapshot>> getCategoryProducts(QString categoryId);

private:
    // putAll without a savepoint of its own, with the stored versions of the products already read
    // in this transaction (none: read here). The write is a difference against them, so they must
    // be current.
    static void writeAll(Sql& sql, std::vector<ProductSnapshot> snapshots,
                         const std::map<QString, ProductSnapshot>* storedVersions);
    // Visible products matching the filter, by id, hydrated in one transaction.
    // Which barcodes a visible product is looked up by: a fixed choice, so no caller passes SQL.
    enum class BarcodeMatch { mainBarcode, mainOrAdditionalBarcode, additionalBarcode };
    QCoro::Task<std::vector<ProductSnapshot>> selectVisible(BarcodeMatch match, QString code);

    MarvoSqliteDatabase& _db;
    PendingMutationsHook _pendingMutationsAmong = &ProductDao::nothingPending;
};

}  // namespace marvo
