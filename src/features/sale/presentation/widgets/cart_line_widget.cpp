/*
 * Draws one line of the sale's cart and turns edits of its quantity into calls back to the cart.
 * Data comes in through update(): the line stores the new Params, refreshes its labels and price
 * button, and hands a derived Params to its quantity field. Edits go the other way: typing and the
 * step buttons leave a text in `_pending` and start a timer, and report() turns that text into a
 * number for onChanged, which the line passes on or, for a postponed order, answers with
 * onPostponedEdit. While that timer runs, update() leaves the typed text alone, so a cart refresh
 * can't undo an edit that hasn't been sent yet.
 */
#include "features/sale/presentation/widgets/cart_line_widget.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cmath>
#include <limits>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/functions/app_streams.h"
#include "features/sale/presentation/widgets/sale_dialogs.h"
#include "core/shared_ui/styles/app_icons.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/number_field_watch.h"

namespace marvo {

namespace {

// What the field's text reads as a quantity (the rule of every number field); 0 for none.
double number(const QString& text) {
    // The bounds span the whole range of double, so no quantity limit is applied here; callers
    // compare with kMaxQuantity themselves.
    return ParseExtensions::readFieldNumber(text, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()).value;
}

// Both separators count, whichever the language shows. It tells a half-typed "2," from a finished
// "2", which number() can't.
bool endsWithSeparator(const QString& text) { return text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(',')); }

// Writes a quantity the way the field shows it and the way number() reads it back.
QString plain(double v) {
    // Whole values go through qint64 because 'g' with 12 digits would switch to an exponent for
    // long ones: 1234567890123 would become 1.23456789012e+12. The bound keeps the cast within the
    // range of qint64.
    if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 1e15) return QString::number(static_cast<qint64>(v));
    // Twelve significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3, with the
    // language's separator.
    return ParseExtensions::withFieldDecimalSeparator(QString::number(v, 'g', 12));
}

CustomButton* smallButton(const QString& text, std::function<void()> onPressed, int width = 28, int height = 22) {
    CustomButton::Params p;
    p.text = text;
    p.onPressed = std::move(onPressed);
    p.width = width;
    p.height = height;
    p.fontSize = 10;
    p.padding = QMargins(0, 0, 0, 0);
    p.borderRadius = 6;
    p.color = AppColors::color(AppColors::panelGrey);
    p.textColor = AppColors::color(AppColors::textGrey);
    return new CustomButton(p);
}

}  // namespace

// ---- Quantity field ---------------------------------------------------------------------------

QuantityField::QuantityField(Params params, QWidget* parent) : QFrame(parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("QuantityField"));
    setAttribute(Qt::WA_StyledBackground);
    setSurface(this, Surface::card);
    setFixedHeight(48);
    _edit = new QLineEdit;
    _edit->setObjectName(QStringLiteral("quantityEdit"));
    _edit->setFrame(false);
    _edit->setAlignment(Qt::AlignCenter);
    setTextStyle(_edit, TextStyle::body, Tone::strong);
    // The line edit receives its own mouse, key and focus events; the filter lets the field act on
    // them first, see eventFilter().
    _edit->installEventFilter(this);
    // textEdited is emitted for the user's typing and not for setText(), so quantities written by
    // update() don't come back as edits.
    connect(_edit, &QLineEdit::textEdited, this, [this](const QString& t) { onEdited(t); });
    _unit = styledText(_p.unitShortName, TextStyle::caption, Tone::hint);
    auto* up = smallButton(QStringLiteral("▲"), [this] { stepUp(); });
    up->setObjectName(QStringLiteral("quantityUp"));
    auto* down = smallButton(QStringLiteral("▼"), [this] { stepDown(); });
    down->setObjectName(QStringLiteral("quantityDown"));
    _steps = layout::Column{up, down}.spacing(Space::xxxs).widget();
    _pencil = styledText(QStringLiteral("✎"), TextStyle::body, Tone::hint);
    layout::Row{layout::Cell{_edit, 1}, _unit, _steps, _pencil}
        .margins(Space::s, Space::none, Space::xs, Space::none)
        .spacing(Space::xxs)
        .attachTo(this);
    _debounce = new QTimer(this);
    // Single shot and restarted by each accepted edit: typing 1, 2, 5 quickly reports 125 once
    // instead of three quantities.
    _debounce->setSingleShot(true);
    _debounce->setInterval(kDebounceMs);
    connect(_debounce, &QTimer::timeout, this, [this] { report(_pending); });
    // Needed besides update(), which compares numbers: an empty field already reads as 0, so a
    // starting quantity of 0 would otherwise stay blank.
    setTextQuietly(plain(_p.value));
    // Comes last because update() uses the labels, the buttons and the timer. It takes its
    // argument by value, so `_p` is copied before it is assigned to itself.
    update(_p);
}

void QuantityField::update(Params params) {
    _p = std::move(params);
    _unit->setText(_p.unitShortName);
    // A quantity made by marking codes can't be typed or stepped; the pencil takes the place of
    // the step buttons.
    _edit->setReadOnly(_p.isMarkingDriven);
    _steps->setVisible(!_p.isMarkingDriven);
    _pencil->setVisible(_p.isMarkingDriven);
    // Compares numbers, not texts, so "1,50" isn't rewritten while the cart holds 1.5. The timer
    // check keeps a fresh "12" from being replaced by the cart's older 1.
    if (number(_edit->text()) != _p.value && !_debounce->isActive()) setTextQuietly(plain(_p.value));
    // The width follows the text length: "125" with a unit gives 72 + 36 + 24 = 132. It is worked
    // out on update, not on each keystroke.
    setFixedWidth(72 + 12 * static_cast<int>(_edit->text().size()) + (_unit->text().isEmpty() ? 0 : 24));
}

QString QuantityField::text() const { return _edit->text(); }

// Writes the text with `_quiet` set, which makes onEdited() return at once should the change reach
// it.
void QuantityField::setTextQuietly(const QString& text) {
    _quiet = true;
    _edit->setText(text);
    _quiet = false;
}

// The quantity that stands in for an empty or zero field: 1 normally, but only what is left when
// stock is below one and may not go negative, so 0.4 in stock gives 0.4.
double QuantityField::fallbackQuantity() const {
    if (_p.allowNegativeBalance || _p.availableAmount >= 1) return 1;
    return _p.availableAmount;
}

void QuantityField::onEdited(const QString&) {
    if (_quiet) return;
    // Digits with at most one decimal separator (a comma or a point, shown as the language's),
    // the separator only where the unit has fractions. Anything else stays as typed and is said,
    // and nothing goes to the cart: a letter dropped or a point taken out would make it another
    // quantity. Blanks (thousands typed apart) are no part of the number.
    _quiet = true;
    showFieldDecimalSeparator(_edit);
    _quiet = false;
    // Read again from the field, since the call above may have replaced the separator the user
    // typed.
    QString text = _edit->text();
    QString refusal;
    if (!ParseExtensions::mayTypeFieldNumber(text, true)) {
        refusal = QStringLiteral("NUMBER_NOT_A_NUMBER");
    } else if (text.trimmed().startsWith(QLatin1Char('-'))) {
        // A sale line takes no negative quantity, though number() itself would read one.
        refusal = QStringLiteral("NUMBER_BELOW_ZERO");
    } else if (!_p.precision.contains(QLatin1Char('.')) && text.contains(ParseExtensions::fieldDecimalSeparator())) {
        refusal = QStringLiteral("NUMBER_WHOLE_UNITS_ONLY");
    }
    if (_notice.refuses(this, refusal)) {
        // Also drops the edit still waiting: "12" followed at once by "12a" sends nothing, not 12.
        // The next acceptable edit starts the timer again.
        _debounce->stop();
        return;
    }
    // An emptied field queues no quantity, so the user can clear it and type anew; the fallback is
    // reported when the focus leaves it.
    if (text.isEmpty()) return;
    if (_p.isOrderPostpone) {
        if (_p.onPostponedEdit) _p.onPostponedEdit();
        return;
    }
    const auto dot = text.lastIndexOf(ParseExtensions::fieldDecimalSeparator());
    if (dot >= 0 && text.size() - dot - 1 >= _p.precision.size()) {
        text.chop(1);
        setTextQuietly(text);
        return;
    }
    if (number(text) > kMaxQuantity) {
        // A digit too many: refused like a decimal too many, nothing is sent.
        while (!text.isEmpty() && number(text) > kMaxQuantity) text.chop(1);
        setTextQuietly(text);
        tellLargest();
        return;
    }
    // Kept as text, because report() must still see a trailing separator that a number would lose.
    _pending = text;
    _debounce->start();
}

void QuantityField::tellLargest() {
    AppFlashBar::show(this,
                      Localization::text(QString::fromLatin1(msgKey("NEW_SALE_QUANTITY_AT_MOST")),
                                         {{QStringLiteral("value"), FormatNumber::formatNumber(kMaxQuantity)}}),
                      FlashBarType::warning);
}

void QuantityField::report(const QString& text) {
    if (!_p.onChanged) return;
    if (text.isEmpty() || number(text) == 0) {
        _p.onChanged(fallbackQuantity());
        return;
    }
    // "2," is on its way to something like "2,5"; the next digit restarts the timer and the whole
    // number is sent then.
    if (endsWithSeparator(text)) return;
    _p.onChanged(number(text));
}

// Sends a waiting edit now instead of at the timeout. True means an edit was waiting, not that
// onChanged was called: report() may hold back a half-typed text.
bool QuantityField::flush() {
    if (!_debounce->isActive()) return false;
    // Stopped before reporting, so the timer can't send the same text again and an update() made
    // from onChanged may rewrite the field.
    _debounce->stop();
    report(_pending);
    return true;
}

void QuantityField::stepUp() {
    if (_p.isOrderPostpone) {
        if (_p.onPostponedEdit) _p.onPostponedEdit();
        return;
    }
    if (_p.isMarkingDriven) return;  // codes, not steps, make this quantity
    // Counts from the text shown, not from `_p.value`, which lags until the cart answers: three
    // quick presses at 2 reach 5 and are reported once.
    const double v = number(_edit->text());
    if (v + 1 > kMaxQuantity) {
        tellLargest();
        return;
    }
    // Without negative balance the stock must exceed both the current quantity and 1: with 5 in
    // stock, 4 steps to 5 and 5 stays.
    if (!_p.allowNegativeBalance && !(_p.availableAmount > v && _p.availableAmount > 1)) return;
    _pending = plain(v + 1);
    setTextQuietly(_pending);
    _debounce->start();
}

void QuantityField::stepDown() {
    if (_p.isOrderPostpone) {
        if (_p.onPostponedEdit) _p.onPostponedEdit();
        return;
    }
    if (_p.isMarkingDriven) return;
    const double v = number(_edit->text());
    // Steps start only above 1: 2 goes to 1 and 1.5 to 0.5, while 1 or less stays. Removing the
    // line is left to its delete button.
    if (v <= 1) return;
    _pending = plain(v - 1);
    setTextQuietly(_pending);
    _debounce->start();
}

// Only Enter is swallowed; mouse presses and focus changes are acted on and still reach the line
// edit.
bool QuantityField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit) {
        if (event->type() == QEvent::MouseButtonPress) {
            if (_p.isOrderPostpone) {
                if (_p.onPostponedEdit) _p.onPostponedEdit();
            } else if (_p.onTap) {
                _p.onTap();
            }
        } else if (event->type() == QEvent::KeyPress &&
                   (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)) {
            // Enter ends the edit: the quantity goes to the cart now and the keys go back to the
            // sale (its shortcuts, and a scan to the search field).
            flush();
            // Moving the focus raises FocusOut on the edit, so Enter in an empty field also ends
            // in the fallback below. With no main focus widget the focus stays here.
            if (QWidget* sale = AppStreams::mainFocus()) sale->setFocus(Qt::OtherFocusReason);
            return true;
        } else if (event->type() == QEvent::FocusOut && _edit->text().isEmpty() && !_p.isMarkingDriven) {
            // Reported at once, without the timer; the empty text makes report() send
            // fallbackQuantity().
            report({});
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---- Cart line --------------------------------------------------------------------------------

bool CartLineWidget::isMarkingDriven(const SaleOrderItemEntity& item, bool eposEnabled) {
    // Codes already on the line decide by themselves, even with `eposEnabled` off; a marked
    // product without codes counts only when it is on.
    if (item.markingCodes && !item.markingCodes->empty()) return true;
    return eposEnabled && item.product && item.product->isMarked.value_or(false);
}

// Builds the widgets once, with empty texts; update() at the end fills them, and later changes go
// through it without rebuilding.
CartLineWidget::CartLineWidget(Params params, QWidget* parent) : QFrame(parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("CartLine"));
    setAttribute(Qt::WA_StyledBackground);
    setMinimumHeight(96);
    _name = styledText({}, TextStyle::body, Tone::strong);
    _name->setWordWrap(true);
    _name->setMaximumHeight(44);
    _sku = styledText({}, TextStyle::caption, Tone::hint);
    _sku->setWordWrap(true);
    _badge = styledText({}, TextStyle::caption, Tone::onPrimary);
    _badge->setObjectName(QStringLiteral("discountBadge"));
    _badge->setAlignment(Qt::AlignCenter);
    _badge->setMinimumWidth(48);
    _badge->setFixedHeight(24);
    _oldPrice = styledText({}, TextStyle::caption, Tone::hint);
    QFont struck = _oldPrice->font();
    struck.setStrikeOut(true);
    _oldPrice->setFont(struck);
    _seller = styledText({}, TextStyle::caption, Tone::normal);
    CustomButton::Params price;
    price.height = 56;
    price.color = Qt::transparent;
    price.textColor = AppColors::color(AppColors::link);
    // Looks the callback up in `_p` at the press, so one replaced by update() takes effect without
    // touching the button.
    price.onPressed = [this] {
        if (_p.onPriceTap) _p.onPriceTap();
    };
    _price = new CustomButton(price);
    _price->setObjectName(QStringLiteral("cart_item_price_edit"));
    auto* bin = new PlainLabel;
    bin->setPixmap(AppIcons::deleteIcon(std::nullopt, 24));
    bin->setAlignment(Qt::AlignCenter);
    WidgetButton::Params del;
    del.onTap = [this] {
        if (_p.onDelete) _p.onDelete();
    };
    del.color = Qt::transparent;
    del.hoverColor = AppColors::color(AppColors::error);
    del.borderRadius = 12;
    del.width = 48;
    del.height = 48;
    del.padding = QMargins(0, 0, 0, 0);
    _delete = new WidgetButton(bin, del);
    _delete->setObjectName(QStringLiteral("cartLineDelete"));
    // A gift card gets no quantity field, so `_quantity` must be tested before use. This is
    // decided only here; update() neither adds nor removes the field.
    if (!_p.item.isGiftCard) _quantity = new QuantityField(quantityParams());

    layout::Row{
        _quantity,
        layout::Column{_name, _sku}.spacing(Space::xxxs).grow(1),
        _badge,
        layout::Column{layout::Cell{_price, 0, Qt::AlignRight}, layout::Cell{_oldPrice, 0, Qt::AlignRight},
                       layout::Cell{_seller, 0, Qt::AlignRight}}
            .spacing(Space::xxxs),
        _delete,
    }
        .margins(Space::l, Space::m, Space::m, Space::m)
        .spacing(Space::l)
        .attachTo(this);
    update(_p);
}

// Derives the field's parameters from the current `_p`, so `_p` must be replaced before this is
// called.
QuantityField::Params CartLineWidget::quantityParams() const {
    QuantityField::Params q;
    // Without a unit `precision` stays empty, and the field then accepts whole quantities only.
    if (_p.item.product && _p.item.product->measurementUnit) {
        q.precision = _p.item.product->measurementUnit->precision.value_or(QString());
        q.unitShortName = _p.item.product->measurementUnit->shortName.value_or(QString());
    }
    q.value = _p.quantity;
    // Unknown stock counts as 0, so stepUp() does nothing unless negative balance is allowed.
    q.availableAmount = _p.item.availableMeasurementValue ? _p.item.availableMeasurementValue->toDouble() : 0.0;
    q.onChanged = [this](double v) {
        // The field's own checks for a postponed order don't cover leaving it empty, which calls
        // report() directly; this test keeps that from changing the order.
        if (_p.isOrderPostpone) {
            if (_p.onPostponedEdit) _p.onPostponedEdit();
        } else if (_p.onQuantityChanged) {
            _p.onQuantityChanged(v);
        }
    };
    q.onTap = [this] {
        if (_p.onQuantityTap) _p.onQuantityTap();
    };
    q.onPostponedEdit = [this] {
        if (_p.onPostponedEdit) _p.onPostponedEdit();
    };
    q.isOrderPostpone = _p.isOrderPostpone;
    q.isMarkingDriven = markingDriven();
    q.allowNegativeBalance = _p.allowNegativeBalance;
    return q;
}

void CartLineWidget::update(Params params) {
    _p = std::move(params);
    // A new line has no parent yet: shown now, it would be a window of its own for a moment and
    // take the activation (and the focus) from the sale's window. The cart's list shows it.
    if (parentWidget() || !_p.isVisible) setVisible(_p.isVisible);
    // The application sheet draws the frame of the selected line; repolishing only when it changes.
    AppStyle::setStyleState(this, "selected", _p.isSelected);
    // Refers into `_p`, so it holds only until `_p` is next assigned.
    const auto& item = _p.item;
    const auto& product = item.product;
    _name->setText(product ? product->name.value_or(QString()) : QString());
    setPlainToolTip(_name, _name->text());
    _sku->setText((product ? product->sku.value_or(QString()) : QString()) + QStringLiteral(" / ") +
                  (product ? product->barcode.value_or(QString()) : QString()));
    // A discount is recognised by its unit, not its amount; it decides the badge, the struck-out
    // price and the price colour together.
    const bool hasDiscount = !item.discountUnit.value_or(QString()).isEmpty();
    const double percent = FormatNumber::roundUp(item.discountPercent ? item.discountPercent->toDouble() : 0.0, 2);
    _badge->setVisible(hasDiscount);
    _badge->setText(FormatNumber::formatNumber(percent) + QLatin1Char('%'));
    // The shown unit price includes the line discount; a zero or missing quantity shows the list price.
    const double unit = _p.quantity > 0 ? (item.totalPrice ? item.totalPrice->toDouble() : 0.0) / _p.quantity
                                        : (item.price ? item.price->toDouble() : 0.0);
    // For example, 3 pieces at a list price of 100 with a total of 270 show 90 here, and 100
    // struck out beside it if the line has a discount.
    QString priceText = FormatNumber::formatWithCurrency(unit, _p.currency);
    _oldPrice->setText(FormatNumber::formatWithCurrency(item.price ? item.price->toDouble() : 0.0, _p.currency));
    _oldPrice->setVisible(hasDiscount);
    // The pencil appears only when there is a callback to edit the price.
    if (_p.onPriceTap) priceText += QStringLiteral("  ✎");
    // The first match wins: a discounted line shows the discount colour even if its price is also
    // free or wholesale.
    QRgb colour = AppColors::link;
    if (hasDiscount)
        colour = AppColors::error;
    else if (product && product->freePrice.value_or(false))
        colour = AppColors::freePrice;
    else if (item.usedWholesalePrice.value_or(false))
        colour = AppColors::wholesale;
    // Changes a copy of the button's present parameters, so its press handler and the rest of its
    // look are kept.
    auto pp = _price->params();
    pp.text = priceText;
    pp.textColor = AppColors::color(colour);
    pp.height = 40;
    _price->setParams(pp);
    setPlainToolTip(_price, product && product->freePrice.value_or(false) ? l10n(msgKey("NEW_SALE_PRODUCT_HAS_FREE_PRICE")) : QString());
    if (item.seller) {
        _seller->setText(QStringLiteral("● ") + personName(item.seller->firstName, item.seller->lastName));
        QPalette pal = _seller->palette();
        pal.setColor(QPalette::WindowText, _p.sellerColor.value_or(AppColors::color(AppColors::primary)));
        _seller->setPalette(pal);
    }
    // Hides the label when there is no seller; its former text stays in it but isn't seen.
    _seller->setVisible(item.seller.has_value());
    if (_quantity) _quantity->update(quantityParams());
}

}  // namespace marvo
