#pragma once

#include <QString>

#include <map>
#include <memory>
#include <set>
#include <optional>
#include <variant>

#include "core/presentation/bloc.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/product_card/domain/entities/product_card_entities.h"
#include "features/product_card/public/edit_product_outcome.h"

namespace marvo::product_card {

class ProductCardRepository;
struct PriceCurrencies;

// `missing`: no card made offline under the id; `failed`: the card could not be read.
enum class EditProductStatus { loading, ready, missing, failed, inProgress };
// What an `inProgress` status is doing: the header shows it on that action's button.
enum class EditProductAction { none, saving, deleting };

// The inputs the last save found empty or not positive; a valid save clears them all.
struct EditProductInputErrors {
    bool name = false, sku = false, barcode = false;
    bool supply = false, retail = false;  // not above 0, or no number
    bool quantity = false;                // the stock with what was sold of it not above 0
    [[nodiscard]] bool any() const { return name || sku || barcode || supply || retail || quantity; }
    bool operator==(const EditProductInputErrors&) const = default;
};

struct EditProductState {
    EditProductStatus status = EditProductStatus::loading;
    QString loadFailure;  // why the card is `missing` or `failed`, translated
    EditProductInputErrors inputErrors;
    EditProductAction running = EditProductAction::none;
    std::optional<OfflineProductEntity> product;
    int unsentOrders = 0;  // unsent sales that use the card and keep it from being deleted
    std::optional<QString> generatedSku;  // the last SKU drawn on request
    double exchangeRate = 1;
    // What the card's pickers offer.
    std::vector<MeasurementUnitItemEntity> units;
    std::vector<Option> brands, suppliers;
    std::vector<CategoryNodeEntity> categoryTree;
    std::vector<ProductCustomFieldEntity> customFields;
    std::map<QString, std::vector<Option>> customFieldValues;
    std::set<QString> loadingCustomFieldIds;
    // The option lists only grow or come whole, so their sizes tell a change.
    bool operator==(const EditProductState& o) const {
        const auto sameValues = [&] {
            if (customFieldValues.size() != o.customFieldValues.size()) return false;
            for (const auto& [id, values] : customFieldValues)
                if (!o.customFieldValues.contains(id) || o.customFieldValues.at(id).size() != values.size()) return false;
            return true;
        };
        return status == o.status && loadFailure == o.loadFailure && inputErrors == o.inputErrors && running == o.running && product == o.product && unsentOrders == o.unsentOrders && generatedSku == o.generatedSku && exchangeRate == o.exchangeRate &&
               units == o.units && brands.size() == o.brands.size() && suppliers.size() == o.suppliers.size() &&
               categoryTree == o.categoryTree && customFields == o.customFields && sameValues() &&
               loadingCustomFieldIds == o.loadingCustomFieldIds;
    }
};

struct EditProductDoneEffect {
    EditProductOutcome outcome;
};
struct EditProductRefusedEffect {
    QString message;
};
// Another product holds the barcode typed: the page asks before the card is saved with it.
struct EditProductDuplicateBarcodeEffect {
    QString barcode;
    QString holderName;
};
// Asks the cashier before a deletion, naming the unsent sales that use the card.
struct EditProductConfirmDeleteEffect {
    int unsentOrders = 0;
};
using EditProductEffect =
    std::variant<EditProductDoneEffect, EditProductRefusedEffect, EditProductConfirmDeleteEffect, EditProductDuplicateBarcodeEffect>;

struct EditProductStarted {};
// The form's values over the loaded card; its number fields as they read (`ParseExtensions::readFieldNumber`).
struct EditProductSaveRequested {
    QString name, sku, barcode;
    FieldNumber supplyPrice, retailPrice, quantity;
    bool freePrice = false;  // sold at the price the cashier types
    FieldNumber markup, wholesalePrice;  // an empty markup is 0, an empty wholesale price none
    std::optional<QString> unitId, brandId, supplierId;
    std::vector<QString> categoryIds;
    std::map<QString, QString> customFieldValues;  // by custom-field id; "" clears
    QString description;
    // The barcode the cashier agreed to share with the product that holds it.
    std::optional<QString> duplicateBarcodeConfirmed;
};
struct EditProductSkuRequested {};
struct EditProductCustomFieldValuesRequested {
    QString fieldId;
};
// The delete button: the controller counts the unsent sales again and asks for a confirmation.
struct EditProductDeleteRequested {};
// The cashier confirmed the deletion.
struct EditProductDeleteConfirmed {};

// Corrects or deletes a card made offline whose creation the server refused. Both need the
// "product-edit" permission, checked here and not only by the page that offers them.
class EditProductBloc : public Bloc<EditProductState, EditProductEffect> {
public:
    EditProductBloc(std::shared_ptr<ProductCardRepository> repository, QString productId, bool mayEdit);
    // What the page's prices are typed in, for their fields to say.
    [[nodiscard]] PriceCurrencies priceCurrencies() const;

private:
    QCoro::Task<> onStarted(Emit emit);
    QCoro::Task<> onSave(EditProductSaveRequested event, Emit emit);
    QCoro::Task<> onDeleteRequested(Emit emit);
    QCoro::Task<> onDelete(Emit emit);
    QCoro::Task<> onCustomFieldValuesRequested(EditProductCustomFieldValuesRequested event, Emit emit);

    std::shared_ptr<ProductCardRepository> _repository;
    QString _productId;
    bool _mayEdit;
};

}  // namespace marvo::product_card
