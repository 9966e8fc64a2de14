#pragma once

// The saved-state JSON form of entities (recordToJson / recordFromJson of core/record/json_codec.h)
// plus the domain's JSON holder. Include only in the .cpp files that define toJson/fromJson.

#include "core/record/json_codec.h"
#include "shared/domain/record.h"

namespace marvo {

template <>
struct JsonOps<JsonValue> {
    static Json write(const JsonValue& v) { return v.json(); }
    static JsonValue read(const Json& j, const std::string&) { return JsonValue(j); }
};

}  // namespace marvo
