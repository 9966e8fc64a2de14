#include "shared/domain/request_flight.h"

namespace marvo {

namespace {

// The server's times come to the second (an answer's date) while its records keep milliseconds:
// a flight is taken to end a second late, so that no part of it is cut off.
constexpr std::chrono::milliseconds dateResolution{1000};

QDateTime after(const QDateTime& at, std::chrono::milliseconds by) { return at.addMSecs(by.count()); }

}  // namespace

bool flightIsOver(const RequestFlight& flight, const ReadTime& read) {
    if (flight.sentAtServer && read.server) return *read.server >= after(*flight.sentAtServer, requestFlight + dateResolution);
    if (flight.sentAt) return read.till >= after(*flight.sentAt, requestFlight + dateResolution);
    return false;
}

std::optional<QDateTime> flightEndsAt(const RequestFlight& flight, const ReadTime& read) {
    if (flight.sentAtServer && read.server) {
        // On the till's clock, as far ahead of the server's as it was at the read.
        const qint64 ahead = read.server->msecsTo(read.till);
        return after(*flight.sentAtServer, requestFlight + dateResolution).addMSecs(ahead);
    }
    if (flight.sentAt) return after(*flight.sentAt, requestFlight + dateResolution);
    return std::nullopt;
}

bool madeInFlight(const RequestFlight& flight, const std::optional<QDateTime>& createdAt) {
    if (!flight.sentAtServer || !createdAt) return false;
    const QDateTime at = createdAt->toUTC();
    return at >= *flight.sentAtServer && at <= after(*flight.sentAtServer, requestFlight + dateResolution);
}

}  // namespace marvo
