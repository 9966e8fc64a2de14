#include "features/sale/di/sale_receipt_printing.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "shared/presentation/blocs/print_receipt/print_receipt_cubit.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

namespace {

struct SaleReceiptPrinting : QObject {
    using QObject::QObject;
    std::shared_ptr<PrintReceiptCubit> cubit;
    Subscription requests;
    Subscription failures;
};

QCoro::Task<bool> askToPrint(QPointer<QWidget> over) {
    if (!over) co_return false;
    auto* box = new QMessageBox(QMessageBox::Question, QString(), l10n("SALE_PRINT_RECEIPT_QUESTION"),
                                QMessageBox::Yes | QMessageBox::No, over->window());
    box->setObjectName(QStringLiteral("salePrintReceiptQuestion"));
    box->button(QMessageBox::Yes)->setText(l10n("SALE_PRINT_RECEIPT_YES"));
    box->button(QMessageBox::No)->setText(l10n("SALE_PRINT_RECEIPT_NO"));
    auto shown = awaitDialog(box);
    const int answer = co_await shown;
    co_return answer == QMessageBox::Yes;
}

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
    std::weak_ptr<PrintReceiptCubit> weak = printing->cubit;
    printing->requests = requests.listen([over, weak](const QString& orderId) {
        auto cubit = weak.lock();
        if (!cubit || !over) return;
        PrintReceiptCubit::Confirm confirm = [over]() { return askToPrint(over); };
        startDetached(printAfterSale(cubit, std::move(confirm), orderId), QStringLiteral("Sale page: receipt"));
    });
    printing->failures = printing->cubit->stream().listen([over, open = std::move(openPrinterSettings)](const PrintReceiptState& state) {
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
