#pragma once

#include <QString>

#include <array>
#include <utility>

#include "core/database_sqlite/sql_value_types.h"

namespace marvo {

// Where the delivery of a favourite's pending change stands.
enum class BookmarkSync { process, success, fail };

template <>
struct EnumDescription<BookmarkSync> {
    static constexpr std::array values{std::pair{BookmarkSync::process, "process"},
                                       std::pair{BookmarkSync::success, "success"},
                                       std::pair{BookmarkSync::fail, "fail"}};
    static constexpr const char* name = "BookmarkSync";
};

// The texts the legacy store keeps in its records of favourites; they must never change.
[[nodiscard]] QString bookmarkSyncValue(BookmarkSync sync);
// The value whose text this is; `success` for any other text.
[[nodiscard]] BookmarkSync bookmarkSyncFromValue(const QString& value);

}  // namespace marvo
