/*
 * Shows the update offer and decides whether its download address may be opened. The constructor
 * builds the whole dialog and ties the buttons to it; pressing the update button checks the
 * address first and only then calls the opener it was given. A press that opens nothing ends in an
 * error bar over the dialog, which stays up either way.
 */
#include "shared/presentation/dialogs/update_dialog.h"

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/widgets/pressable_picture.h"

namespace marvo {

bool isSafeDownloadUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty() &&
           parsed.userInfo().isEmpty();
}

UpdateDialog::UpdateDialog(std::optional<NewVersion> version, std::function<bool(const QUrl&)> openUrl, QWidget* parent)
    : QWidget(parent), _version(std::move(version)), _openUrl(std::move(openUrl)) {
    setObjectName(QStringLiteral("UpdateDialog"));
    setFixedWidth(440);
    // A long press on the warning closes the dialog, a forced one too (the way out for support).
    _warning = new PressablePicture;
    _warning->setObjectName(QStringLiteral("updateWarning"));
    _warning->setPixmap(AppIcons::get(QStringLiteral("warningCircular"), QColor::fromRgba(AppColors::primary), 48));
    _warning->setAlignment(Qt::AlignCenter);
    _warning->onLongPress = [this] { closeDialogOf(this, 0); };
    auto* warning = _warning;
    auto* title = styledText(l10n("UPDATE_AVAILABLE_TITLE"), TextStyle::sectionTitle, Tone::strong);
    title->setAlignment(Qt::AlignCenter);
    auto* text = styledText(l10n("UPDATE_AVAILABLE_DESCRIPTION"), TextStyle::body, Tone::normal);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // The member is read because `version` has been moved from. Without a version the offer counts
    // as not forced; with a forced one `_skip` stays null, and so does the answer of
    // `skipButton()`.
    if (!_version || !_version->force) {
        CustomButton::Params skip;
        skip.text = l10n("UPDATE_SKIP");
        skip.color = QColor::fromRgba(AppColors::panelGrey);
        skip.textColor = AppColors::color(AppColors::black);
        skip.onPressed = [this] { closeDialogOf(this, 0); };
        _skip = new CustomButton(skip);
        _skip->setObjectName(QStringLiteral("updateSkip"));
    }
    CustomButton::Params now;
    now.text = l10n("UPDATE_NOW");
    now.color = QColor::fromRgba(AppColors::primary);
    now.textColor = AppColors::color(AppColors::white);
    now.onPressed = [this] {
        // No version gives an empty address, which the check refuses, so the press ends in the
        // error bar.
        const QString url = _version ? _version->url : QString();
        bool opened = false;
        if (isSafeDownloadUrl(url)) {
            try {
                // An absent opener leaves `opened` false instead of being called, which would
                // throw.
                opened = _openUrl && _openUrl(QUrl(url));
            } catch (...) {
                // Caught here because an exception must not travel on into Qt's event handling;
                // `opened` is still false, so the user sees the error too.
                Log::e(QStringLiteral("patch install error"), std::current_exception());
            }
        } else {
            Log::w(QStringLiteral("UpdateDialog: refused a download address that is not https"));
        }
        if (!opened) AppFlashBar::show(this, l10n("MAIN_PAGE_UPDATE_ERROR"), FlashBarType::error);
    };
    _now = new CustomButton(now);
    _now->setObjectName(QStringLiteral("updateNow"));
    // Equal factors of 1 let the two buttons share the row's width evenly.
    layout::Column{warning, title, text, layout::Row{layout::Cell{_skip, 1}, layout::Cell{_now, 1}}.spacing(Space::m)}
        .margins(Space::xxl)
        .spacing(Space::m)
        .attachTo(this);
}

}  // namespace marvo
