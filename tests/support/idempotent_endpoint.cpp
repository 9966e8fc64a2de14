/*
 * Counts every keyed request to one POST route, but records an effect and makes an answer only for
 * a key's first one; repeats get the kept answer.
 */
#include "support/idempotent_endpoint.h"

namespace marvo::test {

IdempotentEndpoint::IdempotentEndpoint(FakeBackOffice& server, const QString& path, QByteArray keyHeader) {
    // The handler shares the state instead of holding `this`, so the route stays valid after the
    // endpoint object is gone.
    auto state = _state;
    server.route("POST", path, [state, keyHeader](const SeenRequest& request) {
        const QString key = QString::fromUtf8(request.header(keyHeader));
        if (key.isEmpty()) return FakeReply::json({{"error", {{"message", "idempotency key missing"}, {"code", "400"}}}}, 400);
        ++state->requests[key];
        if (const auto kept = state->answers.find(key); kept != state->answers.end()) return kept->second;
        ++state->effects[key];
        const FakeReply answer = FakeReply::json({{"status", "accepted"}, {"key", key.toStdString()}});
        // Kept before the hook runs, so a repeat that arrives once the hook has started already
        // finds its answer.
        state->answers[key] = answer;
        if (state->afterEffect) state->afterEffect(key);
        return answer;
    });
}

int IdempotentEndpoint::requests(const QString& key) const {
    const auto found = _state->requests.find(key);
    return found == _state->requests.end() ? 0 : found->second;
}

// A key that never took effect gives 0.
int IdempotentEndpoint::effects(const QString& key) const {
    const auto found = _state->effects.find(key);
    return found == _state->effects.end() ? 0 : found->second;
}

int IdempotentEndpoint::totalEffects() const {
    int total = 0;
    for (const auto& [key, n] : _state->effects) total += n;
    return total;
}

void IdempotentEndpoint::afterEffect(std::function<void(const QString&)> hook) { _state->afterEffect = std::move(hook); }

}  // namespace marvo::test
