/*
 * Sorts the outcome of a request by two questions: did the back office itself speak, and may a
 * write have taken effect although the call failed. The status test underlies both the verdict
 * test and backOfficeDidNotAnswer. RequestFailure::mayHaveLanded calls the verdict test, and
 * answerMayHaveLanded reaches it through that method.
 */
#include "core/network/http/back_office_answer.h"

#include "core/network/errors/server_error.h"
#include "core/network/errors/server_exception.h"
#include "core/network/http/http_types.h"
#include "core/network/json_record.h"
#include "core/services/logging/network_log_sanitizer.h"

namespace marvo {

bool backOfficeAnswered(std::optional<int> status) {
    return status && *status > 0 && *status != 502 && *status != 503 && *status != 504;
}

bool carriesBackOfficeVerdict(const HttpResponse& response) {
    if (!backOfficeAnswered(response.status) || response.status == 408) return false;
    try {
        const std::optional<Json> body = parseJsonBodyIfJson(response.body);
        // A bare JSON value such as a string or number is not a verdict, even with status 200.
        return body && (body->is_object() || body->is_array());
    } catch (const std::exception&) {
        return false;  // too deep or out of range: not the back office's own shape either
    }
}

bool answerMayHaveLanded(const std::exception_ptr& error) {
    // Rethrowing a null pointer is undefined, so it must be turned away first.
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const RequestFailure& failure) {
        return failure.mayHaveLanded();
    } catch (const ServerError& failure) {
        return failure.mayHaveLanded();
    } catch (const JsonDecodeError&) {
        // The request's method is not known here, so the result holds only for calls that write.
        return true;
    } catch (const FormatException&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool backOfficeDidNotAnswer(std::exception_ptr error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const RequestFailure& failure) {
        switch (failure.kind()) {
        case RequestFailure::Kind::connectionTimeout:
        case RequestFailure::Kind::sendTimeout:
        case RequestFailure::Kind::receiveTimeout:
        case RequestFailure::Kind::connectionError: return true;
        // 503 gives true and 500 false; a badResponse without a status gives false, unlike a
        // ServerException without one.
        case RequestFailure::Kind::badResponse: return failure.status() && !backOfficeAnswered(failure.status());
        default: return false;
        }
    } catch (const ServerException& failure) {
        // The transport's failures reach here without a status: no answer came.
        return !backOfficeAnswered(failure.statusCode());
    } catch (...) {
        return false;
    }
}

}  // namespace marvo
