#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include "core/network/json_record.h"

namespace marvo {

class EarlyAnswerCache;

// The back office's answer to a command sent over the websocket, as controllers read it: whether
// it succeeded and the error it sent (null when none). Controllers see neither the websocket's
// message type nor its answer cache.
struct CommandAnswer {
    bool success = false;
    Json error;
};

// The answer that came in before anybody waited for it, taken out of the session's cache by the
// command's correlation id; none when none came yet.
[[nodiscard]] std::optional<CommandAnswer> takeEarlyAnswer(EarlyAnswerCache& answers, const QString& correlationId);
// Drops an answer nobody will wait for any more.
void forgetEarlyAnswer(EarlyAnswerCache& answers, const QString& correlationId);
// An empty cache, for a controller built without the session's.
[[nodiscard]] std::shared_ptr<EarlyAnswerCache> ownEarlyAnswers();
// The correlation id of a websocket message as text: a text as it is, a number in decimal, else empty.
[[nodiscard]] QString commandCorrelationId(const Json& message);
// Whether a failed call got no answer of the back office's own: a connection failure or timeout, a
// gateway answering for it (the HTTP layer's backOfficeDidNotAnswer).
[[nodiscard]] bool backOfficeUnreachable(const std::exception_ptr& error);

}  // namespace marvo
