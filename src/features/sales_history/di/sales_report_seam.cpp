#include "features/sales_history/di/sales_report_seam.h"

#include "core/di/service_locator.h"
#include "core/services/logging/log.h"

namespace marvo {

std::function<void(QWidget*, const sales_history::ReportRequested&)> salesReportSeam(ServiceLocator&) {
    return [](QWidget*, const sales_history::ReportRequested&) {
        Log::i(QStringLiteral("AllSalesPage: the report dialog is not available"));
    };
}

}  // namespace marvo
