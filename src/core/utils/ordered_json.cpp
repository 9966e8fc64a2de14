// The one copy of nlohmann::ordered_json's members that every other file calls (ordered_json.h).

#include "core/utils/ordered_json.h"

// Compiles the listed templates here, answering the `extern template` lines of the header. The two
// lists must match: an extern line with no definition here can leave its callers with undefined
// symbols at link time.
template class nlohmann::basic_json<nlohmann::ordered_map>;
template struct nlohmann::ordered_map<std::string, marvo::json_instances::Value>;
template class std::vector<marvo::json_instances::Value>;
template class nlohmann::detail::iter_impl<const marvo::json_instances::Value>;
template class nlohmann::detail::serializer<marvo::json_instances::Value>;
// Lexer and parser go in pairs, one pair for each of the two input adapters.
template class nlohmann::detail::lexer<marvo::json_instances::Value, marvo::json_instances::StringInput>;
template class nlohmann::detail::parser<marvo::json_instances::Value, marvo::json_instances::StringInput>;
template class nlohmann::detail::lexer<marvo::json_instances::Value, marvo::json_instances::BytesInput>;
template class nlohmann::detail::parser<marvo::json_instances::Value, marvo::json_instances::BytesInput>;
template class nlohmann::detail::json_sax_dom_parser<marvo::json_instances::Value>;
template class nlohmann::detail::json_sax_dom_callback_parser<marvo::json_instances::Value>;
