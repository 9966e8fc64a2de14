#include "core/database_sqlite/models/product_snapshot.h"

#include <QStringList>

namespace marvo {

namespace {

QString text(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
QString text(const std::optional<bool>& v) {
    return v ? (*v ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
}

template <typename Row>
QString listText(const std::vector<Row>& rows) {
    QStringList parts;
    for (const auto& r : rows) parts << toText(r);
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

}  // namespace

QString ProductMeasurementUnitRecord::toString() const {
    return QStringLiteral("ProductMeasurementUnitRecord(id: %1, name: %2, companyId: %3, shortName: %4, precision: %5, "
                          "isDefault: %6)")
        .arg(text(id), text(name), text(companyId), text(shortName), text(precision), text(isDefault));
}

QString ProductArchivedByRecord::toString() const {
    return QStringLiteral("ProductArchivedByRecord(id: %1, name: %2)").arg(text(id), text(name));
}

ProductSnapshot::ProductSnapshot(ProductTableData product, std::vector<ProductBarcodeTableData> barcodes,
                                 std::vector<ProductShopStockTableData> shopStocks,
                                 std::vector<ProductShopPriceTableData> shopPrices,
                                 std::vector<ProductCurrencyPriceTableData> currencyPrices,
                                 std::vector<ProductPromoTableData> promos,
                                 std::vector<ProductPromoShopTableData> promoShops,
                                 std::vector<ProductCategoryLinkTableData> categories,
                                 std::vector<ProductCategoryParentIdTableData> categoryParentIds,
                                 std::vector<ProductSupplierTableData> suppliers,
                                 std::vector<ProductCustomFieldTableData> customFields,
                                 std::vector<ProductSetProductTableData> setProducts,
                                 std::vector<ProductAttributeTableData> productAttributes,
                                 std::vector<ProductSupplierStockTableData> productSupplierStock)
    : _product(std::move(product)), _barcodes(std::move(barcodes)), _shopStocks(std::move(shopStocks)),
      _shopPrices(std::move(shopPrices)), _currencyPrices(std::move(currencyPrices)), _promos(std::move(promos)),
      _promoShops(std::move(promoShops)), _categories(std::move(categories)),
      _categoryParentIds(std::move(categoryParentIds)), _suppliers(std::move(suppliers)),
      _customFields(std::move(customFields)), _setProducts(std::move(setProducts)),
      _productAttributes(std::move(productAttributes)), _productSupplierStock(std::move(productSupplierStock)) {}

ProductSnapshot ProductSnapshot::withProduct(ProductTableData product) const {
    ProductSnapshot copy = *this;
    copy._product = std::move(product);
    return copy;
}
ProductSnapshot ProductSnapshot::withBarcodes(std::vector<ProductBarcodeTableData> rows) const {
    ProductSnapshot copy = *this;
    copy._barcodes = std::move(rows);
    return copy;
}
ProductSnapshot ProductSnapshot::withShopStocks(std::vector<ProductShopStockTableData> rows) const {
    ProductSnapshot copy = *this;
    copy._shopStocks = std::move(rows);
    return copy;
}
ProductSnapshot ProductSnapshot::withProductSupplierStock(std::vector<ProductSupplierStockTableData> rows) const {
    ProductSnapshot copy = *this;
    copy._productSupplierStock = std::move(rows);
    return copy;
}

std::optional<ProductMeasurementUnitRecord> ProductSnapshot::measurementUnit() const {
    const auto& p = _product;
    if (!p.measurementUnitId && !p.measurementUnitName && !p.measurementUnitCompanyId && !p.measurementUnitShortName &&
        !p.measurementUnitPrecision && !p.measurementUnitIsDefault)
        return std::nullopt;
    return ProductMeasurementUnitRecord{p.measurementUnitId,        p.measurementUnitName,      p.measurementUnitCompanyId,
                                        p.measurementUnitShortName, p.measurementUnitPrecision, p.measurementUnitIsDefault};
}

std::optional<ProductArchivedByRecord> ProductSnapshot::archivedBy() const {
    if (!_product.archivedById && !_product.archivedByName) return std::nullopt;
    return ProductArchivedByRecord{_product.archivedById, _product.archivedByName};
}

std::vector<QString> ProductSnapshot::additionalBarcodes() const {
    std::vector<QString> out;
    for (const auto& b : _barcodes) out.push_back(b.barcode);
    return out;
}

std::vector<QString> ProductSnapshot::supplierIds() const {
    std::vector<QString> out;
    for (const auto& s : _suppliers) out.push_back(s.supplierId);
    return out;
}

ProductSnapshot ProductSnapshot::mapShopStock(
    const std::optional<QString>& shopId,
    const std::function<ProductShopStockTableData(const ProductShopStockTableData&)>& transform) const {
    std::vector<ProductShopStockTableData> rows;
    rows.reserve(_shopStocks.size());
    for (const auto& row : _shopStocks) rows.push_back(row.shopId == shopId ? transform(row) : row);
    return withShopStocks(std::move(rows));
}

std::vector<ProductCurrencyPriceTableData> ProductSnapshot::currencyPricesOf(const ProductShopPriceTableData& price) const {
    std::vector<ProductCurrencyPriceTableData> out;
    for (const auto& r : _currencyPrices)
        if (r.shopId == price.shopId) out.push_back(r);
    return out;
}

std::vector<ProductPromoTableData> ProductSnapshot::promosOf(const ProductShopPriceTableData& price) const {
    std::vector<ProductPromoTableData> out;
    for (const auto& r : _promos)
        if (r.shopId == price.shopId) out.push_back(r);
    return out;
}

std::vector<ProductPromoShopTableData> ProductSnapshot::promoShopsOf(const ProductPromoTableData& promo) const {
    std::vector<ProductPromoShopTableData> out;
    for (const auto& r : _promoShops)
        if (r.shopId == promo.shopId && r.promoId == promo.promoId) out.push_back(r);
    return out;
}

std::vector<QString> ProductSnapshot::allParentIdsOf(const ProductCategoryLinkTableData& link) const {
    std::vector<QString> out;
    for (const auto& r : _categoryParentIds)
        if (r.categoryId == link.categoryId) out.push_back(r.parentId);
    return out;
}

QString ProductSnapshot::toString() const {
    return QStringLiteral("ProductSnapshot(product: ") + toText(_product) + QStringLiteral(", barcodes: ") +
           listText(_barcodes) + QStringLiteral(", shopStocks: ") + listText(_shopStocks) +
           QStringLiteral(", shopPrices: ") + listText(_shopPrices) + QStringLiteral(", currencyPrices: ") +
           listText(_currencyPrices) + QStringLiteral(", promos: ") + listText(_promos) +
           QStringLiteral(", promoShops: ") + listText(_promoShops) + QStringLiteral(", categories: ") +
           listText(_categories) + QStringLiteral(", categoryParentIds: ") + listText(_categoryParentIds) +
           QStringLiteral(", suppliers: ") + listText(_suppliers) + QStringLiteral(", customFields: ") +
           listText(_customFields) + QStringLiteral(", setProducts: ") + listText(_setProducts) +
           QStringLiteral(", productAttributes: ") + listText(_productAttributes) +
           QStringLiteral(", productSupplierStock: ") + listText(_productSupplierStock) + u')';
}

// Equal snapshots have equal text forms (every field of every row appears in it), so hashing the
// text keeps hash and equality in step.
std::size_t ProductSnapshot::hash() const { return qHash(toString()); }

}  // namespace marvo
