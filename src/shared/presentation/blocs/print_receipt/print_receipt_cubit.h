#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/presentation/cubit.h"
#include "shared/domain/order_entity.h"
#include "shared/presentation/blocs/print_receipt/print_receipt_state.h"

namespace marvo {

class PrintJobGuard;
class PrinterServiceResolver;
class ReceiptPrintSettings;

// Prints the receipt of one order on the receipt printer and reports a failed print as a message
// key; the owning screen shows it. The services belong to the service locator and outlive it.
class PrintReceiptCubit : public Cubit<PrintReceiptState> {
public:
    // Asks the cashier whether to print; true prints.
    using Confirm = std::function<QCoro::Task<bool>()>;

    PrintReceiptCubit(PrintJobGuard& guard, PrinterServiceResolver& resolver, ReceiptPrintSettings& settings)
        : Cubit(PrintReceiptState{}), _guard(guard), _resolver(resolver), _settings(settings) {}

    // After a finished sale: prints, skips or asks first, following the receipt print mode.
    QCoro::Task<> afterSale(Confirm confirm, std::optional<QString> orderId);

    // Prints the order `orderId`, or `order` when no id is given. A second request for an order
    // that is still printing is dropped without a report.
    QCoro::Task<> printReceipt(std::optional<QString> orderId, std::optional<OrderEntity> order = std::nullopt);

private:
    static QCoro::Task<bool> printJob(PrinterServiceResolver& resolver, ReceiptPrintSettings& settings,
                                      std::optional<OrderEntity> order, std::optional<QString> orderId);
    // The failure key of a print that failed just now: why, as far as the system's printers tell.
    static QCoro::Task<QString> whyNotPrinted(ReceiptPrintSettings& settings);
    // Tells the failure once it knows why (unless the cubit is closed by then).
    QCoro::Task<> reportFailure();
    void _emitFailure(const QString& key);

    PrintJobGuard& _guard;
    PrinterServiceResolver& _resolver;
    ReceiptPrintSettings& _settings;
};

}  // namespace marvo
