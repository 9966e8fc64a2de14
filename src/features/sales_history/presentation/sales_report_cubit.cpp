/*
 * Drives the report dialog's state through coroutines that copy the current state, change the copy
 * and emit it. load renders the preview while it asks for the printers, and a changed width,
 * picked by the user or adopted from the printer, leads to a new preview. State is read afresh
 * after a wait, because another task may have emitted in the meantime. Printing renders its own
 * file, and its outcome reaches the dialog as an effect.
 */
#include "features/sales_history/presentation/sales_report_cubit.h"

#include <algorithm>

#include "core/async/attempt.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"
#include "core/utils/printer/printer_capabilities_service.h"
#include "core/utils/printer/system_print_service.h"
#include "features/printing/public/app_files.h"

namespace marvo::sales_history {

// The base is built before the members, so the lambda has to read the parameter storage and not
// _storage.
SalesReportCubit::SalesReportCubit(AppFiles& files, SystemPrintService& prints, PrinterCapabilitiesService* capabilities,
                                   LocalStorage& storage, QDateTime start, QDateTime end, marvo::OrdersStatsEntity stats)
    : Cubit([&] {
          SalesReportState s;
          s.selectedSize = int(storage.paperSize());
          return s;
      }()),
      _files(files),
      _prints(prints),
      _capabilities(capabilities),
      _storage(storage),
      _start(std::move(start)),
      _end(std::move(end)),
      _stats(std::move(stats)) {}

QCoro::Task<std::vector<int>> SalesReportCubit::widthsOf(QString url) {
    std::vector<int> widths;
    if (_capabilities) {
        auto asking = _capabilities->getReceiptPaperWidthsMm(url);
        widths = co_await asking;
    }
    // Covers both a missing service and a printer that reports nothing, so callers never get an
    // empty list.
    if (widths.empty()) widths = {80, 72, 58};
    co_return widths;
}

bool SalesReportCubit::adoptWidths(const std::vector<int>& widths, Emit emit) {
    // The offered sizes only grow: 80, 72, 58 and a printer reporting 58 and 100 give 80, 72, 58,
    // 100. Widths of a printer chosen earlier stay on offer.
    auto next = emit.state();
    for (int w : widths)
        if (std::find(next.sizes.begin(), next.sizes.end(), w) == next.sizes.end()) next.sizes.push_back(w);
    // A width the cashier once stored is kept even when the printer does not report it.
    bool changed = false;
    if (!_storage.hasPaperSize() && !widths.empty() &&
        std::find(widths.begin(), widths.end(), next.selectedSize) == widths.end()) {
        // With nothing stored and 80 selected, a printer reporting 58 and 48 switches the width to
        // 58. The new width is not written to storage, so it does not count as the cashier's own
        // choice.
        next.selectedSize = widths.front();
        changed = true;
    }
    emit(next);
    return changed;
}

QCoro::Task<> SalesReportCubit::load() {
    const Emit emit = emitter();
    // A QCoro task runs as soon as it is called, so the preview is under way while the printers
    // are listed. It is awaited at the end, with or without printers.
    auto preview = buildPreview(emit);
    auto listing = attempt(_prints.listPrinters());
    // attempt turns an error into a value: a failed listing is logged and then handled like an
    // empty one, and the preview still arrives.
    const Attempt<std::vector<Printer>> listed = co_await emit.guard(std::move(listing));
    if (listed.failure) Log::e(QStringLiteral("SalesReportCubit: printers error"), listed.failure);
    const std::vector<Printer> printers = listed.value.value_or(std::vector<Printer>{});
    if (printers.empty()) {
        Log::w(QStringLiteral("[Printer] no system printers available"));
    } else {
        const auto chosen = selectSystemPrinter(printers, _storage.printer());
        auto next = emit.state();
        next.printers = printers;
        next.selectedPrinter = chosen;
        emit(next);
        auto asking = widthsOf(chosen ? chosen->url : QString());
        const std::vector<int> widths = co_await emit.guard(std::move(asking));
        if (adoptWidths(widths, emit)) {
            auto again = buildPreview(emit);
            co_await std::move(again);
        }
    }
    co_await std::move(preview);
}

QCoro::Task<> SalesReportCubit::selectPrinter(QString url) {
    const Emit emit = emitter();
    const auto& printers = emit.state().printers;
    const auto found = std::find_if(printers.begin(), printers.end(), [&](const Printer& p) { return p.url == url; });
    auto next = emit.state();
    next.selectedPrinter = found == printers.end() ? std::nullopt : std::optional(*found);
    emit(next);
    if (found == printers.end()) co_return;
    auto storing = _storage.setPrinter(url);
    co_await emit.guard(std::move(storing));
    auto asking = widthsOf(url);
    const std::vector<int> widths = co_await emit.guard(std::move(asking));
    // If printer B is picked while A's widths are still being asked for, A's answer is dropped
    // here.
    if (!emit.state().selectedPrinter || emit.state().selectedPrinter->url != url) co_return;
    if (adoptWidths(widths, emit)) {
        auto again = buildPreview(emit);
        co_await std::move(again);
    }
}

QCoro::Task<> SalesReportCubit::selectSize(int mm) {
    const Emit emit = emitter();
    // Picking the current width again neither writes to storage nor renders.
    if (mm == emit.state().selectedSize) co_return;
    auto next = emit.state();
    next.selectedSize = mm;  // the old preview stays until the new one is made
    emit(next);
    // The state already holds the new width at this point, which is what buildPreview reads and
    // what makes an older rendering give way.
    auto storing = _storage.setPaperSize(mm);
    co_await emit.guard(std::move(storing));
    auto again = buildPreview(emit);
    co_await std::move(again);
}

QCoro::Task<> SalesReportCubit::buildPreview(Emit emit) {
    // The width is noted before the wait and compared after it. A rendering begun at 80 is
    // discarded if 58 is selected when it returns, and a rendering without bytes leaves the old
    // preview in place.
    const int mm = emit.state().selectedSize;
    auto rendering = _files.ordersReportReceipt(_start, _end, _stats, mm);
    const std::optional<QByteArray> bytes = co_await emit.guard(std::move(rendering));
    if (!bytes || emit.state().selectedSize != mm) co_return;  // a newer width wins
    auto next = emit.state();
    next.pdf = bytes;
    emit(next);
}

QCoro::Task<bool> SalesReportCubit::sendToPrinter(int mm, Emit emit) {
    auto rendering = _files.ordersReportReceiptFile(_start, _end, _stats, mm);
    const std::optional<GeneratedPdfFile> file = co_await emit.guard(std::move(rendering));
    // The printer is read after the rendering, so one picked meanwhile gets the job, while the
    // width stays the one passed in.
    const auto printer = emit.state().selectedPrinter;
    if (!printer || !file) co_return false;
    auto printing = _prints.printPdf(*printer, QStringLiteral("Sales report"), file->pageSizePt, file->bytes);
    const bool accepted = co_await emit.guard(std::move(printing));
    co_return accepted;
}

QCoro::Task<> SalesReportCubit::printReport() {
    const Emit emit = emitter();
    if (emit.state().isPrinting) co_return;  // a second press while the job is made sends nothing
    auto next = emit.state();
    // Set before the first wait, so that a second press already finds it.
    next.isPrinting = true;
    emit(next);
    const int mm = emit.state().selectedSize;
    // An error while rendering or printing ends up as not printed, the same as a refused job.
    auto sending = attempt(sendToPrinter(mm, emit));
    const Attempt<bool> sent = co_await emit.guard(std::move(sending));
    if (sent.failure) Log::e(QStringLiteral("SalesReportCubit: print error"), sent.failure);
    const bool printed = sent.value.value_or(false);
    Log::i(QStringLiteral("[Printer] sales report print result=") + (printed ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(" paper=") + QString::number(mm) + QStringLiteral("mm"));
    // Reusing the copy from before the wait would undo a printer or width picked during the job.
    next = emit.state();
    if (printed) {
        // isPrinting stays true after success, so no second job can start while the dialog closes.
        next.printed = true;
        emit(next);
        emit.effect(ReportPrinted{});
        co_return;
    }
    // Cleared before the effect goes out, so Print can be pressed again once the failure is shown.
    next.isPrinting = false;
    emit(next);
    emit.effect(ReportPrintFailed{});
}

}  // namespace marvo::sales_history
