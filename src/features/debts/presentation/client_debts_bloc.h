#pragma once

#include <QDateTime>
#include <QSet>

#include <memory>
#include <optional>

#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/debts/domain/client_debt_repository.h"
#include "features/debts/domain/debt_figures.h"
#include "shared/domain/request_progress.h"

namespace marvo::debts {

// The permission that lets a user take repayments and edit debts.
inline constexpr auto debtPermissionSlug = "order-debt";

struct ClientDebtsState {
    Progress getDebtsStatus = Progress::success;
    std::vector<ClientDebtEntity> debtsGroups;  // the page, newest first
    int page = 1;
    int limit = 10;
    int maxOrdersCount = 0;
    QString errorMessage;
    std::optional<QDateTime> endDate;
    std::optional<QDateTime> startDate;
    ClientDebtsFilterEntity filter;
    RepaymentsByDay debtWithPayments;
    ClientDebtStatsEntity statsEntity;
    DebtFilterChoices choices;
    QSet<QString> permissions;

    [[nodiscard]] bool canRepay() const { return permissions.contains(QLatin1String(debtPermissionSlug)); }
    [[nodiscard]] int pageCount() const { return limit > 0 ? (maxOrdersCount + limit - 1) / limit : 0; }
    bool operator==(const ClientDebtsState&) const;
};

struct GetClientDebtsWithFilterEvent {
    ClientDebtsFilterEntity filterModel;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    int page = 1;
    std::optional<int> limit;
    bool withStats = true;
};
struct GetClientDebtStatsEvent {};
struct UpdateDebts {
    std::vector<ClientDebtEntity> debts;
};
struct RefreshShownDebts {};
struct LoadDebtReferences {};

// The debts page's controller: one page of local debts by filter and date range, its repayments
// by day, statistics over every matching debt, the filter's choices and the user's permissions.
// Only the newest list and statistics request is applied; shown debts follow the debt store.
class ClientDebtsBloc : public Bloc<ClientDebtsState> {
public:
    explicit ClientDebtsBloc(std::shared_ptr<ClientDebtRepository> repository, Clock& clock);
    ~ClientDebtsBloc() override;

    // Whether the view (0 debts, 1 repayments) shows its empty block.
    [[nodiscard]] bool isEmptyContent(int view) const;
    void close() override;

private:
    QCoro::Task<> onList(GetClientDebtsWithFilterEvent event, Emit emit);
    QCoro::Task<> onStats(Emit emit);
    QCoro::Task<> onRefresh(Emit emit);
    QCoro::Task<> onReferences(Emit emit);

    std::shared_ptr<ClientDebtRepository> _repository;
    Clock& _clock;
    Stream<QSet<QString>> _changeStream;  // kept: the subscription alone does not hold the stream
    Subscription _changes;
};

}  // namespace marvo::debts
