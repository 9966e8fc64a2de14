/*
 * Carries a named method call from the library to the handler the host installed, and turns the
 * host's reply into a value or an exception. invokeMethod() goes through handle(), which keeps a
 * missing handler (nullopt) apart from a handler that answers notImplemented, so that each ends in
 * its own exception type. The exception constructors build the message text and keep its parts for
 * the catcher.
 */
#include "core/services/method_channel/method_channel.h"

namespace marvo {

MethodReply MethodReply::success(QVariant value) {
    MethodReply reply;
    reply._value = std::move(value);
    return reply;
}

MethodReply MethodReply::error(QString code, QString message, QVariant details) {
    MethodReply reply;
    reply._kind = Kind::error;
    reply._code = std::move(code);
    reply._message = std::move(message);
    reply._details = std::move(details);
    return reply;
}

MethodReply MethodReply::notImplemented() {
    MethodReply reply;
    reply._kind = Kind::notImplemented;
    return reply;
}

MethodChannelException::MethodChannelException(QString channel, QString method, const QString& what)
    : std::runtime_error(what.toStdString()), _channel(std::move(channel)), _method(std::move(method)) {}

// The base is initialised first and from copies, so code and message are still whole for the text
// and can be moved into the members afterwards. The four-argument arg() fills all places in one
// pass: a "%1" inside message stays as it is.
MethodCallError::MethodCallError(QString channel, QString method, QString code, QString message, QVariant details)
    : MethodChannelException(channel, method,
                             QStringLiteral("%1.%2 failed: %3 (%4)").arg(channel, method, message, code)),
      _code(std::move(code)),
      _message(std::move(message)),
      _details(std::move(details)) {}

MethodNotImplementedException::MethodNotImplementedException(QString channel, QString method)
    : MethodChannelException(channel, method,
                             QStringLiteral("%1.%2 is not implemented by the host").arg(channel, method)) {}

MissingMethodHandlerException::MissingMethodHandlerException(QString channel, QString method)
    : MethodChannelException(channel, method,
                             QStringLiteral("No handler on channel %1 for method %2").arg(channel, method)) {}

std::optional<MethodReply> MethodChannel::handle(const MethodCall& call) const {
    if (!_handler) return std::nullopt;
    // A copy, so a handler that replaces itself does not pull the function out from under the call.
    const MethodCallHandler handler = _handler;
    return handler(call);
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) {
    // method is copied, not moved, because the exceptions below still need it. What is thrown in
    // this coroutine reaches the caller when the task is awaited, not at the call.
    const std::optional<MethodReply> reply = handle(MethodCall{method, std::move(arguments)});
    if (!reply) throw MissingMethodHandlerException(_name, method);
    switch (reply->kind()) {
        case MethodReply::Kind::success: co_return reply->value();
        case MethodReply::Kind::error:
            throw MethodCallError(_name, method, reply->code(), reply->message(), reply->details());
        case MethodReply::Kind::notImplemented: throw MethodNotImplementedException(_name, method);
    }
    co_return QVariant();
}

}  // namespace marvo
