#pragma once

// Writing and reading the checked-in store file of the first form, by collection. The collections
// are split between two files (legacy_fixture_catalogue.cpp, legacy_fixture_company.cpp), which
// keeps either file's compile time in bounds; legacy_fixture_test.cpp runs both halves.

#include <gtest/gtest.h>

#include <tuple>
#include <type_traits>
#include <vector>

#include "core/record/json_codec.h"
#include "database/legacy/legacy_store.h"
#include "legacy_test_support.h"

namespace marvo::legacy {
struct IsarGiftCards;
}  // namespace marvo::legacy

namespace marvo::test {

// Objects of each collection: one filled whole, one with every field as constructed, and for the
// gift cards one keyed by a number.
template <class... Ts>
void writeFixtureOf(LegacyStore& store, Json& dump) {
    (
        [&] {
            using T = Ts;
            std::vector<T> objects{filled<T>(1), T{}};
            if constexpr (std::is_same_v<T, legacy::IsarGiftCards>) objects[1].id = 12345;
            store.putAll(objects);
            Json list = Json::array();
            for (const auto& [key, object] : store.findAll<T>().objects)
                list.push_back(Json{{"key", key}, {"object", recordToJson(object)}});
            dump[Fields<T>::name] = std::move(list);
        }(),
        ...);
}

// Reads each collection and compares it with the dump; returns how many collections it read.
template <class... Ts>
int checkFixtureOf(LegacyStore& store, const Json& dump) {
    int collections = 0;
    (
        [&] {
            using T = Ts;
            const auto page = store.findAll<T>();
            EXPECT_TRUE(page.errors.empty()) << Fields<T>::name;
            const Json& expected = dump.at(Fields<T>::name);
            ASSERT_EQ(page.objects.size(), expected.size()) << Fields<T>::name;
            for (std::size_t i = 0; i < page.objects.size(); ++i) {
                EXPECT_EQ(page.objects[i].first, expected[i].at("key").template get<qint64>()) << Fields<T>::name;
                EXPECT_EQ(recordToJson(page.objects[i].second), expected[i].at("object")) << Fields<T>::name;
                EXPECT_EQ(page.objects[i].second, recordFromJson<T>(expected[i].at("object"))) << Fields<T>::name;
            }
            ++collections;
        }(),
        ...);
    return collections;
}

void writeCatalogueAndCustomerFixture(LegacyStore& store, Json& dump);
void writeCompanyAndOrderFixture(LegacyStore& store, Json& dump);
int checkCatalogueAndCustomerFixture(LegacyStore& store, const Json& dump);
int checkCompanyAndOrderFixture(LegacyStore& store, const Json& dump);

}  // namespace marvo::test
