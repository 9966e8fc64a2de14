/*
 * Feeds bodies, headers and URLs to the static functions of NetworkLogSanitizer and checks what
 * would be stored. Raw bytes go through decodeBody, which picks JSON, text, form fields or binary
 * by media type, and snapshot then bounds and masks the result. Limits are tested on both sides
 * where the exact edge matters, and secrets are searched for in the dumped text, so that nesting
 * cannot hide them.
 */
#include <QUrl>

#include <gtest/gtest.h>

#include <limits>

#include "capture_fixtures.h"
#include "core/services/logging/network_log_sanitizer.h"

using namespace marvo;
using test::Json;

namespace {

Json manyEntries(int n) {
    Json map = Json::object();
    for (int i = 0; i < n; ++i) map["k" + std::to_string(i)] = i;
    return map;
}

// nested(2) gives {"n":{"n":"leaf"}}, and nested(0) is the bare leaf.
Json nested(int depth) {
    Json value = "leaf";
    for (int i = 0; i < depth; ++i) value = Json{{"n", value}};
    return value;
}

}  // namespace

TEST(NetworkLogSanitizer, snapshotBoundsBodies) {
    struct Case {
        const char* name;
        CaptureBody body;
        Json expectedValue;
        bool truncated;
        // Null where no original size is reported; in this table only the binary body has one.
        Json originalBytes;
    };
    // The entry with the long key is left out whole and the snapshot marked truncated, while its
    // neighbour survives.
    const Json eightyOneCharKey = {{std::string(81, 'k'), 1}, {"ok", 2}};
    // Text over the limit is replaced by a marker, not cut. The markers for a non-finite number,
    // binary and form data do not count as truncation.
    const std::vector<Case> cases = {
        {"small map kept whole", Json{{"a", 1}, {"b", "x"}}, Json{{"a", 1}, {"b", "x"}}, false, nullptr},
        {"600-character text omitted", Json(std::string(600, 'a')), "[text omitted]", true, nullptr},
        {"512-character text kept", Json(std::string(512, 'a')), std::string(512, 'a'), false, nullptr},
        {"non-finite real", Json(std::numeric_limits<double>::infinity()), "[non-finite]", false, nullptr},
        {"binary kept as its length", CapturedBinary{5000}, Json{{"kind", "binary"}, {"bytes", 5000}}, false, 5000},
        {"form data as its counts", CapturedFormData{0, 2}, Json{{"kind", "form data"}, {"fields", 0}, {"files", 2}},
         false, nullptr},
        {"long key skipped", eightyOneCharKey, Json{{"ok", 2}}, true, nullptr},
    };
    for (const Case& c : cases) {
        const Json snap = NetworkLogSanitizer::snapshot(c.body);
        EXPECT_EQ(snap["value"], c.expectedValue) << c.name;
        EXPECT_EQ(snap["truncated"], c.truncated) << c.name;
        EXPECT_EQ(snap["originalBytes"], c.originalBytes) << c.name;
        EXPECT_EQ(snap.contains("reason"), c.truncated) << c.name;
        // Measures the value as kept, not as received: for the omitted text it is the size of the
        // marker.
        EXPECT_EQ(snap["capturedBytes"], NetworkLogSanitizer::encode(snap["value"]).size()) << c.name;
    }
}

TEST(NetworkLogSanitizer, mapOfFortyEntriesKeepsTheFirstThirtyTwo) {
    const Json snap = NetworkLogSanitizer::snapshot(CaptureBody{manyEntries(40)});
    ASSERT_EQ(snap["value"].size(), 32u);
    EXPECT_EQ(snap["value"].begin().key(), "k0");
    // k31 is the thirty-second key, the last one within the limit.
    EXPECT_TRUE(snap["value"].contains("k31"));
    EXPECT_EQ(snap["truncated"], true);
    EXPECT_EQ(snap["reason"], "capture limit");
    // Key order of the snapshot map is fixed: the files depend on it.
    std::vector<std::string> keys;
    for (const auto& [k, v] : snap.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"value", "truncated", "capturedBytes", "originalBytes", "reason"}));
}

TEST(NetworkLogSanitizer, deepValueIsCutBelowDepthFive) {
    // The leaf sits seven steps down. Uncut, six steps would still reach {"n":"leaf"}, so null
    // there shows that the cut happened.
    const Json snap = NetworkLogSanitizer::snapshot(CaptureBody{nested(7)});
    Json node = snap["value"];
    for (int i = 0; i < 6; ++i) node = node["n"];  // depth 6
    EXPECT_TRUE(node.is_null()) << snap.dump();
    EXPECT_EQ(snap["truncated"], true);
}

TEST(NetworkLogSanitizer, credentialsAreMaskedWhereverTheyAppear) {
    const Json body = {{"login", "cashier"},
                       {"password", "hunter2"},
                       {"data", {{"access_token", "AT-1"}, {"refresh_token", "RT-1"}, {"nested", {{"paymego_secret", "S"}}}}},
                       {"list", Json::array({Json{{"token", "T"}}})}};
    const std::string text = NetworkLogSanitizer::snapshot(CaptureBody{body}).dump();
    // The one-letter secrets are searched with their quotes, so that only a whole string value can
    // match.
    for (const char* secret : {"hunter2", "AT-1", "RT-1", "\"S\"", "\"T\""})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " leaked: " << text;
    EXPECT_NE(text.find("cashier"), std::string::npos);

    // Names match in any letter case and keep their own spelling in the result, as "cookie" shows.
    const Json headers = NetworkLogSanitizer::headers(
        {{"Authorization", "Bearer AT-1"}, {"cookie", "sid=C1"}, {"X-Refresh-Token", "RT-1"}, {"Accept", "json"}});
    EXPECT_EQ(headers["value"]["Authorization"], NetworkLogSanitizer::credentialMask);
    EXPECT_EQ(headers["value"]["cookie"], NetworkLogSanitizer::credentialMask);
    EXPECT_EQ(headers["value"]["X-Refresh-Token"], NetworkLogSanitizer::credentialMask);
    EXPECT_EQ(headers["value"]["Accept"], "json");

    const CaptureBody form = NetworkLogSanitizer::decodeBody("user=a&password=p%40ss&secret=s", "application/x-www-form-urlencoded");
    const std::string formText = NetworkLogSanitizer::snapshot(form).dump();
    // Form values are percent-decoded first, so p%40ss would appear as p@ss if it leaked.
    EXPECT_EQ(formText.find("p@ss"), std::string::npos) << formText;
    EXPECT_NE(formText.find("\"user\":\"a\""), std::string::npos) << formText;
}

TEST(NetworkLogSanitizer, urlMasksCredentialParametersAndBoundsLength) {
    const QString url = NetworkLogSanitizer::url(QUrl("https://api.example/v1/x?Authorization=A&access_token=B&page=2"));
    EXPECT_FALSE(url.contains("=A&")) << url.toStdString();
    EXPECT_FALSE(url.contains("=B")) << url.toStdString();
    EXPECT_TRUE(url.contains("page=2"));
    EXPECT_TRUE(url.startsWith("https://api.example/v1/x?"));

    const QString base = "https://h/";
    // The base has 10 characters, so 2039 letters make 2049, one too many, and 2038 make 2048,
    // which is kept unchanged. A longer URL is replaced whole, not shortened.
    EXPECT_EQ(NetworkLogSanitizer::url(QUrl(base + QString(2049 - base.size(), 'a'))), "[URL omitted: length limit]");
    EXPECT_EQ(NetworkLogSanitizer::url(QUrl(base + QString(2048 - base.size(), 'a'))).size(), 2048);
}

TEST(NetworkLogSanitizer, bodiesDecodeByTheirMediaType) {
    EXPECT_EQ(std::get<Json>(NetworkLogSanitizer::decodeBody(R"({"a":1})", "application/json")), Json({{"a", 1}}));
    // JSON that does not parse is kept as text instead of being lost or throwing.
    EXPECT_EQ(std::get<Json>(NetworkLogSanitizer::decodeBody("{broken", "application/json")), "{broken");
    EXPECT_EQ(std::get<Json>(NetworkLogSanitizer::decodeBody("plain", "text/plain")), "plain");
    // The explicit length is needed because the first byte is zero, where a C string would end.
    // Only the byte count is kept.
    EXPECT_EQ(std::get<CapturedBinary>(NetworkLogSanitizer::decodeBody(QByteArray("\x00\x01\x02", 3), "image/png")).bytes, 3);
}
