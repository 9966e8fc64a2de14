#pragma once

#include <nlohmann/json.hpp>

#include "core/database_sqlite/table.h"

namespace marvo {

// JSON value of one member: text, numbers and booleans as themselves, a date-time as its
// milliseconds since the epoch, an enumeration as its name, null where absent.
template <typename M>
nlohmann::ordered_json memberJson(const M& value) {
    if constexpr (IsOptional<M>::value) {
        if (!value) return nullptr;
        return memberJson(*value);
    } else if constexpr (std::is_same_v<M, QString>) {
        return value.toStdString();
    } else if constexpr (std::is_same_v<M, QDateTime>) {
        return value.toMSecsSinceEpoch();
    } else if constexpr (DescribedEnum<M>) {
        return enumName(value);
    } else if constexpr (std::is_enum_v<M>) {
        return static_cast<qint64>(value);
    } else {
        return value;
    }
}

// The row as a JSON object keyed by field name, in column order.
template <DeclaredTable Row>
nlohmann::ordered_json toJson(const Row& row) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    forEachColumn<Row>([&](const auto& c, std::size_t) { out[fieldNameOf(c).toStdString()] = memberJson(row.*(c.member)); });
    return out;
}

}  // namespace marvo
