// The customer and the debt given on the payment screen. The debt lives in the state only; the
// local payment write stores it with the order, so a screen closed unpaid leaves no debt behind.
#include <QDateTime>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "core/async/attempt.h"
#include "core/async/clock.h"
#include "core/async/id_generator.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/logging/log.h"
#include "shared/domain/payment_type_ids.h"
#include "features/payment/domain/repositories/make_payment_repository.h"
#include "features/payment/presentation/bloc/make_payment_bloc.h"

namespace marvo {

namespace {

constexpr auto kTag = "MakePaymentBloc";
// One pattern both writes createdAt in _onAddDebt and parses it in _onEditDebt, so changing it in
// one place only would make edits refuse debts given earlier. The text carries no zone; the edit
// uses the parsed value only to see that it is valid.
const QString kStamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Takes its own copy of the state, so the caller's stays as it was. The customer action goes back
// to initial so that an earlier "selected" is not sent again along with a mere change of the debt
// status.
MakePaymentState debtStatus(MakePaymentState s, Progress status) {
    s.debtActionStatus = status;
    s.customerAction = MakePaymentCustomerAction::initial;
    return s;
}

}  // namespace

QCoro::Task<> MakePaymentBloc::_onSelectCustomer(SelectCustomerOnMakePaymentEvent event, Emit emit) {
    auto customerRead = attempt(_services.payments.getCustomer(event.customer.id.value_or(QString())));
    Attempt<CustomerEntity> read = co_await emit.guard(std::move(customerRead));
    if (read.failure) {
        // A failed read ends here with the state untouched and no CustomerChanged, so the sale
        // page keeps the customer it had.
        Log::e(QStringLiteral("%1: the customer could not be read").arg(QLatin1String(kTag)), LogError(read.failure));
        co_return;
    }
    // The state is taken after the await: a copy from before it would overwrite whatever other
    // handlers changed while the customer was being read.
    MakePaymentState s = emit.state();
    s.customer = std::move(*read.value);
    s.customerAction = MakePaymentCustomerAction::selected;
    emit(s);
    // Carries the customer as the repository returned it, not the one in the event.
    emit.effect(CustomerChanged{s.customer});
}

QCoro::Task<> MakePaymentBloc::_onGetCustomerDebtDetails(GetCustomerDebtDetailsEvent event, Emit emit) {
    auto debtRead = attempt(_services.payments.getClientDebt(event.customer.id.value_or(QString())));
    Attempt<CustomerDebtEntity> read = co_await emit.guard(std::move(debtRead));
    if (read.failure) {
        Log::e(QStringLiteral("%1: the customer's debts could not be read").arg(QLatin1String(kTag)), LogError(read.failure));
        co_return;
    }
    MakePaymentState s = emit.state();
    s.customerDebt = std::move(*read.value);
    // Loading debts is no new choice of a customer, so the action is cleared rather than left at
    // "selected".
    s.customerAction = MakePaymentCustomerAction::initial;
    emit(s);
}

QCoro::Task<> MakePaymentBloc::_onAddDebt(AddDebtEvent event, Emit emit) {
    // The order is checked first, and the debt enters the state only when that check completes
    // without an error.
    auto orderCheck = _services.payments.checkDebtOrder(event.orderId);
    const bool given = co_await emit.track(
        &MakePaymentState::debtActionStatus, std::move(orderCheck),
        [&event](MakePaymentState& s) {
            CreatedDebtEntity debt = event.debt;
            // The id and the creation time are set here over whatever event.debt holds; the other
            // fields, the order id included, are taken from it as they are.
            debt.id = IdGenerator::instance().newId();
            debt.createdAt = Clock::instance().nowUtc().toUTC().toString(kStamp);
            s = s.copyWithDebtAndCustomerAction(debt);
        },
        [](MakePaymentState& s, const std::exception_ptr& error) {
            s.customerAction = MakePaymentCustomerAction::initial;
            s.errorMessage = ParseToErrorObject::errorMessage(error);
        },
        QStringLiteral("%1: the debt could not be given").arg(QLatin1String(kTag)));
    // The error callback has written its text to the state by now, so it is read from there. On
    // success the message is left empty, since errorMessage may still hold the text of an older
    // failure.
    emit.effect(DebtSettled{given, given ? QString() : emit.state().errorMessage});
}

QCoro::Task<> MakePaymentBloc::_onEditDebt(EditDebtEvent event, Emit emit) {
    // A shared copy of the pointer keeps this debt alive across the await below, even if the state
    // drops or replaces it meanwhile; the success callback builds the edited debt from it.
    const auto debt = state().createdDebt;
    const QDateTime createdAt = debt ? QDateTime::fromString(debt->createdAt, kStamp) : QDateTime();
    if (!debt || !createdAt.isValid()) {
        Log::e(QStringLiteral("%1: no debt to edit").arg(QLatin1String(kTag)));
        // A refusal goes through inProgress and then failure, so the status changes even when it
        // already stood at failure.
        emit(debtStatus(state(), Progress::inProgress));
        MakePaymentState s = debtStatus(state(), Progress::failure);
        s.errorMessage = ParseToErrorObject::errorMessage(std::make_exception_ptr(std::logic_error("no debt to edit")));
        emit(s);
        emit.effect(DebtSettled{false, s.errorMessage});
        co_return;
    }
    auto orderCheck = _services.payments.checkDebtOrder(event.orderId);
    const bool edited = co_await emit.track(
        &MakePaymentState::debtActionStatus, std::move(orderCheck),
        [&event, &debt](MakePaymentState& s) {
            s = s.copyWithDebtAndCustomerAction(debt->copyWith({.amount = event.amount, .comment = event.comment,
                                                                .createdAt = std::nullopt, .id = std::nullopt,
                                                                .repaymentDate = event.repaymentDate}));
        },
        [](MakePaymentState& s, const std::exception_ptr& error) {
            s.customerAction = MakePaymentCustomerAction::initial;
            s.errorMessage = ParseToErrorObject::errorMessage(error);
        },
        QStringLiteral("%1: the debt could not be edited").arg(QLatin1String(kTag)));
    if (!edited) {
        emit.effect(DebtSettled{false, emit.state().errorMessage});
        co_return;
    }
    // The success set by the tracked step is put back to initial before the effect goes out.
    emit(debtStatus(emit.state(), Progress::initial));
    emit.effect(DebtSettled{true, {}});
    const auto& types = state().paymentTypes;
    const auto found = std::find_if(types.begin(), types.end(), [](const PaymentTypeEntity& t) { return isDebtPayment(t); });
    // The debt and its payment must carry the same amount: a debt of 50000 edited to 30000 is
    // followed by an update of the debt payment to 30000. When no debt type is on offer, only the
    // debt changes.
    if (found != types.end()) add(UpdatePaymentEvent{*found, event.amount});
}

QCoro::Task<> MakePaymentBloc::_onDeleteDebt(DeleteDebtEvent event, Emit emit) {
    Q_UNUSED(event);
    emit(debtStatus(state(), Progress::inProgress));
    // Nothing is stored before the payment: dropping the debt is a change of this screen only.
    // The debt payment goes with it when one is chosen; without one the debt still goes, so a
    // payment can never store a debt that no chosen payment stands for.
    const auto& chosen = state().selectedPaymentTypes;
    for (const auto& [type, amount] : chosen) {
        if (isDebtPayment(type)) {
            // The event repeats the entry's own type and amount: with cash 70000 and debt 30000
            // chosen, it removes debt 30000 and leaves the cash. The search stops at the first
            // debt payment.
            add(DeletePaymentEvent{type, amount});
            break;
        }
    }
    // The empty debt has no order id, which clears createdDebt; passing std::nullopt here would
    // keep the old debt.
    emit(emit.state().copyWithDebtAndCustomerAction(CreatedDebtEntity{}));
    emit.effect(DebtSettled{true, {}});
    // With no co_await in the body, this co_return is what makes the function a coroutine.
    co_return;
}

}  // namespace marvo
