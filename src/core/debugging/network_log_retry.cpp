/*
 * Gives retries of one request a shared id and a running attempt number; the scope rides in the
 * request's extras as a shared pointer, so copies of the request count on the same scope.
 */
#include "core/debugging/network_log_retry.h"

#include <QVariant>

#include "core/async/id_generator.h"
#include "core/network/http/http_types.h"

namespace marvo {

NetworkLogRetry::NetworkLogRetry() : _requestId(IdGenerator::instance().newId()) {}

void NetworkLogRetry::attach(const std::shared_ptr<NetworkLogRetry>& scope, HttpRequest& request) {
    request.extras.insert(QString::fromLatin1(extrasKey), QVariant::fromValue(scope));
}

std::shared_ptr<NetworkLogRetry> NetworkLogRetry::of(const HttpRequest& request) {
    const QVariant value = request.extras.value(QString::fromLatin1(extrasKey));
    if (!value.canConvert<std::shared_ptr<NetworkLogRetry>>()) return nullptr;
    return value.value<std::shared_ptr<NetworkLogRetry>>();
}

std::optional<NetworkLogRetry::Claim> NetworkLogRetry::claim(const QByteArray& method, const QString& uri) {
    if (!_method) _method = method;
    if (!_uri) _uri = uri;
    // A different request in the same scope gets no claim and leaves the count alone, so a later
    // retry of the first continues unbroken.
    if (method != *_method || uri != *_uri) return std::nullopt;
    ++_attempts;
    return Claim{_requestId, _attempts};
}

}  // namespace marvo
