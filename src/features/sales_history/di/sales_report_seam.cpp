/*
 * Opens the shift report dialog for a request from the sales history page. salesReportSeam takes
 * the services from the locator once and returns a callback that owns them. Each call of it starts
 * showReport detached, which builds the cubit and its dialog from the figures already read.
 */
#include "features/sales_history/di/sales_report_seam.h"

#include <QPointer>

#include "core/async/detached.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/utils/printer/printer_capabilities_service.h"
#include "core/utils/printer/system_print_service.h"
#include "features/printing/public/app_files.h"
#include "features/sales_history/presentation/sales_report_dialog.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

namespace marvo {
namespace {

struct ReportParts {
    std::shared_ptr<AppFiles> files;
    std::shared_ptr<SystemPrintService> prints;
    std::shared_ptr<PrinterCapabilitiesService> capabilities;
    std::shared_ptr<LocalStorage> storage;
};

QCoro::Task<> showReport(QPointer<QWidget> page, ReportParts parts, sales_history::ReportRequested report) {
    // The QPointer reads null once the page is destroyed, and then no dialog is built.
    if (!page) co_return;
    // The cubit is handed the services without shared ownership; the parts in this coroutine's
    // frame keep them alive until the dialog's task ends. The capabilities service may be null.
    auto cubit = std::make_shared<sales_history::SalesReportCubit>(*parts.files, *parts.prints, parts.capabilities.get(),
                                                                   *parts.storage, report.startDate, report.endDate,
                                                                   report.stats.report);
    auto* dialog = new sales_history::SalesReportDialog(cubit);
    auto shown = showDialogCustom(page, dialog);
    co_await std::move(shown);
}

}  // namespace

std::function<void(QWidget*, const sales_history::ReportRequested&)> salesReportSeam(ServiceLocator& locator) {
    ReportParts parts{locator.get<AppFiles>(), locator.get<SystemPrintService>(),
                      locator.tryGet<PrinterCapabilitiesService>(), locator.get<LocalStorage>()};
    return [parts](QWidget* page, const sales_history::ReportRequested& report) {
        startDetached(showReport(QPointer<QWidget>(page), parts, report), QStringLiteral("AllSalesPage: report dialog"));
    };
}

}  // namespace marvo
