#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/presentation/cubit.h"
#include "shared/domain/customer_entity.h"

namespace marvo {

enum class CustomerSearchOutcome { idle, failed, nothingFound, found };

// The customer search under the sale's customer field: the typed name, what came back, and
// whether a row that creates a customer with that name leads the list.
struct CustomerSearchState {
    QString name;  // the searched text, trimmed
    std::vector<CustomerEntity> matches;
    CustomerSearchOutcome outcome = CustomerSearchOutcome::idle;
    bool offersCreate = false;
    bool operator==(const CustomerSearchState&) const = default;
};

// Searches customers by the typed text. Only the latest search's answer is shown.
class CustomerSearchCubit : public Cubit<CustomerSearchState> {
public:
    // The first page of customers matching a text; throws when the search failed.
    using Search = std::function<QCoro::Task<std::vector<CustomerEntity>>(QString query)>;

    // `createsCustomers`: the program has a customer form, so a typed name may become a customer.
    CustomerSearchCubit(Search search, bool createsCustomers);

    // Searches `query` (an empty text clears the list). Enter (`submitted`) with exactly one match
    // answers that customer, the one to take; otherwise nothing.
    QCoro::Task<std::optional<CustomerEntity>> search(QString query, bool submitted);
    // Forgets the search (a customer was chosen).
    void clear();

private:
    Search _search;
    bool _createsCustomers;
    quint64 _generation = 0;
};

}  // namespace marvo
