#include "features/debts/presentation/customers_with_debt_cubit.h"

#include "core/async/attempt.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/logging/log.h"

namespace marvo::debts {

CustomersWithDebtCubit::CustomersWithDebtCubit(std::shared_ptr<ClientDebtRepository> repository)
    : Cubit(CustomersWithDebtState{}), _repository(std::move(repository)) {}

QCoro::Task<CustomerSearchPage> CustomersWithDebtCubit::fetchCustomersList(QString search, int page) {
    const Emit emit = emitter();
    const quint64 asked = page == 1 ? ++_firstPages : _firstPages;
    auto asking = attempt(_repository->getCustomersWithDebtList(page, search));
    const Attempt<CustomersWithDebtPage> answer = co_await emit.guard(std::move(asking));
    if (answer.failure) {
        Log::e(QStringLiteral("CustomersWithDebtCubit: customers with debts"), answer.failure);
        emit.effect(CustomersLoadFailed{ParseToErrorObject::errorMessage(answer.failure)});
        std::rethrow_exception(answer.failure);
    }
    CustomerSearchPage out;
    out.total = answer.value->count;
    for (const auto& c : answer.value->customers) {
        CustomerEntity e;
        e.id = c.id;
        e.firstName = c.firstName;
        e.lastName = c.lastName;
        if (!c.phoneNumbers.isEmpty()) e.phoneNumbers = std::vector<QString>(c.phoneNumbers.begin(), c.phoneNumbers.end());
        e.balance = c.debtAmount;
        _listed.insert(c.id.value_or(QString()), c);
        out.customers.push_back(std::move(e));
    }
    if (page == 1 && asked == _firstPages) {
        auto next = emit.state();
        next.noneFound = search.isEmpty() && out.total == 0 && out.customers.empty();
        emit(next);
    }
    co_return out;
}

void CustomersWithDebtCubit::pick(const CustomerEntity& customer) {
    const auto found = _listed.constFind(customer.id.value_or(QString()));
    if (found == _listed.constEnd()) return;
    auto next = state();
    next.picked = *found;
    emit(next);
}

void CustomersWithDebtCubit::clearPick() {
    auto next = state();
    next.picked.reset();
    emit(next);
}

QString debtorName(const CustomerWithDebtEntity& customer) {
    return customer.firstName.value_or(QString()) + u' ' + customer.lastName.value_or(QString());
}

}  // namespace marvo::debts
