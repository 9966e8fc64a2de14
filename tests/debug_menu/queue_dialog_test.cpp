/*
 * Checks the queue dialog, its rows, labels and details against a queue file and an engine that
 * tests step by hand. QueueDialogHarness joins the two: records are put first, open() shows the
 * dialog, and settleQueue() lets both engine and dialog catch up before anything is read. Tests of
 * rows and details skip the queue and use items built by itemOf. The cancel tests go through act()
 * and wait for openConversations() to fall to 0 before checking the stored status.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "debug_menu_support.h"
#include "features/sync_engine/presentation/outbound_sync_queue/outbound_sync_labels.h"
#include "features/sync_engine/presentation/outbound_sync_queue/outbound_sync_queue_dialog.h"
#include "features/sync_engine/presentation/outbound_sync_queue/queue_dialog_kit.h"
#include "outbound_engine/engine_harness.h"

namespace marvo::test {
namespace {

using Kind = OutboundOperationKind;
using Status = OutboundOperationStatus;

// The queue dialog over a real queue file and the engine in virtual time; sale numbers are
// "№" and the order id.
struct QueueDialogHarness {
    EngineHarness h;
    // Read through a lambda at each call, so a test can change the permission while the dialog is
    // open.
    bool allowed = true;
    std::unique_ptr<OutboundSyncQueueDialog> dialog;

    QueueDialogHarness() { Localization::initialize(QStringLiteral("en")); }
    // The dialog's services refer to the engine, the repository and `allowed`, so it goes before
    // them.
    ~QueueDialogHarness() { dialog.reset(); }
    // Kept apart from the constructor so that a test can store records or go offline before the
    // dialog loads for the first time.
    void open() {
        OutboundSyncQueueServices s;
        s.engine = h.engine;
        s.queue = h.repo;
        s.companyId = [] { return QStringLiteral("company-1"); };
        s.mayActOnQueue = [this] { return allowed; };
        s.saleNumber = [](QString id) -> QCoro::Task<QString> { co_return QStringLiteral("№") + id; };
        dialog = std::make_unique<OutboundSyncQueueDialog>(std::move(s));
        dialog->resize(1000, 700);
        dialog->show();
        settleQueue();
    }
    void settleQueue() {
        // The engine comes to rest first; the pause after it runs the event loop for the dialog's
        // own reading and redrawing.
        h.settleDown();
        settle(80);
    }
    // The pointer is good until the next refresh, which may replace the rows. Tests therefore call
    // this again after settling instead of keeping the result.
    OutboundQueueRow* row(const QString& operationId) {
        for (auto* r : dialog->rows())
            if (r->item().operation.operationId == operationId) return r;
        return nullptr;
    }
    QStringList rowIds() {
        QStringList out;
        for (auto* r : dialog->rows()) out << r->item().operation.operationId;
        // Sorting makes comparisons independent of the display order, so expected lists must be
        // written in sorted order too.
        out.sort();
        return out;
    }
};

// Builds an item without any queue behind it. Dependents and error code are set by hand, since
// together with kind and status they decide which actions a row offers.
OutboundQueueItem itemOf(Kind kind, Status status, bool hasDependents = false, std::optional<QString> errorCode = std::nullopt) {
    OutboundQueueItem item;
    item.operation.operationId = QStringLiteral("op-1");
    item.operation.entityId = QStringLiteral("e-1");
    item.operation.kind = kind;
    item.operation.status = status;
    item.operation.lastErrorCode = errorCode;
    item.title = QStringLiteral("e-1");
    item.hasDependents = hasDependents;
    return item;
}

}  // namespace

TEST(OutboundSyncQueueDialog, followsTheEngineAsItWorks) {
    QueueDialogHarness t;
    t.h.put({t.h.record(QStringLiteral("o1")), t.h.record(QStringLiteral("o2"))});
    t.open();
    EXPECT_EQ(t.rowIds(), (QStringList{EngineHarness::idOf("o1"), EngineHarness::idOf("o2")}));
    EXPECT_FALSE(t.dialog->showsEmpty());

    // The engine sends both; the dialog follows without being asked.
    t.h.pass();
    t.settleQueue();
    ASSERT_TRUE(waitUntil([&] { return t.dialog->rows().isEmpty(); }));
    EXPECT_TRUE(t.dialog->showsEmpty());
    EXPECT_TRUE(t.dialog->summaryText().contains(QStringLiteral("Unresolved: 0")));
    // With nothing unresolved there is no oldest entry, so the summary drops that label
    // altogether.
    EXPECT_FALSE(t.dialog->summaryText().contains(l10n("SYNC_QUEUE_OLDEST")));

    // Settled rows come back with the checkbox, without actions.
    t.dialog->showTerminal()->setChecked(true);
    t.settleQueue();
    // The two sent operations were hidden, not removed: the checkbox brings back both.
    ASSERT_TRUE(waitUntil([&] { return t.dialog->rows().size() == 2; }));
    for (auto* r : t.dialog->rows()) EXPECT_TRUE(r->actions().isEmpty());
}

TEST(OutboundSyncQueueDialog, searchAndKindFiltersNarrowTheRows) {
    QueueDialogHarness t;
    t.h.put({t.h.record(QStringLiteral("SALE-ABC")), t.h.record(QStringLiteral("o2"), Kind::orderEdit),
             t.h.record(QStringLiteral("p1"), Kind::productCreate)});
    t.open();
    // Typed in lower case against "SALE-ABC", so this also shows that the search ignores case.
    QTest::keyClicks(t.dialog->searchField(), QStringLiteral("sale-abc"));
    settle(80);
    EXPECT_EQ(t.rowIds(), QStringList{EngineHarness::idOf("SALE-ABC")});
    t.dialog->searchField()->clear();
    settle(80);

    QComboBox* kinds = t.dialog->kindChoice();
    kinds->setCurrentIndex(kinds->findText(l10n("SYNC_QUEUE_KIND_SALES")));
    // Qt emits activated when a user picks an entry, not on setCurrentIndex, so the signal is sent
    // by hand to stand for the user's choice.
    Q_EMIT kinds->activated(kinds->currentIndex());
    t.settleQueue();
    // The sales filter leaves out the order edit "o2" as well as the product: an edit is a kind of
    // its own here.
    EXPECT_EQ(t.rowIds(), QStringList{EngineHarness::idOf("SALE-ABC")});
    // Index 0 lifts the filter, which brings all three rows back.
    kinds->setCurrentIndex(0);
    Q_EMIT kinds->activated(0);
    t.settleQueue();
    EXPECT_EQ(t.dialog->rows().size(), 3);
}

// A product creation refused with code 135 gains the conflict action. Cancelling is offered for an
// order edit nothing waits on, but not for a deletion with dependents or for a new sale. Succeeded
// and cancelled rows offer nothing. The lists are compared in order, so the sequence of the
// actions counts as well.
TEST(OutboundQueueRow, offersOnlyTheActionsTheRowAllows) {
    struct Case {
        const char* name;
        OutboundQueueItem item;
        QStringList actions;
    };
    const Case cases[] = {
        {"a product refused as a duplicate", itemOf(Kind::productCreate, Status::failedPermanent, false, QStringLiteral("135")),
         {"SYNC_QUEUE_RESOLVE_CONFLICT", "SYNC_QUEUE_RETRY"}},
        {"an order edit nothing waits on", itemOf(Kind::orderEdit, Status::retryWait), {"SYNC_QUEUE_RETRY", "SYNC_QUEUE_CANCEL"}},
        {"an order deletion something waits on", itemOf(Kind::orderDelete, Status::blocked, true), {"SYNC_QUEUE_RETRY"}},
        {"a sale is never cancelled", itemOf(Kind::orderCreate, Status::failedPermanent), {"SYNC_QUEUE_RETRY"}},
        {"a sent sale", itemOf(Kind::orderCreate, Status::succeeded), {}},
        {"a cancelled edit", itemOf(Kind::orderEdit, Status::cancelled), {}},
    };
    Localization::initialize(QStringLiteral("en"));
    for (const auto& c : cases) {
        OutboundQueueRow row(c.item, {});
        EXPECT_EQ(row.actions(), c.actions) << c.name;
    }
}

TEST(OutboundSyncLabels, agesAndTimesReadAsWritten) {
    Localization::initialize(QStringLiteral("en"));
    // The pairs sit on both sides of each unit's boundary and show that ages are cut, not rounded:
    // 3599 seconds are 59 minutes and 59 seconds and read "59 min", and 86399 seconds read "23 h".
    const std::pair<qint64, const char*> ages[] = {{59, "59 s"},    {60, "1 min"},  {3599, "59 min"},
                                                    {3600, "1 h"},  {86399, "23 h"}, {86400, "1 d"}};
    for (const auto& [seconds, text] : ages) EXPECT_EQ(outboundFormatAge(seconds), QString::fromUtf8(text)) << seconds;

    const QDateTime utc(QDate(2025, 3, 7), QTime(9, 5, 9), Qt::UTC);
    EXPECT_TRUE(outboundDateTime(utc).endsWith(QStringLiteral(" (UTC 09:05:09)")));
    // The expected local part is computed by Qt from the same instant, so the check holds in any
    // time zone.
    EXPECT_TRUE(outboundDateTime(utc).startsWith(utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    // Text that does not parse as JSON comes back unchanged instead of being lost.
    EXPECT_EQ(outboundPrettyJson(QStringLiteral("not json")), QStringLiteral("not json"));
    EXPECT_EQ(outboundPrettyJson(QStringLiteral(R"({"a":1})")), QStringLiteral("{\n  \"a\": 1\n}"));
}

TEST(OutboundOperationDetails, showsWhatIsKnownAndCopiesEveryFact) {
    Localization::initialize(QStringLiteral("en"));
    OutboundQueueItem item = itemOf(Kind::orderEdit, Status::retryWait);
    item.operation.correlationId = QStringLiteral("   ");
    item.operation.lastErrorData = QStringLiteral(R"({"error":"busy"})");
    // The 120 milliseconds are there to show up as ".120Z" in the copied text.
    item.operation.createdAtUtc = QDateTime(QDate(2025, 3, 7), QTime(9, 5, 9, 120), Qt::UTC);
    item.operation.attemptCount = 2;
    OutboundOperationDetailsDialog details(item);
    const QStringList shown = details.shownFields();
    EXPECT_FALSE(shown.filter(l10n("SYNC_QUEUE_DETAILS_CORRELATION_ID")).size()) << "a blank value is left out";
    EXPECT_TRUE(shown.contains(l10n("SYNC_QUEUE_DETAILS_NO_DEPENDENCIES")));
    // On screen the error data is indented over several lines; the copy checked below keeps it
    // compact as stored.
    EXPECT_TRUE(shown.contains(l10n("SYNC_QUEUE_DETAILS_ERROR_DATA") + QStringLiteral(": {\n  \"error\": \"busy\"\n}")));
    // Attempted with no failure class: the server may already hold it.
    EXPECT_TRUE(shown.contains(l10n("SYNC_QUEUE_DETAILS_MAY_BE_HELD") + QStringLiteral(": ") + l10n("SYNC_QUEUE_DETAILS_YES")));

    details.copyAll();
    const QStringList lines = QApplication::clipboard()->text().split(u'\n');
    // The checks below go by line position, so adding, removing or moving a copied fact shifts
    // them and changes this total. Splitting on line breaks works because the JSON is copied
    // compact; indented, it would spread over several lines.
    ASSERT_EQ(lines.size(), 34);
    EXPECT_EQ(lines[1], QStringLiteral("status: retryWait"));
    EXPECT_EQ(lines[18], QStringLiteral("lastErrorData: {\"error\":\"busy\"}"));
    EXPECT_EQ(lines[19], QStringLiteral("createdAtUtc: 2025-03-07T09:05:09.120Z"));
    // The copy writes an unset value as null, whereas the dialog leaves a blank one out.
    EXPECT_EQ(lines[23], QStringLiteral("skipOfd: null"));
    // An order edit waiting for a retry with no dependents, the same combination for which a row
    // offers SYNC_QUEUE_CANCEL.
    EXPECT_EQ(lines[31], QStringLiteral("isCancellable: true"));
}

// Cancelling loses the change of a sale: the user confirms it knowing which sale.
TEST(OutboundSyncQueueDialog, aCancelNamesTheSaleItLosesAndHappensOnlyWhenConfirmed) {
    QueueDialogHarness t;
    // Offline, the engine cannot send the edit, so it is still pending when the user decides.
    t.h.connectivity->online = false;
    t.h.put({t.h.record(QStringLiteral("o7"), Kind::orderEdit)});
    t.open();
    const QString id = EngineHarness::idOf("o7", Kind::orderEdit);
    ASSERT_TRUE(t.row(id));

    t.dialog->act(t.row(id)->item(), QStringLiteral("SYNC_QUEUE_CANCEL"));
    QDialog* confirm = waitForDialog(QStringLiteral("SYNC_QUEUE_CANCEL_TITLE"));
    ASSERT_TRUE(confirm);
    const QString text = confirm->findChild<QLabel*>(QStringLiteral("description"))->text();
    EXPECT_TRUE(text.contains(QStringLiteral("№o7"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Sales affected: 1"))) << text.toStdString();
    // This button backs out of the confirmation, so the operation must stay pending.
    press(confirm, QStringLiteral("COMMON_CANCEL"));
    ASSERT_TRUE(waitUntil([&] { return t.dialog->openConversations() == 0; }));
    t.settleQueue();
    EXPECT_EQ(t.h.statusOf(id), Status::pending);

    // The row is looked up afresh because the settling above may have replaced it.
    t.dialog->act(t.row(id)->item(), QStringLiteral("SYNC_QUEUE_CANCEL"));
    confirm = waitForDialog(QStringLiteral("SYNC_QUEUE_CANCEL_TITLE"));
    ASSERT_TRUE(confirm);
    press(confirm, QStringLiteral("COMMON_CONFIRM"));
    ASSERT_TRUE(waitUntil([&] { return t.dialog->openConversations() == 0; }));
    t.settleQueue();
    EXPECT_EQ(t.h.statusOf(id), Status::cancelled);
}

// Before the engine's first pass the rows know nothing of what waits on them; the cancel reads
// the queue itself and strands nothing.
TEST(OutboundSyncQueueDialog, aCancelThatWouldStrandAQueuedOperationIsNotOffered) {
    QueueDialogHarness t;
    t.h.connectivity->online = false;
    const QString first = EngineHarness::idOf("o1", Kind::orderEdit);
    // The deletion depends on the edit, so cancelling the edit would leave it waiting for
    // something that never succeeds.
    auto second = t.h.record(QStringLiteral("o1"), Kind::orderDelete, {onOperation(first)});
    t.h.put({t.h.record(QStringLiteral("o1"), Kind::orderEdit), second});
    t.open();
    ASSERT_TRUE(t.row(first));
    ASSERT_TRUE(t.row(first)->actions().contains(QStringLiteral("SYNC_QUEUE_CANCEL")));  // the graph is not there yet
    // The log may already hold such lines, so the test compares counts from before and after
    // instead of expecting exactly one.
    const int before = loggedCount(QStringLiteral("OutboundSyncQueueDialog: not cancelling ") + first);
    t.dialog->act(t.row(first)->item(), QStringLiteral("SYNC_QUEUE_CANCEL"));
    // The conversation ends by itself here: the queue is read, the dependent is found and no
    // confirmation appears.
    ASSERT_TRUE(waitUntil([&] { return t.dialog->openConversations() == 0; }));
    EXPECT_FALSE(dialogShown(QStringLiteral("SYNC_QUEUE_CANCEL_TITLE")));
    EXPECT_EQ(loggedCount(QStringLiteral("OutboundSyncQueueDialog: not cancelling ") + first), before + 1);
    t.settleQueue();
    EXPECT_EQ(t.h.statusOf(first), Status::pending);
}

}  // namespace marvo::test

namespace marvo::test {

// A deletion's cancel gives the sale back through the outbound side's command when there is one.
TEST(OutboundSyncQueueDialog, aDeletionsCancelGoesToTheCommandThatRestoresTheSale) {
    QueueDialogHarness t;
    t.h.connectivity->online = false;
    t.h.put({t.h.record(QStringLiteral("o9"), Kind::orderDelete)});
    QStringList restored;
    // The services are put together here because open() does not set cancelOrderDeletion.
    OutboundSyncQueueServices s;
    s.engine = t.h.engine;
    s.queue = t.h.repo;
    s.companyId = [] { return QStringLiteral("company-1"); };
    s.mayActOnQueue = [&] { return t.allowed; };
    // Notes the id and leaves the queue untouched, so the row is still there for the second turn
    // of the loop.
    s.cancelOrderDeletion = [&](QString id) -> QCoro::Task<> {
        restored << id;
        co_return;
    };
    t.dialog = std::make_unique<OutboundSyncQueueDialog>(std::move(s));
    t.dialog->show();
    t.settleQueue();
    const QString id = EngineHarness::idOf("o9", Kind::orderDelete);
    ASSERT_TRUE(t.row(id));
    // The refused turn comes first, and `restored` is not cleared in between: it must stay empty
    // after false and hold exactly one id after true. The confirmation appears in both turns, so
    // the missing permission shows in the command not being called, not in a missing dialog.
    for (const bool allowed : {false, true}) {
        t.allowed = allowed;
        t.dialog->act(t.row(id)->item(), QStringLiteral("SYNC_QUEUE_CANCEL"));
        QDialog* confirm = waitForDialog(QStringLiteral("SYNC_QUEUE_CANCEL_TITLE"));
        ASSERT_TRUE(confirm);
        press(confirm, QStringLiteral("COMMON_CONFIRM"));
        ASSERT_TRUE(waitUntil([&] { return t.dialog->openConversations() == 0; }));
        t.settleQueue();
        EXPECT_EQ(restored, allowed ? QStringList{id} : QStringList{}) << "allowed=" << allowed;
    }
}

}  // namespace marvo::test
