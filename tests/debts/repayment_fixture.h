#pragma once

#include <QTest>

#include "core/database_sqlite/daos/request_in_doubt_dao.h"
#include "debts_fixture.h"
#include "features/debts/domain/debt_repayment_run.h"
#include "features/debts/presentation/payment_for_debt_bloc.h"
#include "support/fake_debt_ledger.h"
#include "support/virtual_time.h"

namespace marvo::test {

inline const QString debtPath = QStringLiteral("/v1/debt/debt-1");
inline const QString bulkPath = QStringLiteral("/v1/bulk-repay-debts");

inline CompanyPaymentTypeSnapshot paymentType(const QString& id, const QString& name, const QString& typeId,
                                              std::optional<bool> hidden = std::nullopt) {
    CompanyPaymentTypeSnapshot t;
    t.id = id;
    t.companyId = QStringLiteral("C1");
    t.name = name;
    t.paymentType = PaymentTypeSnapshot{typeId, name};
    t.dontShowInMakePayment = hidden;
    return t;
}

inline std::vector<SeenRequest> postsTo(FakeBackOffice& server, const QString& path) {
    std::vector<SeenRequest> out;
    for (const auto& r : server.requests(path))
        if (r.method == "POST") out.push_back(r);
    return out;
}

// Dilnoza's two debts on the back office: 1000 of 10 December (debt-1) and 400 of 12 December
// (debt-2), nothing repaid yet; the cashier Aziz (U1) of company C1 repays them. The till's timers
// and clock run in virtual time, and the back office's clock with them, seven minutes ahead of
// the till's: what the till judges by the server's time it reads from the server's answers.
struct RepaymentFixture : DebtsFixture {
    static constexpr qint64 serverAheadSeconds = 7 * 60;
    VirtualTime time{clock};
    FakeDebtLedger ledger{api.server};
    std::vector<QString> notices;
    int closed = 0;
    std::shared_ptr<debts::ClientDebtRepository> repository;
    std::shared_ptr<debts::PaymentForClientDebtBloc> bloc;
    Subscription effects;

    using Wrap = std::function<std::shared_ptr<debts::ClientDebtRepository>(std::shared_ptr<debts::ClientDebtRepository>)>;
    explicit RepaymentFixture(int receiveTimeoutMs = 5000, const Wrap& wrap = {}) : DebtsFixture(receiveTimeoutMs) {
        seedReferenceData();
        ledger.add(apiDebt("debt-1", 1000, 0));
        Json later = apiDebt("debt-2", 400, 0);
        later["created_at"] = "2026-12-12T09:00:00.000Z";
        ledger.add(later);
        ledger.clock = [this] { return clock.nowUtc().addSecs(serverAheadSeconds); };
        repository = wrap ? wrap(repo) : repo;
        reopen(false);
    }
    // A run still waiting out a request's flight reads once more, with the back office away, and ends.
    ~RepaymentFixture() {
        if (bloc) bloc->close();
        api.server.stopped = true;
        time.advance(2 * requestFlight);
        waitUntil([] { return debts::DebtRepaymentRun::underWayFor(QString(), QStringLiteral("cu-1")).empty(); });
    }
    // Time passes on the till and at the back office.
    void pass(std::chrono::milliseconds by) { time.advance(by); }
    // Past the end of the flight of a request sent now (or a little earlier).
    void passTheFlight() { time.advance(requestFlight + std::chrono::seconds(3)); }
    // The company's payment types and the signed-in user, as a session's first pass stores them.
    void seedReferenceData() {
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
    }
    // The sheet opened anew: a controller of its own (the previous one closed, as its sheet went)
    // over the same repository and store, for one debt or, in bulk, for the customer.
    void reopen(bool bulk) {
        if (bloc) bloc->close();
        effects = {};
        notices.clear();
        closed = 0;
        bloc = std::make_shared<debts::PaymentForClientDebtBloc>(repository, Num(bulk ? 1400 : 1000), clock);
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
    // Opens the sheet in its mode and waits until it has settled whatever it found in doubt.
    void openAs(bool bulk) {
        reopen(bulk);
        if (bulk) bloc->add(debts::FetchCustomerDebtStatisticsEvent{QStringLiteral("cu-1")});
        else bloc->add(debts::FetchDebtDetailsEvent{QStringLiteral("debt-1")});
        bloc->add(debts::FetchCurrentUserDetailsEvent{});
        bloc->add(debts::FetchPaymentTypesEvent{});
        ASSERT_TRUE(waitUntil([&] {
            const auto& s = bloc->state();
            return s.currentUser && s.paymentTypes.size() == 2 && s.status != Progress::inProgress && !s.repaying;
        }));
    }
    [[nodiscard]] QString lastNotice() const { return notices.empty() ? QString() : notices.back(); }
    void pay(bool bulk) {
        if (bulk) bloc->add(debts::BulkRepaymentEvent{QStringLiteral("cu-1")});
        else bloc->add(debts::MakePaymentForDebtEvent{});
    }
    [[nodiscard]] QString postPath(bool bulk) const { return bulk ? bulkPath : debtPath; }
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
    // Only cash, of this amount.
    void chooseCash(Num cash) {
        bloc->add(debts::SelectPaymentTypeForDebtEvent{type("cpt-cash")});
        bloc->add(debts::ChangeDebtPayAmountEvent{cash, QStringLiteral("cpt-cash")});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().payAmount == cash; }));
    }
    // Another sheet of this till repays `cash` on a debt (or, without one, on the customer's debts)
    // and is answered.
    void repayOnAnotherSheet(const QString& debtId, Num cash) {
        auto other = std::make_shared<debts::PaymentForClientDebtBloc>(repository, Num(1400), clock);
        int done = 0;
        auto listening = other->listenEffects([&](const debts::PaymentForDebtEffect& e) { done += std::holds_alternative<debts::DebtRepaid>(e); });
        if (debtId.isEmpty()) other->add(debts::FetchCustomerDebtStatisticsEvent{QStringLiteral("cu-1")});
        else other->add(debts::FetchDebtDetailsEvent{debtId});
        other->add(debts::FetchCurrentUserDetailsEvent{});
        other->add(debts::FetchPaymentTypesEvent{});
        ASSERT_TRUE(waitUntil([&] {
            const auto& s = other->state();
            return s.currentUser && s.paymentTypes.size() == 2 && s.status == Progress::success;
        }));
        PaymentTypeEntity cashType;
        for (const auto& p : other->state().paymentTypes)
            if (p.id == QStringLiteral("cpt-cash")) cashType = p;
        other->add(debts::SelectPaymentTypeForDebtEvent{cashType});
        other->add(debts::ChangeDebtPayAmountEvent{cash, QStringLiteral("cpt-cash")});
        ASSERT_TRUE(waitUntil([&] { return other->state().payAmount == cash; }));
        if (debtId.isEmpty()) other->add(debts::BulkRepaymentEvent{QStringLiteral("cu-1")});
        else other->add(debts::MakePaymentForDebtEvent{});
        ASSERT_TRUE(waitUntil([&] { return done == 1; }));
        other->close();
    }
    // The company's requests still in doubt, in the database.
    [[nodiscard]] int doubts(const QString& company = QStringLiteral("C1")) {
        return runSync(t.db->dao<RequestInDoubtDao>().count(company));
    }
    // A later sign-in to `company` as `user` (after a session's end emptied the settings).
    void signIn(const QString& company, const QString& user) {
        runSync(storage->setCompanyId(company));
        runSync(storage->setUserId(user));
        seedReferenceData();
    }
};

}  // namespace marvo::test
