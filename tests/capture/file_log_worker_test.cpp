/*
 * Runs a FileLogWorker on a temporary folder and checks its queue, its counters, its status and
 * the lines it writes. Start and flush are asynchronous, so runSync drives each to its end before
 * the status or the files are read. The first test puts a NetworkDebugger in front of the worker
 * to follow a call from capture to disk; the others give records to the worker directly or compete
 * for its folder. A worker that never started still queues and drops, which lets the queue rules
 * be tested without any disk work.
 */
#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "capture_fixtures.h"
#include "core/debugging/file_log_worker.h"
#include "core/debugging/network_log_service.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

using namespace marvo;
using test::Json;

namespace {

struct WorkerFixture : ::testing::Test {
    test::TempFolders folders;
    QString root = folders.documents() + "/network_logs";

    // Reads only .jsonl files, so the lock and sequence files add nothing and the number of
    // newlines equals the number of records.
    QByteArray allLines() const {
        QByteArray out;
        for (const QString& f : test::filesUnder(root))
            if (f.endsWith(".jsonl")) out += test::readFile(root + "/" + f);
        return out;
    }
};

// Goes only to workers that never started or were refused, so the fixed day never meets the
// store's day window.
Json record(bool failed, int n) { return Json{{"day", "2024-01-01"}, {"failed", failed}, {"n", n}}; }

}  // namespace

TEST_F(WorkerFixture, aCapturedLoginHasItsCredentialsMaskedInMemoryAndOnDisk) {
    FileLogWorker worker(root);
    NetworkDebugger capture(worker);
    test::runSync(capture.start());
    ASSERT_EQ(worker.status(), "ready");

    const Json login = {{"login", "cashier-7"}, {"password", "hunter2-secret"}};
    // Each place that can hold a credential gets its own secret text, so a failure names the place
    // that leaked.
    auto call = capture.begin("POST", QUrl("https://api.example/v2/auth/login?token=QT-secret"),
                              {{"Authorization", "Bearer OLD-secret"}, {"Cookie", "sid=CK-secret"}},
                              NetworkLogSanitizer::decodeBody(QByteArray::fromStdString(login.dump()), "application/json"),
                              std::nullopt, 1);
    const Json answer = {{"data", {{"access_token", "AT-secret"}, {"refresh_token", "RT-secret"}, {"user", "cashier-7"}}}};
    capture.finish(call, 200, HeaderList{{"Set-Cookie", "sid=SC-secret"}},
                   NetworkLogSanitizer::decodeBody(QByteArray::fromStdString(answer.dump()), "application/json"),
                   std::nullopt);
    ASSERT_TRUE(test::runSync(worker.flush()));
    // One line is the request and one the response. Reading before both are there would let the
    // absence checks below pass on half the traffic.
    ASSERT_TRUE(test::waitUntil([&] { return allLines().count('\n') == 2; }));

    std::string memory;
    for (const Json& r : capture.requests()) memory += r.dump();
    const std::string disk = allLines().toStdString();
    for (const std::string& where : {memory, disk}) {
        EXPECT_NE(where.find("cashier-7"), std::string::npos) << "the rest of the traffic stays visible";
        for (const char* secret : {"hunter2", "AT-secret", "RT-secret", "OLD-secret", "CK-secret", "SC-secret", "QT-secret"})
            EXPECT_EQ(where.find(secret), std::string::npos) << secret << " leaked into " << where;
    }
}

TEST_F(WorkerFixture, aSecondWriterIsLockedOut) {
    FileLogWorker first(root);
    test::runSync(first.start());
    ASSERT_EQ(first.status(), "ready");
    // The same folder spelled another way: the lock has to follow the folder, not the text of its
    // path.
    FileLogWorker sameProcess(root + "/../network_logs");
    test::runSync(sameProcess.start());
    EXPECT_EQ(sameProcess.status(), "worker unavailable");
    sameProcess.add(record(false, 1));
    EXPECT_EQ(sameProcess.droppedCount(), 1);
}

TEST_F(WorkerFixture, aFolderLockedByAnotherProcessIsRefused) {
    // O_CREAT makes the file but not its parent folder.
    QDir().mkpath(root);
    const QByteArray lockPath = (root + "/.writer.lock").toLocal8Bit();
    const int fd = ::open(lockPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    // An flock belongs to the open file description, so holding it here blocks another open of the
    // file just as a second process would. LOCK_NB fails at once instead of waiting.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    {
        FileLogWorker worker(root);
        test::runSync(worker.start());
        EXPECT_EQ(worker.status(), "worker unavailable");
    }
    ::close(fd);
    FileLogWorker afterRelease(root);
    test::runSync(afterRelease.start());
    EXPECT_EQ(afterRelease.status(), "ready");
}

TEST_F(WorkerFixture, aFullQueueDropsSuccessRecordsBeforeFailedOnes) {
    FileLogWorker worker(root);  // never started: nothing leaves the queue
    worker.add(record(true, 0));
    // One failed and 41 success records make 42, which just fits.
    for (int i = 1; i < 42; ++i) worker.add(record(false, i));
    EXPECT_EQ(worker.droppedCount(), 0);
    // The 43rd record pushes out n = 1, leaving 0, 2, 3 and so on up to 42.
    worker.add(record(false, 42));
    EXPECT_EQ(worker.droppedCount(), 1);
    ASSERT_EQ(worker.queued().size(), 42u);
    EXPECT_EQ(worker.queued()[0]["n"], 0) << "the failed record stays";
    EXPECT_EQ(worker.queued()[1]["n"], 2) << "the oldest success record went";
    EXPECT_FALSE(test::runSync(worker.flush())) << "no worker to take the queue";

    FileLogWorker onlyFailed(root + "/other");
    for (int i = 0; i < 42; ++i) onlyFailed.add(record(true, i));
    // With no success record queued to give up, the newcomer itself is dropped and n = 41 stays
    // last.
    onlyFailed.add(record(false, 99));
    EXPECT_EQ(onlyFailed.droppedCount(), 1);
    EXPECT_EQ(onlyFailed.queued().back()["n"], 41);
}

TEST_F(WorkerFixture, refusedRecordsAreCountedAndTheStatusSaysWhy) {
    FileLogWorker worker(root);
    test::runSync(worker.start());
    worker.add(Json{{"day", "1999-01-01"}, {"failed", false}});
    // Flush still succeeds: a refused record counts as dropped, not as a failed flush.
    ASSERT_TRUE(test::runSync(worker.flush()));
    EXPECT_EQ(worker.droppedCount(), 1);
    EXPECT_EQ(worker.status(), "storage budget exhausted");
}
