#pragma once

#include <QString>

#include <map>
#include <optional>
#include <vector>

// PriceTagQuantityMode (a typed count each, or one label per unit of stock in the shop) is the
// application settings' own.
#include "features/main_window/public/app_settings_entity.h"

namespace marvo {

enum class PriceTagPropertyType { text, barcode, customField, image, unknown };
enum class PriceTagAlignment { left, center, right };
enum class PriceTagBarcodeType { ean13, code128, ean8, upcA };
enum class PriceTagDiscountType { percentage, fixedPrice };

// Wire texts as the back office sends them; unknown texts read as the documented fallbacks.
[[nodiscard]] PriceTagPropertyType parsePriceTagPropertyType(const std::optional<QString>& text);
[[nodiscard]] PriceTagAlignment parsePriceTagAlignment(const std::optional<QString>& text);
[[nodiscard]] std::optional<PriceTagBarcodeType> parsePriceTagBarcodeType(const std::optional<QString>& text);
[[nodiscard]] PriceTagDiscountType parsePriceTagDiscountType(const std::optional<QString>& text);

// One element of a label: millimetres from the label's top-left corner.
struct PriceTagPropertyEntity {
    QString key;
    PriceTagPropertyType type = PriceTagPropertyType::unknown;
    double xMm = 0;
    double yMm = 0;
    double widthMm = 0;
    double heightMm = 0;
    double fontSizePx = 12;
    std::optional<QString> fontFamily;
    bool isBold = false;
    bool isItalic = false;
    bool isUnderlined = false;
    bool isLineThrough = false;
    bool isQrCode = false;
    PriceTagAlignment alignment = PriceTagAlignment::left;
    double rotationDegrees = 0;
    std::optional<QString> imageUrl;
    bool operator==(const PriceTagPropertyEntity&) const = default;
};

struct PriceTagTemplateEntity {
    QString id;
    QString name;
    std::optional<double> widthMm;
    std::optional<double> heightMm;
    std::optional<PriceTagBarcodeType> barcodeType;
    std::vector<PriceTagPropertyEntity> properties;

    // Can be previewed and printed.
    [[nodiscard]] bool isUsable() const { return widthMm && heightMm && *widthMm > 0 && *heightMm > 0; }
    bool operator==(const PriceTagTemplateEntity&) const = default;
};

struct PriceTagShopPriceEntity {
    std::optional<double> retailPrice;
    std::optional<double> wholesalePrice;
    std::optional<double> promoPrice;
    std::optional<double> discountValue;
    PriceTagDiscountType discountType = PriceTagDiscountType::fixedPrice;
};

struct PriceTagProductEntity {
    QString name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> brandName;
    std::optional<QString> scalePlu;
    std::vector<QString> categoryNames;
    std::map<QString, QString> customFields;
    std::map<QString, QString> attributes;
    std::optional<double> retailPrice;
    // In the order the server listed the shops.
    std::vector<std::pair<QString, PriceTagShopPriceEntity>> pricesByShopId;
    std::vector<std::pair<QString, double>> stockByShopId;
};

// One product of a print run and how many labels it gets.
struct PriceTagPrintItem {
    PriceTagProductEntity product;
    int copies = 1;
};

}  // namespace marvo
