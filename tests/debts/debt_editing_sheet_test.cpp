// The debt editing sheet driven as a cashier drives it: offline, for a sale still waiting for
// upload, the day, the seller and the comment change with the sale; leaving asks first.

#include "debts_page_window.h"
#include "shared/presentation/text_fields/search_option.h"

namespace marvo::test {
namespace {

using namespace debts_page;

struct OfflineEdit {
    PageWindow w;
    OfflineSale sale{w.f};
    DebtEditingSheet* sheet = nullptr;

    OfflineEdit() {
        UserSnapshot lola;
        lola.id = QStringLiteral("U2");
        lola.companyId = QStringLiteral("C1");
        lola.firstName = QStringLiteral("Lola");
        lola.lastName = QStringLiteral("Saidova");
        runSync(w.f.t.db->dao<UserDao>().put(lola));
        w.online = false;
        w.page->edit(offlineDebt(w.f));
        sheet = w.sheet<DebtEditingSheet>();
        waitUntil([&] { return sheet->controller().state().getDebtStatus == Progress::success && sheet->controller().state().users.size() == 2; });
    }
    QLineEdit* day() const { return sheet->dateField()->field()->lineEdit(); }
    void typeDay(const QString& text) {
        day()->selectAll();
        QTest::keyClick(day(), Qt::Key_Backspace);
        QTest::keyClicks(day(), text);
    }
};

TEST(DebtEditingSheet, offlineTheDaySellerAndCommentAreSavedWithTheSale) {
    Localization::initialize(QStringLiteral("en"));
    OfflineEdit e;
    ASSERT_NE(e.sheet, nullptr);
    EXPECT_TRUE(e.sheet->controller().state().offline);
    EXPECT_TRUE(e.sheet->sellerField()->isEnabled());
    e.typeDay(QStringLiteral("28.12.2026"));
    ASSERT_TRUE(waitUntil([&] { return e.sheet->controller().state().repaymentDate == QDate(2026, 12, 28); }));
    auto* seller = e.sheet->sellerField();
    seller->field()->lineEdit()->setFocus();
    QTest::keyClicks(seller->field()->lineEdit(), QStringLiteral("Lol"));
    QWidget* lola = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        if (!seller->search()->box()) return false;
        for (auto* l : seller->search()->box()->findChildren<QLabel*>())
            if (l->text().contains(QStringLiteral("Lola")) && l->isVisible()) lola = l;
        return lola != nullptr;
    }));
    press(lola);
    ASSERT_TRUE(waitUntil([&] { return e.sheet->controller().state().seller && e.sheet->controller().state().seller->id == QStringLiteral("U2"); }));
    auto* comment = e.sheet->commentField()->lineEdit();
    comment->selectAll();
    QTest::keyClicks(comment, QStringLiteral("pays on Friday"));
    press(e.sheet->saveButton());
    ASSERT_TRUE(waitUntil([&] { return e.w.window->findChild<DebtEditingSheet*>() == nullptr || !e.w.window->findChild<DebtEditingSheet*>()->isVisible(); }));
    const auto stored = e.w.f.stored(QStringLiteral("s1"));
    EXPECT_EQ(stored->comment, QStringLiteral("pays on Friday"));
    EXPECT_TRUE(stored->repaymentDate && stored->repaymentDate->startsWith(QStringLiteral("2026-12-2")));
    const auto order = runSync(e.w.f.t.db->dao<OrderDao>().get(QStringLiteral("order-s1")));
    ASSERT_TRUE(order && order->orderDetail);
    EXPECT_EQ(order->orderDetail->userId, QStringLiteral("U2"));
    EXPECT_EQ(e.w.f.api.server.requests(QStringLiteral("/v1/debt/s1")).size(), 0U);
}

TEST(DebtEditingSheet, aDayIsTakenOnlyWhenWholeAndWithinTheYearAhead) {
    Localization::initialize(QStringLiteral("en"));
    OfflineEdit e;
    const struct {
        const char* typed;
        std::optional<QDate> taken;
    } cases[] = {
        {"25.12", std::nullopt},                   // partly typed
        {"17.12.2026", std::nullopt},              // yesterday
        {"18.12.2026", QDate(2026, 12, 18)},       // today
        {"18.12.2027", QDate(2027, 12, 18)},       // 365 days ahead
        {"19.12.2027", std::nullopt},              // one day more
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto before = e.sheet->controller().state().repaymentDate;
        e.typeDay(QString::fromLatin1(c.typed));
        for (int i = 0; i < 3; ++i) QTest::qWait(0);
        EXPECT_EQ(e.sheet->controller().state().repaymentDate, c.taken ? c.taken : before);
    }
}

TEST(DebtEditingSheet, cancellingAsksFirstAndStayingKeepsTheEdits) {
    Localization::initialize(QStringLiteral("en"));
    OfflineEdit e;
    auto* comment = e.sheet->commentField()->lineEdit();
    QTest::keyClicks(comment, QStringLiteral(" later"));
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "leave" : "stay");
        press(e.sheet->cancelButton());
        CommonAlertDialog* question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = anywhere<CommonAlertDialog>(QStringLiteral("debtEditExitDialog"))) != nullptr; }));
        QPointer<QWidget> asked(question->window());
        press(leave ? static_cast<QWidget*>(question->confirmButton()) : static_cast<QWidget*>(question->cancelButton()));
        ASSERT_TRUE(waitUntil([&] { return !asked || !asked->isVisible(); }));
        for (int i = 0; i < 3; ++i) QTest::qWait(0);
        if (!leave) {
            EXPECT_TRUE(e.sheet->isVisible());
            EXPECT_EQ(comment->text(), QStringLiteral("till later"));
        }
    }
    ASSERT_TRUE(waitUntil([&] { return e.w.window->findChild<DebtEditingSheet*>() == nullptr || !e.w.window->findChild<DebtEditingSheet*>()->isVisible(); }));
    EXPECT_EQ(e.w.f.stored(QStringLiteral("s1"))->comment, QStringLiteral("till"));
}

}  // namespace
}  // namespace marvo::test
