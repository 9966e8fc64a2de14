#pragma once

#include "features/open_cashbox/public/open_cashbox_repository.h"

namespace marvo {

class CashboxApiClient;
class CashboxDao;
class EposCashboxApiClient;

class OpenCashboxRepositoryImpl final : public OpenCashboxRepository {
public:
    // `eposToken` is the fiscal-service access token; it travels only in the request body.
    OpenCashboxRepositoryImpl(CashboxApiClient& api, EposCashboxApiClient& epos, CashboxDao& cashboxDao,
                              QString eposToken);

    QCoro::Task<std::optional<CashboxEntity>> getCashbox(QString cashboxId) override;
    QCoro::Task<std::vector<CashboxEntity>> getCashBoxes(QString shopId) override;
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString cashboxId) override;
    QCoro::Task<QString> cashBoxAction(std::optional<double> amount, QString cashboxId, QString comment,
                                       QString companyId, QString currencyId, QString userId) override;
    QCoro::Task<EposCashboxEntity> openEposCashbox() override;
    QCoro::Task<QString> joinCashboxShift(QString cashboxId, QString deviceName) override;

private:
    CashboxApiClient& _api;
    EposCashboxApiClient& _epos;
    CashboxDao& _cashboxDao;
    QString _eposToken;
};

}  // namespace marvo
