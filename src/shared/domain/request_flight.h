#pragma once

#include <QDateTime>

#include <chrono>
#include <optional>

#include "core/network/http/request_deadlines.h"

namespace marvo {

// How long after a request went out the back office may still be carrying it out. The till
// gives a write up at the latest at its whole-request deadline (a gateway in front of the back
// office, with its 504, gives up no later than the till's own time-outs); the back office is
// given as long again to finish what it took in before the till gave up. A read made once this much of the server's time (or, when the
// server does not say its time, of the till's) has passed since the request went out sees what
// the back office will ever make of it; before that, finding nothing only means "not yet".
inline constexpr std::chrono::milliseconds requestFlight = 2 * longestWriteInFlight();

// When a request whose answer was lost went out: the server's time of the answer read right
// before it (none when the server did not say) and the till's.
struct RequestFlight {
    std::optional<QDateTime> sentAtServer;
    std::optional<QDateTime> sentAt;
    bool operator==(const RequestFlight&) const = default;
};

// When the server's records were read to settle it.
struct ReadTime {
    std::optional<QDateTime> server;  // the server's time of the answer, when it said
    QDateTime till;
};

// Whether the back office can no longer be carrying the request out at `read`: only a read this
// late may take "nothing of it" for "not made". A request whose sending time is unknown is never
// over: a person has to say.
[[nodiscard]] bool flightIsOver(const RequestFlight& flight, const ReadTime& read);
// When a read can first take "nothing of it" for "not made"; none when no read can.
[[nodiscard]] std::optional<QDateTime> flightEndsAt(const RequestFlight& flight, const ReadTime& read);
// Whether a record the server made at `createdAt` (its clock) falls inside the request's flight:
// from the server's time right before it went out to the end of its flight. False when either
// time is unknown.
[[nodiscard]] bool madeInFlight(const RequestFlight& flight, const std::optional<QDateTime>& createdAt);

}  // namespace marvo
