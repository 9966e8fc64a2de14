// The debt details sheet over the debts page, a real SQLite file and the fake back office: what it
// shows of a debt, where its sale link leads, and that it follows a repayment made from it; the
// counters and statuses of part-repaid debts; the repayment sheet's limit and its shop.

#include <QImage>
#include <QTimeZone>
#include <QVariantAnimation>

#include "debts_page_window.h"

namespace marvo::test {
namespace {

using namespace debts_page;

QStringList visibleTexts(QWidget* root) {
    QStringList out;
    for (auto* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root) && !l->text().isEmpty()) out << l->text();
    return out;
}

// The value shown under `title` in the details (the label after the title within its card).
QString valueUnder(QWidget* root, const QString& title) {
    for (auto* l : root->findChildren<QLabel*>()) {
        if (l->text() != title || !l->isVisibleTo(root)) continue;
        QStringList texts;
        for (auto* shown : l->parentWidget()->findChildren<QLabel*>())
            if (shown != l && shown->isVisibleTo(root) && !shown->text().isEmpty()) texts << shown->text();
        return texts.join(u' ');
    }
    return QStringLiteral("<no %1>").arg(title);
}

QStringList amountTiles(QWidget* root) {
    QStringList out;
    for (auto* tile : root->findChildren<QWidget*>(QStringLiteral("debtAmountTile")))
        if (tile->isVisibleTo(root)) out << visibleTexts(tile).join(u':');
    return out;
}

QStringList flashBars(PageWindow& w) {
    QStringList shown;
    for (auto* bar : w.window->findChildren<AppFlashBar*>())
        if (bar->isVisible()) shown << bar->message();
    return shown;
}

// Bobur's debt: 80 000 due on 10 December, 30 000 repaid in cash and by card.
Json bobursDebt(Json paid) {
    auto debt = apiDebt("debt-2", 80000, paid);
    debt["customer"] = {{"id", "cu-2"}, {"name", "Bobur Aliyev"}, {"first_name", "Bobur"}, {"last_name", "Aliyev"}};
    debt["external_id"] = "1002";
    debt["order_number"] = "S-77";
    debt["repayment_date"] = "2026-12-10";
    debt["created_at"] = "2026-12-12T09:00:00.000Z";
    debt["status"] = "overdue";
    debt["comment"] = "";
    return debt;
}

TEST(DebtDetailsSheet, showsWhoOwesHowMuchUntilWhenAndItsParticularsAndTheSaleLinkOpensTheHistory) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    w.f.api.server.json("GET", QStringLiteral("/v1/debt/debt-2"), bobursDebt(30000));
    press(w.cardOf(QStringLiteral("Bobur Aliyev")));
    auto* details = w.sheet<DebtDetailsSheet>();
    ASSERT_TRUE(waitUntil([&] { return details->controller().state().getOrderStatus == Progress::success; }));
    ASSERT_TRUE(waitUntil([&] { return details->controller().state().clientDebt.orderNumber == QStringLiteral("S-77"); }));
    EXPECT_EQ(details->findChild<QLabel*>(QStringLiteral("debtDetailsCustomer"))->text(), QStringLiteral("Bobur Aliyev"));
    EXPECT_EQ(details->findChild<QLabel*>(QStringLiteral("debtDetailsAmountUntil"))->text(), QStringLiteral("80 000 UZS until 10.12.2026"));
    EXPECT_EQ(amountTiles(details), (QStringList{l10n("DEBT_AMOUNT") + QStringLiteral(":80 000 UZS"),
                                                 l10n("DEBT_REPAYMENTS_SUM") + QStringLiteral(":30 000 UZS"),
                                                 l10n("DEBT_REMAINING_BALANCE") + QStringLiteral(":50 000 UZS")}));
    press(details->particularsTab());
    const struct {
        const char* key;
        QString value;
    } rows[] = {
        {"DEBT_ID", QStringLiteral("#1002")},
        {"DEBT_CLIENT", QStringLiteral("Bobur Aliyev")},
        {"DEBT_SHOP", QStringLiteral("● Chilanzar")},
        {"DEBT_TRANSACTION", QStringLiteral("#S-77")},
        {"DEBT_ISSUE_DATE", QStringLiteral("12.12.2026 | 14:00:00")},  // Tashkent time
        {"DEBT_USER", QStringLiteral("Aziz")},
        {"DEBT_STATUS", l10n("DEBT_STATUS_OVERDUE")},
        {"DEBT_COMMENT", QStringLiteral("-")},
    };
    for (const auto& row : rows) EXPECT_EQ(valueUnder(details, l10n(QString::fromLatin1(row.key))), row.value) << row.key;
    QPointer<DebtDetailsSheet> gone(details);
    press(details->findChild<QWidget*>(QStringLiteral("debtDetailsSale")));
    ASSERT_TRUE(waitUntil([&] { return !gone || !gone->isVisible(); }));
    ASSERT_EQ(w.salesOpened.size(), 1U);
    AllSalesPageArgument expected;
    expected.userShopId = QStringLiteral("shop-1");
    expected.tab = 0;
    expected.search = QStringLiteral("S-77");
    expected.startDate = QDateTime(QDate(2026, 12, 12), QTime(9, 0), QTimeZone::utc());
    EXPECT_EQ(w.salesOpened.front(), expected) << toString(w.salesOpened.front()).toStdString();
}

TEST(DebtDetailsSheet, aRepaymentMadeFromTheDetailsIsShownInThemOnceTheSheetCloses) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    Json paid = 30000;
    w.f.api.server.route("GET", QStringLiteral("/v1/debt/debt-2"), [&](const SeenRequest&) { return FakeReply::json(bobursDebt(paid)); });
    w.f.api.server.route("POST", QStringLiteral("/v1/debt/debt-2"), [&](const SeenRequest& r) {
        paid = paid.get<double>() + r.json().at("amount").get<double>();
        return FakeReply::json({{"message", "ok"}});
    });
    press(w.cardOf(QStringLiteral("Bobur Aliyev")));
    auto* details = w.sheet<DebtDetailsSheet>();
    ASSERT_TRUE(waitUntil([&] { return details->controller().state().getOrderStatus == Progress::success && details->repayButton()->isEnabled(); }));
    QPointer<DebtDetailsSheet> held(details);
    press(details->repayButton());
    auto* pay = w.sheet<PaymentForDebtSheet>();
    ASSERT_TRUE(waitUntil([&] { return pay->typeTile(QStringLiteral("Cash")) && pay->typeTile(QStringLiteral("Cash"))->isEnabled(); }));
    press(pay->typeTile(QStringLiteral("Cash")));
    ASSERT_TRUE(waitUntil([&] { return pay->payButton()->isEnabled(); }));
    press(pay->payButton());
    ASSERT_TRUE(waitUntil([&] { return w.window->findChild<PaymentForDebtSheet*>() == nullptr; }));
    // The details stayed open under the repayment and read the debt again.
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->isVisible());
    ASSERT_TRUE(waitUntil([&] {
        return amountTiles(held).value(2) == l10n("DEBT_REMAINING_BALANCE") + QStringLiteral(":0 UZS");
    })) << amountTiles(held).join(u'|').toStdString();
    EXPECT_FALSE(held->repayButton()->isEnabled()) << "a repaid debt is not repaid again";
    // Going back from a repayment sheet without paying reads nothing again.
    w.f.api.server.json("GET", QStringLiteral("/v1/debt/debt-1"), apiDebt("debt-1", 150000, 0));
    ModalSheet::of(held)->close();
    ASSERT_TRUE(waitUntil([&] { return !held || !held->isVisible(); }));
    press(w.cardOf(QStringLiteral("Dilnoza Karimova")));
    details = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* s : w.window->findChildren<DebtDetailsSheet*>())
            if (s != held.data() && s->isVisible()) details = s;
        return details != nullptr;
    }));
    ASSERT_TRUE(waitUntil([&] { return details->controller().state().getOrderStatus == Progress::success && details->repayButton()->isEnabled(); }));
    const auto reads = w.f.api.server.hits(QStringLiteral("/v1/debt/debt-1"));
    press(details->repayButton());
    pay = w.sheet<PaymentForDebtSheet>();
    ASSERT_TRUE(waitUntil([&] { return pay->controller().state().debt.has_value(); }));
    const auto withSheet = w.f.api.server.hits(QStringLiteral("/v1/debt/debt-1"));
    EXPECT_EQ(withSheet, reads + 1) << "the repayment sheet reads the debt itself";
    QPointer<PaymentForDebtSheet> leaving(pay);
    // The sheet takes no input while it still loads.
    auto* back = pay->findChild<QWidget*>(QStringLiteral("debtPaymentBack"));
    ASSERT_TRUE(waitUntil([&] { return back && back->isVisible() && back->isEnabled(); }));
    press(back);
    ASSERT_TRUE(waitUntil([&] { return !leaving || !leaving->isVisible(); }));
    for (int i = 0; i < 5; ++i) QTest::qWait(0);
    EXPECT_EQ(w.f.api.server.hits(QStringLiteral("/v1/debt/debt-1")), withSheet);
    EXPECT_EQ(details->controller().state().getOrderStatus, Progress::success);
}

// A debt repaid in part and due next week: it is neither repaid nor overdue, so it is counted as
// not repaid, and the card and the details call it partly repaid although its status text (set
// when it was made) still says unpaid.
TEST(DebtsPage, aPartRepaidDebtIsCountedAsNotRepaidAndShownAsPartlyRepaid) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    auto partly = aDebt(QStringLiteral("debt-9"), 200000, 75000.0, QStringLiteral("2026-12-18T04:00:00.000Z"));
    partly.repaymentDate = QStringLiteral("2026-12-25");
    partly.status = QStringLiteral("unpaid");
    runSync(w.f.t.db->dao<ClientDebtDao>().clear());
    w.f.store({partly});
    w.bloc->add(GetClientDebtsWithFilterEvent{{}, std::nullopt, std::nullopt, 1, std::nullopt, true});
    QStringList texts;
    ASSERT_TRUE(waitUntil([&] {
        texts.clear();
        for (auto* label : w.window->findChildren<QLabel*>())
            if (label->text() == l10n("DEBT_DEBTORS_COUNT") && label->isVisible())
                for (auto* shown : label->parentWidget()->findChildren<QLabel*>()) texts << shown->text();
        return visibleCards(w) == 1 && texts.size() == 9 && texts[1] == QStringLiteral("1");
    })) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts.mid(3), (QStringList{l10n("DEBT_REPAID"), QStringLiteral("0 debts"), l10n("DEBT_NOT_REPAID"), QStringLiteral("1 debt"),
                                         l10n("DEBT_OVERDUE"), QStringLiteral("0 debts")}));
    EXPECT_EQ(shownStatusOf(w.bloc->state().debtsGroups.at(0)), ClientDebtStatus::partialPaid);
    w.f.api.server.json("GET", QStringLiteral("/v1/debt/debt-9"), apiDebt("debt-9", 200000, 75000));
    press(w.cards().front());
    auto* details = w.sheet<DebtDetailsSheet>();
    ASSERT_TRUE(waitUntil([&] { return details->controller().state().getOrderStatus == Progress::success; }));
    press(details->particularsTab());
    EXPECT_EQ(valueUnder(details, l10n("DEBT_STATUS")), l10n("DEBT_STATUS_PARTIALLY_REPAID"));
}

TEST(DebtsPage, typingMoreThanIsOwedSaysSoAndCutsTheAmountToIt) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    // The user's own shops do not name the current one; the shops of the company do (the window's
    // fixture stores Chilanzar).
    w.f.api.server.json("GET", QStringLiteral("/v1/debt/debt-1"), apiDebt("debt-1", 150000, 25000));
    // The list may draw its cards again while the debt loads: the card is looked up each time.
    const auto repay = [&]() -> QWidget* {
        auto* card = w.cardOf(QStringLiteral("Dilnoza Karimova"));
        return card ? card->findChild<QWidget*>(QStringLiteral("debtRepay")) : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return repay() && repay()->isEnabled(); }));
    press(repay());
    auto* sheet = w.sheet<PaymentForDebtSheet>();
    ASSERT_TRUE(waitUntil([&] { return sheet->typeTile(QStringLiteral("Cash")) && sheet->typeTile(QStringLiteral("Cash"))->isEnabled(); }));
    // 150 000 lent, 25 000 of it repaid on the back office: 125 000 owed.
    ASSERT_TRUE(waitUntil([&] { return sheet->controller().state().currentUser && sheet->controller().state().debt; }));
    ASSERT_EQ(sheet->controller().state().totalPrice, Num(125000));
    w.settle();
    EXPECT_EQ(valueUnder(sheet, l10n("DEBT_CURRENT_SHOP")), QStringLiteral("Chilanzar"));
    press(sheet->typeTile(QStringLiteral("Cash")));
    ASSERT_TRUE(waitUntil([&] { return sheet->amountField(QStringLiteral("Cash")) != nullptr; }));
    auto* cash = qobject_cast<QLineEdit*>(sheet->amountField(QStringLiteral("Cash")));
    cash->setFocus();
    cash->selectAll();
    QTest::keyClicks(cash, QStringLiteral("200000"));
    // At once, before the field is left: the limit and one notice of it.
    EXPECT_EQ(cash->text(), QStringLiteral("125 000"));
    ASSERT_TRUE(waitUntil([&] { return !flashBars(w).isEmpty(); }));
    EXPECT_EQ(flashBars(w), (QStringList{Localization::text(QStringLiteral("DEBT_AMOUNT_ABOVE_REMAINING"),
                                                            {{QStringLiteral("amount"), QStringLiteral("125 000 UZS")}})}));
    QTest::keyClick(cash, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sheet->controller().state().payAmount == Num(125000); }));
    EXPECT_EQ(qobject_cast<QLineEdit*>(sheet->amountField(QStringLiteral("Cash")))->text(), QStringLiteral("125 000"));
}

// The view switch mid-way: the knob shows one label, the same one it shows at rest, and no label
// of the track shows through it.
TEST(DebtsPage, theViewSwitchDrawsNoLabelOverAnotherWhileItMoves) {
    Localization::initialize(QStringLiteral("ru"));
    PageWindow w;
    auto* sw = w.page->viewSwitch();
    press(sw);
    auto* move = sw->findChild<QVariantAnimation*>();
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(waitUntil([&] { return move->state() == QAbstractAnimation::Running; }));
    move->pause();
    move->setEasingCurve(QEasingCurve::Linear);
    const auto knobAt = [&](int ms) {
        move->setCurrentTime(ms);
        const QRect knob = sw->knobRect().toAlignedRect().adjusted(2, 2, -2, -2);
        return sw->grab().toImage().copy(knob);
    };
    ASSERT_EQ(sw->width() % 10, 0) << "the knob stands on whole pixels at 60 % and 100 %";
    const QImage midway = knobAt(120);  // 60 % of the way
    const QImage atRest = knobAt(200);
    move->stop();
    EXPECT_EQ(midway, atRest);
}

}  // namespace
}  // namespace marvo::test
