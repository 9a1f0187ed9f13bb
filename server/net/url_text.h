// Small text helpers for URLs, queries, cookies and origins.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/origin.h"

namespace zorvan::server {

// "scheme://host[:port]" in lower case with the default port dropped, or
// nothing when the text is not an absolute URL: the desktop host's reading.
using zorvan::host::originOf;

// %XX and (for queries) '+' decoded; nothing for a broken escape.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace = false);
std::string percentEncode(std::string_view text);

struct SplitTarget {
    std::string path;   // still percent-encoded
    std::string query;  // without the '?'
};
SplitTarget splitTarget(std::string_view target);

// The decoded value of one query parameter, or nothing when absent.
std::optional<std::string> queryParam(std::string_view query, std::string_view name);

// The value of one cookie in a Cookie header, or nothing.
std::optional<std::string> cookieValue(std::string_view header, std::string_view name);

}  // namespace zorvan::server
