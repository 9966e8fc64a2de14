#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

struct sqlite3;

namespace marvo {

// The copies of some rows a connection keeps in memory: one a connection, shared by every holder
// and gone with the last of them, and the connections whose temporary triggers for them were made
// (they outlive the copy until releaseUnheld takes them away). Any thread.
template <class Copy>
class ConnectionCopies {
public:
    // The copy of `connection`, made (by `Copy(connection)`) when none is held.
    std::shared_ptr<Copy> of(sqlite3* connection) {
        const std::lock_guard guard(_lock);
        std::erase_if(_copies, [](const auto& c) { return c.second.expired(); });
        for (const auto& [held, copy] : _copies)
            if (held == connection)
                if (auto alive = copy.lock()) return alive;
        auto made = std::make_shared<Copy>(connection);
        _copies.emplace_back(connection, made);
        return made;
    }
    // Notes that the triggers of `connection` were made.
    void armed(sqlite3* connection) {
        const std::lock_guard guard(_lock);
        _armed.insert(connection);
    }
    // Whether the triggers of `connection` were made while no copy of it is held any more; they
    // are then forgotten here, for the caller to drop.
    bool disarmUnheld(sqlite3* connection) {
        const std::lock_guard guard(_lock);
        if (!_armed.contains(connection)) return false;
        if (std::any_of(_copies.begin(), _copies.end(), [&](const auto& c) { return c.first == connection && !c.second.expired(); }))
            return false;
        _armed.erase(connection);
        return true;
    }

private:
    std::mutex _lock;
    std::vector<std::pair<sqlite3*, std::weak_ptr<Copy>>> _copies;
    std::set<sqlite3*> _armed;
};

}  // namespace marvo
