/*
 * Drives a MakePaymentBloc with events over fake services and checks the state it publishes. A
 * test sets the shared inputs and fakes, builds the bloc with open(), then adds events. Choosing,
 * changing and deleting a payment shows in the state as soon as add returns, while type loads and
 * debt actions are awaited with waitUntil. Much of the checking is arithmetic: what the payments
 * bring in, less the change on cash, set against the total.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/services/localization/localization.h"
#include "shared/domain/payment_type_ids.h"
#include "payment/payment_fakes.h"
#include "support/run_sync.h"
#include "support/virtual_time.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Members are destroyed in reverse order, so the bloc, declared last, goes before the fakes and
// inputs it was built from. Keep it last when adding members.
struct Controller : ::testing::Test {
    FakeTypes types;
    FakeCashboxes cashboxes;
    FakePayments payments;
    FakeMarvoPay marvoPay;
    MakePaymentInputs in;
    std::unique_ptr<MakePaymentBloc> bloc;

    // Starts as a sale of 1000 with credit allowed. Two types are listed, but a load yields three,
    // because the permission adds the debt type.
    Controller() {
        in.totalPrice = 1000;
        in.shopId = QStringLiteral("shop-1");
        in.retailPrecision = 2;
        in.permissions = {{QStringLiteral("order-debt"), true}};
        types.types = {cashType(), cardType()};
    }
    // Inputs have to be set before this call. Calling it again replaces the bloc and leaves
    // earlier references dangling, so use the newest one; s() reads the current bloc. Tests that
    // care about retries pass their own timers.
    MakePaymentBloc& open(TimerSource& timers = TimerSource::instance()) {
        bloc = std::make_unique<MakePaymentBloc>(in, MakePaymentServices{payments, types, cashboxes, &marvoPay}, timers);
        return *bloc;
    }
    const MakePaymentState& s() const { return bloc->state(); }
    // Returns -1 when the type is not selected. That can't be confused with a real amount, since
    // negative amounts are refused and zero is a valid one.
    double amountOf(const QString& id) const {
        for (const auto& [t, a] : s().selectedPaymentTypes)
            if (t.id == id) return a;
        return -1;
    }
    // Empty means that no change is recorded or the type is not selected. That differs from a
    // recorded change of 0, and the tests below rely on the difference.
    std::optional<double> changeOn(const QString& id) const {
        for (const auto& [t, a] : s().selectedPaymentTypes)
            if (t.id == id && t.returnedAmount) return t.returnedAmount->toDouble();
        return std::nullopt;
    }
};

QStringList ids(const std::vector<PaymentTypeEntity>& list) {
    QStringList out;
    // A type without an id becomes an empty string instead of being skipped, so it would still
    // show up as a mismatch in the list.
    for (const auto& t : list) out << t.id.value_or(QString());
    return out;
}

}  // namespace

TEST_F(Controller, offersOnlyUsableTypesInCompanyOrderAndDebtLast) {
    auto hiddenA = aPaymentType("sys-a", "System A", false, QString::fromLatin1(kHiddenSystemPaymentTypeA));
    auto hiddenB = aPaymentType("sys-b", "System B", false, QString::fromLatin1(kHiddenSystemPaymentTypeB));
    auto notShown = aPaymentType("not-shown", "Transfer");
    notShown.dontShowInMakePayment = true;
    auto inactive = aPaymentType("inactive", "Humo");
    inactive.isActive = false;
    auto unknownActive = aPaymentType("unknown-active", "Click");
    // An unset flag is not taken as active: this type is missing from every expected list, just
    // like the inactive one.
    unknownActive.isActive.reset();
    // Usable types are mixed with ones that must go, and card comes before cash, so the expected
    // lists show that filtering keeps the given order.
    const std::vector<PaymentTypeEntity> all{cardType(), hiddenA, notShown, qrType(), inactive, hiddenB, unknownActive, cashType()};

    struct Case {
        const char* name;
        SaleType saleType;
        bool isRefund;
        double refundable;
        bool debtPermission;
        QStringList expected;
    };
    // A refund drops the debt type even with the permission granted, and offers QR only when some
    // of the QR payment can be refunded.
    const std::vector<Case> cases{
        {"sale", SaleType::sale, false, 0, true, {"pt-card", "pt-qr", "pt-cash", "debt"}},
        {"sale without debt permission", SaleType::sale, false, 0, false, {"pt-card", "pt-qr", "pt-cash"}},
        {"exchange never offers QR", SaleType::exchange, false, 0, true, {"pt-card", "pt-cash", "debt"}},
        {"refund without QR refundable", SaleType::returnSale, true, 0, true, {"pt-card", "pt-cash"}},
        {"refund with QR refundable", SaleType::returnSale, true, 500, true, {"pt-card", "pt-qr", "pt-cash"}},
    };
    for (const auto& c : cases) {
        // The rules read the inputs the bloc was built with, so each case sets them first and then
        // opens a new bloc.
        in.saleType = c.saleType;
        in.isRefund = c.isRefund;
        in.marvoPayRefundableAmount = c.refundable;
        in.permissions = {{QStringLiteral("order-debt"), c.debtPermission}};
        auto& b = open();
        EXPECT_EQ(ids(b.initializePaymentTypes(all)), c.expected) << c.name;
    }
}

TEST_F(Controller, splitPaymentKeepsPaidAmountChangeAndOrder) {
    auto& b = open();
    b.add(GetPaymentTypes{});
    // The load finishes later, so the test waits for cash, card and the added debt type before it
    // goes on.
    ASSERT_TRUE(waitUntil([&] { return s().paymentTypes.size() == 3; }));

    // Card takes the whole remainder, is lowered to 600; cash then takes the 400 left.
    b.add(SelectPaymentEvent{cardType()});
    EXPECT_DOUBLE_EQ(amountOf("pt-card"), 1000);
    EXPECT_DOUBLE_EQ(s().payAmount, 1000);
    // Lowering the card frees 400 of the total, which is what the next chosen type is given by
    // default.
    b.add(UpdatePaymentEvent{cardType(), 600});
    b.add(SelectPaymentEvent{cashType()});
    EXPECT_DOUBLE_EQ(amountOf("pt-cash"), 400);
    EXPECT_DOUBLE_EQ(s().payAmount, 1000);

    // The buyer hands over 500 in cash: 100 change is recorded on the cash payment.
    b.add(UpdatePaymentEvent{cashType(), 500});
    // payAmount counts the money handed over, 600 + 500, without taking off the change. The
    // received figures below are net: cash is 500 − 100.
    EXPECT_DOUBLE_EQ(s().payAmount, 1100);
    EXPECT_EQ(changeOn("pt-cash"), 100.0);
    EXPECT_DOUBLE_EQ(b.receivedCash(), 400);
    EXPECT_DOUBLE_EQ(b.receivedCard(), 600);

    // Card lowered to 300: the payments fall short, so no change is handed back any more; cash
    // lowered to 200 keeps it so.
    b.add(UpdatePaymentEvent{cardType(), 300});
    // With 300 + 500 = 800 against 1000 nothing is overpaid, so the recorded change has to be
    // cleared and not left at its old 100.
    EXPECT_DOUBLE_EQ(s().payAmount, 800);
    EXPECT_EQ(changeOn("pt-cash"), std::nullopt);
    b.add(UpdatePaymentEvent{cashType(), 200});
    EXPECT_EQ(changeOn("pt-cash"), std::nullopt);
    EXPECT_DOUBLE_EQ(s().payAmount, 500);

    // The rest on credit; choosing an already chosen type changes nothing.
    b.add(SelectPaymentEvent{debtPayment(500)});
    b.add(SelectPaymentEvent{cardType()});
    // 300 by card, 200 in cash and 500 on credit. The second choice of card must not reset its 300
    // or move it to the end of the order.
    EXPECT_DOUBLE_EQ(s().payAmount, 1000);
    EXPECT_DOUBLE_EQ(b.otherPrice(), 500);
    QStringList order;
    for (const auto& [t, a] : s().selectedPaymentTypes) order << t.id.value_or(QString());
    EXPECT_EQ(order, (QStringList{"pt-card", "pt-cash", "debt"}));

    // A negative amount is refused and changes nothing; zero is an amount like any other.
    const auto before = s().selectedPaymentTypes.values_container();
    b.add(UpdatePaymentEvent{cardType(), -300});
    // The whole selection is compared with a copy taken before the event, so a change to any
    // payment would show, not only one to the card.
    EXPECT_EQ(s().selectedPaymentTypes.values_container(), before);
    EXPECT_DOUBLE_EQ(s().payAmount, 1000);
    EXPECT_EQ(s().errorMessage, l10n("MAKE_PAYMENT_NEGATIVE_AMOUNT"));
    b.add(UpdatePaymentEvent{cardType(), 0});
    // Zero leaves 200 + 500. The card is raised to 300 again afterwards so that deleting it has an
    // amount to take off.
    EXPECT_DOUBLE_EQ(s().payAmount, 700);
    b.add(UpdatePaymentEvent{cardType(), 300});

    // Deleting takes off the amount the screen read from the tile.
    b.add(DeletePaymentEvent{cardType(), 300});
    EXPECT_DOUBLE_EQ(s().payAmount, 700);
    // The type is gone from the selection, not merely set to zero.
    EXPECT_EQ(amountOf("pt-card"), -1);
}

TEST_F(Controller, changeIsWorkedOutAgainWhicheverPaymentChanges) {
    // Total 150: card first (150, lowered to 100), then cash takes the 50 left; each case goes on
    // from there. The change is what the payments exceed the total by, taken from the cash
    // payment and never more than it holds; the payments settle the total only when what they
    // bring in, net of that change, is the total.
    in.totalPrice = 150;
    struct Step {
        const char* type;  // "card" or "cash"
        double amount;     // below 0: the payment is removed
    };
    // The steps run in order on one bloc, and only the final state is checked. An empty change
    // means none is recorded, which is not the same as 0.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::optional<double> change;
        bool settles;
    };
    // Card 50 and cash 100 meet the total exactly, so the change falls to 0 but stays recorded;
    // card 20 and cash 100 fall short and clear it. In the last case 200 + 50 exceeds the total by
    // 100, but cash holds only 50, so 200 net is left and the payment does not settle.
    const std::vector<Case> cases{
        {"as chosen", {}, std::nullopt, true},
        {"cash overpaid", {{"cash", 100}}, 50, true},
        {"card lowered under a cash overpayment", {{"cash", 100}, {"card", 50}}, 0, true},
        {"card lowered until the payments fall short", {{"cash", 100}, {"card", 20}}, std::nullopt, false},
        {"card raised back", {{"cash", 100}, {"card", 20}, {"card", 100}}, 50, true},
        {"card removed under a cash overpayment", {{"cash", 100}, {"card", -1}}, std::nullopt, false},
        {"card overpaid: cash hands back what it holds, the rest is not change", {{"card", 200}}, 50, false},
    };
    for (const auto& c : cases) {
        // A new bloc for each case, so no change or amount carries over. The types are chosen
        // without loading the list first, which these events allow.
        auto& b = open();
        b.add(SelectPaymentEvent{cardType()});
        b.add(UpdatePaymentEvent{cardType(), 100});
        b.add(SelectPaymentEvent{cashType()});
        for (const auto& step : c.steps) {
            const PaymentTypeEntity type = QLatin1String(step.type) == QLatin1String("card") ? cardType() : cashType();
            // Removal needs the amount to take off, so the current one is looked up just before
            // the event is sent.
            if (step.amount < 0)
                b.add(DeletePaymentEvent{type, amountOf(type.id.value())});
            else
                b.add(UpdatePaymentEvent{type, step.amount});
        }
        EXPECT_EQ(changeOn("pt-cash"), c.change) << c.name;
        EXPECT_EQ(MakePaymentBloc::settles(s()), c.settles) << c.name;
        // What the fiscal receipt calls received is what the payments bring in net of the change.
        EXPECT_DOUBLE_EQ(b.receivedCash() + b.receivedCard(), MakePaymentBloc::netReceived(s().selectedPaymentTypes)) << c.name;
    }
}

// The kind on the record decides when it is present, whatever the name says. Only when the kind is
// missing does the name count, and then just the one name used in the third case.
TEST_F(Controller, cashIsRecognisedByItsKindNotItsName) {
    struct Case {
        const char* name;
        PaymentTypeEntity type;
        bool getsChange;
    };
    const std::vector<Case> cases{
        {"renamed cash type", aPaymentType("pt-naqd", "Naqd pul", true), true},
        {"card named like cash", aPaymentType("pt-fake", "Наличные", false), false},
        {"older record without kind, named cash", aPaymentType("pt-old", "Наличные", std::nullopt), true},
        {"older record without kind, other name", aPaymentType("pt-other", "Cash", std::nullopt), false},
    };
    for (const auto& c : cases) {
        auto& b = open();
        b.add(SelectPaymentEvent{c.type});
        b.add(UpdatePaymentEvent{c.type, 1250});
        // 1250 against 1000 gives 250 back when the type is cash. For any other type the excess
        // stays with the payment: no change is recorded and the full 1250 counts as received by
        // card.
        EXPECT_EQ(changeOn(c.type.id.value()), c.getsChange ? std::optional<double>(250) : std::nullopt) << c.name;
        EXPECT_DOUBLE_EQ(b.receivedCash(), c.getsChange ? 1000 : 0) << c.name;
        EXPECT_DOUBLE_EQ(b.receivedCard(), c.getsChange ? 0 : 1250) << c.name;
    }
}

// The program allows 10% of 1000, so at most 100 may come from the balance.
TEST_F(Controller, balanceIsCappedByLoyaltyPercentAndBalance) {
    LoyaltyProgramEntity program;
    program.cashbackPaymentPercent = Num(10);
    in.loyaltyProgram = program;
    auto balance = aPaymentType("balance", "Balance");
    struct Case {
        double customerBalance;
        double expected;
    };
    // A balance of 50 is under the cap and used whole; 500 is cut to 100; with 0 nothing can be
    // paid, so the type isn't selected at all, which the helper shows as -1.
    for (const auto& c : std::vector<Case>{{50, 50}, {500, 100}, {0, -1}}) {
        balance.balance = c.customerBalance;
        open().add(SelectPaymentEvent{balance});
        EXPECT_DOUBLE_EQ(amountOf("balance"), c.expected) << c.customerBalance;
    }
    // Without a loyalty program the balance can't be used, however much the customer has.
    in.loyaltyProgram.reset();
    balance.balance = 500;
    open().add(SelectPaymentEvent{balance});
    EXPECT_EQ(amountOf("balance"), -1);
}

// Covers the two ways a return is prefilled: the loyalty and debt parts worked out as scaled
// integers, then the payments taken from the parent order.
TEST_F(Controller, returnSeedsFromLoyaltyDebtAndParentPayments) {
    in.isRefund = true;
    in.saleType = SaleType::returnSale;
    in.totalPrice = 1000;
    in.retailPrecision = 2;
    in.marvoPayRefundableAmount = 600;
    auto& b = open();
    struct Case {
        qint64 l, t, d, balance, debt;
    };
    // Amounts are in millionths, so 1'000'000'000 is 1000 and a cent is 10'000. That is why
    // 1'234'567 truncates to 1'230'000. In the third case 700 goes to loyalty, and of the debt of
    // 900 only the remaining 300 fits.
    const std::vector<Case> cases{
        {0, 1'000'000'000, 0, 0, 0},
        {300'000'000, 1'000'000'000, 200'000'000, 300'000'000, 200'000'000},
        // A debt larger than what is left after the loyalty part is capped at that rest.
        {700'000'000, 1'000'000'000, 900'000'000, 700'000'000, 300'000'000},
        // Loyalty truncated to a cent, the rest rounded to the nearest cent.
        {1'234'567, 1'000'000'000, 0, 1'230'000, 0},
    };
    for (const auto& c : cases) {
        const auto [balance, debt] = b.returnPaymentSeeds(c.l, c.t, c.d);
        EXPECT_EQ(balance, c.balance) << c.l << " " << c.d;
        EXPECT_EQ(debt, c.debt) << c.l << " " << c.d;
    }

    // Seeds from the parent order: QR first, each capped by what is unpaid, the rest skipped.
    b.add(SetSelectedPaymentEvent{[] {
        auto t = debtPayment(100);
        return t;
    }()});
    // The parent's payments are negative here. After the debt of 100, QR takes 600 of the 900 left
    // and card only 300 of its 500. The last entry matches no loaded type and is skipped.
    in.parentPayments = {{"pt-card", "base", -500}, {"pt-qr", QString::fromLatin1(kMarvoPayPaymentTypeId), -600},
                         {"pt-unknown", "base", -100}};
    types.types = {cardType(), qrType(), cashType()};
    auto& seeded = open();
    // The debt has to be selected before the types are loaded, because the load fills only what
    // the selection leaves unpaid.
    seeded.add(SetSelectedPaymentEvent{debtPayment(100)});
    seeded.add(GetPaymentTypes{});
    ASSERT_TRUE(waitUntil([&] { return s().paymentTypes.size() == 3; }));
    QStringList order;
    for (const auto& [t, a] : s().selectedPaymentTypes) order << t.id.value_or(QString()) + "=" + QString::number(a);
    EXPECT_EQ(order, (QStringList{"debt=100", "pt-qr=600", "pt-card=300"}));
    EXPECT_DOUBLE_EQ(s().payAmount, 1000);
    for (const auto& [t, a] : s().selectedPaymentTypes) {
        if (t.id == "pt-qr") {
            // The QR refund amount is locked: the cashier can't change it on the tile.
            EXPECT_EQ(t.isEditable, false);
        }
    }
    // A refund never asks the QR onboarding: the tile is available at once.
    EXPECT_EQ(s().marvoPayAvailability, MarvoPayAvailability::available);
    // The QR service was not asked even once, although a QR type was loaded.
    EXPECT_EQ(marvoPay.asked, 0);
}

TEST_F(Controller, cashboxFiscalModuleFlag) {
    in.financesEnabled = true;
    auto& b = open();
    EXPECT_EQ(s().shopEposStatus, Progress::initial);
    // The fake holds no cashbox yet, so the read fails and the fiscal flag stays off.
    b.add(GetPaymentCashboxIntegration{"cb-1"});
    EXPECT_EQ(s().shopEposStatus, Progress::failure);
    EXPECT_EQ(s().errorMessage, "Current cashbox is unavailable");
    EXPECT_FALSE(s().hasCashboxEpos);

    CashboxEntity box;
    box.id = QStringLiteral("cb-1");
    box.ePos = Num(1);
    cashboxes.cashbox = box;
    // The same bloc is asked again: an earlier failure doesn't stick, and a later read can still
    // succeed.
    b.add(GetPaymentCashboxIntegration{"cb-1"});
    EXPECT_EQ(s().shopEposStatus, Progress::success);
    EXPECT_TRUE(s().hasCashboxEpos);

    // Without finances the flag is never read and paying is not held back.
    in.financesEnabled = false;
    auto& plain = open();
    plain.add(GetPaymentCashboxIntegration{"cb-1"});
    // The fake still returns a cashbox with the flag set, so the false below shows that this
    // setting decides, not the cashbox.
    EXPECT_EQ(s().shopEposStatus, Progress::success);
    EXPECT_FALSE(s().hasCashboxEpos);
}

TEST_F(Controller, failedTypeLoadShowsErrorAndKeepsChoice) {
    types.fail = true;
    auto& b = open();
    // Chosen before the load fails, so the check below can tell whether the failure wiped the
    // selection.
    b.add(SelectPaymentEvent{cardType()});
    b.add(GetPaymentTypes{});
    ASSERT_TRUE(waitUntil([&] { return !s().errorMessage.isEmpty(); }));
    EXPECT_TRUE(s().paymentTypes.empty());
    EXPECT_DOUBLE_EQ(amountOf("pt-card"), 1000);
}

TEST_F(Controller, qrTileAvailabilityAndRetrySchedule) {
    // Timers run on a virtual clock, so the retry schedule is stepped through without real
    // waiting.
    VirtualTime time;
    types.types = {cashType(), qrType()};
    marvoPay.answer = MarvoPayAvailability::offline;
    auto& b = open(time);
    b.add(GetPaymentTypes{});
    ASSERT_TRUE(waitUntil([&] { return marvoPay.asked == 1; }));
    EXPECT_EQ(s().marvoPayAvailability, MarvoPayAvailability::offline);

    // The QR type cannot be chosen while it is not available.
    b.add(SelectPaymentEvent{qrType()});
    // The refusal reaches the cashier as a message, and the selection stays empty rather than
    // holding a payment that can't be made.
    EXPECT_EQ(s().errorMessage, l10n("MARVO_PAY_TILE_OFFLINE"));
    EXPECT_TRUE(s().selectedPaymentTypes.empty());

    // Retries after 3, 6, 12, 30 and 30 s; the connection's return loads at once.
    std::vector<qint64> at;
    for (int i = 0; i < 5; ++i) {
        const int before = marvoPay.asked;
        // Jumps to the next timer and then waits for the question to arrive before jumping again.
        // Without that wait the next retry might not be scheduled yet and there would be nothing
        // to jump to.
        ASSERT_TRUE(time.advanceToNext()) << i;
        ASSERT_TRUE(waitUntil([&] { return marvoPay.asked == before + 1; })) << i << " " << time.elapsedMs();
        at.push_back(time.elapsedMs() / 1000);
    }
    // These are running totals of the delays: 3, 3 + 6, 9 + 12, 21 + 30 and 51 + 30.
    EXPECT_EQ(at, (std::vector<qint64>{3, 9, 21, 51, 81}));
    const int before = marvoPay.asked;
    marvoPay.answer = MarvoPayAvailability::available;
    marvoPay.connectivity.add(true);
    ASSERT_TRUE(waitUntil([&] { return marvoPay.asked == before + 1; })) << marvoPay.asked << " " << before;
    EXPECT_EQ(s().marvoPayAvailability, MarvoPayAvailability::available);
    // The pending retry was dropped once the service became available, so no timer keeps asking in
    // the background.
    EXPECT_EQ(time.activeTimers(), 0u);

    b.add(SelectPaymentEvent{qrType()});
    EXPECT_DOUBLE_EQ(amountOf("pt-qr"), 1000);

    // Closing stops everything: no load after close.
    marvoPay.answer = MarvoPayAvailability::unverified;
    b.add(GetPaymentTypes{});
    // An unverified answer also schedules a retry, which gives close a running timer to cancel.
    ASSERT_TRUE(waitUntil([&] { return time.activeTimers() == 1u; }));
    b.close();
    EXPECT_EQ(time.activeTimers(), 0u);
}

TEST_F(Controller, statusResetAndCustomerRemoval) {
    CustomerEntity customer;
    customer.id = QStringLiteral("cust-1");
    in.customer = customer;
    auto& b = open();
    // The middle status is passed empty, which means it is left alone: it still reads initial
    // below, while the other two take their new values.
    b.add(PaymentStatusEvent{Progress::failure, std::nullopt, Progress::success});
    EXPECT_EQ(s().makePaymentStatus, Progress::failure);
    EXPECT_EQ(s().debtActionStatus, Progress::success);
    EXPECT_EQ(s().addGiftCardStatus, Progress::initial);

    b.add(RemoveClientFromMakePaymentEvent{});
    // The customer came in with the inputs, so removal must clear it from the state and also
    // record the action as deleted.
    EXPECT_FALSE(s().customer.id.has_value());
    EXPECT_EQ(s().customerAction, MakePaymentCustomerAction::deleted);
}

// Follows one debt through adding, editing, removal with its customer, direct deletion and
// refusal. Each step starts from the state the previous one left, so their order matters.
TEST_F(Controller, debtAddEditDeleteLiveInTheStateOnly) {
    CustomerEntity customer;
    customer.id = QStringLiteral("cust-1");
    customer.firstName = QStringLiteral("Ali");
    payments.customers[QStringLiteral("cust-1")] = customer;
    auto& b = open();
    b.add(GetPaymentTypes{});
    ASSERT_TRUE(waitUntil([&] { return !s().paymentTypes.empty(); }));
    b.add(SelectCustomerOnMakePaymentEvent{customer});
    ASSERT_TRUE(waitUntil([&] { return s().customer.id == "cust-1"; }));

    CreatedDebtEntity debt;
    debt.orderId = QStringLiteral("o-1");
    debt.amount = 300;
    b.add(AddDebtEvent{300, "first", "o-1", "2026-12-20", debt});
    ASSERT_TRUE(waitUntil([&] { return s().debtActionStatus == Progress::success; }));
    ASSERT_TRUE(s().createdDebt);
    const QString id = s().createdDebt->id;
    // The debt passed in had no id, so this one was given when it was added; the edit below must
    // keep it.
    EXPECT_FALSE(id.isEmpty());
    b.add(SelectPaymentEvent{debtPayment(300)});
    EXPECT_DOUBLE_EQ(s().payAmount, 300);

    // Editing keeps the id and creation time and moves the debt payment to the new amount.
    const QString createdAt = s().createdDebt->createdAt;
    b.add(EditDebtEvent{250, "second", "o-1", "2026-12-21"});
    // Waits for the new amount, not for a status: success is still there from the add, and the
    // edit resets it to initial.
    ASSERT_TRUE(waitUntil([&] { return s().createdDebt && s().createdDebt->amount == 250; }));
    EXPECT_EQ(s().createdDebt->id, id);
    EXPECT_EQ(s().createdDebt->createdAt, createdAt);
    EXPECT_EQ(s().createdDebt->repaymentDate, "2026-12-21");
    EXPECT_EQ(s().debtActionStatus, Progress::initial);
    // The chosen payment follows the debt. If it stayed at 300, the payments and the debt to be
    // stored would disagree.
    EXPECT_DOUBLE_EQ(amountOf("debt"), 250);
    EXPECT_DOUBLE_EQ(s().payAmount, 250);

    // Removing the debtor removes the debt and its payment.
    b.add(RemoveClientFromMakePaymentEvent{});
    ASSERT_TRUE(waitUntil([&] { return !s().createdDebt; }));
    EXPECT_EQ(amountOf("debt"), -1);
    EXPECT_DOUBLE_EQ(s().payAmount, 0);

    // A debt whose payment was never chosen is still dropped: no payment can store it.
    b.add(AddDebtEvent{100, "", "o-1", "2026-12-20", debt});
    ASSERT_TRUE(waitUntil([&] { return s().createdDebt != nullptr; }));
    b.add(DeleteDebtEvent{"o-1"});
    ASSERT_TRUE(waitUntil([&] { return !s().createdDebt; }));
    // No debt payment was selected this time, yet the deletion still ends as a success.
    EXPECT_EQ(s().debtActionStatus, Progress::success);

    // An order that is not stored refuses the debt.
    payments.orderStored = false;
    b.add(AddDebtEvent{100, "", "ghost", "2026-12-20", debt});
    // The status was success before this event, so waiting for failure can't be satisfied by an
    // old value.
    ASSERT_TRUE(waitUntil([&] { return s().debtActionStatus == Progress::failure; }));
    EXPECT_FALSE(s().createdDebt);
}

TEST_F(Controller, giftCardFailureShowsAShortText) {
    auto& b = open();
    b.add(PaymentGiftCardEvent{"  123  "});
    ASSERT_TRUE(waitUntil([&] { return s().addGiftCardStatus == Progress::failure; }));
    EXPECT_EQ(s().errorMessage, l10n("GIFT_CARD_LOOKUP_FAILED"));
    // The service's own error text must not reach the cashier; only the localized message is
    // shown.
    EXPECT_FALSE(s().errorMessage.contains("not implemented"));
    EXPECT_TRUE(s().selectedPaymentTypes.empty());
}
