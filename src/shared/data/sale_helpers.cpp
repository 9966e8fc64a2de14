/*
 * Decodes label scale barcodes into a scale code with a quantity, and builds a sale product from a
 * stored product narrowed to one shop. The two jobs share no state.
 */
#include "shared/data/sale_helpers.h"

#include <algorithm>

#include "core/database_sqlite/models/product_snapshot.h"
#include "shared/data/mapper_numbers.h"
#include "shared/domain/sale_product_entity.h"

namespace marvo {

ScaleBarcodeInfo SaleHelpers::getScaleInfosFromScaleBarcode(const QString& code) {
    // The fixed positions read below, up to index 12, rely on this length test.
    if (code.size() != 13) return {};
    const bool weighed = code.startsWith(QLatin1String("20"));
    if (!weighed && !code.startsWith(QLatin1String("21"))) return {};
    // Compares against ASCII digits because QChar::isDigit also accepts digits of other scripts,
    // which would break the subtraction of '0' below.
    for (QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
    // EAN-13 check digit: weights 1 and 3 alternate from the left over the first twelve digits.
    int sum = 0;
    // For 2000123015002 the even positions add up to 7 and the odd ones to 7, so the sum is 7 + 3
    // * 7 = 28 and the check digit is 10 - 8 = 2. It reads as scale code 123 and 1.5 kg.
    for (int i = 0; i < 12; ++i) sum += (code[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    // The outer remainder turns 10 into 0 when the sum ends in 0.
    if ((10 - sum % 10) % 10 != code[12].unicode() - u'0') return {};
    const int scaleCode = code.mid(2, 5).toInt();
    const std::int64_t raw = code.mid(7, 5).toLongLong();
    // Scale code 0 is refused even when the check digit matches.
    if (scaleCode == 0) return {};
    // The variant holds a double for a weight and an integer for a piece count, so callers must
    // ask for the right alternative.
    if (weighed) return {true, scaleCode, static_cast<double>(raw) / 1000.0};
    return {true, scaleCode, raw};
}

namespace {

template <class Row>
const Row* firstOfShop(const std::vector<Row>& rows, const std::optional<QString>& shopId) {
    // Without a shop id, a row that names a shop never matches. The pointer returned leads into
    // `rows` and is valid only while that vector lives unchanged.
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.shopId == shopId; });
    return it == rows.end() ? nullptr : &*it;
}

}  // namespace

SaleProductEntity SaleHelpers::parseFromProduct(const ProductSnapshot& product, const std::optional<QString>& shopId) {
    const auto& row = product.product();
    SaleProductEntity sale;
    sale.id = row.id;
    sale.image = row.mainImageUrl;
    sale.name = row.name;
    sale.sku = row.sku;
    sale.barcode = row.barcode;
    if (const auto* price = firstOfShop(product.shopPrices(), shopId)) {
        sale.wholesalePrice = asNumber(price->wholesalePrice);
        sale.retailPrice = asNumber(price->retailPrice);
    }
    sale.productTypeId = row.productTypeId;
    if (const auto* stock = firstOfShop(product.shopStocks(), shopId))
        sale.totalActiveMeasurementValue = asNumber(stock->totalActiveMeasurementValue);
    const auto unit = product.measurementUnit();
    // Set even when the product has no unit; both parts are then empty.
    sale.measurementUnit = SaleMeasurementUnitEntity{unit ? unit->shortName : std::nullopt,
                                                     unit ? unit->precision : std::nullopt};
    sale.freePrice = row.freePrice;
    std::vector<CustomFieldEntity> fields;
    fields.reserve(product.customFields().size());
    for (const auto& f : product.customFields())
        fields.push_back(CustomFieldEntity{.customFieldName = f.customFieldName,
                                           .customFieldSystemName = f.customFieldSystemName,
                                           .customFieldId = std::nullopt,
                                           .customFieldValue = f.customFieldValue});
    sale.customFields = std::move(fields);
    sale.isMarked = row.isMarked;
    sale.isScalable = row.isScalable;
    sale.scalePlu = row.scalePlu;
    return sale;
}

}  // namespace marvo
