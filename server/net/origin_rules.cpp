/*
 * Decides which web origins may call the server: listed ones get CORS headers, while the broader
 * trust test also accepts the public origin and the host the request was sent to.
 */
#include "net/origin_rules.h"

#include <algorithm>

#include "net/url_text.h"

namespace zorvan::server {

OriginRules::OriginRules(std::string publicOrigin, std::vector<std::string> allowed)
    : publicOrigin_(std::move(publicOrigin)), allowed_(std::move(allowed)) {
    allowed_.push_back(kDesktopOrigin);
}

bool OriginRules::allowsCors(const std::string& origin) const {
    std::optional<std::string> parsed = originOf(origin);
    // The text must equal its own parsed form, so an origin with a path added is not matched.
    return parsed && *parsed == origin &&
           std::find(allowed_.begin(), allowed_.end(), origin) != allowed_.end();
}

bool OriginRules::trusts(const std::string& origin, const std::string& hostHeader) const {
    if (allowsCors(origin) || origin == publicOrigin_) return true;
    std::optional<std::string> parsed = originOf(origin);
    if (!parsed || hostHeader.empty()) return false;
    // the page's own origin: its host and port are the ones it spoke to
    return *parsed == originOf("http://" + hostHeader) ||
           *parsed == originOf("https://" + hostHeader);
}

std::vector<std::pair<std::string, std::string>> OriginRules::corsHeaders(
    const std::string& origin) const {
    // Vary is sent either way, so a cache does not reuse one origin's answer for another.
    if (!allowsCors(origin)) return {{"Vary", "Origin"}};
    return {{"Access-Control-Allow-Origin", origin},
            {"Access-Control-Allow-Credentials", "true"},
            {"Vary", "Origin"}};
}

}  // namespace zorvan::server
