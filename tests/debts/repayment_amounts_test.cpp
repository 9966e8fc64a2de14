// The amount a customer hands over to repay debt, typed into the repayment sheet's pre-filled
// field on the debts page, over the fake back office: for one debt and for all of a customer's
// debts at once.

#include "core/utils/extensions/parse_extensions.h"
#include "debts_page_window.h"
#include "features/debts/presentation/widgets/debt_cards.h"
#include "support/qt_printers.h"
#include "support/tendered_cash_cases.h"

namespace marvo::test {
namespace {

using namespace debts_page;

constexpr double owed = 150000;

// The error notices standing over the window.
QStringList errorNotices() {
    QStringList out;
    for (auto* top : QApplication::topLevelWidgets())
        for (auto* bar : top->findChildren<AppFlashBar*>())
            if (bar->isVisible() && bar->type() == FlashBarType::error) out << bar->message();
    return out;
}

// Dilnoza's debt of 150 000 on the back office, repaid alone or (bulk) as all of her debts.
struct RepaymentWindow {
    PageWindow w;
    bool bulk;
    std::vector<Json> posted;

    explicit RepaymentWindow(bool bulkMode) : bulk(bulkMode) {
        Localization::initialize(QStringLiteral("en"));
        w.f.api.server.route("GET", QStringLiteral("/v1/debt/debt-1"),
                             [](const SeenRequest&) { return FakeReply::json(apiDebt("debt-1", owed, 0)); });
        w.f.api.server.route("POST", QStringLiteral("/v1/debt/debt-1"), [this](const SeenRequest& r) {
            posted.push_back(r.json());
            return FakeReply::json({{"message", "ok"}});
        });
        w.f.api.server.json("GET", QStringLiteral("/v1/customers-list"),
                            {{"count", 1},
                             {"customers", Json::array({{{"id", "cu-1"}, {"first_name", "Dilnoza"}, {"last_name", "Karimova"},
                                                         {"phone_numbers", Json::array({"+998901234567"})}, {"debt_amount", owed}}})}});
        w.f.api.server.json("GET", QStringLiteral("/v1/customer-debt/cu-1"),
                            {{"total_unpaid_debts_count", 1}, {"total_active_debt_amount", owed}, {"last_debt_amount", owed},
                             {"last_repayment_date", "2026-12-25"}});
        w.f.api.server.route("POST", QStringLiteral("/v1/bulk-repay-debts"), [this](const SeenRequest& r) {
            posted.push_back(r.json());
            return FakeReply::json({{"message", "ok"}});
        });
        w.f.api.server.json("GET", QStringLiteral("/v1/debt"), {{"data", Json::array({apiDebt("debt-1", owed, 0)})}, {"count", 1}});
    }

    // The sheet, once its types can be chosen; the window is the active one, so the focus it
    // gives lands.
    PaymentForDebtSheet* open() {
        w.window->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == w.window.get(); }));
        if (bulk) {
            EXPECT_TRUE(waitUntil([&] { return w.page->bulkButton()->isEnabled(); }));
            press(w.page->bulkButton());
            auto* picker = w.sheet<MassRedemptionSheet>();
            EXPECT_TRUE(waitUntil([&] { return picker && picker->cards().size() == 1; }));
            if (!picker || picker->cards().size() != 1) return nullptr;
            press(picker->cards().front());
        } else {
            QWidget* repay = nullptr;
            EXPECT_TRUE(waitUntil([&] {
                auto* card = w.cardOf(QStringLiteral("Dilnoza Karimova"));
                repay = card ? card->findChild<QWidget*>(QStringLiteral("debtRepay")) : nullptr;
                return repay && repay->isEnabled();
            }));
            press(repay);
        }
        auto* sheet = w.sheet<PaymentForDebtSheet>();
        if (!sheet) return nullptr;
        EXPECT_TRUE(waitUntil([&] {
            const auto& s = sheet->controller().state();
            return (bulk ? s.customerDebtStatistics.has_value() : s.debt.has_value()) && s.totalPrice == Num(owed) &&
                   sheet->typeTile(QStringLiteral("Cash")) && sheet->typeTile(QStringLiteral("Cash"))->isEnabled();
        }));
        return sheet;
    }
    // A tap on the cash tile: its amount holds the keys.
    static QLineEdit* chooseCash(PaymentForDebtSheet* sheet) {
        press(sheet->typeTile(QStringLiteral("Cash")));
        QLineEdit* cash = nullptr;
        const bool holds = waitUntil([&] {
            cash = qobject_cast<QLineEdit*>(sheet->amountField(QStringLiteral("Cash")));
            return cash && QApplication::focusWidget() == cash;
        });
        return holds ? cash : nullptr;
    }
};

// A tap on the cash tile fills in all that is owed; the first digit typed then replaces it, never
// joins it (once "50000" typed after 150 000 was cut back five times, a notice each time). The
// summary follows the field as it is typed, before anything is committed, and Pay repays what the
// field shows.
TEST(RepaymentAmounts, theAmountTypedReplacesTheAmountShownAndTheSummaryFollowsIt) {
    for (const bool bulk : {false, true})
        for (const auto& c : tenderedCashCases()) {
            SCOPED_TRACE(std::string(bulk ? "all her debts" : "one debt") + ", " + c.name);
            RepaymentWindow r(bulk);
            PaymentForDebtSheet* sheet = r.open();
            ASSERT_NE(sheet, nullptr);
            QLineEdit* cash = RepaymentWindow::chooseCash(sheet);
            ASSERT_NE(cash, nullptr) << "the keys go to the cash amount";
            EXPECT_EQ(cash->text(), QStringLiteral("150 000"));
            for (const auto& step : c.steps) {
                ASSERT_TRUE(sendTenderStep(step));
                QApplication::processEvents();
            }
            EXPECT_EQ(cash->text(), c.text);
            ASSERT_TRUE(waitUntil([&] { return sheet->controller().state().payAmount == Num(c.amount); }))
                << sheet->controller().state().payAmount.toDouble();
            EXPECT_EQ(sheet->currentRepayment()->text(), moneyText(Num(c.amount), QStringLiteral("UZS")));
            EXPECT_EQ(sheet->remainingBalance()->text(), moneyText(Num(owed - c.amount), QStringLiteral("UZS")));
            EXPECT_TRUE(errorNotices().isEmpty()) << errorNotices().join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(QApplication::focusWidget(), cash) << "the field keeps the keys while the sheet follows it";
            if (c.amount == 0) {
                EXPECT_FALSE(sheet->payButton()->isEnabled());
                continue;
            }
            ASSERT_TRUE(waitUntil([&] { return sheet->payButton()->isEnabled(); }));
            press(sheet->payButton());
            ASSERT_TRUE(waitUntil([&] { return r.w.window->findChild<PaymentForDebtSheet*>() == nullptr; }));
            ASSERT_EQ(r.posted.size(), 1U);
            EXPECT_EQ(r.posted[0].at("payments"), (Json::array({{{"amount", c.amount}, {"company_payment_type_id", "cpt-cash"}}})));
        }
}

// Typed past what is owed, or typed as no amount, the field says so once: each further key cuts
// it again (or leaves it refused) without another notice, and leaving it raises none more.
TEST(RepaymentAmounts, typingPastWhatIsOwedOrNoAmountGivesOneNotice) {
    struct Case {
        const char* name;
        const char* typed;
        QString notice;
        QString text;  // once Enter is pressed
        double amount;
    };
    Localization::initialize(QStringLiteral("en"));
    const Case cases[] = {
        {"past what is owed", "2000000",
         Localization::text(QStringLiteral("DEBT_AMOUNT_ABOVE_REMAINING"), {{QStringLiteral("amount"), QStringLiteral("150 000 UZS")}}),
         QStringLiteral("150 000"), owed},
        {"a letter among the digits", "12a5", l10n("NUMBER_NOT_A_NUMBER"), QStringLiteral("12a5"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepaymentWindow r(false);
        PaymentForDebtSheet* sheet = r.open();
        ASSERT_NE(sheet, nullptr);
        QLineEdit* cash = RepaymentWindow::chooseCash(sheet);
        ASSERT_NE(cash, nullptr);
        QTest::keyClicks(cash, QString::fromLatin1(c.typed));
        QApplication::processEvents();
        EXPECT_EQ(errorNotices(), QStringList{c.notice});
        QTest::keyClick(cash, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return sheet->controller().state().payAmount == Num(c.amount); }));
        r.w.settle();
        EXPECT_EQ(cash->text(), c.text);
        EXPECT_EQ(sheet->currentRepayment()->text(), moneyText(Num(c.amount), QStringLiteral("UZS")));
        EXPECT_EQ(errorNotices(), QStringList{c.notice}) << "one notice, not a stack of them";
    }
}

// A text that is no amount stays as the cashier typed it when Enter is pressed or the field is
// left: it never turns into the amount the field held before (all that is owed), and Pay stays
// off while it stands, beside another type's amount too. Corrected, the field pays what is typed.
TEST(RepaymentAmounts, aTextThatIsNoAmountNeverBecomesOneAndKeepsPayOff) {
    struct Case {
        const char* name;
        const char* typed;
        QString shown;  // what the field holds once Enter is pressed or it is left
        const char* notice;     // the reason said
        bool cardTakesTheRest;  // the field is left for the card's tile, which takes what is owed
    };
    const Case cases[] = {
        {"two decimal separators, then Enter", "50000,5.5", QStringLiteral("50 000,5.5"), "NUMBER_NOT_A_NUMBER", false},
        {"a letter among the digits, then Enter", "12a5", QStringLiteral("12a5"), "NUMBER_NOT_A_NUMBER", false},
        {"a minus, then Enter", "-5000", QStringLiteral("-5000"), "NUMBER_BELOW_ZERO", false},
        {"two decimal separators, then the card's tile", "50000,5.5", QStringLiteral("50 000,5.5"), "NUMBER_NOT_A_NUMBER", true},
    };
    for (const bool bulk : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(bulk ? "all her debts" : "one debt") + ", " + c.name);
            RepaymentWindow r(bulk);
            PaymentForDebtSheet* sheet = r.open();
            ASSERT_NE(sheet, nullptr);
            QLineEdit* cash = RepaymentWindow::chooseCash(sheet);
            ASSERT_NE(cash, nullptr);
            QTest::keyClicks(cash, QString::fromLatin1(c.typed));
            if (c.cardTakesTheRest) {
                ASSERT_TRUE(waitUntil([&] { return sheet->typeTile(QStringLiteral("Card"))->isEnabled(); }));
                press(sheet->typeTile(QStringLiteral("Card")));
                ASSERT_TRUE(waitUntil([&] { return sheet->controller().state().payAmount == Num(owed); }));
                EXPECT_NE(QApplication::focusWidget(), cash) << "the cash field was left";
            } else {
                QTest::keyClick(cash, Qt::Key_Return);
            }
            r.w.settle();
            // The separator typed before the text went wrong shows as the language's.
            EXPECT_EQ(cash->text(), QString(c.shown).replace(QLatin1Char(','), ParseExtensions::fieldDecimalSeparator())) << "left as typed";
            const auto& s = sheet->controller().state();
            EXPECT_EQ(s.payAmount, Num(c.cardTakesTheRest ? owed : 0));
            EXPECT_EQ(sheet->currentRepayment()->text(), moneyText(s.payAmount, QStringLiteral("UZS")));
            EXPECT_TRUE(errorNotices().contains(l10n(QString::fromLatin1(c.notice)))) << errorNotices().join(QStringLiteral(" | ")).toStdString();
            EXPECT_FALSE(sheet->payButton()->isEnabled()) << "Pay stays off while the cash field holds no amount";
            const QPointer<PaymentForDebtSheet> held(sheet);
            press(sheet->payButton());
            r.w.settle();
            const auto started = [&] {
                return held && (held->controller().state().repaying || held->controller().state().status == Progress::inProgress);
            };
            EXPECT_FALSE(started()) << "Pay started a repayment";
            // Had it started, its end is awaited before anything else is looked at.
            ASSERT_TRUE(waitUntil([&] { return !started(); }));
            ASSERT_TRUE(r.posted.empty()) << "nothing repaid, yet " << (r.posted.empty() ? std::string() : r.posted[0].dump());
            ASSERT_FALSE(held.isNull()) << "the sheet stays open";
            if (c.cardTakesTheRest) continue;
            // Corrected: what is typed is repaid.
            cash->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(cash, Qt::Key_A, Qt::ControlModifier);
            // A comma and a point alike before the fraction, shown as the language's.
            QTest::keyClicks(cash, bulk ? QStringLiteral("50000.5") : QStringLiteral("50000,5"));
            ASSERT_TRUE(waitUntil([&] { return sheet->payButton()->isEnabled(); }));
            EXPECT_EQ(cash->text(), QStringLiteral("50 000") + ParseExtensions::fieldDecimalSeparator() + QStringLiteral("5"));
            EXPECT_EQ(sheet->controller().state().payAmount, Num(50000.5));
            press(sheet->payButton());
            ASSERT_TRUE(waitUntil([&] { return r.w.window->findChild<PaymentForDebtSheet*>() == nullptr; }));
            ASSERT_EQ(r.posted.size(), 1U);
            EXPECT_EQ(r.posted[0].at("payments"), (Json::array({{{"amount", 50000.5}, {"company_payment_type_id", "cpt-cash"}}})));
        }
}

}  // namespace
}  // namespace marvo::test
