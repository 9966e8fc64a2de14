#pragma once

namespace marvo {

// How long the session's client of the main API waits to connect, to send a request's body and
// for each piece of its answer (ApiTransportFactory::createApi).
inline constexpr int apiRequestTimeoutMs = 60'000;

}  // namespace marvo
