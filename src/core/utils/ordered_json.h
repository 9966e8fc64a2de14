#pragma once

// nlohmann::ordered_json, the one JSON value type of the program, compiled once.
//
// Include this instead of <nlohmann/json.hpp>. The library is all templates: without the
// declarations below every file that reads or writes JSON compiled its own copy of the value's
// members, the parser of text and the serialiser (a tenth of the code of the heaviest test files).
// They now compile once, in ordered_json.cpp; the other files call that copy. Member templates
// (the value's constructors from other types, get<T>(), the conversions) still compile where
// they are used, and so does an optimised build wherever it inlines.
//
// Each line names a class whose non-template members all compile for ordered_json: the mutable
// iterator cannot be listed (its conversion members from the const iterator do not compile on
// their own), and the parser and its lexer are listed for the two inputs the program parses:
// std::string (text or a QByteArray read into one) and a range of const char (a string literal,
// a char pointer, or a QByteArray's bytes from constData() or constBegin(), through parse or
// sax_parse; the library reads all of them through one adapter of const char*).

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace marvo::json_instances {
using Value = nlohmann::ordered_json;
using StringInput = nlohmann::detail::iterator_input_adapter<std::string::const_iterator>;
using BytesInput = nlohmann::detail::iterator_input_adapter<const char*>;
}  // namespace marvo::json_instances

extern template class nlohmann::basic_json<nlohmann::ordered_map>;
extern template struct nlohmann::ordered_map<std::string, marvo::json_instances::Value>;
extern template class std::vector<marvo::json_instances::Value>;
extern template class nlohmann::detail::iter_impl<const marvo::json_instances::Value>;
extern template class nlohmann::detail::serializer<marvo::json_instances::Value>;
extern template class nlohmann::detail::lexer<marvo::json_instances::Value, marvo::json_instances::StringInput>;
extern template class nlohmann::detail::parser<marvo::json_instances::Value, marvo::json_instances::StringInput>;
extern template class nlohmann::detail::lexer<marvo::json_instances::Value, marvo::json_instances::BytesInput>;
extern template class nlohmann::detail::parser<marvo::json_instances::Value, marvo::json_instances::BytesInput>;
extern template class nlohmann::detail::json_sax_dom_parser<marvo::json_instances::Value>;
extern template class nlohmann::detail::json_sax_dom_callback_parser<marvo::json_instances::Value>;
