/*
 * Gives the rest of the program its access to goods receipts in SQLite, covering the paged list,
 * drafts and their lines, scanned codes, export reads and acceptance. Results that keep changing
 * come back as a Stream to subscribe to, while edits and one-off reads come back as a QCoro::Task
 * to await. Calls on a receipt name it through their document argument, so no draft is remembered
 * between calls. Everything the class depends on arrives once, through Parts, and stays in its
 * single data member.
 */
#pragma once

#include <QString>

#include <functional>

#include "core/database_sqlite/daos/product_import_dao.h"
#include "features/product_import/domain/product_import_repository.h"

namespace marvo {

// Forward declarations are enough because Parts holds these three only by reference; code that
// calls into them needs the full headers.
class Clock;
class MarvoSqliteDatabase;
class OutboundIntentService;

// The goods receipts over the local database. Holds no state of its own: the session's facts come
// from the providers, read at every call.
class ProductImportRepositoryImpl final : public ProductImportRepository {
public:
    // The three references are borrowed, so the database, the intent service and the clock must
    // outlive the repository. They also leave Parts without a default constructor or assignment.
    // Six of the providers share the type std::function<QString()>, so swapping two of them, such
    // as companyId and currentShopId, still compiles; naming the fields when filling the struct
    // guards against that.
    struct Parts {
        MarvoSqliteDatabase& db;
        OutboundIntentService& intents;
        const Clock& clock;
        // Unset is expressed by the returned text, not by a missing provider: calling an empty
        // std::function throws std::bad_function_call.
        std::function<QString()> companyId;      // "" when unset
        std::function<QString()> currentShopId;  // the device's shop, "" when unset
        std::function<QString()> userId;         // "" when unset
        std::function<int()> retailPrecision;    // decimals of retail prices
        std::function<bool()> multipleBarcodes;  // whether products are found by additional barcodes
        std::function<QString()> newId;          // a new UUID v4 text per call
        // The company's supply and retail currencies ("USD" and "UZS" when unset).
        std::function<QString()> supplyCurrency;
        std::function<QString()> retailCurrency;
    };
    explicit ProductImportRepositoryImpl(Parts parts);

    // The arguments are taken by value, so a stream that outlives the call need not refer back to
    // the caller's variables.
    [[nodiscard]] Stream<ProductImportPageEntity> watchImportPage(ProductImportListFilterEntity filter, int limit, int page,
                                                                QString search, QSet<QString> matchingShopIds) override;
    QCoro::Task<ProductImportEntity> createDraft(QString name, QString shopId) override;
    [[nodiscard]] Stream<QString> watchCurrentShopId() override;
    [[nodiscard]] Stream<std::vector<ShopEntity>> watchShops() override;
    QCoro::Task<bool> deleteDraft(QString document) override;
    QCoro::Task<QSet<QString>> getPermissions() override;

    [[nodiscard]] Stream<ProductImportDraftPageEntity> watchDraftPage(QString document, int limit, int page, QString search,
                                                                    QString shopId, std::optional<double> supplyPriceFrom,
                                                                    std::optional<double> supplyPriceTo,
                                                                    ProductImportDraftTab tab) override;
    [[nodiscard]] Stream<std::optional<ProductImportEntity>> watchImport(QString document) override;
    [[nodiscard]] Stream<std::vector<ProductImportLineEntity>> watchLines(QString document) override;
    // Same element type as watchLines, but delivered once through a task, for callers that need
    // one snapshot and no further updates.
    QCoro::Task<std::vector<ProductImportLineEntity>> readLines(QString document) override;
    // Hands back a reader instead of a vector, unlike readLines, so the caller goes through the
    // reader to get at the lines.
    QCoro::Task<ProductImportLineReader> readLinesForExport(QString document, std::optional<double> supplyPriceFrom,
                                                            std::optional<double> supplyPriceTo, std::size_t part) override;
    [[nodiscard]] Stream<std::vector<SupplierEntity>> watchSuppliers() override;

    QCoro::Task<bool> updateHeader(QString document, QString name, QString shopId) override;
    QCoro::Task<ProductImportScanEntity> addCard(QString document, QString productId) override;
    // The code comes first and the document second, here and in isUnknownCode, while addCard
    // starts with the document. All are QString, so the compiler does not catch a swapped pair.
    QCoro::Task<ProductImportScanEntity> addScannedCard(QString code, QString document) override;
    QCoro::Task<bool> isUnknownCode(QString code, QString document) override;
    QCoro::Task<bool> putLine(QString document, double quantity, std::optional<double> retailPrice,
                              ProductImportDraftRowEntity row, std::optional<QString> supplierId,
                              std::optional<double> supplyPrice) override;
    // A line is addressed by document and product together in the changeLine methods and
    // deleteLine; no separate line id is passed.
    QCoro::Task<bool> changeLineQuantity(QString document, double quantity, QString productId) override;
    // An empty optional is distinct from a price of 0, and the sheet export keeps them apart too:
    // no price gives an empty cell, 0 gives a number.
    QCoro::Task<bool> changeLineSupplyPrice(QString document, QString productId, std::optional<double> price) override;
    QCoro::Task<bool> changeLineRetailPrice(QString document, QString productId, std::optional<double> price) override;
    QCoro::Task<bool> changeLineSupplier(QString document, QString productId, std::optional<QString> supplierId) override;
    QCoro::Task<bool> deleteLine(QString document, QString productId) override;
    QCoro::Task<bool> applySupplyPriceToLines(QString document, std::optional<double> price) override;
    QCoro::Task<bool> applyRetailPriceToLines(QString document, std::optional<double> price) override;
    QCoro::Task<bool> applyMarkupToLines(QString document, double percent) override;
    QCoro::Task<bool> applySupplierToLines(QString document, std::optional<QString> supplierId) override;

    QCoro::Task<bool> acceptDraft(QString document) override;
    QCoro::Task<std::vector<ProductSnapshot>> readPriceTagProducts(QString document) override;
    QCoro::Task<ProductImportColumns> getHiddenColumns() override;
    QCoro::Task<> saveHiddenColumns(ProductImportColumns columns) override;

    // The store's list query for a request of the list: the "to" day ends at the next local
    // midnight (23 or 25 hours later on a daylight-saving day).
    [[nodiscard]] static ProductImportListQuery listQueryOf(const QString& companyId,
                                                            const ProductImportListFilterEntity& filter, int limit,
                                                            int page, const QString& search,
                                                            const QSet<QString>& matchingShopIds);

private:
    // Returns a vector because the result type has to allow for no match, one match or several
    // products under one code.
    QCoro::Task<std::vector<ProductSnapshot>> findByCode(QString code);

    // Returns a plain value and not a task, so the currency rates have to be loaded before the
    // call and passed in.
    [[nodiscard]] ProductImportPurchase purchaseOf(const std::vector<CurrencyRateSnapshot>& rates) const;
    Parts _p;
};

}  // namespace marvo
