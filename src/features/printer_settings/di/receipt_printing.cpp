#include "features/printer_settings/public/di/receipt_printing.h"

#include "core/di/service_locator.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "features/printer_settings/public/printer_settings_repository.h"
#include "shared/presentation/blocs/print_receipt/print_receipt_cubit.h"

namespace marvo {

std::shared_ptr<PrintReceiptCubit> receiptPrinting(ServiceLocator& locator) {
    auto guard = locator.tryGet<PrintJobGuard>();
    auto resolver = locator.tryGet<PrinterServiceResolver>();
    auto settings = locator.tryGet<PrinterSettingsRepository>();
    if (!guard || !resolver || !settings) return nullptr;
    // The cubit holds on to the services it prints through for as long as it lives.
    auto* cubit = new PrintReceiptCubit(*guard, *resolver, *settings);
    return std::shared_ptr<PrintReceiptCubit>(cubit, [guard, resolver, settings](PrintReceiptCubit* c) { delete c; });
}

}  // namespace marvo
