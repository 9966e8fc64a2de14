#pragma once

#include <optional>
#include <set>
#include <vector>

namespace marvo {

// Keeps the first element of each key, in order; elements without a key (nullopt) are all kept.
template <typename T, typename KeyOf>
std::vector<T> keepFirstPerKey(const std::vector<T>& items, KeyOf keyOf) {
    using Key = typename std::invoke_result_t<KeyOf, const T&>::value_type;
    std::set<Key> seen;
    std::vector<T> out;
    for (const auto& item : items) {
        const auto key = keyOf(item);
        if (!key) {
            out.push_back(item);
        } else if (seen.insert(*key).second) {
            out.push_back(item);
        }
    }
    return out;
}

// Like keepFirstPerKey, but all elements without a key share one key: only the first is kept.
template <typename T, typename KeyOf>
std::vector<T> keepFirstPerKeyOrMissing(const std::vector<T>& items, KeyOf keyOf) {
    using Key = typename std::invoke_result_t<KeyOf, const T&>::value_type;
    std::set<std::optional<Key>> seen;
    std::vector<T> out;
    for (const auto& item : items) {
        if (seen.insert(keyOf(item)).second) out.push_back(item);
    }
    return out;
}

}  // namespace marvo
