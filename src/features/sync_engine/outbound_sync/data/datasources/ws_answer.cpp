/*
 * Turns the websocket reply to an already accepted request into an optional error, where none
 * means success. The main distinction is between a refusal, which is terminal, and every case
 * without a readable verdict, which is an unknown outcome because the back office may have carried
 * out the write.
 */
#include "features/sync_engine/outbound_sync/data/datasources/ws_answer.h"

#include "core/network/websocket/ws_rpc_client.h"
#include "core/services/logging/log.h"
#include "core/utils/ordered_json.h"

namespace marvo {
namespace {

// Picks the most readable text: a plain string, then a non-empty "message" of an object, else the
// whole JSON, so an unfamiliar shape still shows up in the error.
QString describe(const Json& error) {
    if (error.is_null()) return QStringLiteral("the backend refused without a stated reason");
    if (error.is_string()) return QString::fromStdString(error.get<std::string>());
    if (error.is_object()) {
        const auto found = error.find("message");
        if (found != error.end() && found->is_string() && !found->get<std::string>().empty())
            return QString::fromStdString(found->get<std::string>());
    }
    return QString::fromStdString(error.dump());
}

}  // namespace

QCoro::Task<std::optional<OutboundError>> awaitWsAnswer(WsRpcClient& rpc, std::optional<QString> correlationId,
                                                        QString slug, QString what, std::chrono::milliseconds wait) {
    const QString id = correlationId.value_or(QString());
    // Without an id no answer could be matched to the request, so there is no point in waiting.
    if (id.isEmpty())
        co_return OutboundError{OutboundFailureClass::unknownOutcome, QStringLiteral("unknown_response"),
                                what + QStringLiteral(" was accepted without a correlation id"), std::nullopt, std::nullopt};
    std::optional<OutboundError> failure;
    try {
        auto waiting = rpc.awaitResponse(id, slug, wait);
        const WsRpcResponse answer = co_await waiting;
        if (answer.isSuccess()) co_return std::nullopt;
        const QString message = describe(answer.data.error);
        // Keeps the answer's own data next to the message for whoever handles the refusal.
        Json data = {{"message", message.toStdString()}, {"data", answer.data.data}};
        failure = OutboundError{OutboundFailureClass::terminal, QStringLiteral("unknown_response"), message,
                                JsonValue(data), std::nullopt};
    } catch (const WsRpcTimeoutException& e) {
        Log::e(QStringLiteral("awaitWsAnswer: no answer for %1 [correlationId=%2, slug=%3]").arg(what, id, slug), e);
        // Whole seconds, rounded down: the default 60000 ms reads "60s".
        failure = OutboundError{OutboundFailureClass::unknownOutcome, QStringLiteral("timeout"),
                                QStringLiteral("no answer for %1 in %2s").arg(what).arg(wait.count() / 1000),
                                std::nullopt, std::nullopt};
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("awaitWsAnswer: the answer for %1 could not be read").arg(what), e);
        // An exception says nothing about what the back office did, so this is not reported as a
        // refusal.
        failure = OutboundError{OutboundFailureClass::unknownOutcome, QStringLiteral("unknown_response"),
                                QString::fromUtf8(e.what()), std::nullopt, std::nullopt};
    }
    co_return failure;
}

}  // namespace marvo
