/*
 * Reduces addresses to a comparable origin of scheme, host and port, and decides trust by exact
 * equality of those origins. Both the trusted entries and the tested address go through originOf,
 * so differences in case, path or default port do not matter.
 */
#include "app/origin.h"

#include <algorithm>
#include <cctype>

namespace zorvan::host {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::optional<std::string> originOf(std::string_view url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme.front())) ||
        !std::all_of(scheme.begin(), scheme.end(), isSchemeChar)) {
        return std::nullopt;
    }
    std::string_view authority = url.substr(colon + 3);
    // Path, query and fragment are cut before the search for '@', so an '@' inside a path cannot
    // be taken for the end of user info.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // user info belongs to no origin: "https://game@elsewhere" is elsewhere
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    const std::size_t portColon = authority.rfind(':');
    // A colon followed by ']' belongs to a bracketed IPv6 host: "[::1]" has no port, while
    // "[::1]:8080" splits at its last colon.
    if (portColon != std::string_view::npos &&
        authority.find(']', portColon) == std::string_view::npos) {
        host = authority.substr(0, portColon);
        port = authority.substr(portColon + 1);
        if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            })) {
            return std::nullopt;
        }
    }
    if (host.empty()) return std::nullopt;
    const std::string lowScheme = lower(scheme);
    // Default ports are dropped so that writing them or not gives the same origin; port 443 under
    // plain http is kept.
    if ((lowScheme == "https" && port == "443") || (lowScheme == "http" && port == "80")) port = {};
    std::string origin = lowScheme + "://" + lower(host);
    if (!port.empty()) origin += ":" + std::string(port);
    return origin;
}

bool isBareOrigin(std::string_view text) {
    std::optional<std::string> origin = originOf(text);
    if (!origin) return false;
    const std::size_t authority = text.find("://") + 3;
    // The search starts after "://" so that those slashes do not count. originOf has succeeded, so
    // the separator exists. '@' is listed because originOf accepts user info and strips it.
    return text.find_first_of("/?#@", authority) == std::string_view::npos;
}

OriginPolicy::OriginPolicy(std::vector<std::string> trusted) {
    for (const std::string& entry : trusted) {
        // An entry without an origin is dropped silently, and an empty list trusts nothing.
        if (std::optional<std::string> origin = originOf(entry)) trusted_.push_back(*origin);
    }
}

bool OriginPolicy::trustsUrl(std::string_view url) const {
    std::optional<std::string> origin = originOf(url);
    return origin && std::find(trusted_.begin(), trusted_.end(), *origin) != trusted_.end();
}

}  // namespace zorvan::host
