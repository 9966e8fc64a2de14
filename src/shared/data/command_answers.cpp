/*
 * Forwards to the early-answer cache and the network helpers, reducing a cached message to a
 * success flag and its error.
 */
#include "shared/data/command_answers.h"

#include "core/network/http/back_office_answer.h"
#include "core/network/websocket/early_answer_cache.h"
#include "core/network/websocket/websocket_data.h"

namespace marvo {

std::optional<CommandAnswer> takeEarlyAnswer(EarlyAnswerCache& answers, const QString& correlationId) {
    // Taking removes the entry, so a second call for the same id finds nothing unless another
    // answer has come in since.
    auto early = answers.take(correlationId);
    if (!early) return std::nullopt;
    return CommandAnswer{early->statusCode == StatusCode::success, early->error};
}

void forgetEarlyAnswer(EarlyAnswerCache& answers, const QString& correlationId) { answers.remove(correlationId); }

std::shared_ptr<EarlyAnswerCache> ownEarlyAnswers() { return std::make_shared<EarlyAnswerCache>(); }

QString commandCorrelationId(const Json& message) { return correlationIdText(message); }

bool backOfficeUnreachable(const std::exception_ptr& error) { return backOfficeDidNotAnswer(error); }

}  // namespace marvo
