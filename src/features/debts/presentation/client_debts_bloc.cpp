/*
 * Holds the state of the debts page and changes it only in answer to events. A list request stores
 * the page, filter and dates first, then the debts read, and may queue a statistics request that
 * works from that stored filter. A change in the repository queues a refresh, which rereads the
 * shown debts by id and hands them on as another event that swaps them in place. Failed reads are
 * logged or turned into a message, and the data already shown stays.
 */
#include "features/debts/presentation/client_debts_bloc.h"

#include "core/async/attempt.h"
#include "core/async/clock.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/logging/log.h"

namespace marvo::debts {

bool ClientDebtsState::operator==(const ClientDebtsState& o) const {
    // Choices are compared by key and name, in order, so the same options in another order count
    // as a change.
    auto sameChoices = [](const std::vector<Option>& a, const std::vector<Option>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].key != b[i].key || a[i].name != b[i].name) return false;
        return true;
    };
    return getDebtsStatus == o.getDebtsStatus && debtsGroups == o.debtsGroups && page == o.page && limit == o.limit &&
           maxOrdersCount == o.maxOrdersCount && errorMessage == o.errorMessage && endDate == o.endDate &&
           startDate == o.startDate && filter == o.filter && debtWithPayments == o.debtWithPayments &&
           statsEntity == o.statsEntity && sameChoices(choices.shops, o.choices.shops) &&
           sameChoices(choices.sellers, o.choices.sellers) && sameChoices(choices.paymentTypes, o.choices.paymentTypes) &&
           permissions == o.permissions;
}

ClientDebtsBloc::ClientDebtsBloc(std::shared_ptr<ClientDebtRepository> repository, Clock& clock)
    : Bloc(ClientDebtsState{}), _repository(std::move(repository)), _clock(clock) {
    // Restartable, as typing in the search field or paging quickly sends requests faster than they
    // are answered, and an older answer must not replace a newer one.
    on<GetClientDebtsWithFilterEvent>(
        [this](GetClientDebtsWithFilterEvent e, Emit emit) { return onList(std::move(e), std::move(emit)); },
        EventMode::restartable);
    on<GetClientDebtStatsEvent>([this](GetClientDebtStatsEvent, Emit emit) { return onStats(std::move(emit)); },
                                EventMode::restartable);
    on<RefreshShownDebts>([this](RefreshShownDebts, Emit emit) { return onRefresh(std::move(emit)); },
                          EventMode::restartable);
    on<LoadDebtReferences>([this](LoadDebtReferences, Emit emit) { return onReferences(std::move(emit)); },
                           EventMode::restartable);
    on<UpdateDebts>([](UpdateDebts e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        for (auto& shown : next.debtsGroups) {
            for (const auto& fresh : e.debts) {
                // The check for an id comes first because two absent optionals compare equal:
                // without it, a fresh debt with no id would overwrite a shown one that has none
                // either. Fresh debts that are not on the page are passed over, so the page
                // neither grows nor changes its order.
                if (fresh.id && fresh.id == shown.id) {
                    shown = fresh;
                    break;
                }
            }
        }
        emit(std::move(next));
        co_return;
    });
    _changeStream = _repository->watchDebtChanges();
    // The ids that changed are not looked at; any change rereads all the debts on the page.
    _changes = _changeStream.listen(
        [this](const QSet<QString>&) { add(RefreshShownDebts{}); },
        [](std::exception_ptr error) { Log::e(QStringLiteral("ClientDebtsBloc error"), error); });
    add(LoadDebtReferences{});
}

// The call is qualified because virtual dispatch no longer reaches derived classes in a
// destructor.
ClientDebtsBloc::~ClientDebtsBloc() { ClientDebtsBloc::close(); }

void ClientDebtsBloc::close() {
    // The subscription goes first, so that no change can add an event to a bloc that is already
    // closed.
    _changes.cancel();
    Bloc::close();
}

bool ClientDebtsBloc::isEmptyContent(int view) const {
    const auto& s = state();
    // While a list is being read an empty page says nothing yet, so it does not count as empty.
    if (s.getDebtsStatus == Progress::inProgress) return false;
    if (view == 0) return s.debtsGroups.empty();
    if (view == 1) return s.debtWithPayments.empty();
    return false;
}

QCoro::Task<> ClientDebtsBloc::onList(GetClientDebtsWithFilterEvent e, Emit emit) {
    const bool withStats = e.withStats;
    // The page and filter asked for are shown with the loading step.
    const auto asking = [e](ClientDebtsState& s) {
        s.page = e.page;
        if (e.limit) s.limit = *e.limit;
        if (e.startDate) s.startDate = e.startDate;
        if (e.endDate) s.endDate = e.endDate;
        s.filter = e.filterModel;
    };
    ClientDebtsState asked = emit.state();
    asking(asked);
    auto tracking = emit.track(
        trackSteps(&ClientDebtsState::getDebtsStatus).startingWith(asking),
        _repository->getClientDebts(std::move(e.filterModel), asked.startDate, asked.endDate, e.page, asked.limit, false),
        [](ClientDebtsState& s, ClientDebtPage read) {
            // The days are grouped before the next line moves the debts away; the other way round
            // they would be built from an emptied list.
            s.debtWithPayments = repaymentsByDay(read.debts);
            s.debtsGroups = std::move(read.debts);
            s.maxOrdersCount = read.maxCount;
        },
        [](ClientDebtsState& s, const std::exception_ptr& error) { s.errorMessage = ParseToErrorObject::errorMessage(error); },
        QStringLiteral("ClientDebtsBloc error"));
    co_await std::move(tracking);
    // Added only after the list step, so that onStats finds the new filter and dates in the state.
    if (withStats) add(GetClientDebtStatsEvent{});
}

QCoro::Task<> ClientDebtsBloc::onStats(Emit emit) {
    const auto& s = emit.state();
    auto reading = attempt(_repository->getClientDebtStats(s.filter, s.startDate, s.endDate));
    const Attempt<ClientDebtStatsEntity> read = co_await emit.guard(std::move(reading));
    if (read.failure) {
        Log::e(QStringLiteral("ClientDebtsBloc error"), read.failure);
        co_return;
    }
    // The state is taken anew after the wait, since other events may have changed it meanwhile;
    // emitting a copy from before would undo them.
    auto next = emit.state();
    next.statsEntity = *read.value;
    emit(std::move(next));
}

QCoro::Task<> ClientDebtsBloc::onRefresh(Emit emit) {
    QStringList ids;
    for (const auto& d : emit.state().debtsGroups)
        if (d.id) ids << *d.id;
    // Debts without an id cannot be reread, and a page without ids asks the repository nothing.
    if (ids.isEmpty()) co_return;
    auto reading = attempt(_repository->getDebtsByIds(ids));
    const Attempt<std::vector<ClientDebtEntity>> read = co_await emit.guard(std::move(reading));
    if (read.failure) {
        Log::e(QStringLiteral("ClientDebtsBloc error"), read.failure);
        co_return;
    }
    if (!read.value->empty()) add(UpdateDebts{*read.value});
}

QCoro::Task<> ClientDebtsBloc::onReferences(Emit emit) {
    auto readingChoices = attempt(_repository->getFilterChoices());
    const Attempt<DebtFilterChoices> choices = co_await emit.guard(std::move(readingChoices));
    auto readingPermissions = attempt(_repository->getPermissions());
    const Attempt<QSet<QString>> permissions = co_await emit.guard(std::move(readingPermissions));
    auto next = emit.state();
    // The two reads stand or fall separately: if the choices fail, the permissions are still
    // applied, and the part that failed keeps its earlier value.
    if (choices.value) next.choices = *choices.value;
    else Log::e(QStringLiteral("ClientDebtsBloc error"), choices.failure);
    if (permissions.value) next.permissions = *permissions.value;
    else Log::e(QStringLiteral("ClientDebtsBloc error"), permissions.failure);
    emit(std::move(next));
}

}  // namespace marvo::debts
