#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/utils/extensions/parse_extensions.h"
#include "shared/domain/option.h"

namespace marvo::product_card {

// The type every card made at the till carries: an ordinary stock-keeping product.
inline constexpr auto ordinaryProductTypeId = "69e939aa-9b8f-46a9-b605-8b2675475b7b";
inline constexpr auto serviceProductTypeId = "5a0e556a-15f8-47ac-ae07-46972f3c6ab4";
inline constexpr auto kitProductTypeId = "864c77c7-5407-45dc-8289-3162b71dc653";

// Stock of one shop as the form collected it; `minQuantity` is the level under which the stock
// counts as running low.
struct ShopStockEntity {
    QString shopId;
    double quantity = 0;
    double minQuantity = 0;
    bool operator==(const ShopStockEntity&) const = default;
};

// One shop's stock cells of the form as they read (a cell may read as no number).
struct ShopStockReading {
    QString shopId;
    FieldNumber quantity;
    FieldNumber minimum;
    bool operator==(const ShopStockReading&) const = default;
};

// The product that already holds a barcode: from the local catalogue, or the back office's answer.
struct BarcodeHolderEntity {
    QString productId;
    QString name;
    bool operator==(const BarcodeHolderEntity&) const = default;
};

// `name` and `systemName` are the field's as the form knew it; the stored field's win.
struct ProductCustomFieldValueEntity {
    QString characteristicId;
    QString value;
    QString name;
    QString systemName;
    bool operator==(const ProductCustomFieldValueEntity&) const = default;
};

// A custom field (product characteristic) the form offers; `systemName` is empty for one made
// from the form.
struct ProductCustomFieldEntity {
    QString id;
    QString name;
    QString systemName;
    bool operator==(const ProductCustomFieldEntity&) const = default;
};

// The card as the create form submits it: texts trimmed, empty amounts as 0.
struct CreateProductEntity {
    QString name;
    QString sku;
    QString barcode;
    double supplyPrice = 0;
    double retailPrice = 0;
    double quantity = 0;
    double profitMargin = 0;
    std::optional<double> wholesalePrice;
    bool freePrice = false;
    std::optional<QString> measurementUnitId;
    std::optional<QString> measurementUnitName;
    std::optional<QString> measurementUnitShortName;
    bool isMarked = false;
    bool isScalable = false;
    std::optional<qint64> scalePlu;
    std::optional<QString> brandId;
    std::optional<QString> supplierId;
    std::vector<QString> categoryIds;
    QString description;
    std::vector<ProductCustomFieldValueEntity> customFields;
    std::vector<ShopStockEntity> shopStocks;
    bool operator==(const CreateProductEntity&) const = default;
};

enum class ProductPhotoStatus { uploading, uploaded, failed, pendingUpload };

// A photo picked for a new card; `id` names it within the form and never changes.
struct ProductPhotoEntity {
    QString id;
    QString localPath;
    std::optional<QString> filename;
    std::optional<QString> fileUrl;
    bool isMain = false;
    ProductPhotoStatus status = ProductPhotoStatus::uploading;
    bool operator==(const ProductPhotoEntity&) const = default;
};

struct UploadedImage {
    QString fileUrl;
    QString filename;
    bool operator==(const UploadedImage&) const = default;
};

// One row of the flattened category tree; `parentId` is the nearest shown ancestor.
struct CategoryNodeEntity {
    QString id;
    QString name;
    std::optional<QString> parentId;
    int level = 0;
    bool operator==(const CategoryNodeEntity&) const = default;
};

struct ShopItemEntity {
    QString id;
    QString name;
    bool operator==(const ShopItemEntity&) const = default;
};

struct MeasurementUnitItemEntity {
    QString id;
    QString name;
    std::optional<QString> shortName;
    std::optional<bool> isDefault;
    bool operator==(const MeasurementUnitItemEntity&) const = default;
};

// The editable view of a card made offline whose delivery the server refused for good.
// `quantity` is the shop's active stock; `soldQuantity` (total - active, never below 0) is shown
// and kept through edits.
struct OfflineProductEntity {
    QString id;
    QString name;
    QString sku;
    QString barcode;
    double supplyPrice = 0;
    double retailPrice = 0;
    std::optional<double> wholesalePrice;
    std::optional<double> profitMargin;
    bool freePrice = false;
    std::optional<QString> measurementUnitId;
    std::optional<QString> brandId;
    std::optional<QString> supplierId;
    std::vector<QString> categoryIds;
    std::optional<QString> description;
    std::vector<ProductCustomFieldValueEntity> customFields;
    QString shopId;
    double quantity = 0;
    double soldQuantity = 0;
    bool operator==(const OfflineProductEntity&) const = default;
};

// The registry's answer for a barcode, reduced to what the prefill uses; empty texts are absent.
struct Gs1LookupEntity {
    std::optional<QString> name, sku, brandName, categoryName, ikpu, packageCode;
    bool operator==(const Gs1LookupEntity&) const = default;
};

// The values the create sheet opens with.
struct ProductDraftEntity {
    QString name;
    QString sku;
    std::optional<double> supplyPrice, retailPrice, profitMargin, wholesalePrice;
    bool freePrice = false;
    std::optional<QString> measurementUnitId, measurementUnitName, measurementUnitShortName;
    std::vector<ShopStockEntity> shopStocks;
    std::optional<Option> brand;
    std::optional<Option> supplier;
    std::vector<Option> categories;
    std::optional<QString> description;
    std::optional<QString> ikpu;
    std::optional<QString> packageCode;
};

struct GeneratedPlu {
    QString code;
    bool generatedOffline = false;
    bool operator==(const GeneratedPlu&) const = default;
};

}  // namespace marvo::product_card
