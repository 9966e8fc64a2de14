/*
 * Translates between stored product snapshots and the editable form of an offline card, and builds
 * the child rows that belong to a card. toOfflineProductEntity reads a snapshot into the form;
 * applyOfflineEdit lays the edited form back over the snapshot without reading the database,
 * taking what it needs from a context filled beforehand. The coroutine readers supply that
 * context, and card creation uses them and customFieldRows too. Price and stock rows are picked by
 * the shop recorded on the product.
 */
#include "features/product_card/data/offline_product_mapper.h"

#include <algorithm>

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/services/logging/log.h"

namespace marvo::product_card {

namespace {

// An unset shop reads as an empty string, which then matches price or stock rows whose shop is
// unset as well.
QString shopOf(const ProductSnapshot& stored) { return stored.product().outboundShopId.value_or(QString()); }

// The first matching row wins. Null means the shop has no price row, so the result is tested
// before use, and the snapshot must outlive the pointer.
const ProductShopPriceTableData* priceRowOf(const ProductSnapshot& stored, const QString& shop) {
    for (const auto& row : stored.shopPrices())
        if (row.shopId.value_or(QString()) == shop) return &row;
    return nullptr;
}

// Null is a normal answer here: figuresOf turns it into zero figures.
const ProductShopStockTableData* stockRowOf(const ProductSnapshot& stored, const QString& shop) {
    for (const auto& row : stored.shopStocks())
        if (row.shopId.value_or(QString()) == shop) return &row;
    return nullptr;
}

// What was sold is not stored but derived: total 10 with active 7 gives 3 sold, and total 5 with
// active 8 gives 0 rather than -3.
struct StockFigures {
    double total = 0;
    double active = 0;
    [[nodiscard]] double sold() const { return std::max(0.0, total - active); }
};

StockFigures figuresOf(const ProductShopStockTableData* row) {
    if (!row) return {};
    const double total = row->totalMeasurementValue.value_or(0);
    // A missing active figure is taken to equal the total, so nothing counts as sold.
    return {total, row->totalActiveMeasurementValue.value_or(total)};
}

}  // namespace

OfflineProductEntity toOfflineProductEntity(const ProductSnapshot& stored) {
    const auto& row = stored.product();
    const QString shop = shopOf(stored);
    const auto* price = priceRowOf(stored, shop);
    const StockFigures stock = figuresOf(stockRowOf(stored, shop));
    OfflineProductEntity out;
    out.id = row.id;
    out.name = row.name.value_or(QString());
    out.sku = row.sku.value_or(QString());
    out.barcode = row.barcode.value_or(QString());
    // The product's own price wins, even when it is 0; then the shop's price row is asked, and 0
    // is the last resort. The retail price follows the same order.
    out.supplyPrice = row.supplyPrice ? *row.supplyPrice : price ? price->supplyPrice.value_or(0) : 0;
    out.retailPrice = row.retailPrice ? *row.retailPrice : price ? price->retailPrice.value_or(0) : 0;
    if (price) out.wholesalePrice = price->wholesalePrice;
    out.profitMargin = row.outboundProfitMargin;
    out.freePrice = row.freePrice.value_or(false);
    if (const auto unit = stored.measurementUnit()) out.measurementUnitId = unit->id;
    out.brandId = row.brandId;
    out.supplierId = row.supplierId;
    // The supplier on the product row comes first; the first linked supplier stands in when that
    // column is unset.
    if (!out.supplierId && !stored.suppliers().empty()) out.supplierId = stored.suppliers().front().supplierId;
    for (const auto& link : stored.categories())
        if (link.categoryId) out.categoryIds.push_back(*link.categoryId);
    // The single category column counts only when no link names a category, so the form does not
    // get the same category twice.
    if (out.categoryIds.empty() && row.categoryId) out.categoryIds.push_back(*row.categoryId);
    out.description = row.description;
    for (const auto& field : stored.customFields())
        if (field.customFieldId && !field.customFieldValue.value_or(QString()).trimmed().isEmpty())
            out.customFields.push_back({*field.customFieldId, *field.customFieldValue, field.customFieldName.value_or(QString()),
                                        field.customFieldSystemName.value_or(QString())});
    out.shopId = shop;
    // The form shows what is still in stock, not the total; applyOfflineEdit relies on this when
    // it adds the sold part back.
    out.quantity = stock.active;
    out.soldQuantity = stock.sold();
    return out;
}

ProductSnapshot applyOfflineEdit(const ProductSnapshot& stored, const OfflineProductEntity& edit,
                                 const OfflineEditContext& context) {
    ProductTableData row = stored.product();
    const QString unitId = edit.measurementUnitId.value_or(QString());
    // The unit columns are rewritten only when the unit changes, so an unchanged unit keeps its
    // stored precision and names.
    if (row.measurementUnitId.value_or(QString()) != unitId) {
        row.measurementUnitId = unitId;
        row.measurementUnitName = context.unit ? std::optional<QString>(context.unit->name) : std::nullopt;
        row.measurementUnitShortName = context.unit ? std::optional<QString>(context.unit->shortName) : std::nullopt;
        // These details describe the previous unit and would be wrong beside the new id.
        row.measurementUnitCompanyId.reset();
        row.measurementUnitPrecision.reset();
        row.measurementUnitIsDefault.reset();
    }
    // The shop recorded on the card wins; the edit's shop is used only when the card has none.
    const QString shop = row.outboundShopId.value_or(edit.shopId);
    row.name = edit.name;
    row.sku = edit.sku;
    row.barcode = edit.barcode;
    row.freePrice = edit.freePrice;
    row.retailPrice = edit.retailPrice;
    row.supplyPrice = edit.supplyPrice;
    row.brandId = edit.brandId;
    row.supplierId = edit.supplierId;
    // The first chosen category doubles as the product's own category, as in a newly created card.
    row.categoryId = edit.categoryIds.empty() ? std::nullopt : std::optional<QString>(edit.categoryIds.front());
    row.description = edit.description;
    row.outboundProfitMargin = edit.profitMargin;

    const std::vector<ProductCustomFieldTableData> fields = customFieldRows(row.id, edit.customFields, context.characteristics);

    std::vector<ProductShopPriceTableData> prices = stored.shopPrices();
    auto price = std::find_if(prices.begin(), prices.end(), [&](const auto& p) { return p.shopId.value_or(QString()) == shop; });
    if (price == prices.end()) {
        ProductShopPriceTableData fresh;
        fresh.productId = row.id;
        fresh.shopId = shop;
        fresh.retailCurrency = context.retailCurrency;
        fresh.supplyCurrency = context.supplyCurrency;
        prices.push_back(fresh);
        // push_back may reallocate the vector and invalidate the iterator, so it is taken again
        // before the prices are written through it.
        price = prices.end() - 1;
    }
    price->retailPrice = edit.retailPrice;
    price->supplyPrice = edit.supplyPrice;
    price->wholesalePrice = edit.wholesalePrice;

    std::vector<ProductShopStockTableData> stocks = stored.shopStocks();
    auto stock = std::find_if(stocks.begin(), stocks.end(), [&](const auto& s) { return s.shopId.value_or(QString()) == shop; });
    if (stock == stocks.end()) {
        ProductShopStockTableData fresh;
        fresh.productId = row.id;
        fresh.shopId = shop;
        // A fresh stock row has no sales behind it, so total and active start equal.
        fresh.totalMeasurementValue = edit.quantity;
        fresh.totalActiveMeasurementValue = edit.quantity;
        fresh.smallLeftMeasurementValue = 0;
        fresh.hasTrigger = false;
        stocks.push_back(fresh);
    } else {
        // The sold part must be worked out before the row is overwritten. With total 10 and active
        // 7, an edit to 12 keeps the 3 sold and stores total 15, active 12.
        const StockFigures before = figuresOf(&*stock);
        stock->totalMeasurementValue = edit.quantity + before.sold();
        stock->totalActiveMeasurementValue = edit.quantity;
    }

    // Categories, suppliers and custom fields are replaced by what the edit chose; the other lists
    // are passed through from the stored card.
    return ProductSnapshot(row, stored.barcodes(), stocks, prices, stored.currencyPrices(), stored.promos(), stored.promoShops(),
                           context.categories, {}, context.suppliers, fields, stored.setProducts(), stored.productAttributes(),
                           stored.productSupplierStock());
}

std::vector<ProductCustomFieldTableData> customFieldRows(const QString& productId,
                                                        const std::vector<ProductCustomFieldValueEntity>& values,
                                                        const QHash<QString, ProductCharacteristicSnapshot>& characteristics) {
    std::vector<ProductCustomFieldTableData> fields;
    for (const auto& value : values) {
        // Whitespace alone counts as blank, but a kept value is stored untrimmed.
        if (value.value.trimmed().isEmpty()) continue;
        ProductCustomFieldTableData field;
        field.productId = productId;
        field.customFieldId = value.characteristicId;
        field.customFieldValue = value.value;
        if (auto it = characteristics.find(value.characteristicId); it != characteristics.end()) {
            field.customFieldName = it->name;
            field.customFieldSystemName = it->systemName;
        } else {
            // A field the catalogue's pass has not brought here (a cashier's session reads no
            // characteristics): the form's names, so the fiscal module finds the class code.
            if (!value.name.isEmpty()) field.customFieldName = value.name;
            if (!value.systemName.isEmpty()) field.customFieldSystemName = value.systemName;
        }
        fields.push_back(field);
    }
    return fields;
}

QCoro::Task<QHash<QString, ProductCharacteristicSnapshot>> loadCharacteristicMap(MarvoSqliteDatabase& db) {
    QHash<QString, ProductCharacteristicSnapshot> out;
    try {
        auto reading = db.dao<ProductCharacteristicDao>().getAll();
        for (const auto& c : co_await std::move(reading)) out.insert(c.id, c);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("create: load characteristics for local product failed"), e);
        // Callers get the full map or an empty one; with an empty one customFieldRows falls back
        // to the names the form carries.
        out.clear();
    }
    co_return out;
}

QCoro::Task<std::vector<ProductSupplierTableData>> supplierRows(MarvoSqliteDatabase& db, QString productId,
                                                                std::optional<QString> supplierId) {
    std::vector<ProductSupplierTableData> out;
    // No supplier chosen means no rows, without reading the database.
    if (!supplierId || supplierId->isEmpty()) co_return out;
    ProductSupplierTableData row;
    row.productId = productId;
    row.supplierId = *supplierId;
    try {
        auto reading = db.dao<SupplierDao>().getAll();
        for (const auto& s : co_await std::move(reading))
            if (s.id == *supplierId) {
                row.companyId = s.companyId;
                row.name = s.name;
            }
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("create: load supplier names for local product failed"), e);
    }
    // The row is added even when the supplier was not found or the read failed; it then carries
    // the ids without company or name.
    out.push_back(row);
    co_return out;
}

QCoro::Task<std::vector<ProductCategoryLinkTableData>> categoryLinks(MarvoSqliteDatabase& db, QString productId,
                                                                     std::vector<QString> categoryIds) {
    std::vector<ProductCategoryLinkTableData> out;
    if (categoryIds.empty()) co_return out;
    QHash<QString, QString> names;
    try {
        auto reading = db.dao<CatalogCategoryDao>().getAll();
        for (const auto& c : co_await std::move(reading)) names.insert(c.id, c.name);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("create: load category names for local product failed"), e);
    }
    // Links keep the order of the chosen ids. An id without a stored category still gets its link,
    // only without a name.
    for (const auto& id : categoryIds) {
        ProductCategoryLinkTableData link;
        link.productId = productId;
        link.categoryId = id;
        if (names.contains(id)) link.name = names.value(id);
        out.push_back(link);
    }
    co_return out;
}

}  // namespace marvo::product_card
