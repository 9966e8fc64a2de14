/*
 * Draws the editor's state into the sheet and turns the cashier's last step into an answer.
 * render() runs for every state the editor emits and sets the page, fields, switches, formula,
 * refusal and discount chips from it. Apply, delete, minus and the keyboard read the editor's
 * state, not the widgets, and end in close() when the sheet is done. close() stores the answer
 * before it closes the dialog, because openCartLineSheet() reads it after the sheet is gone.
 */
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/quick_sale/domain/number_field_text.h"
#include "features/quick_sale/domain/sum_input_unit.h"
#include "features/quick_sale/presentation/cart_line_sheet.h"
#include "features/quick_sale/presentation/quick_sale_number_input.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

// The line sheet's reactions: its editor's states drawn into the fields, the keys, the scale's
// weights and the answer it closes with.

namespace marvo {

namespace {

QString editorMessage(const LineEditorMessage& m) {
    return Localization::text(m.key, {{QStringLiteral("value"), m.value}, {QStringLiteral("currency"), m.currency}});
}

// A field's text drawn again: a number grouped with the language's separator, what the sheet
// refuses as it was typed.
QString numberText(const QString& text) {
    // Text that does not read as a number is left alone, so the refusal shown below still matches
    // what stands in the field.
    if (!ParseExtensions::readFieldNumber(text, 0).isNumber()) return text;
    // A begun fraction is grouped as text: a double cannot hold trailing zeros, so "1,50" could
    // not be rebuilt from its number.
    if (text.contains(u'.') || text.contains(u',')) return number_field_text::groupThousands(text);
    return ParseExtensions::fieldNumberText(number_field_text::toNumber(text));
}

QString sumText(const QString& text) {
    if (!ParseExtensions::readFieldNumber(text, 0).isNumber()) return text;
    return ParseExtensions::fieldNumberText(number_field_text::toNumber(text));
}

}  // namespace

// Moves a switch when its choice differs from the one last shown, and does nothing for a switch
// that was not built. The index is remembered through the reference, one per switch.
void CartLineSheet::moveSwitch(MultiOptionSwitch* which, int& shown, int index) {
    if (!which || shown == index) return;
    shown = index;
    MultiOptionSwitch::Params p = which == _tabs ? _tabParams : which == _sumSwitch ? _sumParams : _typeParams;
    p.selectedIndex = index;
    which->setParams(p);
}

void CartLineSheet::render(const GroceryLineEditorState& s) {
    // The switch counts the tabs offered, not the enum: without a manual discount the free price
    // is at position 1.
    const int tab = static_cast<int>(std::find(_tabKinds.begin(), _tabKinds.end(), s.activeTab) - _tabKinds.begin());
    moveSwitch(_tabs, _tabIndex, tab);
    const bool sum = s.inputMode == GroceryCountInputMode::sum;
    switch (s.activeTab) {
    case InputFieldTab::count:
        _pages->showPage(QStringLiteral("count"));
        _count->setUnit(sum ? _p.currency : s.measurementType);
        _count->setNumber(sum ? sumText(s.sumText) : numberText(s.countText));
        _count->setFocus(Qt::OtherFocusReason);
        break;
    case InputFieldTab::discount:
        _pages->showPage(QStringLiteral("discount"));
        // setText() does not emit textEdited, so drawing the field is not taken for typing and
        // does not come back to the editor.
        _discount->setText(s.discountText);
        _discount->setCursorPosition(static_cast<int>(_discount->text().size()));
        break;
    case InputFieldTab::freePrice:
        _pages->showPage(QStringLiteral("freePrice"));
        _freePrice->setText(s.freePriceText);
        _freePrice->setCursorPosition(static_cast<int>(_freePrice->text().size()));
        break;
    }
    _sumSwitch->setVisible(s.showSumToggle());
    moveSwitch(_sumSwitch, _sumIndex, sum ? 1 : 0);
    moveSwitch(_discountType, _typeIndex, s.discountType == DiscountType::amount ? 1 : 0);
    const double shown = number_field_text::toNumber(s.countText);
    {
        auto p = _minus->params();
        // At 1 or less the next press deletes the line, and the button says so beforehand; the
        // word needs a smaller font than the sign.
        p.text = shown > 1 ? QStringLiteral("−") : l10n("DELETE");
        p.fontSize = shown > 1 ? 28 : 14;
        _minus->setParams(p);
    }
    const double unitPrice = s.sumUnitPrice();
    const double sumValue = sum ? number_field_text::toNumber(s.sumText) : shown * unitPrice;
    // In sum mode the quantity is worked out from the money: 30 000 at 12 000 a unit shows 2.5.
    // Without a unit price there is nothing to divide by, and the counted quantity is shown.
    const double measure = sum && unitPrice > 0 ? sumValue / unitPrice : shown;
    _formula->setText(FormatNumber::formatNumber(measure) + u' ' + s.measurementType + QStringLiteral(" × ") +
                      FormatNumber::formatMoney(unitPrice, _p.currency) + u' ' + _p.currency + QStringLiteral(" = ") +
                      FormatNumber::formatMoney(sumValue, _p.currency) + u' ' + _p.currency);
    renderChips(s);
    // A refusal stands in the sheet for as long as the text does; a cut is a notice.
    const auto refusal = s.refusal();
    _refusal->setText(refusal ? editorMessage(*refusal) : QString());
    _refusal->setVisible(refusal.has_value());
    // The state may be drawn many times with the same error, so the bar appears once per message,
    // and not for a refusal already written in the sheet.
    if (s.showError && s.errorMessage && s.errorMessage != _shownError && s.errorMessage != refusal)
        AppFlashBar::show(this, editorMessage(*s.errorMessage), FlashBarType::error, 650);
    // Forgotten as soon as the error is gone, so the same message can be shown when it occurs
    // again.
    _shownError = s.showError ? s.errorMessage : std::nullopt;
}

void CartLineSheet::renderChips(const GroceryLineEditorState& s) {
    const double price = valueOf(_p.line.price);
    std::vector<double> chips = _p.quickDiscounts;
    // Largest discount first puts the prices in rising order: 5, 10 and 20 percent of 10 000
    // become 8 000, 9 000 and 9 500.
    if (s.discountType == DiscountType::amount) std::sort(chips.begin(), chips.end(), std::greater<>());
    QBoxLayout* row = qobject_cast<QBoxLayout*>(_chipRow->layout());
    layout::clear(row);
    _chips.clear();
    for (const double p : chips) {
        // For an amount the chip stands for the price left after the discount, not the part taken
        // off: 10 percent on 20 000 writes 18 000 into the field.
        const double reduced = price - price * p / 100;
        const bool amount = s.discountType == DiscountType::amount;
        const QString label = amount ? FormatNumber::formatShortPrice(reduced) : FormatNumber::formatNumber(p) + u'%';
        auto* chip = button(label, ButtonKind::secondary, [this, amount, reduced, p] {
            _discount->setText(ParseExtensions::fieldNumberText(amount ? reduced : p));
            // Setting the text in code does not count as typing, so the editor has to be told.
            _editor->changeValue(_discount->text(), false);
            _discount->setCursorPosition(static_cast<int>(_discount->text().size()));
        });
        _chips << chip;
        row->addWidget(chip);
    }
    row->addStretch();
}

void CartLineSheet::decrement() {
    // A quantity of 2 goes down to 1; from 1, or a fraction such as 0.5, the line is removed
    // instead. A return is answered with a default response and deleteLine is not called.
    if (number_field_text::toNumber(_editor->state().countText) <= 1) {
        if (isReturn()) return close(ProductSheetResponse{});
        if (_p.deleteLine) _p.deleteLine();
        return close(std::monostate{});
    }
    _editor->decrement();
}

void CartLineSheet::apply() {
    const GroceryLineEditorState& s = _editor->state();
    // A text a field refuses is never applied as some other number: the sheet says why and stays.
    if (s.refusal()) return;
    const double freePrice = number_field_text::toNum(s.freePriceText);
    const double effective = freePrice > 0 ? freePrice : valueOf(_p.line.price);
    double quantity = s.appliedQuantity();
    // A return is cut to the available quantity without a message: 5 typed with 3 available
    // returns 3.
    if (isReturn()) quantity = std::min(quantity, _p.availableCount);
    // Applying a quantity of zero means the same as deleting the line.
    if (quantity <= 0) {
        if (isReturn()) return close(ProductSheetResponse{});
        if (_p.deleteLine) _p.deleteLine();
        return close(std::monostate{});
    }
    ProductSheetResponse answer;
    answer.quantity = quantity;
    const bool numeric = ParseExtensions::readFieldNumber(s.discountText, -ParseExtensions::maxFieldNumber).isNumber();
    answer.discount = number_field_text::toNum(s.discountText);
    // Discount text that is not a number gives no discount, whichever type the switch shows.
    answer.discountType = numeric ? s.discountType : DiscountType::none;
    // A free price replaces the discount. This must come before the check below, which then does
    // not concern such a line.
    if (freePrice > 0) {
        answer.freePrice = freePrice;
        answer.discount = 0;
        answer.discountType = DiscountType::none;
    }
    // The amount is the price after the discount, so it may equal the line's price but not exceed
    // it. The sheet stays open for a correction.
    if (answer.discountType == DiscountType::amount && answer.discount > effective) {
        AppFlashBar::show(this, l10n("DISCOUNTED_PRICE_EXCEEDS_TRANSACTION_AMOUNT"), FlashBarType::error, 500);
        return;
    }
    answer.isSumInput = s.inputMode == GroceryCountInputMode::sum;
    answer.enteredSum = answer.isSumInput ? number_field_text::toNumber(s.sumText) : 0;
    close(answer);
}

void CartLineSheet::close(CartLineSheetAnswer answer) {
    _answer = std::move(answer);
    if (_out) *_out = _answer;
    closeDialogOf(this, 1);
}

// Takes a finished reading for this very line and converts it from kilograms to the line's unit
// before the editor gets it.
void CartLineSheet::onWeight(const WeightScaleState& s) {
    if (s.target != scaleTarget() || s.status != WeightScaleReadStatus::success || !s.weight) return;
    const auto& unit = _p.line.product ? _p.line.product->measurementUnit : std::nullopt;
    const QString name = unit ? unit->shortName.value_or(QString()) : QString();
    _editor->applyScaleWeight(FormatNumber::formatNumber6(sum_input_unit::convertKgToUnit(name, *s.weight)), isReturn());
}

void CartLineSheet::keyPressEvent(QKeyEvent* event) {
    // isVisible() is also false while a parent is hidden, so the arrows step the quantity only
    // when the plus button is really on screen.
    const bool steps = _plus->isVisible();
    if (steps && event->key() == Qt::Key_Up) return _editor->increment(isReturn());
    if (steps && event->key() == Qt::Key_Down) {
        // Arrow down lowers the quantity but never deletes the line.
        if (number_field_text::toNumber(_editor->state().countText) > 1) _editor->decrement();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return apply();
    QWidget::keyPressEvent(event);
}

QCoro::Task<CartLineSheetAnswer> openCartLineSheet(QWidget* over, CartLineSheet::Params params) {
    auto* sheet = new CartLineSheet(std::move(params));
    // The sheet writes its answer here before its dialog closes and deletes it.
    auto answer = std::make_shared<CartLineSheetAnswer>();
    sheet->setAnswerOut(answer);
    auto shown = showDialogCustom(over, sheet, QColor(Qt::transparent));
    co_await std::move(shown);
    // A dialog closed without close() leaves the variant at its first alternative, the empty
    // answer, which reads as gone back.
    co_return *answer;
}

}  // namespace marvo
