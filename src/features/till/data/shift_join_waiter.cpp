/*
 * Waits for one join answer that can come from the cache of early answers, from the live message
 * stream, or from a timer that gives a refusal. wait() looks in the cache, then registers the id,
 * starts listening and the timer, and looks in the cache once more before it suspends. The sources
 * complete one shared completer, and a cleanup object undoes the registration however the wait
 * ends.
 */
#include "features/till/data/shift_join_waiter.h"

#include "core/async/cancellation.h"
#include "core/async/completer.h"
#include "core/async/timer_source.h"
#include "core/async/with_timeout.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "shared/data/command_answers.h"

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

// Without a cache the waiter takes one from ownEarlyAnswers(), because wait() dereferences the
// pointer without a check.
ShiftJoinWaiter::ShiftJoinWaiter(Stream<Json> messages, std::shared_ptr<EarlyAnswerCache> earlyAnswers,
                                 TimerSource& timers)
    : _messages(std::move(messages)),
      _earlyAnswers(earlyAnswers ? std::move(earlyAnswers) : ownEarlyAnswers()),
      _timers(timers) {}

// Only a numeric 200 confirms; the text "200" does not. A message with status_code 409 and the
// error {"message": "Shift closed"} gives a refusal saying Shift closed, and one without an error
// field is read as a null error, which gives the localized text.
JoinConfirmation ShiftJoinWaiter::confirmationOf(const Json& message) {
    const auto code = message.find("status_code");
    if (code != message.end() && code->is_number() && code->get<double>() == 200) return {QString(), true};
    const auto error = message.find("error");
    return {websocketErrorMessage(error != message.end() ? *error : Json()), false};
}

QCoro::Task<JoinConfirmation> ShiftJoinWaiter::wait(QString correlationId, CancellationToken cancel) {
    // A cached answer already carries a success flag and an error, so it does not go through
    // confirmationOf().
    auto fromCache = [](const CommandAnswer& data) {
        if (data.success) return JoinConfirmation{QString(), true};
        return JoinConfirmation{websocketErrorMessage(data.error), false};
    };
    if (auto early = takeEarlyAnswer(*_earlyAnswers, correlationId)) co_return fromCache(*early);

    Completer<JoinConfirmation> done;
    // The listener and the cleanup hold their own share of the map, so they reach it without going
    // through this object.
    auto awaited = _awaited;
    awaited->insert(correlationId, QString::fromLatin1(kJoinHistory));
    Subscription listening = _messages.listen([awaited, done, correlationId](const Json& message) {
        if (commandCorrelationId(message) != correlationId) return;
        // Once the id has been removed from the map, value() gives an empty string and a late
        // message is ignored.
        if (awaited->value(correlationId) != QLatin1String(kJoinHistory)) return;
        Log::d(QStringLiteral("listened websocket: till shift join_history"));
        done.complete(confirmationOf(message));
    });
    auto timer = _timers.singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(TillShift::kJoinAnswerWait),
                                    [done] { done.complete(JoinConfirmation{l10n(msgKey("CASHBOX_JOIN_FAILED")), false}); });
    // An answer that came in while the wait was being set up.
    if (auto early = takeEarlyAnswer(*_earlyAnswers, correlationId)) done.complete(fromCache(*early));

    // Its destructor runs after a result, when the co_await throws, and when the coroutine is
    // destroyed while suspended. It refers to the subscription and the timer, so it must be
    // declared after them: locals are destroyed in reverse order, which ends this object first.
    struct Cleanup {
        std::shared_ptr<EarlyAnswerCache> answers;
        std::shared_ptr<QHash<QString, QString>> awaited;
        QString id;
        Subscription& listening;
        std::unique_ptr<Timer>& timer;
        ~Cleanup() {
            listening.cancel();
            if (timer) timer->stop();
            // The same answer may also have reached the cache during the wait; dropping it keeps
            // it from staying there after the wait is over.
            forgetEarlyAnswer(*answers, id);
            awaited->remove(id);
        }
    } cleanup{_earlyAnswers, awaited, correlationId, listening, timer};
    auto confirmed = withCancellation(done.future(), std::move(cancel));
    co_return co_await std::move(confirmed);
}

}  // namespace marvo
