#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

#include "core/async/stream.h"
#include "core/network/json_record.h"

namespace marvo {

class CancellationToken;
class EarlyAnswerCache;
class TimerSource;

// The back office's websocket answer to one command, as the data layer reads it.
struct AwaitedAnswer {
    // How it came: in before anybody waited for it (the session's early answers), over the live
    // stream while it was waited for, or not at all within the wait.
    enum class Arrival { early, live, none };
    Arrival arrival = Arrival::none;
    // Its status code was the number 200.
    bool success = false;
    // The status code as a live answer sent it; null when it had none (and for the others).
    Json statusCode;
    // The error it sent; null when none.
    Json error;
};

// Waits for the back office's websocket answer to a command sent over HTTP: the message carrying
// the request's correlation id, or the answer that came in before anybody waited (the session's
// early answers). The one place that reads an answer's status code, so that the repositories
// answer their screens with typed results.
class CommandAnswerWaiter {
public:
    // What is awaited: its kind (recorded under the correlation id while awaited), how long, and
    // the debug line written when the answer is heard over the live stream.
    struct Wait {
        QString kind;
        std::chrono::milliseconds limit;
        QString heard;
    };

    CommandAnswerWaiter(Stream<Json> messages, std::shared_ptr<EarlyAnswerCache> earlyAnswers, TimerSource& timers);

    // The answer to `correlationId`, or one that arrived `none` once `wait.limit` passed without
    // it. Ends with CancelledException once `cancel` fires; the answer is out of the early
    // answers either way.
    QCoro::Task<AwaitedAnswer> wait(QString correlationId, Wait wait, CancellationToken cancel);
    // The correlation ids waited for now, with their kind.
    [[nodiscard]] const QHash<QString, QString>& awaited() const { return *_awaited; }

    [[nodiscard]] static AwaitedAnswer answerOf(const Json& message);

private:
    Stream<Json> _messages;
    std::shared_ptr<EarlyAnswerCache> _earlyAnswers;
    TimerSource& _timers;
    std::shared_ptr<QHash<QString, QString>> _awaited = std::make_shared<QHash<QString, QString>>();
};

}  // namespace marvo
