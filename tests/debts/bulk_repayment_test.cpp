// The bulk repayment from the debts page: the picker of customers who owe, read page by page from
// the fake back office over loopback as its list is scrolled, and the repayment of every debt of
// the customer whose card is tapped.

#include <QScrollArea>
#include <QScrollBar>

#include <deque>

#include "core/async/completer.h"
#include "debts_page_window.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::test {
namespace {

using namespace debts_page;

// Everything shown on a card follows from the index, so tests can write the expected texts by
// hand: debtor 1 is cu-1, owes 1000 and has the phone +998900000001, the index padded with zeros
// to seven digits. Debtor 2 alone gets an empty phone array, which covers a customer without a
// phone.
Json debtor(int i) {
    Json phones = i == 2 ? Json::array() : Json::array({QStringLiteral("+99890%1").arg(i, 7, 10, QLatin1Char('0')).toStdString()});
    return {{"id", QStringLiteral("cu-%1").arg(i).toStdString()},
            {"first_name", "Client"},
            {"last_name", QStringLiteral("No %1").arg(i).toStdString()},
            {"phone_numbers", phones},
            {"debt_amount", 1000 * i}};
}

// Serves `total` customers who owe, 10 a page, as the back office numbers its pages.
void serveDebtors(PageWindow& w, int total) {
    // The total is captured by value because the handler runs long after this function has
    // returned. The page size is fixed at ten here; the limit in the query is not read, so a test
    // that cares about it has to check the recorded request.
    w.f.api.server.route("GET", QStringLiteral("/v1/customers-list"), [total](const SeenRequest& r) {
        const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
        Json customers = Json::array();
        // Page numbers start at 1. With 15 customers, page 1 gives 1 to 10, page 2 gives 11 to 15,
        // and page 3 would start at 21, past the end, and give an empty array.
        for (int i = (page - 1) * 10 + 1; i <= std::min(total, page * 10); ++i) customers.push_back(debtor(i));
        // The count is the number of all who owe, not of those on this page. It is the same on
        // each page, so the reader can tell 10 of 15 from a finished list.
        return FakeReply::json({{"count", total}, {"customers", customers}});
    });
}

std::vector<SeenRequest> listRequests(PageWindow& w) { return w.f.api.server.requests(QStringLiteral("/v1/customers-list")); }

// Returns null when the button does not become enabled in time, so callers assert on the result
// before they use the sheet.
MassRedemptionSheet* openPicker(PageWindow& w) {
    // The button waits for the user's permissions.
    if (!waitUntil([&] { return w.page->bulkButton()->isEnabled(); })) return nullptr;
    press(w.page->bulkButton());
    return w.sheet<MassRedemptionSheet>();
}

// Reads the ids in the order of the sheet's cards, so a comparison with a full list checks the
// order as well as the number.
QStringList cardIds(MassRedemptionSheet* sheet) {
    QStringList ids;
    for (auto* card : sheet->cards()) ids << card->property("customerId").toString();
    return ids;
}

// Gives null when no card carries the id. Callers first wait until cardIds lists the customer,
// then look the card up.
WidgetButton* cardOf(MassRedemptionSheet* sheet, const QString& id) {
    for (auto* card : sheet->cards())
        if (card->property("customerId").toString() == id) return card;
    return nullptr;
}

// Moves the bar as a user's scroll would. A bar already at its maximum does not change its value
// and so signals nothing, which is why callers let the layout settle first.
void scrollToEnd(MassRedemptionSheet* sheet) {
    auto* bar = sheet->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
}

TEST(BulkRepayment, thePickerListsTheCustomersWhoOwePageByPageAsTheListIsScrolled) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    serveDebtors(w, 15);
    auto* sheet = openPicker(w);
    ASSERT_NE(sheet, nullptr);
    // Opening asks for the first page of everyone who owes.
    ASSERT_TRUE(waitUntil([&] { return cardIds(sheet).size() == 10; }));
    // Ten cards and one request together show that the second page was not fetched ahead of the
    // scroll.
    ASSERT_EQ(listRequests(w).size(), 1U);
    const auto first = listRequests(w).front().query;
    EXPECT_EQ(first.queryItemValue(QStringLiteral("has_debt")), QStringLiteral("true"));
    EXPECT_EQ(first.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(first.queryItemValue(QStringLiteral("limit")), QStringLiteral("10"));
    // Only the presence of the key is checked: the search is sent even though nothing has been
    // typed.
    EXPECT_TRUE(first.hasQueryItem(QStringLiteral("search")));
    EXPECT_FALSE(sheet->controller().state().hasReachedMax);
    w.settle();
    // The bar has a range only after the cards are laid out. With a maximum of 0 the scroll below
    // would move nothing, and the wait for 15 cards would fail without showing why.
    ASSERT_GT(sheet->list()->verticalScrollBar()->maximum(), 0) << "ten cards fill more than the list";
    scrollToEnd(sheet);
    ASSERT_TRUE(waitUntil([&] { return cardIds(sheet).size() == 15; }));
    EXPECT_EQ(listRequests(w).back().query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
    EXPECT_EQ(cardIds(sheet).front(), QStringLiteral("cu-1"));
    EXPECT_EQ(cardIds(sheet).back(), QStringLiteral("cu-15"));
    EXPECT_TRUE(sheet->controller().state().hasReachedMax);
    // All 15 are there: the end of the list asks for nothing more.
    w.settle();
    scrollToEnd(sheet);
    // A request that must not come cannot be waited for, so the event loop runs for about 100 ms
    // to let a wrong one reach the server before the count is checked.
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    EXPECT_EQ(listRequests(w).size(), 2U);
    // Each typed letter asks for the first page of the text as typed.
    QTest::keyClicks(sheet->searchField()->lineEdit(), QStringLiteral("ab"));
    // Two requests came from opening and scrolling, so the letters make numbers three and four, at
    // indexes 2 and 3. The wait ends at the fourth; the pause after it would let a fifth show up.
    ASSERT_TRUE(waitUntil([&] { return listRequests(w).size() == 4U; }));
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    const auto asked = listRequests(w);
    ASSERT_EQ(asked.size(), 4U);
    EXPECT_EQ(asked[2].query.queryItemValue(QStringLiteral("search")), QStringLiteral("a"));
    EXPECT_EQ(asked[3].query.queryItemValue(QStringLiteral("search")), QStringLiteral("ab"));
    EXPECT_EQ(asked[3].query.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
}

// In a window tall enough for a page with room to spare there is nothing to scroll: the next pages
// come until the list fills it or every customer is there.
TEST(BulkRepayment, aListShorterThanTheWindowAsksForTheNextPageItself) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w(QSize(1366, 2000));
    serveDebtors(w, 15);
    auto* sheet = openPicker(w);
    ASSERT_NE(sheet, nullptr);
    // Nothing scrolls in this test, so cards 11 to 15 can only come from a request the picker made
    // by itself.
    ASSERT_TRUE(waitUntil([&] { return cardIds(sheet).size() == 15; }));
    EXPECT_TRUE(sheet->controller().state().hasReachedMax);
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    ASSERT_EQ(listRequests(w).size(), 2U);
    EXPECT_EQ(listRequests(w).back().query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
}

TEST(BulkRepayment, aCardShowsTheNameTheFirstPhoneAndTheDebt) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    serveDebtors(w, 3);
    auto* sheet = openPicker(w);
    ASSERT_NE(sheet, nullptr);
    // The whole list is compared, not its size, so the cards must also stand in the order served.
    ASSERT_TRUE(waitUntil([&] { return cardIds(sheet) == QStringList{"cu-1", "cu-2", "cu-3"}; }));
    EXPECT_TRUE(sheet->controller().state().hasReachedMax);
    const auto textsOf = [&](const QString& id) {
        QStringList texts;
        for (auto* l : cardOf(sheet, id)->findChildren<QLabel*>())
            if (l->pixmap().isNull()) texts << l->text();
        return texts;
    };
    EXPECT_EQ(textsOf(QStringLiteral("cu-1")), (QStringList{"Client No 1", "+998900000001", l10n("DEBT_AMOUNT") + ": 1 000 UZS"}));
    // Without phone numbers the second line is empty.
    EXPECT_EQ(textsOf(QStringLiteral("cu-2")), (QStringList{"Client No 2", "", l10n("DEBT_AMOUNT") + ": 2 000 UZS"}));
}

// The same route is given three answers in turn: nobody, three customers, then status 500. Each
// typed letter makes the picker ask again and so meet the answer set just before it.
TEST(BulkRepayment, nobodyOwingShowsTheEmptyBoxAndAFailedPageSaysSoOnceAndKeepsTheList) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    w.f.api.server.json("GET", QStringLiteral("/v1/customers-list"), {{"count", 0}, {"customers", Json::array()}});
    auto* sheet = openPicker(w);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->controller().state().hasReachedMax; }));
    auto* nobody = sheet->findChild<EmptyCart*>(QStringLiteral("debtBulkNobody"));
    ASSERT_TRUE(waitUntil([&] { return nobody->isVisible(); }));
    EXPECT_TRUE(cardIds(sheet).isEmpty());
    // The back office fails: the cashier is told once, and the list stays as it was.
    serveDebtors(w, 3);
    QTest::keyClicks(sheet->searchField()->lineEdit(), QStringLiteral("C"));
    ASSERT_TRUE(waitUntil([&] { return cardIds(sheet).size() == 3; }));
    w.f.api.server.json("GET", QStringLiteral("/v1/customers-list"), {{"message", "internal"}}, 500);
    QTest::keyClicks(sheet->searchField()->lineEdit(), QStringLiteral("l"));
    QStringList shown;
    ASSERT_TRUE(waitUntil([&] {
        // Cleared on each try, so the texts checked afterwards come from one look at the bars and
        // not from several added together.
        shown.clear();
        for (auto* bar : w.window->findChildren<AppFlashBar*>())
            if (bar->isVisible())
                for (auto* l : bar->findChildren<QLabel*>()) shown << l->text();
        return !shown.isEmpty();
    }));
    // The message has a placeholder for the error. Only the text before it is compared, so the
    // check does not depend on how the error is worded.
    EXPECT_TRUE(shown.join(u'|').contains(l10n("DEBT_CLIENTS_LOAD_FAILED").section(QStringLiteral("{error}"), 0, 0))) << shown.join(u'|').toStdString();
    // The notice may appear before the loading flag falls, so the list and the cover are checked
    // only after the flag is down.
    ASSERT_TRUE(waitUntil([&] { return !sheet->controller().state().isLoading; }));
    EXPECT_EQ(cardIds(sheet).size(), 3);
    EXPECT_FALSE(sheet->loadingOverlay()->layer()->isVisible());
}

// Answers the customer pages when the test says so.
struct HeldDebtors final : ForwardingDebtRepository {
    using ForwardingDebtRepository::ForwardingDebtRepository;
    struct Call {
        int page;
        QString search;
        Completer<CustomersWithDebtPage> answer;
    };
    // Calls stand in the order they were made, so the index names the request. Adding to the end
    // of a deque leaves earlier elements where they are, so an answer still being waited for does
    // not move when a new call arrives.
    std::deque<Call> calls;
    // Records the request and returns a task that stays unfinished until the test completes that
    // call's answer. This lets a test answer requests in any order.
    QCoro::Task<CustomersWithDebtPage> getCustomersWithDebtList(int page, QString search) override {
        calls.push_back({page, search, {}});
        return calls.back().answer.future();
    }
};

// The count is given apart from the ids, so a page with one customer can claim 11 in all and leave
// further pages to ask for.
CustomersWithDebtPage pageOf(std::initializer_list<const char*> ids, int count) {
    CustomersWithDebtPage out;
    out.count = count;
    for (const char* id : ids) out.customers.push_back(CustomerWithDebtEntity{.id = QString::fromLatin1(id)});
    return out;
}

// A customer without an id shows as an empty string and is not skipped, so the length still
// matches the state.
QStringList idsIn(const CustomersWithDebtState& state) {
    QStringList ids;
    for (const auto& c : state.customers) ids << c.id.value_or(QString());
    return ids;
}

TEST(BulkRepayment, onlyTheNewestRequestsAnswerIsShown) {
    DebtsFixture f;
    auto repository = std::make_shared<HeldDebtors>(f.repo);
    CustomersWithDebtCubit cubit(repository);
    // The fetch runs up to the repository call as soon as it is made, without being awaited. Both
    // requests are therefore open at once, which the count of two calls confirms.
    auto older = cubit.fetchCustomersList(QStringLiteral("a"));
    auto newer = cubit.fetchCustomersList(QStringLiteral("ab"));
    ASSERT_EQ(repository->calls.size(), 2U);
    EXPECT_TRUE(cubit.state().isLoading);
    // No further page while a first one is being read.
    auto dropped = cubit.fetchCustomersList(QStringLiteral("ab"), true);
    EXPECT_EQ(repository->calls.size(), 2U);
    repository->calls[1].answer.complete(pageOf({"cu-ab"}, 11));
    runSync(std::move(newer));
    // Were this late answer applied, the list would turn into cu-a1 and cu-a2.
    repository->calls[0].answer.complete(pageOf({"cu-a1", "cu-a2"}, 2));
    runSync(std::move(older));
    // This fetch never reached the repository, so no answer is owed to it; it must finish by
    // itself or this line would not return.
    runSync(std::move(dropped));
    EXPECT_EQ(idsIn(cubit.state()), QStringList{"cu-ab"}) << "the older search's late answer is dropped";
    EXPECT_FALSE(cubit.state().isLoading);
    // A further page adds to the list; a first page asked for meanwhile makes its answer stale.
    auto further = cubit.fetchCustomersList(QStringLiteral("ab"), true);
    ASSERT_EQ(repository->calls.size(), 3U);
    // The list for "ab" holds 1 of 11 after page 1, so the further request asks for page 2.
    EXPECT_EQ(repository->calls[2].page, 2);
    EXPECT_TRUE(cubit.state().isPaginating);
    // Unlike the further page dropped earlier, a first page is sent even while another read is
    // open; it becomes calls[3].
    auto again = cubit.fetchCustomersList(QStringLiteral("abc"));
    repository->calls[2].answer.complete(pageOf({"cu-ab2"}, 11));
    runSync(std::move(further));
    EXPECT_EQ(idsIn(cubit.state()), QStringList{"cu-ab"});
    repository->calls[3].answer.complete(pageOf({"cu-abc"}, 1));
    runSync(std::move(again));
    EXPECT_EQ(idsIn(cubit.state()), QStringList{"cu-abc"});
    EXPECT_TRUE(cubit.state().hasReachedMax);
    // The flag was raised by the further page whose answer went stale. It must be down all the
    // same once the new first page is in.
    EXPECT_FALSE(cubit.state().isPaginating);
    EXPECT_EQ(cubit.state().page, 1);
}

TEST(BulkRepayment, tappingACustomerRepaysEveryDebtInCashAndBothSheetsClose) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    w.f.api.server.json("GET", QStringLiteral("/v1/customers-list"),
                        {{"count", 1}, {"customers", Json::array({{{"id", "cu-1"}, {"first_name", "Dilnoza"}, {"last_name", "Karimova"},
                                                                    {"phone_numbers", Json::array({"+998901234567"})}, {"debt_amount", 150000}}})}});
    w.f.api.server.json("GET", QStringLiteral("/v1/customer-debt/cu-1"),
                        {{"total_unpaid_debts_count", 1}, {"total_active_debt_amount", 150000}, {"last_debt_amount", 150000},
                         {"last_repayment_date", "2026-12-25"}});
    // Counts the repayments sent, so a second POST for the same press would be noticed.
    int posts = 0;
    w.f.api.server.route("POST", QStringLiteral("/v1/bulk-repay-debts"), [&](const SeenRequest&) {
        ++posts;
        return FakeReply::json({{"message", "ok"}});
    });
    // The last argument is the repaid sum, equal to the debt. The final wait succeeds only when
    // the page has taken in this answer.
    w.f.api.server.json("GET", QStringLiteral("/v1/debt"), {{"data", Json::array({apiDebt("debt-1", 150000, 150000)})}, {"count", 1}});
    auto* picker = openPicker(w);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return cardIds(picker) == QStringList{QStringLiteral("cu-1")}; }));
    // Closing the repayment without paying leaves the picker open.
    press(cardOf(picker, QStringLiteral("cu-1")));
    auto* unpaid = w.sheet<PaymentForDebtSheet>();
    ASSERT_NE(unpaid, nullptr);
    // The closed sheet may be deleted while the test waits. The guarded pointer then turns null,
    // so the wait accepts a sheet that is hidden or gone.
    QPointer<PaymentForDebtSheet> gone(unpaid);
    ModalSheet::of(unpaid)->close();
    ASSERT_TRUE(waitUntil([&] { return !gone || !gone->isVisible(); }));
    // A few turns of the event loop let any close passed on to the picker take effect before the
    // picker is looked for.
    for (int i = 0; i < 3; ++i) QTest::qWait(0);
    ASSERT_NE(w.window->findChild<MassRedemptionSheet*>(), nullptr);
    press(cardOf(picker, QStringLiteral("cu-1")));
    auto* pay = w.sheet<PaymentForDebtSheet>();
    // The tile takes the press once the sheet has drawn the customer's debts (until then the sheet
    // lies under its cover and a press is lost).
    ASSERT_TRUE(waitUntil([&] {
        return pay->controller().state().customerDebtStatistics && pay->typeTile(QStringLiteral("Cash")) &&
               pay->typeTile(QStringLiteral("Cash"))->isEnabled();
    }));
    press(pay->typeTile(QStringLiteral("Cash")));
    // No amount is typed: choosing Cash is enough to enable the button, and the body checked below
    // carries the whole 150000.
    ASSERT_TRUE(waitUntil([&] { return pay->payButton()->isEnabled(); }));
    press(pay->payButton());
    ASSERT_TRUE(waitUntil([&] { return w.window->findChild<PaymentForDebtSheet*>() == nullptr && w.window->findChild<MassRedemptionSheet*>() == nullptr; }));
    EXPECT_EQ(posts, 1);
    // The whole body is compared, so an extra or missing field fails as well as a wrong amount.
    EXPECT_EQ(w.f.api.server.requests(QStringLiteral("/v1/bulk-repay-debts")).front().json(),
              (Json{{"customer_id", "cu-1"}, {"payments", Json::array({{{"amount", 150000}, {"company_payment_type_id", "cpt-cash"}}})}}));
    // The page reads the store again: the debt is repaid.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& d : w.bloc->state().debtsGroups)
            if (d.id == QStringLiteral("debt-1")) return d.paidAmount == Num(150000);
        return false;
    }));
}

TEST(BulkRepayment, offlineOrWithoutThePermissionThePickerDoesNotOpen) {
    Localization::initialize(QStringLiteral("en"));
    {
        PageWindow w;
        w.online = false;
        // Being offline does not disable the button; the refusal comes as a dialog after the
        // press, and no customers are requested.
        ASSERT_TRUE(waitUntil([&] { return w.page->bulkButton()->isEnabled(); }));
        press(w.page->bulkButton());
        ASSERT_TRUE(waitUntil([&] { return anywhere<CommonAlertDialog>(QStringLiteral("ActionRequiresInternetConnectionDialog")) != nullptr; }));
        EXPECT_EQ(w.window->findChild<MassRedemptionSheet*>(), nullptr);
        EXPECT_EQ(w.f.api.server.hits(QStringLiteral("/v1/customers-list")), 0);
    }
    PageWindow w(smallWindow, false);
    // The permissions come with the filter's choices.
    ASSERT_TRUE(waitUntil([&] { return !w.bloc->state().choices.paymentTypes.empty(); }));
    QTest::qWait(0);
    EXPECT_FALSE(w.page->bulkButton()->isEnabled());
}

}  // namespace
}  // namespace marvo::test
