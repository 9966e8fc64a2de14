#pragma once

#include <QString>

#include <array>
#include <utility>

#include "core/database_sqlite/sql_value_types.h"

namespace marvo {

// The change of a quick-sale favourite that still has to reach the server.
enum class BookmarkOp { none, create, delete_, reorder };

template <>
struct EnumDescription<BookmarkOp> {
    // Names as stored in the table.
    static constexpr std::array values{std::pair{BookmarkOp::none, "none"}, std::pair{BookmarkOp::create, "create"},
                                       std::pair{BookmarkOp::delete_, "delete"},
                                       std::pair{BookmarkOp::reorder, "reorder"}};
    static constexpr const char* name = "BookmarkOp";
};

// The texts the legacy store keeps in its records of favourites; they must never change.
[[nodiscard]] QString bookmarkOpValue(BookmarkOp op);
// The value whose text this is; `none` for any other text.
[[nodiscard]] BookmarkOp bookmarkOpFromValue(const QString& value);

}  // namespace marvo
