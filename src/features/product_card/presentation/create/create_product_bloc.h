#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/presentation/bloc.h"
#include "features/product_card/domain/entities/product_card_entities.h"
#include "shared/domain/option.h"
#include "shared/domain/sale_product_entity.h"

namespace marvo::product_card {

class ProductCardRepository;

enum class CreateProductStatus { loading, ready, inProgress, success };

struct CreateProductState {
    CreateProductStatus status = CreateProductStatus::loading;
    bool fullLayout = false;
    // What the sheet opens with: the registry's record of the barcode, when it has one.
    ProductDraftEntity draft;
    std::vector<MeasurementUnitItemEntity> units;
    std::vector<Option> brands;      // the registry's unknown brand first, without a key, when there is one
    std::vector<Option> categories;
    std::vector<ProductCustomFieldEntity> customFields;
    double exchangeRate = 1;
    std::optional<QString> generatedSku;
    bool nameError = false;
    bool barcodeError = false;
    bool unitError = false;
    bool operator==(const CreateProductState& o) const {
        return status == o.status && fullLayout == o.fullLayout && draft.name == o.draft.name && draft.sku == o.draft.sku &&
               units == o.units && brands.size() == o.brands.size() && categories.size() == o.categories.size() &&
               exchangeRate == o.exchangeRate && generatedSku == o.generatedSku && nameError == o.nameError &&
               barcodeError == o.barcodeError && unitError == o.unitError;
    }
};

struct ProductCreatedEffect {
    SaleProductEntity product;
};
struct ProductRefusedEffect {
    QString message;
};
using CreateProductEffect = std::variant<ProductCreatedEffect, ProductRefusedEffect>;

struct CreateProductStarted {
    QString barcode;
};
struct CreateProductLayoutToggled {};
struct CreateProductSkuRequested {};
// The form as typed: amounts already read (a comma is the point), empty ones as none.
struct CreateProductSubmitted {
    QString name;
    QString barcode;
    QString sku;
    std::optional<QString> unitId;
    std::optional<double> supplyPrice, retailPrice, quantity, markup, wholesalePrice;
    std::optional<QString> brandKey;  // an empty key: the registry's brand, created on submit
    QString brandName;
    std::optional<QString> categoryId;
    QString description;
};

// The create sheet's controller: loads the pickers and the registry's prefill, and creates the
// card online or, without a connection, offline.
class CreateProductBloc : public Bloc<CreateProductState, CreateProductEffect> {
public:
    CreateProductBloc(std::shared_ptr<ProductCardRepository> repository, QString shopId);

private:
    QCoro::Task<> onStarted(CreateProductStarted event, Emit emit);
    QCoro::Task<> onSubmitted(CreateProductSubmitted event, Emit emit);

    std::shared_ptr<ProductCardRepository> _repository;
    QString _shopId;
};

}  // namespace marvo::product_card
