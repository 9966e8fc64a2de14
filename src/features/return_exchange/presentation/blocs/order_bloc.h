#pragma once

#include <QString>

#include <map>
#include <optional>

#include "core/presentation/bloc.h"
#include "features/return_exchange/domain/entities/return_exchange_entities.h"
#include "shared/domain/cashbox_entity.h"
#include "shared/domain/request_progress.h"

namespace marvo::return_exchange {

class ReturnExchangeRepository;

struct OrderState {
    Progress getOrderStatus = Progress::inProgress;
    OrderEntity order;
    // Line id → the line at the quantity chosen for return, its total scaled to it.
    std::map<QString, OrderItemEntity> itemSelection;
    std::optional<CashboxEntity> cashbox;
    std::optional<CompanyEntity> company;
    bool operator==(const OrderState&) const = default;

    [[nodiscard]] int returnableItemCount() const;
    [[nodiscard]] bool isOnlyFullReturnAllowed() const;
    [[nodiscard]] bool canReturn() const;
    // The select-all box: ticked when every returnable line is chosen (lines returned in full
    // before cannot be chosen and do not count).
    [[nodiscard]] bool allSelected() const;
    // The chosen lines in the order of the order's lines.
    [[nodiscard]] ReturnOrderArguments arguments() const;
};

struct GetOrderEvent {
    QString orderId;
};
struct SelectItemEvent {
    QString lineId;
    double quantity = 0;
};
struct SelectAllEvent {};
struct GetCompany {
    QString companyId;
};
struct GetCashbox {
    QString cashboxId;
};

// One order prepared for return and the cashier's choice of lines.
class OrderBloc final : public Bloc<OrderState> {
public:
    explicit OrderBloc(ReturnExchangeRepository& repository);

    // Every returnable line at its whole returnable quantity.
    [[nodiscard]] static std::map<QString, OrderItemEntity> returnableSelection(const OrderEntity& order);
    [[nodiscard]] static OrderItemEntity selectedItem(const OrderItemEntity& line, double quantity);

private:
    QCoro::Task<> _onGetOrder(GetOrderEvent e, Emit emit);
    QCoro::Task<> _onSelectItem(SelectItemEvent e);
    QCoro::Task<> _onSelectAll(SelectAllEvent e);
    QCoro::Task<> _getCompany(GetCompany e, Emit emit);
    QCoro::Task<> _getCashbox(GetCashbox e, Emit emit);

    ReturnExchangeRepository& _repository;
};

}  // namespace marvo::return_exchange
