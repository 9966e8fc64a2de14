/*
 * Reads cashboxes and shift status, and sends the commands that open a shift, open the fiscal
 * Z-report period and join a device to a shift. A server read is one request whose DTO is mapped
 * to entities, with a transport failure rethrown as a ServerException. The opening and the join
 * take two steps: the HTTP request is answered with a message, and that message goes to the answer
 * waiter, whose outcome becomes the result. The commands check for a lost answer before
 * translating an error, so the caller can tell "maybe done" from "refused".
 */
#include "features/open_cashbox/data/repositories/open_cashbox_repository_impl.h"

#include "core/async/cancellation.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/models/cashbox_snapshot.h"
#include "core/network/clients/cashbox/cashbox_api_client.h"
#include "core/network/clients/epos/epos_api_clients.h"
#include "core/network/clients/epos/epos_failures.h"
#include "core/network/errors/server_error.h"
#include "core/network/http/http_types.h"
#include "core/services/logging/log.h"
#include "shared/data/cashbox_table_mapper.h"
#include "shared/data/command_answer_waiter.h"
#include "shared/data/lost_answer_guard.h"

namespace marvo {
namespace {

// Never returns, so a caller's catch block cannot fall through and map an answer that was never
// filled.
[[noreturn]] void rethrowAsServerException(const RequestFailure& failure) {
    throw ServerError(failure).toServerException();
}

// A transport failure as a ServerException; any other error as it is.
[[noreturn]] void rethrowTransport(const std::exception_ptr& error) {
    // An exception_ptr shows its type only when rethrown; a type other than RequestFailure matches
    // no handler here and leaves the function as it was thrown.
    try {
        std::rethrow_exception(error);
    } catch (const RequestFailure& failure) {
        rethrowAsServerException(failure);
    }
}

BalanceEntity balanceFrom(const cashbox::BalancesDto& d) {
    // The values go in by position, so their order has to match the order BalanceEntity expects.
    return {d.currencyId, d.currencyName, d.cashAmount, d.cashlessAmount, d.frozenAmount, d.frozenCashAmount,
            d.frozenCashlessAmount};
}

// An absent list and an empty one both come out as an empty vector; callers cannot tell them
// apart.
std::vector<BalanceEntity> balancesFrom(const std::optional<std::vector<cashbox::BalancesDto>>& list) {
    std::vector<BalanceEntity> out;
    if (list)
        for (const auto& b : *list) out.push_back(balanceFrom(b));
    return out;
}

// How the opening and the join are awaited: by kind, for kAnswerWait.
CommandAnswerWaiter::Wait awaiting(const char* kind) {
    return {QString::fromLatin1(kind),
            std::chrono::duration_cast<std::chrono::milliseconds>(OpenCashboxRepository::kAnswerWait),
            QStringLiteral("listened websocket: open_cash_box_bloc")};
}

// The bloc branches on `answeredEarly`: an early success is settled on the spot, a live one goes
// through a further event.
ShiftOpening openingOf(const AwaitedAnswer& answer) {
    ShiftOpening opening;
    opening.isSuccess = answer.success;
    opening.answeredEarly = answer.arrival == AwaitedAnswer::Arrival::early;
    // Only an early refusal brings its text along. An error of {"message": "busy"} gives "busy";
    // {"message": 5}, an error that is no object, or a refusal that arrived live leaves
    // errorMessage empty.
    if (opening.answeredEarly && !answer.success && answer.error.is_object()) {
        const auto message = answer.error.find("message");
        if (message != answer.error.end() && message->is_string())
            opening.errorMessage = QString::fromStdString(message->get<std::string>());
    }
    return opening;
}

}  // namespace

OpenCashboxRepositoryImpl::OpenCashboxRepositoryImpl(CashboxApiClient& api, EposCashboxApiClient& epos,
                                                     CashboxDao& cashboxDao, QString eposToken,
                                                     CommandAnswerWaiter& answers)
    : _api(api), _epos(epos), _cashboxDao(cashboxDao), _eposToken(std::move(eposToken)), _answers(answers) {}

// Answered from the local database without a request to the server: an id with no row gives
// nullopt, and a database error reaches the caller untranslated.
QCoro::Task<std::optional<CashboxEntity>> OpenCashboxRepositoryImpl::getCashbox(QString cashboxId) {
    auto task = _cashboxDao.get(cashboxId);
    const auto found = co_await task;
    if (!found) co_return std::nullopt;
    co_return cashboxEntityOf(found->cashbox);
}

QCoro::Task<std::vector<CashboxEntity>> OpenCashboxRepositoryImpl::getCashBoxes(QString shopId) {
    // Declared outside the try so that the mapping below stays out of it: only the request's own
    // failure is translated.
    cashbox::CashBoxesResponse answer;
    try {
        auto task = _api.getCashBoxes(shopId);
        answer = co_await task;
    } catch (const RequestFailure& failure) {
        rethrowAsServerException(failure);
    }
    std::vector<CashboxEntity> out;
    // A response without the list gives an empty vector, the same as a shop with no cashboxes.
    if (answer.cashBoxes)
        for (const auto& d : *answer.cashBoxes) out.push_back({d.id, d.companyId, d.shopId, d.name, d.chequeId, d.ePos});
    co_return out;
}

QCoro::Task<CashBoxStatusEntity> OpenCashboxRepositoryImpl::getCashBoxStatus(QString cashboxId) {
    cashbox::CashboxStatusDto answer;
    try {
        auto task = _api.getCashBoxStatus(cashboxId);
        answer = co_await task;
    } catch (const RequestFailure& failure) {
        rethrowAsServerException(failure);
    }
    CashBoxStatusEntity out;
    out.balances = balancesFrom(answer.balances);
    // A missing history reads as a closed shift.
    if (answer.history) {
        out.history.id = answer.history->id;
        out.history.actionType = actionTypeFromServer(answer.history->actionType);
        out.history.comment = answer.history->comment;
        out.history.amount = balancesFrom(answer.history->amount);
    } else {
        // The id stays unset and the amount is present but empty. Since the type is not `open`,
        // the bloc will take the opening path for such a cashbox, not the join.
        out.history.actionType = ActionType::close;
        out.history.amount = std::vector<BalanceEntity>{};
    }
    co_return out;
}

// `cancel` reaches only the wait for the confirmation; the HTTP request is sent without it.
QCoro::Task<ShiftOpening> OpenCashboxRepositoryImpl::cashBoxAction(std::optional<double> amount, QString cashboxId,
                                                                   QString comment, QString companyId,
                                                                   QString currencyId, QString userId,
                                                                   CancellationToken cancel) {
    cashbox::CashboxActionRequest request;
    request.actionType = QStringLiteral("open");
    cashbox::AmountDto entry;
    entry.type = QStringLiteral("debit");
    // The request carries one debit entry in either case: without an amount the entry still goes,
    // with its currency and the amount unset, while 0.0 is sent as a real zero.
    if (amount) entry.amount = Num(*amount);
    entry.currencyId = currencyId;
    request.amount.push_back(entry);
    request.cashboxId = cashboxId;
    request.comment = comment;
    request.companyId = companyId;
    request.userId = userId;
    BaseResponse answer;
    try {
        auto task = _api.cashBoxAction(std::move(request));
        answer = co_await task;
    } catch (...) {
        // A lost answer is no refusal: the shift may be open, and only its status can tell.
        throwIfAnswerLost(std::current_exception(), QStringLiteral("OpenCashboxRepository: shift opening"));
        // Reached when throwIfAnswerLost has returned, so this is an ordinary failure. Translating
        // first would turn the RequestFailure into a ServerException before the lost-answer check
        // could see it.
        rethrowTransport(std::current_exception());
    }
    // The HTTP answer does not settle the opening: its message goes to the waiter, and what the
    // waiter brings back decides. A missing message is passed on as an empty string.
    auto confirmation = _answers.wait(answer.message.value_or(QString()), awaiting("open/cashBox"), std::move(cancel));
    const AwaitedAnswer confirmed = co_await std::move(confirmation);
    co_return openingOf(confirmed);
}

QCoro::Task<EposCashboxEntity> OpenCashboxRepositoryImpl::openEposCashbox() {
    epos::EposBaseResponse answer;
    try {
        auto task = _epos.openCashbox(EposCashboxApiClient::openZreportBody(_eposToken));
        answer = co_await task;
    } catch (const RequestFailure& failure) {
        // The module may have opened the period; it offers nothing to read that back.
        throwIfAnswerLost(std::current_exception(), QStringLiteral("OpenCashboxRepository: Z-report opening"));
        // The cashier reads why in the cashier's language, not the transport's words.
        const ServerError error(failure);
        // Only the text is replaced; the code and the HTTP status are those of the original
        // failure.
        throw ServerException(fiscalServiceFailureMessage(failure), error.code(), error.statusCode());
    }
    const QString message = answer.message.value_or(QString());
    // The error flag has three readings: absent throws a runtime_error, true throws a
    // ServerException, and false alone is a success. So {error: false, leftZreportCount: 40}
    // returns an entity with 40, while the same answer without `error` throws, with the message
    // (or an empty text) as its reason.
    if (!answer.error) throw std::runtime_error(message.toStdString());
    if (*answer.error) throw ServerException(message);
    co_return EposCashboxEntity{answer.message, answer.leftZreportCount};
}

QCoro::Task<ShiftJoining> OpenCashboxRepositoryImpl::joinCashboxShift(QString cashboxId, QString deviceName,
                                                                     CancellationToken cancel) {
    Json body{{"device_name", deviceName.toStdString()}, {"cashbox_id", cashboxId.toStdString()}, {"is_closable", false}};
    BaseResponse answer;
    try {
        auto task = _api.joinCashboxShift(std::move(body));
        answer = co_await task;
    } catch (...) {
        throwIfAnswerLost(std::current_exception(), QStringLiteral("OpenCashboxRepository: shift join"));
        rethrowTransport(std::current_exception());
    }
    auto confirmation = _answers.wait(answer.message.value_or(QString()), awaiting("joinHistory"), std::move(cancel));
    const AwaitedAnswer confirmed = co_await std::move(confirmation);
    // Only a confirmation that came live is logged. The status code is held as JSON, so it is
    // dumped to text whatever its type.
    if (confirmed.arrival == AwaitedAnswer::Arrival::live)
        Log::i(QStringLiteral("[cashbox-gate] open-cashbox screen: join confirmed over websocket (status=%1)")
                   .arg(QString::fromStdString(confirmed.statusCode.dump())));
    // A refused join is returned as a value, not thrown; an exception from here means the request
    // or the wait itself failed.
    co_return ShiftJoining{confirmed.success};
}

}  // namespace marvo
