/*
 * Reduces a failed or blocked sync result to one reason value. Control starts in classifyResult,
 * which passes a failure's stored exception to classifyError; that one rethrows it to learn its
 * type and hands transport and cache chunk errors to the two file-local helpers, which look at
 * failure kinds and status codes. No state is kept between calls, and whatever has no reason of
 * its own ends as internal.
 */
#include "features/sync_engine/inbound_sync/domain/engine/inbound_sync_failure_classifier.h"

#include "core/record/json_codec.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/ordered_json.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_transport_exception.h"

namespace marvo {

namespace {

using K = InboundSyncFailureKind;

InboundSyncFailureReasonEntity byTransport(const InboundSyncTransportException& e) {
    using F = InboundSyncTransportFailure;
    switch (e.failure()) {
        case F::noResponse: return kindReason(K::noResponse);
        case F::timeout: return kindReason(K::timeout);
        case F::unauthorized: return kindReason(K::unauthorized);
        case F::forbidden: return kindReason(K::forbidden);
        case F::rateLimited: return kindReason(K::rateLimited);
        case F::badData: return kindReason(K::badData);
        // The rejected and server reasons carry the status code, so without one the result drops
        // to internal.
        case F::rejected:
            if (e.statusCode()) return InboundSyncRejectedReason{*e.statusCode()};
            return kindReason(K::internal);
        case F::server:
            if (e.statusCode()) return InboundSyncServerErrorReason{*e.statusCode()};
            return kindReason(K::internal);
        case F::cancelled:
        case F::certificate:
        case F::unexpectedStatus: break;
    }
    return kindReason(K::internal);
}

// The order of the tests matters: 408 and 429 are also below 500 and would otherwise come out as
// plain rejections. So 404 gives a rejection holding 404, and 503 a server error holding 503.
InboundSyncFailureReasonEntity byChunkStatus(std::optional<int> status) {
    if (!status) return kindReason(K::noResponse);
    if (*status == 408) return kindReason(K::timeout);
    if (*status == 429) return kindReason(K::rateLimited);
    if (*status < 500) return InboundSyncRejectedReason{*status};
    return InboundSyncServerErrorReason{*status};
}

}  // namespace

InboundSyncFailureReasonEntity InboundSyncFailureClassifier::classifyResult(const InboundSyncResult* result,
                                                                            const NameOf& nameOf) {
    if (result) {
        if (const auto* f = result->failure()) return classifyError(f->error);
        if (const auto* b = result->blocked()) {
            // A resource blocked by itself means its own earlier run has not ended, so no other
            // resource is named.
            if (b->blockedBy == b->resource) return kindReason(K::stillRunning);
            return InboundSyncBlockedReason{nameOf(b->blockedBy)};
        }
    }
    // Reached for a null result and for one that is neither a failure nor blocked.
    return kindReason(K::internal);
}

InboundSyncFailureReasonEntity InboundSyncFailureClassifier::classifyError(std::exception_ptr error) {
    // Rethrowing a null exception_ptr is undefined behaviour, so it has to be caught here.
    if (!error) return kindReason(K::internal);
    try {
        // Handlers are tried from top to bottom, so a derived exception type must stay above its
        // base.
        std::rethrow_exception(error);
    } catch (const InboundSyncTransportException& e) {
        return byTransport(e);
    } catch (const InboundSyncCacheChunkFormatException&) {
        return kindReason(K::badData);
    } catch (const InboundSyncCacheChunkException& e) {
        return byChunkStatus(e.statusCode());
    } catch (const InboundSyncCacheTimeoutException&) {
        return kindReason(K::timeout);
    } catch (const InboundSyncBadAnswerException&) {
        return kindReason(K::badData);
    } catch (const JsonDecodeError&) {
        return kindReason(K::badData);
    } catch (const FormatException&) {
        return kindReason(K::badData);
    } catch (const DateFormatException&) {
        return kindReason(K::badData);
    } catch (const nlohmann::json::parse_error&) {
        // Only these two JSON library errors count as bad data; others, such as out_of_range,
        // reach the last handler.
        return kindReason(K::badData);
    } catch (const nlohmann::json::type_error&) {
        return kindReason(K::badData);
    } catch (const InboundSyncWriteException&) {
        return kindReason(K::localWrite);
    } catch (const SyncTimeoutException&) {
        return kindReason(K::timeout);
    } catch (...) {
        return kindReason(K::internal);
    }
}

}  // namespace marvo
