// Reading untrusted JSON without surprises: every accessor checks the type and
// answers "absent" rather than failing, and text always serialises, even when
// a client sent broken UTF-8.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zorvan::server {

using Json = nlohmann::json;

// An object, or nothing when the text is not a JSON object.
std::optional<Json> parseObject(std::string_view text);

std::optional<std::string> textField(const Json& object, const char* key);
std::optional<bool> boolField(const Json& object, const char* key);
std::optional<long long> integerField(const Json& object, const char* key);

// Compact JSON; invalid UTF-8 is replaced, never thrown on.
std::string toText(const Json& value);

}  // namespace zorvan::server
