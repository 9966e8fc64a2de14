/*
 * Evaluates a tree of conditions against one stored record at a time. The static builders make the
 * nodes: leaves hold a property name, inner nodes own their child conditions. matches() walks the
 * tree, finds each leaf's slot through the layout and reads just that value, without decoding the
 * whole object. Names are resolved during matching, so a wrong one is reported by the first record
 * whose evaluation reaches that leaf, not when the filter is built.
 */
#include "database/legacy/legacy_filter.h"

namespace marvo {

// Only the pointer to the name is kept, so the name must outlive the filter, as a string literal
// does.
LegacyFilter LegacyFilter::equalTo(const char* property, const QString& text) {
    LegacyFilter f;
    f._op = Op::equalTo;
    f._property = property;
    f._text = text;
    return f;
}

LegacyFilter LegacyFilter::isNull(const char* property) {
    LegacyFilter f;
    f._op = Op::isNull;
    f._property = property;
    return f;
}

// An empty list gives a filter that matches nothing.
LegacyFilter LegacyFilter::anyOf(const char* property, const std::vector<QString>& texts) {
    std::vector<LegacyFilter> each;
    for (const auto& t : texts) each.push_back(equalTo(property, t));
    return any(std::move(each));
}

LegacyFilter LegacyFilter::all(std::vector<LegacyFilter> conditions) {
    LegacyFilter f;
    f._op = Op::all;
    f._children = std::move(conditions);
    return f;
}

LegacyFilter LegacyFilter::any(std::vector<LegacyFilter> conditions) {
    LegacyFilter f;
    f._op = Op::any;
    f._children = std::move(conditions);
    return f;
}

LegacyFilter LegacyFilter::negate(LegacyFilter condition) {
    LegacyFilter f;
    f._op = Op::negate;
    f._children.push_back(std::move(condition));
    return f;
}

namespace {

const LegacyProperty& find(const LegacyTypeInfo& type, const char* name) {
    const LegacyProperty* p = type.property(QLatin1String(name));
    if (!p) {
        throw LegacyStoreError(LegacyStoreError::Kind::notRegistered,
                               QStringLiteral("%1 has no property %2").arg(QLatin1String(type.name), QLatin1String(name)));
    }
    return *p;
}

// A null test reads the value in full, so a damaged value throws here instead of counting as
// present.
bool storedIsNull(const LegacyProperty& p, quint32 slot, const RecordReader& r) {
    switch (p.type) {
        case LegacyStoreType::boolean: return !r.readBool(slot).has_value();
        case LegacyStoreType::integer: return !r.readLong(slot).has_value();
        case LegacyStoreType::real: return !r.readDouble(slot).has_value();
        case LegacyStoreType::string: return !r.readString(slot).has_value();
        case LegacyStoreType::stringList: return !r.readStringList(slot).has_value();
        case LegacyStoreType::object: return !r.readObject(slot).has_value();
        case LegacyStoreType::objectList: return !r.readObjectList(slot).has_value();
    }
    return true;
}

}  // namespace

bool LegacyFilter::matches(const LegacyTypeInfo& type, const LegacyLayout& layout, const RecordReader& record) const {
    switch (_op) {
        case Op::equalTo: {
            const LegacyProperty& p = find(type, _property);
            if (p.type != LegacyStoreType::string) {
                throw LegacyStoreError(LegacyStoreError::Kind::notRegistered,
                                       QStringLiteral("%1.%2 is not a text").arg(QLatin1String(type.name), QLatin1String(_property)));
            }
            try {
                const auto stored = record.readString(layout.offsets[std::size_t(p.id)]);
                // An absent value is false here, so negating equalTo also matches records without
                // the property.
                return stored && *stored == _text;
            } catch (const LegacyStoreError& e) {
                throw e.at(type.name, p.name);
            }
        }
        case Op::isNull: {
            const LegacyProperty& p = find(type, _property);
            try {
                return storedIsNull(p, layout.offsets[std::size_t(p.id)], record);
            } catch (const LegacyStoreError& e) {
                throw e.at(type.name, p.name);
            }
        }
        case Op::all:
            // Stops at the first condition that decides, so damage in a property tested later goes
            // unnoticed. With no children, `all` is true and `any` is false.
            for (const auto& c : _children)
                if (!c.matches(type, layout, record)) return false;
            return true;
        case Op::any:
            for (const auto& c : _children)
                if (c.matches(type, layout, record)) return true;
            return false;
        case Op::negate: return !_children.front().matches(type, layout, record);
    }
    return false;
}

}  // namespace marvo
