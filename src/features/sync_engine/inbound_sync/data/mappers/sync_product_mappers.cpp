#include "features/sync_engine/inbound_sync/data/mappers/sync_product_mappers.h"

#include "core/network/clients/products/product_dto.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/inbound_sync/data/mappers/record_copy.h"
#include "shared/data/mapper_numbers.h"

namespace marvo {

SyncProductEntity SyncProductEntityMapper::toEntity(const products::ProductDto& dto) {
    return record_copy::copyRecord<SyncProductEntity>(dto);
}

SyncSetProductEntity SyncSetProductEntityMapper::toEntity(const products::SetProductDto& dto) {
    return record_copy::copyRecord<SyncSetProductEntity>(dto);
}

namespace {

template <class T>
const std::vector<T>& listOrEmpty(const std::optional<std::vector<T>>& list) {
    static const std::vector<T> empty;
    return list ? *list : empty;
}

bool isLive(const SyncProductAdditionalBarcodeEntity& b) { return !b.deletedAt || b.deletedAt->toDouble() == 0.0; }

ProductTableData productRow(const SyncProductEntity& e, const QString& id) {
    ProductTableData r;
    r.id = id;
    r.parentId = e.parentId;
    r.companyId = e.companyId;
    r.categoryId = e.categoryId;
    r.isVariative = e.isVariative;
    r.name = e.name;
    r.baseName = e.baseName;
    r.sku = e.sku;
    r.mainImageUrl = e.mainImageUrl;
    r.barcode = e.barcode;
    r.retailPrice = asReal(e.retailPrice);
    r.supplyPrice = asReal(e.supplyPrice);
    r.description = e.description;
    r.measurementType = e.measurementType;
    if (const auto& u = e.measurementUnit) {
        r.measurementUnitId = u->id;
        r.measurementUnitName = u->name;
        r.measurementUnitCompanyId = u->companyId;
        r.measurementUnitShortName = u->shortName;
        r.measurementUnitPrecision = u->precision;
        r.measurementUnitIsDefault = u->isDefault;
    }
    r.supplierId = e.supplierId;
    r.productTypeId = e.productTypeId;
    r.createdAt = e.createdAt;
    r.updatedAt = e.updatedAt;
    r.isMarked = e.isMarked;
    r.brandId = e.brandId;
    r.brandName = e.brandName;
    r.stocktakingIsAdded = e.stocktakingIsAdded;
    r.variationId = e.variationId;
    r.isArchived = e.isArchived;
    r.freePrice = e.freePrice;
    r.minPrice = asReal(e.minPrice);
    r.maxPrice = asReal(e.maxPrice);
    r.archivedAt = e.archivedAt;
    if (const auto& a = e.archivedBy) {
        r.archivedById = a->id;
        r.archivedByName = a->name;
    }
    r.deleted = e.deleted;
    r.isVisible = false;
    r.isScalable = e.isScalable;
    r.scaleCode = e.scaleCode;
    r.scalePlu = e.scalePlu;
    if (const auto& p = e.prices) {
        r.totalSupplyPrice = asReal(p->totalSupplyPrice);
        r.totalRetailPrice = asReal(p->totalRetailPrice);
        r.totalActiveSupplyPrice = asReal(p->totalActiveSupplyPrice);
        r.totalActiveRetailPrice = asReal(p->totalActiveRetailPrice);
        r.totalInactiveSupplyPrice = asReal(p->totalInactiveSupplyPrice);
        r.totalInactiveRetailPrice = asReal(p->totalInactiveRetailPrice);
    }
    if (const auto& v = e.measurementValues) {
        r.totalMeasurementValue = asReal(v->totalMeasurementValue);
        r.totalActiveMeasurementValue = asReal(v->totalActiveMeasurementValue);
        r.totalInactiveMeasurementValue = asReal(v->totalInactiveMeasurementValue);
    }
    r.localRevision = 0;
    return r;
}

ProductShopStockTableData stockRow(const QString& id, const SyncProductShopMeasurementValuesEntity& s) {
    ProductShopStockTableData r;
    r.productId = id;
    r.shopId = s.shopId;
    r.smallLeftMeasurementValue = asReal(s.smallLeftMeasurementValue);
    r.hasTrigger = s.hasTrigger;
    r.totalMeasurementValue = asReal(s.totalMeasurementValue);
    r.totalMinSupplyPrice = asReal(s.totalMinSupplyPrice);
    r.totalMaxSupplyPrice = asReal(s.totalMaxSupplyPrice);
    r.totalSupplySum = asReal(s.totalSupplySum);
    r.totalActiveMeasurementValue = asReal(s.totalActiveMeasurementValue);
    r.totalActiveMinSupplyPrice = asReal(s.totalActiveMinSupplyPrice);
    r.totalActiveMaxSupplyPrice = asReal(s.totalActiveMaxSupplyPrice);
    r.totalActiveSupplySum = asReal(s.totalActiveSupplySum);
    r.totalInactiveMeasurementValue = asReal(s.totalInactiveMeasurementValue);
    r.totalInactiveSupplySum = asReal(s.totalInactiveSupplySum);
    r.totalSoldMeasurementValue = asReal(s.totalSoldMeasurementValue);
    r.totalImportedMeasurementValue = asReal(s.totalImportedMeasurementValue);
    r.totalTransferArrivedMeasurementValue = asReal(s.totalTransferArrivedMeasurementValue);
    r.totalTransferedMeasurementValue = asReal(s.totalTransferedMeasurementValue);
    r.totalInTransferMeasurementValue = asReal(s.totalInTransferMeasurementValue);
    r.totalInTransferSupplySum = asReal(s.totalInTransferSupplySum);
    r.totalWrittenOffMeasurementValue = asReal(s.totalWrittenOffMeasurementValue);
    r.importStartedMeasurementValue = asReal(s.importStartedMeasurementValue);
    r.isSmallLeft = s.isSmallLeft;
    r.totalRetailSum = asReal(s.totalRetailSum);
    r.totalActiveRetailSum = asReal(s.totalActiveRetailSum);
    r.totalInactiveRetailSum = asReal(s.totalInactiveRetailSum);
    return r;
}

ProductShopPriceTableData shopPriceRow(const QString& id, const SyncProductShopPriceEntity& p) {
    ProductShopPriceTableData r;
    r.productId = id;
    r.shopId = p.shopId;
    r.retailPrice = asReal(p.retailPrice);
    r.retailCurrency = p.retailCurrency;
    r.supplyCurrency = p.supplyCurrency;
    r.minSupplyPrice = asReal(p.minSupplyPrice);
    r.maxSupplyPrice = asReal(p.maxSupplyPrice);
    r.supplyPrice = asReal(p.supplyPrice);
    r.wholesalePrice = asReal(p.wholesalePrice);
    r.minPrice = asReal(p.minPrice);
    r.maxPrice = asReal(p.maxPrice);
    r.fromSupplyPrice = asReal(p.fromSupplyPrice);
    r.promoPrice = asReal(p.promoPrice);
    return r;
}

ProductCurrencyPriceTableData currencyPriceRow(const QString& id, const std::optional<QString>& shopId,
                                               const SyncProductCurrencyPricesEntity& c) {
    ProductCurrencyPriceTableData r;
    r.productId = id;
    r.shopId = shopId;
    r.currency = c.currency;
    r.retailPrice = asReal(c.retailPrice);
    r.minSupplyPrice = asReal(c.minSupplyPrice);
    r.maxSupplyPrice = asReal(c.maxSupplyPrice);
    r.supplyPrice = asReal(c.supplyPrice);
    r.wholesalePrice = asReal(c.wholesalePrice);
    r.minPrice = asReal(c.minPrice);
    r.maxPrice = asReal(c.maxPrice);
    return r;
}

}  // namespace

std::optional<ProductSnapshot> SyncProductTableMapper::toSqliteSnapshot(const SyncProductEntity& e) {
    if (!e.id || e.id->isEmpty()) return std::nullopt;
    const QString id = *e.id;

    std::vector<ProductBarcodeTableData> barcodes;
    for (const auto& b : e.additionalBarcodes)
        if (isLive(b)) barcodes.push_back({id, b.barcode, QString()});

    std::vector<ProductShopStockTableData> stocks;
    for (const auto& s : listOrEmpty(e.shopMeasurementValues)) stocks.push_back(stockRow(id, s));

    std::vector<ProductShopPriceTableData> shopPrices;
    std::vector<ProductCurrencyPriceTableData> currencyPrices;
    std::vector<ProductPromoTableData> promos;
    std::vector<ProductPromoShopTableData> promoShops;
    const auto& prices = listOrEmpty(e.shopPrices);
    for (const auto& p : prices) shopPrices.push_back(shopPriceRow(id, p));
    for (const auto& p : prices)
        for (const auto& c : listOrEmpty(p.currencyPrices)) currencyPrices.push_back(currencyPriceRow(id, p.shopId, c));
    for (const auto& p : prices)
        for (const auto& promo : listOrEmpty(p.promos))
            promos.push_back({id, p.shopId, promo.id, promo.externalId, promo.name, asReal(promo.discountValue),
                              promo.discountType});
    for (const auto& p : prices)
        for (const auto& promo : listOrEmpty(p.promos))
            for (const auto& shop : listOrEmpty(promo.shopIds)) promoShops.push_back({id, p.shopId, promo.id, shop});

    std::vector<ProductCategoryLinkTableData> categories;
    std::vector<ProductCategoryParentIdTableData> categoryParents;
    const auto& cats = listOrEmpty(e.categories);
    for (const auto& c : cats)
        categories.push_back({id, c.id, c.name, c.parentId, asInteger(c.productCount), c.companyId, c.isOpen,
                              asInteger(c.levelNumber), c.fromParent, c.superParentId, asInteger(c.deletedAt)});
    for (const auto& c : cats)
        for (const auto& parent : c.allParentIds) categoryParents.push_back({id, c.id, parent});

    std::vector<ProductSupplierTableData> suppliers;
    for (const auto& s : listOrEmpty(e.suppliers))
        if (s.id) suppliers.push_back({id, *s.id, s.companyId, s.name});

    std::vector<ProductCustomFieldTableData> customFields;
    for (const auto& f : listOrEmpty(e.customFields))
        customFields.push_back({id, f.customFieldId, f.customFieldName, f.customFieldSystemName, f.customFieldValue,
                                f.fromParent});

    std::vector<ProductSetProductTableData> setProducts;
    for (const auto& s : listOrEmpty(e.setProducts))
        setProducts.push_back({id, s.productId, asReal(s.measurementValue), std::nullopt});

    std::vector<ProductAttributeTableData> attributes;
    for (const auto& a : listOrEmpty(e.productAttributes))
        attributes.push_back({id, a.id, a.attributeId, a.attributeName, a.attributeValueId,
                              asInteger(a.sequenceNumber), a.name});

    std::vector<ProductSupplierStockTableData> supplierStock;
    for (const auto& s : listOrEmpty(e.productSupplierStock))
        supplierStock.push_back({id, s.supplierId, s.shopId, asReal(s.measurementValue), asReal(s.minSupplyPrice),
                                 asReal(s.maxSupplyPrice), asReal(s.retailPrice), asReal(s.wholesalePrice)});

    return ProductSnapshot(productRow(e, id), std::move(barcodes), std::move(stocks), std::move(shopPrices),
                           std::move(currencyPrices), std::move(promos), std::move(promoShops), std::move(categories),
                           std::move(categoryParents), std::move(suppliers), std::move(customFields),
                           std::move(setProducts), std::move(attributes), std::move(supplierStock));
}

std::vector<ProductSnapshot> SyncProductTableMapper::toSqliteSnapshots(const std::vector<SyncProductEntity>& entities) {
    std::vector<ProductSnapshot> out;
    out.reserve(entities.size());
    int skipped = 0;
    for (const auto& e : entities) {
        auto snapshot = toSqliteSnapshot(e);
        if (snapshot) {
            out.push_back(std::move(*snapshot));
        } else {
            ++skipped;
        }
    }
    if (skipped > 0)
        Log::w(QStringLiteral("SyncProductTableMapper: skipped %1 product(s) without an identifier").arg(skipped));
    return out;
}

}  // namespace marvo
