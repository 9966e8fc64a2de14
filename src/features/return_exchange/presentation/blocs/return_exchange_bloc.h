#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

#include "core/presentation/bloc.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/request_progress.h"

namespace marvo::return_exchange {

class ReturnExchangeRepository;

struct ReturnExchangeState {
    Progress getOrdersStatus = Progress::inProgress;
    std::vector<OrderEntity> orders;
    qint64 maxOrdersCount = 0;
    int page = 1;
    int limit = 10;
    QDateTime startDate;
    QDateTime endDate;
    QString search;
    std::optional<CustomerEntity> customer;
    QString errorMessage;
    QString orderPrefix;
    std::optional<QString> shopId;
    bool operator==(const ReturnExchangeState&) const = default;
};

struct GetOrderPrefixEvent {};
struct GetOrdersEvent {};
struct SetFilter {
    std::optional<int> page;
    std::optional<int> limit;
    std::optional<QString> search;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<CustomerEntity> customer;
    // Drops the customer filter (the panel's customer field was cleared); `customer` cannot.
    bool clearCustomer = false;
};
struct ChangeStatusEvent {
    Progress status = Progress::initial;
};

// The list could not be read: the page tells the cashier once.
struct OrdersLoadFailed {
    QString message;
    bool operator==(const OrdersLoadFailed&) const = default;
};
using ReturnExchangeEffect = std::variant<OrdersLoadFailed>;

// The list of stored sales, exchanges and returns a return can refer to, paged and filtered.
class ReturnExchangeBloc final : public Bloc<ReturnExchangeState, ReturnExchangeEffect> {
public:
    ReturnExchangeBloc(ReturnExchangeRepository& repository, QDateTime endDate, std::optional<QString> shopId,
                       QDateTime startDate);

private:
    QCoro::Task<> _onGetOrderPrefix(GetOrderPrefixEvent e, Emit emit);
    QCoro::Task<> _onGetOrders(GetOrdersEvent e, Emit emit);
    QCoro::Task<> _onSetFilter(SetFilter e);
    QCoro::Task<> _onChangeStatus(ChangeStatusEvent e);

    ReturnExchangeRepository& _repository;
};

}  // namespace marvo::return_exchange
