/*
 * Converts the two bookmark enums to the texts kept in records and back. One table per enum serves
 * both directions, so a text written by textOf is read back by valueOf as the same value.
 */
#include "core/database_sqlite/models/bookmark_op.h"
#include "core/database_sqlite/models/bookmark_sync.h"

namespace marvo {

namespace {
constexpr std::array opTexts{std::pair{BookmarkOp::none, "none"}, std::pair{BookmarkOp::create, "create"},
                             std::pair{BookmarkOp::delete_, "delete"}, std::pair{BookmarkOp::reorder, "reorder"}};
// Upper case here, while the EnumDescription of BookmarkSync uses lower case. valueOf compares
// exactly, so "fail" matches no entry and reads as the fallback, success.
constexpr std::array syncTexts{std::pair{BookmarkSync::process, "PROCESS"},
                               std::pair{BookmarkSync::success, "SUCCESS"}, std::pair{BookmarkSync::fail, "FAIL"}};

template <typename E, std::size_t N>
QString textOf(const std::array<std::pair<E, const char*>, N>& texts, E value) {
    for (const auto& [v, text] : texts)
        if (v == value) return QString::fromLatin1(text);
    // A value without a pair gives a null string.
    return {};
}
template <typename E, std::size_t N>
E valueOf(const std::array<std::pair<E, const char*>, N>& texts, const QString& text, E fallback) {
    for (const auto& [v, t] : texts)
        if (text == QLatin1String(t)) return v;
    return fallback;
}
}  // namespace

QString bookmarkOpValue(BookmarkOp op) { return textOf(opTexts, op); }
BookmarkOp bookmarkOpFromValue(const QString& value) { return valueOf(opTexts, value, BookmarkOp::none); }
QString bookmarkSyncValue(BookmarkSync sync) { return textOf(syncTexts, sync); }
BookmarkSync bookmarkSyncFromValue(const QString& value) { return valueOf(syncTexts, value, BookmarkSync::success); }

}  // namespace marvo
