/*
 * Shows a fiscalization warning with a support phone number and a single button to dismiss it. The
 * warning kind selects three text keys, which the constructor joins into one paragraph with a
 * coloured middle part. The static open() puts the widget in a dialog and waits for it to close,
 * and the button ends that dialog by looking up the window around it.
 */
#include "features/payment/presentation/widgets/fiscalization_warning_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QStringList>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

namespace marvo {

// Gives the keys in reading order: head, accent, tail. The constructor takes them by position, so
// both order and number matter. For double_ the first is MARVO_PAY_FISCAL_DOUBLE_HEAD; any other
// value takes the MARVO_PAY_FISCAL_NONE set.
QStringList FiscalizationWarningDialog::textKeys(FiscalizationWarning warning) {
    const QString prefix = warning == FiscalizationWarning::double_ ? QStringLiteral("MARVO_PAY_FISCAL_DOUBLE")
                                                                    : QStringLiteral("MARVO_PAY_FISCAL_NONE");
    return {prefix + QStringLiteral("_HEAD"), prefix + QStringLiteral("_ACCENT"), prefix + QStringLiteral("_TAIL")};
}

FiscalizationWarningDialog::FiscalizationWarningDialog(FiscalizationWarning warning, QString supportPhone, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("fiscalizationWarningDialog"));
    setFixedWidth(520);
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::warningTriangular(QColor::fromRgba(AppColors::warning), 56));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = styledText(l10n("MARVO_PAY_FISCAL_TITLE"), TextStyle::sectionTitle, Tone::strong);
    title->setAlignment(Qt::AlignCenter);

    // One paragraph of three runs; the middle one is the red accent.
    const QStringList keys = textKeys(warning);
    // The label reads its text as HTML, so each translation is escaped first; otherwise an
    // ampersand or angle bracket in it could be taken as markup. Colour and accent go through one
    // arg() call, which fills both places in a single pass, so a percent sign followed by a digit
    // in the translation is not replaced.
    _text = styledRichText(l10n(keys[0]).toHtmlEscaped() + QLatin1Char(' ') +
                               QStringLiteral("<span style=\"color:%1\">%2</span>")
                                   .arg(QColor::fromRgba(AppColors::error).name(), l10n(keys[1]).toHtmlEscaped()) +
                               QLatin1Char(' ') + l10n(keys[2]).toHtmlEscaped(),
                           TextStyle::body, Tone::normal);
    _text->setObjectName(QStringLiteral("fiscalWarningText"));
    _text->setWordWrap(true);
    _text->setAlignment(Qt::AlignCenter);

    // The support contact in a dashed box (its frame is the application sheet's).
    auto* support = new QWidget;
    support->setObjectName(QStringLiteral("fiscalWarningSupport"));
    // Lets a bare QWidget paint the frame and background that the style sheet gives it.
    support->setAttribute(Qt::WA_StyledBackground);
    _phone = styledText(supportPhone, TextStyle::sectionTitle, Tone::strong);
    _phone->setObjectName(QStringLiteral("fiscalWarningPhone"));
    // The number can be selected with the mouse and copied.
    _phone->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout::Column{styledText(l10n("MARVO_PAY_SUPPORT_PHONE_LABEL"), TextStyle::caption, Tone::hint), _phone}
        .margins(Space::xl, Space::l)
        .spacing(Space::xxs)
        .attachTo(support);

    CustomButton::Params close;
    close.text = l10n("MARVO_PAY_FISCAL_CLOSE");
    close.color = QColor::fromRgba(AppColors::primary);
    close.textColor = QColor::fromRgba(AppColors::white);
    close.onPressed = [this] {
        // The dialog is looked up at the press, not at construction, because the widget is placed
        // in it only afterwards. Outside a QDialog the cast gives null and the button does
        // nothing.
        if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->accept();
    };
    _close = new CustomButton(std::move(close));
    _close->setObjectName(QStringLiteral("fiscalWarningClose"));
    layout::Column{icon, title, _text, support, _close}
        .margins(Space::xxxl, Space::xxxl, Space::xxxl, Space::xxl)
        .spacing(Space::l)
        .attachTo(this);
}

// Finishes when the dialog has closed and returns no value, so a caller that awaits it continues
// only after the warning is gone.
QCoro::Task<> FiscalizationWarningDialog::open(QWidget* context, FiscalizationWarning warning, QString supportPhone) {
    auto shown = showDialogCustom(context, new FiscalizationWarningDialog(warning, std::move(supportPhone)));
    co_await shown;
}

}  // namespace marvo
