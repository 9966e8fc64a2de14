#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <QStringList>

#include "core/async/stream.h"
#include "features/quick_sale/presentation/grocery_helpers.h"
#include "features/quick_sale/presentation/grocery_line_editor.h"
#include "features/quick_sale/presentation/weight_scale_cubit.h"
#include "shared/presentation/buttons/custom_switch.h"

class QLabel;
class QLineEdit;

namespace custom_keyboard {
class CompactNumericKeypad;
}

namespace marvo {

class CustomButton;
class CustomCachedNetworkImage;
class KeyValueStore;
class QuickSaleUnitField;
namespace layout {
class NamedStack;
}

// What the line sheet closed with: nothing (gone back, or the line deleted), the line's new
// values, or the wish to edit its marking codes.
struct EditMarkingsAnswer {
    bool operator==(const EditMarkingsAnswer&) const = default;
};
using CartLineSheetAnswer = std::variant<std::monostate, ProductSheetResponse, EditMarkingsAnswer>;

// The sheet in which the cashier edits one line of the cheque: its quantity (keypad, typed, plus
// and minus, as a quantity or as a sum, or read from the scale), its discount and its free price.
// It changes nothing itself but deleting the line: it closes with an answer the caller applies.
class CartLineSheet : public QWidget {
    Q_OBJECT
public:
    struct Params {
        SaleOrderItemEntity line;
        QString chequeId;
        ChequeSaleType saleType = ChequeSaleType::sale;
        bool manualDiscount = false;
        // The largest quantity the line may take.
        double availableCount = 0;
        QString currency = QStringLiteral("UZS");
        std::vector<double> quickDiscounts;
        bool allowNegativeBalance = false;
        // The checkout scale's reader; none: no scale button.
        WeightScaleCubit* scale = nullptr;
        bool readScaleWeight = false;
        KeyValueStore* settings = nullptr;
        // Deletes the line from its cheque.
        std::function<void()> deleteLine;
    };
    explicit CartLineSheet(Params params, QWidget* parent = nullptr);
    ~CartLineSheet() override;

    [[nodiscard]] const CartLineSheetAnswer& answer() const { return _answer; }
    // Where the answer is written as the sheet closes.
    void setAnswerOut(std::shared_ptr<CartLineSheetAnswer> out) { _out = std::move(out); }
    [[nodiscard]] GroceryLineEditor& editor() const { return *_editor; }
    // Views, for tests and screenshots.
    [[nodiscard]] QuickSaleUnitField* countField() const { return _count; }
    [[nodiscard]] QLineEdit* discountField() const { return _discount; }
    [[nodiscard]] QLineEdit* freePriceField() const { return _freePrice; }
    [[nodiscard]] custom_keyboard::CompactNumericKeypad* keypad() const { return _keypad; }
    [[nodiscard]] CustomButton* applyButton() const { return _apply; }
    [[nodiscard]] CustomCachedNetworkImage* picture() const { return _picture; }
    [[nodiscard]] CustomButton* plusButton() const { return _plus; }
    [[nodiscard]] CustomButton* minusButton() const { return _minus; }
    [[nodiscard]] CustomButton* scaleButton() const { return _scaleButton; }
    [[nodiscard]] MultiOptionSwitch* tabSwitch() const { return _tabs; }
    [[nodiscard]] MultiOptionSwitch* sumSwitch() const { return _sumSwitch; }
    [[nodiscard]] QList<CustomButton*> discountChips() const { return _chips; }
    [[nodiscard]] QLabel* formulaLine() const { return _formula; }
    // Why a field's text is refused; hidden while every field reads.
    [[nodiscard]] QLabel* refusalLine() const { return _refusal; }
    // Picks the tab of that kind (the switch's choice).
    void chooseTab(InputFieldTab tab);
    [[nodiscard]] WeightScaleReadTarget scaleTarget() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildCountPage();
    QWidget* buildDiscountPage();
    QWidget* buildFreePricePage();
    void render(const GroceryLineEditorState& s);
    // A field's edit handed to the editor, and the fields drawn again from what it holds.
    void changeValue(const QString& typed, bool isReturnItem);
    void renderChips(const GroceryLineEditorState& s);
    void moveSwitch(MultiOptionSwitch* which, int& shown, int index);
    void decrement();
    void apply();
    void close(CartLineSheetAnswer answer);
    void onWeight(const WeightScaleState& s);
    [[nodiscard]] bool isReturn() const;
    [[nodiscard]] bool isDecimal() const;
    [[nodiscard]] bool marked() const;

    Params _p;
    std::unique_ptr<GroceryLineEditor> _editor;
    std::vector<InputFieldTab> _tabKinds;
    CartLineSheetAnswer _answer;
    std::shared_ptr<CartLineSheetAnswer> _out;
    std::optional<LineEditorMessage> _shownError;
    Subscription _states;
    Subscription _weights;
    MultiOptionSwitch* _tabs = nullptr;
    // The switches' settings, kept to move their choice.
    MultiOptionSwitch::Params _tabParams, _sumParams, _typeParams;
    int _tabIndex = 0, _sumIndex = 0, _typeIndex = 0;
    layout::NamedStack* _pages = nullptr;
    QuickSaleUnitField* _count = nullptr;
    QLineEdit* _discount = nullptr;
    QLineEdit* _freePrice = nullptr;
    MultiOptionSwitch* _discountType = nullptr;
    MultiOptionSwitch* _sumSwitch = nullptr;
    QWidget* _chipRow = nullptr;
    QList<CustomButton*> _chips;
    CustomButton* _minus = nullptr;
    CustomButton* _plus = nullptr;
    CustomButton* _scaleButton = nullptr;
    CustomButton* _apply = nullptr;
    CustomCachedNetworkImage* _picture = nullptr;
    QLabel* _formula = nullptr;
    QLabel* _refusal = nullptr;
    custom_keyboard::CompactNumericKeypad* _keypad = nullptr;
};

// Shows the sheet over `over` and gives its answer once it closed.
QCoro::Task<CartLineSheetAnswer> openCartLineSheet(QWidget* over, CartLineSheet::Params params);

}  // namespace marvo
