#include "features/payment/presentation/widgets/payment_screen_sections.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "packages/custom_keyboard/custom_keyboard.h"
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
        if (onClick && rect().contains(e->position().toPoint())) {
            auto f = onClick;
            f();
            return;
        }
        QWidget::mouseReleaseEvent(e);
    }
};

QString colourSheet(QRgb c) { return QStringLiteral("color: %1;").arg(QColor(c).name()); }

}  // namespace

ButtonsSection::ButtonsSection(QWidget* parent) : Section(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    CustomButton::Params back;
    back.text = QStringLiteral("←  ") + l10n("MARVO_PAY_BACK");
    back.color = QColor(AppColors::keyGrey);
    back.textColor = QColor(AppColors::black);
    back.shortcut = QStringLiteral("B");
    back.shortcutBorderColor = QColor(AppColors::borderGrey);
    back.onPressed = [this] {
        if (_a.onBack) _a.onBack();
    };
    _back = new CustomButton(back);
    _back->setObjectName(QStringLiteral("backButton"));
    row->addWidget(_back);
    row->addStretch(1);
    _epos = new ClickBox;
    _epos->setObjectName(QStringLiteral("sendEposBox"));
    auto* ec = new QVBoxLayout(_epos);
    ec->setContentsMargins(8, 8, 8, 8);
    ec->setSpacing(2);
    auto* er = new QHBoxLayout;
    er->setContentsMargins(0, 0, 0, 0);
    _eposMark = new QLabel;
    _eposMark->setFixedSize(24, 24);
    _eposMark->setAlignment(Qt::AlignCenter);
    _eposText = styledText(l10n("MAKE_PAYMENT_SEND_EPOS"), TextStyle::bodySmall, Tone::strong);
    er->addWidget(_eposMark);
    er->addWidget(_eposText);
    ec->addLayout(er);
    _eposReason = styledText({}, TextStyle::bodySmall, Tone::normal);
    _eposReason->setObjectName(QStringLiteral("sendEposLockedReason"));
    _eposReason->setWordWrap(true);
    _eposReason->setMaximumWidth(260);
    ec->addWidget(_eposReason);
    static_cast<ClickBox*>(_epos)->onClick = [this] {
        if (_a.onSendEposChanged && !_a.isSendEposLocked) _a.onSendEposChanged(!_a.sendEpos);
    };
    row->addWidget(_epos);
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
    row->addWidget(_pay);
    setArgs({});
}

void ButtonsSection::setArgs(Args args) {
    _a = std::move(args);
    apply();
}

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
    const QColor markColour = _a.isSendEposLocked ? QColor(AppColors::disabledGrey) : QColor(AppColors::primary);
    _eposMark->setStyleSheet(QStringLiteral("border: 2px solid %1; border-radius: 12px; background: %2; color: white;")
                                 .arg(markColour.name(), _a.sendEpos ? markColour.name() : QStringLiteral("white")));
    _eposMark->setText(_a.sendEpos ? QStringLiteral("✓") : QString());
    const QString reason = _a.isSendEposLocked ? _a.sendEposLockedReason : QString();
    _eposReason->setText(reason);
    _eposReason->setVisible(!reason.isEmpty());
    _epos->setToolTip(reason);
    auto pay = _pay->params();
    pay.isDisabled = !_a.isPayEnabled;
    pay.isLoading = _a.isLoading;
    pay.onPressed = [this] {
        if (_a.isPayEnabled && !_a.isLoading && _a.onPay) _a.onPay();
    };
    _pay->setParams(pay);
}

PricesSection::PricesSection(QWidget* parent) : Section(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const auto figure = [row](QLabel*& label, QLabel*& value, const char* name) {
        auto* col = new QVBoxLayout;
        label = styledText({}, TextStyle::bodySmall, Tone::normal);
        value = styledText({}, TextStyle::pageTitle, Tone::strong);
        value->setObjectName(QString::fromLatin1(name));
        col->addWidget(label);
        col->addWidget(value);
        row->addLayout(col, 1);
    };
    figure(_totalLabel, _total, "totalFigure");
    figure(_restLabel, _rest, "restFigure");
}

void PricesSection::setData(bool isRefund, double payAmount, double totalPrice, const QString& currency) {
    const double d = totalPrice - payAmount;
    _totalLabel->setText(l10n("MAKE_PAYMENT_TOTAL") + QStringLiteral(":"));
    _total->setText((isRefund ? QStringLiteral("-") : QString()) + FormatNumber::formatWithCurrency(totalPrice, currency));
    _restLabel->setText(l10n(totalPrice >= payAmount ? "MAKE_PAYMENT_TO_PAY" : "PAYMENT_CHANGE") + QStringLiteral(":"));
    _rest->setText((isRefund && d > 0 ? QStringLiteral("-") : QString()) + FormatNumber::formatWithCurrency(std::abs(d), currency));
    if (d > 0 || (isRefund && d != 0))
        _colour = Colour::neutral;
    else if (d == 0)
        _colour = Colour::green;
    else
        _colour = Colour::red;
    const QRgb figure = _colour == Colour::neutral ? AppColors::black : _colour == Colour::green ? 0xFF27AE60 : AppColors::error;
    const QRgb label = _colour == Colour::neutral ? AppColors::textGrey : figure;
    _rest->setStyleSheet(colourSheet(figure));
    _restLabel->setStyleSheet(colourSheet(label));
}

QString PricesSection::totalText() const { return _total->text(); }
QString PricesSection::restLabel() const { return _restLabel->text(); }
QString PricesSection::restText() const { return _rest->text(); }

PaymentScreenKeyboard::PaymentScreenKeyboard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("paymentKeypad"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new custom_keyboard::CompactNumericKeypad([this](const QString& key) {
        if (auto* router = ScreenKeyboardListenerBloc::of(this)) router->add(ScreenKeyPressedEvent{key});
    }));
    col->addStretch(1);
}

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

void PaymentScreenKeyboard::enterEvent(QEnterEvent* event) {
    refocusActiveField();
    QWidget::enterEvent(event);
}

}  // namespace marvo
