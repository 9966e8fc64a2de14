// What the session hands the sale controller beyond the cart: the cashbox's payment types from
// the store, the payment service's shops fetched once at the start, the inbound engine's runs on
// demand and the QR coverage of a returned order.

#include <gtest/gtest.h>

#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "features/payment/data/company_payment_types_repository_impl.h"
#include "features/payment/public/marvo_pay_onboarding.h"
#include "../inbound_engine/inbound_engine_harness.h"
#include "sale_controller_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The base type id that marks the system cash type. The last test spells the same id out for its
// cash payment.
const QString kSystemCash = s("00ed9cff-9576-432f-849b-7bbcc2fed640");

// Builds a row of company C1. The base id sits in the nested snapshot, apart from the row's own
// id, so a test can recognise the chosen row by its id while the choice itself rests on the base
// or the cash flag.
CompanyPaymentTypeSnapshot storedType(const char* id, const QString& base, bool cashFlag, qint64 sequence) {
    return {s(id), s("C1"), PaymentTypeSnapshot{base, s("Base")}, s("tok"), s(id), cashFlag, sequence, false, true};
}

// The payment service's shops: counts the fetches, fails while told to.
class CountingShops final : public MarvoPayOnboardingRepository {
public:
    int fetches = 0;
    bool fail = false;
    QCoro::Task<std::vector<MarvoPayShopConfigEntity>> getMarvoPayShops() override {
        // Counted before the throw, so a failed fetch counts as well.
        ++fetches;
        // Thrown inside a coroutine, the exception is kept in the task and reaches the caller when
        // it awaits the result, not at the call.
        if (fail) throw std::runtime_error("payment service unreachable");
        co_return std::vector<MarvoPayShopConfigEntity>{};
    }
    // The other overrides neither count nor fail, so the counter moves through getMarvoPayShops
    // alone.
    QCoro::Task<> saveMarvoPayOnboarding(std::vector<MarvoPayShopConfigEntity>) override { co_return; }
    QCoro::Task<std::vector<MarvoPayShopConfigEntity>> deactivateConfiguredShops() override { co_return {}; }
    void invalidateShops() override {}
};

TEST(SaleSessionServices, theStoredPaymentTypesGiveTheQuickCashType) {
    // The hook runs inside the constructor, before the references are built from the parts, so the
    // repository is in place before any controller exists.
    RealSale sale(false, [](TillSessionReferences::Parts& parts, MarvoSqliteDatabase& db) {
        parts.paymentTypes =
            std::make_shared<CompanyPaymentTypesRepositoryImpl>(db.dao<CompanyPaymentTypeDao>(), db.dao<CashboxDao>());
    });
    // A cash-flagged type first, the system cash type after it: the system one is chosen.
    ASSERT_TRUE(runSync(sale.f.t.db->dao<CompanyPaymentTypeDao>().replaceAll(
        {storedType("drawer", s("other-base"), true, 1), storedType("cash", kSystemCash, false, 2),
         storedType("card", s("card-base"), false, 3)})));
    // The rows must be stored before this event, because the load it starts reads them. The
    // arranged user works at cashbox CB1, and gateAct returns only after the handlers have
    // finished.
    sale.gateAct(GetUserSelfEvent{false});  // the user load asks for the cashbox's payment types
    ASSERT_TRUE(sale.state().cashPaymentType.has_value());
    // The row "cash" wins by its base id alone: its cash flag is false and its sequence is 2,
    // behind the flagged "drawer" with 1.
    EXPECT_EQ(sale.state().cashPaymentType->id, s("cash"));
    EXPECT_TRUE(sale.state().quickCashPayEnabled());
}

TEST(SaleSessionServices, withoutTheSessionsPaymentTypesThereIsNoQuickCashType) {
    RealSale sale;
    ErrorLog errors(*sale.bloc);
    // Sent straight to the cart, without loading a user first, so the one error logged comes from
    // this request.
    sale.act(GetSalePaymentTypesEvent{s("CB1")});
    EXPECT_FALSE(sale.state().cashPaymentType.has_value());
    EXPECT_EQ(errors.where.size(), 1u);
}

TEST(SaleSessionServices, thePaymentServiceShopsAreFetchedAtTheStartAndAFailureChangesNothing) {
    // The test shares the object with the session, so it can read the count and switch the failure
    // on between two events.
    auto shops = std::make_shared<CountingShops>();
    RealSale sale(false, [shops](TillSessionReferences::Parts& parts, MarvoSqliteDatabase&) {
        parts.marvoPayShops = marvoPayShopsPrefetch(shops);
    });
    ErrorLog errors(*sale.bloc);
    sale.act(PrefetchMarvoPayShopsEvent{});
    EXPECT_EQ(shops->fetches, 1);
    EXPECT_TRUE(errors.where.empty());

    shops->fail = true;
    // Taken after the successful run, so the comparison covers the failed one alone.
    const SaleState before = sale.state();
    sale.act(PrefetchMarvoPayShopsEvent{});
    // The second event fetches again: the first answer is not reused.
    EXPECT_EQ(shops->fetches, 2);
    EXPECT_EQ(errors.where.size(), 1u) << "reported on the error output";
    EXPECT_EQ(sale.state(), before);
}

TEST(SaleSessionServices, onDemandRunsOfTheInboundEngineReportTheirOutcome) {
    InboundEngineHarness h;
    h.initial();
    TillSessionReferences::Parts parts;
    parts.inboundSync = h.engine;
    TillSessionReferences services(std::move(parts));

    // A baseline rather than a fixed number, so calls made before this run do not count as its
    // own.
    const int before = h.repo->callsOf(R::company);
    // The outcome is read from value only after h.finish has reported the run as done.
    auto company = pending(services.runInboundSync(s("company")));
    ASSERT_TRUE(h.finish(company));
    ASSERT_TRUE(company->value.has_value());
    EXPECT_TRUE(company->value->success) << company->value->text.toStdString();
    EXPECT_GT(h.repo->callsOf(R::company), before) << "the resource really ran";

    // Several failures are queued so that the run still fails if the resource is asked for more
    // than once.
    for (int i = 0; i < 10; ++i)
        h.repo->failures[R::productSettings].push_back(std::make_exception_ptr(std::runtime_error("server answered 500")));
    auto settings = pending(services.runInboundSync(s("productSettings")));
    ASSERT_TRUE(h.finish(settings));
    ASSERT_TRUE(settings->value.has_value());
    // A failed run comes back as an ordinary value with success false and a text naming the
    // resource, not as an exception.
    EXPECT_FALSE(settings->value->success);
    EXPECT_TRUE(settings->value->text.contains(s("productSettings"))) << settings->value->text.toStdString();

    // A name that matches no resource must still finish with an outcome.
    auto unknown = pending(services.runInboundSync(s("noSuchResource")));
    ASSERT_TRUE(h.finish(unknown));
    EXPECT_FALSE(unknown->value->success);
}

TEST(SaleSessionServices, anOrderPaidWhollyByQrIsRecognised) {
    RealSale sale;
    // Each listed type pays 100. No order total is set, so the cases differ only in the payment
    // types and the debt.
    auto paid = [](std::initializer_list<const char*> paymentTypeIds, double debt) {
        OrderEntity order;
        order.orderDetail = OrderDetailEntity{};
        std::vector<OrderPaymentEntity> payments;
        for (const char* id : paymentTypeIds) {
            OrderPaymentEntity p;
            p.companyPaymentType.paymentTypeId = s(id);
            p.paidAmount = Num(100);
            payments.push_back(p);
        }
        order.orderDetail->orderPayments = payments;
        // With a debt of 0 the order carries no debt entry at all, rather than one with amount 0.
        if (debt > 0) {
            order.debt = DebtEntity{};
            order.debt->amount = Num(debt);
        }
        return order;
    };
    const char* qr = "a2ed9cff-9576-432f-849b-7bbcc2fed645";
    struct Case {
        const char* name;
        OrderEntity order;
        bool whollyByQr;
    };
    // One payment of another type is enough for a no: QR and cash pay 100 each, so half is not QR.
    // The empty list guards against a check that asks only whether every payment is QR, which
    // would hold for no payments.
    const Case cases[] = {
        {"QR only", paid({qr}, 0), true},
        {"QR and cash", paid({qr, "00ed9cff-9576-432f-849b-7bbcc2fed640"}, 0), false},
        {"QR with a debt left", paid({qr}, 50), false},
        {"no payments", paid({}, 0), false},
    };
    for (const auto& c : cases) EXPECT_EQ(sale.references->isFullyPaidByMarvoPay(c.order), c.whollyByQr) << c.name;
}

}  // namespace
