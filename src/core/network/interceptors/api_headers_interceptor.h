#pragma once

#include "core/network/http/http_interceptor.h"

namespace marvo {

class ApiUrls;
class DeviceIdentity;
class NetworkCredentials;
class RequestLanguage;

// Stamps the device, language, product and referer headers on every main-API request, and the
// bearer token when it holds the session's credentials. It never fails a request.
class ApiHeadersInterceptor : public HttpInterceptor {
public:
    ApiHeadersInterceptor(const DeviceIdentity& device, const RequestLanguage& language, const ApiUrls& urls,
                          NetworkCredentials* credentials = nullptr)
        : _device(device), _language(language), _urls(urls), _credentials(credentials) {}

    QCoro::Task<HttpRequest> onRequest(HttpRequest request) override;

    // The operating system named in the User-Agent.
    static const char* platformName();

private:
    const DeviceIdentity& _device;
    const RequestLanguage& _language;
    const ApiUrls& _urls;
    NetworkCredentials* _credentials;
};

}  // namespace marvo
