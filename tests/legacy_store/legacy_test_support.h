#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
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

namespace marvo::test {

// An object of T with every property present and distinct values, nested records filled too
// (down to a few levels, so that recursive types end). Lists hold two elements.
template <LegacyType T>
T filled(int seed, int depth = 0);

namespace fill_detail {

template <class M>
struct Optional : std::false_type {
    using Inner = M;
};
template <class M>
struct Optional<std::optional<M>> : std::true_type {
    using Inner = M;
};

template <class V>
V value(const char* key, int seed, int depth) {
    if constexpr (std::is_same_v<V, QString>) {
        return QStringLiteral("%1-%2%3").arg(QLatin1String(key)).arg(seed).arg(seed % 3 == 0 ? QString::fromUtf8(" é€😀") : QString());
    } else if constexpr (std::is_same_v<V, bool>) {
        return seed % 2 == 0;
    } else if constexpr (std::is_same_v<V, qint64>) {
        return qint64(seed) * 1000 + qint64(std::strlen(key));
    } else if constexpr (std::is_same_v<V, double>) {
        return seed + 0.25 * double(std::strlen(key));
    } else if constexpr (std::is_same_v<V, std::vector<QString>>) {
        return {QStringLiteral("%1-%2").arg(QLatin1String(key)).arg(seed), QString(), QString::fromUtf8("é€😀")};
    } else if constexpr (DescribedEnum<V>) {
        const auto& values = EnumDescription<V>::values;
        return values[std::size_t(seed) % values.size()].first;
    } else if constexpr (LegacyType<V>) {
        return filled<V>(seed + 1, depth + 1);
    } else {
        using U = typename V::value_type;
        if (depth >= 3) return V{};
        return V{filled<U>(seed + 1, depth + 1), filled<U>(seed + 2, depth + 1)};
    }
}

}  // namespace fill_detail

template <LegacyType T>
T filled(int seed, int depth) {
    T object{};
    forEachField<T>([&](const auto& f) {
        using M = typename std::decay_t<decltype(f)>::Member;
        using Inner = typename fill_detail::Optional<M>::Inner;
        if constexpr (LegacyType<Inner>) {
            if (depth >= 3) return;  // ends recursive types
        }
        object.*(f.member) = fill_detail::value<Inner>(f.key, seed, depth);
    });
    return object;
}

// Runs this test program again as a child that runs only the disabled test `filter`, with the
// two environment values; the child is expected to kill itself at a checkpoint. Answers -1 for a
// crash (the kill), else the child's exit code.
inline int runSelfAsKilledChild(const QString& filter, const QString& documentsKey, const QString& documents,
                                const QString& pointKey, const QString& point) {
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(documentsKey, documents);
    env.insert(pointKey, point);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + filter});
    EXPECT_TRUE(child.waitForFinished(120000));
    return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
}

}  // namespace marvo::test
