// Work a job leaves for after its answer: the caller has the answer while the work still runs, the
// job posted next runs after it, and a transaction left open for it commits there or rolls back.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>

#include "core/database_sqlite/after_answer.h"
#include "database_test_support.h"

namespace marvo::test::after_answer_test {
namespace {

qint64 rowsIn(TempDatabase& t) { return std::get<qint64>(t.scalar(QStringLiteral("SELECT count(*) FROM kept_rows"))); }

// A read that writes rows in a transaction it leaves open, and commits it after its answer: the
// answer reaches the caller while the commit waits for the caller to have it, and the read posted
// right after it sees the rows committed.
TEST(AfterTheAnswer, theCallerHasTheAnswerBeforeTheWorkAndTheNextJobRunsAfterIt) {
    TempDatabase t;
    t.exec(QStringLiteral("CREATE TABLE kept_rows (n INTEGER)"));
    std::promise<void> answered;
    std::shared_future<void> answer = answered.get_future().share();
    bool answeredFirst = false;
    auto reading = t.db->read([&answeredFirst, answer](Sql& sql) {
        auto open = std::make_shared<Sql::Open>(sql.openTransaction());
        sql.exec(QStringLiteral("INSERT INTO kept_rows VALUES (1), (2)"));
        const qint64 seen = std::get<qint64>(*sql.scalar(QStringLiteral("SELECT count(*) FROM kept_rows")));
        afterTheAnswer([&answeredFirst, answer, open] {
            // (Without the answer posted first this waits out its time, and the test fails.)
            answeredFirst = answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            open->commit();
        });
        return seen;
    });
    auto next = t.db->read([](Sql& sql) { return std::get<qint64>(*sql.scalar(QStringLiteral("SELECT count(*) FROM kept_rows"))); });
    EXPECT_EQ(runSync(std::move(reading)), 2);
    answered.set_value();
    EXPECT_EQ(runSync(std::move(next)), 2);
    EXPECT_TRUE(answeredFirst);
}

// A failing work is the log's, not the job's: the worker goes on. A transaction left open and
// dropped without its commit rolls back; one cannot be left open inside another. Outside a job the
// work runs at once.
TEST(AfterTheAnswer, aFailingWorkLeavesTheWorkerGoingAndAnOpenTransactionDroppedRollsBack) {
    TempDatabase t;
    t.exec(QStringLiteral("CREATE TABLE kept_rows (n INTEGER)"));
    runSync(t.db->read([](Sql& sql) {
        auto open = std::make_shared<Sql::Open>(sql.openTransaction());
        sql.exec(QStringLiteral("INSERT INTO kept_rows VALUES (1)"));
        afterTheAnswer([open] { throw std::runtime_error("the work failed"); });
    }));
    EXPECT_EQ(rowsIn(t), 0);
    runSync(t.db->write({}, [](Sql& sql) {
        EXPECT_THROW((void)sql.openTransaction(), std::logic_error);
        sql.exec(QStringLiteral("INSERT INTO kept_rows VALUES (3)"));
    }));
    EXPECT_EQ(rowsIn(t), 1);

    bool ran = false;
    afterTheAnswer([&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace marvo::test::after_answer_test
