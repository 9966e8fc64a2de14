#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/record/value_ops.h"
#include "database/legacy/legacy_error.h"
#include "database/legacy/legacy_type.h"
#include "database/legacy/record_format.h"

namespace marvo::test {

// The default layouts of the given types and every type they reach.
inline LegacyLayouts layoutsFor(const std::vector<const LegacyTypeInfo*>& types) {
    LegacyLayouts layouts;
    for (const LegacyTypeInfo* t : types) {
        layouts.set(*t, defaultLayout(*t));
        for (const LegacyTypeInfo* r : t->reachableTypes()) layouts.set(*r, defaultLayout(*r));
    }
    return layouts;
}

template <LegacyType T>
LegacyLayouts layoutsOf() {
    return layoutsFor({&legacyType<T>()});
}

// Writes one record the way the store does: a buffer of the estimate, one writer.
template <LegacyType T>
QByteArray encode(const T& object, const LegacyLayouts& layouts) {
    const std::size_t estimate = estimateSize(object, layouts);
    QByteArray buffer(static_cast<qsizetype>(estimate), '\xAA');
    RecordWriter writer(reinterpret_cast<quint8*>(buffer.data()), estimate, layouts.of(legacyType<T>()).staticSize);
    serialize(object, writer, layouts);
    buffer.truncate(writer.length());
    return buffer;
}

template <LegacyType T>
T decode(const QByteArray& bytes, const LegacyLayouts& layouts) {
    RecordReader reader(reinterpret_cast<const quint8*>(bytes.constData()), std::size_t(bytes.size()));
    return deserialize<T>(reader, layouts);
}

// The kind of LegacyStoreError that `f` throws, or nothing when it throws none.
inline std::optional<LegacyStoreError::Kind> errorKind(const std::function<void()>& f, QString* message = nullptr) {
    try {
        f();
    } catch (const LegacyStoreError& e) {
        if (message) *message = e.message();
        return e.kind();
    }
    return std::nullopt;
}

inline QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

}  // namespace marvo::test
