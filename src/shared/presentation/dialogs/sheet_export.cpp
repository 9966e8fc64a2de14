#include "shared/presentation/dialogs/sheet_export.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <exception>
#include <memory>

#include "core/services/logging/log.h"
#include "shared/data/xlsx/xlsx_stream.h"

namespace marvo {
namespace {

// Exceptions do not cross the pool's thread: the work's failure, if any, comes back as a value.
template <typename F>
QFuture<std::exception_ptr> onThePool(F work) {
    return QtConcurrent::run([work = std::move(work)]() mutable -> std::exception_ptr {
        try {
            work();
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
}

}  // namespace

QCoro::Task<SheetExportEnd> exportSheetStreamed(SheetStream job, std::function<void(double)> progress,
                                                std::function<bool()> wanted) {
    // Shared with the pool's work: whichever ends last (a stop while a page is written) frees it.
    auto writer = std::make_shared<XlsxSheetWriter>(job.path, job.sheetName);
    writer->append(job.header);
    QFuture<std::exception_ptr> writing;  // the page before the one asked for
    double written = 0;
    double writingShare = 0;
    for (;;) {
        auto asking = job.pages();
        std::optional<SheetPage> page = co_await std::move(asking);
        if (writing.isValid()) {
            const std::exception_ptr failed = co_await std::move(writing);
            writing = {};
            if (failed) std::rethrow_exception(failed);
            written = writingShare;
            progress(written);
        }
        if (!wanted()) co_return SheetExportEnd::stopped;
        if (!page) break;
        writingShare = std::clamp(page->share, written, 1.0);
        writing = onThePool([writer, rows = std::move(page->rows)] {
            for (const auto& row : rows()) writer->append(row);
        });
    }
    auto closing = onThePool([writer] { writer->close(); });
    const std::exception_ptr failed = co_await std::move(closing);
    if (failed) std::rethrow_exception(failed);
    if (!wanted()) co_return SheetExportEnd::stopped;  // stopped while packing: the target stays
    writer->commit();
    Log::d(QStringLiteral("Excel file saved at: ") + job.path);
    co_return SheetExportEnd::written;
}

QCoro::Task<SheetExportEnd> exportSheetInParts(SheetExport job, std::function<void(double)> progress,
                                               std::function<bool()> wanted) {
    const std::size_t part = std::max<std::size_t>(job.part, 1);
    auto build = std::make_shared<const SheetRowsBuilder>(std::move(job.rows));
    auto next = std::make_shared<std::size_t>(0);
    const std::size_t sources = job.sources;
    SheetPages pages = [build, next, part, sources]() -> QCoro::Task<std::optional<SheetPage>> {
        if (*next >= sources) co_return std::nullopt;
        const std::size_t first = *next;
        *next = std::min(sources, first + part);
        SheetPage page{[build, first, part] { return (*build)(first, part); }, double(*next) / double(sources)};
        co_return page;
    };
    SheetStream stream{std::move(job.path), std::move(job.sheetName), std::move(job.header), std::move(pages)};
    auto exporting = exportSheetStreamed(std::move(stream), std::move(progress), std::move(wanted));
    co_return co_await std::move(exporting);
}

QString exportFailureKey(const std::exception_ptr& failure, const QString& otherwise) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const XlsxDiskFull&) {
        return QStringLiteral("EXPORT_DISK_FULL");
    } catch (...) {
    }
    return otherwise;
}

}  // namespace marvo
