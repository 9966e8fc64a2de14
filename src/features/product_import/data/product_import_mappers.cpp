/*
 * Turns stored receipt rows into the entities the screens show, and works out the stock and price
 * rows a product has once a receipt's line is received. The first half only reads: a catalogue
 * product and the document's line for it are laid over each other into one row. The second half
 * builds new row lists from a ProductSnapshot and leaves the snapshot it was given as it was, so
 * receiving several lines of one product means passing each result on to the next call.
 */
#include "features/product_import/data/product_import_mappers.h"

#include "core/database_sqlite/models/purchase_price_currency.h"

namespace marvo {

ProductImportEntity ProductImportRowMapper::toEntity(const ProductImportTableData& row) {
    // The values meet the entity's fields by position, so a field added or moved there has to be
    // added or moved here too.
    return {row.id,
            row.number,
            row.shopId,
            row.name,
            productImportStatusOf(row.status),
            row.createdByUserId,
            row.createdByName,
            row.createdAt,
            row.updatedAt,
            row.serverConfirmedAtMs,
            row.localRevision};
}

ProductImportLineEntity ProductImportLineRowMapper::toEntity(const ProductImportItemTableData& row) {
    return {row.id,          row.productId, row.measurementValue, row.supplyPrice,       row.retailPrice,
            row.supplierId,  row.productName, row.sku,            row.barcode,           row.measurementUnitId,
            row.measurementUnitName};
}

ProductImportDraftRowEntity ProductImportDraftRowMapper::toEntity(const ProductImportDraftRow& pair, const QString& shopId,
                                                                  const ProductImportPurchase& purchase) {
    ProductImportDraftRowEntity out;
    out.purchase = purchase;
    const ProductTableData* product = pair.product ? &pair.product->product() : nullptr;
    const auto& line = pair.line;
    out.productId = line ? line->productId : (product ? product->id : QString());
    // A line's text wins even when it is empty; the product's text is used only when there is no
    // line at all.
    const auto text = [&](const QString* fromLine, const std::optional<QString>* fromProduct) {
        if (fromLine) return *fromLine;
        if (fromProduct && *fromProduct) return **fromProduct;
        return QString();
    };
    out.name = text(line ? &line->productName : nullptr, product ? &product->name : nullptr);
    out.sku = text(line ? &line->sku : nullptr, product ? &product->sku : nullptr);
    out.barcode = text(line ? &line->barcode : nullptr, product ? &product->barcode : nullptr);
    out.imageUrl = product ? product->mainImageUrl.value_or(QString()) : QString();
    out.measurementUnitId = line ? line->measurementUnitId : std::nullopt;
    out.measurementUnitName = line ? line->measurementUnitName : std::nullopt;
    if (product) {
        // The unit's id and name fall back to the product's separately, so a line holding only one
        // of them gets the other from the card.
        if (!out.measurementUnitId) out.measurementUnitId = product->measurementUnitId;
        if (!out.measurementUnitName) out.measurementUnitName = product->measurementUnitName;
        for (const auto& stock : pair.product->shopStocks())
            if (stock.shopId == shopId) {
                out.stock = stock.totalActiveMeasurementValue.value_or(0.0);
                break;
            }
        // The card's own prices come first; the shop's price row, when there is one, then
        // overrides them.
        out.supplyPrice = product->supplyPrice;
        out.retailPrice = product->retailPrice;
        for (const auto& price : pair.product->shopPrices())
            if (price.shopId == shopId) {
                // A shop row in another currency clears the purchase price altogether, the card's
                // own included: for a receipt in USD and a row kept in UZS, a card price of 10 is
                // not offered either. The retail price is still taken from that row.
                if (purchasePriceCurrency(price.supplyCurrency, purchase.currency) != purchase.currency)
                    out.supplyPrice = std::nullopt;
                else if (price.supplyPrice)
                    out.supplyPrice = price.supplyPrice;
                if (price.retailPrice) out.retailPrice = price.retailPrice;
                break;
            }
        if (!pair.product->suppliers().empty()) {
            out.supplierId = pair.product->suppliers().front().supplierId;
            out.supplierName = pair.product->suppliers().front().name;
        }
    }
    // An absent `line` tells the repository's putLine that the product was not on the document
    // when the row was read.
    if (line) out.line = ProductImportLineRowMapper::toEntity(*line);
    return out;
}

std::vector<ProductShopStockTableData> ProductImportStockMapper::withReceived(const ProductSnapshot& snapshot,
                                                                              const QString& shopId, double quantity) {
    std::vector<ProductShopStockTableData> rows = snapshot.shopStocks();
    for (auto& row : rows)
        if (row.shopId == shopId) {
            // Each figure grows from its own value: active 5 and imported absent, with 3 received,
            // become 8 and 3.
            row.totalActiveMeasurementValue = row.totalActiveMeasurementValue.value_or(0.0) + quantity;
            row.totalMeasurementValue = row.totalMeasurementValue.value_or(0.0) + quantity;
            row.totalImportedMeasurementValue = row.totalImportedMeasurementValue.value_or(0.0) + quantity;
            return rows;
        }
    ProductShopStockTableData added;
    added.productId = snapshot.product().id;
    added.shopId = shopId;
    added.smallLeftMeasurementValue = 0.0;
    added.hasTrigger = false;
    added.totalActiveMeasurementValue = quantity;
    added.totalMeasurementValue = quantity;
    added.totalImportedMeasurementValue = quantity;
    rows.push_back(added);
    return rows;
}

std::vector<ProductShopPriceTableData> ProductImportStockMapper::withLinePrices(const ProductSnapshot& snapshot,
                                                                                const ProductImportItemTableData& line,
                                                                                const QString& shopId,
                                                                                const QString& purchaseCurrency) {
    // Without this return a shop that has no price row would be given one holding no price.
    if (!line.supplyPrice && !line.retailPrice) return snapshot.shopPrices();
    std::vector<ProductShopPriceTableData> rows = snapshot.shopPrices();
    for (auto& row : rows)
        if (row.shopId == shopId) {
            if (line.supplyPrice) {
                row.supplyPrice = line.supplyPrice;
                // The currency changes together with the price; a new price left beside an older
                // currency would be read as an amount of that currency.
                row.supplyCurrency = purchaseCurrency;
            }
            if (line.retailPrice) row.retailPrice = line.retailPrice;
            return rows;
        }
    ProductShopPriceTableData added;
    added.productId = snapshot.product().id;
    added.shopId = shopId;
    added.supplyPrice = line.supplyPrice;
    // A row that brings only a retail price names no purchase currency, as there is no purchase
    // price for it to describe.
    if (line.supplyPrice) added.supplyCurrency = purchaseCurrency;
    added.retailPrice = line.retailPrice;
    rows.push_back(added);
    return rows;
}

ProductSnapshot ProductImportStockMapper::received(const ProductSnapshot& s, const ProductImportItemTableData& line,
                                                   const QString& shopId, const QString& purchaseCurrency) {
    // Both new lists are worked out from the same `s`, and the other parts go through in the
    // constructor's order, which has to be kept.
    return ProductSnapshot(s.product(), s.barcodes(), withReceived(s, shopId, line.measurementValue),
                           withLinePrices(s, line, shopId, purchaseCurrency), s.currencyPrices(), s.promos(), s.promoShops(), s.categories(),
                           s.categoryParentIds(), s.suppliers(), s.customFields(), s.setProducts(), s.productAttributes(),
                           s.productSupplierStock());
}

bool isReceivableProduct(const ProductSnapshot& product) {
    const QString type = product.product().productTypeId.value_or(QString());
    return type != QLatin1String(productImportServiceTypeId) && type != QLatin1String(productImportKitTypeId);
}

}  // namespace marvo
