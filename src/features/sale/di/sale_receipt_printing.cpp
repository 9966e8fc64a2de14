/*
 * Connects a stream of order ids to a PrintReceiptCubit and shows its failures over the page. Each
 * id starts a detached print, for which the cubit is given a way to ask the cashier first. The
 * subscriptions and the cubit hang on a child object of the page and go with it, while a running
 * print holds the cubit by itself.
 */
#include "features/sale/di/sale_receipt_printing.h"

#include <QPointer>
#include <QWidget>

#include <memory>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "shared/presentation/blocs/print_receipt/print_receipt_cubit.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"

namespace marvo {

namespace {

struct SaleReceiptPrinting : QObject {
    using QObject::QObject;
    // Declared before the subscriptions, so it is destroyed after them.
    std::shared_ptr<PrintReceiptCubit> cubit;
    Subscription requests;
    Subscription failures;
};

// Enter prints (the confirm has the focus), Escape and the close mark do not.
QCoro::Task<bool> askToPrint(QPointer<QWidget> over) {
    // The page may have gone between the request and the question; that counts as a no.
    if (!over) co_return false;
    auto* question = new CommonAlertDialog({.icon = QStringLiteral("question"),
                                            .iconColour = AppColors::primary,
                                            .title = l10n("SALE_PRINT_RECEIPT_QUESTION"),
                                            .cancelText = l10n("SALE_PRINT_RECEIPT_NO"),
                                            .confirmText = l10n("SALE_PRINT_RECEIPT_YES"),
                                            .confirmKind = ButtonKind::primary,
                                            .onConfirm = [](QWidget* dialog) { closeDialogOf(dialog, 1); }});
    // The confirm button closes the dialog with 1, and just that result is read as yes below.
    question->setObjectName(QStringLiteral("salePrintReceiptQuestion"));
    QPointer<QWidget> confirm = question->confirmButton();
    auto shown = showDialogCustom(over->window(), question);
    if (confirm) confirm->setFocus(Qt::OtherFocusReason);  // the dialog is up by now
    co_return co_await std::move(shown) == 1;
}

// The cubit is taken by value: the coroutine frame then owns a share of it, and a print under way
// can finish after the page has dropped its own.
QCoro::Task<> printAfterSale(std::shared_ptr<PrintReceiptCubit> cubit, PrintReceiptCubit::Confirm confirm, QString orderId) {
    auto printing = cubit->afterSale(std::move(confirm), orderId);
    co_await printing;
}

}  // namespace

void printSaleReceipts(QWidget& page, Stream<QString> requests, PrintJobGuard& guard, PrinterServiceResolver& resolver,
                       PrinterSettingsRepository& settings, std::function<void()> openPrinterSettings) {
    auto* printing = new SaleReceiptPrinting(&page);
    printing->cubit = std::make_shared<PrintReceiptCubit>(guard, resolver, settings);
    QPointer<QWidget> over(&page);
    // The listener holds the cubit weakly, so the request stream cannot keep it alive once the
    // page is gone.
    std::weak_ptr<PrintReceiptCubit> weak = printing->cubit;
    printing->requests = requests.listen([over, weak](const QString& orderId) {
        auto cubit = weak.lock();
        if (!cubit || !over) return;
        // This lambda is no coroutine itself: it passes `over` by value into askToPrint, whose
        // frame keeps its own copy while the question is open.
        PrintReceiptCubit::Confirm confirm = [over]() { return askToPrint(over); };
        startDetached(printAfterSale(cubit, std::move(confirm), orderId), QStringLiteral("Sale page: receipt"));
    });
    printing->failures = printing->cubit->stream().listen([over, open = std::move(openPrinterSettings)](const PrintReceiptState& state) {
        // States without a failure key, such as those of a print that went well, show nothing.
        if (!over || state.failureKey.isEmpty()) return;
        if (!open) {
            AppFlashBar::show(over->window(), l10n(state.failureKey), FlashBarType::error);
            return;
        }
        AppFlashBar::show(over->window(), l10n(state.failureKey), FlashBarType::error,
                          FlashBarAction{l10n("PRINT_FAILED_OPEN_SETTINGS"), open});
    });
}

}  // namespace marvo
