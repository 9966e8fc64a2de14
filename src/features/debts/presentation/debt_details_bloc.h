#pragma once

#include <functional>
#include <memory>
#include <variant>

#include "core/presentation/bloc.h"
#include "features/debts/domain/client_debt_repository.h"
#include "shared/domain/outbound_status.h"
#include "shared/domain/request_progress.h"

namespace marvo::debts {

struct DebtDetailsState {
    Progress getOrderStatus = Progress::initial;
    ClientDebtEntity clientDebt;  // the debt shown: the listed copy until a fresher one was read
    QString errorMessage;         // the last load's failure, empty otherwise

    bool operator==(const DebtDetailsState&) const = default;
    [[nodiscard]] static DebtDetailsState init(const ClientDebtEntity& debt) { return {Progress::initial, debt, {}}; }
};

// The debt could not be read; the sheet says so once and keeps what it showed.
struct DebtDetailsLoadFailed {
    QString message;
};
using DebtDetailsEffect = std::variant<DebtDetailsLoadFailed>;

struct GetCurrentDebtDetailsEvent {
    QString debtId;
};

// The details sheet's controller. Online, once the debt's sale is on the server, the debt
// is read from the back office and the copy stored locally; otherwise (offline, or the sale still
// on its way) the local copy is read. A failed read keeps the debt shown.
class DebtDetailsBloc : public Bloc<DebtDetailsState, DebtDetailsEffect> {
public:
    DebtDetailsBloc(std::shared_ptr<ClientDebtRepository> repository, ClientDebtEntity debt,
                    std::function<OutboundStatusSnapshot()> uploads, std::function<bool()> isOnline);

    // Whether the debt may be edited without a connection (`editableWithoutConnection`).
    [[nodiscard]] bool canEditWithoutConnection() const;

private:
    QCoro::Task<> onLoad(QString debtId, Emit emit);
    // The debt from the server or from the store; throws what failed.
    QCoro::Task<std::optional<ClientDebtEntity>> readDebt(QString debtId, bool fromServer, Emit emit);

    std::shared_ptr<ClientDebtRepository> _repository;
    ClientDebtEntity _debt;  // as the sheet was opened with it
    std::function<OutboundStatusSnapshot()> _uploads;
    std::function<bool()> _isOnline;
};

// Whether the debt's sale is on the server: confirmed by the queue, or made online.
[[nodiscard]] bool saleReachedServer(const ClientDebtEntity& debt, const OutboundStatusSnapshot& uploads);
// Offline only a debt whose sale still waits for upload may change, with its sale (an edit while the
// sale is being sent is refused when it is saved).
[[nodiscard]] bool editableWithoutConnection(const ClientDebtEntity& debt, const OutboundStatusSnapshot& uploads);

}  // namespace marvo::debts
