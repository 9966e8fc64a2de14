#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

#include "core/async/stream.h"
#include "core/network/json_record.h"
#include "features/till/public/till_shift.h"
#include "shared/data/command_answer_waiter.h"

namespace marvo {

class CancellationToken;
class EarlyAnswerCache;
class TimerSource;

// Waits for the back office's websocket answers to the shift's commands (the message carrying the
// request's correlation id, or the answer that came in before anybody waited) and reads them into
// the till's typed answers, so that the screens read no websocket message.
class ShiftAnswerWaiter {
public:
    ShiftAnswerWaiter(Stream<Json> messages, std::shared_ptr<EarlyAnswerCache> earlyAnswers, TimerSource& timers);

    // The confirmation of the join `correlationId`; refused after TillShift::kJoinAnswerWait without one.
    QCoro::Task<JoinConfirmation> join(QString correlationId, CancellationToken cancel);
    // The answer to the move to another cashbox `correlationId`; refused after `wait` without one.
    QCoro::Task<CashboxChange> cashboxChange(QString correlationId, std::chrono::milliseconds wait,
                                             CancellationToken cancel);
    // The correlation ids waited for now.
    [[nodiscard]] const QHash<QString, QString>& awaited() const { return _waiter.awaited(); }

private:
    CommandAnswerWaiter _waiter;
};

}  // namespace marvo
