#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/presentation/cubit.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/customer_search_page.h"

namespace marvo {

enum class CustomerSearchOutcome { idle, failed, nothingFound, found };

// The customer search under the sale's customer field: the typed name, the matches held (page
// by page), how many there are in all, and whether a row that creates a customer with that name
// leads the list.
struct CustomerSearchState {
    QString name;  // the searched text, trimmed
    std::vector<CustomerEntity> matches;
    CustomerSearchOutcome outcome = CustomerSearchOutcome::idle;
    bool offersCreate = false;
    int total = 0;             // matches of the name in all
    int page = 0;              // the last page held
    bool loadingMore = false;  // the next page is being asked for
    bool operator==(const CustomerSearchState&) const = default;
};

// Searches customers by the typed text, a page of them at a time. Only the latest search's
// answer is shown.
class CustomerSearchCubit : public Cubit<CustomerSearchState> {
public:
    // One page (the first is 1) of the customers matching a text, with the number of all
    // matches; throws when the search failed.
    using Search = std::function<QCoro::Task<CustomerSearchPage>(QString query, int page)>;

    // `createsCustomers`: the program has a customer form, so a typed name may become a customer.
    CustomerSearchCubit(Search search, bool createsCustomers);

    // Searches `query` (an empty text clears the list). Enter (`submitted`) with exactly one match
    // answers that customer, the one to take; otherwise nothing.
    QCoro::Task<std::optional<CustomerEntity>> search(QString query, bool submitted);
    // The next page of the held search, appended to the matches, while fewer than all are held
    // and no page is on its way. A page that fails leaves the matches as they were (the next ask
    // tries it again); one that comes back after a newer search is dropped.
    QCoro::Task<> more();
    // Forgets the search (a customer was chosen).
    void clear();

private:
    Search _search;
    bool _createsCustomers;
    quint64 _generation = 0;
};

}  // namespace marvo
