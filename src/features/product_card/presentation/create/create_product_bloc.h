#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "core/presentation/bloc.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/product_card/domain/entities/product_card_entities.h"
#include "shared/domain/option.h"
#include "shared/domain/sale_product_entity.h"

namespace marvo::product_card {

class ProductCardRepository;
struct PriceCurrencies;

enum class CreateProductStatus { loading, ready, inProgress, success };

struct CreateProductState {
    CreateProductStatus status = CreateProductStatus::loading;
    bool fullLayout = false;
    // What the sheet opens with: the registry's record of the barcode, when it has one.
    ProductDraftEntity draft;
    std::vector<MeasurementUnitItemEntity> units;
    std::vector<ShopItemEntity> shops;
    std::vector<Option> brands;      // the registry's unknown brand first, without a key, when there is one
    std::vector<Option> suppliers;
    std::vector<Option> categories;
    std::vector<CategoryNodeEntity> categoryTree;
    std::vector<ProductCustomFieldEntity> customFields;
    // The values known for each custom field, once asked for, and the fields being asked.
    std::map<QString, std::vector<Option>> customFieldValues;
    std::set<QString> loadingCustomFieldIds;
    double exchangeRate = 1;
    bool scalesInstalled = false;
    std::optional<QString> generatedSku;
    std::optional<GeneratedPlu> generatedPlu;
    bool pluInProgress = false;
    bool supplierInProgress = false;
    bool addFieldInProgress = false;
    // The supplier made from the form last: the form chooses it.
    std::optional<Option> createdSupplier;
    // The stored connectivity flag: photos are offered only online.
    bool isOnline = true;
    // The card's photos in display order; after every change one of a non-empty list is main.
    std::vector<ProductPhotoEntity> photos;
    bool nameError = false;
    bool barcodeError = false;
    bool unitError = false;
    bool pluError = false;
    // A price the card needs is missing, not above 0 or no number.
    bool supplyError = false;
    bool retailError = false;
    // "Create" was pressed while the lists loaded: the press waits for them.
    bool submitHeld = false;
    // A change of any list a picker shows counts (by size: the lists only grow or are replaced whole).
    bool operator==(const CreateProductState& o) const {
        return status == o.status && fullLayout == o.fullLayout && draft.name == o.draft.name && draft.sku == o.draft.sku &&
               units == o.units && shops == o.shops && brands.size() == o.brands.size() && suppliers.size() == o.suppliers.size() &&
               categories.size() == o.categories.size() && categoryTree == o.categoryTree && customFields == o.customFields &&
               sameValues(o) && loadingCustomFieldIds == o.loadingCustomFieldIds && exchangeRate == o.exchangeRate &&
               scalesInstalled == o.scalesInstalled && generatedSku == o.generatedSku && generatedPlu == o.generatedPlu && pluInProgress == o.pluInProgress &&
               supplierInProgress == o.supplierInProgress && addFieldInProgress == o.addFieldInProgress &&
               (createdSupplier ? createdSupplier->key : QString()) == (o.createdSupplier ? o.createdSupplier->key : QString()) &&
               isOnline == o.isOnline && photos == o.photos && nameError == o.nameError && barcodeError == o.barcodeError && unitError == o.unitError && pluError == o.pluError &&
               supplyError == o.supplyError && retailError == o.retailError && submitHeld == o.submitHeld;
    }
    [[nodiscard]] bool sameValues(const CreateProductState& o) const {
        if (customFieldValues.size() != o.customFieldValues.size()) return false;
        for (const auto& [id, values] : customFieldValues) {
            const auto other = o.customFieldValues.find(id);
            if (other == o.customFieldValues.end() || other->second.size() != values.size()) return false;
        }
        return true;
    }
};

struct ProductCreatedEffect {
    SaleProductEntity product;
    // False: the server made the card but this computer did not store it (the cashier is told;
    // the catalogue's next pass brings it).
    bool storedLocally = true;
};
// Another product already holds the card's barcode: the sheet asks before a second one is made.
struct DuplicateBarcodeEffect {
    QString barcode;
    QString holderName;
};
struct ProductRefusedEffect {
    QString message;
};
// The cashier asked for a new custom field: the sheet asks its name.
struct AskCustomFieldNameEffect {};
// The lists a held press waited for are in and the form is filled from them: the sheet sends the
// press again with the form as it now stands.
struct SubmitHeldPressEffect {};
using CreateProductEffect =
    std::variant<ProductCreatedEffect, ProductRefusedEffect, AskCustomFieldNameEffect, SubmitHeldPressEffect, DuplicateBarcodeEffect>;

struct CreateProductStarted {
    QString barcode;
};
struct CreateProductLayoutToggled {};
struct CreateProductSkuRequested {};
struct CreateProductPluRequested {};
// The picker of a custom field was opened: its known values are loaded once.
struct CreateProductCustomFieldValuesRequested {
    QString fieldId;
};
struct CreateProductSupplierCreateRequested {
    QString name;
};
struct CreateProductAddFieldRequested {};
// The stored connectivity flag changed: photos are set aside offline and come back online.
struct CreateProductConnectivityChanged {
    bool online = true;
};
// The label-scales application was installed, switched on, off or removed.
struct CreateProductScalesChanged {
    bool installed = false;
};
// Photos: files picked from the chooser (in its order), and the strip's own actions by photo id.
struct CreateProductPhotosPicked {
    QStringList paths;
};
struct CreateProductPhotoRemoved {
    QString id;
};
struct CreateProductPhotoReplaced {
    QString id;
    QString path;
};
struct CreateProductPhotoMainSelected {
    QString id;
};
// `newIndex` counts positions before the photo is taken out (a move to the end is the count).
struct CreateProductPhotosReordered {
    int oldIndex = 0;
    int newIndex = 0;
};
struct CreateProductCustomFieldCreateRequested {
    QString name;
};
// The form as typed, its number fields as they read (`ParseExtensions::readFieldNumber`).
struct CreateProductSubmitted {
    QString name;
    QString barcode;
    QString sku;
    std::optional<QString> unitId;
    FieldNumber supplyPrice, retailPrice, quantity, markup, wholesalePrice;
    std::optional<QString> brandKey;  // an empty key: the registry's brand, created on submit
    QString brandName;
    std::optional<QString> supplierKey;
    std::vector<QString> categoryIds;
    QString description;
    // Chosen values by custom-field id ("" or absent: none).
    std::map<QString, QString> customFieldValues;
    bool isScalable = false;
    QString plu;
    bool freePrice = false;  // sold at the price the cashier types
    std::vector<ShopStockReading> shopStocks;  // empty: the quantity is the current shop's
    // The barcode the cashier agreed to give a second product although another holds it.
    std::optional<QString> duplicateBarcodeConfirmed;
};

// The create sheet's controller: loads the pickers and the registry's prefill, and creates the
// card online or, without a connection, offline.
class CreateProductBloc : public Bloc<CreateProductState, CreateProductEffect> {
public:
    CreateProductBloc(std::shared_ptr<ProductCardRepository> repository, QString shopId);
    ~CreateProductBloc() override;
    void close() override;
    // The shop the card is made in: its stock is the quantity typed.
    [[nodiscard]] const QString& shopId() const { return _shopId; }
    // What the form's prices are typed in, for their fields to say.
    [[nodiscard]] PriceCurrencies priceCurrencies() const;

private:
    QCoro::Task<> onStarted(CreateProductStarted event, Emit emit);
    QCoro::Task<> onSubmitted(CreateProductSubmitted event, Emit emit);
    QCoro::Task<> onPluRequested(Emit emit);
    QCoro::Task<> onCustomFieldValuesRequested(CreateProductCustomFieldValuesRequested event, Emit emit);
    QCoro::Task<> onSupplierCreateRequested(CreateProductSupplierCreateRequested event, Emit emit);
    QCoro::Task<> onCustomFieldCreateRequested(CreateProductCustomFieldCreateRequested event, Emit emit);
    void registerPhotoHandlers();
    QCoro::Task<> onPhotosPicked(CreateProductPhotosPicked event, Emit emit);
    QCoro::Task<> onPhotoReplaced(CreateProductPhotoReplaced event, Emit emit);
    // Uploads one photo's file and settles the photo of that id in the list current then.
    QCoro::Task<> uploadPhoto(QString id, QString path, Emit emit);
    // The files of `paths` that may be a card's photo, each checked whole off the window's
    // thread; a refusal is told once per kind.
    static QCoro::Task<QStringList> acceptedPhotoFiles(QStringList paths, Emit emit);
    // Marks what is missing or unreadable and says why nothing is made; true when refused.
    bool refusedOnCheck(const CreateProductSubmitted& event, Emit& emit) const;
    // The card as the form gave it; none when the form must be corrected first.
    [[nodiscard]] CreateProductEntity cardOf(const CreateProductSubmitted& event) const;

    std::shared_ptr<ProductCardRepository> _repository;
    QString _shopId;
    int _nextPhotoNumber = 0;
    Stream<bool> _scales;
    Subscription _scalesSubscription;
    Stream<bool> _connectivity;
    Subscription _connectivitySubscription;
    // The photos set aside while the till is offline; uploads that end meanwhile settle them here.
    std::vector<ProductPhotoEntity> _hiddenPhotos;
};

}  // namespace marvo::product_card
