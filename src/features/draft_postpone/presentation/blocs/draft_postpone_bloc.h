#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/option.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/request_progress.h"

namespace marvo::draft_postpone {

class DraftPostponeRepository;

struct DraftPostponeState {
    Progress getDraftsStatus = Progress::inProgress;
    Progress getPostponesStatus = Progress::inProgress;
    Progress getOrderStatus = Progress::initial;
    Progress deleteOrderStatus = Progress::initial;
    Progress getCustomerStatus = Progress::initial;
    std::vector<OrderEntity> drafts;
    qint64 maxDraftCount = 0;
    // The shown postponed page, keyed by order id ("" for none), in query order.
    std::vector<std::pair<QString, OrderEntity>> postpones;
    qint64 maxPostponeCount = 0;
    std::optional<QString> search;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<CustomerEntity> customer;
    // The customer the lists are filtered by. `customer` also takes the opened order's customer,
    // which must not become the filter of the next page.
    std::optional<CustomerEntity> filterCustomer;
    std::vector<Option> statuses;
    QString shopId;
    int draftPage = 1;
    int postponePage = 1;
    int limit = 10;
    OrderEntity order;
    bool operator==(const DraftPostponeState&) const = default;
};

struct GetDrafts {
    int page = 1;
    int limit = 10;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<CustomerEntity> customer;
    std::optional<QString> search;
};
struct GetPostpones {
    int page = 1;
    int limit = 10;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<CustomerEntity> customer;
    std::optional<QString> search;
    std::optional<std::vector<Option>> statuses;
};
struct UpdateOrders {
    std::vector<OrderEntity> orders;
};
struct GetOrder {
    QString orderId;
};
struct GetCustomer {
    std::optional<QString> customerId;
};
struct DeleteOrder {
    QString orderId;
};
struct ChangeStatus {
    Progress status = Progress::initial;
};

// Effects: the opened order was deleted; the opened order's reads (the order, its customer) ended.
struct OrderDeleted {
    bool operator==(const OrderDeleted&) const = default;
};
struct OrderReadFinished {
    bool operator==(const OrderReadFinished&) const = default;
};
using DraftPostponeEffect = std::variant<OrderDeleted, OrderReadFinished>;

// Drafts and postponed orders of one shop: both lists, park statuses kept current, the shown
// postponed page refreshed after order changes, one order opened, its customer, deletion.
class DraftPostponeBloc final : public Bloc<DraftPostponeState, DraftPostponeEffect> {
public:
    DraftPostponeBloc(DraftPostponeRepository& repository, QString shopId);
    void close() override;
    // The data path of the screens' customer field.
    [[nodiscard]] DraftPostponeRepository& repository() const { return _repository; }

private:
    QCoro::Task<> _onGetDrafts(GetDrafts e, Emit emit);
    QCoro::Task<> _onGetPostpones(GetPostpones e, Emit emit);
    QCoro::Task<> _updateOrders(UpdateOrders e);
    QCoro::Task<> _onGetOrder(GetOrder e, Emit emit);
    QCoro::Task<> _onGetCustomer(GetCustomer e, Emit emit);
    QCoro::Task<> _onDeleteOrder(DeleteOrder e, Emit emit);
    QCoro::Task<> _onChangeStatus(ChangeStatus e);

    DraftPostponeRepository& _repository;
    // Kept: a stream lives only as long as somebody holds it.
    Stream<std::vector<OrderEntity>> _refreshed;
    Subscription _refresh;
};

}  // namespace marvo::draft_postpone
