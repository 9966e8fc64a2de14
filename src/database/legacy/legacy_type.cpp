/*
 * Builds the run-time tables that describe legacy record types and keeps the layouts used to read
 * and write them. finishType turns a struct's field list into a table whose property ids follow
 * name order, while a second list remembers declaration order. defaultLayout places slots in id
 * order, the walk over reachable types follows declaration order, and legacyDescription joins the
 * two into a JSON schema. LegacyLayouts is indexed by the number each type draws from one
 * process-wide counter, and a type's layout must be set before it is asked for.
 */
#include "database/legacy/legacy_type.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "core/utils/ordered_json.h"

namespace marvo {

const char* legacyStoreTypeName(LegacyStoreType type) {
    switch (type) {
        case LegacyStoreType::boolean: return "Bool";
        case LegacyStoreType::integer: return "Long";
        case LegacyStoreType::real: return "Double";
        case LegacyStoreType::string: return "String";
        case LegacyStoreType::stringList: return "StringList";
        case LegacyStoreType::object: return "Object";
        case LegacyStoreType::objectList: return "ObjectList";
    }
    return "";
}

// The default covers the kinds whose slot holds a 24-bit offset into the dynamic part. A new kind
// stored inline needs its own case, or its value would run into the next slot.
quint32 legacySlotWidth(LegacyStoreType type) {
    switch (type) {
        case LegacyStoreType::boolean: return 1;
        case LegacyStoreType::integer:
        case LegacyStoreType::real: return 8;
        default: return 3;
    }
}

int nextLegacyTypeIndex() {
    // legacyType<T> gets here from a static initialiser, and those of different types may run on
    // different threads, hence the atomic. The number depends on which type is used first, so it
    // means nothing outside this process.
    static std::atomic<int> next{0};
    return next++;
}

void throwUnknownProperty(int id) {
    throw LegacyStoreError(LegacyStoreError::Kind::unknownProperty, QStringLiteral("Unknown property with id %1").arg(id));
}

void throwTooDeep() {
    throw LegacyStoreError(LegacyStoreError::Kind::format,
                           QStringLiteral("records nest deeper than %1 levels").arg(legacy_format::maxNesting));
}

// The reference points into _byType, so a later set that grows the table invalidates it.
const LegacyLayout& LegacyLayouts::of(const LegacyTypeInfo& type) const {
    const auto i = std::size_t(type.index);
    if (i >= _byType.size() || !_byType[i]) {
        throw LegacyStoreError(LegacyStoreError::Kind::notRegistered,
                               QStringLiteral("the store was not opened with the type %1").arg(QLatin1String(type.name)));
    }
    return *_byType[i];
}

bool LegacyLayouts::has(const LegacyTypeInfo& type) const {
    const auto i = std::size_t(type.index);
    return i < _byType.size() && _byType[i].has_value();
}

void LegacyLayouts::set(const LegacyTypeInfo& type, LegacyLayout layout) {
    const auto i = std::size_t(type.index);
    // Growing leaves empty entries for the types in between: setting index 5 in a table of 2 makes
    // 6 entries, and has stays false for 2 to 4.
    if (i >= _byType.size()) _byType.resize(i + 1);
    _byType[i] = std::move(layout);
}

const LegacyProperty* LegacyTypeInfo::property(QLatin1String name) const {
    for (const auto& p : properties)
        if (name == QLatin1String(p.name)) return &p;
    return nullptr;
}

namespace {

void reach(const LegacyTypeInfo& type, std::vector<const LegacyTypeInfo*>& out, std::unordered_set<const LegacyTypeInfo*>& seen) {
    for (const int id : type.declared) {
        const auto& p = type.properties[std::size_t(id)];
        if (!p.target) continue;
        const LegacyTypeInfo* t = p.target();
        // seen starts with the root type, so a type that contains itself, directly or through
        // others, ends the recursion, and the root stays out of its own list.
        if (!seen.insert(t).second) continue;
        out.push_back(t);
        reach(*t, out, seen);
    }
}

}  // namespace

std::vector<const LegacyTypeInfo*> LegacyTypeInfo::reachableTypes() const {
    std::vector<const LegacyTypeInfo*> out;
    std::unordered_set<const LegacyTypeInfo*> seen{this};
    reach(*this, out, seen);
    return out;
}

LegacyLayout defaultLayout(const LegacyTypeInfo& type) {
    LegacyLayout layout;
    // Bytes 0 and 1 hold the static size. With a bool, a long and a string in id order, the
    // offsets are 2, 3 and 11 and the static size is 14.
    quint32 at = 2;
    for (const auto& p : type.properties) {
        layout.offsets.push_back(at);
        at += legacySlotWidth(p.type);
    }
    layout.staticSize = at;
    return layout;
}

QByteArray legacyDescription(const std::vector<const LegacyTypeInfo*>& collections) {
    using Json = nlohmann::ordered_json;
    Json all = Json::array();
    std::unordered_set<const LegacyTypeInfo*> written;
    const auto entry = [](const LegacyTypeInfo& t) {
        Json e = Json::object();
        e["name"] = t.name;
        e["embedded"] = t.embedded;
        Json props = Json::array();
        for (const auto& p : t.properties) {
            Json pj = Json::object();
            pj["name"] = p.name;
            pj["type"] = legacyStoreTypeName(p.type);
            if (p.target) pj["target"] = p.target()->name;
            props.push_back(std::move(pj));
        }
        e["properties"] = std::move(props);
        if (!t.embedded) {
            e["idName"] = "isarId";
            Json indexes = Json::array();
            for (const auto& index : t.indexes) {
                Json ij = Json::object();
                ij["name"] = index.name;
                ij["unique"] = index.unique;
                ij["replace"] = index.replace;
                Json ips = Json::array();
                for (const auto& ip : index.properties) {
                    ips.push_back(Json{{"name", ip.name}, {"type", ip.type}, {"caseSensitive", ip.caseSensitive}});
                }
                ij["properties"] = std::move(ips);
                indexes.push_back(std::move(ij));
            }
            e["indexes"] = std::move(indexes);
            e["links"] = Json::array();
        }
        return e;
    };
    for (const LegacyTypeInfo* c : collections) {
        // written spans all the collections, so an embedded type shared by two of them is
        // described once, after the first that reaches it.
        if (written.insert(c).second) all.push_back(entry(*c));
        for (const LegacyTypeInfo* t : c->reachableTypes())
            if (written.insert(t).second) all.push_back(entry(*t));
    }
    return QByteArray::fromStdString(all.dump());
}

namespace legacy_detail {

LegacyTypeInfo finishType(const char* name, qint64 schemaId, bool embedded, std::vector<LegacyProperty> declared,
                          std::vector<LegacyIndex> indexes) {
    LegacyTypeInfo info;
    info.index = nextLegacyTypeIndex();
    info.name = name;
    info.schemaId = schemaId;
    info.embedded = embedded;
    info.indexes = std::move(indexes);
    std::vector<std::size_t> order(declared.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Names are ASCII: byte order is UTF-16 code unit order (upper case before lower case).
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return std::strcmp(declared[a].name, declared[b].name) < 0; });
    info.declared.resize(declared.size());
    // order maps an id to its declared position, and info.declared is the inverse. For names
    // declared as b, C, a the sorted order is C, a, b, so order is 1, 2, 0 and info.declared
    // becomes 2, 0, 1.
    for (std::size_t id = 0; id < order.size(); ++id) {
        LegacyProperty p = declared[order[id]];
        p.id = static_cast<int>(id);
        info.properties.push_back(p);
        info.declared[order[id]] = static_cast<int>(id);
    }
    return info;
}

}  // namespace legacy_detail

}  // namespace marvo
