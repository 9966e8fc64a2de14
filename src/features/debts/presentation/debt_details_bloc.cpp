/*
 * Loads one debt from the server or the local store, choosing by the connection and by whether the
 * debt's sale has reached the server. The rules about the sale are free functions over a debt and
 * a snapshot of the upload queue; the class feeds them the debt it was opened with and a snapshot
 * taken at the call. A load ends in a new debt in the state or in a failure effect, and a copy
 * from the server is then written back to the store.
 */
#include "features/debts/presentation/debt_details_bloc.h"

#include "core/async/attempt.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"

namespace marvo::debts {

// The base is initialised before the members, so the state has copied the debt before _debt moves
// it away.
DebtDetailsBloc::DebtDetailsBloc(std::shared_ptr<ClientDebtRepository> repository, ClientDebtEntity debt,
                                 std::function<OutboundStatusSnapshot()> uploads, std::function<bool()> isOnline)
    : Bloc(DebtDetailsState::init(debt)), _repository(std::move(repository)), _debt(std::move(debt)), _uploads(std::move(uploads)),
      _isOnline(std::move(isOnline)) {
    on<GetCurrentDebtDetailsEvent>([this](GetCurrentDebtDetailsEvent e, Emit emit) { return onLoad(std::move(e.debtId), std::move(emit)); },
                                   EventMode::restartable);
}

bool DebtDetailsBloc::canEditWithoutConnection() const {
    return editableWithoutConnection(_debt, _uploads ? _uploads() : OutboundStatusSnapshot{});
}

// For a sale the queue does not hold, created offline without a confirmation time gives false, and
// the same sale with one gives true. A status other than synced or notQueued gives false whatever
// those two fields say.
bool saleReachedServer(const ClientDebtEntity& debt, const OutboundStatusSnapshot& uploads) {
    const auto status = debt.resolveOutboundStatus(uploads);
    if (status == OutboundEntityStatus::synced) return true;
    // A sale the queue does not hold was made online, unless it was made offline and never confirmed.
    const bool waitsForUpload = debt.orderCreatedOffline.value_or(false) && !debt.orderServerConfirmedAtMs;
    return status == OutboundEntityStatus::notQueued && !waitsForUpload;
}

// Not the plain opposite of saleReachedServer: a sale made online that the queue holds unsynced is
// false in both. The two are never true together.
bool editableWithoutConnection(const ClientDebtEntity& debt, const OutboundStatusSnapshot& uploads) {
    const bool waitsForUpload = debt.orderCreatedOffline.value_or(false) && !debt.orderServerConfirmedAtMs;
    return waitsForUpload && debt.resolveOutboundStatus(uploads) != OutboundEntityStatus::synced;
}

QCoro::Task<> DebtDetailsBloc::onLoad(QString debtId, Emit emit) {
    // Decided once and used again after the read, so a connection that changes meanwhile cannot
    // make a local copy count as the server's. Without a connection check the debt counts as
    // online.
    const bool fromServer = (!_isOnline || _isOnline()) && saleReachedServer(_debt, _uploads ? _uploads() : OutboundStatusSnapshot{});
    // Filled by reference from the success callback, which is sound because this coroutine keeps
    // it alive while it waits for the tracking.
    std::optional<ClientDebtEntity> found;
    auto tracking = emit.track(
        &DebtDetailsState::getOrderStatus, readDebt(std::move(debtId), fromServer, emit),
        [&found](DebtDetailsState& s, std::optional<ClientDebtEntity> debt) {
            // An empty answer is a success as well: the error is cleared and the debt already
            // shown stays.
            s.errorMessage.clear();
            if (debt) s.clientDebt = *debt;
            found = std::move(debt);
        },
        [](DebtDetailsState& s, const std::exception_ptr& error) {
            s.errorMessage =
                l10n("DEBT_DETAILS_LOAD_FAILED_WITH_ERROR").replace(QStringLiteral("{error}"), ParseToErrorObject::errorMessage(error));
        },
        QStringLiteral("DebtDetailsBloc: the debt from the server"));
    const bool loaded = co_await std::move(tracking);
    if (!loaded) {
        emit.effect(DebtDetailsLoadFailed{emit.state().errorMessage});
        co_return;
    }
    // A debt read from the store has nothing to write back.
    if (!fromServer || !found) co_return;
    // The server's copy replaces the stored one; the list follows the store. A failed write is
    // logged by the repository and changes nothing here.
    auto storing = _repository->updateCurrentDebt(*found);
    co_await emit.guard(std::move(storing));
}

QCoro::Task<std::optional<ClientDebtEntity>> DebtDetailsBloc::readDebt(QString debtId, bool fromServer, Emit emit) {
    if (fromServer) {
        auto asking = _repository->getOnlineDebtDetails(debtId);
        ClientDebtEntity answer = co_await emit.guard(std::move(asking));
        co_return answer;
    }
    // The repository answers nothing when the debt is not stored or cannot be read.
    auto reading = _repository->getDebtById(debtId);
    co_return co_await emit.guard(std::move(reading));
}

}  // namespace marvo::debts
