#include "shared/presentation/dialogs/sheet_export.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <exception>
#include <memory>

#include "core/services/logging/log.h"

namespace marvo {
namespace {

// Exceptions do not cross the pool's thread: a result comes back with its failure, if any.
template <typename T>
struct OffThread {
    T value;
    std::exception_ptr failure;
};

template <typename T, typename F>
QCoro::Task<T> offThread(F work) {
    QFuture<OffThread<T>> running = QtConcurrent::run([work = std::move(work)]() -> OffThread<T> {
        try {
            return {work(), nullptr};
        } catch (...) {
            return {{}, std::current_exception()};
        }
    });
    OffThread<T> done = co_await std::move(running);
    if (done.failure) std::rethrow_exception(done.failure);
    co_return std::move(done.value);
}

}  // namespace

QCoro::Task<SheetExportEnd> exportSheetInParts(SheetExport job, std::function<void(double)> progress,
                                               std::function<bool()> wanted) {
    using Rows = std::vector<std::vector<XlsxCell>>;
    auto sheet = std::make_shared<XlsxWorkbook>();
    sheet->sheets.push_back({job.sheetName, {std::move(job.header)}});
    const std::size_t part = std::max<std::size_t>(job.part, 1);
    auto build = std::make_shared<const SheetRowsBuilder>(std::move(job.rows));
    for (std::size_t first = 0; first < job.sources; first += part) {
        // The task is made before it is awaited: a temporary in a co_await expression is not safe.
        auto building = offThread<Rows>([build, first, part] { return (*build)(first, part); });
        Rows rows = co_await std::move(building);
        if (!wanted()) co_return SheetExportEnd::stopped;
        auto& into = sheet->sheets.front().rows;
        into.insert(into.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        progress(double(std::min(job.sources, first + part)) / double(job.sources));
    }
    auto encoding = offThread<QByteArray>([sheet] { return encodeXlsx(*sheet); });
    const QByteArray bytes = co_await std::move(encoding);
    if (!wanted()) co_return SheetExportEnd::stopped;  // stopped while encoding: nothing is written
    writeFileReplacing(job.path, bytes);
    Log::d(QStringLiteral("Excel file saved at: ") + job.path);
    co_return SheetExportEnd::written;
}

}  // namespace marvo
