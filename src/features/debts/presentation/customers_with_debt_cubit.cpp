/*
 * Reads the debtors of a search page by page into one growing list. A fetch takes a number,
 * publishes a loading state, waits for the repository and then folds the answer into the state. A
 * failure resets the loading flags but keeps the list and the page number, so the same further
 * page can be asked for again.
 */
#include "features/debts/presentation/customers_with_debt_cubit.h"

#include "core/async/attempt.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/logging/log.h"

namespace marvo::debts {

CustomersWithDebtCubit::CustomersWithDebtCubit(std::shared_ptr<ClientDebtRepository> repository)
    : Cubit(CustomersWithDebtState{}), _repository(std::move(repository)) {}

QCoro::Task<> CustomersWithDebtCubit::fetchCustomersList(QString search, bool isPagination) {
    const Emit emit = emitter();
    {
        const auto& now = emit.state();
        if (isPagination && (now.hasReachedMax || now.isPaginating || now.isLoading)) co_return;
    }
    // A first page is not refused while another read runs, so two reads can overlap. The number
    // taken here, before the wait, lets the older one find out that it is outdated.
    const quint64 asked = ++_requests;
    auto loading = emit.state();
    loading.isLoading = !isPagination;
    loading.isPaginating = isPagination;
    emit(loading);
    const int page = isPagination ? loading.page + 1 : 1;
    auto asking = attempt(_repository->getCustomersWithDebtList(page, search));
    const Attempt<CustomersWithDebtPage> answer = co_await emit.guard(std::move(asking));
    if (asked != _requests) co_return;  // a newer request has started: its answer is the one shown
    auto next = emit.state();
    next.isLoading = false;
    next.isPaginating = false;
    if (answer.failure) {
        Log::e(QStringLiteral("CustomersWithDebtCubit: customers with debts"), answer.failure);
        emit(next);
        emit.effect(CustomersLoadFailed{ParseToErrorObject::errorMessage(answer.failure)});
        co_return;
    }
    // The old rows go only now that the answer is here, so they stay in the state while a first
    // page loads. With a count of 23, pages of 10, 10 and 3 reach it at page 3, which ends the
    // list.
    if (!isPagination) next.customers.clear();
    for (const auto& c : answer.value->customers) next.customers.push_back(c);
    next.page = page;
    // A further page that brings nobody ends the list too, whatever the count said.
    next.hasReachedMax = static_cast<int>(next.customers.size()) == answer.value->count ||
                         (isPagination && answer.value->customers.empty());
    emit(next);
}

QString debtorName(const CustomerWithDebtEntity& customer) {
    return customer.firstName.value_or(QString()) + u' ' + customer.lastName.value_or(QString());
}

}  // namespace marvo::debts
