// The streamed sheet export: rows go to the file a page at a time; a text over a cell's limit is
// cut with a mark instead of failing the file; a full disk says so; a stop or a failure leaves the
// file already at the target as it was, and nothing beside it. Files are read back by openpyxl.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <stdexcept>

#include "core/async/completer.h"
#include "shared/data/xlsx/xlsx_stream.h"
#include "shared/presentation/dialogs/sheet_export.h"
#include "support/run_sync.h"
#include "support/small_disk.h"
#include "xlsx_rows.h"

namespace marvo {
namespace {

using test::runSync;

QString repeated(const QString& piece, int times) {
    QString out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows of a streamed page: "row <page>.<i>" for `count` rows.
SheetRows pageRows(int page, int count) {
    SheetRows rows;
    for (int i = 0; i < count; ++i) rows.push_back({XlsxCell::ofText(QStringLiteral("row %1.%2").arg(page).arg(i))});
    return rows;
}

// A sheet of `rows` rows of a few texts, 100 rows a page.
SheetExport sheetOf(const QString& path, std::size_t rows, QString firstText = {}) {
    SheetExport job;
    job.path = path;
    job.sheetName = QStringLiteral("Catalog");
    job.header = {XlsxCell::headerText(QStringLiteral("No.")), XlsxCell::headerText(QStringLiteral("Name"))};
    job.sources = rows;
    job.part = 100;
    job.rows = [firstText, rows](std::size_t first, std::size_t count) {
        SheetRows out;
        for (std::size_t i = first; i < std::min(rows, first + count); ++i) {
            const QString text = i == 0 && !firstText.isEmpty() ? firstText : QStringLiteral("Product %1 of the shelf").arg(i);
            out.push_back({XlsxCell::ofNumber(double(i + 1)), XlsxCell::ofText(text)});
        }
        return out;
    };
    return job;
}

TEST(SheetStream, aTextOverTheCellsLimitIsCutToItWithAMark) {
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two code units
    struct Case {
        const char* what;
        QString text;
        qsizetype kept;  // characters before the mark; -1: the text stays whole
    };
    const std::vector<Case> cases{
        {"at the limit", repeated(QStringLiteral("a"), 32767), -1},
        {"one over", repeated(QStringLiteral("a"), 32768), 32766},
        {"far over", repeated(QStringLiteral("ab"), 30000), 32766},
        {"characters of two code units under the limit", repeated(smile, 20000), -1},
        {"characters of two code units over it", repeated(smile, 32768), 32766},
    };
    for (const auto& c : cases) {
        const QString cut = xlsxCellText(c.text);
        if (c.kept < 0) {
            EXPECT_EQ(cut, c.text) << c.what;
            continue;
        }
        EXPECT_EQ(cut.toUcs4().size(), xlsxCellTextLimit) << c.what;
        EXPECT_EQ(cut.back(), QChar(xlsxCutMark)) << c.what;
        EXPECT_TRUE(c.text.startsWith(cut.chopped(1))) << c.what << ": the kept part is the text's own start";
        EXPECT_EQ(cut.chopped(1).toUcs4().size(), c.kept) << c.what;
    }
}

// One text cell over the limit used to fail the whole file; now it is cut and the rows after it
// are written.
TEST(SheetStream, aLongTextIsCutAndTheRowsAfterItAreWritten) {
    if (!test::hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalogue.xlsx"));
    const QString note = repeated(QStringLiteral("description "), 4000);  // 48,000 characters
    const auto end = runSync(exportSheetInParts(sheetOf(path, 250, note), [](double) {}, [] { return true; }));
    ASSERT_EQ(end, SheetExportEnd::written);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['Catalog']
cut = ws['B2'].value
print(len(cut), cut[-1] == '\u2026', cut[:12] == 'description ', ws.max_row, ws['B251'].value)
)"),
                                                   path});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("32767 True True 251 Product 249 of the shelf"))
        << python.readAllStandardError().toStdString();
}

// A stop between two pages, or while the finished rows are packed into the file: the file there
// before stays as it was, and no temporary file is left beside it.
TEST(SheetStream, aStopKeepsTheFileThereBeforeAndLeavesNothingBeside) {
    enum class When { betweenPages, whilePacking };
    for (const When when : {When::betweenPages, When::whilePacking}) {
        SCOPED_TRACE(when == When::betweenPages ? "between pages" : "while packing");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalogue.xlsx"));
        writeFile(path, "previous export");
        auto wanted = std::make_shared<bool>(true);
        auto asked = std::make_shared<int>(0);
        Completer<> second;
        SheetPages pages = [wanted, asked, second, when]() -> QCoro::Task<std::optional<SheetPage>> {
            const int page = ++*asked;
            if (page == 2 && when == When::betweenPages) {
                auto waiting = second.future();
                co_await std::move(waiting);
            }
            if (page > 3) {
                if (when == When::whilePacking) *wanted = false;  // heard once the packing ends
                co_return std::nullopt;
            }
            SheetPage next;
            next.rows = [page] { return pageRows(page, 1000); };
            next.share = page / 3.0;
            co_return next;
        };
        SheetStream job{path, QStringLiteral("Catalog"), {XlsxCell::headerText(QStringLiteral("Name"))}, std::move(pages)};
        auto exporting = exportSheetStreamed(std::move(job), [](double) {}, [wanted] { return *wanted; });
        if (when == When::betweenPages) {
            ASSERT_TRUE(test::waitUntil([&] { return *asked == 2; }));
            *wanted = false;
            second.complete();
        }
        EXPECT_EQ(runSync(std::move(exporting)), SheetExportEnd::stopped);
        EXPECT_EQ(readFile(path), QByteArray("previous export"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("catalogue.xlsx")});
    }
}

// A page's rows are built while the page before it is still being written: the first page's
// builder here waits for the second's to start, which a writer that built each page only after
// the one before it never does. Only the appending keeps the pages' order.
TEST(SheetStream, aPagesRowsAreBuiltWhileThePageBeforeIsWritten) {
    if (QThreadPool::globalInstance()->maxThreadCount() < 2) GTEST_SKIP() << "the shared pool has one thread";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sales.xlsx"));
    auto secondStarted = std::make_shared<std::promise<void>>();
    std::shared_future<void> started = secondStarted->get_future().share();
    auto asked = std::make_shared<int>(0);
    SheetPages pages = [asked, secondStarted, started]() -> QCoro::Task<std::optional<SheetPage>> {
        const int page = ++*asked;
        if (page > 2) co_return std::nullopt;
        SheetPage next;
        next.rows = [page, secondStarted, started] {
            if (page == 1) {
                if (started.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
                    throw std::runtime_error("the second page was built only after the first was written");
            } else {
                secondStarted->set_value();
            }
            return SheetRows{{XlsxCell::ofText(QStringLiteral("page %1").arg(page))}};
        };
        next.share = page / 2.0;
        co_return next;
    };
    SheetStream job{path, QStringLiteral("Sales"), {XlsxCell::headerText(QStringLiteral("Name"))}, std::move(pages)};
    EXPECT_EQ(runSync(exportSheetStreamed(std::move(job), [](double) {}, [] { return true; })), SheetExportEnd::written);
    if (!test::hasOpenpyxl()) return;
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1])['Sales']\n"
                                 "print([c.value for c in ws['A']])"),
                  path});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("['Name', 'page 1', 'page 2']"))
        << python.readAllStandardError().toStdString();
}

// A page whose rows cannot be built fails the export with the builder's own error, whether the
// page before it is written by then or not; the file there before stays, nothing is left beside it.
TEST(SheetStream, aPageThatCannotBeBuiltFailsTheExportAndKeepsTheFileThereBefore) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sales.xlsx"));
    writeFile(path, "previous export");
    auto asked = std::make_shared<int>(0);
    SheetPages pages = [asked]() -> QCoro::Task<std::optional<SheetPage>> {
        const int page = ++*asked;
        if (page > 3) co_return std::nullopt;
        SheetPage next;
        next.rows = [page] {
            if (page == 2) throw std::runtime_error("order 7 cannot be read");
            return pageRows(page, 2000);
        };
        next.share = page / 3.0;
        co_return next;
    };
    SheetStream job{path, QStringLiteral("Sales"), {XlsxCell::headerText(QStringLiteral("Name"))}, std::move(pages)};
    QString failure;
    try {
        runSync(exportSheetStreamed(std::move(job), [](double) {}, [] { return true; }));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(failure, QStringLiteral("order 7 cannot be read"));
    EXPECT_EQ(readFile(path), QByteArray("previous export"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sales.xlsx")});
}

// A disk that fills up while the file is written: the failure names the full disk (the user is
// told so), the file there before stays, nothing is left beside it. The disk is a small memory
// file system mounted for the test (root only).
TEST(SheetStream, aFullDiskNamesItsCauseAndKeepsTheFileThereBefore) {
    test::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "a small file system cannot be mounted here (not root)";
    const QString path = disk.filePath(QStringLiteral("catalogue.xlsx"));
    writeFile(path, "previous export");
    std::exception_ptr failure;
    try {
        runSync(exportSheetInParts(sheetOf(path, 60000), [](double) {}, [] { return true; }));
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure) << "the export said it was written";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << e.what();
    }
    EXPECT_EQ(exportFailureKey(failure, QStringLiteral("CATALOG_EXPORT_FAILED")), QStringLiteral("EXPORT_DISK_FULL"));
    EXPECT_EQ(readFile(path), QByteArray("previous export"));
    EXPECT_EQ(disk.files(), QStringList{QStringLiteral("catalogue.xlsx")});
}

// The export as a caller runs it, heard on the event loop: how it ended, or that it has not.
struct Heard {
    bool ended = false;
    std::optional<SheetExportEnd> end;
    QString failure;
};

QCoro::Task<> exportHeard(SheetStream job, std::shared_ptr<Heard> heard) {
    try {
        auto exporting = exportSheetStreamed(std::move(job), [](double) {}, [] { return true; });
        heard->end = co_await std::move(exporting);
    } catch (const std::exception& e) {
        heard->failure = QString::fromUtf8(e.what());
    }
    heard->ended = true;
}

// `pages` pages of `rows` rows, "row <page>.<i>"; the pages from `failingFrom` on, every
// `failingEvery`th, cannot be built.
SheetPages smallPages(int pages, int rows, int failingFrom = -1, int failingEvery = 1) {
    auto asked = std::make_shared<int>(0);
    return [asked, pages, rows, failingFrom, failingEvery]() -> QCoro::Task<std::optional<SheetPage>> {
        const int page = ++*asked;
        if (page > pages) co_return std::nullopt;
        const bool fails = failingFrom > 0 && page >= failingFrom && (page - failingFrom) % failingEvery == 0;
        SheetPage next;
        next.rows = [page, rows, fails] {
            if (fails) throw std::runtime_error(QStringLiteral("page %1 cannot be read").arg(page).toStdString());
            return pageRows(page, rows);
        };
        next.share = double(page) / pages;
        co_return next;
    };
}

constexpr const char* poolsVariable = "MARVO_TEST_SHEET_POOLS";

// The child of the test below. A pool stuck for good keeps the process from ending (Qt waits for
// its threads at the end), so a wait that passes its deadline says where and ends the process.
void endsWithin(const std::function<bool()>& done, int ms, const QString& what) {
    if (test::waitUntil(done, ms)) return;
    std::fprintf(stderr, "HUNG: %s\n", what.toUtf8().constData());
    std::fflush(nullptr);
    std::_Exit(3);
}

TEST(SheetStreamOnPoolsChild, exportsManySmallAndFailingPages) {
    if (qEnvironmentVariableIsEmpty(poolsVariable)) GTEST_SKIP() << "runs only as the child of the pools test";
    constexpr int pages = 1500;
    constexpr int rounds = 10;
    for (const int threads : {2, 3, 13}) {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        for (int round = 0; round < rounds; ++round) {
            const QString where = QStringLiteral("a pool of %1 threads, round %2").arg(threads).arg(round + 1);
            SCOPED_TRACE(where.toStdString());
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("sales.xlsx"));
            auto heard = std::make_shared<Heard>();
            auto exporting = exportHeard({path, QStringLiteral("Sales"), {XlsxCell::headerText(QStringLiteral("Name"))}, smallPages(pages, 2)}, heard);
            // Other work on the pool runs while the export goes on.
            auto besideRan = std::make_shared<std::atomic<bool>>(false);
            QFuture<void> beside = QtConcurrent::run([besideRan] { *besideRan = true; });
            endsWithin([&] { return heard->ended; }, 60000, where + QStringLiteral(": the export of small pages"));
            endsWithin([&] { return besideRan->load(); }, 10000, where + QStringLiteral(": other work on the pool"));
            EXPECT_EQ(heard->end, SheetExportEnd::written) << heard->failure.toStdString();
            if (round == 0 && test::hasOpenpyxl()) {
                QProcess python;
                python.start(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"),
                              QStringLiteral("import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1], read_only=True)['Sales']\n"
                                             "print('\\n'.join(str(r[0]) for r in ws.iter_rows(values_only=True)))"),
                              path});
                ASSERT_TRUE(python.waitForFinished(60000));
                QStringList expected{QStringLiteral("Name")};
                for (int page = 1; page <= pages; ++page)
                    for (int i = 0; i < 2; ++i) expected << QStringLiteral("row %1.%2").arg(page).arg(i);
                EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), expected)
                    << python.readAllStandardError().toStdString();
            }

            // Pages that cannot be built, many of them, from the middle on: the first one's failure
            // is told, the file there before stays, and nothing is left beside it.
            writeFile(path, "previous export");
            auto failed = std::make_shared<Heard>();
            auto failing = exportHeard({path, QStringLiteral("Sales"), {XlsxCell::headerText(QStringLiteral("Name"))},
                                        smallPages(pages / 3, 2, 100 + round, 3)},
                                       failed);
            endsWithin([&] { return failed->ended; }, 60000, where + QStringLiteral(": the export of failing pages"));
            EXPECT_EQ(failed->failure, QStringLiteral("page %1 cannot be read").arg(100 + round));
            EXPECT_EQ(readFile(path), QByteArray("previous export"));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sales.xlsx")});
            auto afterRan = std::make_shared<std::atomic<bool>>(false);
            QFuture<void> after = QtConcurrent::run([afterRan] { *afterRan = true; });
            endsWithin([&] { return afterRan->load(); }, 10000, where + QStringLiteral(": other work on the pool after the exports"));
        }
    }
}

// Exports of many small pages, and of pages that fail, again and again on the shared pool of 2, 3
// and 13 threads, as the program built for the shop runs them: each ends (written, or failed with
// the first page's reason), and the pool's other work runs beside and after them. Pages that
// waited on the pool for the page before them closed a circle of waits there now and then (a
// queued page run inside the wait for another) and the export, and the pool with it, never ended.
TEST(SheetStream, exportsEndAndThePoolRunsOnWhateverItsSize) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(poolsVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SheetStreamOnPoolsChild.*")});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool ended = child.waitForFinished(300000);
    if (!ended) child.kill();
    child.waitForFinished(10000);
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    ASSERT_TRUE(ended) << "the exports did not end\n" << errors.right(3000).toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("HUNG"))) << errors.right(3000).toStdString();
    EXPECT_EQ(child.exitCode(), 0) << errors.right(3000).toStdString() << output.right(3000).toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.right(3000).toStdString();
}

}  // namespace
}  // namespace marvo
