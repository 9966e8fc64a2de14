/*
 * Keeps answers in the order they were stored, so the age limit and the count limit both drop from
 * the front. Lookups expire old entries first, which is why even contains and size can shorten the
 * list.
 */
#include "core/network/websocket/early_answer_cache.h"

#include "core/async/clock.h"

namespace marvo {

qint64 EarlyAnswerCache::nowMs() const { return (_clock ? *_clock : Clock::instance()).nowMs(); }

void EarlyAnswerCache::expire() {
    // The loop stops at the first entry that is young enough, relying on that order; an entry aged
    // exactly maxAge stays.
    const qint64 cutoff = nowMs() - std::chrono::duration_cast<std::chrono::milliseconds>(maxAge).count();
    while (!_entries.empty() && _entries.front().storedMs < cutoff) _entries.pop_front();
}

void EarlyAnswerCache::put(const QString& id, WebsocketData data) {
    // Removing first keeps each id unique and moves a repeated id to the back with a new time.
    remove(id);
    expire();
    _entries.push_back({id, std::move(data), nowMs()});
    while (_entries.size() > maxEntries) _entries.pop_front();
}

std::optional<WebsocketData> EarlyAnswerCache::take(const QString& id) {
    expire();
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if (it->id == id) {
            // Moved out before the erase destroys the entry.
            WebsocketData data = std::move(it->data);
            _entries.erase(it);
            return data;
        }
    }
    return std::nullopt;
}

void EarlyAnswerCache::remove(const QString& id) {
    _entries.remove_if([&](const Entry& e) { return e.id == id; });
}

bool EarlyAnswerCache::contains(const QString& id) {
    expire();
    for (const auto& e : _entries)
        if (e.id == id) return true;
    return false;
}

std::size_t EarlyAnswerCache::size() {
    expire();
    return _entries.size();
}

}  // namespace marvo
