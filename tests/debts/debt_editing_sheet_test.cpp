// The debt editing sheet driven as a cashier drives it: offline, for a sale still waiting for
// upload, the day, the seller and the comment change with the sale; online, the payments inside
// a repayment; leaving asks first.

#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/extensions/format_number.h"
#include "debts_page_window.h"
#include "features/debts/presentation/widgets/debt_repayment_payments.h"
#include "shared/presentation/text_fields/search_option.h"
#include "support/number_field_cases.h"

namespace marvo::test {
namespace {

using namespace debts_page;

// The members are built in this order for a reason: the sale is stored through the window's
// fixture, and the constructor body can open the sheet only once both exist.
struct OfflineEdit {
    PageWindow w;
    OfflineSale sale{w.f};
    DebtEditingSheet* sheet = nullptr;

    OfflineEdit() {
        // A second user is stored before the sheet opens, so its seller list has somebody to
        // change to.
        UserSnapshot lola;
        lola.id = QStringLiteral("U2");
        lola.companyId = QStringLiteral("C1");
        lola.firstName = QStringLiteral("Lola");
        lola.lastName = QStringLiteral("Saidova");
        runSync(w.f.t.db->dao<UserDao>().put(lola));
        // The connection is dropped before `edit` is called, because the sheet has to open in its
        // offline form.
        w.online = false;
        w.page->edit(offlineDebt(w.f));
        sheet = w.sheet<DebtEditingSheet>();
        // Both the debt and the two users must have arrived; a test that searched for a seller
        // earlier could find an incomplete list.
        waitUntil([&] { return sheet->controller().state().getDebtStatus == Progress::success && sheet->controller().state().users.size() == 2; });
    }
    QLineEdit* day() const { return sheet->dateField()->field()->lineEdit(); }
    // The old day is cleared and the new one typed key by key, so the text passes through the
    // field's own input handling, partly typed stages included.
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
    // The typed day must reach the state before the test moves on to the seller, or a later
    // failure could not be told from a day that was never taken.
    ASSERT_TRUE(waitUntil([&] { return e.sheet->controller().state().repaymentDate == QDate(2026, 12, 28); }));
    auto* seller = e.sheet->sellerField();
    seller->field()->lineEdit()->setFocus();
    QTest::keyClicks(seller->field()->lineEdit(), QStringLiteral("Lol"));
    QWidget* lola = nullptr;
    // The result box does not exist until the search has opened it, so a null box means wait on.
    // The label must also be visible before it can be pressed.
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
    // A closed sheet may be gone from the window or still be there hidden, and both count as
    // closed.
    ASSERT_TRUE(waitUntil([&] { return e.w.window->findChild<DebtEditingSheet*>() == nullptr || !e.w.window->findChild<DebtEditingSheet*>()->isVisible(); }));
    const auto stored = e.w.f.stored(QStringLiteral("s1"));
    EXPECT_EQ(stored->comment, QStringLiteral("pays on Friday"));
    EXPECT_TRUE(stored->repaymentDate && stored->repaymentDate->startsWith(QStringLiteral("2026-12-2")));
    // The seller is checked on the sale, not on the debt: the edit has to reach the order row as
    // well as the debt row.
    const auto order = runSync(e.w.f.t.db->dao<OrderDao>().get(QStringLiteral("order-s1")));
    ASSERT_TRUE(order && order->orderDetail);
    EXPECT_EQ(order->orderDetail->userId, QStringLiteral("U2"));
    // No request of any method went to this debt's address, so opening and saving offline both
    // stayed local.
    EXPECT_EQ(e.w.f.api.server.requests(QStringLiteral("/v1/debt/s1")).size(), 0U);
}

// The range takes in both ends. Today is 18.12.2026 here, so 18.12.2027, 365 days on, is the last
// day taken and 19.12.2027 is refused.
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
        // One sheet serves all the rows, so what a refused day must leave in place is whatever the
        // rows before it set. The last row, for one, has to leave 18.12.2027 from the row above
        // it.
        const auto before = e.sheet->controller().state().repaymentDate;
        e.typeDay(QString::fromLatin1(c.typed));
        // A refused day changes nothing that could be waited for, so the event loop is turned a
        // few times to let a wrong change show itself.
        for (int i = 0; i < 3; ++i) QTest::qWait(0);
        EXPECT_EQ(e.sheet->controller().state().repaymentDate, c.taken ? c.taken : before);
    }
}

TEST(DebtEditingSheet, cancellingAsksFirstAndStayingKeepsTheEdits) {
    Localization::initialize(QStringLiteral("en"));
    OfflineEdit e;
    auto* comment = e.sheet->commentField()->lineEdit();
    // The keys are typed after the text already there, which turns "till" into "till later"
    // without clearing the field.
    QTest::keyClicks(comment, QStringLiteral(" later"));
    // Staying comes first because leaving ends the sheet. The second round thus also shows that
    // the question is asked again after it was once declined.
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "leave" : "stay");
        press(e.sheet->cancelButton());
        CommonAlertDialog* question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = anywhere<CommonAlertDialog>(QStringLiteral("debtEditExitDialog"))) != nullptr; }));
        // The dialog's top window is watched through a guarded pointer, since answering may delete
        // it; the sheet is looked at only once the question is gone.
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
    // The stored comment lacks the typed word, so leaving discards the edit instead of saving it.
    EXPECT_EQ(e.w.f.stored(QStringLiteral("s1"))->comment, QStringLiteral("till"));
}

// Bobur's repayment of 30,000 (cash 20,000 and card 10,000) as the back office sends it.
Json bobursRepayment() {
    // The `id` inside `payment_type` is the company's own payment type, the one that a save sends
    // back as `company_payment_type_id`. The `payment_type_id` beside it is a different value and
    // must not be mixed up with it.
    auto payment = [](const char* id, int amount, const char* type, const char* name) {
        return Json{{"id", id}, {"amount", amount}, {"payment_type", {{"id", type}, {"name", name}, {"payment_type_id", std::string("pt-") + type}}}};
    };
    // The two payments add up to the full 30,000, so the repayment starts covered and another type
    // can be added only after one of them is lowered.
    return Json{{"id", "tr-1"}, {"external_id", "501"}, {"debt_id", "debt-2"}, {"comment", nullptr},
                {"shop", {{"id", "shop-1"}, {"name", "Chilanzar"}}}, {"created_by", {{"id", "U1"}, {"name", "Aziz"}}},
                {"created_at", "2026-12-14T07:30:00.000Z"}, {"amount", 30000},
                {"payments", Json::array({payment("p1", 20000, "cpt-cash", "Cash"), payment("p2", 10000, "cpt-card", "Card")})},
                {"customer", nullptr}, {"source_type", "cashbox"}, {"source_id", nullptr}, {"cashbox_id", nullptr}};
}

// A null field ends this helper only, not the test that called it, because a fatal assertion
// returns from its own function. Return closes the entry, so what the callers check is a finished
// amount, not one half typed.
void typeAmount(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// A payment's amount inside a repayment typed with the table of texts an amount field meets: the
// number typed is the card's (cut to what the repayment leaves it, as ever); any other text is
// said and the card shows its amount again: it never took the digits left once a letter or a
// minus was dropped.
TEST(DebtEditingSheet, aRepaymentsPaymentTakesTheNumberTypedOrSaysWhyNot) {
    Localization::initialize(QStringLiteral("en"));
    for (const auto& c : numberFieldCases()) {
        SCOPED_TRACE(c.name);
        // Each text gets its own window and server, so the card starts at 10,000 every time and no
        // notice from an earlier text can be taken for this one's.
        PageWindow w;
        runSync(w.f.t.db->dao<CompanyPaymentTypeDao>().replaceAll({aType("cpt-cash", "Cash"), aType("cpt-card", "Card")}));
        Json served = apiDebt("debt-2", 80000, 30000, Json::array({bobursRepayment()}));
        served["customer"] = {{"id", "cu-2"}, {"name", "Bobur Aliyev"}, {"first_name", "Bobur"}, {"last_name", "Aliyev"}};
        w.f.api.server.route("GET", QStringLiteral("/v1/debt/debt-2"), [&](const SeenRequest&) { return FakeReply::json(served); });
        press(w.cardOf(QStringLiteral("Bobur Aliyev")));
        press(w.sheet<DebtDetailsSheet>()->findChild<QWidget*>(QStringLiteral("debtDetailsEdit")));
        auto* editing = w.sheet<DebtEditingSheet>();
        ASSERT_NE(editing, nullptr);
        auto* payments = editing->payments();
        ASSERT_TRUE(waitUntil([&] { return payments->cardHead(QStringLiteral("tr-1")) != nullptr; }));
        press(payments->cardHead(QStringLiteral("tr-1")));
        // The field is looked up anew on each use instead of being kept, because it may be missing
        // for a moment while the card changes. The waits below check it for null for the same
        // reason.
        const auto card = [&] { return payments->amountField(QStringLiteral("tr-1"), QStringLiteral("Card")); };
        ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }));
        typeAmount(card(), c.text);
        const auto taken = takenFrom(c, 0);
        if (taken) {
            // The repayment of 30,000 less 20,000 in cash leaves the card at most 10,000. A typed
            // 12,000 would therefore show as 10,000, and 7,000 as it is.
            const QString shown = ParseExtensions::fieldNumberText(std::min(*taken, 10000.0));
            ASSERT_TRUE(waitUntil([&] { return card() && card()->text() == shown; })) << card()->text().toStdString();
            continue;
        }
        const QString refusal = refusalTextFrom(c, 0);
        // The exact refusal text is looked for among all the bars, so a notice about something
        // else does not pass for it.
        ASSERT_TRUE(waitUntil([&] {
            for (auto* bar : w.window->findChildren<AppFlashBar*>())
                if (bar->message() == refusal) return true;
            return false;
        }));
        EXPECT_EQ(card()->text(), QStringLiteral("10 000")) << "the amount it held";
    }
}

// Online the sheet opens on the repayments: a payment's amount is typed (a minus is no amount and
// is said, more than the repayment leaves is cut to that), a further type takes what is left, and the save sends
// the payments and, once confirmed, keeps them in the stored debt.
TEST(DebtEditingSheet, onlineTheAmountsInsideARepaymentAreEditedAndAnotherTypeTakesTheRest) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    // All three types are stored, but the repayment holds only cash and card, which leaves QR as
    // the one type to offer.
    runSync(w.f.t.db->dao<CompanyPaymentTypeDao>().replaceAll({aType("cpt-cash", "Cash"), aType("cpt-card", "Card"), aType("cpt-qr", "QR")}));
    // Both routes share this debt by reference: the PUT rewrites its payments, and a GET after
    // that answers with the edited ones.
    Json served = apiDebt("debt-2", 80000, 30000, Json::array({bobursRepayment()}));
    served["customer"] = {{"id", "cu-2"}, {"name", "Bobur Aliyev"}, {"first_name", "Bobur"}, {"last_name", "Aliyev"}};
    w.f.api.server.route("GET", QStringLiteral("/v1/debt/debt-2"), [&](const SeenRequest&) { return FakeReply::json(served); });
    // The back office keeps the payments it is sent (the details read the debt again after).
    const std::map<std::string, std::string> names{{"cpt-cash", "Cash"}, {"cpt-card", "Card"}, {"cpt-qr", "QR"}};
    w.f.api.server.route("PUT", QStringLiteral("/v1/debt/debt-2"), [&](const SeenRequest& r) {
        Json kept = Json::array();
        const Json body = r.json();
        for (const auto& p : body.at("transactions").at(0).at("payments")) {
            const std::string type = p.at("company_payment_type_id").get<std::string>();
            kept.push_back({{"id", "kept-" + type}, {"amount", p.at("amount")},
                            {"payment_type", {{"id", type}, {"name", names.at(type)}, {"payment_type_id", "pt-" + type}}}});
        }
        served["transactions"][0]["payments"] = kept;
        // The PUT is answered at once with a correlation id, and the confirmation with that same
        // id follows over the websocket 20 ms later. Without this push the save would have nothing
        // to confirm it.
        QTimer::singleShot(20, [&] { w.f.api.server.push({{"status_code", 200}, {"data", nullptr}, {"correlation_id", "corr-7"}}); });
        return FakeReply::json({{"message", "corr-7"}});
    });
    press(w.cardOf(QStringLiteral("Bobur Aliyev")));
    auto* details = w.sheet<DebtDetailsSheet>();
    press(details->findChild<QWidget*>(QStringLiteral("debtDetailsEdit")));
    auto* editing = w.sheet<DebtEditingSheet>();
    ASSERT_NE(editing, nullptr);
    ASSERT_NE(editing->sectionSwitch(), nullptr) << "online the sheet offers the repayments";
    auto* payments = editing->payments();
    // The repayment's card opens folded: its head only, and a tap on it opens it.
    ASSERT_TRUE(waitUntil([&] { return payments->cardHead(QStringLiteral("tr-1")) != nullptr; }));
    EXPECT_FALSE(payments->isOpen(QStringLiteral("tr-1")));
    EXPECT_EQ(payments->amountField(QStringLiteral("tr-1"), QStringLiteral("Card")), nullptr);
    EXPECT_EQ(payments->addTile(QStringLiteral("tr-1"), QStringLiteral("QR")), nullptr);
    press(payments->cardHead(QStringLiteral("tr-1")));
    ASSERT_TRUE(waitUntil([&] { return payments->amountField(QStringLiteral("tr-1"), QStringLiteral("Card")) && payments->addTile(QStringLiteral("tr-1"), QStringLiteral("QR")); }));
    EXPECT_TRUE(payments->isOpen(QStringLiteral("tr-1")));
    EXPECT_TRUE(payments->isVisible());
    EXPECT_TRUE(payments->addTile(QStringLiteral("tr-1"), QStringLiteral("QR"))->params().isDisabled) << "the repayment is covered";
    EXPECT_EQ(payments->addTile(QStringLiteral("tr-1"), QStringLiteral("Cash")), nullptr) << "a type it holds is not offered";

    // A minus is no amount, and dropping it would give another one: the card says so and keeps
    // the amount it holds.
    const QString cardBefore = payments->amountField(QStringLiteral("tr-1"), QStringLiteral("Card"))->text();
    typeAmount(payments->amountField(QStringLiteral("tr-1"), QStringLiteral("Card")), QStringLiteral("-4000"));
    ASSERT_TRUE(waitUntil([&] {
        for (auto* bar : w.window->findChildren<AppFlashBar*>())
            if (bar->message() == l10n("NUMBER_BELOW_ZERO")) return true;
        return false;
    }));
    EXPECT_EQ(payments->amountField(QStringLiteral("tr-1"), QStringLiteral("Card"))->text(), cardBefore);
    EXPECT_TRUE(payments->addTile(QStringLiteral("tr-1"), QStringLiteral("QR"))->params().isDisabled) << "nothing changed";
    typeAmount(payments->amountField(QStringLiteral("tr-1"), QStringLiteral("Card")), QStringLiteral("4000"));
    // With the card at 4,000 the payments cover 24,000 of 30,000. The 6,000 left over is what
    // enables the QR tile.
    ASSERT_TRUE(waitUntil([&] { return !payments->addTile(QStringLiteral("tr-1"), QStringLiteral("QR"))->params().isDisabled; }));
    EXPECT_EQ(payments->amountField(QStringLiteral("tr-1"), QStringLiteral("Card"))->text(), QStringLiteral("4 000"));
    press(payments->addTile(QStringLiteral("tr-1"), QStringLiteral("QR")));
    ASSERT_TRUE(waitUntil([&] { return payments->amountField(QStringLiteral("tr-1"), QStringLiteral("QR")) != nullptr; }));
    EXPECT_EQ(payments->amountField(QStringLiteral("tr-1"), QStringLiteral("QR"))->text(), QStringLiteral("6 000")) << "what was left";
    // The card's 4,000 and the QR's 6,000 leave 20,000 for cash, so a typed 50,000 ends at 20,000.
    // The other payments are not lowered to make room.
    typeAmount(payments->amountField(QStringLiteral("tr-1"), QStringLiteral("Cash")), QStringLiteral("50000"));
    ASSERT_TRUE(waitUntil([&] { return payments->amountField(QStringLiteral("tr-1"), QStringLiteral("Cash"))->text() == QStringLiteral("20 000"); }))
        << "cut to what the other payments leave";
    // Folded and opened again, the card shows the amounts as they now stand.
    press(payments->cardHead(QStringLiteral("tr-1")));
    ASSERT_TRUE(waitUntil([&] { return payments->amountField(QStringLiteral("tr-1"), QStringLiteral("Cash")) == nullptr; }));
    press(payments->cardHead(QStringLiteral("tr-1")));
    ASSERT_TRUE(waitUntil([&] { return payments->amountField(QStringLiteral("tr-1"), QStringLiteral("QR")) != nullptr; }));
    EXPECT_EQ(payments->amountField(QStringLiteral("tr-1"), QStringLiteral("QR"))->text(), QStringLiteral("6 000"));
    EXPECT_EQ(payments->amountField(QStringLiteral("tr-1"), QStringLiteral("Cash"))->text(), QStringLiteral("20 000"));

    press(editing->saveButton());
    // The sheet closes only after the confirmation has come and been handled, hence the longer
    // limit of 10 seconds.
    ASSERT_TRUE(waitUntil([&] { return w.window->findChild<DebtEditingSheet*>() == nullptr; }, 10000));
    // The same address also gets GET requests, so the loop picks out the PUT and keeps the last
    // one's body.
    Json body;
    for (const auto& r : w.f.api.server.requests(QStringLiteral("/v1/debt/debt-2")))
        if (r.method == "PUT") body = r.json();
    const Json sent = body.at("transactions").at(0);
    EXPECT_EQ(sent.at("transaction_id"), "tr-1");
    // The payments go out in the order they are held, the added one last, which is why the checks
    // can go by index.
    ASSERT_EQ(sent.at("payments").size(), 3U);
    EXPECT_EQ(sent["payments"][0]["amount"], 20000);
    EXPECT_EQ(sent["payments"][1]["amount"], 4000);
    EXPECT_EQ(sent["payments"][2]["amount"], 6000);
    EXPECT_EQ(sent["payments"][2]["company_payment_type_id"], "cpt-qr");
    const auto stored = w.f.stored(QStringLiteral("debt-2"));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->transactions.size(), 1U);
    ASSERT_EQ(stored->transactions[0].payments.size(), 3U);
    EXPECT_EQ(stored->transactions[0].payments[1].amount, 4000.0);
    EXPECT_EQ(stored->transactions[0].payments[2].amount, 6000.0);
    EXPECT_EQ(stored->transactions[0].payments[2].paymentType->name, QStringLiteral("QR"));
    // The repayment's own amount stays as it was: 20,000, 4,000 and 6,000 still make 30,000, only
    // divided differently.
    EXPECT_EQ(stored->transactions[0].amount, 30000.0);
}

// Offline the switch and the payments are not created at all, rather than hidden, so code that
// uses these accessors has to allow for null.
TEST(DebtEditingSheet, offlineOnlyTheDetailsAreOffered) {
    Localization::initialize(QStringLiteral("en"));
    OfflineEdit e;
    EXPECT_EQ(e.sheet->sectionSwitch(), nullptr);
    EXPECT_EQ(e.sheet->payments(), nullptr);
    EXPECT_TRUE(e.sheet->commentField()->isVisible());
}

}  // namespace
}  // namespace marvo::test
