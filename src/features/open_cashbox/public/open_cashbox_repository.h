#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <vector>

#include "core/async/cancellation.h"
#include "features/open_cashbox/public/open_cashbox_entities.h"
#include "shared/domain/cashbox_entity.h"

namespace marvo {

// The cash-shift calls: the cashboxes of a shop and a cashbox's state from the back office, the
// shift opening and the device join (each answered once the back office confirmed it over the
// websocket, refused when it says nothing within kAnswerWait), and the fiscal Z-report opening on
// the local fiscal-module service. A failed request throws; a wait ends with CancelledException
// once its `cancel` fires.
class OpenCashboxRepository {
public:
    // How long an opening or a join waits for the back office's confirmation.
    static constexpr std::chrono::seconds kAnswerWait{20};

    virtual ~OpenCashboxRepository() = default;
    virtual QCoro::Task<std::optional<CashboxEntity>> getCashbox(QString cashboxId) = 0;
    virtual QCoro::Task<std::vector<CashboxEntity>> getCashBoxes(QString shopId) = 0;
    virtual QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString cashboxId) = 0;
    virtual QCoro::Task<ShiftOpening> cashBoxAction(std::optional<double> amount, QString cashboxId, QString comment,
                                                    QString companyId, QString currencyId, QString userId,
                                                    CancellationToken cancel) = 0;
    virtual QCoro::Task<EposCashboxEntity> openEposCashbox() = 0;
    virtual QCoro::Task<ShiftJoining> joinCashboxShift(QString cashboxId, QString deviceName, CancellationToken cancel) = 0;
};

}  // namespace marvo
