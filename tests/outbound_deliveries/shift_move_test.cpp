/*
 * Checks what happens to orders still waiting when their shift is replaced by another.
 * ShiftFixture prepares four sales in different states; the tests then call changeHistoryIds with
 * the new cashbox, the new shift and the old shift, and read the rows back. Orders and their queue
 * rows must change together or not at all.
 */
#include <gtest/gtest.h>

#include "delivery_fixture.h"

namespace marvo::test {
namespace {

using Status = OutboundOperationStatus;

std::optional<OrderSnapshot> order(DeliveryFixture& f, const char* id) {
    return runSync(f.d.db->dao<OrderDao>().get(QString::fromLatin1(id)));
}

struct ShiftFixture : DeliveryFixture {
    ShiftFixture() {
        complete(aSale(QStringLiteral("o-refused")));
        d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'failedPermanent', last_error_code = '20048', "
                              "attempt_count = 1, last_failure_class = 'terminal' WHERE entity_id = 'o-refused'"));
        d.exec(QStringLiteral("UPDATE orders SET error_type = 'retry limit reached' WHERE id = 'o-refused'"), {QStringLiteral("orders")});
        OrderSnapshot basket = aSale(QStringLiteral("o-basket"));
        basket.futureTime = QStringLiteral("2026-12-18T10:00:00Z");
        basket.isPaid = false;
        // Stored through the DAO and not through complete(), so the basket is an order without the
        // queued create that the other sales get.
        runSync(d.db->dao<OrderDao>().put(basket));
        complete(aSale(QStringLiteral("o-sent")));
        d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'succeeded' WHERE entity_id = 'o-sent'"));
        OrderSnapshot other = aSale(QStringLiteral("o-other"));
        other.orderDetail->cashboxHistoryId = QStringLiteral("hist-2");
        complete(other);
    }
};

TEST(ShiftMove, waitingOrdersOfTheClosedShiftMoveWithTheirOperations) {
    ShiftFixture f;
    runSync(f.intents.enqueueOrderEdit(f.session.company, QStringLiteral("o-refused")));
    // The order now has two operations: a refused create, which follows the new revision, and a
    // running edit, whose revision must stay as it was.
    f.d.exec(QStringLiteral("UPDATE outbound_operations SET status = 'running' WHERE deduplication_key = 'order:edit:o-refused'"));
    const auto moved = runSync(f.orderDelivery->changeHistoryIds(QStringLiteral("cb-9"), QStringLiteral("hist-new"),
                                                                 QStringLiteral("hist-1")));
    QStringList sorted = moved;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("o-basket"), QStringLiteral("o-refused")}));

    const auto refused = order(f, "o-refused");
    EXPECT_EQ(refused->orderDetail->cashboxHistoryId, QStringLiteral("hist-new"));
    EXPECT_EQ(refused->orderDetail->cashboxId, QStringLiteral("cb-9"));
    // The move takes the revision from 0 to 1, and the create's source revision follows. The
    // create stays failedPermanent: moving an order does not by itself queue it again.
    EXPECT_EQ(refused->localRevision, 1);
    EXPECT_FALSE(refused->errorType);
    const auto create = f.d.byKey(QStringLiteral("order:create:o-refused"));
    EXPECT_EQ(create->status, Status::failedPermanent);
    EXPECT_EQ(create->sourceRevision, 1);
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:edit:o-refused"))->sourceRevision, 0);  // running: left alone
    EXPECT_EQ(order(f, "o-basket")->orderDetail->cashboxHistoryId, QStringLiteral("hist-new"));
    EXPECT_EQ(order(f, "o-sent")->orderDetail->cashboxHistoryId, QStringLiteral("hist-1"));
    EXPECT_EQ(order(f, "o-other")->orderDetail->cashboxHistoryId, QStringLiteral("hist-2"));
}

// A failed move changes nothing and says so, instead of reporting zero moved orders.
TEST(ShiftMove, aFailedMoveRollsBackAndReachesTheCaller) {
    ShiftFixture f;
    // Added after the fixture has queued its sales, which this trigger would refuse. It fires on
    // inserts only, so the test counts on the move writing its operations that way.
    f.d.exec(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON outbound_operations "
                            "BEGIN SELECT RAISE(ABORT, 'queue refused'); END;"));
    EXPECT_THROW(runSync(f.orderDelivery->changeHistoryIds(QStringLiteral("cb-9"), QStringLiteral("hist-new"),
                                                           QStringLiteral("hist-1"))),
                 std::exception);
    EXPECT_EQ(order(f, "o-refused")->orderDetail->cashboxHistoryId, QStringLiteral("hist-1"));
    EXPECT_EQ(order(f, "o-basket")->localRevision, 0);
    // Even with the trigger in place, a shift without orders gives an empty list and no exception,
    // so a caller can tell "nothing to move" from a failure.
    EXPECT_TRUE(runSync(f.orderDelivery->changeHistoryIds(QStringLiteral("cb-9"), QStringLiteral("hist-new"),
                                                          QStringLiteral("hist-none")))
                    .isEmpty());
}

}  // namespace
}  // namespace marvo::test
