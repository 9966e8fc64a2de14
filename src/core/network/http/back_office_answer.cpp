#include "core/network/http/back_office_answer.h"

#include "core/network/errors/server_exception.h"
#include "core/network/http/http_types.h"

namespace marvo {

bool backOfficeAnswered(std::optional<int> status) {
    return status && *status > 0 && *status != 502 && *status != 503 && *status != 504;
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
