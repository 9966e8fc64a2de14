// The sales history controller over a repository whose answers the test hands out: the query it
// builds from the state, the latest answer winning, a failed read keeping the page, and live
// refresh surviving stream errors.

#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/services/localization/localization.h"
#include "fake_sales_repository.h"
#include "features/sales_history/presentation/all_sales_bloc.h"
#include "support/fake_clock.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::sales_history;
using namespace marvo::test;

namespace {

// Built without a time zone, so it is local time. The rig passes it as the end of the range and
// six days earlier as the start, which is where the expected dates 2026-02-10 and 2026-02-16 come
// from.
const QDateTime opened(QDate(2026, 2, 16), QTime(15, 30));

// The bloc is built over the repository and the address of the clock, so both are declared before
// it: members are destroyed in reverse order, and the rig's own hold on the bloc goes first.
struct BlocRig {
    FakeSalesRepository repository;
    FakeClock clock{QDateTime(QDate(2026, 2, 16), QTime(10, 30), QTimeZone::utc())};
    std::shared_ptr<AllSalesBloc> bloc;
    explicit BlocRig(QString shop = QStringLiteral("S1"), std::optional<int> tab = std::nullopt) {
        bloc = std::make_shared<AllSalesBloc>(repository, std::move(shop), opened.addDays(-6), opened, &clock, tab);
    }
    // The order matters: the bloc is closed first, then reads the test left unanswered are
    // completed, and the events this queues run while the repository is still alive.
    ~BlocRig() {
        bloc->close();
        repository.answerTheRest();
        QCoreApplication::processEvents();
    }
    // The first permissions start the list and the statistics.
    void start(PermissionsBySlug permissions = {}) {
        repository.permissions.add(permissions);
        // A failed ASSERT returns from start() alone, so the calling test runs on after it; code
        // that indexes lists[0] relies on this wait having succeeded.
        ASSERT_TRUE(waitUntil([&] { return !repository.lists.empty() && !repository.stats.empty(); }));
    }
    [[nodiscard]] QStringList shown() const { return bloc->shownOrderIds(); }
};

}  // namespace

// Each case gets a fresh rig and the same filter, so the differences between the expected queries
// come only from the user's shop, the permissions and the tab.
TEST(AllSalesBloc, queryFollowsTheStatePermissionsAndTab) {
    struct Case {
        const char* name;
        QString userShop;
        PermissionsBySlug permissions;
        int tab;
        // nullopt means the query carries no such restriction, which the comparison keeps distinct
        // from an empty string.
        std::optional<QString> listShops;
        std::optional<QString> listStatus;
        QString listStart;
        // Only the sync error case overrides this default, because that tab drops the chosen range
        // at both ends.
        QString listEnd = QStringLiteral("2026-02-16");
    };
    // The filter chooses S2 and S3 every time, yet they reach the query only with the permission
    // for other shops; without it the query falls back to the user's own shop, or to no shop when
    // there is none. Tab 9 matches no known tab and so gives no status.
    const Case cases[] = {
        {"own shop only", QStringLiteral("S1"), {}, 0, QStringLiteral("S1"), QStringLiteral("all"), QStringLiteral("2026-02-10")},
        {"no shop of one's own", QString(), {}, 1, std::nullopt, QStringLiteral("offline"), QStringLiteral("2026-02-10")},
        {"every shop, some chosen", QStringLiteral("S1"), permissionsWith({otherShopsPermission}), 2,
         QStringLiteral("S2,S3"), QStringLiteral("deleted"), QStringLiteral("2026-02-10")},
        {"sync errors of every day", QStringLiteral("S1"), {}, 5, QStringLiteral("S1"), QStringLiteral("FAIL"),
         QStringLiteral("2000-01-01"), QStringLiteral("9999-12-31")},
        {"unknown tab", QStringLiteral("S1"), {}, 9, QStringLiteral("S1"), std::nullopt, QStringLiteral("2026-02-10")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlocRig rig(c.userShop, c.tab);
        FilterModel filter;
        filter.selectedShops = {Option{QStringLiteral("S2"), QStringLiteral("Two"), {}},
                                Option{QStringLiteral("S3"), QStringLiteral("Three"), {}}};
        filter.transactionType = TransactionType::nonEpos;
        filter.selectedCashier = Option{QStringLiteral("U2"), QStringLiteral("Ali"), {}};
        rig.start(c.permissions);
        rig.bloc->add(SetFilter{.filter = filter});
        // start() caused the first read of each kind and the filter causes the second, so at a
        // count of two back() is the query that carries the filter.
        ASSERT_TRUE(waitUntil([&] { return rig.repository.lists.size() == 2 && rig.repository.stats.size() == 2; }));
        const SalesQuery& list = rig.repository.lists.back().query;
        const SalesQuery& stats = rig.repository.stats.back().query;
        EXPECT_EQ(list.shopIds, c.listShops);
        EXPECT_EQ(list.status, c.listStatus);
        EXPECT_EQ(list.startDate, c.listStart);
        EXPECT_EQ(list.endDate, c.listEnd);
        EXPECT_EQ(list.transactionType, TransactionType::nonEpos);
        EXPECT_EQ(list.userId, QStringLiteral("U2"));
        // The statistics keep the chosen range and count every tab and both fiscal kinds.
        EXPECT_EQ(stats.shopIds, c.listShops);
        EXPECT_EQ(stats.startDate, QStringLiteral("2026-02-10"));
        EXPECT_EQ(stats.status, std::nullopt);
        EXPECT_EQ(stats.transactionType, std::nullopt);
    }
}

TEST(AllSalesBloc, setFilterPagingRules) {
    BlocRig rig;
    rig.start();
    rig.bloc->add(SetFilter{.page = 3});
    ASSERT_TRUE(waitUntil([&] { return rig.bloc->state().page == 3; }));
    EXPECT_EQ(rig.repository.stats.size(), 1u) << "paging does not recount the statistics";
    // The search is present though its text is empty, so it counts as a change: the page falls
    // from 3 to 1 and the statistics are read a second time.
    rig.bloc->add(SetFilter{.search = QString()});
    ASSERT_TRUE(waitUntil([&] { return rig.bloc->state().page == 1; }));
    EXPECT_EQ(rig.bloc->state().search, QString());
    ASSERT_TRUE(waitUntil([&] { return rig.repository.stats.size() == 2; }));
    // Moves off page 1 first, as otherwise the return to page 1 caused by the new limit could not
    // be seen.
    rig.bloc->add(SetFilter{.page = 2});
    rig.bloc->add(SetFilter{.limit = 50});
    ASSERT_TRUE(waitUntil([&] { return rig.bloc->state().limit == 50; }));
    EXPECT_EQ(rig.bloc->state().page, 1) << "a new page size starts at the first page";
    EXPECT_EQ(rig.bloc->state().search, QString()) << "an absent search keeps the search";
}

TEST(AllSalesBloc, onlyTheLatestAnswerIsShown) {
    BlocRig rig;
    rig.start();
    rig.bloc->add(SetFilter{.search = QStringLiteral("AB-2")});
    ASSERT_TRUE(waitUntil([&] { return rig.repository.lists.size() == 2; }));
    // The newer search answers first; the older one arrives later and must not replace it.
    rig.repository.lists[1].answer.complete(pageOf({QStringLiteral("NEW")}, 1));
    ASSERT_TRUE(waitUntil([&] { return rig.shown() == QStringList{QStringLiteral("NEW")}; }));
    rig.repository.lists[0].answer.complete(pageOf({QStringLiteral("OLD1"), QStringLiteral("OLD2")}, 2));
    // The condition is never true, so this simply lets the wait run out, giving the late answer
    // time to be handled before the checks that nothing changed.
    waitUntil([] { return false; }, 30);
    EXPECT_EQ(rig.shown(), QStringList{QStringLiteral("NEW")});
    EXPECT_EQ(rig.bloc->state().maxOrdersCount, 1);
    EXPECT_EQ(rig.bloc->state().getOrdersStatus, Progress::success);
}

TEST(AllSalesBloc, failedReadKeepsTheLastPageAndSaysSo) {
    Localization::initialize(QStringLiteral("en"));
    BlocRig rig;
    std::vector<QString> failures;
    auto effects = rig.bloc->listenEffects([&](const AllSalesEffect& e) {
        if (const auto* f = std::get_if<OrdersLoadFailed>(&e)) failures.push_back(f->message);
    });
    rig.start();
    // The total of 12 differs from the two orders on the page, so the later check can tell a kept
    // total from a reset one or from a count of the rows.
    rig.repository.lists[0].answer.complete(pageOf({QStringLiteral("A"), QStringLiteral("B")}, 12));
    ASSERT_TRUE(waitUntil([&] { return rig.bloc->state().getOrdersStatus == Progress::success; }));
    rig.bloc->add(SetFilter{.page = 2});
    ASSERT_TRUE(waitUntil([&] { return rig.repository.lists.size() == 2; }));
    rig.repository.lists[1].answer.completeError(std::runtime_error("disk I/O error"));
    ASSERT_TRUE(waitUntil([&] { return rig.bloc->state().getOrdersStatus == Progress::failure; }));
    EXPECT_EQ(rig.shown(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(rig.bloc->state().maxOrdersCount, 12) << "not \"0 orders\"";
    EXPECT_FALSE(rig.bloc->state().errorMessage.isEmpty());
    // The failure is reported twice, in the state and as a single effect; the effect has its own
    // wait because it need not have arrived when the state changes.
    ASSERT_TRUE(waitUntil([&] { return failures.size() == 1; }));
    // The next request starts afresh.
    rig.bloc->add(ReloadOrders{});
    // No one answers this third read, so the progress state lasts and the wait cannot miss it; the
    // rig's destructor completes the read.
    ASSERT_TRUE(waitUntil([&] { return rig.bloc->state().getOrdersStatus == Progress::inProgress; }));
}

TEST(AllSalesBloc, liveRefreshAndPermissionsOutliveStreamErrors) {
    BlocRig rig;
    rig.start();
    rig.repository.lists[0].answer.complete(pageOf({QStringLiteral("A"), QStringLiteral("B")}, 2));
    ASSERT_TRUE(waitUntil([&] { return rig.shown().size() == 2; }));
    // Calling an empty std::function throws, so the test stops here if the bloc has not handed
    // over its callback.
    ASSERT_TRUE(rig.repository.shownIds);
    EXPECT_EQ(rig.repository.shownIds(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    // Both errors go in ahead of any further value, so the update to AB-77 and the later
    // permissions can arrive only if each subscription outlived its error.
    rig.repository.shownOrders.addError(std::make_exception_ptr(std::runtime_error("re-read failed")));
    rig.repository.permissions.addError(std::make_exception_ptr(std::runtime_error("permissions failed")));
    rig.repository.shownOrders.add({orderWithId(QStringLiteral("B"), QStringLiteral("AB-77")),
                                    orderWithId(QStringLiteral("Z"), QStringLiteral("AB-99"))});
    ASSERT_TRUE(waitUntil([&] {
        // B is the second order of the first group, so index 1 is the row that the refresh
        // changes.
        const auto& orders = rig.bloc->state().ordersGroups.front().orders;
        return orders[1].orderNumber == QStringLiteral("AB-77");
    }));
    EXPECT_EQ(rig.shown(), (QStringList{QStringLiteral("A"), QStringLiteral("B")})) << "an order not shown stays out";
    rig.repository.permissions.add(permissionsWith({otherShopsPermission}));
    // start() sent an empty set, so a size of one proves that the second set arrived before the
    // reads are counted.
    ASSERT_TRUE(waitUntil([&] { return rig.bloc->state().permissions.size() == 1; }));
    EXPECT_EQ(rig.repository.lists.size(), 1u) << "later permissions do not reload the list";
}

// start() is not called: opening an order needs neither permissions nor a loaded list, and the id
// is passed on without being looked up among the shown orders.
TEST(AllSalesBloc, aPressedRowHandsItsOrderOn) {
    BlocRig rig;
    // Hides the file's date of the same name within this test.
    std::vector<QString> opened;
    auto effects = rig.bloc->listenEffects([&](const AllSalesEffect& e) {
        if (const auto* o = std::get_if<OrderOpened>(&e)) opened.push_back(o->orderId);
    });
    rig.bloc->add(OpenOrder{QStringLiteral("O-7")});
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("O-7")});
}
