#include <gtest/gtest.h>

#include "debts_fixture.h"
#include "features/debts/presentation/payment_for_debt_bloc.h"

namespace marvo::test {
namespace {

using debts::ClientDebtRepository;
using debts::PaymentForClientDebtBloc;

const QString debtPath = QStringLiteral("/v1/debt/debt-1");

CompanyPaymentTypeSnapshot paymentType(const QString& id, const QString& name, const QString& typeId,
                                       std::optional<bool> hidden = std::nullopt) {
    CompanyPaymentTypeSnapshot t;
    t.id = id;
    t.companyId = QStringLiteral("C1");
    t.name = name;
    t.paymentType = PaymentTypeSnapshot{typeId, name};
    t.dontShowInMakePayment = hidden;
    return t;
}

// The back office's side of one debt of 1000: repayments add to what it holds.
struct ServerDebt {
    Json paid = 0;
    int posts = 0;
    Json transactions = Json::array();
    bool failReloadAfterPost = false;
    void install(FakeBackOffice& server) {
        server.route("GET", debtPath, [this](const SeenRequest&) { return FakeReply::json(apiDebt("debt-1", 1000, paid, transactions)); });
        server.route("POST", debtPath, [this, &server](const SeenRequest& r) {
            ++posts;
            commit(r.json());
            if (failReloadAfterPost) server.failNext(debtPath, 503);
            return FakeReply::json({{"message", "Payment made successfully"}});
        });
    }
    void commit(const Json& body) {
        paid = paid.get<double>() + body.at("amount").get<double>();
        transactions.push_back({{"id", "tr-" + std::to_string(transactions.size() + 1)}, {"amount", body.at("amount")},
                                {"created_at", "2026-12-18T05:00:00.000Z"}, {"payments", Json::array()}});
    }
};

std::vector<SeenRequest> postsTo(FakeBackOffice& server, const QString& path) {
    std::vector<SeenRequest> out;
    for (const auto& r : server.requests(path))
        if (r.method == "POST") out.push_back(r);
    return out;
}

struct RepaymentFixture : DebtsFixture {
    ServerDebt serverDebt;
    std::vector<QString> notices;
    int closed = 0;
    std::shared_ptr<PaymentForClientDebtBloc> bloc;
    Subscription effects;

    using Wrap = std::function<std::shared_ptr<ClientDebtRepository>(std::shared_ptr<ClientDebtRepository>)>;
    explicit RepaymentFixture(int receiveTimeoutMs = 5000, const Wrap& wrap = {}) : DebtsFixture(receiveTimeoutMs) {
        runSync(t.db->dao<CompanyPaymentTypeDao>().replaceAll(
            {paymentType(QStringLiteral("cpt-cash"), QStringLiteral("Cash"), QStringLiteral("pt-cash")),
             paymentType(QStringLiteral("cpt-card"), QStringLiteral("Card"), QStringLiteral("pt-card")),
             paymentType(QStringLiteral("cpt-qr"), QStringLiteral("QR"), QStringLiteral("a2ed9cff-9576-432f-849b-7bbcc2fed645")),
             paymentType(QStringLiteral("cpt-sys"), QStringLiteral("System"), QStringLiteral("86eb2a13-0a4e-410f-8bfd-759427b11a80")),
             paymentType(QStringLiteral("cpt-hidden"), QStringLiteral("Hidden"), QStringLiteral("pt-x"), true)}));
        UserSnapshot user;
        user.id = QStringLiteral("U1");
        user.companyId = QStringLiteral("C1");
        user.firstName = QStringLiteral("Aziz");
        user.currentShopId = QStringLiteral("shop-1");
        runSync(t.db->dao<UserDao>().put(user));
        serverDebt.install(api.server);
        bloc = std::make_shared<PaymentForClientDebtBloc>(wrap ? wrap(repo) : repo, Num(1000), clock);
        effects = bloc->listenEffects([this](const debts::PaymentForDebtEffect& e) {
            if (std::holds_alternative<debts::DebtRepaid>(e)) ++closed;
            if (const auto* n = std::get_if<debts::DebtRepaymentNotice>(&e)) notices.push_back(n->key);
        });
    }
    void open() {
        bloc->add(debts::FetchDebtDetailsEvent{QStringLiteral("debt-1")});
        bloc->add(debts::FetchCurrentUserDetailsEvent{});
        bloc->add(debts::FetchPaymentTypesEvent{});
        ASSERT_TRUE(waitUntil([&] {
            const auto& s = bloc->state();
            return s.debt && s.currentUser && s.paymentTypes.size() == 2 && s.status == Progress::success;
        }));
    }
    PaymentTypeEntity type(const char* id) {
        for (const auto& p : bloc->state().paymentTypes)
            if (p.id == QString::fromLatin1(id)) return p;
        ADD_FAILURE() << id;
        return {};
    }
    void chooseCashAndCard(Num cash) {
        bloc->add(debts::SelectPaymentTypeForDebtEvent{type("cpt-cash")});
        bloc->add(debts::ChangeDebtPayAmountEvent{cash, QStringLiteral("cpt-cash")});
        bloc->add(debts::SelectPaymentTypeForDebtEvent{type("cpt-card")});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().selectedPaymentTypes.size() == 2; }));
    }
};

TEST(Repayment, twoPaymentTypesGoOutOnceWithExactAmountsAndTheServerCopyIsStored) {
    RepaymentFixture f;
    f.open();
    EXPECT_EQ(f.bloc->state().totalPrice, Num(1000));
    f.chooseCashAndCard(Num(600.5));
    EXPECT_EQ(f.bloc->state().selectedPaymentTypes[1].amount, Num(399.5));  // the card takes what is left
    f.bloc->add(debts::MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
    ASSERT_EQ(f.serverDebt.posts, 1);
    const Json body = postsTo(f.api.server, debtPath).back().json();
    EXPECT_EQ(body.at("amount"), 1000.0);
    EXPECT_EQ(body.at("shop_id"), "shop-1");
    EXPECT_EQ(body.at("finances_active"), 0);
    ASSERT_EQ(body.at("payments").size(), 2U);
    EXPECT_EQ(body.at("payments")[0], (Json{{"amount", 600.5}, {"company_payment_type_id", "cpt-cash"}}));
    EXPECT_EQ(body.at("payments")[1], (Json{{"amount", 399.5}, {"company_payment_type_id", "cpt-card"}}));
    const auto stored = f.stored(QStringLiteral("debt-1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->paidAmount, 1000.0);
    EXPECT_EQ(stored->transactions.size(), 1U);  // the server's copy replaced the local one
    EXPECT_TRUE(f.notices.empty());
}

TEST(Repayment, offersNeitherSystemNorHiddenNorQrTypes) {
    RepaymentFixture f;
    f.open();
    QStringList names;
    for (const auto& p : f.bloc->state().paymentTypes) names << p.name.value_or(QString());
    EXPECT_EQ(names, (QStringList{"Cash", "Card"}));
}

TEST(Repayment, refusesNegativeAmountsAndSendsNeitherZeroPaymentsNorAZeroTotal) {
    RepaymentFixture f;
    f.open();
    f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-cash")});
    f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-card")});
    ASSERT_TRUE(waitUntil([&] { return f.bloc->state().payAmount == Num(1000); }));
    // Cash took everything, so the card got nothing; a minus is refused and the limit holds.
    EXPECT_EQ(f.bloc->state().selectedPaymentTypes.size(), 1U);
    f.bloc->add(debts::ChangeDebtPayAmountEvent{Num(-500), QStringLiteral("cpt-cash")});
    f.bloc->add(debts::ChangeDebtPayAmountEvent{Num(5000), QStringLiteral("cpt-cash")});
    ASSERT_TRUE(waitUntil([&] { return f.bloc->state().payAmount == Num(1000); }));
    f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-card")});  // nothing left for it
    f.bloc->add(debts::ChangeDebtPayAmountEvent{Num(0), QStringLiteral("cpt-cash")});
    ASSERT_TRUE(waitUntil([&] { return f.bloc->state().payAmount == Num(0); }));
    EXPECT_FALSE(f.bloc->state().canPay());
    f.bloc->add(debts::MakePaymentForDebtEvent{});
    f.bloc->add(debts::SelectPaymentTypeForDebtEvent{f.type("cpt-card")});
    ASSERT_TRUE(waitUntil([&] { return f.bloc->state().payAmount == Num(1000); }));
    f.bloc->add(debts::MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
    EXPECT_EQ(f.serverDebt.posts, 1);
    const Json payments = postsTo(f.api.server, debtPath).back().json().at("payments");
    EXPECT_EQ(payments, (Json::array({{{"amount", 1000}, {"company_payment_type_id", "cpt-card"}}})));
}

TEST(Repayment, aRefusalLeavesTheChoiceForAnotherTry) {
    for (int status : {422, 500}) {
        SCOPED_TRACE(status);
        RepaymentFixture f;
        f.open();
        f.chooseCashAndCard(Num(400));
        f.api.server.failNext(debtPath, status);
        f.bloc->add(debts::MakePaymentForDebtEvent{});
        ASSERT_TRUE(waitUntil([&] { return f.bloc->state().status == Progress::failure; }));
        EXPECT_EQ(f.notices, (std::vector<QString>{"DEBT_PAYMENT_FAILED"}));
        EXPECT_EQ(f.closed, 0);
        EXPECT_TRUE(f.bloc->state().canPay());
        f.bloc->add(debts::MakePaymentForDebtEvent{});
        ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
        EXPECT_EQ(f.serverDebt.posts, 1);
    }
}

TEST(Repayment, aLostAnswerAfterTheServerTookItReloadsTheDebtAndSendsNothingTwice) {
    RepaymentFixture f(300);
    f.open();
    f.chooseCashAndCard(Num(400));
    f.api.server.hangNext(debtPath);
    f.bloc->add(debts::MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return f.api.server.hits(debtPath) >= 2; }));  // GET, then the POST
    f.serverDebt.commit(postsTo(f.api.server, debtPath).back().json());     // the server stored it
    ASSERT_TRUE(waitUntil([&] { return !f.notices.empty(); }));
    EXPECT_EQ(f.notices.front(), QStringLiteral("DEBT_PAYMENT_UNKNOWN"));
    EXPECT_FALSE(f.bloc->state().canPay());
    f.bloc->add(debts::MakePaymentForDebtEvent{});  // a second tap while the answer is unknown
    ASSERT_TRUE(waitUntil([&] { return !f.bloc->state().awaitingServerCopy && f.bloc->state().status == Progress::success; }));
    EXPECT_EQ(f.bloc->state().totalPrice, Num(0));  // the reloaded debt is repaid
    EXPECT_EQ(f.bloc->state().payAmount, Num(0));
    int posts = 0;
    for (const auto& r : f.api.server.requests(debtPath)) posts += r.method == "POST";
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(f.closed, 0);
}

// The local store refuses every write: the server's acceptance still closes the sheet.
class LocalWritesFail final : public ForwardingDebtRepository {
public:
    using ForwardingDebtRepository::ForwardingDebtRepository;
    QCoro::Task<bool> updateCurrentDebt(debts::ClientDebtEntity) override {
        ++writes;
        throw std::runtime_error("disk full");
        co_return false;
    }
    QCoro::Task<bool> updateLastDebtChanges(std::vector<debts::ClientDebtEntity>) override { co_return false; }
    int writes = 0;
};

TEST(Repayment, aLocalFailureAfterTheServerTookItStillClosesTheSheetWithOnePost) {
    std::shared_ptr<LocalWritesFail> failing;
    RepaymentFixture f(5000, [&](std::shared_ptr<ClientDebtRepository> inner) {
        failing = std::make_shared<LocalWritesFail>(std::move(inner));
        return failing;
    });
    f.open();
    f.chooseCashAndCard(Num(250));
    f.serverDebt.failReloadAfterPost = true;  // the reload after the repayment fails as well
    f.bloc->add(debts::MakePaymentForDebtEvent{});
    ASSERT_TRUE(waitUntil([&] { return f.closed == 1; }));
    EXPECT_EQ(f.serverDebt.posts, 1);
    EXPECT_GE(failing->writes, 1);
    EXPECT_TRUE(f.notices.empty());
    EXPECT_EQ(f.bloc->state().status, Progress::success);
}

TEST(Repayment, bulkRepaymentGoesOutOnceAndStoresTheNewestDebts) {
    RepaymentFixture f;
    int bulkPosts = 0;
    f.api.server.json("GET", QStringLiteral("/v1/customer-debt/cu-1"),
                      {{"total_unpaid_debts_count", 2.0}, {"total_active_debt_amount", 1500}, {"last_debt_amount", 500},
                       {"last_repayment_date", "2026-12-01"}});
    f.api.server.route("POST", QStringLiteral("/v1/bulk-repay-debts"), [&](const SeenRequest&) {
        ++bulkPosts;
        return FakeReply::json({{"message", "ok"}});
    });
    f.api.server.json("GET", QStringLiteral("/v1/debt"), {{"data", Json::array({apiDebt("debt-7", 1500, 1500)})}, {"count", 1}});
    auto bulk = std::make_shared<PaymentForClientDebtBloc>(f.repo, Num(0), f.clock);
    int closed = 0;
    auto listening = bulk->listenEffects([&](const debts::PaymentForDebtEffect& e) { closed += std::holds_alternative<debts::DebtRepaid>(e); });
    bulk->add(debts::FetchCustomerDebtStatisticsEvent{QStringLiteral("cu-1")});
    bulk->add(debts::FetchPaymentTypesEvent{});
    ASSERT_TRUE(waitUntil([&] { return bulk->state().customerDebtStatistics && bulk->state().paymentTypes.size() == 2; }));
    EXPECT_EQ(bulk->state().customerDebtStatistics->totalUnpaidDebtsCount, 2);
    EXPECT_EQ(bulk->state().totalPrice, Num(1500));
    bulk->add(debts::SelectPaymentTypeForDebtEvent{bulk->state().paymentTypes.front()});
    ASSERT_TRUE(waitUntil([&] { return bulk->state().payAmount == Num(1500); }));
    bulk->add(debts::BulkRepaymentEvent{QStringLiteral("cu-1")});
    bulk->add(debts::BulkRepaymentEvent{QStringLiteral("cu-1")});  // a double tap
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
    EXPECT_EQ(bulkPosts, 1);
    EXPECT_EQ(f.api.server.requests(QStringLiteral("/v1/bulk-repay-debts")).front().json(),
              (Json{{"customer_id", "cu-1"}, {"payments", Json::array({{{"amount", 1500}, {"company_payment_type_id", "cpt-cash"}}})}}));
    const auto last = f.api.server.requests(QStringLiteral("/v1/debt")).front();
    EXPECT_EQ(last.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
    EXPECT_TRUE(f.stored(QStringLiteral("debt-7")));
}

}  // namespace
}  // namespace marvo::test
