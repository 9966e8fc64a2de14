#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>

#include "support/fake_back_office.h"

namespace marvo::test {

// A write endpoint of the fake back office that honours idempotency keys as the real one does:
// the first request with a key takes effect and its answer is kept; a repeat of the key gets the
// same answer and changes nothing. A request without a key is refused with 400.
class IdempotentEndpoint {
public:
    IdempotentEndpoint(FakeBackOffice& server, const QString& path, QByteArray keyHeader = "Idempotency-Key");

    // How many times the request with this key reached the server, and took effect.
    [[nodiscard]] int requests(const QString& key) const;
    [[nodiscard]] int effects(const QString& key) const;
    [[nodiscard]] int totalEffects() const;
    // Runs right after an effect was recorded, before its answer leaves the server.
    void afterEffect(std::function<void(const QString& key)> hook);

private:
    struct State {
        std::map<QString, int> requests;
        std::map<QString, int> effects;
        std::map<QString, FakeReply> answers;
        std::function<void(const QString&)> afterEffect;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace marvo::test
