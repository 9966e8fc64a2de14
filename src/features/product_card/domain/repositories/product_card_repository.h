#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "features/product_card/domain/entities/product_card_entities.h"
#include "shared/domain/option.h"
#include "shared/domain/sale_product_entity.h"

namespace marvo::product_card {

// A card the repository created, as the sale sees it. `storedLocally` false: the back office made
// it but this computer could not store it (the catalogue's next pass brings it).
struct CreatedProductEntity {
    SaleProductEntity product;
    bool storedLocally = true;
};

// The currencies a card's prices are typed in: the supply price in the supply currency, the retail
// and wholesale prices in the retail currency (the coupling converts one into the other at the
// company's rate).
struct PriceCurrencies {
    QString supply;
    QString retail;
};

// What the product editor, the unknown-barcode flow and the link sheet ask of the catalogue:
// creating cards online or offline, correcting or deleting a refused offline card, linking a
// barcode, the registry lookup, the reference lists and the code generators.
class ProductCardRepository {
public:
    virtual ~ProductCardRepository() = default;

    // Online (and no PLU drawn offline): the back office creates the card and the answer is stored
    // locally. Otherwise the card is stored with a queued creation. Throws
    // LocalProductValidationException, LocalDuplicateProductException, ProductCardRefusedException
    // and transport failures.
    virtual QCoro::Task<CreatedProductEntity> createProduct(CreateProductEntity card, QString shopId, bool offline,
                                                         std::vector<ProductPhotoEntity> photos, bool pluGeneratedOffline) = 0;
    virtual QCoro::Task<std::optional<UploadedImage>> uploadImage(QString path) = 0;
    [[nodiscard]] virtual bool checkInternetConnection() const = 0;
    // The same flag, told again whenever it changes.
    [[nodiscard]] virtual Stream<bool> watchInternetConnection() = 0;
    // The label-scales integration is installed and active: weighed cards then get a PLU.
    virtual QCoro::Task<bool> checkScalesInstalled() = 0;
    // The same, told again whenever the installed applications change (the current answer first).
    [[nodiscard]] virtual Stream<bool> watchScalesInstalled() = 0;

    // The product that holds `barcode` as its own or an additional barcode: a visible card of the
    // local catalogue, else, online, one the back office names. None when neither knows one (or
    // the back office cannot be asked), and none for the card of an unanswered creation of the
    // barcode, which that creation adopts. The card `exceptProductId` (one being corrected) holds
    // its own barcode: it is never named.
    virtual QCoro::Task<std::optional<BarcodeHolderEntity>> findBarcodeHolder(QString barcode, QString exceptProductId) = 0;
    // The registry's record of a barcode; none when it knows none (400/404 or an empty list).
    virtual QCoro::Task<std::optional<Gs1LookupEntity>> lookupProductByBarcode(QString barcode) = 0;
    // Adds `barcode` to the card as an additional barcode on the server, then locally. None when
    // the server took the link but the local card cannot be read (it arrives with the next sync).
    virtual QCoro::Task<std::optional<SaleProductEntity>> linkBarcode(QString barcode, QString productId, QString shopId) = 0;

    virtual QCoro::Task<std::vector<Option>> loadBrands() = 0;
    virtual QCoro::Task<std::vector<Option>> loadSuppliers() = 0;
    virtual QCoro::Task<std::vector<MeasurementUnitItemEntity>> loadMeasurementUnits() = 0;
    virtual QCoro::Task<std::vector<ShopItemEntity>> loadShops() = 0;
    // The company's categories, flat, from the server's tree; the stored ones when it fails.
    virtual QCoro::Task<std::vector<Option>> loadCategories() = 0;
    // The same tree as nodes in tree order (level, nearest live parent); the stored categories,
    // flat in stored order, when the server fails.
    virtual QCoro::Task<std::vector<CategoryNodeEntity>> loadCategoryTree() = 0;
    // The custom fields a card may carry: dynamic, live, not the "NTIN" code; the stored ones when
    // the server fails.
    virtual QCoro::Task<std::vector<ProductCustomFieldEntity>> loadCustomFields() = 0;
    virtual QCoro::Task<std::vector<Option>> loadCustomFieldValues(QString customFieldId) = 0;
    virtual QCoro::Task<Option> createBrand(QString name) = 0;
    virtual QCoro::Task<Option> createSupplier(QString name) = 0;
    // A new dynamic field of the company, not stored locally. Throws ProductCardRefusedException.
    virtual QCoro::Task<ProductCustomFieldEntity> createCustomField(QString name) = 0;

    virtual QCoro::Task<QString> generateSku() = 0;
    virtual QCoro::Task<std::optional<GeneratedPlu>> generatePlu() = 0;
    virtual QCoro::Task<double> loadExchangeRate() = 0;
    [[nodiscard]] virtual bool checkPermitNegativeMargin() const = 0;
    // The settings' currencies ("USD" and "UZS" when none is stored), as they are now.
    [[nodiscard]] virtual PriceCurrencies priceCurrencies() const = 0;

    virtual QCoro::Task<std::optional<OfflineProductEntity>> loadOfflineProduct(QString productId) = 0;
    virtual QCoro::Task<int> loadOfflineProductOrderCount(QString productId) = 0;
    // Throws LocalProductValidationException, LocalDuplicateProductException, OfflineProductLockedException.
    virtual QCoro::Task<> updateOfflineProduct(OfflineProductEntity product) = 0;
    // Throws OfflineProductLockedException, or OfflineProductStillNeededException while unsent
    // sales use the card (they are never deleted with it).
    virtual QCoro::Task<> deleteOfflineProduct(QString productId) = 0;
};

}  // namespace marvo::product_card
