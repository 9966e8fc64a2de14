#pragma once

#include <QByteArray>
#include <QTimer>

#include <chrono>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/network/http/http_types.h"

class QNetworkReply;

namespace marvo {

// What reading one answer may take: its bytes, and time.
struct AnswerLimits {
    qint64 maxBytes = 0;
    // The whole request, from now to the answer's last byte (request_deadlines.h).
    std::chrono::milliseconds deadline{0};
    // Until the answer's headers (connection, sending the request, the server's work).
    std::chrono::milliseconds connectTimeout{0};
    // Between two pieces of the answer; restarted by every piece, so only the deadline bounds the whole.
    std::chrono::milliseconds receiveTimeout{0};
};

// The one reader of an answer: every reply the program reads (the HTTP client's, the update feed's,
// the remote configuration's) is read through it, so every answer is bounded alike.
//
// Made on a reply just sent, before the event loop turns again. The reply's read buffer is held to
// answerReadBufferBytes, so Qt's network thread stops reading the connection while this thread is
// busy; an announced length over the limit is refused at the headers, and a body without one as
// soon as what arrived would pass it; the connect and receive time-outs and the deadline abort the
// reply. Each is told by the reply's end (aborted, so OperationCanceledError) and by this object.
class BoundedAnswer {
public:
    BoundedAnswer(QNetworkReply* reply, AnswerLimits limits);
    BoundedAnswer(const BoundedAnswer&) = delete;
    BoundedAnswer& operator=(const BoundedAnswer&) = delete;

    // The answer was longer than the limit: nothing of it is kept.
    [[nodiscard]] bool tooLarge() const { return _tooLarge; }
    // The time-out that aborted the reply: connectionTimeout before the answer's headers,
    // receiveTimeout after them. `pastDeadline()` tells the deadline from the other two.
    [[nodiscard]] std::optional<RequestFailure::Kind> timedOut() const { return _timedOut; }
    [[nodiscard]] bool pastDeadline() const { return _pastDeadline; }
    // A text for the failure of a reply that timed out.
    [[nodiscard]] QString timeoutText() const;

    // Once the reply finished: stops the clocks and takes the body (what is left in the reply
    // too). Empty, and tooLarge(), when the whole would pass the limit; empty after a time-out.
    // A body of many pieces is joined in the JSON worker: one copy of megabytes into memory never
    // touched before holds a thread for tens of milliseconds.
    QCoro::Task<QByteArray> takeBody();

private:
    void take();
    void abortFor(std::optional<RequestFailure::Kind> timeout, bool deadline, bool tooLarge);

    QNetworkReply* _reply;
    AnswerLimits _limits;
    QTimer _wait;      // connect, then receive time-out
    QTimer _deadline;  // the whole request
    QByteArray _body;                 // the first megabyte
    std::vector<QByteArray> _pieces;  // what came after it, as it came
    qint64 _size = 0;
    bool _headers = false;
    bool _tooLarge = false;
    bool _pastDeadline = false;
    std::optional<RequestFailure::Kind> _timedOut;
};

}  // namespace marvo
