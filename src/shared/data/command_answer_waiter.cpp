/*
 * Gets one answer from two sources, the cache of early answers and the live message stream. A wait
 * looks in the cache, records its id, listens, starts a timer and looks in the cache again. It
 * then suspends on a single Completer that the listener, the timer and the cancellation hook all
 * hold. The table of awaited ids is shared by the waits of one waiter, and each wait takes its
 * entry out when it ends.
 */
#include "shared/data/command_answer_waiter.h"

#include <QTimer>

#include "core/async/cancellation.h"
#include "core/async/completer.h"
#include "core/async/timer_source.h"
#include "core/services/logging/log.h"
#include "shared/data/command_answers.h"

namespace marvo {

namespace {

// CommandAnswer has already reduced the status to a success flag, so the status code is left null
// here.
AwaitedAnswer earlyAnswerOf(const CommandAnswer& answer) {
    return {AwaitedAnswer::Arrival::early, answer.success, Json(), answer.error};
}

}  // namespace

// A null cache is replaced by an empty one, so wait() can dereference it unchecked. The timer
// source is held by reference and must outlive the waiter's use of it.
CommandAnswerWaiter::CommandAnswerWaiter(Stream<Json> messages, std::shared_ptr<EarlyAnswerCache> earlyAnswers,
                                         TimerSource& timers)
    : _messages(std::move(messages)),
      _earlyAnswers(earlyAnswers ? std::move(earlyAnswers) : ownEarlyAnswers()),
      _timers(timers) {}

AwaitedAnswer CommandAnswerWaiter::answerOf(const Json& message) {
    AwaitedAnswer answer;
    answer.arrival = AwaitedAnswer::Arrival::live;
    const auto code = message.find("status_code");
    if (code != message.end()) answer.statusCode = *code;
    // The type is tested first because get<double>() throws on a text or null. 200 and 200.0 both
    // succeed; the text "200" does not.
    answer.success = answer.statusCode.is_number() && answer.statusCode.get<double>() == 200;
    const auto error = message.find("error");
    if (error != message.end()) answer.error = *error;
    return answer;
}

QCoro::Task<AwaitedAnswer> CommandAnswerWaiter::wait(QString correlationId, Wait wait, CancellationToken cancel) {
    if (auto early = takeEarlyAnswer(*_earlyAnswers, correlationId)) co_return earlyAnswerOf(*early);

    Completer<AwaitedAnswer> done;
    // The callbacks and the cleanup hold these shared pointers, so they need no member of the
    // waiter after the suspension.
    auto awaited = _awaited;
    auto answers = _earlyAnswers;
    awaited->insert(correlationId, wait.kind);
    Subscription listening = _messages.listen([awaited, answers, done, correlationId, kind = wait.kind,
                                               heard = wait.heard](const Json& message) {
        if (commandCorrelationId(message) != correlationId) return;
        // The entry goes when the wait ends, and a later wait for the same id overwrites it, so
        // the kind is compared again for each message.
        if (awaited->value(correlationId) != kind) return;
        Log::d(heard);
        // The service files the answer in its table after the broadcast: take it out on the next turn.
        QTimer::singleShot(0, [answers, correlationId] { forgetEarlyAnswer(*answers, correlationId); });
        done.complete(answerOf(message));
    });
    // A default AwaitedAnswer has the arrival `none`, which is how running out of time is
    // reported.
    auto timer = _timers.singleShot(wait.limit, [done] { done.complete(AwaitedAnswer{}); });
    // An answer that came in while the wait was being set up.
    if (auto early = takeEarlyAnswer(*_earlyAnswers, correlationId)) done.complete(earlyAnswerOf(*early));

    // Runs however the coroutine ends: answer, time-out or cancellation. It is declared after
    // `listening` and `timer` because it refers to them and must be destroyed first.
    struct Cleanup {
        std::shared_ptr<EarlyAnswerCache> answers;
        std::shared_ptr<QHash<QString, QString>> awaited;
        QString id;
        Subscription& listening;
        std::unique_ptr<Timer>& timer;
        ~Cleanup() {
            listening.cancel();
            if (timer) timer->stop();
            forgetEarlyAnswer(*answers, id);
            awaited->remove(id);
        }
    } cleanup{answers, awaited, correlationId, listening, timer};
    // Awaited here, not raced in a task of its own: a cancelled wait leaves no frame behind.
    Subscription cancelling = cancel.onCancel([done] { done.completeError(CancelledException()); });
    auto answered = done.future();
    co_return co_await std::move(answered);
}

}  // namespace marvo
