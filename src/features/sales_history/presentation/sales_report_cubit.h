#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>
#include <variant>
#include <vector>

#include "core/presentation/cubit.h"
#include "core/utils/printer/system_printer_selection.h"
#include "features/printing/public/orders_report_document.h"

namespace marvo {

class AppFiles;
class LocalStorage;
class PrinterCapabilitiesService;
class SystemPrintService;

namespace sales_history {

struct SalesReportState {
    std::optional<QByteArray> pdf;
    std::vector<Printer> printers;
    std::optional<Printer> selectedPrinter;
    std::vector<int> sizes{80, 72, 58};
    int selectedSize = 80;
    bool isPrinting = false;
    bool printed = false;
    bool operator==(const SalesReportState&) const = default;
};

// The job was refused (or could not be made): the dialog says so and stays.
struct ReportPrintFailed {};
// The printer took the job: the dialog closes.
struct ReportPrinted {};
using SalesReportEffect = std::variant<ReportPrintFailed, ReportPrinted>;

// The shift report dialog's controller: renders the report of the period for the chosen roll
// width, offers the system printers and the widths the chosen one takes, remembers both, and
// sends one job however often print is pressed while it runs.
class SalesReportCubit final : public Cubit<SalesReportState, SalesReportEffect> {
public:
    // `capabilities` may be null (no host to ask): the fixed widths are offered then.
    SalesReportCubit(AppFiles& files, SystemPrintService& prints, PrinterCapabilitiesService* capabilities,
                     LocalStorage& storage, QDateTime start, QDateTime end, marvo::OrdersStatsEntity stats);

    QCoro::Task<> load();
    QCoro::Task<> selectPrinter(QString url);
    QCoro::Task<> selectSize(int mm);
    QCoro::Task<> printReport();

private:
    QCoro::Task<std::vector<int>> widthsOf(QString url);
    // Adds the printer's widths to those offered; takes the first when none was ever stored and
    // the chosen one is not among them. Answers whether the width changed.
    bool adoptWidths(const std::vector<int>& widths, Emit emit);
    QCoro::Task<> buildPreview(Emit emit);
    QCoro::Task<bool> sendToPrinter(int mm, Emit emit);

    AppFiles& _files;
    SystemPrintService& _prints;
    PrinterCapabilitiesService* _capabilities;
    LocalStorage& _storage;
    QDateTime _start;
    QDateTime _end;
    marvo::OrdersStatsEntity _stats;
};

}  // namespace sales_history
}  // namespace marvo
