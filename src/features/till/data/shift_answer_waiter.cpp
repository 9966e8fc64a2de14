#include "features/till/data/shift_answer_waiter.h"

#include "core/async/cancellation.h"
#include "core/services/localization/localization.h"

namespace marvo {

namespace {

constexpr auto kJoinHistory = "joinHistory";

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
    if (answer.arrival == AwaitedAnswer::Arrival::none) co_return JoinConfirmation{l10n(msgKey("CASHBOX_JOIN_FAILED")), false};
    co_return JoinConfirmation{websocketErrorMessage(answer.error), false};
}

}  // namespace marvo
