/*
 * Shows one payment type's name, an optional remove button and its amount field, and turns what
 * happens in the field into callbacks to the owner. The constructor wires the inner line edit:
 * textEdited goes to onEdited, editingFinished to onFinished, and focus events pass through
 * eventFilter. The text is the only copy of the amount kept here, so each method reads it anew
 * with readFieldNumber. The owner writes back through setAmount, and QLineEdit::setText emits no
 * textEdited, so the two directions do not feed each other.
 */
#include "features/debts/presentation/widgets/repayment_amount_card.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "features/debts/presentation/widgets/debt_cards.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo::debts {

RepaymentAmountCard::RepaymentAmountCard(const PaymentTypeEntity& type, const Num& amount, QString currency,
                                         Callbacks callbacks, QWidget* parent)
    : QWidget(parent), _currency(std::move(currency)), _cb(std::move(callbacks)) {
    const QString name = type.name.value_or(QString());
    CustomTextField::Params p;
    p.inputFormatters = {std::make_shared<SumTextInputFormatter>(false)};
    p.textAlign = Qt::AlignCenter;
    p.initialValue = ParseExtensions::fieldNumberText(amount.toDouble());
    // An absent flag counts as true, here and for isRemovable below: only an explicit false locks
    // the amount or leaves out the button.
    p.readOnly = !type.isEditable.value_or(true);
    _field = new CustomTextField(p);
    _field->setObjectName(QStringLiteral("debtPaymentAmount"));
    _field->setProperty("typeName", name);
    QObject::connect(_field->lineEdit(), &QLineEdit::textEdited, this, [this] { onEdited(); });
    QObject::connect(_field->lineEdit(), &QLineEdit::editingFinished, this, [this] { onFinished(); });
    // Focus arrives at the inner line edit, not at this card, so its events have to be watched
    // from here.
    _field->lineEdit()->installEventFilter(this);
    QWidget* remove = nullptr;
    if (type.isRemovable.value_or(true)) {
        CircularButton::Params r;
        r.onTap = [this] { if (_cb.onRemove) _cb.onRemove(); };
        r.icon = AppIcons::close(QColor::fromRgba(AppColors::error), 16);
        r.width = 44;
        r.height = 44;
        r.padding = 14;
        remove = new CircularButton(r);
    }
    layout::Column{layout::Row{styledText(name, TextStyle::body, Tone::strong), layout::stretch, remove}.spacing(Space::s), _field}
        .margins(Space::m)
        .spacing(Space::s)
        .attachTo(this);
    setSurface(this, Surface::panel);
}

FormattedLineEdit* RepaymentAmountCard::field() const { return _field->lineEdit(); }

// A text that is neither refused nor a number is not counted here; onEdited reports such a text as
// 0.
bool RepaymentAmountCard::holdsNoAmount() const { return ParseExtensions::readFieldNumber(_field->text(), 0).refused(); }

void RepaymentAmountCard::setAmount(const Num& amount) {
    // Written as a negated comparison so that a NaN is turned away along with 0 and negative
    // amounts.
    if (!(amount.toDouble() > 0)) return;
    const FieldNumber shown = ParseExtensions::readFieldNumber(_field->text(), 0);
    // The owner may hand back the amount just typed; rewriting an equal number would disturb the
    // text and the caret under the cashier's hands.
    if (shown.isNumber() && Num(shown.value) == amount) return;
    _field->setText(ParseExtensions::fieldNumberText(amount.toDouble()));
}

// OtherFocusReason is not among the reasons eventFilter reacts to, so the selection is asked for
// explicitly, at once and again after pending events.
void RepaymentAmountCard::takeFocus() {
    if (field()->isReadOnly()) return;
    field()->setFocus(Qt::OtherFocusReason);
    field()->selectAll();
    selectAmount();
}

// Runs on the next turn of the event loop: on a click the focus comes before the mouse press is
// handled, and the press would place the caret and drop a selection made at once. By then the
// field may be gone or have lost focus, hence both checks.
void RepaymentAmountCard::selectAmount() {
    QPointer<FormattedLineEdit> edit(field());
    QTimer::singleShot(0, this, [edit] {
        if (edit && edit->hasFocus()) edit->selectAll();
    });
}

void RepaymentAmountCard::onEdited() {
    const FieldNumber typed = ParseExtensions::readFieldNumber(_field->text(), 0);
    if (typed.refused()) {
        // Nothing is repaid by a text that is no amount; the reason is told once.
        if (_cb.say) _cb.say(l10n(typed.refusalKey()));
        if (_cb.onAmount) _cb.onAmount(Num(0));
        if (_cb.onRead) _cb.onRead();
        return;
    }
    if (_cb.onRead) _cb.onRead();
    // Asked on each edit, since the other types' amounts move it. With a limit of 300, typing 500
    // leaves 300 in the field and reports 300. Without a limit callback it is 0, so a positive
    // number is cut to 0.
    const Num limit = _cb.limit ? _cb.limit() : Num(0);
    if (typed.isNumber() && typed.value > limit.toDouble()) {
        // More than this type may take (what is owed less the other types' amounts): cut at once.
        _field->setText(ParseExtensions::fieldNumberText(limit.toDouble()));
        if (_cb.say)
            _cb.say(Localization::text(QStringLiteral("DEBT_AMOUNT_ABOVE_REMAINING"), {{QStringLiteral("amount"), moneyText(limit, _currency)}}));
        if (_cb.onAmount) _cb.onAmount(limit);
        return;
    }
    if (_cb.onAmount) _cb.onAmount(typed.isNumber() ? Num(typed.value) : Num(0));
}

// A readable text needs nothing here, because onEdited has already reported it while it was typed.
void RepaymentAmountCard::onFinished() {
    const FieldNumber typed = ParseExtensions::readFieldNumber(_field->text(), 0);
    if (!typed.refused()) return;
    // Left as typed, for the cashier to correct: an amount the field once held would be repaid
    // without anybody having typed it.
    if (_cb.say) _cb.say(l10n(typed.refusalKey()));
    if (_cb.onAmount) _cb.onAmount(Num(0));
    if (_cb.onRead) _cb.onRead();
}

bool RepaymentAmountCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field() && event->type() == QEvent::FocusIn) {
        // The cashier coming to the amount (a tap into it, Tab) selects it whole; the focus given
        // back (by the window) keeps the caret.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason)
            selectAmount();
    }
    // The base returns false, so the field still handles the event itself.
    return QWidget::eventFilter(watched, event);
}

}  // namespace marvo::debts
