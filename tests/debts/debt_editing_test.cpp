/*
 * Drives the debt editing controller without any widgets, then checks the functions that divide a
 * repayment among its payments. A test opens the controller, which loads the debt, then adds edit
 * events and a save, and reads the outcome from the lists that the effect listener fills and from
 * the database. Online, the save is a PUT that counts only once a websocket message with the same
 * correlation id confirms it. Offline, the debt, its sale and the sale's waiting upload change
 * together, or nothing is written. Edits must follow the load, so `open` comes first in each
 * controller test.
 */
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "debts_fixture.h"
#include "features/debts/data/client_debt_mappers.h"
#include "features/debts/domain/repayment_payments.h"
#include "features/debts/presentation/debt_editing_bloc.h"

namespace marvo::test {
namespace {

using debts::DebtEditingBloc;
using namespace std::chrono_literals;

// The load's GET and the save's PUT share this path, so hit counts and request lists for it hold
// both.
const QString putPath = QStringLiteral("/v1/debt/debt-1");

struct EditFixture : DebtsFixture {
    std::vector<QString> failures;
    std::vector<debts::ClientDebtEntity> saved;
    std::shared_ptr<DebtEditingBloc> bloc;
    Subscription effects;

    explicit EditFixture(bool online) : DebtsFixture(5000, online) {
        // The served debt carries one repayment with a cash payment. The save has to send this
        // payment back, which is how the tests see that the loaded repayments survive an edit of
        // the comment.
        api.server.json("GET", putPath, apiDebt("debt-1", 1000, 400,
                                                Json::array({{{"id", "tr-1"}, {"amount", 400}, {"created_at", "2026-12-12T08:00:00.000Z"},
                                                              {"payments", Json::array({{{"id", "pay-1"}, {"amount", 400},
                                                                                         {"payment_type", {{"id", "cpt-cash"}, {"name", "Cash"}, {"payment_type_id", "pt-cash"}}}}})}}})));
    }
    // `wait` is how long the controller holds out for the websocket's confirmation before the save
    // fails. `online` is given here again because the controller takes it as an argument of its
    // own.
    void open(const debts::ClientDebtEntity& debt, bool online, std::chrono::milliseconds wait = 2s) {
        bloc = std::make_shared<DebtEditingBloc>(repo, debt, online, wait);
        effects = bloc->listenEffects([this](const debts::DebtEditingEffect& e) {
            if (const auto* s = std::get_if<debts::DebtEdited>(&e)) saved.push_back(s->debt);
            if (const auto* f = std::get_if<debts::DebtEditFailed>(&e)) failures.push_back(f->message);
        });
        // The debt must be loaded before a test edits it, so `open` returns only after the load
        // has succeeded or the wait for it has failed the test.
        bloc->add(debts::LoadDebtForEditEvent{});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().getDebtStatus == Progress::success; }));
    }
};

// No customer and no repayments are set here. The customer id and the cash payment that the PUT is
// later checked for can therefore come only from the copy loaded from the server.
debts::ClientDebtEntity onlineDebt() {
    debts::ClientDebtEntity d;
    d.id = QStringLiteral("debt-1");
    d.comment = QStringLiteral("till");
    d.repaymentDate = QStringLiteral("2026-12-25");
    d.createdBy = debts::ClientDebtCreatedBy{QStringLiteral("U1"), QStringLiteral("Aziz"), std::nullopt, std::nullopt};
    return d;
}

// The error text is attached whatever the status, even to a 200, so the controller has to decide
// by the status and not by whether an error is present.
Json wsAnswer(const std::string& id, Json status) {
    return {{"status_code", status}, {"data", nullptr}, {"error", {{"message", "Repayment date is in the past"}}}, {"correlation_id", id}};
}

enum class When { beforeAnswer, afterAnswer, never, afterClose };
struct ConfirmationCase {
    const char* name;
    // Kept as Json so that a case can send the number 200 or the text "200"; only the number
    // confirms.
    Json status;
    When when;
    bool saved;
    const char* failure;  // empty when saved
};

TEST(DebtEditing, anOnlineEditCountsOnlyOnceTheWebsocketConfirmsIt) {
    const std::vector<ConfirmationCase> cases{
        {"200 after the answer", 200, When::afterAnswer, true, ""},
        {"200 before the answer", 200, When::beforeAnswer, true, ""},
        {"refused with the server's text", 422, When::afterAnswer, false, "Repayment date is in the past"},
        {"\"200\" as text is no confirmation", "200", When::afterAnswer, false, "Repayment date is in the past"},
        {"never", 200, When::never, false, "DEBT_EDIT_NOT_CONFIRMED"},
        {"after the sheet closed", 200, When::afterClose, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditFixture f(true);
        int n = 0;
        f.api.server.route("PUT", putPath, [&](const SeenRequest&) {
            // Each PUT gets an id of its own, and the first is always "corr-1", which the closing
            // case below relies on.
            const std::string id = "corr-" + std::to_string(++n);
            // Here the confirmation is pushed before the PUT has been answered, when the client
            // cannot yet know which id is its own. It must be kept and matched once the answer
            // brings the id, or this save would end as unconfirmed.
            if (c.when == When::beforeAnswer) f.api.server.push(wsAnswer(id, c.status));
            // The id and the status are copied into the timer's callback because it runs after
            // this handler has returned. Its 50 ms fall well within the 400 ms the controller
            // waits.
            if (c.when == When::afterAnswer)
                QTimer::singleShot(50, [&f, id, status = c.status] { f.api.server.push(wsAnswer(id, status)); });
            return FakeReply::json({{"message", id}});
        });
        f.open(onlineDebt(), true, 400ms);
        f.bloc->add(debts::SetNewCommentToDebtEvent{QStringLiteral("pays on Friday")});
        f.bloc->add(debts::SetRepaymentDateToDebtEvent{QDate(2026, 12, 30)});
        f.bloc->add(debts::SaveDebtEvent{});
        if (c.when == When::afterClose) {
            ASSERT_TRUE(waitUntil([&] { return f.api.server.hits(putPath) >= 2; }));  // GET, then the PUT
            // Closing happens after the PUT has gone out but before its confirmation, so the 200
            // pushed next finds nobody to report to and neither list may gain a save.
            f.bloc->close();
            f.api.server.push(wsAnswer("corr-1", 200));
            QTest::qWait(0);
            ASSERT_TRUE(waitUntil([&] { return f.api.server.requests(putPath).back().method == "PUT"; }));
            // The closed sheet's request still ends (its answer is dropped) before the case does.
            ASSERT_TRUE(waitUntil([&] { return f.http->inFlight() == 0; }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return !f.saved.empty() || !f.failures.empty(); }, 3000));
        }
        EXPECT_EQ(f.saved.size(), c.saved ? 1U : 0U);
        // An empty text means that failures are not compared, which applies to the saved cases and
        // to the closed sheet.
        if (*c.failure) {
            EXPECT_EQ(f.failures, (std::vector<QString>{QString::fromLatin1(c.failure)}));
        }
        const auto stored = f.stored(QStringLiteral("debt-1"));
        ASSERT_TRUE(stored);  // the loaded copy is kept locally
        EXPECT_EQ(stored->comment, c.saved ? QStringLiteral("pays on Friday") : QStringLiteral("till"));
        // The PUT follows the GET on this path, so the last request is the save. Its body is
        // checked in every case, as the edit is sent the same way whether or not it is confirmed
        // later.
        const Json body = f.api.server.requests(putPath).back().json();
        EXPECT_EQ(body.at("comment"), "pays on Friday");
        EXPECT_EQ(body.at("repayment_date"), "2026-12-30");
        EXPECT_EQ(body.at("customer_id"), "cu-1");
        EXPECT_EQ(body.at("transactions")[0].at("payments")[0].at("company_payment_type_id"), "cpt-cash");
        // The seller cannot be changed online, and accordingly the request does not carry one.
        EXPECT_FALSE(body.contains("created_by"));
    }
}

TEST(DebtEditing, onlineTheSellerStaysAsItIs) {
    EditFixture f(true);
    f.open(onlineDebt(), true);
    f.bloc->add(debts::SetNewSellerToDebtEvent{debts::ClientDebtCreatedBy{QStringLiteral("U2"), QStringLiteral("Lola"), {}, {}}});
    // An ignored event gives nothing to wait for, so the event loop is turned once to let the
    // controller handle it before the seller is read.
    QTest::qWait(0);
    EXPECT_EQ(f.bloc->state().seller->id, QStringLiteral("U1"));
    EXPECT_FALSE(f.bloc->state().sellerEditable());
}

TEST(DebtEditing, offlineTheDebtTheSaleAndItsUploadChangeTogether) {
    EditFixture f(false);
    OfflineSale sale(f);
    // The revision is read before the edit, since the check is that saving raises it, not that it
    // reaches a given number.
    const qint64 revisionBefore = f.count(QStringLiteral("SELECT local_revision FROM orders WHERE id = 'order-s1'"));
    f.open(offlineDebt(f), false);
    f.bloc->add(debts::SetNewCommentToDebtEvent{QStringLiteral("pays on Friday")});
    f.bloc->add(debts::SetNewSellerToDebtEvent{debts::ClientDebtCreatedBy{QStringLiteral("U2"), QStringLiteral("Lola"), {}, {}}});
    f.bloc->add(debts::SaveDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return !f.saved.empty() || !f.failures.empty(); }));
    ASSERT_EQ(f.saved.size(), 1U);
    EXPECT_EQ(f.stored(QStringLiteral("s1"))->comment, QStringLiteral("pays on Friday"));
    const auto order = runSync(f.t.db->dao<OrderDao>().get(QStringLiteral("order-s1")));
    ASSERT_TRUE(order && order->debt && order->orderDetail);
    EXPECT_EQ(order->debt->comment, QStringLiteral("pays on Friday"));
    EXPECT_EQ(order->orderDetail->userId, QStringLiteral("U2"));
    EXPECT_EQ(order->debt->createdBy->id, QStringLiteral("U2"));
    EXPECT_GT(order->localRevision, revisionBefore);
    // The sale's waiting upload now carries the edit.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations WHERE entity_id = 'order-s1' AND "
                                     "status = 'pending' AND source_revision = %1")
                          .arg(order->localRevision)),
              1);
}

// Both cases must fail without a trace: the stored comment stays "till" and no upload is added.
// The message differs, because a sale being sent is a reason of its own while a missing sale is a
// general failure.
TEST(DebtEditing, offlineNothingIsWrittenWhileTheSaleIsBeingSentOrWhenItIsNotStored) {
    for (const bool sending : {true, false}) {
        SCOPED_TRACE(sending ? "being sent" : "no stored sale");
        EditFixture f(false);
        OfflineSale sale(f);
        QString debtId = QStringLiteral("s1");
        if (sending) {
            // Only the queue row is changed: `running` is what marks the sale as being sent, and
            // the order itself stays as stored.
            f.t.exec(QStringLiteral("UPDATE outbound_operations SET status = 'running' WHERE entity_id = 'order-s1'"));
        } else {
            auto orphan = aDebt(QStringLiteral("s2"), 300, 0.0);
            // The debt is stored but names an order that is not, so the save finds the debt and
            // then fails on its sale.
            orphan.orderId = QStringLiteral("order-none");
            orphan.comment = QStringLiteral("till");
            f.store({orphan});
            debtId = QStringLiteral("s2");
        }
        const qint64 opsBefore = f.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations"));
        f.open(*runSync(f.repo->getDebtById(debtId)), false);
        f.bloc->add(debts::SetNewCommentToDebtEvent{QStringLiteral("pays on Friday")});
        f.bloc->add(debts::SaveDebtEvent{});
        ASSERT_TRUE(waitUntil([&] { return !f.failures.empty(); }));
        EXPECT_EQ(f.failures.front(), sending ? QStringLiteral("DEBT_EDIT_SALE_BEING_SENT") : QStringLiteral("DEBT_EDIT_FAILED"));
        EXPECT_TRUE(f.saved.empty());
        EXPECT_EQ(f.stored(debtId)->comment, QStringLiteral("till"));
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations")), opsBefore);
        // The order holds a debt copy of its own, which has to stay unedited along with the debt
        // row.
        if (sending) {
            const auto order = runSync(f.t.db->dao<OrderDao>().get(QStringLiteral("order-s1")));
            EXPECT_EQ(order->debt->comment, QStringLiteral("till"));
        }
    }
}

// The payments inside a repayment of 30,000 as the editing sheet changes them.
TEST(RepaymentPayments, amountsStayWithinTheRepaymentAndAnAddedTypeTakesWhatIsLeft) {
    using namespace debts;
    auto payment = [](const char* type, std::optional<Num> amount) {
        return ClientDebtPaymentEntity{QStringLiteral("id-") + QString::fromLatin1(type), amount,
                                       ClientDebtPaymentEntityType{QString::fromLatin1(type), QString::fromLatin1(type), QString::fromLatin1(type)}};
    };
    auto repayment = [&](std::vector<ClientDebtPaymentEntity> payments) {
        ClientDebtTransactionEntity t;
        t.amount = Num(30000);
        t.payments = std::move(payments);
        return t;
    };
    PaymentTypeEntity qr;
    qr.id = QStringLiteral("qr");
    qr.name = QStringLiteral("QR");
    struct AddCase {
        const char* what;
        std::vector<ClientDebtPaymentEntity> payments;
        std::optional<Num> added;  // none: nothing added
    };
    // What is added is 30,000 less the sum held: 12,500.5 leaves 17,499.5. Room alone is not
    // enough, though. With cash at 10,000 and card at 0 there are 20,000 left, yet nothing is
    // added, because a payment at 0 or without an amount comes first. A type already held is not
    // added twice either.
    const AddCase adds[] = {
        {"no payments: the whole amount", {}, Num(30000)},
        {"part covered: the rest", {payment("cash", Num(12500.5))}, Num(17499.5)},
        {"the rest is whole: an integer", {payment("cash", Num(12500.0))}, Num(17500)},
        {"covered", {payment("cash", Num(30000))}, std::nullopt},
        {"a payment at 0", {payment("cash", Num(10000)), payment("card", Num(0))}, std::nullopt},
        {"a payment without an amount counts 0", {payment("cash", std::nullopt)}, std::nullopt},
        {"the type is held", {payment("qr", Num(100))}, std::nullopt},
    };
    for (const auto& c : adds) {
        SCOPED_TRACE(c.what);
        const auto t = repayment(c.payments);
        const auto after = withPaymentType(t, qr);
        if (!c.added) {
            EXPECT_EQ(after, t.payments);
            continue;
        }
        ASSERT_EQ(after.size(), t.payments.size() + 1);
        EXPECT_EQ(after.back().amount, c.added);
        // The kind of number is checked apart from its value: 12,500.0 is a real, but the whole
        // 17,500 it leaves must come out as an integer.
        EXPECT_TRUE(after.back().amount->isInt() == c.added->isInt());
        EXPECT_EQ(after.back().paymentType->id, QStringLiteral("qr"));
    }
    struct AmountCase {
        const char* what;
        int index;
        Num typed;
        std::optional<Num> kept;  // none: refused
    };
    const auto two = repayment({payment("cash", Num(20000)), payment("card", Num(10000))});
    // The limit for a payment is the repayment less the other payments, its own old amount not
    // counted. For cash that is 30,000 less the card's 10,000, so 50,000 becomes 20,000. Zero is a
    // valid amount, while a negative one gives no result at all instead of being cut to 0.
    const AmountCase amounts[] = {
        {"within the amount", 1, Num(4000), Num(4000)},
        {"up to the amount", 0, Num(20000), Num(20000)},
        {"beyond it: cut to what the others leave", 0, Num(50000), Num(20000)},
        {"0 is taken", 1, Num(0), Num(0)},
        {"a typed whole real is an integer", 1, Num(5000.0), Num(5000)},
        {"a minus is refused", 1, Num(-1000), std::nullopt},
        {"an index past the payments", 2, Num(1), std::nullopt},
    };
    for (const auto& c : amounts) {
        SCOPED_TRACE(c.what);
        const auto after = withPaymentAmount(two, c.index, c.typed);
        ASSERT_EQ(after.has_value(), c.kept.has_value());
        // Refused cases end here, which also keeps the index past the payments from being used
        // below.
        if (!after) continue;
        EXPECT_EQ((*after)[std::size_t(c.index)].amount, c.kept);
        EXPECT_TRUE((*after)[std::size_t(c.index)].amount->isInt());
    }
}

}  // namespace
}  // namespace marvo::test
