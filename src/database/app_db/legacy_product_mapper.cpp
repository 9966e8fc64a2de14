#include "database/app_db/legacy_product_mapper.h"

#include "database/app_db/legacy_mapping.h"

#include "core/async/clock.h"

namespace marvo {

namespace {

template <class L, class F>
void walk(const std::optional<std::vector<L>>& list, F f) {
    if (!list) return;
    for (const auto& e : *list) f(e);
}

}  // namespace

ProductSnapshot IsarProductTableMapper::toSqliteSnapshot(const legacy::IsarProduct& product) {
    return toSqliteSnapshot(product, Clock::instance().nowMs());
}

ProductSnapshot IsarProductTableMapper::toSqliteSnapshot(const legacy::IsarProduct& p, qint64 nowMs) {
    const QString id = p.id.value_or(QString());
    // A card from the server, or one made here whose creation the server has accepted.
    const bool confirmed = !p.createdOffline.value_or(false) || p.outboundSyncState == legacy::OutboundProductSyncState::synced;

    ProductTableData row;
    row.id = id;
    if (confirmed) row.serverConfirmedAtMs = nowMs;
    row.parentId = p.parentId;
    row.companyId = p.companyId;
    row.categoryId = p.categoryId;
    row.isVariative = p.isVariative;
    row.name = p.name;
    row.baseName = p.baseName;
    row.sku = p.sku;
    row.mainImageUrl = p.mainImageUrl;
    row.barcode = p.barcode;
    row.retailPrice = p.retailPrice;
    row.supplyPrice = p.supplyPrice;
    row.description = p.description;
    row.measurementType = p.measurementType;
    if (const auto& u = p.measurementUnit) {
        row.measurementUnitId = u->id;
        row.measurementUnitName = u->name;
        row.measurementUnitCompanyId = u->companyId;
        row.measurementUnitShortName = u->shortName;
        row.measurementUnitPrecision = u->precision;
        row.measurementUnitIsDefault = u->isDefault;
    }
    row.supplierId = p.supplierId;
    row.productTypeId = p.productTypeId;
    row.createdAt = p.createdAt;
    row.updatedAt = p.updatedAt;
    row.isMarked = p.isMarked;
    row.brandId = p.brandId;
    row.brandName = p.brandName;
    row.stocktakingIsAdded = p.stocktakingIsAdded;
    row.variationId = p.variationId;
    row.isArchived = p.isArchived;
    row.freePrice = p.freePrice;
    row.minPrice = p.minPrice;
    row.maxPrice = p.maxPrice;
    row.archivedAt = p.archivedAt;
    if (const auto& a = p.archivedBy) {
        row.archivedById = a->id;
        row.archivedByName = a->name;
    }
    row.deleted = p.deleted;
    row.isVisible = false;  // the product store decides when it writes the row
    row.isScalable = p.isScalable;
    row.scaleCode = p.scaleCode;
    row.scalePlu = p.scalePlu;
    if (const auto& t = p.prices) {
        row.totalSupplyPrice = t->totalSupplyPrice;
        row.totalRetailPrice = t->totalRetailPrice;
        row.totalActiveSupplyPrice = t->totalActiveSupplyPrice;
        row.totalActiveRetailPrice = t->totalActiveRetailPrice;
        row.totalInactiveSupplyPrice = t->totalInactiveSupplyPrice;
        row.totalInactiveRetailPrice = t->totalInactiveRetailPrice;
    }
    if (const auto& m = p.measurementValues) {
        row.totalMeasurementValue = m->totalMeasurementValue;
        row.totalActiveMeasurementValue = m->totalActiveMeasurementValue;
        row.totalInactiveMeasurementValue = m->totalInactiveMeasurementValue;
    }
    row.createdOffline = p.createdOffline;
    row.outboundShopId = p.outboundShopId;
    row.localRevision = p.outboundRevision.value_or(0);
    row.outboundProfitMargin = p.outboundProfitMargin;
    row.outboundPluGenerated = p.outboundPluGenerated;

    std::vector<ProductBarcodeTableData> barcodes;
    walk(p.additionalBarcodes, [&](const QString& b) { barcodes.push_back({id, b, QString()}); });

    std::vector<ProductShopStockTableData> stocks;
    walk(p.shopMeasurementValues, [&](const legacy::ShopMeasurementValue& v) {
        ProductShopStockTableData r;
        r.productId = id;
        r.shopId = v.shopId;
        legacy_mapping::copyShopMeasurementValue(v, r);
        stocks.push_back(std::move(r));
    });

    std::vector<ProductShopPriceTableData> prices;
    std::vector<ProductCurrencyPriceTableData> currencyPrices;
    std::vector<ProductPromoTableData> promos;
    std::vector<ProductPromoShopTableData> promoShops;
    walk(p.shopPrices, [&](const legacy::ShopPrice& sp) {
        prices.push_back({id, sp.shopId, sp.retailPrice, sp.retailCurrency, sp.supplyCurrency, sp.minSupplyPrice,
                          sp.maxSupplyPrice, sp.supplyPrice, sp.wholesalePrice, sp.minPrice, sp.maxPrice, sp.fromSupplyPrice,
                          sp.promoPrice});
        walk(sp.currencyPrices, [&](const legacy::CurrencyPrice& c) {
            currencyPrices.push_back({id, sp.shopId, c.currency, c.retailPrice, c.minSupplyPrice, c.maxSupplyPrice,
                                      c.supplyPrice, c.wholesalePrice, c.minPrice, c.maxPrice});
        });
        walk(sp.promos, [&](const legacy::IsarProductPromo& promo) {
            promos.push_back({id, sp.shopId, promo.id, promo.externalId, promo.name, promo.discountValue, promo.discountType});
            walk(promo.shopIds, [&](const QString& shop) { promoShops.push_back({id, sp.shopId, promo.id, shop}); });
        });
    });

    std::vector<ProductCategoryLinkTableData> categories;
    std::vector<ProductCategoryParentIdTableData> parentIds;
    walk(p.categories, [&](const legacy::Category& c) {
        categories.push_back({id, c.id, c.name, c.parentId, c.productCount, c.companyId, c.isOpen, c.levelNumber, c.fromParent,
                              c.superParentId, c.deletedAt});
        walk(c.allParentIds, [&](const QString& parent) { parentIds.push_back({id, c.id, parent}); });
    });

    std::vector<ProductSupplierTableData> suppliers;
    walk(p.suppliers, [&](const legacy::Supplier& s) {
        if (s.id) suppliers.push_back({id, *s.id, s.companyId, s.name});
    });

    std::vector<ProductCustomFieldTableData> customFields;
    walk(p.customFields, [&](const legacy::CustomField& f) {
        customFields.push_back({id, f.customFieldId, f.customFieldName, f.customFieldSystemName, f.customFieldValue, f.fromParent});
    });

    std::vector<ProductSetProductTableData> setProducts;
    walk(p.setProducts, [&](const legacy::SetProduct& s) { setProducts.push_back({id, s.productId, s.measurementValue, s.imageUrl}); });

    std::vector<ProductAttributeTableData> attributes;
    walk(p.productAttributes, [&](const legacy::ProductAttribute& a) {
        attributes.push_back({id, a.id, a.attributeId, a.attributeName, a.attributeValueId, a.sequenceNumber, a.name});
    });

    std::vector<ProductSupplierStockTableData> supplierStock;
    walk(p.productSupplierStock, [&](const legacy::ProductSupplierStock& s) {
        supplierStock.push_back({id, s.supplierId, s.shopId, s.measurementValue, s.minSupplyPrice, s.maxSupplyPrice, s.retailPrice,
                                 s.wholesalePrice});
    });

    return ProductSnapshot(std::move(row), std::move(barcodes), std::move(stocks), std::move(prices), std::move(currencyPrices),
                           std::move(promos), std::move(promoShops), std::move(categories), std::move(parentIds),
                           std::move(suppliers), std::move(customFields), std::move(setProducts), std::move(attributes),
                           std::move(supplierStock));
}

}  // namespace marvo
