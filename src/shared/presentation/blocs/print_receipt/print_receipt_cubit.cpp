#include "shared/presentation/blocs/print_receipt/print_receipt_cubit.h"

#include <exception>
#include <memory>
#include <utility>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "features/printer_settings/domain/repositories/printer_settings_repository.h"

namespace marvo {

QCoro::Task<> PrintReceiptCubit::afterSale(Confirm confirm, std::optional<QString> orderId) {
    // Checked after every suspension: once it is done the cubit may be gone.
    const auto emit = emitter();
    try {
        auto reading = _settings.getPreferences();
        const PrintingPreferencesEntity preferences = co_await reading;
        if (emit.isDone()) co_return;
        switch (preferences.receiptPrintMode) {
        case ReceiptPrintMode::always: break;
        case ReceiptPrintMode::never: co_return;
        case ReceiptPrintMode::ask: {
            auto asking = confirm();
            const bool confirmed = co_await asking;
            if (!confirmed || emit.isDone()) co_return;
            break;
        }
        }
        auto printing = printReceipt(std::move(orderId));
        co_await printing;
    } catch (...) {
        Log::e(QStringLiteral("PrintReceiptCubit: printing after the sale failed"), std::current_exception());
        if (!emit.isDone()) _emitFailure();
    }
}

QCoro::Task<> PrintReceiptCubit::printReceipt(std::optional<QString> orderId, std::optional<OrderEntity> order) {
    const auto emit = emitter();
    try {
        std::optional<QString> printedId = orderId;
        if (!printedId && order) printedId = order->id;
        const QString key = QStringLiteral("receipt:") + printedId.value_or(QString());
        PrinterServiceResolver& resolver = _resolver;
        PrinterSettingsRepository& settings = _settings;
        PrintJobGuard::Job job = [&resolver, &settings, order, orderId]() {
            return printJob(resolver, settings, order, orderId);
        };
        auto guarded = _guard.run(key, job);
        const std::optional<bool> printed = co_await guarded;
        // None: the same order is still printing, and that print reports for itself.
        if (printed == false && !emit.isDone()) _emitFailure();
    } catch (...) {
        Log::e(QStringLiteral("PrintReceiptCubit: printing the receipt failed"), std::current_exception());
        if (!emit.isDone()) _emitFailure();
    }
}

QCoro::Task<bool> PrintReceiptCubit::printJob(PrinterServiceResolver& resolver, PrinterSettingsRepository& settings,
                                             std::optional<OrderEntity> order, std::optional<QString> orderId) {
    auto reading = settings.getPreferences();
    const PrintingPreferencesEntity preferences = co_await reading;
    auto resolving = resolver.resolve();
    const std::shared_ptr<PrinterService> service = co_await resolving;
    if (!service) co_return false;
    auto printing = service->printOrderReceipt(std::move(order), preferences.paperSizeMm,
                                               preferences.receiptPrinterUrl, std::move(orderId));
    const bool printed = co_await printing;
    co_return printed;
}

void PrintReceiptCubit::_emitFailure() {
    if (isClosed()) return;
    // Back to empty at once, so that the next failure is a change of state and is reported too.
    emit(PrintReceiptState{QString::fromLatin1(msgKey("PRINT_FAILED"))});
    emit(PrintReceiptState{});
}

}  // namespace marvo
