#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "features/return_exchange/domain/entities/return_exchange_entities.h"
#include "features/return_exchange/presentation/blocs/return_exchange_bloc.h"

class QVBoxLayout;
class QHBoxLayout;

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

private:
    QCoro::Task<> showOrder(QString orderId);
    void finish(std::optional<ReturnOrderArguments> result);

    ReturnExchangeRepository& _repository;
    LocalStorage& _storage;
    std::shared_ptr<OutboundStatusSnapshots> _statuses;
    std::function<void(std::optional<ReturnOrderArguments>)> _onClose;
    CustomTextField* _search = nullptr;
    FilterButton* _filterButton = nullptr;
    QWidget* _filterPanel = nullptr;
    QVBoxLayout* _rows = nullptr;
    QHBoxLayout* _pages = nullptr;
    QString _prefixApplied;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace return_exchange
}  // namespace marvo
