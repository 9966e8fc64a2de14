#pragma once

// What the back office says in the headers of an answer, read the one way every caller reads it.

#include <QDateTime>

#include <chrono>
#include <optional>

#include "core/network/http/http_types.h"

namespace marvo {

// The longest hold-off a server may ask for: a longer "Retry-After" counts as this long, so one
// answer cannot park a queue or a resource for hours.
inline constexpr std::chrono::milliseconds longestRetryAfter{900'000};

// The wait asked for in a "Retry-After" header of whole seconds; none when the header is missing
// or is not a whole number of seconds. Not capped.
[[nodiscard]] std::optional<std::chrono::milliseconds> retryAfterOf(const HttpResponse& response);

// The server's time when it sent the answer, from its "Date" header (RFC 7231, always GMT), in
// UTC; none when the header is missing or unreadable.
[[nodiscard]] std::optional<QDateTime> serverDateOf(const HttpResponse& response);

// A decoded answer with the server's time of sending it, for callers that reason in the server's
// clock rather than in ours.
template <typename R>
struct Dated {
    R body;
    std::optional<QDateTime> serverDate;  // serverDateOf the answer
};

}  // namespace marvo
