#pragma once

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "features/product_import/domain/product_import_line_reader.h"
#include "features/product_import/public/product_import_entities.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

// The goods-receipt data side of the list and the document page, over the local database only.
// Every write acts on drafts: true when done, false when refused (the document is missing or no
// longer a draft), and nothing is written then. Database errors travel to the caller; an
// operation that writes several rows writes all of them or none. `document` is a document's id.
class ProductImportRepository {
public:
    virtual ~ProductImportRepository() = default;

    // ---- the list
    // The page of documents matching the filter and the search (name, number, or one of the
    // shops the search names), newest first, again after every change of documents or lines.
    [[nodiscard]] virtual Stream<ProductImportPageEntity> watchImportPage(ProductImportListFilterEntity filter, int limit,
                                                                        int page, QString search,
                                                                        QSet<QString> matchingShopIds) = 0;
    // A new draft of the signed-in user, numbered after the company's highest number.
    virtual QCoro::Task<ProductImportEntity> createDraft(QString name, QString shopId) = 0;
    // The shop the signed-in user works in ("" when none), without repeats.
    [[nodiscard]] virtual Stream<QString> watchCurrentShopId() = 0;
    [[nodiscard]] virtual Stream<std::vector<ShopEntity>> watchShops() = 0;
    // True only when a draft was deleted (its lines go with it); an accepted document stays.
    virtual QCoro::Task<bool> deleteDraft(QString document) = 0;
    // Slugs of the signed-in user's active permissions.
    virtual QCoro::Task<QSet<QString>> getPermissions() = 0;

    // ---- the document
    // One page of rows: on `all` the catalogue's receivable products matching the search by name,
    // each with its line; on `toImport` the lines above 0 matching the search and the supply-price
    // bounds (inclusive). `shopId` is the document's shop (its stock and prices are shown).
    [[nodiscard]] virtual Stream<ProductImportDraftPageEntity> watchDraftPage(QString document, int limit, int page,
                                                                            QString search, QString shopId,
                                                                            std::optional<double> supplyPriceFrom,
                                                                            std::optional<double> supplyPriceTo,
                                                                            ProductImportDraftTab tab) = 0;
    // The header, absent once the document is gone.
    [[nodiscard]] virtual Stream<std::optional<ProductImportEntity>> watchImport(QString document) = 0;
    // The lines in the order they were first inserted.
    [[nodiscard]] virtual Stream<std::vector<ProductImportLineEntity>> watchLines(QString document) = 0;
    virtual QCoro::Task<std::vector<ProductImportLineEntity>> readLines(QString document) = 0;
    // The lines the document's export writes: those above 0 and, with a supply-price bound, those
    // whose supply price lies within the bounds (inclusive; a line without one is left out then),
    // in line order. Their list is read once, then `part` lines at a time as they are asked for.
    virtual QCoro::Task<ProductImportLineReader> readLinesForExport(QString document, std::optional<double> supplyPriceFrom,
                                                                    std::optional<double> supplyPriceTo,
                                                                    std::size_t part) = 0;
    [[nodiscard]] virtual Stream<std::vector<SupplierEntity>> watchSuppliers() = 0;

    virtual QCoro::Task<bool> updateHeader(QString document, QString name, QString shopId) = 0;
    // One unit of the product (by id, or by the scanned code) added to its line, or a new line of 1
    // with the shop's catalogue prices and the product's first supplier.
    virtual QCoro::Task<ProductImportScanEntity> addCard(QString document, QString productId) = 0;
    virtual QCoro::Task<ProductImportScanEntity> addScannedCard(QString code, QString document) = 0;
    // True when no product has the code as barcode and no catalogue product matches it as search.
    virtual QCoro::Task<bool> isUnknownCode(QString code, QString document) = 0;
    // The row's line as edited. When the row had no line but one appeared since (a scan), only the
    // values that differ from the row's catalogue values are written into it.
    virtual QCoro::Task<bool> putLine(QString document, double quantity, std::optional<double> retailPrice,
                                      ProductImportDraftRowEntity row, std::optional<QString> supplierId,
                                      std::optional<double> supplyPrice) = 0;
    virtual QCoro::Task<bool> changeLineQuantity(QString document, double quantity, QString productId) = 0;
    virtual QCoro::Task<bool> changeLineSupplyPrice(QString document, QString productId, std::optional<double> price) = 0;
    virtual QCoro::Task<bool> changeLineRetailPrice(QString document, QString productId, std::optional<double> price) = 0;
    virtual QCoro::Task<bool> changeLineSupplier(QString document, QString productId, std::optional<QString> supplierId) = 0;
    // True for any draft, also when it had no line of the product.
    virtual QCoro::Task<bool> deleteLine(QString document, QString productId) = 0;
    // The same value into every line; false also when the document has no lines.
    virtual QCoro::Task<bool> applySupplyPriceToLines(QString document, std::optional<double> price) = 0;
    virtual QCoro::Task<bool> applyRetailPriceToLines(QString document, std::optional<double> price) = 0;
    // Retail = supply × (1 + percent / 100) rounded to the retail precision, on every line with a
    // supply price; false also when no line has one.
    virtual QCoro::Task<bool> applyMarkupToLines(QString document, double percent) = 0;
    virtual QCoro::Task<bool> applySupplierToLines(QString document, std::optional<QString> supplierId) = 0;

    // In one transaction: the draft becomes accepted (lines of 0 or less dropped), every line's
    // quantity raises the total and active stock of its product in the document's shop, the lines'
    // prices become that shop's prices, and the document's delivery to the server is queued. False
    // when refused (missing, not a draft, no line above 0): nothing changed. Any failure rolls
    // everything back and is thrown on.
    virtual QCoro::Task<bool> acceptDraft(QString document) = 0;

    // The catalogue cards of the lines above 0 whose product is still stored, in line order: what
    // the price tags of the document print (the session maps them to price-tag products).
    virtual QCoro::Task<std::vector<ProductSnapshot>> readPriceTagProducts(QString document) = 0;

    // The columns hidden on this device for the current company and shop.
    virtual QCoro::Task<ProductImportColumns> getHiddenColumns() = 0;
    virtual QCoro::Task<> saveHiddenColumns(ProductImportColumns columns) = 0;
};

}  // namespace marvo
