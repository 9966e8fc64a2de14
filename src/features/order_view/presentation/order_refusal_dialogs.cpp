/*
 * Builds a notice with a single button on top of the common alert dialog and offers a coroutine
 * that shows it and waits until it is closed.
 */
#include "features/order_view/presentation/order_refusal_dialogs.h"

#include "core/services/localization/localization.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo::order_view {

// The cancel button is left out and its text is empty, so the confirm button is the one answer. It
// closes the dialog with 1, a value the function below does not pass on.
CannotDeleteOrderWithParitallyPayedDebt::CannotDeleteOrderWithParitallyPayedDebt(QWidget* parent)
    : CommonAlertDialog({.icon = QStringLiteral("warning_circular"),
                         .title = l10n("DEBT_CANNOT_DELETE_ORDER_TITLE"),
                         .text = l10n("DEBT_CANNOT_DELETE_ORDER_DESCRIPTION"),
                         .cancelText = std::nullopt,
                         .confirmText = l10n("DEBT_CLOSE"),
                         .onConfirm = [](QWidget* d) { closeDialogOf(d, 1); },
                         .withCancel = false},
                        parent) {
    setObjectName(QStringLiteral("CannotDeleteOrderWithParitallyPayedDebt"));
}

QCoro::Task<> showCannotDeleteOrderWithParitallyPayedDebt(QWidget* context) {
    // The dialog is created without a parent; the context goes to showDialogCustom() instead.
    auto shown = showDialogCustom(context, new CannotDeleteOrderWithParitallyPayedDebt);
    co_await std::move(shown);
}

}  // namespace marvo::order_view
