/*
 * Lays out and fills the payment screen's action row, its price figures and its amount keypad. The
 * action row and the figures take their data through render(): the row copies it into its stored
 * arguments and runs apply(), while the figures hand it on to setData(). Input travels the other
 * way, as the row's controls call the callbacks held in those arguments and the keypad adds its
 * keys to the keyboard router as events. The fiscal box does not store its own change, so the tick
 * moves when a new look or new arguments arrive.
 */
#include "features/payment/presentation/widgets/payment_screen_sections.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "packages/custom_keyboard/custom_keyboard.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/blocs/screen_keyboard_listener/screen_keyboard_listener_bloc.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

namespace {

// A click target around the round fiscal-module mark.
class ClickBox : public QWidget {
public:
    std::function<void()> onClick;
    using QWidget::QWidget;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The release has to land inside the box, so dragging off it before letting go cancels the
        // click.
        if (onClick && rect().contains(e->position().toPoint())) {
            // The handler runs from a local copy, which stays alive even if the call assigns a new
            // onClick. No member is touched after it returns.
            auto f = onClick;
            f();
            return;
        }
        QWidget::mouseReleaseEvent(e);
    }
};

}  // namespace

// The round fiscal-module mark: a ring, filled with a tick when the receipt goes to the module;
// grey when the choice is locked.
class EposMark : public QWidget {
public:
    EposMark() { setFixedSize(24, 24); }
    // Hides the inherited show() without arguments, so a call through this type sets the state and
    // does not make the widget visible.
    void show(bool checked, bool locked) {
        _checked = checked;
        _locked = locked;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = QColor::fromRgba(_locked ? AppColors::disabledGrey : AppColors::primary);
        p.setPen(QPen(colour, 2));
        p.setBrush(_checked ? colour : QColor::fromRgba(AppColors::white));
        // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole ring inside
        // the 24 by 24 widget.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        if (!_checked) return;
        p.setPen(QPen(QColor::fromRgba(AppColors::white), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(7, 12.5), QPointF(10.5, 16), QPointF(17, 8.5)}));
    }

private:
    bool _checked = false;
    bool _locked = false;
};

ButtonsSection::ButtonsSection(QWidget* parent) : Section(parent) {
    CustomButton::Params back;
    back.text = QStringLiteral("←  ") + l10n("MARVO_PAY_BACK");
    back.color = QColor(AppColors::keyGrey);
    back.textColor = QColor(AppColors::black);
    back.shortcut = QStringLiteral("B");
    back.shortcutBorderColor = QColor(AppColors::borderGrey);
    // The callback is looked up at the moment of the press, so one supplied later through
    // setArgs() works without rebuilding the button.
    back.onPressed = [this] {
        if (_a.onBack) _a.onBack();
    };
    _back = new CustomButton(back);
    _back->setObjectName(QStringLiteral("backButton"));
    auto* epos = new ClickBox;
    _epos = epos;
    _epos->setObjectName(QStringLiteral("sendEposBox"));
    // A refusal may name the box as the way out: no notice stands over it.
    _epos->setProperty(AppFlashBar::keepClearProperty, true);
    _eposMark = new EposMark;
    _eposText = styledText(l10n("MAKE_PAYMENT_SEND_EPOS"), TextStyle::bodySmall, Tone::strong);
    _eposReason = styledText({}, TextStyle::bodySmall, Tone::normal);
    _eposReason->setObjectName(QStringLiteral("sendEposLockedReason"));
    _eposReason->setWordWrap(true);
    _eposReason->setMaximumWidth(260);
    layout::Column{layout::Row{_eposMark, _eposText}.spacing(Space::xxxs), _eposReason}
        .margins(Space::s)
        .spacing(Space::xxxs)
        .attachTo(_epos);
    // A locked box ignores the click. Otherwise the opposite of the current value is only
    // reported: _a.sendEpos stays as it is until the owner sends it back.
    epos->onClick = [this] {
        if (_a.onSendEposChanged && !_a.isSendEposLocked) _a.onSendEposChanged(!_a.sendEpos);
    };
    CustomButton::Params pay;
    pay.text = l10n("MAKE_PAYMENT_PAY");
    pay.color = QColor(AppColors::primary);
    pay.textColor = QColor(AppColors::white);
    pay.width = 196;
    pay.height = 56;
    pay.shortcut = QStringLiteral("L");
    pay.shortcutBorderColor = QColor(AppColors::primaryLight);
    _pay = new CustomButton(pay);
    _pay->setObjectName(QStringLiteral("payButton"));
    layout::Row{_back, layout::stretch, _epos, _pay}.spacing(Space::l).attachTo(this);
    // Has to stay last, because apply() uses the widgets created above. With empty arguments there
    // is no change callback, so the fiscal box starts hidden and Pay starts disabled.
    setArgs({});
}

// Replaces callbacks and state together, so state fields left at their defaults overwrite what the
// last render() set. _eposOffered is not part of the arguments and keeps its value.
void ButtonsSection::setArgs(Args args) {
    _a = std::move(args);
    apply();
}

// Copies the state fields one by one so that the callbacks given to setArgs() survive a redraw.
void ButtonsSection::render(const PaymentActionsLook& look) {
    _eposOffered = look.eposOffered;
    _a.isSendEposLocked = look.isSendEposLocked;
    _a.sendEposLockedReason = look.sendEposLockedReason;
    _a.isLoading = look.isLoading;
    _a.isPayEnabled = look.isPayEnabled;
    _a.sendEpos = look.sendEpos;
    apply();
}

void ButtonsSection::apply() {
    _epos->setVisible(_eposOffered && static_cast<bool>(_a.onSendEposChanged));
    _eposMark->show(_a.sendEpos, _a.isSendEposLocked);
    // A reason left over from a locked state is dropped once the box is unlocked, which empties
    // and hides the label and clears the text used for the tip.
    const QString reason = _a.isSendEposLocked ? _a.sendEposLockedReason : QString();
    _eposReason->setText(reason);
    _eposReason->setVisible(!reason.isEmpty());
    setPlainToolTip(_epos, reason);
    // Starts from the button's present parameters, so its text, colours, size and shortcut are
    // carried over and three fields change.
    auto pay = _pay->params();
    pay.isDisabled = !_a.isPayEnabled;
    pay.isLoading = _a.isLoading;
    // The conditions are tested again at the press against the current _a, so a payment is not
    // started while loading or disabled, whatever route led here.
    pay.onPressed = [this] {
        if (_a.isPayEnabled && !_a.isLoading && _a.onPay) _a.onPay();
    };
    _pay->setParams(pay);
}

PricesSection::PricesSection(QWidget* parent) : Section(parent) {
    // Takes the member pointers by reference: each call fills in one label and one value while
    // building the column that holds them.
    const auto figure = [](QLabel*& label, QLabel*& value, const char* name) {
        label = styledText({}, TextStyle::bodySmall, Tone::normal);
        value = styledText({}, TextStyle::pageTitle, Tone::strong);
        value->setObjectName(QString::fromLatin1(name));
        return layout::Column{label, value}.spacing(Space::xs).grow(1);
    };
    layout::Row{figure(_totalLabel, _total, "totalFigure"), figure(_restLabel, _rest, "restFigure")}
        .spacing(Space::xs)
        .attachTo(this);
}

// The difference d decides label, sign and colour. A total of 100 with 150 paid gives d = -50: the
// change label, the figure 50 and red. With 40 paid, d = 60 is left to pay in neutral, and a
// refund puts a minus before it.
void PricesSection::setData(bool isRefund, double payAmount, double totalPrice, const QString& currency) {
    const double d = totalPrice - payAmount;
    _totalLabel->setText(l10n("MAKE_PAYMENT_TOTAL") + QStringLiteral(":"));
    _total->setText((isRefund ? QStringLiteral("-") : QString()) + FormatNumber::formatWithCurrency(totalPrice, currency));
    _restLabel->setText(l10n(totalPrice >= payAmount ? "MAKE_PAYMENT_TO_PAY" : "PAYMENT_CHANGE") + QStringLiteral(":"));
    _rest->setText((isRefund && d > 0 ? QStringLiteral("-") : QString()) + FormatNumber::formatWithCurrency(std::abs(d), currency));
    // A refund stays neutral whichever way the amounts differ; green needs a difference of exactly
    // 0, refund or not.
    if (d > 0 || (isRefund && d != 0))
        _colour = Colour::neutral;
    else if (d == 0)
        _colour = Colour::green;
    else
        _colour = Colour::red;
    const QRgb figure =
        _colour == Colour::neutral ? AppColors::black : _colour == Colour::green ? AppColors::successText : AppColors::error;
    const QRgb label = _colour == Colour::neutral ? AppColors::textGrey : figure;
    setTextColour(_rest, figure);
    setTextColour(_restLabel, label);
}

QString PricesSection::totalText() const { return _total->text(); }
QString PricesSection::restLabel() const { return _restLabel->text(); }
QString PricesSection::restText() const { return _rest->text(); }

PaymentScreenKeyboard::PaymentScreenKeyboard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("paymentKeypad"));
    // The router is looked up for each key, so the keypad can be built before it has a place in
    // the screen. Without a router the key is dropped.
    auto* keys = new custom_keyboard::CompactNumericKeypad([this](const QString& key) {
        if (auto* router = ScreenKeyboardListenerBloc::of(this)) router->add(ScreenKeyPressedEvent{key});
    });
    layout::Column{keys, layout::stretch}.spacing(Space::xs).attachTo(this);
}

void PaymentScreenKeyboard::keepFocusOn(QWidget* field) {
    // A tap gives the focus to the nearest holder up from the key that takes it (the sheet's
    // scroll area), unless one on the way has it: through this proxy the keypad has it while the
    // amount does.
    if (focusProxy() != field) setFocusProxy(field);
}

// Gives the focus back to the field the router holds as active. It does nothing without a router,
// an active id or a controller, or when the field already has the focus.
void PaymentScreenKeyboard::refocusActiveField() {
    auto* router = ScreenKeyboardListenerBloc::of(this);
    if (!router || !router->state().activeFieldId) return;
    const auto field = router->state().registeredFields.value(*router->state().activeFieldId);
    if (field.controller && !field.controller->hasFocus()) field.controller->setFocus();
}

void PaymentScreenKeyboard::mousePressEvent(QMouseEvent* event) {
    refocusActiveField();
    QWidget::mousePressEvent(event);
}

// Qt passes a mouse press up to the parent only if the child ignores it, so a press taken by a key
// may not reach mousePressEvent(). Restoring the focus as the pointer enters covers that case.
void PaymentScreenKeyboard::enterEvent(QEnterEvent* event) {
    refocusActiveField();
    QWidget::enterEvent(event);
}

}  // namespace marvo
