#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace marvo {

// The most values one IN (...) list carries.
inline constexpr std::size_t sqlChunkSize = 500;

// Cuts `items` into pieces of at most 500, in order; no piece for an empty list.
template <typename T>
std::vector<std::vector<T>> splitIntoSqlChunks(const std::vector<T>& items) {
    std::vector<std::vector<T>> chunks;
    for (std::size_t pos = 0; pos < items.size(); pos += sqlChunkSize) {
        const auto end = items.begin() + static_cast<std::ptrdiff_t>(std::min(pos + sqlChunkSize, items.size()));
        chunks.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(pos), end);
    }
    return chunks;
}

}  // namespace marvo
