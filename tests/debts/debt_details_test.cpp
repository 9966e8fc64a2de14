// The debt details controller on a real SQLite file and the fake back office over loopback: where
// the debt is read from, what is stored, and what a failed read leaves.

#include "debts_page_window.h"
#include "features/debts/data/client_debt_mappers.h"

namespace marvo::test {
namespace {

using namespace debts_page;

// The controller reads `online` and `uploads` through callbacks that capture the fixture, so a
// test sets both before `open`, and the fixture must outlive each controller it opened.
struct DetailsFixture : DebtsFixture {
    bool online = true;
    OutboundStatusSnapshot uploads;
    std::vector<QString> notices;

    // The two copies differ in one telling figure: the stored debt has 0 paid, the server's has
    // 50,000 of 150,000. The paid amount in the state or in the database therefore tells which
    // copy is there.
    DetailsFixture() {
        store({aDebt(QStringLiteral("debt-1"), 150000, 0.0)});
        api.server.json("GET", QStringLiteral("/v1/debt/debt-1"), apiDebt("debt-1", 150000, 50000));
    }
    // The debt as the list handed it over, its sale made offline or online.
    ClientDebtEntity listed(bool madeOffline, bool confirmed) {
        // The stored row is the base, so the copy handed to the controller matches the database in
        // everything but where and how its sale was made.
        auto debt = *runSync(repo->getDebtById(QStringLiteral("debt-1")));
        debt.orderCreatedOffline = madeOffline;
        debt.orderServerConfirmedAtMs = confirmed ? std::optional<qint64>(1766000000000) : std::nullopt;
        return debt;
    }
    std::shared_ptr<DebtDetailsBloc> open(ClientDebtEntity debt) {
        auto bloc = std::make_shared<DebtDetailsBloc>(repo, std::move(debt), [this] { return uploads; }, [this] { return online; });
        // Listening starts before the load event is added, so a notice raised by the very first
        // read is caught too. Only load failures are collected; other effects are passed over.
        _listening.push_back(bloc->listenEffects([this](const DebtDetailsEffect& e) {
            if (const auto* failed = std::get_if<DebtDetailsLoadFailed>(&e)) notices.push_back(failed->message);
        }));
        bloc->add(GetCurrentDebtDetailsEvent{QStringLiteral("debt-1")});
        // Either end stops the wait, so a failed read also hands back the controller and the test
        // checks which end it was.
        waitUntil([&] { return bloc->state().getOrderStatus == Progress::success || bloc->state().getOrderStatus == Progress::failure; });
        return bloc;
    }

private:
    // Declared last and so destroyed first, before the `notices` its listeners write to.
    std::vector<Subscription> _listening;
};

// Three inputs decide the source. Without a connection it is the stored debt. With one, a sale
// made online is read from the server, while a sale made offline needs either its confirmation
// time or a `synced` entry in the queue. The last row has no confirmation time, yet `synced` alone
// leads to one request and 50,000 shown as paid.
TEST(DebtDetails, theDebtIsReadFromTheServerOnlyOnlineOnceItsSaleIsThere) {
    const struct {
        const char* name;
        bool online, madeOffline, confirmed;
        std::optional<OutboundEntityStatus> queued;
        bool fromServer;
    } cases[] = {
        {"online, sale made online", true, false, false, std::nullopt, true},
        {"offline, sale made online", false, false, false, std::nullopt, false},
        {"online, sale made offline and waiting", true, true, false, std::nullopt, false},
        {"online, sale made offline and confirmed", true, true, true, std::nullopt, true},
        {"online, sale being sent", true, true, false, OutboundEntityStatus::sending, false},
        {"online, sale refused by the server", true, true, false, OutboundEntityStatus::failed, false},
        {"online, the queue has just delivered it", true, true, false, OutboundEntityStatus::synced, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case starts the server's hit count at 0, so the expected 1 or 0
        // belongs to this case alone.
        DetailsFixture f;
        f.online = c.online;
        // The queue's status is filed under the sale's id, not the debt's. Where `queued` is empty
        // the snapshot has no entry for the sale.
        if (c.queued) f.uploads.set(OutboundEntityKind::order, QStringLiteral("order-debt-1"), *c.queued);
        auto bloc = f.open(f.listed(c.madeOffline, c.confirmed));
        EXPECT_EQ(bloc->state().getOrderStatus, Progress::success);
        // Zero hits shows that the server was not asked at all, which the amount shown could not
        // prove by itself.
        EXPECT_EQ(f.api.server.hits(QStringLiteral("/v1/debt/debt-1")), c.fromServer ? 1 : 0);
        const Num shownPaid = c.fromServer ? Num(50000) : Num(0.0);
        EXPECT_EQ(bloc->state().clientDebt.paidAmount, shownPaid);
        // The server's copy replaces the stored one, after it is shown.
        ASSERT_TRUE(waitUntil([&] { return f.stored(QStringLiteral("debt-1"))->paidAmount == (c.fromServer ? 50000.0 : 0.0); }));
        EXPECT_TRUE(f.notices.empty());
    }
}

// A failed read must change neither the state's debt nor the stored row, and the failure must not
// outlast the next good read.
TEST(DebtDetails, aFailedServerReadKeepsTheDebtShownAndSaysSoOnce) {
    DetailsFixture f;
    f.api.server.json("GET", QStringLiteral("/v1/debt/debt-1"), {{"message", "internal"}}, 500);
    const auto given = f.listed(false, false);
    auto bloc = f.open(given);
    EXPECT_EQ(bloc->state().getOrderStatus, Progress::failure);
    // The whole entity is compared, so a field blanked by the failed read would show up even with
    // the amounts intact.
    EXPECT_EQ(bloc->state().clientDebt, given);
    ASSERT_EQ(f.notices.size(), 1U);
    // The message is compared only up to the `{error}` placeholder, since what replaces it depends
    // on the failure.
    EXPECT_TRUE(f.notices.front().startsWith(l10n("DEBT_DETAILS_LOAD_FAILED_WITH_ERROR").section(QStringLiteral("{error}"), 0, 0)));
    EXPECT_EQ(f.stored(QStringLiteral("debt-1"))->paidAmount, 0.0);
    // Read again once the server answers: the failure is gone.
    f.api.server.json("GET", QStringLiteral("/v1/debt/debt-1"), apiDebt("debt-1", 150000, 50000));
    // The state stands at failure here, so the success waited for next can only come from this
    // second read.
    bloc->add(GetCurrentDebtDetailsEvent{QStringLiteral("debt-1")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getOrderStatus == Progress::success; }));
    EXPECT_TRUE(bloc->state().errorMessage.isEmpty());
    EXPECT_EQ(bloc->state().clientDebt.paidAmount, Num(50000));
}

TEST(DebtDetails, aDebtNoLongerStoredLocallyKeepsTheCopyGiven) {
    DetailsFixture f;
    f.online = false;
    auto given = f.listed(false, false);
    given.id = QStringLiteral("debt-gone");
    // Built directly rather than through `open`, with no upload status callback: the controller
    // has to load without one.
    auto bloc = std::make_shared<DebtDetailsBloc>(f.repo, given, nullptr, [] { return false; });
    bloc->add(GetCurrentDebtDetailsEvent{QStringLiteral("debt-gone")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().getOrderStatus == Progress::success; }));
    EXPECT_EQ(bloc->state().clientDebt, given);
}

// Being made offline is not enough: a confirmation time on the debt or `synced` in the queue ends
// the right to edit. `sending` and `blocked` leave it in place.
TEST(DebtDetails, onlyASaleStillWaitingForUploadMayBeEditedOffline) {
    DetailsFixture f;
    const struct {
        const char* name;
        bool madeOffline, confirmed;
        std::optional<OutboundEntityStatus> queued;
        bool editable;
    } cases[] = {
        {"made online", false, false, std::nullopt, false},
        {"made offline, waiting", true, false, std::nullopt, true},
        {"made offline, being sent", true, false, OutboundEntityStatus::sending, true},
        {"made offline, blocked", true, false, OutboundEntityStatus::blocked, true},
        {"made offline, delivered", true, false, OutboundEntityStatus::synced, false},
        {"made offline, confirmed", true, true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutboundStatusSnapshot uploads;
        if (c.queued) uploads.set(OutboundEntityKind::order, QStringLiteral("order-debt-1"), *c.queued);
        // The answer is ready straight after construction, with no load event. The snapshot is
        // captured by value, so each controller keeps its own case's status.
        DebtDetailsBloc bloc(f.repo, f.listed(c.madeOffline, c.confirmed), [uploads] { return uploads; }, [] { return false; });
        EXPECT_EQ(bloc.canEditWithoutConnection(), c.editable);
    }
}

TEST(DebtDetailsSheet, theSheetShowsTheServersCopyAndAFailureOnceOverTheListedOne) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    w.f.api.server.json("GET", QStringLiteral("/v1/debt/debt-1"), apiDebt("debt-1", 150000, 50000));
    press(w.cardOf(QStringLiteral("Dilnoza Karimova")));
    auto* details = w.sheet<DebtDetailsSheet>();
    ASSERT_TRUE(waitUntil([&] { return details->controller().state().getOrderStatus == Progress::success; }));
    auto texts = [&] {
        QStringList out;
        for (auto* l : details->findChildren<QLabel*>())
            if (l->isVisibleTo(details)) out << l->text();
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return texts().contains(QStringLiteral("50 000 UZS")); })) << texts().join(u'|').toStdString();
    // The sheet may be deleted or merely hidden on closing. The guarded pointer turns null on
    // deletion, so the wait below can accept either without touching a dead widget.
    QPointer<DebtDetailsSheet> gone(details);
    ModalSheet::of(details)->close();
    ASSERT_TRUE(waitUntil([&] { return !gone || !gone->isVisible(); }));
    // The back office fails: the listed repayment stays on screen, one notice.
    w.f.api.server.json("GET", QStringLiteral("/v1/debt/debt-2"), {{"message", "internal"}}, 500);
    press(w.cardOf(QStringLiteral("Bobur Aliyev")));
    details = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The first sheet can still be among the window's children while hidden, so it is left out
        // by pointer and only a visible other one is taken.
        for (auto* s : w.window->findChildren<DebtDetailsSheet*>())
            if (s != gone.data() && s->isVisible()) details = s;
        return details != nullptr;
    }));
    ASSERT_TRUE(waitUntil([&] { return details->controller().state().getOrderStatus == Progress::failure; }));
    ASSERT_TRUE(waitUntil([&] { return details->findChildren<QWidget*>(QStringLiteral("repaymentHistoryCard")).size() == 1; }));
    auto bars = [&] {
        QStringList shown;
        for (auto* bar : w.window->findChildren<AppFlashBar*>())
            if (bar->isVisible()) shown << bar->message();
        return shown;
    };
    ASSERT_TRUE(waitUntil([&] { return !bars().isEmpty(); }));
    // A second notice would come through the event loop, so the loop is turned a few more times
    // before the bars are counted.
    for (int i = 0; i < 5; ++i) QTest::qWait(0);
    ASSERT_EQ(bars().size(), 1);
    EXPECT_TRUE(bars().front().startsWith(l10n("DEBT_DETAILS_LOAD_FAILED_WITH_ERROR").section(QStringLiteral("{error}"), 0, 0)));
}

}  // namespace
}  // namespace marvo::test
