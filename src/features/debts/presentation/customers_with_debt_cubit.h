#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

#include "core/presentation/cubit.h"
#include "features/debts/domain/client_debt_repository.h"
#include "shared/domain/customer_search_page.h"

namespace marvo::debts {

struct CustomersWithDebtState {
    std::optional<CustomerWithDebtEntity> picked;  // the customer whose debts are to be repaid
    bool noneFound = false;  // the newest first page of an empty search found nobody who owes
    bool operator==(const CustomersWithDebtState&) const = default;
};

// A page of customers could not be read; the sheet says so once.
struct CustomersLoadFailed {
    QString error;
};
using CustomersWithDebtEffect = std::variant<CustomersLoadFailed>;

// The bulk-repayment picker's controller: pages of the back office's customers who owe (10 a page)
// for the picker's search field, and the customer picked from them.
class CustomersWithDebtCubit final : public Cubit<CustomersWithDebtState, CustomersWithDebtEffect> {
public:
    explicit CustomersWithDebtCubit(std::shared_ptr<ClientDebtRepository> repository);

    // One page (the first is 1) of the customers with debts matching `search`, as the search field
    // lists them; the debt of each is kept for the pick. A failure is told once and raised.
    QCoro::Task<CustomerSearchPage> fetchCustomersList(QString search, int page);
    void pick(const CustomerEntity& customer);
    void clearPick();

private:
    std::shared_ptr<ClientDebtRepository> _repository;
    QHash<QString, CustomerWithDebtEntity> _listed;  // by id, every customer a page brought
    quint64 _firstPages = 0;                         // counts first pages: only the newest tells noneFound
};

// The picker's line of a customer: first and last name (a missing part empty) joined by a blank.
[[nodiscard]] QString debtorName(const CustomerWithDebtEntity& customer);

}  // namespace marvo::debts
