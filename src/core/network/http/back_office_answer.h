#pragma once

#include <exception>
#include <optional>

namespace marvo {

// Whether an HTTP status came from the back office itself. No status means no answer came at all
// (the connection failed or timed out); 502, 503 and 504 are a gateway in front of the back office
// answering that it is not there. Any other status, errors included, is the back office's own.
[[nodiscard]] bool backOfficeAnswered(std::optional<int> status);

struct HttpResponse;

// Whether an answer is the back office's own verdict on the request: a status of its own (not 408
// or a gateway's 502, 503, 504) with a JSON body, as every answer of the back office has. A proxy's
// or a gateway's error page (HTML, plain text, nothing) says nothing about what the back office did.
[[nodiscard]] bool carriesBackOfficeVerdict(const HttpResponse& response);

// Whether a failed call that changes the back office's data may have been carried out all the
// same (RequestFailure::mayHaveLanded, also through a ServerError made of one). A 2xx answer whose
// body does not read (FormatException, JsonDecodeError) counts too: the server accepted the
// request. Anything else is a verdict, or a failure before sending.
[[nodiscard]] bool answerMayHaveLanded(const std::exception_ptr& error);

// Whether a failed call got no answer of the back office's own: a connection failure or timeout, a
// gateway answering for it, or a server error that arrived without a status. Other failures (a bad
// certificate, a cancelled request, the back office's own errors) are answers.
[[nodiscard]] bool backOfficeDidNotAnswer(std::exception_ptr error);

}  // namespace marvo
