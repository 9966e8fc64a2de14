#include "features/sync_engine/outbound_sync/data/mappers/product_import_request_mapper.h"

#include <cmath>

namespace marvo {
namespace {

OutboundError invalid(const QString& message) {
    return OutboundError{OutboundFailureClass::terminal, QStringLiteral("local_validation"), message, std::nullopt, std::nullopt};
}

QString trimmed(const std::optional<QString>& v) { return v.value_or(QString()).trimmed(); }

// The stock the card was made with in its shop: the total less what accepted goods receipts
// brought (they reach the back office through their own delivery, so sending them with the
// creation as well would book them twice). A card made without stock and filled by a receipt is
// created with 0; a total below what the receipts brought, or no stock at all, is no stock.
std::optional<double> createdStock(const ProductShopStockTableData& row) {
    if (!row.totalMeasurementValue) return std::nullopt;
    const double total = *row.totalMeasurementValue;
    const double received = row.totalImportedMeasurementValue.value_or(0);
    if (received <= 0) return total > 0 ? std::optional<double>(total) : std::nullopt;
    // Quantities carry at most a few decimals: the difference is read to a millionth.
    const double created = std::round((total - received) * 1e6) / 1e6;
    if (!std::isfinite(created) || created < 0) return std::nullopt;
    return created;
}

}  // namespace

std::variant<OutboundError, product_import::ProductImportItemDto> ProductImportRequestMapper::toProductImportItem(
    const ProductSnapshot& snapshot, const QString& importItemId) {
    const ProductTableData& p = snapshot.product();
    if (p.id.isEmpty()) return invalid(QStringLiteral("the product has no id"));
    if (trimmed(p.name).isEmpty() || trimmed(p.sku).isEmpty() || trimmed(p.barcode).isEmpty())
        return invalid(QStringLiteral("name, SKU and barcode are all required for an offline product"));
    const QString type = p.productTypeId.value_or(QString());
    std::optional<double> stock;
    if (type == QLatin1String(serviceTypeId)) {
        stock = 1;
    } else if (type == QLatin1String(stockedTypeId)) {
        const QString shop = p.outboundShopId.value_or(QString());
        if (!shop.isEmpty()) {
            for (const auto& row : snapshot.shopStocks()) {
                if (row.shopId != shop) continue;
                stock = createdStock(row);
                break;
            }
        }
        if (!stock)
            return invalid(QStringLiteral("no positive initial stock for shop %1 — the import will not guess one").arg(shop));
    } else {
        return invalid(QStringLiteral("product type %1 cannot be created offline").arg(type));
    }

    product_import::ProductImportItemDto line;
    line.importItemId = importItemId;
    line.id = p.id;
    line.operation = QStringLiteral("create");
    line.productTypeId = p.productTypeId;
    line.name = trimmed(p.name);
    line.sku = trimmed(p.sku);
    line.barcode = trimmed(p.barcode);
    line.description = p.description.value_or(QString());
    line.brandId = p.brandId.value_or(QString());
    for (const auto& link : snapshot.categories())
        if (link.categoryId && !link.categoryId->isEmpty()) line.categoryIds.push_back(*link.categoryId);
    if (line.categoryIds.empty() && p.categoryId && !p.categoryId->isEmpty()) line.categoryIds.push_back(*p.categoryId);
    line.measurementUnitId = p.measurementUnitId.value_or(QString());
    QString supplier = p.supplierId.value_or(QString());
    if (supplier.isEmpty())
        for (const auto& s : snapshot.suppliers())
            if (!s.supplierId.isEmpty()) {
                supplier = s.supplierId;
                break;
            }
    line.supplierId = supplier;
    line.supplyPrice = Num(p.supplyPrice.value_or(0));
    line.retailPrice = Num(p.retailPrice.value_or(0));
    double wholesale = 0;
    for (const auto& price : snapshot.shopPrices()) {
        if (!price.wholesalePrice) continue;
        if (p.outboundShopId && price.shopId != p.outboundShopId) continue;
        wholesale = *price.wholesalePrice;
        break;
    }
    line.wholesalePrice = Num(wholesale);
    line.freePrice = p.freePrice.value_or(false);
    line.measurementValue = Num(*stock);
    for (const auto& f : snapshot.customFields())
        if (f.customFieldId && !f.customFieldId->isEmpty() && !trimmed(f.customFieldValue).isEmpty())
            line.productCustomFields.push_back({f.customFieldId, f.customFieldValue});
    return line;
}

}  // namespace marvo
