/*
 * Turns websocket answers into the till's typed results. join() and cashboxChange() hand a
 * correlation id, a command name, a time limit and a log text to the shared waiter, then sort its
 * answer into success, nothing arrived, or a refusal with an error. They differ when a refusal has
 * no readable text: a join falls back to a localized text or the raw JSON, a cashbox change to an
 * empty string.
 */
#include "features/till/data/shift_answer_waiter.h"

#include "core/async/cancellation.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"

namespace marvo {

namespace {

constexpr auto kJoinHistory = "joinHistory";

// An error {"message": "Busy"} gives Busy and {"message": 5} gives 5; {"code": 7} has no message,
// so the whole object is dumped, and a null error gives the localized text.
QString websocketErrorMessage(const Json& error) {
    if (error.is_object()) {
        const auto message = error.find("message");
        if (message != error.end() && !message->is_null())
            return message->is_string() ? QString::fromStdString(message->get<std::string>())
                                        : QString::fromStdString(message->dump());
    }
    if (error.is_null()) return l10n(msgKey("CASHBOX_JOIN_FAILED"));
    return error.is_string() ? QString::fromStdString(error.get<std::string>()) : QString::fromStdString(error.dump());
}

// The back office's words for a refused move: its error's message, when it sent one as text.
QString cashboxChangeError(const Json& error) {
    if (error.is_object()) {
        const auto message = error.find("message");
        if (message != error.end() && message->is_string()) return QString::fromStdString(message->get<std::string>());
    }
    // Empty means that the refusal came without words; unlike for a join, the JSON is not shown in
    // their place.
    return {};
}

}  // namespace

ShiftAnswerWaiter::ShiftAnswerWaiter(Stream<Json> messages, std::shared_ptr<EarlyAnswerCache> earlyAnswers,
                                     TimerSource& timers)
    : _waiter(std::move(messages), std::move(earlyAnswers), timers) {}

QCoro::Task<JoinConfirmation> ShiftAnswerWaiter::join(QString correlationId, CancellationToken cancel) {
    auto answering = _waiter.wait(correlationId,
                                  {QString::fromLatin1(kJoinHistory),
                                   std::chrono::duration_cast<std::chrono::milliseconds>(TillShift::kJoinAnswerWait),
                                   QStringLiteral("listened websocket: till shift join_history")},
                                  std::move(cancel));
    const AwaitedAnswer answer = co_await std::move(answering);
    if (answer.success) co_return JoinConfirmation{QString(), true};
    // When nothing arrived there is no error to read, so this case must be settled before the
    // error is turned into text.
    if (answer.arrival == AwaitedAnswer::Arrival::none) co_return JoinConfirmation{l10n(msgKey("CASHBOX_JOIN_FAILED")), false};
    co_return JoinConfirmation{websocketErrorMessage(answer.error), false};
}

QCoro::Task<CashboxChange> ShiftAnswerWaiter::cashboxChange(QString correlationId, std::chrono::milliseconds wait,
                                                           CancellationToken cancel) {
    auto answering = _waiter.wait(correlationId,
                                  {QStringLiteral("changeCashBox"), wait, QStringLiteral("listened websocket: cash_box_bloc")},
                                  std::move(cancel));
    const AwaitedAnswer answer = co_await std::move(answering);
    if (answer.arrival == AwaitedAnswer::Arrival::none) {
        Log::w(QStringLiteral("[cashbox-gate] change-cashbox: no answer within %1 ms").arg(wait.count()));
        co_return CashboxChange{l10n(msgKey("NEW_SALE_CASHBOX_CHANGE_TIMEOUT")), false};
    }
    // The text is taken from the error whatever the outcome, so a caller has to go by the flag and
    // not by whether the text is empty.
    co_return CashboxChange{cashboxChangeError(answer.error), answer.success};
}

}  // namespace marvo
