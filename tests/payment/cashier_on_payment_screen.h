#pragma once

// What the cashier does on the payment screen, through the real payment controller over the real
// payment repository: pays the whole order in cash, leaves without paying, or asks for a fiscal
// receipt for lines that carry no fiscal code, which the controller refuses before anything is
// stored. The answer is the payment's outcome as the payment screen's opener gives it.

#include <cmath>
#include <vector>

#include "core/async/completer.h"
#include "features/payment/domain/repositories/make_payment_repository.h"
#include "features/payment/presentation/bloc/make_payment_bloc.h"
#include "features/till/public/payment_outcome.h"
#include "features/till/public/till_payment_order.h"
#include "payment/payment_fakes.h"

namespace marvo::test {

enum class CashierPays { inCash, leaves, withARefusedFiscalReceipt };

// How a till's checkout test pays, and the outcome the checkout must see: paid, left, failed.
struct CheckoutCase {
    const char* name;
    CashierPays how;
    PaymentOutcomeKind outcome;
};
inline const std::vector<CheckoutCase> kCheckoutCases{
    {"paid in cash", CashierPays::inCash, PaymentOutcomeKind::paid},
    {"left without paying", CashierPays::leaves, PaymentOutcomeKind::cancelled},
    {"a fiscal receipt the lines cannot have", CashierPays::withARefusedFiscalReceipt, PaymentOutcomeKind::failed},
};

inline QCoro::Task<PaymentOutcome> cashierOnPaymentScreen(MakePaymentRepository& payments, TillPaymentOrder order,
                                                          CashierPays how, QString shopId = {}) {
    if (how == CashierPays::leaves) co_return PaymentOutcome::cancelled();
    FakeTypes types;
    FakeCashboxes cashboxes;
    MakePaymentInputs in;
    in.totalPrice = std::abs(order.order.totalPrice ? order.order.totalPrice->toDouble() : 0.0);
    in.retailPrecision = 2;
    in.financesEnabled = true;
    if (!shopId.isEmpty()) in.shopId = shopId;
    MakePaymentBloc screen(in, MakePaymentServices{payments, types, cashboxes, nullptr});
    screen.add(SelectPaymentEvent{cashType()});
    DoMakePaymentEvent e;
    e.order = order.order;
    e.orderType = QStringLiteral("SALE");
    e.sendEpos = how == CashierPays::withARefusedFiscalReceipt;
    Completer<Progress> ended;
    const auto heard = screen.stream().listen([ended](const MakePaymentState& s) {
        if (s.makePaymentStatus == Progress::success || s.makePaymentStatus == Progress::failure) ended.complete(s.makePaymentStatus);
    });
    screen.add(e);
    auto waiting = ended.future();
    const Progress outcome = co_await std::move(waiting);
    if (outcome != Progress::success) co_return PaymentOutcome::failed(screen.state().errorMessage);
    co_return PaymentOutcome::paid();
}

}  // namespace marvo::test
