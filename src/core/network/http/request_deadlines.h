#pragma once

#include <chrono>

namespace marvo {

// How long one request may be in flight, at most, from its sending to the last byte of its answer,
// whatever the connection does meanwhile: an answer that trickles in a byte at a time keeps the
// receive time-out from ever passing, never this. A request past its deadline is aborted and fails
// as a time-out (RequestFailure::Kind::receiveTimeout, or connectionTimeout before any answer came):
// a write that passes it is in doubt like any write whose answer was lost (mayHaveLanded()).
//
// Every request has one of these kinds.
enum class RequestKind {
    page,   // a read of the back office's data: a page, a record, a list, a feed
    file,   // a file: a bootstrap-cache chunk, a logo, a picture
    write,  // a request that changes what the server holds (any method but GET, HEAD, OPTIONS)
};

// A page: the largest answer the clients take (32 MiB) at 1.5 Mbit/s.
inline constexpr std::chrono::milliseconds pageRequestDeadline = std::chrono::minutes(3);
// A file: the largest cache chunk the plain client takes (256 MiB) at 2 Mbit/s.
inline constexpr std::chrono::milliseconds fileRequestDeadline = std::chrono::minutes(20);
// A write: its answer is small, but the server (or the fiscal module behind the till's own service)
// may take its time to carry it out; the slowest transports wait two minutes for the first byte.
inline constexpr std::chrono::milliseconds writeRequestDeadline = std::chrono::minutes(3);

// The deadlines a client applies, by kind; a test sets shorter ones through the same settings.
struct RequestDeadlines {
    std::chrono::milliseconds page = pageRequestDeadline;
    std::chrono::milliseconds file = fileRequestDeadline;
    std::chrono::milliseconds write = writeRequestDeadline;

    [[nodiscard]] constexpr std::chrono::milliseconds of(RequestKind kind) const {
        switch (kind) {
        case RequestKind::page: return page;
        case RequestKind::file: return file;
        case RequestKind::write: return write;
        }
        return page;
    }
};

// The longest a request that changes the server's data can be in flight: once it has been this
// long without a verdict it has been aborted, and whatever the server did with it is settled as
// for any lost answer. Whoever must wait out a write in doubt (before asking again, say) waits this.
[[nodiscard]] constexpr std::chrono::milliseconds longestWriteInFlight() { return writeRequestDeadline; }

}  // namespace marvo
