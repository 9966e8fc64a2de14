#pragma once

#include <QString>

#include <memory>
#include <variant>
#include <vector>

#include "core/presentation/cubit.h"
#include "features/debts/domain/client_debt_repository.h"

namespace marvo::debts {

struct CustomersWithDebtState {
    bool isLoading = false;     // a first page is being read
    bool isPaginating = false;  // a further page is being read
    int page = 1;               // the last page read
    std::vector<CustomerWithDebtEntity> customers;  // every page read so far, in the server's order
    bool hasReachedMax = false;  // every customer of the search is read
    bool operator==(const CustomersWithDebtState&) const = default;
};

// A page of customers could not be read; the sheet says so once.
struct CustomersLoadFailed {
    QString error;
};
using CustomersWithDebtEffect = std::variant<CustomersLoadFailed>;

// The bulk-repayment picker's controller: the back office's customers who owe, 10 a page, for a
// search. A first page starts the list again; a further page adds to it. Only the answer to the
// newest request is taken, so a slow answer to an older search never replaces a newer one.
class CustomersWithDebtCubit final : public Cubit<CustomersWithDebtState, CustomersWithDebtEffect> {
public:
    explicit CustomersWithDebtCubit(std::shared_ptr<ClientDebtRepository> repository);

    // Ends once the answer is shown; a failure ends in the effect, not in the caller. A further page
    // is not asked for while one is being read, while a first page is, or once all are there.
    QCoro::Task<> fetchCustomersList(QString search, bool isPagination = false);

private:
    std::shared_ptr<ClientDebtRepository> _repository;
    quint64 _requests = 0;  // the newest request's number
};

// The picker's line of a customer: first and last name (a missing part empty) joined by a blank.
[[nodiscard]] QString debtorName(const CustomerWithDebtEntity& customer);

}  // namespace marvo::debts
