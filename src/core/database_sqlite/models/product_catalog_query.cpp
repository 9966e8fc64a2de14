#include "core/database_sqlite/models/product_catalog_query.h"

#include <QStringList>

#include "core/database_sqlite/sql_value_types.h"

namespace marvo {

namespace {

QString text(const std::optional<double>& v) { return v ? shortestDoubleText(*v) : QStringLiteral("null"); }
QString text(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
QString text(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }
QString text(const std::optional<bool>& v) {
    return v ? (*v ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
}
QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString text(const std::vector<QString>& v) {
    return u'[' + QStringList(v.begin(), v.end()).join(QStringLiteral(", ")) + u']';
}
QString text(const std::optional<ProductPriceRange>& v) { return v ? v->toString() : QStringLiteral("null"); }

constexpr const char* orderNames[] = {"createdAt", "name", "sku", "barcode", "brandName", "description"};
constexpr const char* orderColumns[] = {"p.created_at", "p.name", "p.sku", "p.barcode", "p.brand_name", "p.description"};

}  // namespace

QString ProductPriceRange::toString() const {
    return QStringLiteral("ProductPriceRange(minPrice: %1, maxPrice: %2)").arg(text(minPrice), text(maxPrice));
}

QString toString(ProductCatalogOrder order) {
    return QStringLiteral("ProductCatalogOrder.") + QLatin1String(orderNames[static_cast<int>(order)]);
}

QString sortColumnOf(ProductCatalogOrder order) { return QLatin1String(orderColumns[static_cast<int>(order)]); }

QString ProductCatalogQuery::toString() const {
    QStringList f;
    f << QStringLiteral("search: ") + search << QStringLiteral("stockShopIds: ") + text(stockShopIds)
      << QStringLiteral("currentShopId: ") + text(currentShopId) << QStringLiteral("priceShopIds: ") + text(priceShopIds)
      << QStringLiteral("supplyPrice: ") + text(supplyPrice) << QStringLiteral("retailPrice: ") + text(retailPrice)
      << QStringLiteral("wholesalePrice: ") + text(wholesalePrice) << QStringLiteral("brandIds: ") + text(brandIds)
      << QStringLiteral("categoryIds: ") + text(categoryIds) << QStringLiteral("supplierIds: ") + text(supplierIds)
      << QStringLiteral("skuIds: ") + text(skuIds) << QStringLiteral("measurementUnitIds: ") + text(measurementUnitIds)
      << QStringLiteral("lineInImportId: ") + text(lineInImportId)
      << QStringLiteral("lineSupplyPrice: ") + text(lineSupplyPrice)
      << QStringLiteral("excludedProductTypeIds: ") + text(excludedProductTypeIds)
      << QStringLiteral("showFreePrice: ") + text(showFreePrice) << QStringLiteral("scalableOnly: ") + text(scalableOnly)
      << QStringLiteral("order: ") + marvo::toString(order) << QStringLiteral("descending: ") + text(descending)
      << QStringLiteral("offset: ") + text(offset) << QStringLiteral("limit: ") + text(limit);
    return QStringLiteral("ProductCatalogQuery(") + f.join(QStringLiteral(", ")) + u')';
}

}  // namespace marvo
