#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/async/stream.h"
#include "core/network/json_record.h"
#include "features/till/public/till_shift.h"

namespace marvo {

class CancellationToken;
class EarlyAnswerCache;
class TimerSource;

// Waits for the back office's websocket answer to a shift join: the message carrying the
// request's correlation id, or the answer that came in before anybody waited (the session's
// early answers). Reads the message's status code, so that the screens get a typed answer.
class ShiftJoinWaiter {
public:
    ShiftJoinWaiter(Stream<Json> messages, std::shared_ptr<EarlyAnswerCache> earlyAnswers, TimerSource& timers);

    // The confirmation of `correlationId`; refused after TillShift::kJoinAnswerWait without one.
    QCoro::Task<JoinConfirmation> wait(QString correlationId, CancellationToken cancel);
    // The correlation ids waited for now.
    [[nodiscard]] const QHash<QString, QString>& awaited() const { return *_awaited; }

    [[nodiscard]] static JoinConfirmation confirmationOf(const Json& message);

private:
    Stream<Json> _messages;
    std::shared_ptr<EarlyAnswerCache> _earlyAnswers;
    TimerSource& _timers;
    std::shared_ptr<QHash<QString, QString>> _awaited = std::make_shared<QHash<QString, QString>>();
};

}  // namespace marvo
