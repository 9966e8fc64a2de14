#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>

namespace marvo {

// A number field's text after an edit, and where its caret goes.
struct NumberEdit {
    QString text;
    int caret = 0;
    bool operator==(const NumberEdit&) const = default;
};

// Rewrites an edit of a number field: a plain number (a "-" only when `allowNegative`, one decimal
// separator, a comma or a point, only when `decimals`) has its whole part grouped by threes with
// spaces, its leading zeros dropped and its separator written as the language's, the caret where
// the cashier expects it; any other text stays as typed (`withFieldDecimalSeparator`), for the
// field to refuse and say why, never made into another number. `caret` is the caret of the edited
// text.
[[nodiscard]] NumberEdit thousandsEdit(const QString& oldText, const QString& newText, int caret, bool decimals,
                                       bool allowNegative = true);
// Groups a whole part by threes from the right; every character counts, a leading "-" too.
[[nodiscard]] QString groupedWhole(const QString& whole);

// The number field of the line sheet: the number grouped as it is typed, followed by its unit in
// grey ("1 500 кг"); the caret and the selection never enter the unit.
class QuickSaleUnitField : public QLineEdit {
public:
    explicit QuickSaleUnitField(bool decimals, QWidget* parent = nullptr);

    void setDecimals(bool decimals) { _decimals = decimals; }
    // The unit after the number; the text keeps its number.
    void setUnit(const QString& unit);
    [[nodiscard]] QString unit() const { return _unit; }
    // The number part (without the unit).
    [[nodiscard]] QString number() const;
    // Shows `number` with the unit; the caret goes to the number's end.
    void setNumber(const QString& number);
    // Where the number ends: the caret's last place.
    [[nodiscard]] int numberEnd() const;
    // Called with the number after each edit of the cashier.
    std::function<void(const QString&)> numberEdited;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onEdited(const QString& text);
    void keepBeforeUnit();
    void paintUnit();
    QString _unit;
    QString _before;  // the number before the last edit
    bool _decimals;
    bool _clamping = false;
};

}  // namespace marvo
