#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <variant>

#include "core/presentation/bloc.h"
#include "features/product_card/domain/entities/product_card_entities.h"

namespace marvo::product_card {

class ProductCardRepository;

// What became of a refused offline card opened for correction.
enum class EditProductOutcome { saved, deleted };

enum class EditProductStatus { loading, ready, missing, inProgress };

struct EditProductState {
    EditProductStatus status = EditProductStatus::loading;
    std::optional<OfflineProductEntity> product;
    int unsentOrders = 0;  // unsent sales that use the card and keep it from being deleted
    double exchangeRate = 1;
    bool operator==(const EditProductState&) const = default;
};

struct EditProductDoneEffect {
    EditProductOutcome outcome;
};
struct EditProductRefusedEffect {
    QString message;
};
using EditProductEffect = std::variant<EditProductDoneEffect, EditProductRefusedEffect>;

struct EditProductStarted {};
// The form's values over the loaded card; amounts already read.
struct EditProductSaveRequested {
    QString name, sku, barcode;
    std::optional<double> supplyPrice, retailPrice, quantity;
};
struct EditProductDeleteRequested {};

// Corrects or deletes a card made offline whose creation the server refused. Both need the
// "product-edit" permission, checked here and not only by the page that offers them.
class EditProductBloc : public Bloc<EditProductState, EditProductEffect> {
public:
    EditProductBloc(std::shared_ptr<ProductCardRepository> repository, QString productId, bool mayEdit);

private:
    QCoro::Task<> onStarted(Emit emit);
    QCoro::Task<> onSave(EditProductSaveRequested event, Emit emit);
    QCoro::Task<> onDelete(Emit emit);

    std::shared_ptr<ProductCardRepository> _repository;
    QString _productId;
    bool _mayEdit;
};

}  // namespace marvo::product_card
