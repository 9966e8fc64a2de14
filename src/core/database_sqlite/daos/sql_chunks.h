#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/database_sqlite/in_list.h"

namespace marvo {

// The most values one IN (...) list carries: one InList chunk.
inline constexpr std::size_t sqlChunkSize = InList::chunkSize;

// Cuts `items` into pieces of at most one IN list each, in order; no piece for an empty list.
// For code that needs the items of a piece themselves; InList::chunks when only the SQL does.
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
