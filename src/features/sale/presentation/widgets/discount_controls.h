#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "features/till/public/sale_order_entity.h"
#include "shared/presentation/text_fields/number_field_notice.h"

class QBoxLayout;
class QEvent;
class QLabel;
class QLineEdit;

namespace marvo {

class CustomButton;
class CustomSwitch;
class CustomTextField;
class TouchCheckBox;

// ---- Line discount ----------------------------------------------------------------------------

// The discount input shared by the line discount page and the receipt discount: a number, a
// percent/amount switch and quick chips. Reports (unit, value, userEntered).
class DiscountControls : public QWidget {
public:
    struct Params {
        std::function<void(QString, double, bool)> onChanged;
        std::vector<double> quickDiscounts;
        double value = 0;
        double baseAmount = 0;
        QString currency;
        QString initialDiscountType;
        std::function<void(QString)> onSubmitted;
        // Given, Enter takes the typed value and Escape puts back the one in force; either then
        // calls this, which hands the keys on (the receipt's field: back to the sale). A text the
        // field refuses keeps the focus, to be corrected.
        std::function<void()> onDone;
        // Given, a scanner's code sent to the field is no figure: it goes here, the field unchanged.
        std::function<void(const QString& code)> onScanned;
        double maxAmount = 0;
        bool isTotalDiscount = false;
        bool hasAppliedDiscount = false;
    };
    explicit DiscountControls(Params params, QWidget* parent = nullptr);
    // Receipt mode: the owner's new value (re-synchronises the text when the value changed).
    void sync(double value, bool hasAppliedDiscount, qint64 token);
    // Receipt mode: the receipt's base sum, where the amount unit starts and its upper bound.
    void setBaseAmount(double base);
    void switchToggle();
    // Reports the typed value; false when it was refused (no number, or a discount below zero).
    // `tellAgain`: a refusal the field told already is told once more (a press of Apply).
    bool commit(bool tellAgain = false);
    // Puts the value in force back into the field (empty when none), forgetting what was typed.
    void restore();
    [[nodiscard]] QLineEdit* input() const { return _input; }
    [[nodiscard]] QString discountType() const { return _type; }
    [[nodiscard]] QStringList chipLabels() const;
    [[nodiscard]] static std::vector<double> chipAmounts(const std::vector<double>& quick, double base, bool currency);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildChips();
    void normalize();
    Params _p;
    QString _type;
    QLineEdit* _input;
    CustomSwitch* _switch;
    QWidget* _chips;
    QBoxLayout* _chipRow = nullptr;
    bool _warned = false;
    bool _settled = false;  // Enter or Escape has dealt with the text: leaving the field commits nothing more
    qint64 _token = 0;
    NumberFieldNotice _notice;
};

// The side sheet of one line's discount (or free price). Closes with a map {"discountUnit",
// "discountValue", "price" (only with a free price)}.
class LineDiscountPage : public QWidget {
public:
    LineDiscountPage(SaleOrderItemEntity item, std::vector<double> quickDiscounts, QString currency,
                     QWidget* parent = nullptr);
    void apply(std::optional<QString> price = std::nullopt);
    [[nodiscard]] DiscountControls* controls() const { return _controls; }
    [[nodiscard]] QLineEdit* freePriceInput() const { return _free; }
    [[nodiscard]] bool freeMode() const { return _freeMode; }
    // The base the discount starts from: the line's price, or for a free price the catalogue's.
    [[nodiscard]] static double discountBaseUnitPrice(const SaleOrderItemEntity& item);
    // The line's unit price: total over quantity, 0 when the quantity is 0 or absent.
    [[nodiscard]] static double unitPrice(const SaleOrderItemEntity& item);

private:
    // Apply: the typed discount (or free price) taken, unless the field refuses it.
    void applyPressed();
    // The switch between a free price and a discount, for a product sold at a free price.
    [[nodiscard]] QWidget* freeModeSwitch();
    void setMode(bool free);
    SaleOrderItemEntity _item;
    QString _unit;
    double _value = 0;
    bool _freeMode = false;
    DiscountControls* _controls = nullptr;
    QLineEdit* _free = nullptr;
    NumberFieldNotice _freeNotice;
    QWidget* _discountBox;
    QWidget* _freeBox;
    QLabel* _section;
};

}  // namespace marvo
