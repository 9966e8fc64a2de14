/*
 * Logs from four threads and the application's thread at once, then checks the same entries in
 * three places: the listener, the history and the log file. The listener and history checks need
 * the wait in between, because joining the writers only proves that they have made their calls.
 */
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "core/services/logging/log.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::waitUntil;

// Workers (the JSON worker, database threads) log too: every entry reaches the history, the
// file and the listeners on the application's thread, each writer's entries in its own order.
TEST(LogThreads, entriesFromManyThreadsArriveWholeInOrderOnTheOwnerThread) {
    Log::init();
    constexpr int writers = 4;
    constexpr int perWriter = 250;
    // Atomic because a wrong delivery would raise it from a writer's thread. The plain int below
    // relies on the listener running on the owner's thread.
    std::atomic<int> offThread{0};
    int heard = 0;
    QThread* const owner = QThread::currentThread();
    Subscription listening = Log::viewer().entries().listen([&](const LogEntry& entry) {
        if (QThread::currentThread() != owner) ++offThread;
        if (entry.message.startsWith(QStringLiteral("stress "))) ++heard;
    });

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([w] {
            for (int i = 0; i < perWriter; ++i) {
                const QString message = QStringLiteral("stress %1 %2").arg(w).arg(i);
                // Levels alternate within one numbered sequence, so the order must hold across
                // levels and not just inside each.
                if (i % 3 == 0) Log::e(message, QStringLiteral("failure %1").arg(i));
                else if (i % 3 == 1) Log::w(message);
                else Log::d(message);
            }
        });
    for (int i = 0; i < perWriter; ++i) Log::i(QStringLiteral("stress main %1").arg(i));
    for (auto& t : threads) t.join();

    // Five writers with 250 entries each make 1250.
    EXPECT_TRUE(waitUntil([&] { return heard == (writers + 1) * perWriter; })) << heard;
    EXPECT_EQ(offThread.load(), 0) << "a listener ran on a writer's thread";

    // A writer's first lookup creates 0, and each entry raises it by one. After "stress 2 0" the
    // next entry of writer 2 must be "stress 2 1"; a lost, repeated or swapped one breaks the
    // match.
    std::map<QString, int> next;  // writer -> the index expected next
    for (const LogEntry& entry : Log::viewer().history()) {
        if (!entry.message.startsWith(QStringLiteral("stress "))) continue;
        const QStringList parts = entry.message.split(QLatin1Char(' '));
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts[2].toInt(), next[parts[1]]++) << "out of order: " << entry.message.toStdString();
    }
    EXPECT_EQ(next.size(), static_cast<std::size_t>(writers + 1));

    const auto path = Log::logFilePath();
    ASSERT_TRUE(path);
    Log::flushApplicationLogs();
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (int w = 0; w < writers; ++w) {
        EXPECT_TRUE(text.contains(QStringLiteral("[ERROR] stress %1 0\n").arg(w).toUtf8())) << w;
        // Index 247 is the last warning, since 247 % 3 is 1 while 248 logs debug and 249 an error.
        EXPECT_TRUE(text.contains(QStringLiteral("[WARNING] stress %1 %2\n").arg(w).arg(perWriter - 3).toUtf8())) << w;
    }
}
