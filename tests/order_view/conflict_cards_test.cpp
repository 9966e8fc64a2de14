/*
 * Checks the error cards of a sale that a customer or product conflict holds back, from the click
 * on a card to what the engine's queue and the stored sale look like afterwards. ConflictView
 * joins the real repository and outbound gateway to an engine fixture and sends card actions to
 * the bloc, which reaches the gateway through its sync seams. A test first creates the conflict in
 * the engine, then builds the view, calls cards() to draw, presses a button and polls the
 * database. The screen tests draw the same cards in two languages and at two sizes.
 */
#include <gtest/gtest.h>

#include "shared/presentation/buttons/widget_button.h"

#include <QTest>

#include "features/sync_engine/public/outbound_sync_gateway.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/order_view/data/order_repository_impl.h"
#include "features/order_view/presentation/order_error_section.h"
#include "outbound_deliveries/product_conflict_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "core/shared_ui/styles/app_style.h"
#include "support/readable_text.h"
#include "support/screen_files.h"

using namespace marvo;
using namespace marvo::test;
using namespace marvo::order_view;

namespace marvo::test::conflict_cards_test {
namespace {

using OpState = OutboundOperationStatus;

// Also part of the queue key "order:create:o-1" read further down, so the two must change
// together.
const QString saleId = QStringLiteral("o-1");
const QString customerPath = QStringLiteral("/v1/customer");

// The order view of sale o-1 over the engine's own database and queue: the real repository, the
// session's outbound gateway over the engine, and the error cards in a window.
struct ConflictView {
    // Must stay the first member: the initialisers of debts and repo below already use it. It is
    // only a reference, so the fixture has to outlive the view.
    EngineFixture& f;
    std::shared_ptr<ProductOutboundLocalDataSource> products;
    // Declared before repo, which is built with it.
    DebtsApiClient debts{*f.api.client, f.api.urls.baseUrlFor()};
    std::shared_ptr<OrderRepositoryImpl> repo =
        std::make_shared<OrderRepositoryImpl>(OrderRepositoryImpl::Parts{*f.d.db, f.intents, debts, f.time.clock(), {}});
    std::unique_ptr<OutboundSyncGateway> gateway;
    std::shared_ptr<OrderBloc> bloc;
    // Counts retries of the sale itself. Retrying a conflicting customer or product goes through
    // other seams and must leave this at 0.
    int orderRetries = 0;
    QWidget window;
    // Laid out inside the window, which owns it; this pointer is only for calling present().
    ErrorsSection* section = nullptr;

    ConflictView(EngineFixture& fixture, std::shared_ptr<ProductOutboundLocalDataSource> productData)
        : f(fixture), products(std::move(productData)) {
        OutboundSyncGateway::Parts parts;
        // Shares no ownership: the pointer is built on an empty owner, so releasing it never
        // deletes the queue. The queue belongs to the fixture and has to outlive the gateway.
        parts.queue = std::shared_ptr<OutboundOperationDao>(std::shared_ptr<void>(), &f.d.queue());
        parts.engine = f.engine;
        // The offer callbacks get their own copies of the two data sources and so do not depend on
        // this object.
        auto customers = f.customerLocal;
        parts.customerConflictOffer = [customers](OutboundOperation op) { return customerConflictOffer(*customers, std::move(op)); };
        auto local = products;
        parts.productConflictOffer = [local](OutboundOperation op) { return productConflictOffer(*local, std::move(op)); };
        gateway = std::make_unique<OutboundSyncGateway>(parts);
        OrderSyncSeams sync;
        // The sale is reported as blocked whatever the queue says, so this status does not change
        // when a conflict is settled; the tests read the queue and the stored sale instead.
        sync.statusOf = [](const QString&) { return OutboundEntityStatus::blocked; };
        // Counted before the gateway is asked, so even a retry that fails later is seen. The id is
        // taken by value, because the coroutine may still need it after being suspended.
        sync.retry = [this](QString orderId) -> QCoro::Task<> {
            ++orderRetries;
            auto retrying = gateway->retryOrder(orderId);
            co_await retrying;
        };
        sync.customerConflictOf = [this](QString id) { return gateway->customerConflictOf(std::move(id)); };
        sync.resolveCustomerConflict = [this](QString id, CustomerConflictResolution r) {
            return gateway->resolveCustomerConflict(std::move(id), r);
        };
        sync.productConflicts = [this](QString id) { return gateway->getProductConflicts(std::move(id)); };
        sync.retryProductConflicts = [this](QString id) { return gateway->retryProductConflicts(std::move(id)); };
        bloc = std::make_shared<OrderBloc>(repo, sync);
        // A card action is a variant of bloc events. Whichever one it holds is added to the bloc,
        // so a click takes the path of the real screen without an order page.
        section = new ErrorsSection([this](const CardAction& action) {
            std::visit([this](const auto& event) { bloc->add(event); }, action);
        });
        layout::Column{section}.attachTo(&window);
        window.resize(smallWindow);
        window.show();
        // Comes last, when the seams, the section and the window are in place for what the reads
        // bring.
        bloc->watchOrder(saleId);
    }
    // The bloc's seams call the gateway, so the bloc is let go before the gateway is disposed.
    ~ConflictView() {
        bloc.reset();
        gateway->dispose();
    }

    // Waits until the order, its customer and its product conflicts were read, then draws the cards.
    QList<QWidget*> cards() {
        // The customer only has to be no longer in progress, so a sale without a customer, whose
        // read never starts, does not block the wait.
        EXPECT_TRUE(waitUntil([&] {
            const auto& s = bloc->state();
            return s.getOrderStatus == Progress::success && s.getCustomerStatus != Progress::inProgress &&
                   s.productConflictsChecked;
        }));
        const auto& s = bloc->state();
        // Nothing here redraws on a state change, so the cards show the state at this call; a
        // later change needs another call of cards().
        section->present({s.order, s.errorSellers, s.customer, s.customerConflict, s.productConflicts,
                          s.productConflictsChecked, QStringLiteral("UZS"), true});
        return window.findChildren<QWidget*>(QStringLiteral("errorCard"));
    }
    // Keeps the order in which the buttons are found, and the tests compare whole lists: a
    // missing, added or moved button fails them.
    QStringList buttonsOf(QWidget* card) {
        QStringList out;
        for (auto* b : card->findChildren<WidgetButton*>(QStringLiteral("errorCardButton"))) out << b->property("label").toString();
        return out;
    }
    // The labels of all rows in one flat list, so a test can ask for a text without knowing its
    // row or column.
    QStringList cellsOf(QWidget* card) {
        QStringList out;
        for (auto* row : card->findChildren<QWidget*>(QStringLiteral("errorCardRow")))
            for (auto* l : row->findChildren<QLabel*>()) out << l->text();
        return out;
    }
    // Presses the first button with this label and fails the test if there is none, so a missing
    // button is not taken for a click without effect.
    void press(QWidget* card, const QString& label) {
        for (auto* b : card->findChildren<WidgetButton*>(QStringLiteral("errorCardButton")))
            if (b->property("label").toString() == label) {
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                return;
            }
        ADD_FAILURE() << "no button " << label.toStdString();
    }
    // Reads the database anew on each call, which lets the tests poll it for changes made by the
    // engine.
    std::optional<OrderSnapshot> sale() { return runSync(f.d.db->dao<OrderDao>().get(saleId)); }
};

// A customer c-loc made here whose creation the back office refused over a phone that its customer
// c-srv (stored here) holds, and sale o-1 of c-loc waiting for that decision.
void parkCustomerConflict(EngineFixture& f) {
    runSync(f.d.db->dao<CustomerDao>().put(aCustomer(QStringLiteral("c-srv"), {QStringLiteral("998901234567")}, 1000)));
    // The same number as that of c-srv written differently: without plus sign and spaces, +998 90
    // 123 45 67 is 998901234567.
    runSync(f.d.db->dao<CustomerDao>().put(aCustomer(QStringLiteral("c-loc"), {QStringLiteral("+998 90 123 45 67")})));
    // Makes c-loc a customer the back office has not confirmed yet, which fits a creation still
    // waiting in the queue.
    f.d.exec(QStringLiteral("UPDATE customers SET server_confirmed_at_ms = NULL WHERE id = 'c-loc'"), {QStringLiteral("customers")});
    OutboundOperation op = f.intents.factory().customerCreate(f.session.company, QStringLiteral("c-loc"), f.session.device,
                                                              QStringLiteral("shop-1"), QStringLiteral("user-1"));
    runSync(f.d.queue().appendAll({OutboundOperationRecordMapper::toRecord(op)}));
    // The sale names c-loc, so it depends on the creation queued just before.
    f.complete(aSale(saleId, {saleLine(QStringLiteral("p-1"))}, QStringLiteral("c-loc")));
    // Both answers have to be in place before the pass below, which sends the requests.
    answerOverSocket(f.api.server, "POST", customerPath, 400, {{"error_code", 1002}}, {{"message", "customer with this phone exists"}});
    f.api.server.json("POST", QStringLiteral("/v2/order-offline"), offlineVerdict(saleId));
    // One pass sends the customer and stores the refusal, so the conflict exists before a view is
    // opened.
    f.pass();
}

// Each button of the customer's conflict card -> what the engine did with the customer and the sale.
TEST(OrderConflictCards, theCustomersConflictIsSettledFromItsCard) {
    Localization::initialize(QStringLiteral("en"));
    // Holds the translation key of the button, not its text, and a check that runs after the
    // press. An ASSERT in that check leaves only the check itself.
    struct Case {
        const char* button;
        std::function<void(ConflictView&)> expect;
    };
    const std::vector<Case> cases = {
        {"ORDER_ERROR_APPLY_WEB_CLIENT",
         [](ConflictView& v) {
             // Taking the back office's customer moves the sale from c-loc to c-srv. The creation
             // then counts as succeeded, as the customer already exists there.
             ASSERT_TRUE(waitUntil([&] { return v.sale()->orderDetail->customerId == QStringLiteral("c-srv"); }));
             EXPECT_EQ(v.f.d.byKey(QStringLiteral("customer:create:c-loc"))->status, OpState::succeeded);
         }},
        {"ORDER_ERROR_UNLINK_CLIENT",
         [](ConflictView& v) {
             // Detaching leaves the sale without a customer, so nothing needs c-loc to be created
             // and its operation is cancelled.
             ASSERT_TRUE(waitUntil([&] { return !v.sale()->orderDetail->customerId; }));
             EXPECT_EQ(v.f.d.byKey(QStringLiteral("customer:create:c-loc"))->status, OpState::cancelled);
         }},
        {"ORDER_PRODUCT_CONFLICT_RETRY",
         [](ConflictView& v) {
             // Retrying only puts the creation back to pending; no pass runs here, so it is not
             // sent and the sale keeps c-loc.
             ASSERT_TRUE(waitUntil(
                 [&] { return v.f.d.byKey(QStringLiteral("customer:create:c-loc"))->status == OpState::pending; }));
             EXPECT_EQ(v.sale()->orderDetail->customerId, QStringLiteral("c-loc"));
             EXPECT_EQ(v.orderRetries, 0) << "the sale waits for its customer: it is not retried itself";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Each button settles the conflict for good, so each case needs an engine and a conflict
        // of its own. The view is declared after the engine and is therefore destroyed before it.
        EngineFixture f;
        parkCustomerConflict(f);
        ConflictView v(f, std::make_shared<ProductOutboundLocalDataSource>(*f.d.db));
        const auto cards = v.cards();
        ASSERT_EQ(cards.size(), 1);
        EXPECT_EQ(cards[0]->property("cardKind").toString(), QStringLiteral("CustomerCreatedItem"));
        EXPECT_EQ(v.buttonsOf(cards[0]), (QStringList{l10n("ORDER_ERROR_APPLY_WEB_CLIENT"), l10n("ORDER_ERROR_UNLINK_CLIENT"),
                                                       l10n("ORDER_PRODUCT_CONFLICT_RETRY")}));
        // The back office's customer, stored here, is the one shown.
        EXPECT_TRUE(v.cellsOf(cards[0]).contains(QStringLiteral("Ali Karimov c-srv"))) << v.cellsOf(cards[0]).join(u'|').toStdString();
        v.press(cards[0], l10n(c.button));
        c.expect(v);
    }
}

// A sale on credit cannot be taken off its customer: the card offers no detaching.
TEST(OrderConflictCards, aCustomerWithASaleOnCreditCannotBeTakenOffIt) {
    Localization::initialize(QStringLiteral("en"));
    EngineFixture f;
    parkCustomerConflict(f);
    OrderSnapshot onCredit = *runSync(f.d.db->dao<OrderDao>().get(saleId));
    // An amount is enough: the debt has no id here, and the card must still drop the detach
    // button.
    OrderDebtRecord debt;
    debt.amount = 30;
    onCredit.debt = debt;
    // Stored before the view is built, so the first read of the sale already finds the debt.
    runSync(f.d.db->dao<OrderDao>().put(onCredit));
    ConflictView v(f, std::make_shared<ProductOutboundLocalDataSource>(*f.d.db));
    const auto cards = v.cards();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(v.buttonsOf(cards[0]), (QStringList{l10n("ORDER_ERROR_APPLY_WEB_CLIENT"), l10n("ORDER_PRODUCT_CONFLICT_RETRY")}));
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own. The names
// local, refuse, create and f used below come from the base.
struct OrderProductConflictCard : ProductConflictFixture {};

// The refused product card of the sale: its row, and the retry that sends the card (not the sale) again.
TEST_F(OrderProductConflictCard, theRefusedProductIsListedAndSentAgain) {
    Localization::initialize(QStringLiteral("en"));
    ConflictView v(f, local);
    const auto cards = v.cards();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]->property("cardKind").toString(), QStringLiteral("ProductConflictItem"));
    const QStringList cells = v.cellsOf(cards[0]);
    EXPECT_TRUE(cells.contains(QStringLiteral("A")) && cells.contains(QStringLiteral("111"))) << cells.join(u'|').toStdString();
    EXPECT_EQ(v.buttonsOf(cards[0]),
              (QStringList{l10n("ORDER_PRODUCT_CONFLICT_RETRY"), l10n("ORDER_PRODUCT_CONFLICT_DELETE_SALE")}));
    // Switched off before the press, so that the next time the product is sent it is accepted.
    refuse = false;
    v.press(cards[0], l10n("ORDER_PRODUCT_CONFLICT_RETRY"));
    // Pending shows that the press queued the product again; sending it is left to the passes
    // below.
    ASSERT_TRUE(waitUntil([&] { return create().status == OpState::pending; }));
    EXPECT_EQ(v.orderRetries, 0);
    // The sale can go only after its product, which takes more than one pass. The loop ends as
    // soon as the sale has succeeded and gives up after six, so a stuck queue fails the next line
    // instead of hanging.
    for (int i = 0; i < 6 && f.d.byKey(QStringLiteral("order:create:o-1"))->status != OpState::succeeded; ++i) f.pass();
    EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, OpState::succeeded);
    // Nothing holds the sale back any more: a new look finds no conflict.
    v.bloc->add(GetProductConflicts{saleId});
    // Both conditions are needed: the flag may still be set from the earlier look, and an empty
    // list alone could mean that the new look has not finished.
    EXPECT_TRUE(waitUntil([&] { return v.bloc->state().productConflictsChecked && v.bloc->state().productConflicts.empty(); }));
}

// Draws the cards of `view` at both sizes in the current language and checks that every text reads.
void shootCards(ConflictView& view, const QString& name, const char* locale) {
    // Waits for the data and draws once; both sizes below then use the same cards.
    view.cards();
    for (const QSize size : {smallWindow, largeWindow}) {
        // Keeps the screenshots apart by language and size: "ru" at 800 by 600 would give
        // "ru_800x600".
        const QString tail = QStringLiteral("%1_%2x%3").arg(QString::fromLatin1(locale)).arg(size.width()).arg(size.height());
        SCOPED_TRACE(tail.toStdString());
        expectReadableAt(view.window, size);
        saveScreen(view.window, name + u'_' + tail);
    }
}

// The style sheet applies to the whole application, so it is taken off again when the test ends,
// also after an early return, and later tests run without it.
struct StyledScreens {
    StyledScreens() { qApp->setStyleSheet(AppStyle::styleSheet()); }
    ~StyledScreens() { qApp->setStyleSheet(QString()); }
};

TEST(OrderConflictCardScreens, theCustomersConflictCardReadsInRussianAndEnglish) {
    StyledScreens styled;
    for (const char* locale : {"ru", "en"}) {
        Localization::initialize(QString::fromLatin1(locale));
        // Engine, conflict and view are built again for each language, after the language was set,
        // so no text drawn in the first one is left over.
        EngineFixture f;
        parkCustomerConflict(f);
        ConflictView v(f, std::make_shared<ProductOutboundLocalDataSource>(*f.d.db));
        shootCards(v, QStringLiteral("order_customer_conflict_card"), locale);
    }
}

TEST_F(OrderProductConflictCard, readsInRussianAndEnglish) {
    StyledScreens styled;
    // One view serves both languages here, since drawing the card does not settle the conflict.
    ConflictView v(f, local);
    for (const char* locale : {"ru", "en"}) {
        Localization::initialize(QString::fromLatin1(locale));
        v.section->present({});  // drawn anew in this language
        shootCards(v, QStringLiteral("order_product_conflict_card"), locale);
    }
}

}  // namespace
}  // namespace marvo::test::conflict_cards_test
