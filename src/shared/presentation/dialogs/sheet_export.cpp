#include "shared/presentation/dialogs/sheet_export.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <deque>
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

constexpr std::size_t pagesHanded = 4;

}  // namespace

QCoro::Task<SheetExportEnd> exportSheetStreamed(SheetStream job, std::function<void(double)> progress,
                                                std::function<bool()> wanted) {
    // Shared with the pool's work: whichever ends last (a stop while a page is written) frees it.
    auto writer = std::make_shared<XlsxSheetWriter>(job.path, job.sheetName);
    writer->append(job.header);
    // Each page is written on the pool right after the one before it, without waiting for a turn
    // of the event loop between the two (about a millisecond, against a few for a page of 500
    // rows). At most `pagesHanded` pages are handed over and not yet written: one being written,
    // the others being built side by side on the pool's threads (building a page takes longer
    // than writing it) and then waiting for the one before.
    struct Handed {
        QFuture<std::exception_ptr> written;
        double share = 0;
    };
    std::deque<Handed> handed;
    QFuture<std::exception_ptr> last;  // the last page handed over
    double written = 0;
    for (bool more = true; more;) {
        auto asking = job.pages();
        std::optional<SheetPage> page = co_await std::move(asking);
        more = page.has_value();
        while (!handed.empty() && (handed.size() >= pagesHanded || !more)) {
            Handed done = std::move(handed.front());
            handed.pop_front();
            const std::exception_ptr failed = co_await std::move(done.written);
            if (failed) std::rethrow_exception(failed);
            written = done.share;
            progress(written);
            if (!wanted()) co_return SheetExportEnd::stopped;
        }
        if (!wanted()) co_return SheetExportEnd::stopped;
        if (!more) break;
        // The page's rows are built and made ready while the page before is still being written;
        // only the appending waits for it. (The wait holds one of the pool's threads for a page's time.)
        last = QtConcurrent::run([writer, rows = std::move(page->rows), before = last]() mutable -> std::exception_ptr {
            std::exception_ptr failed;
            XlsxReadyRows ready;
            try {
                // Made ready for the writer here too (the texts in UTF-8, the formats looked up),
                // so that the writing, one page after another, is only the writer's own calls.
                ready = XlsxReadyRows(rows());
            } catch (...) {
                failed = std::current_exception();
            }
            if (before.isValid()) {
                before.waitForFinished();
                if (std::exception_ptr earlier = before.result()) return earlier;  // the file is given up
            }
            if (failed) return failed;
            try {
                writer->append(ready);
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        });
        const double share = std::clamp(page->share, handed.empty() ? written : handed.back().share, 1.0);
        handed.push_back({last, share});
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
