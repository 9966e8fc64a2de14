#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "features/open_cashbox/public/open_cashbox_entities.h"
#include "shared/domain/cashbox_entity.h"

namespace marvo {

// The cash-shift calls: the cashboxes of a shop and a cashbox's state from the back office, the
// shift opening and the device join (both answered later over the websocket: each returns the
// correlation id), and the fiscal Z-report opening on the local fiscal-module service.
class OpenCashboxRepository {
public:
    virtual ~OpenCashboxRepository() = default;
    virtual QCoro::Task<std::optional<CashboxEntity>> getCashbox(QString cashboxId) = 0;
    virtual QCoro::Task<std::vector<CashboxEntity>> getCashBoxes(QString shopId) = 0;
    virtual QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString cashboxId) = 0;
    virtual QCoro::Task<QString> cashBoxAction(std::optional<double> amount, QString cashboxId, QString comment,
                                               QString companyId, QString currencyId, QString userId) = 0;
    virtual QCoro::Task<EposCashboxEntity> openEposCashbox() = 0;
    virtual QCoro::Task<QString> joinCashboxShift(QString cashboxId, QString deviceName) = 0;
};

}  // namespace marvo
