/*
 * Feeds parseJsonBody broken, deep and ordinary bodies, expecting a FormatException for the broken
 * or too deep ones and an exact value for the rest. The record reader, fromJson, is tested
 * separately on category trees built directly in memory, so its depth bound is reached without
 * going through the text parser. Both are tried at maxJsonDepth, which must pass, and one level
 * beyond it, which must throw.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/network/clients/catalog_refs/catalog_ref_dtos.h"
#include "core/network/json_record.h"
#include "core/services/logging/network_log_sanitizer.h"

using namespace marvo;

namespace {

// nestedArrays(2) is "[[]]": depth counts array levels, and the innermost array is empty.
QByteArray nestedArrays(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// A category tree that is one chain of `depth` categories, built without copying it.
Json categoryChain(int depth) {
    auto category = [](int level) {
        return Json{{"id", "c" + std::to_string(level)}, {"name", "n"}, {"parent_id", ""},
                    {"product_count", 0}, {"company_id", "co"}, {"is_open", false},
                    {"level_number", level}, {"from_parent", false}, {"super_parent_id", ""},
                    {"deleted_at", 0}};
    };
    Json root = category(0);
    // Points at the deepest category so far, so the next one is attached in place.
    // categoryChain(3) holds levels 0, 1 and 2, and the last has no subRows.
    Json* at = &root;
    for (int level = 1; level < depth; ++level) {
        (*at)["subRows"] = Json::array({category(level)});
        at = &(*at)["subRows"][0];
    }
    return root;
}

}  // namespace

TEST(ParseJsonBody, everyUnreadableBodyIsTheTypedFormatError) {
    const std::vector<QByteArray> bodies = {
        "1e400", "-1e400", "[1e400]", R"({"total":1e999})", "{broken", "[1,2", R"({"a":})", "\xff\xfe",
        nestedArrays(maxJsonDepth + 1), nestedArrays(100'000), QByteArray(100'000, '{'),
        QByteArray(50'000, '[') + "1e400",
    };
    for (const QByteArray& body : bodies) {
        try {
            parseJsonBody(body);
            // Cut to 40 bytes because some of the bodies are 100,000 bytes or longer.
            ADD_FAILURE() << "accepted: " << body.left(40).toStdString();
        } catch (const FormatException& e) {
            EXPECT_FALSE(e.source().has_value()) << "the document is never quoted";
        } catch (const std::exception& e) {
            ADD_FAILURE() << "untyped error for " << body.left(40).toStdString() << ": " << e.what();
        }
    }
}

TEST(ParseJsonBody, readsWhatThePlainParserReads) {
    struct Case {
        QByteArray body;
        Json expected;
    };
    // Empty and blank bodies read as null, not as errors. 18446744073709551615 is the largest
    // unsigned 64-bit value and must not turn into a rounded double. The last case sits exactly on
    // the permitted depth.
    const std::vector<Case> cases = {
        {"", nullptr},
        {"  ", nullptr},
        {"null", nullptr},
        {"1.5e300", 1.5e300},
        {"18446744073709551615", Json(18446744073709551615ULL)},
        {R"({"b":1,"a":[true,{"c":null}],"s":"\u00e9"})",
         Json{{"b", 1}, {"a", Json::array({true, Json{{"c", nullptr}}})}, {"s", "\xc3\xa9"}}},
        {nestedArrays(maxJsonDepth), Json::parse(nestedArrays(maxJsonDepth).toStdString())},
    };
    for (const Case& c : cases) EXPECT_EQ(parseJsonBody(c.body), c.expected) << c.body.left(40).toStdString();
}

TEST(ParseJsonBody, repeatedKeysKeepTheirFirstPlaceAndLastValueInSmallAndLargeObjects) {
    for (const int keys : {3, 40, 5000}) {
        std::string text = "{";
        for (int i = 0; i < keys; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        // With keys = 3 the text holds k0, k1, k2, k1 again and last: five pairs but four members,
        // hence keys + 1 below.
        text += "\"k1\":\"again\",\"last\":true}";
        const Json parsed = parseJsonBody(QByteArray::fromStdString(text));
        ASSERT_EQ(parsed.size(), static_cast<std::size_t>(keys) + 1) << keys;
        auto it = parsed.begin();
        EXPECT_EQ(it.key(), "k0");
        EXPECT_EQ((++it).key(), "k1");
        EXPECT_EQ(parsed["k1"], "again") << keys;
        EXPECT_EQ(parsed.back(), true);
        EXPECT_EQ(parsed["k" + std::to_string(keys - 1)], keys - 1);
    }
}

TEST(RecordReading, categoryTreesDeeperThanTheBoundAreAFormatErrorNotACrash) {
    const auto tree = fromJson<products::ProductCategoryDto>(categoryChain(40));
    // The root counts as one, so a chain of 40 is reached after 39 steps down.
    int depth = 1;
    for (const auto* at = &tree; at->subRows && !at->subRows->empty(); at = &at->subRows->front()) ++depth;
    EXPECT_EQ(depth, 40);

    for (const int tooDeep : {maxJsonDepth + 1, 65'000}) {
        const Json chain = categoryChain(tooDeep);
        EXPECT_THROW(fromJson<products::ProductCategoryDto>(chain), JsonDecodeError) << tooDeep;
    }
    // The depth count is given back after a failure: a later shallow reading still works.
    EXPECT_NO_THROW(fromJson<products::ProductCategoryDto>(categoryChain(maxJsonDepth)));
}
