/*
 * Holds one product and its child rows as a value: the constructor takes the whole aggregate,
 * const accessors lend references into it, and the with... methods and mapShopStock hand back
 * changed copies. The child lists are flat and sit side by side. The ...Of lookups take a parent
 * row and return its child rows, so the nesting of prices, promos and categories is worked out on
 * request and not stored. Equality spans the product row and the lists.
 */
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/database_sqlite/tables/product_child_tables.h"
#include "core/database_sqlite/tables/product_table.h"

namespace marvo {

// The measurement unit copied onto a product (the six measurement_unit_* columns).
struct ProductMeasurementUnitRecord {
    // An empty optional differs from an optional holding an empty string, so a unit with no id and
    // one with the id "" compare unequal.
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    std::optional<QString> shortName;
    // Kept as text, so a caller that needs a number must parse it and handle text that is no
    // number.
    std::optional<QString> precision;
    std::optional<bool> isDefault;
    bool operator==(const ProductMeasurementUnitRecord&) const = default;
    [[nodiscard]] QString toString() const;
};

// Either field may be absent on its own. archivedBy() wraps the pair in a further optional, so "no
// record" stays distinct from a record with both fields empty.
struct ProductArchivedByRecord {
    std::optional<QString> id;
    std::optional<QString> name;
    bool operator==(const ProductArchivedByRecord&) const = default;
    [[nodiscard]] QString toString() const;
};

// The product aggregate: the products row with the rows of its thirteen child tables, each list
// in insertion order. Immutable once built; copies made with changes share nothing mutable.
class ProductSnapshot {
public:
    ProductSnapshot() = default;
    // Only the product row is required. The lists are positional, so passing suppliers means
    // giving the eight lists before it as well, with {} for the empty ones. Being explicit, it
    // keeps a bare product row from turning into a snapshot without children unnoticed.
    explicit ProductSnapshot(ProductTableData product, std::vector<ProductBarcodeTableData> barcodes = {},
                             std::vector<ProductShopStockTableData> shopStocks = {},
                             std::vector<ProductShopPriceTableData> shopPrices = {},
                             std::vector<ProductCurrencyPriceTableData> currencyPrices = {},
                             std::vector<ProductPromoTableData> promos = {},
                             std::vector<ProductPromoShopTableData> promoShops = {},
                             std::vector<ProductCategoryLinkTableData> categories = {},
                             std::vector<ProductCategoryParentIdTableData> categoryParentIds = {},
                             std::vector<ProductSupplierTableData> suppliers = {},
                             std::vector<ProductCustomFieldTableData> customFields = {},
                             std::vector<ProductSetProductTableData> setProducts = {},
                             std::vector<ProductAttributeTableData> productAttributes = {},
                             std::vector<ProductSupplierStockTableData> productSupplierStock = {});

    // The references returned here and below point into this object and die with it. Keep the
    // snapshot in a variable first: a reference taken from withBarcodes(rows).barcodes() dangles
    // once that statement ends.
    [[nodiscard]] const ProductTableData& product() const { return _product; }
    [[nodiscard]] const std::vector<ProductBarcodeTableData>& barcodes() const { return _barcodes; }
    [[nodiscard]] const std::vector<ProductShopStockTableData>& shopStocks() const { return _shopStocks; }
    [[nodiscard]] const std::vector<ProductShopPriceTableData>& shopPrices() const { return _shopPrices; }
    [[nodiscard]] const std::vector<ProductCurrencyPriceTableData>& currencyPrices() const { return _currencyPrices; }
    [[nodiscard]] const std::vector<ProductPromoTableData>& promos() const { return _promos; }
    [[nodiscard]] const std::vector<ProductPromoShopTableData>& promoShops() const { return _promoShops; }
    [[nodiscard]] const std::vector<ProductCategoryLinkTableData>& categories() const { return _categories; }
    [[nodiscard]] const std::vector<ProductCategoryParentIdTableData>& categoryParentIds() const { return _categoryParentIds; }
    [[nodiscard]] const std::vector<ProductSupplierTableData>& suppliers() const { return _suppliers; }
    [[nodiscard]] const std::vector<ProductCustomFieldTableData>& customFields() const { return _customFields; }
    [[nodiscard]] const std::vector<ProductSetProductTableData>& setProducts() const { return _setProducts; }
    [[nodiscard]] const std::vector<ProductAttributeTableData>& productAttributes() const { return _productAttributes; }
    [[nodiscard]] const std::vector<ProductSupplierStockTableData>& productSupplierStock() const {
        return _productSupplierStock;
    }

    // Copies with one field replaced.
    [[nodiscard]] ProductSnapshot withProduct(ProductTableData product) const;
    // Rows are taken by value, so a caller done with its list can move it in. The method is const:
    // the change exists only in the returned snapshot.
    [[nodiscard]] ProductSnapshot withBarcodes(std::vector<ProductBarcodeTableData> rows) const;
    [[nodiscard]] ProductSnapshot withShopStocks(std::vector<ProductShopStockTableData> rows) const;
    [[nodiscard]] ProductSnapshot withProductSupplierStock(std::vector<ProductSupplierStockTableData> rows) const;

    [[nodiscard]] const std::optional<QString>& name() const { return _product.name; }
    // Reads the product row's own column, while barcodes() gives the child table's rows. Nothing
    // in this class's declaration keeps the two in step.
    [[nodiscard]] const std::optional<QString>& barcode() const { return _product.barcode; }
    // Returned by value, unlike name(), so the result stays valid after the snapshot is gone.
    [[nodiscard]] std::optional<ProductMeasurementUnitRecord> measurementUnit() const;
    [[nodiscard]] std::optional<ProductArchivedByRecord> archivedBy() const;
    [[nodiscard]] std::vector<QString> additionalBarcodes() const;
    [[nodiscard]] std::vector<QString> supplierIds() const;
    // A copy whose stock rows of `shopId` are replaced by transform(row); other rows stay.
    [[nodiscard]] ProductSnapshot mapShopStock(
        const std::optional<QString>& shopId,
        const std::function<ProductShopStockTableData(const ProductShopStockTableData&)>& transform) const;
    // These lookups return copies, so editing a returned row leaves the snapshot as it was. To
    // change a row for good, build a new snapshot with it.
    [[nodiscard]] std::vector<ProductCurrencyPriceTableData> currencyPricesOf(const ProductShopPriceTableData& price) const;
    [[nodiscard]] std::vector<ProductPromoTableData> promosOf(const ProductShopPriceTableData& price) const;
    [[nodiscard]] std::vector<ProductPromoShopTableData> promoShopsOf(const ProductPromoTableData& promo) const;
    [[nodiscard]] std::vector<QString> allParentIdsOf(const ProductCategoryLinkTableData& link) const;

    // Lists compare element by element in order: barcodes A, B and barcodes B, A make two unequal
    // snapshots. A member added below joins the comparison by itself.
    bool operator==(const ProductSnapshot&) const = default;
    // Hashed containers need equal snapshots to give equal hashes, so this may draw only on state
    // that the comparison above also covers.
    [[nodiscard]] std::size_t hash() const;
    [[nodiscard]] QString toString() const;

private:
    // Declaration order is also comparison order: a difference in the product row settles equality
    // before any list is walked.
    ProductTableData _product;
    // Each vector owns its rows, so copying a snapshot copies all thirteen lists; pass snapshots
    // by reference where no copy is needed.
    std::vector<ProductBarcodeTableData> _barcodes;
    std::vector<ProductShopStockTableData> _shopStocks;
    std::vector<ProductShopPriceTableData> _shopPrices;
    // One list serves all the shop prices of the product; currencyPricesOf() picks out those of a
    // single price.
    std::vector<ProductCurrencyPriceTableData> _currencyPrices;
    std::vector<ProductPromoTableData> _promos;
    std::vector<ProductPromoShopTableData> _promoShops;
    std::vector<ProductCategoryLinkTableData> _categories;
    std::vector<ProductCategoryParentIdTableData> _categoryParentIds;
    std::vector<ProductSupplierTableData> _suppliers;
    std::vector<ProductCustomFieldTableData> _customFields;
    std::vector<ProductSetProductTableData> _setProducts;
    std::vector<ProductAttributeTableData> _productAttributes;
    std::vector<ProductSupplierStockTableData> _productSupplierStock;
};

}  // namespace marvo
