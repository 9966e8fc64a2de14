/*
 * Checks how the outbound queue's tables change when a send result is committed, when a database
 * is reopened with acceptance copies in it, and when a write is cut short. A typical test saves
 * operations through the DAO, alters a record the way a sender would, commits it and reads the
 * rows back, often with plain SQL so that the check does not lean on the DAO. The kill test starts
 * this same executable again as a child process, which a static initializer recognises by its
 * environment and ends before main. The parent closes its connection before the child runs and
 * reopens the file afterwards.
 */
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdlib>

#include "core/database_sqlite/db_exception.h"
#include "core/database_sqlite/sql.h"
#include "outbound_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace outbound_results_test {
using Status = OutboundOperationStatus;
using Kind = OutboundOperationKind;

namespace {

// The child process writes this record and the parent compares the stored one with it by value, so
// it must come out the same in both processes. Its four dependencies make the write span several
// rows, which gives a partial write something to leave behind.
OutboundOperationRecord crashRecord() {
    return operation(QStringLiteral("crash"), Kind::orderCreate, Status::pending,
                     {onCustomer("c1"), onProduct("p1"), onProduct("p2"), onOperation("op-before")});
}

// When the test program is started with OUTBOUND_CRASH_DB, it only writes one operation into that
// file inside a transaction and then, for OUTBOUND_CRASH_MODE=kill, dies before the commit.
// Runs before main so that nothing but the queue code touches the file.
const bool crashChildRan = [] {
    // In an ordinary run the variable is unset, so the initializer yields false and the tests
    // start as usual.
    const char* path = std::getenv("OUTBOUND_CRASH_DB");
    if (!path) return false;
    // The null test comes first because a std::string must not be built from a null pointer. A
    // mode other than "kill", such as "commit", lets the transaction finish.
    const bool kill = std::getenv("OUTBOUND_CRASH_MODE") && std::string(std::getenv("OUTBOUND_CRASH_MODE")) == "kill";
    sqlite3* handle = nullptr;
    // SQLITE_OPEN_READWRITE without the create flag makes a missing file an error instead of a new
    // empty database, so the caller must have created the schema already. Exit code 3 keeps this
    // failure apart from the 0 of a finished write.
    if (sqlite3_open_v2(path, &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::_Exit(3);
    {
        // The inner block ends the wrapper's life before the handle is closed; sqlite3_close
        // refuses a connection that still has unfinalized statements.
        Sql sql(handle);
        sql.execScript(QStringLiteral("PRAGMA foreign_keys = ON"));
        sql.transaction([&] {
            OutboundOperationDao::enqueue(sql, crashRecord());
            // SIGKILL cannot be caught, so no destructor, rollback or close runs. The rows have
            // been written at this point, but the commit at the end of the lambda is never
            // reached.
            if (kill) std::raise(SIGKILL);
        });
    }
    sqlite3_close(handle);
    // _Exit skips static destructors and exit handlers, and since this runs before main, the test
    // runner never starts in the child.
    std::_Exit(0);
}();

// GoogleTest builds a new fixture object for each test, so each one gets its own folder and
// database file and rows never carry over between tests.
class OutboundResultsTest : public ::testing::Test {
protected:
    QueueDatabase q;
    // Fetched anew on each call because q.reopen() replaces the database object; a reference kept
    // across a reopen would belong to the closed one.
    OutboundOperationDao& dao() { return q.queue(); }
    std::optional<OutboundOperationRecord> stored(const QString& key) { return runSync(dao().getByDeduplicationKey(key)); }
    // Turns a single value into text so that a whole expectation fits in one string. SQL NULL
    // becomes the word NULL, which keeps it distinct from an empty text. Queries without a WHERE
    // rely on the table holding just one row.
    QString column(const QString& sql) {
        const auto v = q.scalar(sql);
        return isNull(v) ? QStringLiteral("NULL") : sqlValueText(v);
    }
    // Gives an acceptance a document row on which a confirmation can be stamped.
    // server_confirmed_at_ms is left out of the column list, so the document starts unconfirmed.
    void addImportDocument(const QString& id) {
        q.exec(QStringLiteral("INSERT INTO product_imports (id, company_id, shop_id, name, name_lower, status, "
                              "created_by_user_id, created_by_name, created_at, updated_at) VALUES ('%1', 'company-1', "
                              "'shop', 'n', 'n', 'accepted', 'u', 'U', '2024-01-01T10:00:00.000', '2024-01-01T10:00:00.000')")
                   .arg(id));
    }
    // Counts only the copied operations; their dependency rows live in a second table that the
    // tests count separately.
    qint64 copies() { return q.count(QStringLiteral("product_import_outbound_operations")); }
};

// A result belongs to the revision it was built from. Here revision 7 is stored when a success for
// revision 6 arrives, so the success must not settle the row: the edit goes back to pending and
// the order stays unconfirmed.
TEST_F(OutboundResultsTest, AnOutdatedEditResultRequeuesTheCurrentEdit) {
    q.exec(QStringLiteral("INSERT INTO orders (id, force_edit, local_revision) VALUES ('o1', 1, 7)"));
    auto edit = operation(QStringLiteral("o1"), Kind::orderEdit, Status::running, {onCustomer("c")});
    edit.sourceRevision = 7;
    // The retry, lease and error fields all get a value here so that the comparison below can show
    // each one being cleared.
    edit.backoffAttempt = 3;
    edit.nextAttemptAtMs = 99;
    edit.leaseOwner = QStringLiteral("outbound-1");
    edit.leaseUntilMs = 500;
    edit.lastErrorCode = QStringLiteral("500");
    edit.lastFailureClass = OutboundFailureClass::retryable;
    runSync(dao().save(edit));
    auto result = edit;
    // 6 against the stored 7 is the whole reason the success counts as outdated; the other changed
    // fields are what an ordinary success would carry.
    result.sourceRevision = 6;
    result.status = Status::succeeded;
    result.attemptCount = 4;
    result.updatedAtMs = 2000;
    result.completedAtMs = 2000;
    runSync(dao().commitResult(result));

    // Starting from the stored edit rather than the result states that revision 7 survives and
    // that the result's completedAtMs is not taken over. Only the attempt count and the update
    // time come from the result.
    auto expected = edit;
    expected.status = Status::pending;
    expected.attemptCount = 4;
    expected.backoffAttempt = 0;
    expected.updatedAtMs = 2000;
    expected.nextAttemptAtMs.reset();
    expected.leaseOwner.reset();
    expected.leaseUntilMs.reset();
    expected.lastErrorCode.reset();
    expected.lastFailureClass.reset();
    EXPECT_EQ(stored(edit.deduplicationKey), expected);
    // Expected "-/1": no confirmation stamp, and force_edit still set because revision 7 has yet
    // to be delivered.
    EXPECT_EQ(column(QStringLiteral("SELECT IFNULL(server_confirmed_at_ms, '-') || '/' || force_edit FROM orders")),
              QStringLiteral("-/1"));
}

TEST_F(OutboundResultsTest, SuccessStampsOnceClearsErrorsAndKeepsANewerEditsFlag) {
    // The order already carries the stamp 111, an error and revision 9, so one row can show what a
    // success keeps and what it clears.
    q.exec(QStringLiteral("INSERT INTO orders (id, server_confirmed_at_ms, sync_error, error_type, force_edit, local_revision) "
                          "VALUES ('o1', 111, 'boom', 'server', 1, 9)"));
    auto create = operation(QStringLiteral("o1"), Kind::orderCreate, Status::running);
    runSync(dao().save(create));
    create.status = Status::succeeded;
    create.updatedAtMs = 5000;
    runSync(dao().commitResult(create));
    // The stamp stays 111 although the result is dated 5000, because a first confirmation is not
    // overwritten. Both error columns become NULL.
    EXPECT_EQ(column(QStringLiteral("SELECT server_confirmed_at_ms || '/' || IFNULL(sync_error, '-') || '/' || "
                                    "IFNULL(error_type, '-') FROM orders")),
              QStringLiteral("111/-/-"));

    auto edit = operation(QStringLiteral("o1"), Kind::orderEdit, Status::running);
    edit.sourceRevision = 8;  // the order changed again after this edit was built
    runSync(dao().save(edit));
    edit.status = Status::succeeded;
    runSync(dao().commitResult(edit));
    EXPECT_EQ(column(QStringLiteral("SELECT force_edit FROM orders")), QStringLiteral("1"));
    // With local_revision moved from 9 to 8 it equals the edit's sourceRevision, so committing the
    // same result a second time now clears force_edit. It also shows that a result may be
    // committed again for an operation already stored as succeeded.
    q.exec(QStringLiteral("UPDATE orders SET local_revision = 8"));
    runSync(dao().commitResult(edit));
    EXPECT_EQ(column(QStringLiteral("SELECT force_edit FROM orders")), QStringLiteral("0"));
    EXPECT_EQ(stored(edit.deduplicationKey)->status, Status::succeeded);
}

// Once a delete has succeeded, edits of the same order that are not running are cancelled,
// including blocked and permanently failed ones. A running edit and another order's edit must stay
// as they were.
TEST_F(OutboundResultsTest, ADeliveredDeleteCancelsTheWaitingEdits) {
    q.exec(QStringLiteral("INSERT INTO orders (id) VALUES ('o1'), ('o2')"));
    const std::vector<Status> editStatuses{Status::pending, Status::blocked, Status::retryWait, Status::failedPermanent,
                                           Status::running};
    OutboundOperationDao::Records edits;
    for (const auto s : editStatuses) {
        auto e = operation(QStringLiteral("o1"), Kind::orderEdit, s);
        // operation() derives the key from kind and entity id, so five edits of o1 would all be
        // "orderEdit:o1". The status name makes each key and id distinct, and the checks below
        // find the running edit by that suffix.
        e.deduplicationKey += QString::fromLatin1(enumName(s));
        e.operationId += QString::fromLatin1(enumName(s));
        e.nextAttemptAtMs = 10;
        edits.push_back(e);
    }
    edits.push_back(operation(QStringLiteral("o2"), Kind::orderEdit, Status::pending));
    edits.back().nextAttemptAtMs = 10;
    auto del = operation(QStringLiteral("o1"), Kind::orderDelete, Status::running);
    edits.push_back(del);
    runSync(dao().saveAll(edits));
    del.status = Status::succeeded;
    // The two times differ by one so that the checks can tell which goes where: 7000 is the
    // completion time and the order's stamp, 7001 the update time of the cancelled edits.
    del.completedAtMs = 7000;
    del.updatedAtMs = 7001;
    runSync(dao().commitResult(del));

    // The kind filter leaves the delete itself out, and cancelled has to be among the statuses or
    // the changed edits would not be returned.
    for (const auto& e : runSync(dao().getByEntityIds({"o1", "o2"}, {Status::pending, Status::blocked, Status::retryWait,
                                                                     Status::failedPermanent, Status::running,
                                                                     Status::cancelled},
                                                      Kind::orderEdit))) {
        SCOPED_TRACE(e.deduplicationKey.toStdString());
        if (e.entityId == QStringLiteral("o2") || e.deduplicationKey.endsWith(QStringLiteral("running"))) {
            EXPECT_NE(e.status, Status::cancelled);
            EXPECT_EQ(e.nextAttemptAtMs, 10);
        } else {
            EXPECT_EQ(e.status, Status::cancelled);
            EXPECT_EQ(e.completedAtMs, 7000);
            EXPECT_EQ(e.updatedAtMs, 7001);
            EXPECT_FALSE(e.nextAttemptAtMs.has_value());
        }
    }
    EXPECT_EQ(column(QStringLiteral("SELECT server_confirmed_at_ms FROM orders WHERE id = 'o1'")), QStringLiteral("7000"));
}

TEST_F(OutboundResultsTest, FailuresAndUnknownOperationsStampNothing) {
    q.exec(QStringLiteral("INSERT INTO products (id) VALUES ('p1'); INSERT INTO customers (id) VALUES ('c1')"));
    auto product = operation(QStringLiteral("p1"), Kind::productCreate, Status::running);
    runSync(dao().save(product));
    // A permanent failure is stored exactly as committed, error code included, but the product's
    // stamp remains NULL.
    product.status = Status::failedPermanent;
    product.lastErrorCode = QStringLiteral("135");
    runSync(dao().commitResult(product));
    EXPECT_EQ(stored(product.deduplicationKey), product);
    EXPECT_EQ(column(QStringLiteral("SELECT server_confirmed_at_ms FROM products")), QStringLiteral("NULL"));

    // This operation is never saved, so its key is unknown to the queue. Committing its result
    // must neither insert a row nor stamp the customer, although the customer exists and the
    // status is succeeded.
    auto ghost = operation(QStringLiteral("c1"), Kind::customerCreate, Status::succeeded);
    runSync(dao().commitResult(ghost));
    EXPECT_FALSE(stored(ghost.deduplicationKey).has_value());
    EXPECT_EQ(column(QStringLiteral("SELECT server_confirmed_at_ms FROM customers")), QStringLiteral("NULL"));

    // The same customer and kind, this time stored first, does get stamped. No completedAtMs is
    // set, and the stamp is updatedAtMs, 4242; in the delete test above, completedAtMs was used
    // instead.
    auto customer = operation(QStringLiteral("c1"), Kind::customerCreate, Status::running);
    runSync(dao().save(customer));
    customer.status = Status::succeeded;
    customer.updatedAtMs = 4242;
    runSync(dao().commitResult(customer));
    EXPECT_EQ(column(QStringLiteral("SELECT server_confirmed_at_ms FROM customers")), QStringLiteral("4242"));
}

// ---- the goods-receipt acceptance backup ----

TEST_F(OutboundResultsTest, TheBackupMirrorsWritesAndDeletes) {
    // The second save uses the same key with fewer dependencies, so the copy has to be replaced as
    // a whole: still one operation, and no leftover row for p1.
    auto accept = operation(QStringLiteral("doc"), Kind::productImportAccept, Status::pending, {onProduct("p1"), onProduct("p2")});
    runSync(dao().save(accept));
    accept.dependencies = {onProduct("p2")};
    accept.attemptCount = 2;
    runSync(dao().save(accept));
    EXPECT_EQ(copies(), 1);
    EXPECT_EQ(column(QStringLiteral("SELECT group_concat(dependency_key) FROM product_import_outbound_dependencies")),
              QStringLiteral("entity:product:p2"));
    EXPECT_EQ(column(QStringLiteral("SELECT attempt_count FROM product_import_outbound_operations")), QStringLiteral("2"));
    // Deleting through the DAO removes the copy as well; a copy left behind would bring the
    // operation back at the next opening.
    runSync(dao().deleteByKeys({accept.deduplicationKey}));
    EXPECT_EQ(copies(), 0);
    EXPECT_EQ(q.count(QStringLiteral("product_import_outbound_dependencies")), 0);
}

TEST_F(OutboundResultsTest, ALostAcceptanceComesBackWithOnlyTheDependenciesStillOpen) {
    // Each dependency shows one case. "confirmed" has a stamp and is dropped, "local" has a row
    // without one and is kept, and "creating" has no row but a queued create, so it is kept. The
    // product "gone" has neither and is dropped, while the customer "gone" is kept although it has
    // no row.
    q.exec(QStringLiteral("INSERT INTO products (id, server_confirmed_at_ms) VALUES ('confirmed', 1), ('local', NULL)"));
    runSync(dao().save(operation(QStringLiteral("creating"), Kind::productCreate, Status::retryWait)));
    auto accept = operation(QStringLiteral("doc"), Kind::productImportAccept, Status::retryWait,
                            {onProduct("confirmed"), onProduct("local"), onProduct("creating"), onProduct("gone"),
                             onCustomer("gone")});
    accept.leaseOwner = QStringLiteral("outbound-9");
    runSync(dao().save(accept));
    // Raw SQL goes past the DAO, so the queue row disappears while its copy stays, as if the queue
    // alone had been lost.
    q.exec(QStringLiteral("DELETE FROM outbound_operations WHERE kind = 'productImportAccept'"));
    q.reopen();

    auto expected = accept;
    // The kept dependencies retain their order, and every other field must come back unchanged,
    // down to the retryWait status and the lease owner.
    expected.dependencies = {onProduct("local"), onProduct("creating"), onCustomer("gone")};
    EXPECT_EQ(stored(accept.deduplicationKey), expected);
    EXPECT_EQ(q.count(QStringLiteral("product_import_outbound_dependencies")), 5);  // the copy stays as it was
}

TEST_F(OutboundResultsTest, AnOpeningBacksUpAnUnprotectedAcceptance) {
    runSync(dao().save(operation(QStringLiteral("doc"), Kind::productImportAccept, Status::pending, {onProduct("p")})));
    // The opposite loss: the queue row stays and its copy goes, so the next opening has to write
    // the copy again, dependency included.
    q.exec(QStringLiteral("DELETE FROM product_import_outbound_operations"));
    q.reopen();
    EXPECT_EQ(copies(), 1);
    EXPECT_EQ(q.count(QStringLiteral("product_import_outbound_dependencies")), 1);
}

// A settled acceptance must never come back: a restored copy would deliver the goods receipt again.
TEST_F(OutboundResultsTest, ASettledAcceptanceIsNotRestored) {
    addImportDocument(QStringLiteral("doc"));
    auto accept = operation(QStringLiteral("doc"), Kind::productImportAccept, Status::running);
    runSync(dao().save(accept));
    ASSERT_EQ(copies(), 1);
    accept.status = Status::succeeded;
    accept.completedAtMs = 3000;
    // Committing the success removes the copy and stamps the document with the completion time
    // 3000.
    runSync(dao().commitResult(accept));
    EXPECT_EQ(copies(), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT server_confirmed_at_ms FROM product_imports")), QStringLiteral("3000"));
    // With the queue emptied by hand, a surviving copy would be the only source for a restore, so
    // an empty key set after reopening proves that none was left.
    q.exec(QStringLiteral("DELETE FROM outbound_operations"));
    q.reopen();
    EXPECT_TRUE(runSync(dao().getKeys()).isEmpty());

    // A cancelled one likewise.
    auto other = operation(QStringLiteral("doc2"), Kind::productImportAccept, Status::pending);
    runSync(dao().save(other));
    // Cancelled through save() rather than commitResult(), so both ways of settling an acceptance
    // have to remove the copy.
    other.status = Status::cancelled;
    runSync(dao().save(other));
    q.exec(QStringLiteral("DELETE FROM outbound_operations"));
    q.reopen();
    EXPECT_TRUE(runSync(dao().getKeys()).isEmpty());
}

TEST_F(OutboundResultsTest, AWipedAcceptanceIsNotRestored) {
    runSync(dao().saveAll({operation(QStringLiteral("wiped"), Kind::productImportAccept),
                           operation(QStringLiteral("kept"), Kind::productImportAccept)}));
    // Clearing the queue must clear the copies with it, sparing only the given keys. Otherwise the
    // reopen below would restore "wiped".
    runSync(dao().clearExcept({QStringLiteral("productImportAccept:kept")}));
    EXPECT_EQ(copies(), 1);
    q.reopen();
    EXPECT_EQ(runSync(dao().getKeys()), QSet<QString>({"productImportAccept:kept"}));
    // An empty set keeps nothing.
    runSync(dao().clearExcept({}));
    EXPECT_EQ(copies(), 0);
    EXPECT_EQ(q.count(QStringLiteral("product_import_outbound_dependencies")), 0);
}

// A stale pending copy (written before settled copies were pruned) of a document the server has
// already confirmed is dropped, not restored.
TEST_F(OutboundResultsTest, AStaleCopyOfAConfirmedDocumentIsDropped) {
    addImportDocument(QStringLiteral("doc"));
    runSync(dao().save(operation(QStringLiteral("doc"), Kind::productImportAccept, Status::pending)));
    // Leaves a pending copy beside a document confirmed at 5. On opening, the document's stamp
    // outweighs the copy's status, and the copy is deleted too, so later openings do not meet it
    // again.
    q.exec(QStringLiteral("DELETE FROM outbound_operations; UPDATE product_imports SET server_confirmed_at_ms = 5"));
    q.reopen();
    EXPECT_TRUE(runSync(dao().getKeys()).isEmpty());
    EXPECT_EQ(copies(), 0);
}

// ---- atomicity ----

TEST_F(OutboundResultsTest, AFailingDependencyRowLeavesNothingOfTheOperation) {
    // crashRecord() lists c1, p1, p2 and op-before, so the refused row is the third dependency.
    // RAISE(ABORT) undoes only the failing statement; the operation row disappears only because
    // enqueue works in a transaction.
    q.exec(QStringLiteral("CREATE TRIGGER refuse_third BEFORE INSERT ON outbound_operation_dependencies "
                          "WHEN NEW.dependency_key = 'entity:product:p2' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_THROW(runSync(dao().enqueue(crashRecord())), DbException);
    EXPECT_EQ(q.count(QStringLiteral("outbound_operations")), 0);
    EXPECT_EQ(q.count(QStringLiteral("outbound_operation_dependencies")), 0);

    // Inside a caller's transaction the caller's own row goes with it.
    EXPECT_THROW(runSync(q.db->write(OutboundOperationDao::queueTables(),
                                     [](Sql& sql) {
                                         // enqueue runs here inside a transaction that is already
                                         // open. Its failure has to reach the outer one, or the
                                         // order inserted just before would be committed without
                                         // its operation.
                                         sql.transaction([&] {
                                             sql.exec(QStringLiteral("INSERT INTO orders (id) VALUES ('crash')"));
                                             OutboundOperationDao::enqueue(sql, crashRecord());
                                         });
                                     })),
                 DbException);
    EXPECT_EQ(q.count(QStringLiteral("orders")), 0);
}

// Runs this executable again with the two variables set and waits for it. Returns -1 when the
// child was killed, which cannot be confused with its exit codes 0 and 3.
int runCrashChild(const QString& path, const QString& mode) {
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OUTBOUND_CRASH_DB"), path);
    env.insert(QStringLiteral("OUTBOUND_CRASH_MODE"), mode);
    child.setProcessEnvironment(env);
    // The child normally ends before it reads its arguments. If it ever got as far as main, this
    // flag would make it list the tests instead of running them and starting further children.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_list_tests")});
    EXPECT_TRUE(child.waitForFinished(60000));
    return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
}

TEST_F(OutboundResultsTest, AProcessKilledBeforeCommitLeavesNoPartOfTheOperation) {
    ASSERT_FALSE(crashChildRan);
    // Closes the parent's connection so that the child is the only one using the file; the schema
    // made by the fixture remains on disk.
    q.db.reset();
    EXPECT_EQ(runCrashChild(q.path, QStringLiteral("kill")), -1);
    q.reopen();
    EXPECT_EQ(q.count(QStringLiteral("outbound_operations")), 0);
    EXPECT_EQ(q.count(QStringLiteral("outbound_operation_dependencies")), 0);

    // The same write without the kill has to leave the full record. This shows that the zero
    // counts above come from the missing commit and not from a child that wrote nothing.
    q.db.reset();
    EXPECT_EQ(runCrashChild(q.path, QStringLiteral("commit")), 0);
    q.reopen();
    EXPECT_EQ(stored(crashRecord().deduplicationKey), crashRecord());
}

}  // namespace

}  // namespace outbound_results_test
