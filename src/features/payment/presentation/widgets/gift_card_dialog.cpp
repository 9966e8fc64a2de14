/*
 * Collects a gift card code, sends it to the payment bloc as an event and takes the answer on a
 * separate effect channel. Typing and bloc states both lead to render(), which works out the add
 * button from the field and the bloc, so no copy of that status is kept here. A found card reports
 * true through onClose; a failed look-up shows a flash bar and leaves the typed code in place for
 * correction.
 */
#include "features/payment/presentation/widgets/gift_card_dialog.h"

#include <QLabel>
#include <QLineEdit>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/payment/presentation/bloc/make_payment_bloc.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

namespace marvo {

GiftCardDialog::GiftCardDialog(MakePaymentBloc& bloc, QWidget* parent) : QWidget(parent), _bloc(bloc) {
    setObjectName(QStringLiteral("giftCardDialog"));
    setFixedWidth(480);
    CustomButton::Params close;
    close.text = QStringLiteral("✕");
    close.color = QColor(AppColors::primarySoft);
    close.textColor = QColor(AppColors::primary);
    close.width = 44;
    close.height = 44;
    close.borderRadius = 22;
    close.onPressed = [this] {
        if (onClose) onClose(false);
    };
    auto* closeButton = new CustomButton(close);
    closeButton->setObjectName(QStringLiteral("giftCardClose"));
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::get(QStringLiteral("giftCard"), QColor(AppColors::primary), 24));
    _code = new QLineEdit;
    _code->setObjectName(QStringLiteral("giftCardCode"));
    _code->setPlaceholderText(l10n("SHARED_GIFT_CARD_CODE_HINT"));
    _code->setMinimumHeight(48);
    CustomButton::Params add;
    add.text = l10n("SHARED_ADD");
    add.color = QColor(AppColors::primary);
    add.textColor = QColor(AppColors::white);
    _add = new CustomButton(add);
    _add->setObjectName(QStringLiteral("giftCardAdd"));
    layout::Column{
        layout::Row{layout::Cell{styledText(l10n("SHARED_GIFT_CARD_TITLE"), TextStyle::sectionTitle, Tone::strong), 1},
                    closeButton}
            .spacing(Space::l),
        styledText(l10n("SHARED_GIFT_CARD_CODE_LABEL"), TextStyle::bodySmall, Tone::normal),
        layout::Row{icon, layout::Cell{_code, 1}}.spacing(Space::l),
        _add,
    }
        .margins(Space::xxl)
        .spacing(Space::l)
        .attachTo(this);
    QObject::connect(_code, &QLineEdit::textChanged, this, [this] { render(); });
    // Enter sends also while a look-up runs, as the add button would not.
    QObject::connect(_code, &QLineEdit::returnPressed, this, [this] { submit(); });
    _subscription = _bloc.stream().listen([this](const MakePaymentState&) { render(); });
    _outcomes = _bloc.listenEffects([this](const PaymentEffect& effect) {
        // The effect channel is shared with other payment effects, so whatever is not a look-up
        // answer is left alone.
        const auto* looked = std::get_if<GiftCardLooked>(&effect);
        if (!looked) return;
        // Sent for both outcomes, and ahead of onClose, whose handler may take the dialog down.
        _bloc.add(PaymentStatusEvent{std::nullopt, Progress::initial, std::nullopt});
        if (looked->found) {
            if (onClose) onClose(true);
            return;
        }
        AppFlashBar::show(this, looked->message, FlashBarType::error);
    });
    // The button was built without a press handler; this first pass supplies it and disables the
    // button while the field is empty.
    render();
}

void GiftCardDialog::submit() {
    // Enter gets here without passing the button's disabled state, so blank input is stopped
    // again: three spaces trim to nothing and no event is sent.
    if (_code->text().trimmed().isEmpty()) return;
    _bloc.add(PaymentGiftCardEvent{_code->text()});
}

void GiftCardDialog::render() {
    // Starts from the button's current parameters, so the text and colours given at construction
    // survive each pass.
    auto p = _add->params();
    p.isDisabled = _code->text().trimmed().isEmpty();
    p.isLoading = _bloc.state().addGiftCardStatus == Progress::inProgress;
    p.onPressed = [this] { submit(); };
    _add->setParams(p);
}

}  // namespace marvo
