/*
 * Fills the common alert with a fixed offline notice and shows it as an awaitable step that yields
 * no value.
 */
#include "shared/presentation/dialogs/connection_dialog.h"

#include "core/services/localization/localization.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

// With `withCancel` false the absent cancel text is never used. The button closes with 1, the
// corner's close button rejects with 0.
ActionRequiresInternetConnectionDialog::ActionRequiresInternetConnectionDialog(QWidget* parent)
    : CommonAlertDialog({.icon = QStringLiteral("warning_circular"),
                         .title = l10n("DEBT_OFFLINE_TITLE"),
                         .text = l10n("DEBT_OFFLINE_DESCRIPTION"),
                         .cancelText = std::nullopt,
                         .confirmText = l10n("DEBT_CLOSE"),
                         .onConfirm = [](QWidget* d) { closeDialogOf(d, 1); },
                         .withCancel = false},
                        parent) {
    // Replaces the name the base constructor has just set, so a lookup by "CommonAlertDialog" does
    // not find this one.
    setObjectName(QStringLiteral("ActionRequiresInternetConnectionDialog"));
}

// The result code is dropped: the caller goes on the same way whichever button closed the notice.
QCoro::Task<> showActionRequiresInternetConnectionDialog(QWidget* context) {
    auto shown = showDialogCustom(context, new ActionRequiresInternetConnectionDialog);
    co_await std::move(shown);
}

}  // namespace marvo
