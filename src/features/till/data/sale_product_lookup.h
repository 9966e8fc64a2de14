#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "features/till/public/sale_order_entity.h"
#include "features/till/public/till_values.h"
#include "shared/domain/application_entity.h"

namespace marvo {

class LocalStorage;
class MarvoSqliteDatabase;
class ProductSnapshot;

// Product lookup for the sale, from the local catalogue only.
class SaleProductLookup {
public:
    SaleProductLookup(MarvoSqliteDatabase& db, LocalStorage& storage);

    // Main-barcode hits in the standard mapping, no stock rule.
    QCoro::Task<std::vector<SaleProductEntity>> getByBarcode(QString code, std::optional<QString> shopId);
    // Main barcode or (with multiple barcodes enabled) any additional one, standard mapping.
    QCoro::Task<std::vector<SaleProductEntity>> getByAnyBarcode(QString code, std::optional<QString> shopId);
    // Main-barcode / additional-barcode hits after the stock rule, with the order's line.
    QCoro::Task<BarcodeSearchResult> searchByBarcode(QString code, QString orderId, std::optional<QString> shopId);
    QCoro::Task<BarcodeSearchResult> searchByAdditionalBarcode(QString code, QString orderId,
                                                              std::optional<QString> shopId);
    // The weighed product of a scale code with the barcode's quantity; nothing on any failure.
    QCoro::Task<BarcodeSearchResult> searchByScaleCode(QString orderId, qint64 scaleCode, double quantity,
                                                      std::optional<QString> shopId);

    // The scales integration's catalogue record; an inactive record when the catalogue has none.
    QCoro::Task<ApplicationEntity> getApplication(QString applicationId);

    // One page of the text search (pages count from 1) and the number of matches; standard
    // mapping. Any failure is logged and answered as no match.
    struct SearchPage {
        qint64 total = 0;
        std::vector<SaleProductEntity> products;
        bool operator==(const SearchPage&) const = default;
    };
    QCoro::Task<SearchPage> searchProducts(qint64 page, QString query, qint64 limit, std::optional<QString> shopId,
                                           bool includeOutOfStock);
    // The same search, but a failure of the store reaches the caller (the sale screen tells it
    // from "no match").
    QCoro::Task<SearchPage> searchProductsOrThrow(qint64 page, QString query, qint64 limit,
                                                  std::optional<QString> shopId, bool includeOutOfStock);

    [[nodiscard]] static SaleProductEntity stockRuleMapping(const ProductSnapshot& product,
                                                            const std::optional<QString>& shopId);

private:
    QCoro::Task<BarcodeSearchResult> withStockRule(QString orderId, std::vector<ProductSnapshot> found,
                                                   std::optional<QString> shopId);

    MarvoSqliteDatabase& _db;
    LocalStorage& _storage;
};

}  // namespace marvo
