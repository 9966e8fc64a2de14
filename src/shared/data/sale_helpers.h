#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace marvo {

class ProductSnapshot;
struct SaleProductEntity;

// What a label scale printed: the product's scale code and a weight in kilograms ("20…") or a
// piece count ("21…").
struct ScaleBarcodeInfo {
    bool isScaleBarcode = false;
    int scaleCode = 0;
    std::variant<std::int64_t, double> quantity = std::int64_t{0};
    bool operator==(const ScaleBarcodeInfo&) const = default;
};

class SaleHelpers {
public:
    // 13 ASCII digits: prefix 20/21, five digits of scale code, five of grams or pieces, and the
    // EAN-13 check digit. Anything else (a misread check digit included) is not a scale barcode.
    [[nodiscard]] static ScaleBarcodeInfo getScaleInfosFromScaleBarcode(const QString& code);
    // The product with the prices and the stock of `shopId` only: the first price row and the
    // first stock row of that shop; none when the shop has no such row.
    [[nodiscard]] static SaleProductEntity parseFromProduct(const ProductSnapshot& product,
                                                            const std::optional<QString>& shopId);
};

}  // namespace marvo
