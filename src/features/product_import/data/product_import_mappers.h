#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/database_sqlite/daos/product_import_dao.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "features/product_import/public/product_import_entities.h"

namespace marvo {

struct ProductImportRowMapper {
    [[nodiscard]] static ProductImportEntity toEntity(const ProductImportTableData& row);
};

struct ProductImportLineRowMapper {
    [[nodiscard]] static ProductImportLineEntity toEntity(const ProductImportItemTableData& row);
};

// A catalogue product with the document's line for it (at least one present), seen from the
// document's shop: the line's texts win, stock and prices are the shop's, the supplier the first.
struct ProductImportDraftRowMapper {
    // A shop's purchase price kept in another currency than the receipt's is not offered as its.
    [[nodiscard]] static ProductImportDraftRowEntity toEntity(const ProductImportDraftRow& pair, const QString& shopId,
                                                              const ProductImportPurchase& purchase);
};

// What a received line does to its product's stock and price rows in one shop.
struct ProductImportStockMapper {
    // The stock rows with `quantity` received into the shop: total, active and imported raised
    // (absent counts as 0); a shop without a row gets one holding the quantity as all three. The
    // imported figure tells a card still waiting for its creation on the server which part of
    // its stock the receipts bring, so that the creation carries only the stock it was made with.
    [[nodiscard]] static std::vector<ProductShopStockTableData> withReceived(const ProductSnapshot& snapshot,
                                                                           const QString& shopId, double quantity);
    // The price rows with the line's prices (those it has) as the shop's; unchanged without any. A
    // purchase price the line brings is kept with the currency it was typed in, `purchaseCurrency`.
    [[nodiscard]] static std::vector<ProductShopPriceTableData> withLinePrices(const ProductSnapshot& snapshot,
                                                                             const ProductImportItemTableData& line,
                                                                             const QString& shopId,
                                                                             const QString& purchaseCurrency);
    // The snapshot with both lists replaced, every other part as it was.
    [[nodiscard]] static ProductSnapshot received(const ProductSnapshot& snapshot, const ProductImportItemTableData& line,
                                                  const QString& shopId, const QString& purchaseCurrency);
};

// Services and kits are never received into stock.
[[nodiscard]] bool isReceivableProduct(const ProductSnapshot& product);

}  // namespace marvo
