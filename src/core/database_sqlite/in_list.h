#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <type_traits>
#include <vector>

#include "core/database_sqlite/sql.h"

namespace marvo {

// The values of an IN (...) list and its placeholders, padded to one of a few fixed sizes (1, 4,
// 16, 64, 256 or 500, beyond that whole multiples of 500) by repeating the last value, which
// changes no answer of IN or NOT IN. Lists of any length so share a handful of statement texts,
// and the connection's statement cache keeps its statements instead of one-off texts.
//
//   for (const InList& in : InList::chunks(ids))
//       sql.exec(QStringLiteral("DELETE FROM shops WHERE id IN ") + in.sql(), in.values());
//
// A condition that must see the whole list at once (NOT IN, or a list whose chunks would count
// rows twice) takes InList::of(ids) instead, which pads but never cuts.
// The texts as one JSON array, bound as a single value and read back by
// "SELECT value FROM json_each(?)": a list of any length in one statement text.
[[nodiscard]] QString jsonArrayOf(const QStringList& texts);

class InList {
public:
    // The most values one chunk carries.
    static constexpr std::size_t chunkSize = 500;

    // The whole list in one, padded. Empty gives "()" without values (true for NOT IN, false for IN).
    template <typename Range>
    [[nodiscard]] static InList of(const Range& values) {
        return InList(valuesOf(values));
    }
    // The list in order, cut into chunks of at most chunkSize, each padded; none for an empty list.
    template <typename Range>
    [[nodiscard]] static std::vector<InList> chunks(const Range& values) {
        return chunksOfValues(valuesOf(values));
    }

    // "(?, ?, ?, ?)"
    [[nodiscard]] const QString& sql() const { return _sql; }
    [[nodiscard]] const SqlValues& values() const { return _values; }
    // The values of a statement binding `before`, then this list, then `after`.
    [[nodiscard]] SqlValues bound(SqlValues before, const SqlValues& after = {}) const;
    // How many values the list carries once padded.
    [[nodiscard]] std::size_t size() const { return _values.size(); }

    // The padded size of a list of n values.
    [[nodiscard]] static std::size_t paddedSize(std::size_t n);

    template <typename Range>
    [[nodiscard]] static SqlValues valuesOf(const Range& range) {
        SqlValues out;
        if constexpr (requires { range.size(); }) out.reserve(static_cast<std::size_t>(range.size()));
        for (const auto& v : range) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, SqlValue>) {
                out.push_back(v);
            } else if constexpr (std::is_integral_v<V>) {
                out.emplace_back(static_cast<qint64>(v));
            } else {
                out.emplace_back(QString(v));
            }
        }
        return out;
    }

private:
    explicit InList(SqlValues values);
    static std::vector<InList> chunksOfValues(SqlValues values);

    QString _sql;
    SqlValues _values;
};

}  // namespace marvo
