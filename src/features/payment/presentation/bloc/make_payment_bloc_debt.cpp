// The customer and the debt given on the payment screen. The debt lives in the state only; the
// local payment write stores it with the order, so a screen closed unpaid leaves no debt behind.
#include <QDateTime>

#include <exception>

#include "core/async/cancellation.h"
#include "core/async/clock.h"
#include "core/async/id_generator.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/logging/log.h"
#include "features/payment/domain/payment_type_ids.h"
#include "features/payment/domain/repositories/make_payment_repository.h"
#include "features/payment/presentation/bloc/make_payment_bloc.h"

namespace marvo {

namespace {

constexpr auto kTag = "MakePaymentBloc";
const QString kStamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");

MakePaymentState debtStatus(MakePaymentState s, Progress status) {
    s.debtActionStatus = status;
    s.customerAction = MakePaymentCustomerAction::initial;
    return s;
}

}  // namespace

QCoro::Task<> MakePaymentBloc::_onSelectCustomer(SelectCustomerOnMakePaymentEvent event, Emit emit) {
    try {
        auto read = _services.payments.getCustomer(event.customer.id.value_or(QString()));
        auto guarded = emit.guard(std::move(read));
        CustomerEntity customer = co_await guarded;
        MakePaymentState s = emit.state();
        s.customer = std::move(customer);
        s.customerAction = MakePaymentCustomerAction::selected;
        emit(s);
        emit.effect(CustomerChanged{s.customer});
    } catch (const CancelledException&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("%1: the customer could not be read").arg(QLatin1String(kTag)), LogError(std::current_exception()));
    }
}

QCoro::Task<> MakePaymentBloc::_onGetCustomerDebtDetails(GetCustomerDebtDetailsEvent event, Emit emit) {
    try {
        auto read = _services.payments.getClientDebt(event.customer.id.value_or(QString()));
        auto guarded = emit.guard(std::move(read));
        CustomerDebtEntity debt = co_await guarded;
        MakePaymentState s = emit.state();
        s.customerDebt = std::move(debt);
        s.customerAction = MakePaymentCustomerAction::initial;
        emit(s);
    } catch (const CancelledException&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("%1: the customer's debts could not be read").arg(QLatin1String(kTag)),
               LogError(std::current_exception()));
    }
}

QCoro::Task<> MakePaymentBloc::_onAddDebt(AddDebtEvent event, Emit emit) {
    emit(debtStatus(state(), Progress::inProgress));
    try {
        auto check = _services.payments.checkDebtOrder(event.orderId);
        auto guarded = emit.guard(std::move(check));
        co_await guarded;
        const QString id = IdGenerator::instance().newId();
        const QDateTime now = Clock::instance().nowUtc().toUTC();
        CreatedDebtEntity debt = event.debt;
        debt.id = id;
        debt.createdAt = now.toString(kStamp);
        emit(emit.state().copyWithDebtAndCustomerAction(debt));
        emit.effect(DebtSettled{true, {}});
    } catch (const CancelledException&) {
        throw;
    } catch (...) {
        const auto error = std::current_exception();
        Log::e(QStringLiteral("%1: the debt could not be given").arg(QLatin1String(kTag)), LogError(error));
        MakePaymentState s = debtStatus(emit.state(), Progress::failure);
        s.errorMessage = ParseToErrorObject::errorMessage(error);
        emit(s);
        emit.effect(DebtSettled{false, s.errorMessage});
    }
}

QCoro::Task<> MakePaymentBloc::_onEditDebt(EditDebtEvent event, Emit emit) {
    emit(debtStatus(state(), Progress::inProgress));
    const auto debt = state().createdDebt;
    const QDateTime createdAt = debt ? QDateTime::fromString(debt->createdAt, kStamp) : QDateTime();
    if (!debt || !createdAt.isValid()) {
        Log::e(QStringLiteral("%1: no debt to edit").arg(QLatin1String(kTag)));
        MakePaymentState s = debtStatus(state(), Progress::failure);
        s.errorMessage = ParseToErrorObject::errorMessage(std::make_exception_ptr(std::logic_error("no debt to edit")));
        emit(s);
        emit.effect(DebtSettled{false, s.errorMessage});
        co_return;
    }
    try {
        auto check = _services.payments.checkDebtOrder(event.orderId);
        auto guarded = emit.guard(std::move(check));
        co_await guarded;
    } catch (const CancelledException&) {
        throw;
    } catch (...) {
        const auto error = std::current_exception();
        Log::e(QStringLiteral("%1: the debt could not be edited").arg(QLatin1String(kTag)), LogError(error));
        MakePaymentState s = debtStatus(emit.state(), Progress::failure);
        s.errorMessage = ParseToErrorObject::errorMessage(error);
        emit(s);
        emit.effect(DebtSettled{false, s.errorMessage});
        co_return;
    }
    CreatedDebtEntity edited = debt->copyWith({.amount = event.amount, .comment = event.comment,
                                               .createdAt = std::nullopt, .id = std::nullopt,
                                               .repaymentDate = event.repaymentDate});
    emit(emit.state().copyWithDebtAndCustomerAction(edited));
    emit(debtStatus(emit.state(), Progress::initial));
    emit.effect(DebtSettled{true, {}});
    const auto& types = state().paymentTypes;
    const auto found = std::find_if(types.begin(), types.end(), [](const PaymentTypeEntity& t) { return isDebtPayment(t); });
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
            add(DeletePaymentEvent{type, amount});
            break;
        }
    }
    emit(emit.state().copyWithDebtAndCustomerAction(CreatedDebtEntity{}));
    emit.effect(DebtSettled{true, {}});
    co_return;
}

}  // namespace marvo
