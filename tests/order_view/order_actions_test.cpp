/*
 * Runs the repository's actions on a stored order and checks that the order, its outbound queue,
 * the stock and its debt change together. The main test is a table: each case seeds the database,
 * runs one action and compares the outcome, for refused actions too. A second test makes SQLite
 * reject writes to the queue and expects every table it reads to be as before. The last one merges
 * the server's copy of an order into the local one and checks which side each field comes from.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "order_view_fixture.h"
#include "shared/data/order_snapshot_entity_mapper.h"

using namespace marvo;
using namespace marvo::test;
using Kind = OutboundOperationKind;
using OpStatus = OutboundOperationStatus;

namespace order_actions_test {
namespace {

using Queue = std::map<Kind, OpStatus>;

// Reduces the operations to one status for each order kind, so that they compare with a table row.
// Other kinds are ignored, a later operation of the same kind replaces an earlier one, and a
// missing status counts as cancelled.
Queue queueOf(const std::vector<OutboundOperationRecord>& ops) {
    Queue out;
    for (const auto& op : ops)
        if (op.kind == Kind::orderCreate || op.kind == Kind::orderEdit || op.kind == Kind::orderDelete)
            out[op.kind] = op.status.value_or(OpStatus::cancelled);
    return out;
}

const QString refusal = QStringLiteral(R"({"errors":[{"message":"product not found","data":null}]})");

// One row of the table: the seeded state first, then the action, then the expected state. The
// order matters because the rows use positional initializers.
struct ActionCase {
    const char* name;
    bool confirmed;
    bool deletedBefore;
    Queue queued;
    std::function<QCoro::Task<>(order_view::OrderRepository&)> action;
    // What the stored order, the queue, the stock and the order's debt are afterwards.
    bool deleted;
    // Added to the seeded revision. It is 0 where an action just settles the queue or is refused,
    // and 1 where the order changes in a way that must be sent.
    int revisionDelta;
    bool confirmedAfter;
    bool syncErrorKept;
    bool forceEdit;
    Queue queueAfter;
    // The fixture starts at 10 and the sale holds three units: 13 means they were given back, 7
    // that they were taken again, 10 that the stock was left alone.
    double stock;
    bool debtKept;
    const char* error;  // part of the failure's text; empty: the action succeeds
};

// googletest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

const QString id = QStringLiteral("O1");

// The first row traced: deleting locally moves the revision by one, leaves the refused edit as it
// is, adds a pending deletion, raises the stock from 10 to 13 and drops the debt. Compare the two
// deleteOrder rows: a confirmed sale needs a deletion on the server, while for an unsent one the
// pending create disappears and no deletion is queued.
const std::vector<ActionCase> actionCases = {
    {"deleteLocalGivesStockBackAndQueuesTheDeletion", true, false, {{Kind::orderEdit, OpStatus::failedPermanent}},
     [](auto& r) { return r.safeDelete(id, true); },
     true, 1, true, true, false, {{Kind::orderEdit, OpStatus::failedPermanent}, {Kind::orderDelete, OpStatus::pending}}, 13, false, ""},
    {"serverVerdictConfirmsTheRefusedCreate", false, false, {{Kind::orderCreate, OpStatus::failedPermanent}},
     [](auto& r) { return r.safeDelete(id, false); },
     false, 0, true, false, false, {{Kind::orderCreate, OpStatus::succeeded}}, 10, false, ""},
    // Deleted while its create stood refused for good, the sale gave nothing back: the verdict
    // that keeps it must not take its units a second time.
    {"serverVerdictOnARefusedSaleDeletedHereKeepsItsStock", false, true, {{Kind::orderCreate, OpStatus::failedPermanent}},
     [](auto& r) { return r.safeDelete(id, false); },
     false, 0, true, false, false, {{Kind::orderCreate, OpStatus::succeeded}}, 10, false, ""},
    {"serverVerdictWaitsForACreateInFlight", false, false, {{Kind::orderCreate, OpStatus::running}},
     [](auto& r) { return r.safeDelete(id, false); },
     false, 0, false, true, false, {{Kind::orderCreate, OpStatus::running}}, 10, true,
     "An order request is still awaiting a server verdict"},
    // The deleted sale's three units were given back; restored, it holds them again.
    {"cancelDeleteRestoresTheOrder", true, true, {{Kind::orderDelete, OpStatus::failedPermanent}},
     [](auto& r) { return r.cancelDelete(id); },
     false, 0, true, true, false, {{Kind::orderDelete, OpStatus::cancelled}}, 7, true, ""},
    {"cancelDeleteWaitsForADeleteInFlight", true, true, {{Kind::orderDelete, OpStatus::running}},
     [](auto& r) { return r.cancelDelete(id); },
     true, 0, true, true, false, {{Kind::orderDelete, OpStatus::running}}, 10, true,
     "An order request is still awaiting a server verdict"},
    {"localVersionIsForcedAsAnEdit", true, false, {{Kind::orderEdit, OpStatus::failedPermanent}},
     [](auto& r) { return r.acceptLocalOrder(id); },
     false, 1, true, true, true, {{Kind::orderEdit, OpStatus::pending}}, 10, true, ""},
    {"skipFieldsAreSentAgain", true, false, {{Kind::orderEdit, OpStatus::failedPermanent}},
     [](auto& r) {
         // Unlike acceptLocalOrder in the row above, this way of sending the edit again leaves
         // forceEdit unset.
         SkipFieldsEntity skip;
         skip.price = std::vector<QString>{QStringLiteral("PR0")};
         return r.markChanged(id, skip);
     },
     false, 1, true, true, false, {{Kind::orderEdit, OpStatus::pending}}, 10, true, ""},
    {"deleteOrderOfAConfirmedSaleLeavesItsDebts", true, false, {},
     [](auto& r) { return r.deleteOrder(id); },
     true, 1, true, true, false, {{Kind::orderDelete, OpStatus::pending}}, 13, true, ""},
    {"deleteOrderOfAnUnsentSaleDropsItsDebts", false, false, {{Kind::orderCreate, OpStatus::pending}},
     [](auto& r) { return r.deleteOrder(id); },
     true, 1, false, true, false, {}, 13, false, ""},
    {"customerChangeIsQueuedWithTheNewRevision", true, false, {},
     [](auto& r) {
         // The queue starts empty here, so the pending edit expected below has to be created by
         // the action itself.
         CustomerEntity c;
         c.id = QStringLiteral("cu-2");
         c.firstName = QStringLiteral("Bekzod");
         return r.changeCustomer(id, c);
     },
     false, 1, true, true, false, {{Kind::orderEdit, OpStatus::pending}}, 10, true, ""},
    {"anUnknownOrderCannotBeDeleted", true, false, {},
     [](auto& r) { return r.safeDelete(QStringLiteral("nobody"), true); },
     false, 0, true, true, false, {}, 10, true, "Order not found"},
};

class OrderActions : public ::testing::TestWithParam<ActionCase> {};

TEST_P(OrderActions, changeOrderAndQueueTogether) {
    const ActionCase& c = GetParam();
    OrderViewFixture f;
    OrderSnapshot order = soldOrder(id, c.confirmed);
    // The flag is written straight into the row and not through the repository, so the stock stays
    // at 10 even for a sale that starts out deleted. That is why restoring it ends at 7.
    order.deleted = c.deletedBefore;
    // Set for each case, so that an action which clears the error can be told from one which keeps
    // it.
    order.syncError = QStringLiteral("refused");
    f.store(order);
    f.storeDebt(QStringLiteral("D-O1"), id);
    std::vector<OutboundOperationRecord> ops;
    for (const auto& [kind, status] : c.queued) ops.push_back(anOperation(id, kind, status, 1700000001000, refusal));
    f.queue(ops);

    // The exception is caught and its text kept, because a refused action must also leave the
    // state its row describes, and the checks below still have to run.
    QString failure;
    try {
        runSync(c.action(*f.repo));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (*c.error) EXPECT_TRUE(failure.contains(QString::fromUtf8(c.error))) << failure.toStdString();
    else EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();

    const auto after = f.stored(id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->deleted.value_or(false), c.deleted);
    EXPECT_EQ(after->localRevision, order.localRevision + c.revisionDelta);
    EXPECT_EQ(after->serverConfirmedAtMs.has_value(), c.confirmedAfter);
    // A confirmation given by the action must carry the fixture's clock. Where the sale was
    // confirmed before, just the presence of the stamp is checked.
    if (c.confirmedAfter && !c.confirmed) {
        EXPECT_EQ(after->serverConfirmedAtMs, f.clock.nowMs());
    }
    EXPECT_EQ(after->syncError.has_value(), c.syncErrorKept);
    EXPECT_EQ(after->forceEdit.value_or(false), c.forceEdit);
    EXPECT_EQ(queueOf(f.ops(id)), c.queueAfter);
    EXPECT_DOUBLE_EQ(f.stock(), c.stock);
    EXPECT_EQ(runSync(f.t.db->dao<ClientDebtDao>().find(QStringLiteral("D-O1"))).has_value(), c.debtKept);
    // The debt id has to be reported as forgotten exactly when its row is gone, and not when the
    // debt is kept.
    EXPECT_EQ(f.forgotten.contains(QStringLiteral("D-O1")), !c.debtKept);
    for (const auto& op : f.ops(id))
        if (op.status == OpStatus::pending) {
            EXPECT_EQ(op.sourceRevision, after->localRevision) << "a waiting operation carries the new revision";
        }
}

// The case names become part of the test names, where googletest accepts letters, digits and
// underscores, and they must be unique. That is why they are written without spaces.
INSTANTIATE_TEST_SUITE_P(Table, OrderActions, ::testing::ValuesIn(actionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrderActionsFault, aFailureInTheQueueWriteLeavesOrderAndQueueUnchanged) {
    OrderViewFixture f;
    const OrderSnapshot order = soldOrder(id, true);
    f.store(order);
    // Queued before the triggers are created, since they would refuse this insert as well.
    f.queue({anOperation(id, Kind::orderEdit, OpStatus::failedPermanent, 1700000001000, refusal)});
    const auto queueBefore = f.ops(id);
    // The queue refuses the write that follows the order's rewrite in the same transaction.
    f.t.exec("CREATE TRIGGER refuse_queue BEFORE UPDATE ON outbound_operations BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
             "CREATE TRIGGER refuse_queue_insert BEFORE INSERT ON outbound_operations BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    // The actions run one after another on the same fixture, so each must leave no trace or the
    // next would start from a changed state. Updates and inserts are both blocked because an
    // action may rewrite a waiting operation or add a new one.
    for (const auto& action : std::vector<std::function<QCoro::Task<>()>>{
             [&] { return f.repo->acceptLocalOrder(id); },
             [&] {
                 CustomerEntity c;
                 c.id = QStringLiteral("cu-2");
                 return f.repo->changeCustomer(id, c);
             },
             [&] { return f.repo->safeDelete(id, true); },
             [&] { return f.repo->deleteOrder(id); }}) {
        EXPECT_ANY_THROW(runSync(action()));
        // Compares the whole snapshot, so a revision or flag left behind by a half-finished
        // transaction would be noticed too.
        EXPECT_EQ(f.stored(id), order);
        EXPECT_EQ(f.ops(id), queueBefore);
        EXPECT_DOUBLE_EQ(f.stock(), 10);
    }
}

TEST(OrderActionsWeb, theServerVersionKeepsTheLocalState) {
    struct Case {
        const char* name;
        bool storedLocally;
        QString parkStatus;
        bool serverReceipt;
        bool paidAfter;
        bool serverReceiptAfter;
    };
    for (const auto& c : {Case{"completed server copy pays the order", true, "completed", false, true, false},
                          Case{"server receipt replaces the local one", true, "", true, false, true},
                          Case{"an order only the server knows", false, "", false, false, false}}) {
        SCOPED_TRACE(c.name);
        OrderViewFixture f;
        OrderSnapshot local = soldOrder(id, true);
        local.isPaid = false;
        local.eposInfo = OrderEposInfoRecord{QStringLiteral("local-qr"), {}, {}, {}, {}};
        if (c.storedLocally) f.store(local);
        OrderSnapshot server = soldOrder(id, false);
        // Differs from the local revision on purpose: 9 may survive just where no local order
        // exists to supply its own.
        server.localRevision = 9;
        server.createdOffline = false;
        // Leaves the paid state open, so that a paid order can result from the "completed" park
        // status alone.
        server.isPaid = std::nullopt;
        server.parkStatus = c.parkStatus;
        server.orderDetail->comment = QStringLiteral("from the back office");
        // Without a receipt the record is present but its strings are empty. Such a record must
        // not displace the local QR code, so a check for presence alone would not be enough.
        server.eposInfo = c.serverReceipt ? OrderEposInfoRecord{{}, QStringLiteral("server-sign"), {}, {}, {}}
                                          : OrderEposInfoRecord{QString(), QString(), QString(), QString(), QString()};
        runSync(f.repo->acceptWebOrder(dbOrderToEntity(server)));
        const auto after = f.stored(id);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->orderDetail->comment, QStringLiteral("from the back office"));
        EXPECT_EQ(after->isPaid.value_or(false), c.paidAfter);
        // Compared with false directly: an empty optional would fail, so the merge has to write
        // the flag.
        EXPECT_EQ(after->forceEdit, false);
        EXPECT_EQ(after->localRevision, c.storedLocally ? local.localRevision : 9);
        // A known order keeps its first confirmation time; one that arrives from the server counts
        // as confirmed at the moment it is stored.
        EXPECT_EQ(after->serverConfirmedAtMs, c.storedLocally ? *local.serverConfirmedAtMs : f.clock.nowMs());
        EXPECT_EQ(after->eposInfo->fiscalSign.has_value() && !after->eposInfo->fiscalSign->isEmpty(), c.serverReceiptAfter);
        if (c.storedLocally && !c.serverReceipt) {
            EXPECT_EQ(after->eposInfo->qrCodeUrl, QStringLiteral("local-qr"));
        }
    }
}

}  // namespace
}  // namespace order_actions_test
