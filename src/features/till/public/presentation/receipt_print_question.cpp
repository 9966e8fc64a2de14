#include "features/till/public/presentation/receipt_print_question.h"

#include <QPointer>
#include <QWidget>

#include "core/services/localization/localization.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"

namespace marvo {

QCoro::Task<bool> askToPrintReceipt(QWidget* over) {
    if (!over) co_return false;
    auto* question = new CommonAlertDialog({.icon = QStringLiteral("question"),
                                            .iconColour = AppColors::primary,
                                            .title = l10n("SALE_PRINT_RECEIPT_QUESTION"),
                                            .cancelText = l10n("SALE_PRINT_RECEIPT_NO"),
                                            .confirmText = l10n("SALE_PRINT_RECEIPT_YES"),
                                            .confirmKind = ButtonKind::primary,
                                            .onConfirm = [](QWidget* dialog) { closeDialogOf(dialog, 1); }});
    question->setObjectName(QStringLiteral("salePrintReceiptQuestion"));
    QPointer<QWidget> confirm = question->confirmButton();
    auto shown = showDialogCustom(over->window(), question);
    if (confirm) confirm->setFocus(Qt::OtherFocusReason);  // the dialog is up by now
    co_return co_await std::move(shown) == 1;
}

void showReceiptNotPrinted(QWidget* over, const QString& failureKey, const std::function<void()>& openPrinterSettings) {
    if (!over || failureKey.isEmpty()) return;
    if (!openPrinterSettings) {
        AppFlashBar::show(over->window(), l10n(failureKey), FlashBarType::error);
        return;
    }
    AppFlashBar::show(over->window(), l10n(failureKey), FlashBarType::error,
                      FlashBarAction{l10n("PRINT_FAILED_OPEN_SETTINGS"), openPrinterSettings});
}

QCoro::Task<> answerPrintQuestion(QWidget* page, const TaskScope& tasks, Completer<bool> answer) {
    struct Answer {
        Completer<bool> to;
        bool yes = false;
        ~Answer() { to.complete(yes); }
    } given{std::move(answer)};
    auto asking = askToPrintReceipt(page);
    given.yes = co_await tasks.guard(std::move(asking));
}

}  // namespace marvo
