/*
 * Prints an order's receipt and turns a failed print into a message key published as state. After
 * a sale, the saved mode decides whether to print, skip or ask; printing then runs through a guard
 * keyed by order, and a failure leads to a look at the system's printers for the reason. The
 * methods are coroutines, and the cubit may be closed while they wait, so they check their emitter
 * after a suspension before touching members again.
 */
#include "shared/presentation/blocs/print_receipt/print_receipt_cubit.h"

#include <exception>
#include <memory>
#include <utility>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "core/utils/printer/system_print_service.h"
#include "shared/domain/receipt_print_settings.h"

namespace marvo {

QCoro::Task<> PrintReceiptCubit::afterSale(Confirm confirm, std::optional<QString> orderId) {
    // Checked after every suspension: once it is done the cubit may be gone.
    const auto emit = emitter();
    // C++ does not allow co_await inside a catch block, so the handler only notes the failure and
    // the report follows after it.
    bool failed = false;
    try {
        auto reading = _settings.receiptPrintPreferences();
        const ReceiptPrintPreferences preferences = co_await reading;
        if (emit.isDone()) co_return;
        switch (preferences.mode) {
        case ReceiptPrintMode::always: break;
        case ReceiptPrintMode::never: co_return;
        case ReceiptPrintMode::ask: {
            // Only this mode calls confirm; a "no" ends quietly and is not a failure. An empty
            // function would throw here and be reported as a failed print.
            auto asking = confirm();
            const bool confirmed = co_await asking;
            if (!confirmed || emit.isDone()) co_return;
            break;
        }
        }
        // printReceipt catches and reports its own print errors, so a failed print is not reported
        // a second time below.
        auto printing = printReceipt(std::move(orderId));
        co_await printing;
    } catch (...) {
        Log::e(QStringLiteral("PrintReceiptCubit: printing after the sale failed"), std::current_exception());
        failed = true;
    }
    if (failed && !emit.isDone()) {
        auto reporting = reportFailure();
        co_await reporting;
    }
}

QCoro::Task<> PrintReceiptCubit::printReceipt(std::optional<QString> orderId, std::optional<OrderEntity> order) {
    const auto emit = emitter();
    bool failed = false;
    bool noPaper = false;
    try {
        // The id given by the caller wins over the order's own. Id "42" gives the key
        // "receipt:42"; orders with neither id share the bare key "receipt:".
        std::optional<QString> printedId = orderId;
        if (!printedId && order) printedId = order->id;
        const QString key = QStringLiteral("receipt:") + printedId.value_or(QString());
        PrinterServiceResolver& resolver = _resolver;
        ReceiptPrintSettings& settings = _settings;
        // The job captures the services and copies of the order data, not the cubit, so it can go
        // on printing after the cubit is gone.
        PrintJobGuard::Job job = [&resolver, &settings, order, orderId]() {
            return printJob(resolver, settings, order, orderId);
        };
        auto guarded = _guard.run(key, job);
        const std::optional<bool> printed = co_await guarded;
        // None: the same order is still printing, and that print reports for itself.
        failed = printed == false;
    } catch (const PaperSizeUnavailable&) {
        // Must stand before the catch-all. The reason is already known here, so the printers are
        // not asked.
        Log::e(QStringLiteral("PrintReceiptCubit: the printer has no paper for the receipt"), std::current_exception());
        noPaper = true;
    } catch (...) {
        Log::e(QStringLiteral("PrintReceiptCubit: printing the receipt failed"), std::current_exception());
        failed = true;
    }
    if (noPaper && !emit.isDone()) _emitFailure(QString::fromLatin1(msgKey("PRINT_FAILED_PAPER_SIZE")));
    // At most one of the two flags is set, so a print gives one report.
    if (failed && !emit.isDone()) {
        auto reporting = reportFailure();
        co_await reporting;
    }
}

// Static, so that it cannot reach cubit members after a suspension. The order and id come by value
// and live in the coroutine's own frame, even once the job that passed them is destroyed.
QCoro::Task<bool> PrintReceiptCubit::printJob(PrinterServiceResolver& resolver, ReceiptPrintSettings& settings,
                                             std::optional<OrderEntity> order, std::optional<QString> orderId) {
    auto reading = settings.receiptPrintPreferences();
    const ReceiptPrintPreferences preferences = co_await reading;
    auto resolving = resolver.resolve();
    const std::shared_ptr<PrinterService> service = co_await resolving;
    // No printer service counts as a failed print, not as a skipped one.
    if (!service) co_return false;
    auto printing = service->printOrderReceipt(std::move(order), preferences.paperSizeMm,
                                               preferences.printerUrl, std::move(orderId));
    const bool printed = co_await printing;
    co_return printed;
}

// Starts from the general key and replaces it only when the printer list gives a reason. If
// printers do exist, the general key stays.
QCoro::Task<QString> PrintReceiptCubit::whyNotPrinted(ReceiptPrintSettings& settings) {
    QString key = QString::fromLatin1(msgKey("PRINT_FAILED"));
    try {
        auto listing = settings.hasPrinters();
        const bool anyPrinter = co_await listing;
        if (!anyPrinter) key = QString::fromLatin1(msgKey("PRINT_FAILED_NO_PRINTER"));
    } catch (const SystemPrintException& e) {
        Log::w(QStringLiteral("PrintReceiptCubit: no print service: ") + QString::fromUtf8(e.what()));
        key = QString::fromLatin1(msgKey("PRINT_FAILED_NO_PRINT_SERVICE"));
    } catch (...) {
        // The printers cannot be listed here: the failure stays unexplained.
    }
    co_return key;
}

QCoro::Task<> PrintReceiptCubit::reportFailure() {
    const auto emit = emitter();
    auto asking = whyNotPrinted(_settings);
    const QString key = co_await asking;
    // Listing the printers suspends, so the caller's own check is no longer enough here.
    if (!emit.isDone()) _emitFailure(key);
}

void PrintReceiptCubit::_emitFailure(const QString& key) {
    if (isClosed()) return;
    // Back to empty at once, so that the next failure is a change of state and is reported too.
    emit(PrintReceiptState{key});
    emit(PrintReceiptState{});
}

}  // namespace marvo
