#pragma once

#include <QString>

#include "core/database_sqlite/sql_value_types.h"

namespace marvo {

// The stored names of the given values, quoted for an IN list of constant SQL ("'a', 'b'").
template <DescribedEnum E, typename Range>
[[nodiscard]] QString quotedEnumNames(const Range& values) {
    QString out;
    for (const E v : values) {
        if (!out.isEmpty()) out += QStringLiteral(", ");
        out += u'\'' + QString::fromLatin1(enumName(v)) + u'\'';
    }
    return out;
}

// Every stored name of the enumeration, quoted for an IN list.
template <DescribedEnum E>
[[nodiscard]] QString allQuotedEnumNames() {
    QString out;
    for (const auto& [v, name] : EnumDescription<E>::values) {
        if (!out.isEmpty()) out += QStringLiteral(", ");
        out += u'\'' + QString::fromLatin1(name) + u'\'';
    }
    return out;
}

}  // namespace marvo
