#pragma once

// Reading and writing of wire records (answers and requests of the back office). The records
// themselves are declared with the one record core: a Fields<R> list (core/record/fields.h), read
// and written in the wire form of core/record/json_codec.h, where the member types, rules and hooks
// are listed.
//
//   auto shop = fromJson<ShopDto>(json);   // throws JsonDecodeError naming the first offending key
//   Json out = toJson(shop);

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

#include "core/record/json_codec.h"

namespace marvo {

struct PageRows;

// One warning naming the keys that `lenient` entries skipped (their paths only, never the values:
// answers may carry personal data). Logged on the user-interface thread, which owns the logger;
// from any other thread it is posted there. Nothing is logged for an empty list.
void reportIgnoredKeys(const std::vector<std::string>& keys);

namespace json_detail {

// Runs a whole reading; when no IgnoredKeys scope is open it opens one and reports what it noted.
template <class F>
auto readReporting(F read) {
    if (IgnoredKeys::collecting()) return read();
    IgnoredKeys scope;
    auto result = read();
    reportIgnoredKeys(scope.take());
    return result;
}

}  // namespace json_detail

// Reads a record from a JSON object; throws JsonDecodeError naming the first offending key.
template <Record R>
R fromJson(const Json& json) {
    return json_detail::readReporting([&] { return json_detail::decodeRecord<WireForm, R>(json, {}); });
}
// Reads a list of records from a JSON array of objects.
template <Record R>
std::vector<R> listFromJson(const Json& json) {
    return json_detail::readReporting([&] { return json_detail::decode<WireForm, std::vector<R>>(json, {}); });
}

// Parses answer bytes (an empty body counts as JSON null). Every failure is a FormatException:
// broken JSON, a number out of range, nesting deeper than maxJsonDepth. Objects keep their keys
// in the order received (a repeated key keeps its first place and its last value), and parsing
// stays linear in the number of keys. The answer is counted before anything of it is built:
// past the bounds of answer_bounds.h it is AnswerOutOfBounds, and a page (`page`) of more rows
// than asked is PageLongerThanAsked.
Json parseJsonBody(const QByteArray& body, const PageRows* page = nullptr);

// As parseJsonBody, for a body that may also be plain text (an error page): a body that does not
// parse gives none. JSON nested deeper than maxJsonDepth, or with a number out of range, is a
// FormatException all the same.
std::optional<Json> parseJsonBodyIfJson(const QByteArray& body);

}  // namespace marvo
