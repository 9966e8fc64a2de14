#pragma once

#include <qcoro/qcorotask.h>

#include <variant>

#include "core/network/http/http_types.h"

namespace marvo {

// The outcome of an error stage: the failure passed on (the same one or another), or a response
// that resolves the failed request.
using ErrorOutcome = std::variant<RequestFailure, HttpResponse>;

// One stage of an HTTP client's chain. A request passes onRequest of every interceptor in list
// order; a successful answer passes onResponse in the same order; a failed request passes onError
// in list order until one resolves it.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual QCoro::Task<HttpRequest> onRequest(HttpRequest request) { co_return request; }
    virtual QCoro::Task<HttpResponse> onResponse(HttpRequest, HttpResponse response) { co_return response; }
    virtual QCoro::Task<ErrorOutcome> onError(RequestFailure failure) { co_return ErrorOutcome{std::move(failure)}; }
};

}  // namespace marvo
