/*
 * Sorts a failed request into one transport failure kind, so callers need not know the HTTP
 * client's types. The exception_ptr overload recognises the exception by rethrowing it and passes
 * request failures to the other overload, which goes by the client's failure kind first and by the
 * HTTP status after that.
 */
#include "features/sync_engine/inbound_sync/data/datasources/inbound_sync_transport_mapper.h"

#include "core/async/cancellation.h"
#include "core/network/http/http_types.h"
#include "core/network/json_record.h"

namespace marvo {

namespace {

using F = InboundSyncTransportFailure;

F failureOf(const RequestFailure& failure) {
    using Kind = RequestFailure::Kind;
    // Longer than any page could be: an answer no sane page gives.
    if (failure.isAnswerTooLarge()) return F::badData;
    switch (failure.kind()) {
    case Kind::cancelled: return F::cancelled;
    case Kind::connectionTimeout:
    case Kind::sendTimeout:
    case Kind::receiveTimeout: return F::timeout;
    case Kind::badCertificate: return F::certificate;  // the client reports TLS handshake failures so
    case Kind::badResponse:
    case Kind::connectionError:
    case Kind::unknown: break;
    }
    const std::optional<int> status = failure.status();
    if (!status) return F::noResponse;
    const int s = *status;
    if (s < 400) return F::unexpectedStatus;
    if (s == 401) return F::unauthorized;
    if (s == 403) return F::forbidden;
    if (s == 408) return F::timeout;
    if (s == 429) return F::rateLimited;
    // Reached by the remaining 4xx codes: 404 and 422 become rejected, while 401, 403, 408 and 429
    // have left above.
    if (s < 500) return F::rejected;
    return F::server;
}

}  // namespace

InboundSyncTransportException InboundSyncTransportMapper::toInboundSyncTransportException(const RequestFailure& failure) {
    const F kind = failureOf(failure);
    // These two kinds cover many codes, so the number is kept to tell 404 from 422 or 500 from
    // 503; for the other kinds it is dropped.
    const bool keepsStatus = kind == F::rejected || kind == F::server;
    return {kind, keepsStatus ? failure.status() : std::nullopt};
}

InboundSyncTransportException InboundSyncTransportMapper::toInboundSyncTransportException(
    const std::exception_ptr& error) {
    try {
        // Needs a non-null pointer: rethrowing a null one is undefined behaviour.
        std::rethrow_exception(error);
    } catch (const InboundSyncTransportException& e) {
        return e;
    } catch (const RequestFailure& e) {
        return toInboundSyncTransportException(e);
    } catch (const JsonDecodeError&) {
        return {F::badData, std::nullopt};
    } catch (const CancelledException&) {
        return {F::cancelled, std::nullopt};
    } catch (...) {
        return {F::noResponse, std::nullopt};
    }
}

}  // namespace marvo
