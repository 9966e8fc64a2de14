#include "features/debts/data/client_debt_repository_impl.h"

#include "core/async/attempt.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/network/errors/server_error.h"
#include "core/network/http/http_types.h"
#include "core/network/websocket/ws_rpc_client.h"
#include "features/debts/data/client_debt_mappers.h"

// The debt side's calls to the back office and its websocket.

namespace marvo::debts {

namespace {

QString serverErrorText(const Json& error) {
    if (error.is_string()) return QString::fromStdString(error.get<std::string>());
    if (error.is_object()) {
        if (auto it = error.find("message"); it != error.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return error.is_null() ? QString() : QString::fromStdString(error.dump());
}

// Only a verdict of the back office (its own refusal), or a failure that surely kept the request
// from reaching it, says that a repayment was not booked. Everything else leaves it open: no
// answer, a time-out, a request cancelled in flight, a gateway's or a proxy's page under any
// status, an answer that does not read, a failure of an unknown kind.
[[noreturn]] void rethrowPaymentFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const RequestFailure& failure) {
        if (!failure.mayHaveLanded()) throw;
    } catch (const ServerError& failure) {
        if (!failure.mayHaveLanded()) throw;
    } catch (...) {
    }
    throw DebtPaymentOutcomeUnknown();
}

// The back office's own "no such thing" (not a failure on the way).
bool notFound(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const RequestFailure& failure) {
        return failure.status() == 404;
    } catch (const ServerError& failure) {
        return failure.statusCode() == 404;
    } catch (...) {
    }
    return false;
}

// The pages of the debts the server changed since a time: at most this many, of 100 each.
constexpr qint64 changedDebtsPage = 100;
constexpr qint64 changedDebtsPages = 50;

}  // namespace

QCoro::Task<ClientDebtEntity> ClientDebtRepositoryImpl::getOnlineDebtDetails(QString id) {
    auto asking = _p.api.getDebtDetails(id);
    const auto answer = co_await asking;
    co_return ClientDebtMappers::fromDto(answer);
}

QCoro::Task<DatedDebt> ClientDebtRepositoryImpl::getOnlineDebtDetailsDated(QString id) {
    auto asking = attempt(_p.api.getDebtDetailsDated(id));
    auto answer = co_await std::move(asking);
    if (answer.failure) {
        if (notFound(answer.failure)) throw DebtNotOnServer();
        std::rethrow_exception(answer.failure);
    }
    co_return DatedDebt{ClientDebtMappers::fromDto(answer.value->body), answer.value->serverDate};
}

QCoro::Task<std::vector<ClientDebtEntity>> ClientDebtRepositoryImpl::getLastDebts() {
    auto asking = _p.api.getDebts(100, 1, true);
    const auto answer = co_await asking;
    std::vector<ClientDebtEntity> out;
    for (const auto& d : answer.data) out.push_back(ClientDebtMappers::fromDto(d));
    co_return out;
}

QCoro::Task<DebtOperationEntity> ClientDebtRepositoryImpl::makePaymentForDebt(QString id, PaymentForDebtEntity payment) {
    auto sending = attempt(_p.api.makePaymentForDebt(id, ClientDebtMappers::toDto(payment)));
    const Attempt<BaseResponse> answer = co_await std::move(sending);
    if (answer.failure) rethrowPaymentFailure(answer.failure);
    co_return DebtOperationEntity{answer.value->message};
}

QCoro::Task<DebtOperationEntity> ClientDebtRepositoryImpl::bulkRepayDebts(BulkRepaymentEntity payment) {
    auto sending = attempt(_p.api.bulkRepayDebts(ClientDebtMappers::toDto(payment)));
    const Attempt<BaseResponse> answer = co_await std::move(sending);
    if (answer.failure) rethrowPaymentFailure(answer.failure);
    co_return DebtOperationEntity{answer.value->message};
}

QCoro::Task<DebtOperationEntity> ClientDebtRepositoryImpl::updateDebt(QString id, UpdateClientDebtEntity update) {
    auto asking = _p.api.updateDebt(id, ClientDebtMappers::toDto(update));
    const BaseResponse answer = co_await asking;
    co_return DebtOperationEntity{answer.message};
}

QCoro::Task<DebtUpdateAnswer> ClientDebtRepositoryImpl::awaitDebtUpdate(QString correlationId, std::chrono::milliseconds limit) {
    if (!_p.rpc || correlationId.isEmpty()) co_return DebtUpdateAnswer{};
    try {
        auto waiting = _p.rpc->awaitResponse(correlationId, QStringLiteral("debtUpdated"), limit);
        const WsRpcResponse answer = co_await waiting;
        if (answer.isSuccess()) co_return DebtUpdateAnswer{DebtUpdateVerdict::confirmed, {}};
        co_return DebtUpdateAnswer{DebtUpdateVerdict::refused, serverErrorText(answer.data.error)};
    } catch (const WsRpcTimeoutException&) {
        co_return DebtUpdateAnswer{};
    } catch (const WsRpcDisposedException&) {
        co_return DebtUpdateAnswer{};
    }
}

QCoro::Task<CustomerDebtStatisticsEntity> ClientDebtRepositoryImpl::getCustomerDebtStatus(QString customerId) {
    auto asking = _p.api.getCustomerDebtStatusDated(customerId);
    const auto answer = co_await asking;
    CustomerDebtStatisticsEntity out = ClientDebtMappers::fromDto(answer.body);
    out.serverTime = answer.serverDate;
    co_return out;
}

QCoro::Task<std::vector<ClientDebtEntity>> ClientDebtRepositoryImpl::getOnlineDebtsChangedSince(QDateTime since) {
    const QString from = since.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    std::vector<ClientDebtEntity> out;
    for (qint64 page = 1; page <= changedDebtsPages; ++page) {
        auto asking = _p.api.getDebts(changedDebtsPage, page, true, from);
        const auto answer = co_await asking;
        for (const auto& d : answer.data) out.push_back(ClientDebtMappers::fromDto(d));
        const auto fetched = static_cast<qint64>(out.size());
        if (static_cast<qint64>(answer.data.size()) < changedDebtsPage || (answer.count && fetched >= *answer.count)) co_return out;
    }
    // A change that may hold the repayment may be among the pages not read: no verdict from these.
    throw std::runtime_error("more changed debts than the pages read");
}

QCoro::Task<CustomersWithDebtPage> ClientDebtRepositoryImpl::getCustomersWithDebtList(int page, QString search) {
    auto asking = _p.api.getCustomersWithDebtList(true, 10, page, search);
    const auto answer = co_await asking;
    CustomersWithDebtPage out;
    out.count = answer.count ? static_cast<int>(answer.count->toInt()) : 0;
    for (const auto& c : answer.customers) out.customers.push_back(ClientDebtMappers::fromDto(c));
    co_return out;
}

}  // namespace marvo::debts
