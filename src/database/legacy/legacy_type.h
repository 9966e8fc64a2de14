#pragma once

// Every legacy type (collection or embedded) is a plain struct declared once with a field list
// (core/record/fields.h) whose Fields<T> also gives `schemaId`; a collection adds a
// LegacyCollection<T> specialisation with its key text and indexes. From that one declaration the
// code below derives what the store needs: the property table (ids = positions of the names in
// UTF-16 order), store types and targets from the member types, the read defaults (a member that
// is not optional keeps the value the struct initialises it to when the stored value is null),
// the default layout, the JSON description and the four routines estimateSize, serialize,
// deserialize and deserializeProp.
//
// Member types and their store types:
//   std::optional<QString>, QString             String
//   std::optional<bool>, bool                   Bool
//   std::optional<qint64>, qint64               Long
//   std::optional<double>, double               Double
//   std::optional<std::vector<QString>>, ...    StringList (a null element reads as "")
//   std::optional<E>, E a described enum        String holding the value's name; any other text
//                                               reads as null
//   std::optional<U>, U a legacy type           Object
//   std::optional<std::vector<U>>               ObjectList (a null element reads as U{})

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QtGlobal>

#include <any>
#include <cstddef>
#include <cstring>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/record/enum_description.h"
#include "core/record/fields.h"
#include "core/record/value_ops.h"
#include "database/legacy/legacy_error.h"
#include "database/legacy/legacy_hash.h"
#include "database/legacy/record_format.h"

namespace marvo {

enum class LegacyStoreType { boolean, integer, real, string, stringList, object, objectList };

// "Bool", "Long", "Double", "String", "StringList", "Object", "ObjectList".
[[nodiscard]] const char* legacyStoreTypeName(LegacyStoreType type);
[[nodiscard]] quint32 legacySlotWidth(LegacyStoreType type);

struct LegacyTypeInfo;

// Where each property's slot lies in a record of one type, and the static size records are
// written with now.
struct LegacyLayout {
    std::vector<quint32> offsets;  // by property id
    quint32 staticSize = 0;
};

// The layouts of every type a store knows, looked up by type.
class LegacyLayouts {
public:
    [[nodiscard]] const LegacyLayout& of(const LegacyTypeInfo& type) const;
    void set(const LegacyTypeInfo& type, LegacyLayout layout);
    [[nodiscard]] bool has(const LegacyTypeInfo& type) const;

private:
    std::vector<std::optional<LegacyLayout>> _byType;
};

struct LegacyProperty {
    const char* name = nullptr;
    int id = 0;
    LegacyStoreType type = LegacyStoreType::string;
    const LegacyTypeInfo* (*target)() = nullptr;  // object kinds only
    std::size_t (*estimate)(const void* object, const LegacyLayouts&, int depth) = nullptr;
    void (*write)(const void* object, RecordWriter&, quint32 slot, const LegacyLayouts&, int depth) = nullptr;
    void (*read)(void* object, const RecordReader&, quint32 slot, const LegacyLayouts&) = nullptr;
    std::any (*readValue)(const RecordReader&, quint32 slot, const LegacyLayouts&) = nullptr;
};

struct LegacyIndexProperty {
    const char* name;
    const char* type;  // "Value", "Hash" or "HashElements"
    bool caseSensitive;
};

struct LegacyIndex {
    const char* name;
    qint64 id;  // declared; equals legacyNameId(name)
    bool unique;
    bool replace;
    std::vector<LegacyIndexProperty> properties;
};

struct LegacyTypeInfo {
    int index = 0;  // position in LegacyLayouts
    const char* name = nullptr;
    qint64 schemaId = 0;
    bool embedded = true;
    std::vector<LegacyProperty> properties;  // in id order
    std::vector<int> declared;               // property ids in the struct's declaration order
    std::vector<LegacyIndex> indexes;

    [[nodiscard]] const LegacyProperty* property(QLatin1String name) const;
    // The embedded types this type reaches, each once, in the order of first reach (depth first,
    // properties in declaration order).
    [[nodiscard]] std::vector<const LegacyTypeInfo*> reachableTypes() const;
};

// Slots packed in id order from byte 2; the static size ends with the last slot.
[[nodiscard]] LegacyLayout defaultLayout(const LegacyTypeInfo& type);

// The JSON description of the given collections and the embedded types they reach, each schema at
// its first occurrence.
[[nodiscard]] QByteArray legacyDescription(const std::vector<const LegacyTypeInfo*>& collections);

// A collection: its key text and indexes. Specialised once per collection type.
template <class T>
struct LegacyCollection;

template <class T>
concept LegacyType = Record<T> && requires { Fields<T>::schemaId; };
template <class T>
concept LegacyCollectionType = LegacyType<T> && requires(const T& t) {
    { LegacyCollection<T>::keyText(t) } -> std::convertible_to<QString>;
};

template <LegacyType T>
const LegacyTypeInfo& legacyType();

int nextLegacyTypeIndex();

// ---- the routines ----

template <LegacyType T>
std::size_t estimateSize(const T& object, const LegacyLayouts& layouts, int depth = 0);
template <LegacyType T>
void serialize(const T& object, RecordWriter& writer, const LegacyLayouts& layouts, int depth = 0);
template <LegacyType T>
T deserialize(const RecordReader& reader, const LegacyLayouts& layouts);
// Reads into an object as constructed without arguments (the read defaults in place).
template <LegacyType T>
void deserializeInto(const RecordReader& reader, const LegacyLayouts& layouts, T& object);
// One property by id, as deserialize reads it, in the member's own type (std::any holds it).
template <LegacyType T>
std::any deserializeProp(const RecordReader& reader, int propertyId, const LegacyLayouts& layouts);

template <LegacyCollectionType T>
qint64 legacyKey(const T& object) {
    return fastHash(LegacyCollection<T>::keyText(object));
}

[[noreturn]] void throwUnknownProperty(int id);
[[noreturn]] void throwTooDeep();

namespace legacy_detail {

template <class M>
struct Optional : std::false_type {
    using Inner = M;
};
template <class M>
struct Optional<std::optional<M>> : std::true_type {
    using Inner = M;
};

template <class V, class = void>
struct Codec;

template <>
struct Codec<QString> {
    static constexpr auto type = LegacyStoreType::string;
    static std::size_t estimate(const QString& v, const LegacyLayouts&, int) { return 3 + 3 * std::size_t(v.size()); }
    static void write(RecordWriter& w, quint32 slot, const QString* v, const LegacyLayouts&, int) { w.writeString(slot, v); }
    static std::optional<QString> read(const RecordReader& r, quint32 slot, const LegacyLayouts&) { return r.readString(slot); }
};
template <>
struct Codec<bool> {
    static constexpr auto type = LegacyStoreType::boolean;
    static std::size_t estimate(bool, const LegacyLayouts&, int) { return 0; }
    static void write(RecordWriter& w, quint32 slot, const bool* v, const LegacyLayouts&, int) {
        w.writeBool(slot, v ? std::optional<bool>(*v) : std::nullopt);
    }
    static std::optional<bool> read(const RecordReader& r, quint32 slot, const LegacyLayouts&) { return r.readBool(slot); }
};
template <>
struct Codec<qint64> {
    static constexpr auto type = LegacyStoreType::integer;
    static std::size_t estimate(qint64, const LegacyLayouts&, int) { return 0; }
    static void write(RecordWriter& w, quint32 slot, const qint64* v, const LegacyLayouts&, int) {
        w.writeLong(slot, v ? std::optional<qint64>(*v) : std::nullopt);
    }
    static std::optional<qint64> read(const RecordReader& r, quint32 slot, const LegacyLayouts&) { return r.readLong(slot); }
};
template <>
struct Codec<double> {
    static constexpr auto type = LegacyStoreType::real;
    static std::size_t estimate(double, const LegacyLayouts&, int) { return 0; }
    static void write(RecordWriter& w, quint32 slot, const double* v, const LegacyLayouts&, int) {
        w.writeDouble(slot, v ? std::optional<double>(*v) : std::nullopt);
    }
    static std::optional<double> read(const RecordReader& r, quint32 slot, const LegacyLayouts&) { return r.readDouble(slot); }
};
template <>
struct Codec<std::vector<QString>> {
    static constexpr auto type = LegacyStoreType::stringList;
    static std::size_t estimate(const std::vector<QString>& v, const LegacyLayouts&, int) {
        std::size_t n = 3 + 3 * v.size();
        for (const auto& s : v) n += 3 * std::size_t(s.size());
        return n;
    }
    static void write(RecordWriter& w, quint32 slot, const std::vector<QString>* v, const LegacyLayouts&, int) {
        w.writeStringList(slot, v);
    }
    static std::optional<std::vector<QString>> read(const RecordReader& r, quint32 slot, const LegacyLayouts&) {
        return r.readStringList(slot);
    }
};
template <class E>
struct Codec<E, std::enable_if_t<DescribedEnum<E>>> {
    static constexpr auto type = LegacyStoreType::string;
    static std::size_t estimate(E v, const LegacyLayouts&, int) { return 3 + 3 * std::strlen(enumName(v)); }
    static void write(RecordWriter& w, quint32 slot, const E* v, const LegacyLayouts&, int) {
        if (!v) {
            w.writeString(slot, nullptr);
            return;
        }
        const QString name = QString::fromLatin1(enumName(*v));
        w.writeString(slot, &name);
    }
    static std::optional<E> read(const RecordReader& r, quint32 slot, const LegacyLayouts&) {
        const auto text = r.readString(slot);
        if (!text) return std::nullopt;
        return enumFromName<E>(*text, Qt::CaseSensitive);
    }
};
template <class U>
struct Codec<U, std::enable_if_t<LegacyType<U>>> {
    static constexpr auto type = LegacyStoreType::object;
    static const LegacyTypeInfo* target() { return &legacyType<U>(); }
    static std::size_t estimate(const U& v, const LegacyLayouts& layouts, int depth) {
        return 3 + estimateSize(v, layouts, depth + 1);
    }
    static void write(RecordWriter& w, quint32 slot, const U* v, const LegacyLayouts& layouts, int depth) {
        if (!v) {
            w.writeString(slot, nullptr);  // a zero slot, like every null offset
            return;
        }
        w.writeObject(slot, layouts.of(legacyType<U>()).staticSize,
                      [&](RecordWriter& nested) { serialize(*v, nested, layouts, depth + 1); });
    }
    static std::optional<U> read(const RecordReader& r, quint32 slot, const LegacyLayouts& layouts) {
        std::optional<U> out;
        readOptional(r, slot, layouts, out);
        return out;
    }
    // Reads straight into the member: no temporary object to move.
    static void readOptional(const RecordReader& r, quint32 slot, const LegacyLayouts& layouts, std::optional<U>& target) {
        const auto nested = r.readObject(slot);
        if (!nested) {
            target.reset();
            return;
        }
        target.emplace();
        deserializeInto(*nested, layouts, *target);
    }
};
template <class U>
struct Codec<std::vector<U>, std::enable_if_t<LegacyType<U>>> {
    static constexpr auto type = LegacyStoreType::objectList;
    static const LegacyTypeInfo* target() { return &legacyType<U>(); }
    static std::size_t estimate(const std::vector<U>& v, const LegacyLayouts& layouts, int depth) {
        std::size_t n = 3 + 3 * v.size();
        for (const auto& e : v) n += estimateSize(e, layouts, depth + 1);
        return n;
    }
    static void write(RecordWriter& w, quint32 slot, const std::vector<U>* v, const LegacyLayouts& layouts, int depth) {
        if (!v) {
            w.writeString(slot, nullptr);
            return;
        }
        w.writeObjectList(slot, v->size(), layouts.of(legacyType<U>()).staticSize, [&](std::size_t i, RecordWriter& nested) {
            serialize((*v)[i], nested, layouts, depth + 1);
            return true;
        });
    }
    static std::optional<std::vector<U>> read(const RecordReader& r, quint32 slot, const LegacyLayouts& layouts) {
        std::optional<std::vector<U>> out;
        readOptional(r, slot, layouts, out);
        return out;
    }
    static void readOptional(const RecordReader& r, quint32 slot, const LegacyLayouts& layouts,
                             std::optional<std::vector<U>>& target) {
        auto elements = r.objectList(slot);
        if (!elements) {
            target.reset();
            return;
        }
        std::vector<U>& out = target.emplace();
        out.reserve(elements->count());
        for (quint32 i = 0; i < elements->count(); ++i) {
            // A null element reads as an object with every property absent.
            const auto e = elements->next();
            U& element = out.emplace_back();
            if (e) deserializeInto(*e, layouts, element);
        }
    }
};

template <class T, std::size_t I>
struct MemberOps {
    static constexpr auto field = entryAt<I>(Fields<T>::fields);
    using M = typename std::decay_t<decltype(field)>::Member;
    using Inner = typename Optional<M>::Inner;
    using C = Codec<Inner>;
    static constexpr bool optional = Optional<M>::value;

    static const M& member(const void* o) { return static_cast<const T*>(o)->*(field.member); }
    static const Inner* present(const M& m) {
        if constexpr (optional) {
            return m ? &*m : nullptr;
        } else {
            return &m;
        }
    }
    static std::size_t estimate(const void* o, const LegacyLayouts& layouts, int depth) {
        const Inner* v = present(member(o));
        return v ? C::estimate(*v, layouts, depth) : 0;
    }
    static void write(const void* o, RecordWriter& w, quint32 slot, const LegacyLayouts& layouts, int depth) {
        C::write(w, slot, present(member(o)), layouts, depth);
    }
    static void read(void* o, const RecordReader& r, quint32 slot, const LegacyLayouts& layouts) {
        M& m = static_cast<T*>(o)->*(field.member);
        if constexpr (optional && requires { C::readOptional(r, slot, layouts, m); }) {
            C::readOptional(r, slot, layouts, m);
            return;
        }
        auto value = C::read(r, slot, layouts);
        if constexpr (optional) {
            m = std::move(value);
        } else if (value) {
            m = std::move(*value);
        }
    }
    static std::any readValue(const RecordReader& r, quint32 slot, const LegacyLayouts& layouts) {
        T object{};
        read(&object, r, slot, layouts);
        return std::any(std::move(object.*(field.member)));
    }
    static LegacyProperty property() {
        LegacyProperty p;
        p.name = field.key;
        p.type = C::type;
        if constexpr (requires { C::target(); }) p.target = &C::target;
        p.estimate = &estimate;
        p.write = &write;
        p.read = &read;
        p.readValue = &readValue;
        return p;
    }
};

template <class T, std::size_t... I>
std::vector<LegacyProperty> declaredProperties(std::index_sequence<I...>) {
    return {MemberOps<T, I>::property()...};
}

LegacyTypeInfo finishType(const char* name, qint64 schemaId, bool embedded, std::vector<LegacyProperty> declared,
                          std::vector<LegacyIndex> indexes);

}  // namespace legacy_detail

template <LegacyType T>
const LegacyTypeInfo& legacyType() {
    static const LegacyTypeInfo info = [] {
        requireEveryMember<T>();
        constexpr std::size_t n = std::tuple_size_v<std::decay_t<decltype(Fields<T>::fields)>>;
        std::vector<LegacyIndex> indexes;
        bool embedded = true;
        if constexpr (LegacyCollectionType<T>) {
            embedded = false;
            if constexpr (requires { LegacyCollection<T>::indexes(); }) indexes = LegacyCollection<T>::indexes();
        }
        return legacy_detail::finishType(Fields<T>::name, Fields<T>::schemaId, embedded,
                                          legacy_detail::declaredProperties<T>(std::make_index_sequence<n>{}),
                                          std::move(indexes));
    }();
    return info;
}

template <LegacyType T>
std::size_t estimateSize(const T& object, const LegacyLayouts& layouts, int depth) {
    if (depth > legacy_format::maxNesting) throwTooDeep();
    const LegacyTypeInfo& type = legacyType<T>();
    std::size_t size = layouts.of(type).staticSize;
    for (const auto& p : type.properties) size += p.estimate(&object, layouts, depth);
    return size;
}

template <LegacyType T>
void serialize(const T& object, RecordWriter& writer, const LegacyLayouts& layouts, int depth) {
    if (depth > legacy_format::maxNesting) throwTooDeep();
    const LegacyTypeInfo& type = legacyType<T>();
    const LegacyLayout& layout = layouts.of(type);
    for (const auto& p : type.properties) {
        try {
            p.write(&object, writer, layout.offsets[std::size_t(p.id)], layouts, depth);
        } catch (const LegacyStoreError& e) {
            throw e.at(type.name, p.name);
        }
    }
}

template <LegacyType T>
void deserializeInto(const RecordReader& reader, const LegacyLayouts& layouts, T& object) {
    const LegacyTypeInfo& type = legacyType<T>();
    const LegacyLayout& layout = layouts.of(type);
    for (const auto& p : type.properties) {
        try {
            p.read(&object, reader, layout.offsets[std::size_t(p.id)], layouts);
        } catch (const LegacyStoreError& e) {
            throw e.at(type.name, p.name);
        }
    }
}

template <LegacyType T>
T deserialize(const RecordReader& reader, const LegacyLayouts& layouts) {
    T object{};
    deserializeInto(reader, layouts, object);
    return object;
}

template <LegacyType T>
std::any deserializeProp(const RecordReader& reader, int propertyId, const LegacyLayouts& layouts) {
    const LegacyTypeInfo& type = legacyType<T>();
    if (propertyId < 0 || std::size_t(propertyId) >= type.properties.size()) throwUnknownProperty(propertyId);
    const auto& p = type.properties[std::size_t(propertyId)];
    try {
        return p.readValue(reader, layouts.of(type).offsets[std::size_t(propertyId)], layouts);
    } catch (const LegacyStoreError& e) {
        throw e.at(type.name, p.name);
    }
}

// A legacy type's table and routines are compiled in one translation unit only: the type's header
// lists it for MARVO_LEGACY_TYPE_EXTERN, and one source file instantiates the list with
// MARVO_LEGACY_TYPE_INSTANTIATE. (Built in every file that reads or writes a record, the tables of
// the large collections made those files take minutes to compile.)
#define MARVO_LEGACY_TYPE_TEMPLATES(prefix, T)                                                        \
    prefix template const LegacyTypeInfo& legacyType<T>();                                            \
    prefix template std::size_t estimateSize<T>(const T&, const LegacyLayouts&, int);                 \
    prefix template void serialize<T>(const T&, RecordWriter&, const LegacyLayouts&, int);            \
    prefix template T deserialize<T>(const RecordReader&, const LegacyLayouts&);                      \
    prefix template void deserializeInto<T>(const RecordReader&, const LegacyLayouts&, T&);           \
    prefix template std::any deserializeProp<T>(const RecordReader&, int, const LegacyLayouts&);
#define MARVO_LEGACY_TYPE_EXTERN(T) MARVO_LEGACY_TYPE_TEMPLATES(extern, T)
#define MARVO_LEGACY_TYPE_INSTANTIATE(T) MARVO_LEGACY_TYPE_TEMPLATES(, T)

// The legacy model types live in their own namespace; equality and the text form of the record
// core reach them through these.
namespace legacy {
using marvo::operator==;
using marvo::operator<<;
}  // namespace legacy

}  // namespace marvo
