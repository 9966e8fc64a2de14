#pragma once

#include <QStringList>

#include <functional>
#include <memory>

#include "features/main_window/data/main_repository.h"

namespace marvo {

class LocalStorage;
class OrderDao;

// What a logout would lose (from `unsent`), and the sales not finished on this computer, which
// the logout deletes with the local data though none of them is queued for the server: the open
// cheques with lines (`openCheques`, their orders' ids) and the signed-in company's drafts and
// postponed sales, an open cheque's order not counted twice.
class UnsentWorkWithOpenSales final : public UnsentWorkSource {
public:
    UnsentWorkWithOpenSales(std::shared_ptr<UnsentWorkSource> unsent, OrderDao& orders, LocalStorage& storage,
                            std::function<QStringList()> openCheques)
        : _unsent(std::move(unsent)), _orders(orders), _storage(storage), _openCheques(std::move(openCheques)) {}
    QCoro::Task<UnsentWorkSummary> exitSummary() override;

private:
    std::shared_ptr<UnsentWorkSource> _unsent;
    OrderDao& _orders;
    LocalStorage& _storage;
    std::function<QStringList()> _openCheques;
};

}  // namespace marvo
