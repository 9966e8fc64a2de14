/*
 * Declares the repository that serves the shift page from the cashbox client, the fiscal service's
 * client and the local cashbox table. It owns only the token and borrows the rest by reference, so
 * whoever builds it must keep those objects alive while it, or a task it returned, is in use.
 */
#pragma once

#include "features/open_cashbox/public/open_cashbox_repository.h"

namespace marvo {

// Forward declarations are enough here, since the class holds these only by reference.
class CashboxApiClient;
class CashboxDao;
class CommandAnswerWaiter;
class EposCashboxApiClient;

class OpenCashboxRepositoryImpl final : public OpenCashboxRepository {
public:
    // `eposToken` is the fiscal-service access token; it travels only in the request body.
    // `answers` waits for the websocket's confirmations of the openings and joins.
    OpenCashboxRepositoryImpl(CashboxApiClient& api, EposCashboxApiClient& epos, CashboxDao& cashboxDao,
                              QString eposToken, CommandAnswerWaiter& answers);

    QCoro::Task<std::optional<CashboxEntity>> getCashbox(QString cashboxId) override;
    QCoro::Task<std::vector<CashboxEntity>> getCashBoxes(QString shopId) override;
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString cashboxId) override;
    QCoro::Task<ShiftOpening> cashBoxAction(std::optional<double> amount, QString cashboxId, QString comment,
                                            QString companyId, QString currencyId, QString userId,
                                            CancellationToken cancel) override;
    QCoro::Task<EposCashboxEntity> openEposCashbox() override;
    QCoro::Task<ShiftJoining> joinCashboxShift(QString cashboxId, QString deviceName, CancellationToken cancel) override;

private:
    CashboxApiClient& _api;
    EposCashboxApiClient& _epos;
    CashboxDao& _cashboxDao;
    // Held by value, so it stays as it was when the repository was built.
    QString _eposToken;
    CommandAnswerWaiter& _answers;
};

}  // namespace marvo
