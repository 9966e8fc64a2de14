#include "shared/presentation/dialogs/sheet_export.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>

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

// The file of one export between the pool's threads that build its pages. A page built is left
// here at its place; the thread that leaves the page next in the file's order (finding nobody
// writing) appends it, and every page after it already left, before it goes. So the pages go to
// the file one at a time and in their order, and no thread ever waits for another: a thread of
// the pool only builds a page or appends the pages ready, and the event loop only hears of pages
// written. (A page that waited on the pool for the one before it could find itself waited for
// by that very page: Qt's pool runs a queued task inside a wait for it.)
class SheetFile {
public:
    using Written = std::shared_ptr<QPromise<std::exception_ptr>>;

    explicit SheetFile(std::unique_ptr<XlsxSheetWriter> writer) : _writer(std::move(writer)) {}

    // The page at `place` (counted from 0, each once): its rows made ready, or why they could not
    // be. `written` hears, once the page is appended, its failure or that of a page before it
    // (the file is given up then), or nothing.
    void leave(std::size_t place, XlsxReadyRows rows, std::exception_ptr failed, Written written) {
        std::unique_lock lock(_mutex);
        _left.emplace(place, Page{std::move(rows), std::move(failed), std::move(written)});
        if (_appending) return;  // the thread appending takes it in its turn
        _appending = true;
        for (auto next = _left.find(_next); next != _left.end(); next = _left.find(_next)) {
            Page page = std::move(next->second);
            _left.erase(next);
            ++_next;
            if (!page.failed && !_failure && !_givenUp && _writer) {
                // The file is only ever appended to by the one thread that holds `_appending`.
                XlsxSheetWriter* writer = _writer.get();
                lock.unlock();
                try {
                    writer->append(page.rows);
                } catch (...) {
                    page.failed = std::current_exception();
                }
                page.rows = {};
                lock.lock();
            }
            if (page.failed && !_failure) _failure = page.failed;
            const std::exception_ptr heard = _failure;
            lock.unlock();
            page.written->addResult(heard);
            page.written->finish();
            lock.lock();
        }
        _appending = false;
        std::unique_ptr<XlsxSheetWriter> dropped;
        std::shared_ptr<QPromise<void>> released;
        if (_givenUp) {
            dropped = std::move(_writer);
            released = std::move(_released);
        }
        lock.unlock();
        dropped.reset();  // the temporary file goes with it
        if (released) released->finish();
    }

    // The export ends without the file: pages still to come are not appended, and the temporary
    // file goes. The future finishes once it has gone: at once, or when the page being appended
    // is (a page's time; a page still being built is not waited for).
    QFuture<void> giveUp() {
        std::unique_lock lock(_mutex);
        _givenUp = true;
        if (_appending && _writer) {
            if (!_released) {
                _released = std::make_shared<QPromise<void>>();
                _released->start();
            }
            return _released->future();
        }
        std::unique_ptr<XlsxSheetWriter> dropped = std::move(_writer);
        lock.unlock();
        dropped.reset();
        QPromise<void> done;
        done.start();
        done.finish();
        return done.future();
    }

    // Every page has been heard written: the writer for its closing steps.
    std::unique_ptr<XlsxSheetWriter> take() {
        const std::lock_guard lock(_mutex);
        return std::move(_writer);
    }

private:
    struct Page {
        XlsxReadyRows rows;
        std::exception_ptr failed;
        Written written;
    };

    std::mutex _mutex;
    std::unique_ptr<XlsxSheetWriter> _writer;
    std::map<std::size_t, Page> _left;  // pages left before their turn
    std::size_t _next = 0;              // the place of the page the file takes next
    bool _appending = false;
    std::exception_ptr _failure;  // the first page that failed: the file is given up
    bool _givenUp = false;
    std::shared_ptr<QPromise<void>> _released;
};

// Gives the file up when the export ends without writing it, however it ends (a failure, a stop,
// or the export dropped by its caller while it waits).
class GiveUpUnlessWritten {
public:
    explicit GiveUpUnlessWritten(std::shared_ptr<SheetFile> file) : _file(std::move(file)) {}
    GiveUpUnlessWritten(const GiveUpUnlessWritten&) = delete;
    GiveUpUnlessWritten& operator=(const GiveUpUnlessWritten&) = delete;
    ~GiveUpUnlessWritten() {
        if (_file) (void)_file->giveUp();
    }
    // Given up here, and heard once the temporary file has gone.
    QFuture<void> now() { return std::exchange(_file, nullptr)->giveUp(); }
    void written() { _file.reset(); }

private:
    std::shared_ptr<SheetFile> _file;
};

}  // namespace

QCoro::Task<SheetExportEnd> exportSheetStreamed(SheetStream job, std::function<void(double)> progress,
                                                std::function<bool()> wanted) {
    auto first = std::make_unique<XlsxSheetWriter>(job.path, job.sheetName);
    first->append(job.header);
    auto file = std::make_shared<SheetFile>(std::move(first));
    GiveUpUnlessWritten unlessWritten(file);
    // Each page's rows are built and made ready on the pool (the texts in UTF-8, the formats
    // looked up) while the next page is asked for, and appended on the pool right after the page
    // before it, without a turn of the event loop between the two. At most `pagesHanded` pages are
    // handed over and not yet written.
    struct Handed {
        QFuture<std::exception_ptr> written;
        double share = 0;
    };
    std::deque<Handed> handed;
    std::size_t place = 0;
    double written = 0;
    std::exception_ptr failed;
    bool stopped = false;
    for (bool more = true; more && !failed && !stopped;) {
        std::optional<SheetPage> page;
        try {
            auto asking = job.pages();
            page = co_await std::move(asking);
        } catch (...) {
            failed = std::current_exception();
            break;
        }
        more = page.has_value();
        while (!handed.empty() && (handed.size() >= pagesHanded || !more)) {
            Handed done = std::move(handed.front());
            handed.pop_front();
            failed = co_await std::move(done.written);
            if (failed) break;
            written = done.share;
            progress(written);
            if (!wanted()) {
                stopped = true;
                break;
            }
        }
        if (failed || stopped) break;
        if (!wanted()) {
            stopped = true;
            break;
        }
        if (!more) break;
        auto heard = std::make_shared<QPromise<std::exception_ptr>>();
        heard->start();
        const double share = std::clamp(page->share, handed.empty() ? written : handed.back().share, 1.0);
        handed.push_back({heard->future(), share});
        QThreadPool::globalInstance()->start([file, at = place++, rows = std::move(page->rows), heard]() {
            XlsxReadyRows ready;
            std::exception_ptr failure;
            try {
                ready = XlsxReadyRows(rows());
            } catch (...) {
                failure = std::current_exception();
            }
            file->leave(at, std::move(ready), std::move(failure), heard);
        });
    }
    if (failed || stopped) {
        // The pages still being built are left to end on their own; only the page being appended,
        // if any, is waited for, so that no temporary file outlives the export.
        co_await unlessWritten.now();
        if (failed) std::rethrow_exception(failed);
        co_return SheetExportEnd::stopped;
    }
    std::shared_ptr<XlsxSheetWriter> writer = file->take();
    unlessWritten.written();
    auto closing = onThePool([writer] { writer->close(); });
    failed = co_await std::move(closing);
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
