#pragma once

#include <QString>

#include <chrono>
#include <list>
#include <optional>

#include "core/network/websocket/websocket_data.h"

namespace marvo {

class Clock;

// Websocket answers that arrived before anybody waited for them, by correlation id. Shared by the
// websocket service (which writes it) and every waiter (who takes entries). It is bounded: an
// answer that nobody takes would otherwise stay for the whole session, so entries older than
// `maxAge` are dropped and, beyond `maxEntries`, the oldest goes first. The longest wait of any
// caller (240 s) stays well inside `maxAge`.
class EarlyAnswerCache {
public:
    static constexpr std::size_t maxEntries = 1000;
    static constexpr std::chrono::minutes maxAge{15};

    explicit EarlyAnswerCache(const Clock* clock = nullptr) : _clock(clock) {}

    void put(const QString& id, WebsocketData data);
    // Removes and returns the entry.
    std::optional<WebsocketData> take(const QString& id);
    void remove(const QString& id);
    [[nodiscard]] bool contains(const QString& id);
    [[nodiscard]] std::size_t size();
    void clear() { _entries.clear(); }

private:
    struct Entry {
        QString id;
        WebsocketData data;
        qint64 storedMs;
    };
    void expire();
    [[nodiscard]] qint64 nowMs() const;

    const Clock* _clock;
    std::list<Entry> _entries;  // oldest first
};

}  // namespace marvo
