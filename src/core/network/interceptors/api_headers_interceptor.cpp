/*
 * Overwrites the identifying headers of each outgoing request and, when credentials were given,
 * its Authorization header too. The token is read anew for every request, so one stored by a
 * refresh is used from the next request on.
 */
#include "core/network/interceptors/api_headers_interceptor.h"

#include "core/network/api_urls.h"
#include "core/network/device_identity.h"
#include "core/network/network_credentials.h"
#include "core/network/request_language.h"

namespace marvo {

// Chosen at compile time; a build for neither macOS nor Windows reports linux.
const char* ApiHeadersInterceptor::platformName() {
#if defined(Q_OS_MACOS)
    return "macos";
#elif defined(Q_OS_WIN)
    return "windows";
#else
    return "linux";
#endif
}

QCoro::Task<HttpRequest> ApiHeadersInterceptor::onRequest(HttpRequest request) {
    // Read once so that Accept-Language and User-Agent name the same language.
    const QString language = _language.code();
    request.setHeader("device-guid", _device.deviceGuid().toUtf8());
    request.setHeader("Accept-Language", language.toUtf8());
    request.setHeader("User-Agent", QStringLiteral("MARVO DESKTOP/%1 (%2; %3)")
                                        .arg(_device.appVersion(), QString::fromLatin1(platformName()), language)
                                        .toUtf8());
    request.setHeader("referer", _urls.refererUrl().toUtf8());
    if (_credentials) {
        const QString token = co_await _credentials->accessToken();
        request.setHeader("Authorization", "Bearer " + token.toUtf8());
    }
    co_return request;
}

}  // namespace marvo
