#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/return_exchange/domain/entities/return_exchange_entities.h"
#include "features/return_exchange/presentation/blocs/return_exchange_bloc.h"

class QBoxLayout;

namespace marvo {

class CustomTextField;
class FilterButton;
class LocalStorage;
class OutboundStatusSnapshots;

namespace return_exchange {

class ReturnExchangeRepository;

// The stored sales, exchanges and returns to pick one from: search, date filter and pages. Tapping
// an order opens its order screen over the list; a confirmed choice closes both.
class ReturnExchangePage final : public Page<ReturnExchangeBloc> {
public:
    ReturnExchangePage(std::shared_ptr<ReturnExchangeBloc> bloc, ReturnExchangeRepository& repository,
                       LocalStorage& storage, std::shared_ptr<OutboundStatusSnapshots> statuses = nullptr,
                       std::function<void(std::optional<ReturnOrderArguments>)> onClose = {}, QWidget* parent = nullptr);
    ~ReturnExchangePage() override;

    [[nodiscard]] CustomTextField* searchField() const { return _search; }
    // Opens the order screen of `orderId` over the list.
    void openOrder(const QString& orderId);
    void toggleFilter();

protected:
    void render(const ReturnExchangeState& state) override;
    void onEffect(const ReturnExchangeEffect& effect) override;

private:
    QCoro::Task<> showOrder(QString orderId);
    // The filter panel's fields over a copy of the applied dates and customer.
    [[nodiscard]] QWidget* filterContent();
    void finish(std::optional<ReturnOrderArguments> result);

    ReturnExchangeRepository& _repository;
    LocalStorage& _storage;
    std::shared_ptr<OutboundStatusSnapshots> _statuses;
    std::function<void(std::optional<ReturnOrderArguments>)> _onClose;
    CustomTextField* _search = nullptr;
    FilterButton* _filterButton = nullptr;
    QWidget* _filterPanel = nullptr;
    QBoxLayout* _filterBox = nullptr;
    QBoxLayout* _rows = nullptr;
    QBoxLayout* _pages = nullptr;
    QString _prefixApplied;
    TaskScope _tasks;
};

}  // namespace return_exchange
}  // namespace marvo
