#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace marvo {

// The rows a streamed read lists once (their row ids, in the order they are written), handed out
// a part at a time.
struct RowParts {
    std::vector<qint64> rows;
    std::size_t given = 0;
    std::size_t part = 1;

    // The next part's row ids; none once every row was given.
    [[nodiscard]] std::vector<qint64> next() {
        const std::size_t from = given;
        given = std::min(rows.size(), from + std::max<std::size_t>(part, 1));
        return {rows.begin() + std::ptrdiff_t(from), rows.begin() + std::ptrdiff_t(given)};
    }
};

}  // namespace marvo
