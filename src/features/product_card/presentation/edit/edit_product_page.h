#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/product_card/presentation/edit/edit_product_bloc.h"

class QComboBox;
class QLabel;

namespace marvo {
class CustomButton;
class CustomToolTip;
class CustomTextField;
namespace layout {
class NamedStack;
}
}  // namespace marvo

namespace marvo::product_card {

class CardNumberField;
class ProductCharacteristicsPart;
class ProductFormFrame;
class ProductFreePriceCard;
class PriceCoupling;

// The page that corrects or deletes a refused offline card: its codes, prices (with the free
// price) and the stock of its shop (with what was sold of it), and how many unsent sales still
// use it. Deleting and saving stand in the header.
class EditProductPage : public Page<EditProductBloc> {
public:
    EditProductPage(std::shared_ptr<EditProductBloc> bloc, std::shared_ptr<std::optional<EditProductOutcome>> result,
                    QWidget* parent = nullptr);
    ~EditProductPage() override;

    [[nodiscard]] CustomTextField* nameField() const { return _name; }
    [[nodiscard]] CustomTextField* quantityField() const;
    [[nodiscard]] CustomTextField* skuField() const { return _sku; }
    [[nodiscard]] CustomTextField* markupField() const;
    [[nodiscard]] CustomTextField* supplyField() const;
    [[nodiscard]] CustomTextField* retailField() const;
    [[nodiscard]] CardNumberField* retailInput() const { return _retail; }
    [[nodiscard]] CardNumberField* quantityInput() const { return _quantity; }
    [[nodiscard]] CardNumberField* supplyInput() const { return _supply; }
    [[nodiscard]] CardNumberField* markupInput() const { return _markup; }
    [[nodiscard]] CardNumberField* wholesaleInput() const { return _wholesale; }
    [[nodiscard]] CustomTextField* barcodeField() const { return _barcode; }
    [[nodiscard]] layout::NamedStack* placeholder() const { return _placeholder; }
    [[nodiscard]] QLabel* loadFailureLabel() const { return _loadFailure; }
    [[nodiscard]] CustomTextField* wholesaleField() const;
    [[nodiscard]] CustomButton* generateSkuButton() const { return _generate; }
    [[nodiscard]] CustomButton* saveButton() const { return _save; }
    [[nodiscard]] CustomButton* deleteButton() const { return _delete; }
    [[nodiscard]] CustomToolTip* deleteTip() const { return _deleteTip; }
    [[nodiscard]] QLabel* ordersLabel() const { return _orders; }
    [[nodiscard]] QLabel* soldLabel() const { return _sold; }
    [[nodiscard]] QComboBox* unitBox() const { return _unit; }
    [[nodiscard]] ProductCharacteristicsPart* characteristics() const { return _characteristics; }
    [[nodiscard]] ProductFormFrame* frame() const { return _frame; }
    [[nodiscard]] ProductFreePriceCard* freePriceCard() const { return _freePriceCard; }

protected:
    void render(const EditProductState& state) override;
    void onEffect(const EditProductEffect& effect) override;

private:
    void closeSheet();
    // `duplicateConfirmed`: the cashier agreed to share the barcode typed with the product holding it.
    void save(bool duplicateConfirmed = false);
    QCoro::Task<> askDuplicateBarcode(QString barcode, QString holderName);
    // "Apply" is greyed while the state forbids saving or a required price reads as no number.
    void updateSave();
    QCoro::Task<> confirmDelete(int unsentOrders);
    void fill(const EditProductState& state);

    std::shared_ptr<std::optional<EditProductOutcome>> _result;
    bool _filled = false;
    CustomTextField* _name = nullptr;
    CustomTextField* _sku = nullptr;
    CustomTextField* _barcode = nullptr;
    CardNumberField* _supply = nullptr;
    CardNumberField* _retail = nullptr;
    CardNumberField* _quantity = nullptr;
    CardNumberField* _markup = nullptr;
    CardNumberField* _wholesale = nullptr;
    bool _saveHeld = false;  // the state's own reason to grey "Apply"
    CustomButton* _generate = nullptr;
    std::optional<QString> _shownSku;
    QLabel* _sold = nullptr;
    QLabel* _orders = nullptr;
    CustomButton* _save = nullptr;
    CustomButton* _delete = nullptr;
    CustomToolTip* _deleteTip = nullptr;
    QComboBox* _unit = nullptr;
    ProductCharacteristicsPart* _characteristics = nullptr;
    ProductFormFrame* _frame = nullptr;
    ProductFreePriceCard* _freePriceCard = nullptr;
    layout::NamedStack* _placeholder = nullptr;
    QLabel* _loadFailure = nullptr;
    PriceCoupling* _coupling = nullptr;
    bool _freePrice = false;
    TaskScope _tasks;
};

// Opens the page from the right over `context`'s window: saved, deleted, or nothing.
QCoro::Task<std::optional<EditProductOutcome>> showEditProductFlow(QWidget* context, std::shared_ptr<EditProductBloc> bloc);

}  // namespace marvo::product_card
