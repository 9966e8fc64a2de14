#pragma once

// The round trip of every legacy type through the store's record form: full, constructed without
// values, written before any property existed, one property by id. Two files run half of the
// types each (legacy_roundtrip_catalogue_test.cpp, legacy_roundtrip_orders_test.cpp), which keeps
// either file's compile time in bounds.

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstddef>
#include <tuple>
#include <type_traits>

#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/company_types.h"
#include "database/legacy/types/customer_types.h"
#include "database/legacy/types/legacy_collections.h"
#include "database/legacy/types/order_types.h"
#include "legacy_test_support.h"

namespace marvo::test {

// True when every member is optional: such a type writes its static part alone when empty.
template <LegacyType T>
bool allOptional() {
    bool all = true;
    forEachField<T>([&](const auto& f) {
        using M = typename std::decay_t<decltype(f)>::Member;
        all = all && fill_detail::Optional<M>::value;
    });
    return all;
}

template <class T>
void checkRoundTrip(const LegacyLayouts& layouts) {
    using Kind = LegacyStoreError::Kind;
    const LegacyTypeInfo& type = legacyType<T>();
    SCOPED_TRACE(type.name);
    ASSERT_TRUE(layouts.has(type)) << "reached by no collection";

    // Full round trip; the estimate is never below what is written.
    for (int seed : {1, 3}) {
        const T full = filled<T>(seed);
        const QByteArray bytes = encode(full, layouts);
        EXPECT_EQ(decode<T>(bytes, layouts), full);
        EXPECT_GE(estimateSize(full, layouts), std::size_t(bytes.size()));
    }

    // Constructed without values: a type whose fields are all optional writes its static part alone.
    const QByteArray empty = encode(T{}, layouts);
    if (allOptional<T>()) {
        EXPECT_EQ(std::size_t(empty.size()), layouts.of(type).staticSize);
        EXPECT_EQ(estimateSize(T{}, layouts), layouts.of(type).staticSize);
    }
    EXPECT_EQ(decode<T>(empty, layouts), T{});

    // A record written before any of the properties existed (static size 2) reads the defaults.
    EXPECT_EQ(decode<T>(hex("0200"), layouts), T{});

    // One property by id; ids outside the table fail with the store's error text.
    const RecordReader reader(reinterpret_cast<const quint8*>(empty.constData()), std::size_t(empty.size()));
    for (int id : {int(type.properties.size()), -1}) {
        QString message;
        EXPECT_EQ(errorKind([&] { (void)deserializeProp<T>(reader, id, layouts); }, &message), Kind::unknownProperty);
        EXPECT_EQ(message, QStringLiteral("Unknown property with id %1").arg(id));
    }
}

template <class... Types>
void checkRoundTrips() {
    const auto layouts = layoutsFor(legacyCollections());
    (checkRoundTrip<Types>(layouts), ...);
}

}  // namespace marvo::test
