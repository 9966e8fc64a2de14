#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/catalog_reference_tables.h"
#include "core/database_sqlite/tables/product_child_tables.h"
#include "core/database_sqlite/tables/product_table.h"

namespace marvo {

// The product aggregate, the company's product settings and the catalogue reference tables, at
// their places in the creation order, with the indexes that serve the lookups and searches.
void registerProductTables(SchemaRegistry& r) {
    r.addTable<ProductSettingsTableData>(17);
    r.addTable<ProductSettingDiscountTableData>(18);
    r.addTable<ProductTableData>(19);
    r.addTable<ProductBarcodeTableData>(20);
    r.addTable<ProductShopStockTableData>(21);
    r.addTable<ProductShopPriceTableData>(22);
    r.addTable<ProductCurrencyPriceTableData>(23);
    r.addTable<ProductPromoTableData>(24);
    r.addTable<ProductPromoShopTableData>(25);
    r.addTable<ProductCategoryLinkTableData>(26);
    r.addTable<ProductCategoryParentIdTableData>(27);
    r.addTable<ProductSupplierTableData>(28);
    r.addTable<ProductCustomFieldTableData>(29);
    r.addTable<ProductSetProductTableData>(30);
    r.addTable<ProductAttributeTableData>(31);
    r.addTable<ProductSupplierStockTableData>(32);
    r.addTable<CatalogCategoryTableData>(85);
    r.addTable<CatalogCategoryParentIdTableData>(86);
    r.addTable<BrandTableData>(87);
    r.addTable<SupplierTableData>(88);
    r.addTable<SupplierPhoneNumberTableData>(89);
    r.addTable<ProductCharacteristicTableData>(90);
    r.addTable<MeasurementUnitTableData>(91);

    r.addIndex(7, "productCompanySkuBarcode", "CREATE INDEX product_company_sku_barcode ON products (company_id, sku, barcode)");
    r.addIndex(8, "productCreatedAt", "CREATE INDEX product_created_at ON products (created_at)");
    r.addIndex(9, "productBarcodeLower", "CREATE INDEX product_barcode_lower ON products (barcode_lower)");
    r.addIndex(10, "productCategoryId", "CREATE INDEX product_category_id ON products (category_id)");
    r.addIndex(11, "productBrandId", "CREATE INDEX product_brand_id ON products (brand_id)");
    r.addIndex(12, "productMeasurementUnitId", "CREATE INDEX product_measurement_unit_id ON products (measurement_unit_id)");
    r.addIndex(13, "productTypeId", "CREATE INDEX product_type_id ON products (product_type_id)");
    r.addIndex(14, "productScaleCode", "CREATE INDEX product_scale_code ON products (scale_code)");
    r.addIndex(15, "productCreatedOffline", "CREATE INDEX product_created_offline ON products (created_offline)");
    r.addIndex(16, "productBarcodeValueLower", "CREATE INDEX product_barcode_value_lower ON product_barcodes (barcode_lower)");
    r.addIndex(17, "productShopStockShopActive",
               "CREATE INDEX product_shop_stock_shop_active ON product_shop_stocks (shop_id, total_active_measurement_value)");
    r.addIndex(18, "productShopPriceShop", "CREATE INDEX product_shop_price_shop ON product_shop_prices (shop_id)");
    r.addIndex(19, "productCategoryLinkCategory",
               "CREATE INDEX product_category_link_category ON product_category_link (category_id)");
    r.addIndex(20, "productSupplierSupplier", "CREATE INDEX product_supplier_supplier ON product_suppliers (supplier_id)");
    // The catalogue filter's SKUs are looked up without reading every product (files of an earlier
    // build get it at open).
    r.addIndex(64, "productSku", "CREATE INDEX product_sku ON products (sku)");
}

}  // namespace marvo
