// The bulk repayment from the debts page: the picker of customers who owe, read page by page from
// the fake back office over loopback, and the repayment of every debt of the picked customer.

#include <QScrollArea>
#include <QScrollBar>

#include "debts_page_window.h"
#include "shared/presentation/components/customer/customer_search.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::test {
namespace {

using namespace debts_page;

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
    w.f.api.server.route("GET", QStringLiteral("/v1/customers-list"), [total](const SeenRequest& r) {
        const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
        Json customers = Json::array();
        for (int i = (page - 1) * 10 + 1; i <= std::min(total, page * 10); ++i) customers.push_back(debtor(i));
        return FakeReply::json({{"count", total}, {"customers", customers}});
    });
}

std::vector<SeenRequest> listRequests(PageWindow& w) { return w.f.api.server.requests(QStringLiteral("/v1/customers-list")); }

MassRedemptionSheet* openPicker(PageWindow& w) {
    // The button waits for the user's permissions.
    if (!waitUntil([&] { return w.page->bulkButton()->isEnabled(); })) return nullptr;
    press(w.page->bulkButton());
    return w.sheet<MassRedemptionSheet>();
}

QStringList suggestedIds(MassRedemptionSheet* sheet) {
    QStringList ids;
    if (!sheet->search()->search()->box() || !sheet->search()->search()->isOpen()) return ids;
    for (auto* row : sheet->search()->search()->box()->findChildren<QWidget*>(QStringLiteral("CustomerSearchRow")))
        ids << row->property("customerId").toString();
    return ids;
}

void scrollToEnd(MassRedemptionSheet* sheet) {
    auto* bar = sheet->search()->search()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
}

TEST(BulkRepayment, thePickerListsTheCustomersWhoOwePageByPageUntilAllAreThere) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    serveDebtors(w, 15);
    auto* sheet = openPicker(w);
    ASSERT_NE(sheet, nullptr);
    // Opening asks for the first page of everyone who owes.
    ASSERT_TRUE(waitUntil([&] { return suggestedIds(sheet).size() == 10; }));
    ASSERT_EQ(listRequests(w).size(), 1U);
    const auto first = listRequests(w).front().query;
    EXPECT_EQ(first.queryItemValue(QStringLiteral("has_debt")), QStringLiteral("true"));
    EXPECT_EQ(first.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(first.queryItemValue(QStringLiteral("limit")), QStringLiteral("10"));
    EXPECT_TRUE(first.hasQueryItem(QStringLiteral("search")));
    EXPECT_FALSE(sheet->repayButton()->isEnabled());
    scrollToEnd(sheet);
    ASSERT_TRUE(waitUntil([&] { return suggestedIds(sheet).size() == 15; }));
    EXPECT_EQ(listRequests(w).back().query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
    // All 15 are there: the end of the list asks for nothing more.
    scrollToEnd(sheet);
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    EXPECT_EQ(listRequests(w).size(), 2U);
    // The typed text goes out as the search, from the first page again.
    QTest::keyClicks(sheet->search()->field()->lineEdit(), QStringLiteral("No 1"));
    ASSERT_TRUE(waitUntil([&] { return listRequests(w).back().query.queryItemValue(QStringLiteral("search")) == QStringLiteral("No 1"); }));
    EXPECT_EQ(listRequests(w).back().query.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
}

TEST(BulkRepayment, aPickedCustomerShowsTheDebtAndEnablesTheRepayment) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    serveDebtors(w, 3);
    auto* sheet = openPicker(w);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return suggestedIds(sheet).size() == 3; }));
    // A customer without phone numbers has an empty second line.
    sheet->search()->select(CustomerEntity{.id = QStringLiteral("cu-2")});
    ASSERT_TRUE(waitUntil([&] { return sheet->findChild<QWidget*>(QStringLiteral("clientTotalDebtCard")) != nullptr; }));
    ASSERT_TRUE(sheet->controller().state().picked);
    EXPECT_EQ(sheet->controller().state().picked->debtAmount, Num(2000));
    EXPECT_TRUE(sheet->controller().state().picked->phoneNumbers.isEmpty());
    QStringList texts;
    for (auto* l : sheet->findChild<QWidget*>(QStringLiteral("clientTotalDebtCard"))->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Client No 2")));
    EXPECT_TRUE(texts.contains(l10n("DEBT_AMOUNT") + QStringLiteral(": 2 000 UZS")));
    EXPECT_TRUE(sheet->repayButton()->isEnabled());
    // Clearing the field takes the pick back.
    sheet->search()->clear();
    ASSERT_TRUE(waitUntil([&] { return !sheet->repayButton()->isEnabled(); }));
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("clientTotalDebtCard")), nullptr);
}

TEST(BulkRepayment, nobodyOwingShowsTheEmptyBoxAndAFailedPageSaysSoOnce) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    w.f.api.server.json("GET", QStringLiteral("/v1/customers-list"), {{"count", 0}, {"customers", Json::array()}});
    auto* sheet = openPicker(w);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->controller().state().noneFound; }));
    ASSERT_TRUE(waitUntil([&] { return sheet->findChild<EmptyCart*>() != nullptr; }));
    EXPECT_FALSE(sheet->repayButton()->isEnabled());
    // The back office fails: the cashier is told, nothing is picked.
    w.f.api.server.json("GET", QStringLiteral("/v1/customers-list"), {{"message", "internal"}}, 500);
    QTest::keyClicks(sheet->search()->field()->lineEdit(), QStringLiteral("a"));
    ASSERT_TRUE(waitUntil([&] { return sheet->search()->lastSearchFailed(); }));
    ASSERT_TRUE(waitUntil([&] {
        for (auto* bar : w.window->findChildren<AppFlashBar*>())
            if (bar->findChildren<QLabel*>().size() && bar->isVisible()) return true;
        return false;
    }));
    QStringList shown;
    for (auto* bar : w.window->findChildren<AppFlashBar*>())
        for (auto* l : bar->findChildren<QLabel*>()) shown << l->text();
    EXPECT_TRUE(shown.join(u'|').contains(l10n("DEBT_CLIENTS_LOAD_FAILED").section(QStringLiteral("{error}"), 0, 0))) << shown.join(u'|').toStdString();
    EXPECT_FALSE(sheet->controller().state().picked);
    EXPECT_FALSE(sheet->repayButton()->isEnabled());
}

TEST(BulkRepayment, everyDebtOfThePickedCustomerIsRepaidInCashAndBothSheetsClose) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    w.f.api.server.json("GET", QStringLiteral("/v1/customers-list"),
                        {{"count", 1}, {"customers", Json::array({{{"id", "cu-1"}, {"first_name", "Dilnoza"}, {"last_name", "Karimova"},
                                                                    {"phone_numbers", Json::array({"+998901234567"})}, {"debt_amount", 150000}}})}});
    w.f.api.server.json("GET", QStringLiteral("/v1/customer-debt/cu-1"),
                        {{"total_unpaid_debts_count", 1}, {"total_active_debt_amount", 150000}, {"last_debt_amount", 150000},
                         {"last_repayment_date", "2026-12-25"}});
    int posts = 0;
    w.f.api.server.route("POST", QStringLiteral("/v1/bulk-repay-debts"), [&](const SeenRequest&) {
        ++posts;
        return FakeReply::json({{"message", "ok"}});
    });
    w.f.api.server.json("GET", QStringLiteral("/v1/debt"), {{"data", Json::array({apiDebt("debt-1", 150000, 150000)})}, {"count", 1}});
    auto* picker = openPicker(w);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return suggestedIds(picker) == QStringList{QStringLiteral("cu-1")}; }));
    press(picker->search()->search()->box()->findChild<QWidget*>(QStringLiteral("CustomerSearchRow")));
    ASSERT_TRUE(waitUntil([&] { return picker->repayButton()->isEnabled(); }));
    press(picker->repayButton());
    auto* pay = w.sheet<PaymentForDebtSheet>();
    ASSERT_TRUE(waitUntil([&] { return pay->typeTile(QStringLiteral("Cash")) && pay->controller().state().customerDebtStatistics; }));
    press(pay->typeTile(QStringLiteral("Cash")));
    ASSERT_TRUE(waitUntil([&] { return pay->payButton()->isEnabled(); }));
    press(pay->payButton());
    ASSERT_TRUE(waitUntil([&] { return w.window->findChild<PaymentForDebtSheet*>() == nullptr && w.window->findChild<MassRedemptionSheet*>() == nullptr; }));
    EXPECT_EQ(posts, 1);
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
        ASSERT_TRUE(waitUntil([&] { return w.page->bulkButton()->isEnabled(); }));
        press(w.page->bulkButton());
        ASSERT_TRUE(waitUntil([&] { return anywhere<CommonAlertDialog>(QStringLiteral("debtOfflineDialog")) != nullptr; }));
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
