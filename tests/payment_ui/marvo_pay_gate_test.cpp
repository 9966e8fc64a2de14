/*
 * Checks the decision taken before an order is paid: let it through, collect by QR first, block it
 * over fiscalization, or refuse it with a text. Each test arranges the setup, the connection, the
 * precheck answer and an earlier invoice, then compares the complete result. The precheck's call
 * counter shows which refusals are decided before it is asked. The last test covers a second
 * subject, whether a shop can offer the QR tile at all. Coroutines are run to their end by
 * runSync, so every test reads as a plain sequence.
 */
#include <gtest/gtest.h>

#include "core/services/localization/localization.h"
#include "shared/domain/payment_type_ids.h"
#include "features/payment/qr/marvo_pay_gate.h"
#include "payment_ui_support.h"

namespace marvo::test {
namespace {

// Holds a single listener: a second onChange replaces the first. The subscription's callback
// points back into this object, which therefore has to outlive it.
class FakeConnectivity final : public MarvoPayConnectivity {
public:
    bool online = true;
    [[nodiscard]] bool isOnline() const override { return online; }
    [[nodiscard]] Subscription onChange(std::function<void(bool)> listener) override {
        _listener = std::move(listener);
        ++subscriptions;
        return Subscription([this] { _listener = nullptr; });
    }
    // The flag changes before the listener is called, so a listener that asks isOnline() already
    // gets the new value.
    void publish(bool value) {
        online = value;
        if (_listener) _listener(value);
    }
    [[nodiscard]] bool listening() const { return static_cast<bool>(_listener); }
    int subscriptions = 0;

private:
    std::function<void(bool)> _listener;
};

// The precheck as the payment controller answers it, recording its calls.
struct FakePrecheck {
    // Left at its default, the outcome lets the payment go on to collection.
    MarvoPayPrecheckOutcome outcome;
    std::optional<QString> fiscalError;
    // Counts the second callback only. A refusal over a fiscal code leaves it unchanged, which
    // tells the two checks apart.
    int calls = 0;
    // Empty until the precheck has been asked once, then the argument of the latest call.
    std::optional<bool> lastSkipOfd;
    // Both callbacks refer to this object and read its fields when called, so a test may change
    // the outcome between two resolves, but the object must live until the gate has finished.
    MarvoPayPrecheck precheck() {
        return {[this] { return fiscalError; },
                [this](bool skipOfd) -> QCoro::Task<MarvoPayPrecheckOutcome> {
                    ++calls;
                    lastSkipOfd = skipOfd;
                    co_return outcome;
                }};
    }
};

struct QrGate : ::testing::Test, QrFixture {
    FakeConnectivity connectivity;
    FakePrecheck prechecks;
    // Starts as a sale in shop s1 with finances enabled and nothing to refund by QR. Tests change
    // single fields of it before they resolve.
    MarvoPayGateSetup setup{QStringLiteral("s1"), 2, false, {}, false, 0, true};

    // Builds a new gate for each call, so a change to the setup between two calls takes effect.
    MarvoPayPaymentGate resolve(MarvoPayGateRequest request) {
        MarvoPayGate gate(setup, *repository, connectivity);
        return runSync(gate.resolveMarvoPayPayment(std::move(request), prechecks.precheck()));
    }
    // An empty part means that the order is paid without QR. viaEpos fills two fields at once, the
    // wish to use the fiscal module and its presence at the cash desk; a test that needs them to
    // differ changes one afterwards.
    static MarvoPayGateRequest qr(std::optional<double> part, double total, bool viaEpos = false) {
        return {QStringLiteral("o1"), part, total, viaEpos, viaEpos, false};
    }
    static MarvoPayPaymentGate refused(const char* key) { return MarvoPayPaymentRejected{l10n(key)}; }
    // withOfd is false when the payment goes through the fiscal module, as in the partial case of
    // the limits table.
    static MarvoPayPaymentGate collect(double amount, bool withOfd = true) {
        return MarvoPayPaymentNeedsCollection{QStringLiteral("o1"), QStringLiteral("s1"), amount, withOfd};
    }
};

TEST_F(QrGate, withoutQrPartAnAlreadyPaidOrUnsettledInvoiceBlocksOtherMeans) {
    EXPECT_EQ(resolve(qr(std::nullopt, 5000)), MarvoPayPaymentGate(MarvoPayPaymentAllowed{}));
    runSync(pending.upsert(QStringLiteral("inv-o1"), QStringLiteral("o1"), QStringLiteral("C1")));
    // An invoice paid by QR while the cashier picks other means: letting this through would charge
    // the customer twice. The amount is in coins, so 500000 is the 5000 of the order.
    marvoPay.addInvoice({QStringLiteral("inv-o1"), QStringLiteral("o1"), QStringLiteral("success"), 500000, false, {}});
    EXPECT_EQ(resolve(qr(std::nullopt, 5000)), refused("MARVO_PAY_ALREADY_PAID"));
    // An invoice in progress may still be paid, so it blocks as well, with a different text.
    marvoPay.setStatus(QStringLiteral("inv-o1"), QStringLiteral("progress"));
    EXPECT_EQ(resolve(qr(std::nullopt, 5000)), refused("MARVO_PAY_UNVERIFIED"));
    server.failNext(QStringLiteral("/v1/marvo-pay/invoice/inv-o1"), 503);
    EXPECT_EQ(resolve(qr(std::nullopt, 5000)), refused("MARVO_PAY_UNVERIFIED")) << "an unreachable status never allows";
    // A reverted invoice can no longer take money, so the other means of payment are free again.
    marvoPay.setStatus(QStringLiteral("inv-o1"), QStringLiteral("revert"));
    EXPECT_EQ(resolve(qr(std::nullopt, 5000)), MarvoPayPaymentGate(MarvoPayPaymentAllowed{}));
    EXPECT_EQ(prechecks.calls, 0);
}

TEST_F(QrGate, amountLimitsAndPartialPayments) {
    struct Case {
        const char* name;
        double part, total;
        bool viaEpos;
        MarvoPayPaymentGate expected;
    };
    // Both limits are inclusive: 1000 and 100000000 pass, 999 and 100000001 do not. The rounded
    // amount is what counts: 999.999 becomes 1000, passes, and is also the amount to collect.
    const std::vector<Case> cases{
        {"999 is below the limit", 999, 999, false, refused("MARVO_PAY_AMOUNT_LIMIT")},
        {"1000 passes", 1000, 1000, false, collect(1000)},
        {"100000000 passes", 100000000, 100000000, false, collect(100000000)},
        {"100000001 is above", 100000001, 100000001, false, refused("MARVO_PAY_AMOUNT_LIMIT")},
        {"rounded up into the limit", 999.999, 1000, false, collect(1000)},
        {"partial without fiscal module", 5000, 8000, false, refused("MARVO_PAY_PARTIAL_NEEDS_EPOS")},
        {"partial through the fiscal module", 5000, 8000, true, collect(5000, false)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve(qr(c.part, c.total, c.viaEpos)), c.expected) << c.name;
    }
    // Holds the argument of the last case that reached the precheck, which is the final row, the
    // partial payment through the fiscal module.
    EXPECT_EQ(prechecks.lastSkipOfd, false) << "through the fiscal module the payment service skips the tax office";
}

TEST_F(QrGate, partialNeedsAllThreeFiscalConditions) {
    // The same request is collected in the limits table, so this setting alone causes the refusal.
    setup.financesEnabled = false;
    EXPECT_EQ(resolve(qr(5000, 8000, true)), refused("MARVO_PAY_PARTIAL_NEEDS_EPOS"));
    setup.financesEnabled = true;
    MarvoPayGateRequest noModule = qr(5000, 8000, true);
    // Here the fiscal module is requested but absent, while finances are enabled again.
    noModule.hasCashboxEpos = false;
    EXPECT_EQ(resolve(noModule), refused("MARVO_PAY_PARTIAL_NEEDS_EPOS"));
}

TEST_F(QrGate, refundsOfQrPaidOrdersGoBackInFull) {
    setup.isRefund = true;
    // The refund is measured against this amount and not against the total: of 80000, exactly
    // 50000 must go back by QR. No QR part is refused as missing, and 30000 is refused as
    // incomplete.
    setup.marvoPayRefundableAmount = 50000;
    EXPECT_EQ(resolve(qr(50000, 80000)), MarvoPayPaymentGate(MarvoPayPaymentAllowed{}));
    EXPECT_EQ(resolve(qr(std::nullopt, 80000)), refused("MARVO_PAY_REFUND_REQUIRED"));
    EXPECT_EQ(resolve(qr(30000, 80000)), refused("MARVO_PAY_REFUND_FULL_ONLY"));
    // With nothing to refund by QR the rule does not apply, and the connection is not needed
    // either: the same 30000 now passes while offline.
    setup.marvoPayRefundableAmount = 0;
    connectivity.online = false;
    EXPECT_EQ(resolve(qr(30000, 80000)), MarvoPayPaymentGate(MarvoPayPaymentAllowed{}));
    EXPECT_EQ(prechecks.calls, 0);
    EXPECT_EQ(server.hits(QStringLiteral("/v1/marvo-pay/invoice")), 0);
}

TEST_F(QrGate, offlineNoShopAndFiscalCodesRefuseBeforeThePrecheck) {
    connectivity.online = false;
    EXPECT_EQ(resolve(qr(5000, 5000)), refused("MARVO_PAY_NEEDS_ONLINE"));
    connectivity.online = true;
    prechecks.fiscalError = QStringLiteral("Line 2 has no fiscal code");
    EXPECT_EQ(resolve(qr(5000, 8000, true)), MarvoPayPaymentGate(MarvoPayPaymentRejected{QStringLiteral("Line 2 has no fiscal code")}));
    // fiscalError is still set, yet this request does not use the fiscal module and goes on to
    // collection.
    EXPECT_EQ(resolve(qr(5000, 5000)), collect(5000)) << "the fiscal-code check applies only through the fiscal module";
    setup.shopId.clear();
    EXPECT_EQ(resolve(qr(5000, 5000)), refused("MARVO_PAY_NO_SHOP"));
    // The single call belongs to the request that was collected. The offline, fiscal-code and
    // missing-shop refusals all came before the precheck.
    EXPECT_EQ(prechecks.calls, 1);
}

TEST_F(QrGate, precheckAnswers) {
    using K = MarvoPayPrecheckOutcome::Kind;
    struct Case {
        const char* name;
        MarvoPayPrecheckOutcome outcome;
        MarvoPayPaymentGate expected;
    };
    // Two codes have results of their own. Any other, such as 20082, is refused like an
    // unavailable precheck, so an unknown answer does not let a payment pass. The discount text is
    // passed on as it came, while the other refusals use localized keys.
    const std::vector<Case> cases{
        {"20080", {K::code, 20080, {}}, MarvoPayPaymentBlockedByFiscalization{FiscalizationWarning::none}},
        {"20081", {K::code, 20081, {}}, MarvoPayPaymentBlockedByFiscalization{FiscalizationWarning::double_}},
        {"20082", {K::code, 20082, {}}, refused("MARVO_PAY_PRECHECK_FAILED")},
        {"unavailable", {K::unavailable, 0, {}}, refused("MARVO_PAY_PRECHECK_FAILED")},
        {"debt without customer", {K::debtWithoutCustomer, 0, {}}, refused("MAKE_PAYMENT_DEBT_WITHOUT_CUSTOMER")},
        {"discount limit", {K::discountLimit, 0, QStringLiteral("Discount too big: Milk")},
         MarvoPayPaymentRejected{QStringLiteral("Discount too big: Milk")}},
    };
    for (const auto& c : cases) {
        prechecks.outcome = c.outcome;
        EXPECT_EQ(resolve(qr(5000, 5000)), c.expected) << c.name;
    }
}

TEST_F(QrGate, anInvoiceCollectedEarlierLetsThePaymentThroughOnlyForTheSameAmount) {
    runSync(pending.upsert(QStringLiteral("inv-o1"), QStringLiteral("o1"), QStringLiteral("C1")));
    // 125000.50 times 100 is 12500050 coins, which matches the first request. The second asks for
    // 125000, that is 12500000 coins, and is refused although the invoice is paid.
    marvoPay.addInvoice({QStringLiteral("inv-o1"), QStringLiteral("o1"), QStringLiteral("success"), 12500050, false, {}});
    EXPECT_EQ(resolve(qr(125000.50, 125000.50)), MarvoPayPaymentGate(MarvoPayPaymentAllowed{QStringLiteral("o1")}));
    EXPECT_EQ(resolve(qr(125000, 125000)), refused("MARVO_PAY_AMOUNT_CHANGED"));
}

TEST_F(QrGate, aPendingInvoiceUnknownToTheServerIsForgottenAndCollectedAgain) {
    // Only the local row exists and the fake has no such invoice. That is a definite answer,
    // unlike the 503 above, so the row is dropped and collection starts afresh.
    runSync(pending.upsert(QStringLiteral("inv-lost"), QStringLiteral("o1"), QStringLiteral("C1")));
    EXPECT_EQ(resolve(qr(7000, 7000)), collect(7000));
    EXPECT_FALSE(hasPending(QStringLiteral("o1")));
}

TEST_F(QrGate, exchangeOfAnOrderPaidWhollyByQrIsRefused) {
    setup.isExchange = true;
    // Two payments, both by QR: the parent order counts as wholly paid by QR only if every entry
    // has this type.
    setup.parentPaymentTypeIds = {QString::fromLatin1(kMarvoPayPaymentTypeId), QString::fromLatin1(kMarvoPayPaymentTypeId)};
    MarvoPayGate gate(setup, *repository, connectivity);
    EXPECT_EQ(gate.marvoPayExchangeError(), l10n("MARVO_PAY_EXCHANGE_NOT_ALLOWED"));
    // An empty list must be excluded explicitly, since a bare check that all entries match would
    // be true for it.
    EXPECT_FALSE(isFullyPaidByMarvoPay(QStringList{}));
    EXPECT_FALSE(isFullyPaidByMarvoPay(QStringList{QString::fromLatin1(kMarvoPayPaymentTypeId), QStringLiteral("cash")}));
    setup.isExchange = false;
    MarvoPayGate sale(setup, *repository, connectivity);
    EXPECT_FALSE(sale.marvoPayExchangeError());
}

TEST_F(QrGate, availabilityOfTheQrTile) {
    const Json active = {{"shop_id", "s1"}, {"status", "active"}, {"multicard_store_id", " m-1 "}};
    const Json paymeOnly = {{"shop_id", "s1"}, {"status", "active"}, {"paymego_cashbox_id", "c"}, {"paymego_secret", "k"}};
    const Json inactive = {{"shop_id", "s1"}, {"status", "inactive"}, {"multicard_store_id", "m"}};
    // A store id of spaces counts as missing, whereas the padded id in the active entry is
    // accepted. A cashbox id without its secret is not a provider either.
    const Json noProvider = {{"shop_id", "s1"}, {"status", "active"}, {"multicard_store_id", "  "}, {"paymego_cashbox_id", "c"}};
    const Json otherShop = {{"shop_id", "s2"}, {"status", "active"}, {"multicard_store_id", "m"}};
    struct Case {
        const char* name;
        Json shops;
        MarvoPayAvailability expected;
    };
    // The first case puts another shop in front, so the entry has to be found by shop id and not
    // by position.
    const std::vector<Case> cases{
        {"multicard", Json::array({otherShop, active}), MarvoPayAvailability::available},
        {"payme alone", Json::array({paymeOnly}), MarvoPayAvailability::available},
        {"inactive", Json::array({inactive}), MarvoPayAvailability::notOnboarded},
        {"no provider (payme needs its secret too)", Json::array({noProvider}), MarvoPayAvailability::notOnboarded},
        {"not listed", Json::array({otherShop}), MarvoPayAvailability::notOnboarded},
    };
    for (const auto& c : cases) {
        marvoPay.setShops(c.shops);
        // A new repository for each case keeps an earlier shop list from answering for this one.
        MarvoPayOnboardingRepositoryImpl fresh(api);
        MarvoPayAvailabilityService service(fresh, connectivity);
        EXPECT_EQ(runSync(service.resolve(QStringLiteral("s1"))), c.expected) << c.name;
    }
    MarvoPayOnboardingRepositoryImpl fresh(api);
    MarvoPayAvailabilityService service(fresh, connectivity);
    int errors = 0;
    service.onError = [&errors](std::exception_ptr) { ++errors; };
    server.failNext(QStringLiteral("/v1/marvo-pay/onboarding"), 500);
    // A failed read gives its own result instead of claiming that the shop is not onboarded, and
    // the error still reaches the hook.
    EXPECT_EQ(runSync(service.resolve(QStringLiteral("s1"))), MarvoPayAvailability::unverified);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(runSync(service.resolve(QString())), MarvoPayAvailability::unknownShop);
    std::vector<bool> changes;
    auto listening = service.connectivityChanges().listen([&changes](const bool& online) { changes.push_back(online); });
    connectivity.publish(false);
    EXPECT_EQ(runSync(service.resolve(QStringLiteral("s1"))), MarvoPayAvailability::offline);
    connectivity.publish(true);
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    // The loop left a list that names only shop s2. Getting notOnboarded for s1 therefore proves
    // that the list was read again after the failure.
    EXPECT_EQ(runSync(service.resolve(QStringLiteral("s1"))), MarvoPayAvailability::notOnboarded)
        << "a failed read is not kept";
}

}  // namespace
}  // namespace marvo::test
