#pragma once

#include <exception>
#include <optional>

namespace marvo {

// Whether an HTTP status came from the back office itself. No status means no answer came at all
// (the connection failed or timed out); 502, 503 and 504 are a gateway in front of the back office
// answering that it is not there. Any other status, errors included, is the back office's own.
[[nodiscard]] bool backOfficeAnswered(std::optional<int> status);

// Whether a failed call got no answer of the back office's own: a connection failure or timeout, a
// gateway answering for it, or a server error that arrived without a status. Other failures (a bad
// certificate, a cancelled request, the back office's own errors) are answers.
[[nodiscard]] bool backOfficeDidNotAnswer(std::exception_ptr error);

}  // namespace marvo
