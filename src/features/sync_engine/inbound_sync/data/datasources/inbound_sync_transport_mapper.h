#pragma once

#include <exception>

#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_transport_exception.h"

namespace marvo {

class RequestFailure;

// Turns the HTTP client's failures into the inbound side's own exception.
struct InboundSyncTransportMapper {
    static InboundSyncTransportException toInboundSyncTransportException(const RequestFailure& failure);
    // Any failure of a request step: a request failure as above, an answer that could not be
    // decoded, or longer than the client takes, as `badData` (whatever its status), a
    // cancellation as `cancelled`; anything else as `noResponse`.
    static InboundSyncTransportException toInboundSyncTransportException(const std::exception_ptr& error);
};

}  // namespace marvo
