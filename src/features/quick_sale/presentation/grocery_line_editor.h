#pragma once

#include <QString>

#include <optional>

#include "core/presentation/cubit.h"
#include "features/quick_sale/domain/grocery_cheque.h"

namespace marvo {

class KeyValueStore;

enum class InputFieldTab { count, discount, freePrice };
enum class GroceryCountInputMode { measure, sum };

// Why the last change was refused or cut: a localisation key and its arguments.
struct LineEditorMessage {
    QString key;
    QString value;
    QString currency;
    bool operator==(const LineEditorMessage&) const = default;
};

// The cart-line sheet's fields, each as the cashier sees it.
struct GroceryLineEditorState {
    QString countText;
    QString discountText;
    QString freePriceText;
    DiscountType discountType = DiscountType::percent;
    InputFieldTab activeTab = InputFieldTab::count;
    GroceryCountInputMode inputMode = GroceryCountInputMode::measure;
    QString sumText;
    bool showError = false;
    std::optional<LineEditorMessage> errorMessage;
    std::optional<SaleOrderItemEntity> product;
    QString measurementType;
    double availableCount = 0;
    QString frozenCountText;
    QString frozenSumText;
    bool operator==(const GroceryLineEditorState&) const = default;

    [[nodiscard]] bool isReturnItem() const;
    [[nodiscard]] bool isService() const;
    [[nodiscard]] bool isDecimalCount() const;
    // The price per unit that turns a sum into a quantity.
    [[nodiscard]] double sumUnitPrice() const;
    [[nodiscard]] bool isUneditedReturnSumSeed() const;
    [[nodiscard]] bool hasFrozenPair() const;
    [[nodiscard]] bool showSumToggle() const;
    // The quantity the sheet applies when confirmed.
    [[nodiscard]] double appliedQuantity() const;
    [[nodiscard]] QString countTextFromSum() const;
    // Why the sheet cannot apply what its fields hold: the first text it refuses of the count (or
    // the sum), the discount and the free price; none when each reads.
    [[nodiscard]] std::optional<LineEditorMessage> refusal() const;
    [[nodiscard]] QString sumSeedText(int retailPrecision) const;
};

// The controller of one open cart-line sheet: keypad keys, typed text, "+"/"-", scale weights and
// the quantity/sum switch, each checked against what may still be sold (or returned).
class GroceryLineEditor : public Cubit<GroceryLineEditorState> {
public:
    // `unitPieces` is the text shown for a line without unit ("GROCERY_UNIT_PCS" localised).
    GroceryLineEditor(QString countText, QString discountText, DiscountType discountType, QString freePriceText,
                      KeyValueStore& settings, double availableCount, QString unitPieces);

    void initialize(const SaleOrderItemEntity& line);
    void changeTab(int tabIndex);
    // One keypad key: "delete" erases, anything else is appended.
    void keyPressed(const QString& key, bool isDecimalCount, bool isReturnItem);
    void changeValue(const QString& text, bool isReturnItem);
    void applyScaleWeight(const QString& text, bool isReturnItem);
    void increment(bool isReturnItem);
    void decrement();
    void changeDiscountType(DiscountType type);
    void toggleCountInputMode(GroceryCountInputMode mode);

private:
    [[nodiscard]] bool exceedsAvailable(double value, bool isReturnItem) const;
    [[nodiscard]] LineEditorMessage quantityMessage() const;
    [[nodiscard]] LineEditorMessage sumMessage() const;
    [[nodiscard]] QString cappedSumText() const;
    [[nodiscard]] QString currency() const;
    [[nodiscard]] GroceryLineEditorState freezeMeasure(GroceryLineEditorState s, const QString& text) const;
    [[nodiscard]] GroceryLineEditorState freezeSum(GroceryLineEditorState s, const QString& text) const;
    [[nodiscard]] GroceryLineEditorState refused(GroceryLineEditorState s, LineEditorMessage message) const;
    void discountKey(const QString& key);
    void freePriceKey(const QString& key);
    [[nodiscard]] GroceryLineEditorState withDiscountText(GroceryLineEditorState s, const QString& text, bool typed) const;

    KeyValueStore& _settings;
};

}  // namespace marvo
