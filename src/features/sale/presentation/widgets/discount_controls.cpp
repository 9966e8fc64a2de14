/*
 * Edits a discount as a number in percent or currency, and wraps that input in a side sheet for
 * one sale line, which can take a free price instead. Keystrokes go through normalize, which only
 * corrects the text; the owner learns the value through onChanged, called by commit, a chip or the
 * unit switch. The sheet keeps the last reported unit and value, and apply puts them in the map it
 * closes with, so its button has to commit first. In the currency unit the number is the price
 * that remains, not the sum taken off.
 */
#include "features/sale/presentation/widgets/discount_controls.h"

#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/till/public/discount_limit_errors.h"
#include "shared/presentation/dialogs/till_dialog_controls.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/touch_check_box.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/number_field_watch.h"
#include "shared/presentation/text_fields/placeholder_fit.h"
#include "shared/presentation/text_fields/scanner_keys.h"

namespace marvo {

using namespace sale_dialogs;

// ---- Discount controls ------------------------------------------------------------------------

DiscountControls::DiscountControls(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)) {
    // An empty unit starts as percent. The class compares with PERCENTAGE alone, so any other
    // string given here behaves as the currency unit.
    _type = _p.initialDiscountType.isEmpty() ? QStringLiteral("PERCENTAGE") : _p.initialDiscountType;
    auto* inputField = saleTextField(l10n(msgKey("NEW_SALE_ENTER_DISCOUNT_HINT")), QStringLiteral("discountInput"));
    _input = inputField->lineEdit();
    keepPlaceholderWhole(_input, l10n(msgKey("NEW_SALE_ENTER_DISCOUNT_HINT")), l10n(msgKey("NEW_SALE_ENTER_DISCOUNT_HINT_SHORT")));
    // The flag decides, not the value: for a line without a discount the value holds its plain
    // unit price, which must not show up as a discount.
    if (_p.hasAppliedDiscount) _input->setText(ParseExtensions::fieldNumberText(_p.value));
    _input->installEventFilter(this);
    if (_p.onScanned) new ScannedCodeNotTyped(_input, _p.onScanned);
    // Qt emits textEdited for the user's edits and not for setText, so the corrections written by
    // normalize, the chips and sync do not come back here.
    connect(_input, &QLineEdit::textEdited, this, [this] { normalize(); });
    // Fires only when onDone is not given; with it the event filter consumes Enter before the line
    // edit sees the key.
    connect(_input, &QLineEdit::returnPressed, this, [this] {
        if (_p.onSubmitted) _p.onSubmitted(_input->text());
    });
    CustomSwitch::Params sw;
    sw.firstLabel = QStringLiteral("%");
    sw.secondLabel = _p.currency;
    sw.width = 128;
    sw.selectedIndex = _type == QLatin1String("PERCENTAGE") ? 0 : 1;
    sw.onTap = [this] { switchToggle(); };
    _switch = new CustomSwitch(sw);
    _switch->setObjectName(QStringLiteral("discountSwitch"));
    _chips = layout::Row{}.spacing(Space::s).into(_chipRow).widget();
    layout::Column{layout::Row{layout::Cell{inputField, 1}, _switch}.spacing(Space::s), _chips}.spacing(Space::l).attachTo(this);
    rebuildChips();
}

// In percent the chips keep the given order. In currency each one is the price left after the
// percent, and the percents are sorted downwards so that the prices rise: 5 and 10 on a base of
// 20000 give 18000, then 19000.
std::vector<double> DiscountControls::chipAmounts(const std::vector<double>& quick, double base, bool currency) {
    std::vector<double> percents = quick;
    if (currency) std::sort(percents.begin(), percents.end(), std::greater<>());
    std::vector<double> out;
    // A base of 0 would make every currency chip 0, so a million is used and a 10 percent chip
    // gives 900000. The cast drops the fraction, so a base of 0.4 counts as 0 too.
    const double b = static_cast<qint64>(base) == 0 ? 1000000.0 : base;
    for (double c : percents) out.push_back(currency ? std::round(b - b * c / 100.0) : c);
    return out;
}

QStringList DiscountControls::chipLabels() const {
    QStringList out;
    for (auto* b : _chips->findChildren<CustomButton*>()) out << b->params().text;
    return out;
}

void DiscountControls::rebuildChips() {
    QBoxLayout* row = _chipRow;
    // takeAt only detaches the layout item. The button has to be deleted as well, or it would stay
    // a child of the row and still turn up in chipLabels.
    while (auto* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool currency = _type != QLatin1String("PERCENTAGE");
    const auto values = chipAmounts(_p.quickDiscounts, _p.baseAmount, currency);
    for (double v : values) {
        const QString label = currency ? FormatNumber::formatShortPrice(v) : FormatNumber::formatNumber(v) + QLatin1Char('%');
        CustomButton::Params p;
        p.text = label;
        p.height = 44;
        p.color = AppColors::color(AppColors::panelGrey);
        p.textColor = AppColors::color(AppColors::primary);
        // Value and unit are captured when the chip is built, which is why a change of unit or
        // base has to rebuild the row. The tap reports at once as entered by the user, without
        // passing through normalize or commit.
        p.onPressed = [this, v, currency] {
            _input->setText(currency ? QString::number(static_cast<qint64>(v)) : ParseExtensions::fieldNumberText(v));
            if (_p.onChanged) _p.onChanged(_type, v, true);
        };
        row->addWidget(new CustomButton(p), 1);
    }
}

namespace {
// A discount or a free price as typed; below zero it reads, for the sheet's own refusal to say so.
FieldNumber readTyped(const QString& text) { return ParseExtensions::readFieldNumber(text, -ParseExtensions::maxFieldNumber); }
}  // namespace

// Runs on each edit and reports nothing to the owner; it only keeps the text within the bound of
// the current unit, 100 for percent and maxAmount for currency.
void DiscountControls::normalize() {
    showFieldDecimalSeparator(_input);
    const QString text = _input->text();
    // A text that is no discount stays as typed and says why: it is never applied.
    const FieldNumber read = readTyped(text);
    if (_notice.refuses(_input, read) || read.reading == FieldNumber::Reading::blank) {
        _warned = false;
        return;
    }
    const double v = read.value;
    const bool percent = _type == QLatin1String("PERCENTAGE");
    const double bound = percent ? 100.0 : _p.maxAmount;
    if (v <= bound) {
        _warned = false;
        return;
    }
    // Typing 150 in percent turns into 100 with a message. Typing on to 1000 is cut to 100 again
    // in silence, because _warned is cleared only by a value within the bound, a blank or refused
    // text, a unit switch or restore.
    _input->setText(percent ? QStringLiteral("100") : ParseExtensions::fieldNumberText(bound));
    if (!_warned) {
        _warned = true;
        AppFlashBar::show(this,
                          l10n(percent ? msgKey("GROCERY_DISCOUNT_MAX_PERCENT")
                                       : msgKey("DISCOUNTED_PRICE_EXCEEDS_TRANSACTION_AMOUNT")),
                          FlashBarType::error, 500);
    }
}

// Returns true also when there was nothing to report, so callers may read it as "the text is
// acceptable" but not as "onChanged was called".
bool DiscountControls::commit(bool tellAgain) {
    const QString text = _input->text();
    const FieldNumber read = readTyped(text);
    if (tellAgain ? _notice.refusesAgain(_input, read) : _notice.refuses(_input, read)) return false;
    if (read.reading == FieldNumber::Reading::blank) {
        // Emptying the field removes the discount, reported as zero percent whatever the unit is.
        // With no discount and no value there is nothing to remove, and the owner is not called.
        if ((_p.value > 0 || _p.hasAppliedDiscount) && _p.onChanged) _p.onChanged(QStringLiteral("PERCENTAGE"), 0, false);
        return true;
    }
    double p = read.value;
    if (p < 0) {
        // Below zero a discount raises the price (or gives more than all of it away): refused. The
        // receipt's field shows the discount in force again; a line's starts over.
        _input->setText(_p.isTotalDiscount && _p.hasAppliedDiscount ? ParseExtensions::fieldNumberText(_p.value) : QString());
        AppFlashBar::show(this, discountLimitMessage(DiscountLimitViolation::negativeDiscount, {}), FlashBarType::error, 500);
        return false;
    }
    if (_type == QLatin1String("PERCENTAGE")) {
        if (p > 100) {
            _input->setText(QStringLiteral("100"));
            p = 100;
        } else if (p == _p.value && p != 0) {
            // Leaving the field without changing the percent must not report it again. Zero is
            // excepted and goes on to the report below.
            return true;
        }
    } else if (p >= _p.baseAmount) {
        // A price at or above the base is cut to the base, which leaves nothing taken off: with a
        // base of 20000, typing 25000 reports 20000.
        _input->setText(ParseExtensions::fieldNumberText(_p.baseAmount));
        if (_p.onChanged) _p.onChanged(_type, _p.baseAmount, true);
        return true;
    }
    if (_p.onChanged) _p.onChanged(_type, p, true);
    return true;
}

void DiscountControls::restore() {
    _input->setText(_p.hasAppliedDiscount ? FormatNumber::formatNumber(_p.value) : QString());
    // setText does not run normalize, so the notice is given the restored text here; otherwise it
    // would still reflect the text that was thrown away.
    _notice.refuses(_input, readTyped(_input->text()));
    _warned = false;
}

// The new unit is stored first because rebuildChips and the switch position are both derived from
// it. The owner is told in each branch, with userEntered false.
void DiscountControls::switchToggle() {
    _type = _type == QLatin1String("PERCENTAGE") ? QStringLiteral("CURRENCY") : QStringLiteral("PERCENTAGE");
    _warned = false;
    auto sw = CustomSwitch::Params{QStringLiteral("%"), _p.currency, [this] { switchToggle(); }, std::nullopt, 128,
                                   _type == QLatin1String("PERCENTAGE") ? 0 : 1};
    _switch->setParams(sw);
    rebuildChips();
    const bool percent = _type == QLatin1String("PERCENTAGE");
    // The receipt starts over on a switch: the field is emptied and the neutral value of the new
    // unit is reported, 0 for percent and the whole base for currency, so neither takes anything
    // off.
    if (_p.isTotalDiscount) {
        _input->clear();
        if (_p.onChanged) _p.onChanged(_type, percent ? 0.0 : _p.baseAmount, false);
        return;
    }
    // A line keeps its number if the new unit allows it, without converting it: 15 stays 15. Going
    // to percent, 15000 is over 100, so the field is cleared and 0 reported; going to currency, a
    // number over maxAmount is cleared and maxAmount reported. Blank or refused text counts as 0.
    const FieldNumber typed = readTyped(_input->text());
    const double v = typed.isNumber() ? typed.value : 0;
    if (percent && v > 100) {
        _input->clear();
        if (_p.onChanged) _p.onChanged(_type, 0, false);
    } else if (!percent && v > _p.maxAmount) {
        _input->clear();
        if (_p.onChanged) _p.onChanged(_type, _p.maxAmount, false);
    } else {
        _input->setText(v == 0 ? QString() : ParseExtensions::fieldNumberText(v));
        if (_p.onChanged) _p.onChanged(_type, v, false);
    }
}

// Takes over the owner's state without calling onChanged, so an owner may call it in answer to a
// report without starting a loop.
void DiscountControls::sync(double value, bool hasAppliedDiscount, qint64 token) {
    const bool tokenChanged = token != _token;
    _token = token;
    if (hasAppliedDiscount) {
        const FieldNumber shown = readTyped(_input->text());
        // The text is rewritten only if its number differs, so an equal value typed in another
        // form stays as it is. A field with the focus is left alone, since the user may be in the
        // middle of typing.
        if ((value != _p.value || tokenChanged) && (shown.isNumber() ? shown.value : 0) != value && !_input->hasFocus())
            _input->setText(ParseExtensions::fieldNumberText(value));
    } else if ((_p.hasAppliedDiscount || tokenChanged) && !_input->hasFocus()) {
        _input->clear();
    }
    // Stored last, as the tests above compare with the previous value and flag. Stored even while
    // the field has the focus, so restore and commit work with the newest value.
    _p.value = value;
    _p.hasAppliedDiscount = hasAppliedDiscount;
}

void DiscountControls::setBaseAmount(double base) {
    // Repeated calls with the same sum stop here and keep the existing chip buttons instead of
    // deleting and rebuilding them.
    if (base == _p.baseAmount && base == _p.maxAmount) return;
    _p.baseAmount = base;
    _p.maxAmount = base;
    rebuildChips();
}

bool DiscountControls::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _input) {
        // Leaving the field commits its text. The exchange uses the flag up, so after Enter or
        // Escape only the one loss of focus caused by onDone is skipped.
        if (event->type() == QEvent::FocusOut && !std::exchange(_settled, false)) commit();
        // A value already in the field is offered to be typed over, as the cashier reads it;
        // a click places the cursor as usual.
        if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
            _input->selectAll();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The arrows change the unit and are consumed, so they never move the cursor within
            // the number.
            if (key == Qt::Key_Left || key == Qt::Key_Right) {
                switchToggle();
                return true;
            }
            if (_p.onDone && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
                if (key == Qt::Key_Escape) {
                    restore();
                } else if (!commit(true)) {
                    // The key is consumed although nothing was accepted, so the focus stays in the
                    // field with the text to be corrected.
                    return true;
                }
                // onDone may move the focus away, and the resulting FocusOut arrives while it is
                // still running; the flag has to be up before the call. It is lowered afterwards
                // in case the focus did not move, or the next real exit would go uncommitted.
                _settled = true;
                _p.onDone();
                _settled = false;
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Line discount page -----------------------------------------------------------------------

double LineDiscountPage::unitPrice(const SaleOrderItemEntity& item) {
    const double quantity = item.measurementValue ? item.measurementValue->toDouble() : 0.0;
    // Without a usable quantity there is nothing to divide by, and the line's own price is
    // returned, or 0 if it has none. Otherwise a total of 30000 for 2.5 gives 12000.
    if (quantity == 0 || !std::isfinite(quantity)) return item.price ? item.price->toDouble() : 0.0;
    return (item.totalPrice ? item.totalPrice->toDouble() : 0.0) / quantity;
}

double LineDiscountPage::discountBaseUnitPrice(const SaleOrderItemEntity& item) {
    const double linePrice = item.price ? item.price->toDouble() : 0.0;
    if (!item.freePrice.value_or(false)) return linePrice;
    double base = 0;
    if (item.product) {
        const double wholesale = item.product->wholesalePrice ? item.product->wholesalePrice->toDouble() : 0.0;
        // The wholesale price counts only if the line used it and it is above 0; otherwise retail
        // applies. A line sold freely at 9000 with a retail price of 12000 thus has a base of
        // 12000.
        base = item.usedWholesalePrice.value_or(false) && wholesale > 0
                   ? wholesale
                   : (item.product->retailPrice ? item.product->retailPrice->toDouble() : 0.0);
    }
    // A catalogue without a positive price, or a line without a product, falls back to the price
    // on the line.
    return base > 0 ? base : linePrice;
}

LineDiscountPage::LineDiscountPage(SaleOrderItemEntity item, std::vector<double> quickDiscounts, QString currency,
                                   QWidget* parent)
    : QWidget(parent), _item(std::move(item)) {
    setObjectName(QStringLiteral("LineDiscountPage"));
    const double unit = unitPrice(_item);
    _unit = _item.discountUnit.value_or(QString());
    if (_unit.isEmpty()) _unit = QStringLiteral("PERCENTAGE");
    // Starts with what the line already has, so applying without a change returns the same
    // discount. For a currency discount that is the unit price after it, total over quantity.
    _value = _unit == QLatin1String("PERCENTAGE") ? (_item.discountPercent ? _item.discountPercent->toDouble() : 0.0) : unit;
    const bool productFree = _item.product && _item.product->freePrice.value_or(false);

    auto* name = styledText(_item.product ? _item.product->name.value_or(QString()) : QString(), TextStyle::body, Tone::strong);
    name->setWordWrap(true);
    auto* price = styledText(FormatNumber::formatWithCurrency(_item.price ? _item.price->toDouble() : 0.0, currency),
                             TextStyle::body, productFree ? Tone::danger : Tone::accent);
    _section = styledText({}, TextStyle::sectionTitle, Tone::strong);

    DiscountControls::Params dp;
    // The only way a figure gets from the controls into _unit and _value; text that is typed but
    // not yet committed is not in them.
    dp.onChanged = [this](QString unitText, double value, bool) {
        _unit = std::move(unitText);
        _value = value;
    };
    dp.quickDiscounts = std::move(quickDiscounts);
    dp.value = _item.discountUnit.value_or(QString()) == QLatin1String("PERCENTAGE")
                   ? (_item.discountPercent ? _item.discountPercent->toDouble() : 0.0)
                   : unit;
    dp.baseAmount = discountBaseUnitPrice(_item);
    dp.maxAmount = dp.baseAmount;
    dp.currency = currency;
    dp.initialDiscountType = _item.discountUnit.value_or(QString());
    dp.onSubmitted = [this](const QString& text) { apply(text); };
    dp.hasAppliedDiscount = !_item.discountUnit.value_or(QString()).isEmpty();
    _controls = new DiscountControls(dp);
    // A refusal is said beside the fields, not over them: the cashier corrects the figure meanwhile.
    _controls->setProperty(AppFlashBar::keepClearProperty, true);
    _discountBox = _controls;

    _freeBox = new QWidget;
    _free = plainInput(ParseExtensions::fieldNumberText(_item.price ? _item.price->toDouble() : 0.0));
    _free->setObjectName(QStringLiteral("freePriceInput"));
    _free->setProperty(AppFlashBar::keepClearProperty, true);
    connect(_free, &QLineEdit::textEdited, this, [this] {
        showFieldDecimalSeparator(_free);
        _freeNotice.refuses(_free, readTyped(_free->text()));
    });
    connect(_free, &QLineEdit::returnPressed, this, [this] { apply(_free->text()); });
    layout::Row{layout::Cell{_free, 1}, styledText(currency, TextStyle::body, Tone::hint)}.spacing(Space::s).attachTo(_freeBox);

    QWidget* modeSwitch = productFree ? freeModeSwitch() : nullptr;
    auto* cancel = greyButton(l10n(msgKey("CANCEL")), [this] {
        if (auto* sheet = ModalSheet::of(this)) sheet->close();
    });
    auto* applyButton = primaryButton(l10n(msgKey("APPLY")), [this] { applyPressed(); });
    applyButton->setObjectName(QStringLiteral("discountApply"));
    layout::Column{
        name,
        price,
        modeSwitch,
        _section,
        _discountBox,
        _freeBox,
        layout::stretch,
        layout::Row{layout::Cell{cancel, 1}, layout::Cell{applyButton, 1}}.spacing(Space::l),
    }
        // The sheet's fields sit a double step below its top edge, its buttons as far above its bottom.
        .margins(QMargins(px(Space::xxxl), 2 * px(Space::xxxl), px(Space::xxxl), 2 * px(Space::xxxl)))
        .spacing(Space::l)
        .attachTo(this);
    // Needs _section and both boxes to exist, so it comes last. A product with a free price opens
    // in free mode, any other on the discount.
    setMode(productFree);
}

void LineDiscountPage::applyPressed() {
    // A refused figure in the hidden discount field does not hold up a free price.
    if (_freeMode) {
        // The result is ignored here, and apply takes the price from the free field.
        _controls->commit();
    } else if (!_controls->commit(true)) {
        return;
    }
    // An empty field gives a line without a discount none, as Enter on it does. A discount below
    // zero is emptied as the field loses the focus to this button, before the button acts.
    if (!_freeMode && _item.discountUnit.value_or(QString()).isEmpty() && _controls->input()->text().trimmed().isEmpty()) {
        // Closes without a result map. On a line that has a discount the emptied field goes on
        // instead: commit has reported zero percent, and apply hands that over, which removes the
        // discount.
        if (auto* sheet = ModalSheet::of(this)) sheet->close();
        return;
    }
    if (!_freeMode && _unit == QLatin1String("PERCENTAGE") && _value > 100) {
        AppFlashBar::show(this, l10n(msgKey("NEW_SALE_DISCOUNT_MAX_100_PERCENT")), FlashBarType::error, 500);
        return;
    }
    apply();
}

QWidget* LineDiscountPage::freeModeSwitch() {
    CustomSwitch::Params sw;
    sw.firstLabel = l10n(msgKey("FREE_PRICE"));
    sw.secondLabel = l10n(msgKey("MANUAL_DISCOUNT"));
    sw.selectedIndex = 0;
    auto* s = new CustomSwitch(sw);
    // The tap handler needs the pointer to the switch, so the switch is created first and receives
    // the handler through a second set of params.
    auto p = sw;
    p.onTap = [this, s, sw]() mutable {
        setMode(!_freeMode);
        sw.selectedIndex = _freeMode ? 0 : 1;
        sw.onTap = [this] { setMode(!_freeMode); };
        s->setParams(sw);
    };
    s->setParams(p);
    return s;
}

// Only visibility and title change. Both fields keep their text, and _freeMode decides which of
// them applyPressed and apply read.
void LineDiscountPage::setMode(bool free) {
    _freeMode = free;
    _section->setText(l10n(free ? msgKey("RETAIL_PRICE") : msgKey("MANUAL_DISCOUNT")));
    _discountBox->setVisible(!free);
    _freeBox->setVisible(free);
}

// Without an argument, as from the button, the last reported unit and value are used. With one, as
// from Enter, the text passed in is read here and need not have been committed.
void LineDiscountPage::apply(std::optional<QString> price) {
    QVariantMap result{{QStringLiteral("discountUnit"), _unit}, {QStringLiteral("discountValue"), _value}};
    const bool productFree = _item.product && _item.product->freePrice.value_or(false);
    if (productFree && _freeMode) {
        // The price is the field's, read whole: a text it refuses says why and is never applied.
        const FieldNumber read = readTyped(price.value_or(_free->text()));
        if (_freeNotice.refusesAgain(_free, read)) return;
        const double v = read.value;
        const std::optional<double> typed = price ? std::optional(v) : std::nullopt;
        // Negative text reads as a number, so it gets as far as this test and is answered with the
        // message about a positive price.
        if (v <= 0) {
            AppFlashBar::show(this, l10n(msgKey("NEW_SALE_FREE_PRICE_MUST_BE_POSITIVE")), FlashBarType::error, 500);
            return;
        }
        // The discount unit and value stay in the map beside the price.
        result.insert(QStringLiteral("price"), typed.value_or(v));
    } else if (price && price->trimmed().isEmpty()) {
        // Nothing typed: nothing applied, not a discount of zero.
        if (auto* sheet = ModalSheet::of(this)) sheet->close();
        return;
    } else if (price) {
        const FieldNumber typed = readTyped(*price);
        if (typed.refused()) {
            // Called for its message only; the text is refused there as well, so nothing is
            // reported.
            _controls->commit(true);  // says why
            return;
        }
        if (typed.value < 0) {
            AppFlashBar::show(this, discountLimitMessage(DiscountLimitViolation::negativeDiscount, {}), FlashBarType::error, 500);
            return;
        }
        // Replaces the last reported value, while the unit remains the one held in _unit.
        result.insert(QStringLiteral("discountValue"), typed.value);
    }
    if (auto* sheet = ModalSheet::of(this)) sheet->close(QVariant(result));
}

}  // namespace marvo
