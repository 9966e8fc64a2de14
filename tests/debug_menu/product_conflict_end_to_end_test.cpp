/*
 * Plays a product conflict from the queue dialog's row down to the stored operation, with real
 * deliveries behind the engine. SetUp prepares the back office's card, lets the base fixture
 * produce the refusal and then opens the dialog over the same queue. The tests open the choice
 * dialog through the row's action, confirm accepting and read the outcome from the database. One
 * accepts an unchanged conflict, the other a conflict whose stored refusal was altered while the
 * dialog was open.
 */
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "debug_menu_support.h"
#include "features/sync_engine/outbound_sync/presentation/blocs/outbound_sync_bloc/outbound_sync_bloc.h"
#include "features/sync_engine/presentation/outbound_sync_queue/outbound_sync_queue_dialog.h"
#include "features/sync_engine/presentation/outbound_sync_queue/product_conflict_dialog.h"
#include "features/sync_engine/presentation/outbound_sync_queue/queue_dialog_kit.h"
#include "outbound_deliveries/product_conflict_fixture.h"

namespace marvo::test {
namespace {

using Status = OutboundOperationStatus;

// The queue dialog over the engine and its real deliveries against the fake back office, the
// refused card "p-1" held by the sale "o-1" (see ProductConflictFixture); the back office's card
// is "Server tea".
struct ConflictEndToEnd : ProductConflictFixture {
    std::shared_ptr<OutboundQueueRepositoryImpl> queue =
        std::make_shared<OutboundQueueRepositoryImpl>(f.d.queue(), f.d.db->dao<OutboundLeaseDao>());
    std::unique_ptr<OutboundSyncQueueDialog> dialog;

    void SetUp() override {
        Localization::initialize(QStringLiteral("en"));
        // Assigned before the base SetUp, so the card is already in place when that runs. Its id
        // "srv-9" is the one the accepted operation must end up with.
        serverCard = {{"id", "srv-9"}, {"name", "Server tea"}, {"sku", "A"}, {"barcode", "111"}};
        ProductConflictFixture::SetUp();
        // A fatal failure inside the base SetUp returns from that function only, so without this
        // check the dialog would be built over a half-prepared fixture.
        if (HasFatalFailure()) return;

        OutboundSyncQueueServices s;
        s.engine = f.engine;
        s.queue = queue;
        s.companyId = [this] { return f.session.company; };
        s.mayActOnQueue = [] { return true; };
        // Sale "o-1" therefore reads "№o-1", which the test below looks for in the text about held
        // sales.
        s.saleNumber = [](QString id) -> QCoro::Task<QString> { co_return QStringLiteral("№") + id; };
        dialog = std::make_unique<OutboundSyncQueueDialog>(std::move(s));
        dialog->resize(1000, 700);
        dialog->show();
        // Gives the event loop time to load the rows before a test looks for one.
        settle(150);
    }
    // The dialog's services reach into the fixture, so it is destroyed while the fixture is still
    // whole.
    void TearDown() override { dialog.reset(); }
    // Finds the row of the refused creation, or null once it is no longer listed, which the first
    // test uses as the sign that the conflict has left the queue. A refresh can replace the rows,
    // so look the pointer up again after any wait.
    OutboundQueueRow* conflictRow() {
        // Read first: reading runs the event loop, and a refresh may replace the rows meanwhile.
        const QString id = create().operationId;
        for (auto* r : dialog->rows())
            if (r->item().operation.operationId == id) return r;
        return nullptr;
    }
    QueueChoiceDialog* openChoice() {
        auto* row = conflictRow();
        if (!row) return nullptr;
        dialog->act(row->item(), QStringLiteral("SYNC_QUEUE_RESOLVE_CONFLICT"));
        return waitForDialog<QueueChoiceDialog>(QStringLiteral("PRODUCT_CONFLICT_TITLE"));
    }
};

}  // namespace

TEST_F(ConflictEndToEnd, takingTheServerProductSettlesTheConflictWithExactlyThatProduct) {
    ASSERT_TRUE(conflictRow());
    auto* choice = openChoice();
    ASSERT_TRUE(choice);
    // The sale keeps the product: deleting it is not offered, and the dialog says why.
    EXPECT_EQ(buttonKeys(choice), (QStringList{"PRODUCT_CONFLICT_RETRY", "PRODUCT_CONFLICT_EDIT", "PRODUCT_CONFLICT_ACCEPT",
                                               "PRODUCT_CONFLICT_CLOSE"}));
    const QString held = choice->findChild<QLabel*>(QStringLiteral("heldBySales"))->text();
    EXPECT_TRUE(held.contains(QStringLiteral("1 (№o-1)"))) << held.toStdString();
    EXPECT_TRUE(choice->findChild<QLabel*>(QStringLiteral("serverCard"))->text().contains(QStringLiteral("Server tea")));
    press(choice, QStringLiteral("PRODUCT_CONFLICT_ACCEPT"));
    QDialog* confirm = waitForDialog(QStringLiteral("PRODUCT_CONFLICT_ACCEPT_TITLE"));
    ASSERT_TRUE(confirm);
    press(confirm, QStringLiteral("COMMON_CONFIRM"));
    ASSERT_TRUE(waitUntil([&] { return dialog->openConversations() == 0; }));
    // A finished conversation does not prove that the result is stored yet, so the status gets a
    // wait of its own.
    ASSERT_TRUE(waitUntil([&] { return create().status == Status::succeeded; }));
    // The operation started with the local id "p-1"; accepting replaces it with the server's. The
    // code checked next stays on the succeeded operation and tells how it was settled.
    EXPECT_EQ(create().entityId, QStringLiteral("srv-9"));
    EXPECT_EQ(create().lastErrorCode, QStringLiteral("duplicate_accepted_by_user"));
    // The sale was not cancelled with the conflict.
    EXPECT_NE(f.d.byKey(QStringLiteral("order:create:o-1"))->status, Status::cancelled);
    // Asks for a refresh outright, so the row's disappearance does not depend on when the dialog
    // would next reload.
    dialog->bloc()->add(OutboundSyncRefreshRequested{});
    EXPECT_TRUE(waitUntil([&] { return !conflictRow(); }));
}

TEST_F(ConflictEndToEnd, aConflictThatChangedWhileTheUserReadItIsNotAccepted) {
    auto* choice = openChoice();
    ASSERT_TRUE(choice);
    // Meanwhile the refusal came to name another product.
    f.d.exec(QStringLiteral("UPDATE outbound_operations SET last_error_data = '{\"existing_product\":{\"id\":\"srv-other\"}}' "
                            "WHERE operation_id = '%1'")
                 .arg(create().operationId));
    // The open dialog was built from the earlier refusal, while the stored one now names
    // "srv-other". Accepting must compare the two and leave the operation alone.
    press(choice, QStringLiteral("PRODUCT_CONFLICT_ACCEPT"));
    QDialog* confirm = waitForDialog(QStringLiteral("PRODUCT_CONFLICT_ACCEPT_TITLE"));
    ASSERT_TRUE(confirm);
    press(confirm, QStringLiteral("COMMON_CONFIRM"));
    ASSERT_TRUE(waitUntil([&] { return dialog->openConversations() == 0; }));
    // There is no change to wait for when nothing should happen, so a fixed pause gives a wrong
    // acceptance time to show.
    settle(100);
    EXPECT_EQ(create().status, Status::failedPermanent);
    EXPECT_EQ(create().entityId, QStringLiteral("p-1"));
}

}  // namespace marvo::test
