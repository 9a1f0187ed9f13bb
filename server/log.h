// One line per event on standard error: "2026-12-15T20:31:04.123Z [tag] text".
// Callers never pass tokens, passwords or query strings.
#pragma once

#include <string_view>

namespace zorvan::server {

void logLine(std::string_view tag, std::string_view text);

}  // namespace zorvan::server
