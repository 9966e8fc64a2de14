/*
 * Drives the product conflict dialog through its buttons and checks which decision reaches the
 * engine's conflict resolver. RecordedConflicts stores a refused product creation, runs the
 * dialog's coroutine detached and swaps in a resolver that records instead of acting. The tests
 * start a conversation, wait for a dialog by its title key, press or type, and call finish before
 * reading decisions. That order matters because start returns while the conversation is still
 * open.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "debug_menu_support.h"
#include "features/sync_engine/outbound_sync/presentation/blocs/outbound_sync_bloc/outbound_sync_bloc.h"
#include "features/sync_engine/presentation/outbound_sync_queue/product_conflict_dialog.h"
#include "features/sync_engine/presentation/outbound_sync_queue/queue_dialog_kit.h"
#include "outbound_engine/engine_harness.h"

namespace marvo::test {
namespace {

using Status = OutboundOperationStatus;
using Kind = OutboundOperationKind;

}  // namespace

// The choices the product conflict dialog offers and what each sends.

namespace {

// The engine in virtual time with a resolver that writes the decisions down.
struct RecordedConflicts {
    // Declared first, so it is built before the bloc that takes its engine and repository, and
    // destroyed after it.
    EngineHarness h;
    std::vector<ProductConflictDecision> decisions;
    std::shared_ptr<OutboundSyncBloc> bloc;
    QWidget window;

    RecordedConflicts() {
        // The language is fixed because a test below looks for the English words "sales affected:
        // 0".
        Localization::initialize(QStringLiteral("en"));
        // Handing the operation back unchanged leaves the decision as the one thing to observe.
        // The lambda captures this, so the struct must stay where it was built.
        h.engine->setProductConflictResolver([this](OutboundOperation op, ProductConflictDecision d) -> QCoro::Task<OutboundOperation> {
            decisions.push_back(d);
            co_return op;
        });
        bloc = std::make_shared<OutboundSyncBloc>(h.engine, h.repo, [] { return QStringLiteral("company-1"); }, [] { return true; });
        window.resize(800, 600);
        window.show();
    }
    // The destructor body runs before the members go, so the engine and repository still exist
    // while the bloc closes.
    ~RecordedConflicts() { bloc->close(); }
    // Puts a permanently failed creation of "p1" into the store and returns the queue item for it.
    // Passing nullopt as data means the refusal carried no body, which is a different case from an
    // empty object "{}".
    OutboundQueueItem conflict(std::optional<QString> data, bool heldByImport = false) {
        auto r = h.record(QStringLiteral("p1"), Kind::productCreate);
        r.status = Status::failedPermanent;
        r.lastErrorCode = QStringLiteral("135");
        r.lastErrorData = data;
        h.put({r});
        OutboundQueueItem item;
        // Read back from the store, so the dialog gets the operation as it was saved.
        item.operation = h.stored(EngineHarness::idOf("p1", Kind::productCreate)).value();
        item.title = QStringLiteral("p1");
        // Set by hand rather than worked out from the queue, so a test chooses whether the product
        // counts as held.
        item.heldByProductImport = heldByImport;
        return item;
    }
    OutboundQueueLookups lookups() {
        OutboundQueueLookups l;
        l.unresolved = [this] { return h.repo->loadUnresolved(QStringLiteral("company-1")); };
        l.byId = [this](QString id) { return h.repo->byId(std::move(id)); };
        return l;
    }
    // Starts the conversation; `done` turns true when it is over.
    std::shared_ptr<bool> start(OutboundQueueItem item) {
        // Shared by the coroutine and the test, so the flag stays valid even if a failed assertion
        // ends the test first.
        auto done = std::make_shared<bool>(false);
        // The flag and the task are parameters, not captures: parameters are kept in the coroutine
        // frame, while captures would vanish with this lambda when start returns.
        auto run = [](std::shared_ptr<bool> flag, QCoro::Task<> t) -> QCoro::Task<> {
            co_await t;
            *flag = true;
        };
        // The QPointer becomes null if the window is destroyed while the conversation is still
        // running.
        startDetached(run(done, showProductConflictDialog(bloc, QPointer<QWidget>(&window), std::move(item), lookups())),
                      QStringLiteral("test conflict"));
        return done;
    }
    // `expected` decisions reach the resolver after the bloc's handler has read the operation back
    // from the database: wait for them rather than for a quiet engine, which that read does not make busy.
    void finish(const std::shared_ptr<bool>& done, std::size_t expected = 0) {
        // A failed ASSERT here leaves finish alone, not the calling test. `expected` is a lower
        // bound: with 0 the second wait passes at once, and the settling afterwards gives an
        // unwanted decision time to appear, so callers still check the exact count.
        ASSERT_TRUE(waitUntil([&] { return *done; }));
        ASSERT_TRUE(waitUntil([&] { return decisions.size() >= expected; }));
        h.settleDown();
        settle(50);
    }
};

}  // namespace

// The card and the accept button follow different rules. Any JSON object brings up the card, even
// "{}", but accepting needs an id inside existing_product. So {"existing_product":{"name":"Tea"}}
// gives a card without the button, and the array [1,2] is treated like no data at all.
TEST(ProductConflictDialog, acceptIsOfferedOnlyWhenTheRefusalNamesTheServerProduct) {
    struct Case {
        const char* name;
        std::optional<QString> data;
        bool card;
        bool accept;
    };
    const Case cases[] = {
        {"the existing product with its id", R"({"existing_product":{"id":"srv-1","name":"Tea"}})", true, true},
        {"an id at the top level only (maybe the local product's own)", R"({"id":"p1","name":"Tea"})", true, false},
        {"an object that names nothing", R"({})", true, false},
        {"the existing product without an id", R"({"existing_product":{"name":"Tea"}})", true, false},
        {"no data", std::nullopt, false, false},
        {"data that is no JSON object", R"([1,2])", false, false},
    };
    for (const auto& c : cases) {
        // A new fixture for each case keeps the decisions of one from counting in the next.
        RecordedConflicts t;
        auto done = t.start(t.conflict(c.data));
        auto* choice = waitForDialog<QueueChoiceDialog>(QStringLiteral("PRODUCT_CONFLICT_TITLE"));
        ASSERT_TRUE(choice) << c.name;
        EXPECT_EQ(choice->findChild<QLabel*>(QStringLiteral("serverCard")) != nullptr, c.card) << c.name;
        EXPECT_EQ(buttonKeys(choice).contains(QStringLiteral("PRODUCT_CONFLICT_ACCEPT")), c.accept) << c.name;
        press(choice, QStringLiteral("PRODUCT_CONFLICT_CLOSE"));
        t.finish(done);
        EXPECT_TRUE(t.decisions.empty()) << c.name;
    }
}

TEST(ProductConflictDialog, aHeldProductCannotBeDeletedAndAFreeOneIsDeletedWithoutCancellingSales) {
    {
        // The enclosing block destroys this fixture, window and bloc included, before the second
        // conversation opens a dialog with the same title.
        RecordedConflicts t;
        auto done = t.start(t.conflict(std::nullopt, true));
        auto* choice = waitForDialog<QueueChoiceDialog>(QStringLiteral("PRODUCT_CONFLICT_TITLE"));
        ASSERT_TRUE(choice);
        EXPECT_TRUE(choice->findChild<QLabel*>(QStringLiteral("heldByImport")));
        EXPECT_FALSE(buttonKeys(choice).contains(QStringLiteral("PRODUCT_CONFLICT_DELETE")));
        choice->reject();  // a click outside sends nothing either
        t.finish(done);
        EXPECT_TRUE(t.decisions.empty());
    }
    RecordedConflicts t;
    auto done = t.start(t.conflict(std::nullopt));
    auto* choice = waitForDialog<QueueChoiceDialog>(QStringLiteral("PRODUCT_CONFLICT_TITLE"));
    ASSERT_TRUE(choice);
    press(choice, QStringLiteral("PRODUCT_CONFLICT_DELETE"));
    QDialog* confirm = waitForDialog(QStringLiteral("PRODUCT_CONFLICT_DELETE_TITLE"));
    ASSERT_TRUE(confirm);
    // Nothing else was queued for "p1", so the count is 0, and the decision below carries no
    // request to cancel sales.
    EXPECT_TRUE(confirm->findChild<QLabel*>(QStringLiteral("description"))->text().contains(QStringLiteral("sales affected: 0")));
    press(confirm, QStringLiteral("COMMON_CONFIRM"));
    t.finish(done, 1);
    ASSERT_EQ(t.decisions.size(), 1u);
    EXPECT_EQ(t.decisions[0].resolution, ProductConflictResolution::deleteLocalProduct);
    EXPECT_FALSE(t.decisions[0].cancelDependentTransactions);
}

// Typed text is trimmed before it is judged: "  " counts as blank, and " 4780001 " is sent as
// "4780001". Confirming with nothing but blanks ends the conversation without a decision.
TEST(ProductConflictDialog, theCorrectionSendsOnlyWhatWasTypedAndNothingWhenBlank) {
    struct Case {
        const char* name;
        QString nameText;
        QString skuText;
        QString barcodeText;
        bool sent;
    };
    const Case cases[] = {
        {"all blank", QStringLiteral("  "), QString(), QStringLiteral(" "), false},
        {"only a barcode", QString(), QString(), QStringLiteral(" 4780001 "), true},
    };
    for (const auto& c : cases) {
        RecordedConflicts t;
        auto done = t.start(t.conflict(QStringLiteral(R"({"existing_product":{"id":"srv-1","sku":"A"}})")));
        auto* choice = waitForDialog<QueueChoiceDialog>(QStringLiteral("PRODUCT_CONFLICT_TITLE"));
        ASSERT_TRUE(choice) << c.name;
        press(choice, QStringLiteral("PRODUCT_CONFLICT_EDIT"));
        auto* edit = waitForDialog<QueueChoiceDialog>(QStringLiteral("PRODUCT_CONFLICT_EDIT_TITLE"));
        ASSERT_TRUE(edit) << c.name;
        auto* sku = edit->findChild<QLineEdit*>(QStringLiteral("PRODUCT_CONFLICT_FIELD_SKU"));
        // The server's SKU "A" is a placeholder, not text. If it were filled in as text,
        // confirming would send it although nobody typed it.
        EXPECT_TRUE(sku->text().isEmpty());
        EXPECT_EQ(sku->placeholderText(), QStringLiteral("A"));
        edit->findChild<QLineEdit*>(QStringLiteral("PRODUCT_CONFLICT_FIELD_NAME"))->setText(c.nameText);
        sku->setText(c.skuText);
        edit->findChild<QLineEdit*>(QStringLiteral("PRODUCT_CONFLICT_FIELD_BARCODE"))->setText(c.barcodeText);
        press(edit, QStringLiteral("COMMON_CONFIRM"));
        t.finish(done, c.sent ? 1u : 0u);
        ASSERT_EQ(t.decisions.size(), c.sent ? 1u : 0u) << c.name;
        if (!c.sent) continue;
        EXPECT_EQ(t.decisions[0].resolution, ProductConflictResolution::editedLocally);
        // An untouched field arrives as nullopt rather than as an empty string, so it cannot be
        // taken for a request to clear the value.
        EXPECT_EQ(t.decisions[0].name, std::nullopt);
        EXPECT_EQ(t.decisions[0].sku, std::nullopt);
        EXPECT_EQ(t.decisions[0].barcode, QStringLiteral("4780001"));
    }
}

}  // namespace marvo::test
