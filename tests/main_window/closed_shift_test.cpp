/*
 * Drives the main window through a cash shift that was closed elsewhere: the notice, the shift
 * page, the rebind of the cashbox and the move of the sales to the new shift. ShiftWindow builds
 * the page with a scripted outbound side and a scripted shift page, which record what they were
 * asked and answer from fields the tests set. A test sets those answers, triggers the notice
 * directly, through the stream or by going to a sales page, and then clicks it through. The checks
 * read the recorded calls, the stored user and history id, and the navigations.
 */
#include <QTimer>

#include <tuple>

#include "core/async/detached.h"
#include "core/presentation/route_arguments.h"
#include "core/services/localization/localization.h"
#include "features/main_window/presentation/main_window_dialogs.h"
#include "main_window_test_support.h"
#include "shared/presentation/buttons/custom_button.h"

using namespace marvo;
using namespace marvo::test;
using namespace std::chrono_literals;

namespace {

// The outbound side as the main window sees it, scripted.
class ScriptedShifts final : public ClosedShiftSource {
public:
    Stream<ClosedHistoryData> notices;
    // Asking does not clear this value: each ask returns it again until the test resets it.
    std::optional<ClosedHistoryData> refused;
    // A move is recorded in `moves` even when this is false, so a failed move can still be checked
    // for its arguments.
    bool moveSucceeds = true;
    std::vector<std::tuple<QString, QString, QString>> moves;  // cashbox, new shift, old shift
    int asked = 0;

    Stream<ClosedHistoryData> closedShifts() override { return notices; }
    QCoro::Task<std::optional<ClosedHistoryData>> refusedClosedShift() override {
        ++asked;
        co_return refused;
    }
    QCoro::Task<bool> changeHistoryIds(QString cashboxId, QString newId, QString oldId) override {
        moves.emplace_back(cashboxId, newId, oldId);
        co_return moveSucceeds;
    }
};

// The shift page: answers the shift "opened" there, or none when the cashier closed it.
struct ScriptedShiftPage {
    std::optional<OpenedShift> result;
    std::vector<std::pair<QString, QString>> opened;  // shop, preselected cashbox
    ShiftOpener opener() {
        // The lambda reads `result` through `this` when the page is opened, so a test may set it
        // after the window is built. The struct must outlive the opener.
        return [this](QWidget*, QString shop, QString cashbox) -> QCoro::Task<std::optional<OpenedShift>> {
            opened.emplace_back(shop, cashbox);
            co_return result;
        };
    }
};

// The closed shift belongs to shop s-1 and has history id H1, the same id ShiftWindow stores as
// the current one.
ClosedHistoryData closedShift(std::optional<QString> cashbox = QStringLiteral("cb-1")) {
    return ClosedHistoryData{QStringLiteral("s-1"), std::move(cashbox), QStringLiteral("H1")};
}

// The outcome travels apart from the HTTP reply: the reply carries only the correlation id, and
// the pushed message with the same id says 200 or 400. Both ids must match. The route keeps a
// reference to the server.
void answerRebind(FakeBackOffice& server, const char* cashbox, bool confirm) {
    server.route("PUT", QStringLiteral("/v1/change-cashbox/") + QString::fromLatin1(cashbox), [&server, confirm](const SeenRequest&) {
        server.push({{"status_code", confirm ? 200 : 400}, {"data", Json::object()}, {"correlation_id", "corr-cb"}});
        return FakeReply::json({{"message", "corr-cb"}});
    });
}

struct ShiftWindow {
    MainWindowFixture f{800ms};
    std::shared_ptr<ScriptedShifts> shifts = std::make_shared<ScriptedShifts>();
    ScriptedShiftPage shiftPage;
    int historyChanged = 0;
    MainPage* page = nullptr;

    ShiftWindow() {
        runSync(f.storage->setHistoryId(QStringLiteral("H1")));
        // Set before mainPage() is called, so that the page is built with the scripted sources.
        f.arrange = [this](MainPage::Params& p) {
            p.shifts = shifts;
            p.openShift = shiftPage.opener();
            p.cashboxHistoryChanged = [this] { ++historyChanged; };
        };
        page = f.mainPage();
        // Waits until the cashier is loaded, since the tests go on to compare the cashier's
        // record.
        EXPECT_TRUE(waitUntil([&] { return page->controller().state().user.id.has_value(); }));
    }
    // Clicks the notice's button and waits for the notice to close.
    void reconnectThroughNotice() {
        auto* notice = shown<CashboxHistoryClosed>(&f.window);
        ASSERT_NE(notice, nullptr);
        // The notice may be deleted as it closes, so it is watched weakly: gone and hidden both
        // count as closed.
        QPointer<CashboxHistoryClosed> watched(notice);
        QTest::mouseClick(notice->reconnectButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !watched || !watched->isVisible(); }, 4000)) << "the notice closes with the shift page";
    }
};

}  // namespace

// Each case runs in a fresh window. The cashier starts at cb-1, so an expected cb-2 shows that the
// rebind took effect. It also stays when the later move of the sales fails: nothing is rolled
// back.
TEST(ClosedShift, aNoticeReconnectsTheSalesOnlyWhenTheShiftAndTheCashboxAreConfirmed) {
    struct Case {
        const char* name;
        std::optional<OpenedShift> opened;
        std::optional<QString> closedCashbox;
        std::optional<bool> rebindConfirmed;  // none: no rebind asked
        bool moveSucceeds;
        const char* expectedCashbox;  // the user's record afterwards
        bool reconnected;
    };
    const Case cases[] = {
        {"shift opened and everything confirmed", OpenedShift{"H3", "cb-2"}, QStringLiteral("cb-1"), true, true, "cb-2", true},
        {"the page's empty cashbox falls back to the closed shift's", OpenedShift{"H3", ""}, QStringLiteral("cb-2"), true,
         true, "cb-2", true},
        {"shift page closed without a shift", std::nullopt, QStringLiteral("cb-1"), std::nullopt, true, "cb-1", false},
        {"the server refuses the rebind", OpenedShift{"H3", "cb-2"}, QStringLiteral("cb-1"), false, true, "cb-1", false},
        {"the sales cannot be moved", OpenedShift{"H3", "cb-2"}, QStringLiteral("cb-1"), true, false, "cb-2", false},
    };
    for (const Case& c : cases) {
        ShiftWindow w;
        w.shiftPage.result = c.opened;
        w.shifts->moveSucceeds = c.moveSucceeds;
        // Every case that reaches the rebind resolves to cb-2, either from the shift page or, when
        // that returns an empty cashbox, from the closed shift.
        if (c.rebindConfirmed) answerRebind(w.f.api.server, "cb-2", *c.rebindConfirmed);
        std::optional<bool> result;
        // Captures nothing and takes everything as parameters, because a coroutine copies its
        // parameters into its frame but not a lambda's captures. `result` must outlive the task.
        auto showing = [](QPointer<MainPage> page, ClosedHistoryData closed, std::optional<bool>* out) -> QCoro::Task<> {
            auto shown = page->showClosedShift(std::move(closed));
            *out = co_await shown;
        };
        // Detached because the call finishes only after the notice is answered, which the next
        // line does.
        startDetached(showing(w.page, closedShift(c.closedCashbox), &result), QStringLiteral("test"));
        w.reconnectThroughNotice();
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); })) << c.name;

        EXPECT_EQ(*result, c.reconnected) << c.name;
        ASSERT_EQ(w.shiftPage.opened.size(), 1u) << c.name;
        EXPECT_EQ(w.shiftPage.opened[0], std::make_pair(QString("s-1"), c.closedCashbox.value_or(QString()))) << c.name;
        EXPECT_EQ(w.f.storedUser()->currentCashboxId, QString::fromLatin1(c.expectedCashbox)) << c.name;
        // For example, H3 opened with the rebind refused gives false: the sales stay with H1.
        const bool moveAsked = c.opened && c.rebindConfirmed.value_or(false);
        EXPECT_EQ(w.shifts->moves.size(), moveAsked ? 1u : 0u) << c.name << ": no move without a confirmed rebind";
        if (moveAsked) {
            EXPECT_EQ(w.shifts->moves[0], std::make_tuple(QString("cb-2"), QString("H3"), QString("H1"))) << c.name;
        }
        // The new id is stored as soon as a shift is opened, so it is H3 even where the rebind or
        // the move then fails.
        EXPECT_EQ(w.f.storage->historyId(), QString::fromLatin1(c.opened ? "H3" : "H1")) << c.name;
        // The change is reported once whatever the outcome, even when no shift was opened.
        EXPECT_EQ(w.historyChanged, 1) << c.name;
        // Closing the shift page without a shift is the cashier's choice and is not checked for a
        // failure message.
        if (c.opened && !c.reconnected) {
            EXPECT_EQ(lastFlash(&w.f.window), l10n("CASHBOX_RECONNECT_FAILED")) << c.name;
        }
    }
}

TEST(ClosedShift, noticesOfTheOutboundSideOpenOneDialogAtATime) {
    ShiftWindow w;
    w.shifts->notices.add(closedShift());
    ASSERT_NE(shown<CashboxHistoryClosed>(&w.f.window), nullptr);
    w.shifts->notices.add(closedShift());
    // Gives a second dialog time to appear, as its absence cannot be waited for.
    QTest::qWait(100);
    EXPECT_EQ(w.f.window.findChildren<CashboxHistoryClosed*>().size(), 1);
    w.reconnectThroughNotice();  // the page is closed without a shift
    EXPECT_TRUE(w.shifts->moves.empty());
    w.shifts->notices.add(closedShift());
    EXPECT_NE(shown<CashboxHistoryClosed>(&w.f.window), nullptr) << "a later notice opens again";
    w.reconnectThroughNotice();
}

TEST(ClosedShift, aSalesPageOffersTheRefusedShiftOnceAndOpensWithTheCashierReloadedAfterAReconnect) {
    ShiftWindow w;
    w.shifts->refused = closedShift();
    // The empty cashbox falls back to the closed shift's cb-1, which is why the rebind is answered
    // for cb-1.
    w.shiftPage.result = OpenedShift{"H3", ""};
    answerRebind(w.f.api.server, "cb-1", true);

    w.page->changePage(AppPagesEnum::newSale);
    w.reconnectThroughNotice();
    // The navigation comes only after the notice has been dealt with.
    ASSERT_TRUE(waitUntil([&] { return !w.f.navigations.empty(); }));
    EXPECT_EQ(w.f.navigations.back().page, AppPagesEnum::newSale);
    // The rebind changed the cashier's record, so the sale page is told to load the user anew.
    EXPECT_TRUE(w.f.navigations.back().argument.value<NewSalePageArgument>().getUserFromApi);
    EXPECT_EQ(w.shifts->asked, 1);

    // The router shows the page: no second offer for the same arrival.
    w.page->setChild(new QWidget, AppPagesEnum::newSale);
    QTest::qWait(50);
    EXPECT_EQ(w.shifts->asked, 1);
    // Leaving and coming back by another way offers again.
    w.page->setChild(new QWidget, AppPagesEnum::catalog);
    // With nothing refused, the second ask opens no notice that would need a click.
    w.shifts->refused.reset();
    w.page->setChild(new QWidget, AppPagesEnum::newSale);
    EXPECT_TRUE(waitUntil([&] { return w.shifts->asked == 2; }));

    // Nothing refused: the sales history opens at once with the cashier's shop.
    w.page->changePage(AppPagesEnum::allSales);
    // Compares the last navigation, since the earlier one to the new sale is still in the list.
    ASSERT_TRUE(waitUntil([&] { return w.f.navigations.back().page == AppPagesEnum::allSales; }));
    const auto sales = w.f.navigations.back().argument.value<AllSalesPageArgument>();
    EXPECT_EQ(sales.userShopId, QString("s-1"));
    EXPECT_EQ(sales.tab, std::nullopt);
}
