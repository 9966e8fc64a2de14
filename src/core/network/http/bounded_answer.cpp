#include "core/network/http/bounded_answer.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include "core/network/http/answer_bounds.h"
#include "core/network/json_worker.h"

namespace marvo {

BoundedAnswer::BoundedAnswer(QNetworkReply* reply, AnswerLimits limits) : _reply(reply), _limits(limits) {
    // Qt's network thread reads no further ahead than this: the limit is judged here, on the
    // reader's thread, and the network thread would otherwise go on reading while this one is busy.
    // Qt hands the size to its network thread only once the request has started there, and a
    // request with a body (a POST) starts on a later turn of this thread's event loop: the size
    // set now would never reach it, and that thread would read the answer without bound. It is
    // set again on the turn after that start (posted calls run in order), where it reaches it.
    reply->setReadBufferSize(answerReadBufferBytes);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(answerReadBufferBytes); }, Qt::QueuedConnection);
    _wait.setSingleShot(true);
    _deadline.setSingleShot(true);
    _deadline.setTimerType(Qt::PreciseTimer);  // a deadline is never cut short
    QObject::connect(&_wait, &QTimer::timeout, reply, [this] {
        abortFor(_headers ? RequestFailure::Kind::receiveTimeout : RequestFailure::Kind::connectionTimeout, false, false);
    });
    QObject::connect(&_deadline, &QTimer::timeout, reply, [this] {
        abortFor(_headers ? RequestFailure::Kind::receiveTimeout : RequestFailure::Kind::connectionTimeout, true, false);
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &_wait, [this] {
        _headers = true;
        _wait.start(_limits.receiveTimeout);
        bool announced = false;
        const qint64 length = _reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
        if (announced && length > _limits.maxBytes) abortFor(std::nullopt, false, true);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &_wait, [this] {
        if (_headers) _wait.start(_limits.receiveTimeout);
    });
    // The body is taken as it arrives: read whole at the end, an answer of megabytes is copied
    // (and, without a length, grown copy by copy) in one turn of the event loop.
    QObject::connect(reply, &QIODevice::readyRead, &_wait, [this] { take(); });
    _wait.start(_limits.connectTimeout);
    _deadline.start(_limits.deadline);
}

void BoundedAnswer::take() {
    if (_tooLarge || _timedOut || !_reply->isOpen()) return;
    const qint64 incoming = _reply->bytesAvailable();
    if (incoming <= 0) return;
    if (_size + incoming > _limits.maxBytes) {
        abortFor(std::nullopt, false, true);
        return;
    }
    _size += incoming;
    if (_pieces.empty() && _body.size() + incoming <= answerReadBufferBytes) {
        _body.append(_reply->readAll());
    } else {
        _pieces.push_back(_reply->readAll());
    }
}

void BoundedAnswer::abortFor(std::optional<RequestFailure::Kind> timeout, bool deadline, bool tooLarge) {
    if (_timedOut || _tooLarge) return;
    _timedOut = timeout;
    _pastDeadline = deadline;
    _tooLarge = tooLarge;
    _wait.stop();
    _deadline.stop();
    _body.clear();
    _pieces.clear();
    _reply->abort();
}

QString BoundedAnswer::timeoutText() const {
    if (_pastDeadline) return QStringLiteral("no whole answer within %1 ms").arg(_limits.deadline.count());
    return QStringLiteral("timed out");
}

QCoro::Task<QByteArray> BoundedAnswer::takeBody() {
    _wait.stop();
    _deadline.stop();
    take();
    if (_tooLarge || _timedOut) co_return QByteArray();
    if (_pieces.empty()) co_return std::move(_body);
    auto joining = JsonWorker::execute([first = std::move(_body), rest = std::move(_pieces), size = _size] {
        QByteArray whole;
        whole.reserve(size);
        whole.append(first);
        for (const QByteArray& piece : rest) whole.append(piece);
        return whole;
    });
    _body = QByteArray();
    _pieces.clear();
    QByteArray whole = co_await std::move(joining);
    co_return whole;
}

}  // namespace marvo
