#pragma once

// Entities are declared with the one record core (core/record/fields.h): a plain struct plus a
// Fields<T> list. Equality, hashing and the text form come from core/record/value_ops.h, the
// saved-state JSON form from core/record/json_codec.h (through record_json.h). This header adds
// the domain's own holders to that value layer.

#include "core/record/enum_description.h"
#include "core/record/fields.h"
#include "core/record/value_ops.h"
#include "shared/domain/box.h"
#include "shared/domain/json_value.h"

namespace marvo {

template <class T>
struct ValueOps<Box<T>> {
    static std::size_t hash(const Box<T>& v) { return v ? ValueOps<T>::hash(*v) : 0x0A; }
    static void text(QString& out, const Box<T>& v) {
        if (v) {
            ValueOps<T>::text(out, *v);
        } else {
            out += u"null";
        }
    }
};
template <>
struct ValueOps<JsonValue> {
    static std::size_t hash(const JsonValue& v) { return v.hash(); }
    static void text(QString& out, const JsonValue& v) { out += v.toString(); }
};

}  // namespace marvo
