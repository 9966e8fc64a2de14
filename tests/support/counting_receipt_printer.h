#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "shared/domain/receipt_print_settings.h"
#include "shared/presentation/blocs/print_receipt/print_receipt_cubit.h"

namespace marvo::test {

// A receipt printer that keeps the order of every receipt it is sent, and answers `prints`.
// `onPrint` runs as each job starts (a test's moment inside the print).
class CountingReceiptPrinter final : public PrinterService {
public:
    std::vector<QString> printed;
    bool prints = true;
    std::function<void()> onPrint;
    QCoro::Task<bool> printOrderReceipt(std::optional<OrderEntity>, int, std::optional<QString>,
                                        std::optional<QString> orderId) override {
        if (onPrint) onPrint();
        printed.push_back(orderId.value_or(QString()));
        co_return prints;
    }
};

// The printer settings as a test sets them: the receipt print mode, one printer.
class FixedReceiptPrintMode final : public ReceiptPrintSettings {
public:
    ReceiptPrintMode mode = ReceiptPrintMode::always;
    QCoro::Task<ReceiptPrintPreferences> receiptPrintPreferences() override {
        ReceiptPrintPreferences p;
        p.mode = mode;
        p.printerUrl = QStringLiteral("ipp://receipt");
        co_return p;
    }
    QCoro::Task<bool> hasPrinters() override { co_return true; }
};

// The till's receipt printing over the real print job guard, with the counting printer behind it.
struct CountedReceipts {
    PrintJobGuard guard;
    std::shared_ptr<CountingReceiptPrinter> printer = std::make_shared<CountingReceiptPrinter>();
    PrinterServiceResolver resolver{printer};
    FixedReceiptPrintMode settings;
    // A print step for one checkout (each checkout reports its own failures).
    [[nodiscard]] std::shared_ptr<PrintReceiptCubit> cubit() {
        return std::make_shared<PrintReceiptCubit>(guard, resolver, settings);
    }
    [[nodiscard]] const std::vector<QString>& printed() const { return printer->printed; }
};

}  // namespace marvo::test
