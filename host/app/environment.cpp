/*
 * Builds the host's start-up settings from a lookup function, so the parsing does not depend on
 * the real process environment. Each value passes a UTF-8 check and then its own strict parser,
 * which rejects the whole text rather than using a valid prefix. A rejected value leaves its
 * setting at the default or empty, and start-up goes on. The window position and web data folder
 * are read last, and only once multi-instance mode is known to be on.
 */
#include "app/environment.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "app/origin.h"

namespace zorvan::host {
namespace {

// Text that is not valid UTF-8 is reported as absent, so callers have a single case to handle.
std::optional<std::string> readUnicode(const EnvironmentLookup& lookup, const char* name) {
    std::optional<std::string> value = lookup(name);
    if (value && !isValidUtf8(*value)) return std::nullopt;
    return value;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A plain decimal number: optional sign, digits with an optional fraction
// (".5" and "5." included), optional exponent. No spaces, no inf or nan.
std::optional<double> parseDecimal(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t digits = 0;
    while (at < text.size() && isDigit(text[at])) ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) ++at, ++digits;
    }
    // Digits on both sides of the point share one count, so "5." and ".5" have one each while "."
    // and "-" have none and fail.
    if (digits == 0) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        std::size_t exponentDigits = 0;
        while (at < text.size() && isDigit(text[at])) ++at, ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    // strtod alone would also take leading spaces, hex, "inf" and "nan" and ignore trailing text;
    // the scan above has ruled those out. An exponent too large, as in "1e999", still gives
    // infinity and is refused next.
    double value = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t extra;
        std::uint32_t point;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, point = lead & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at at + extra and must lie inside the text, so a
        // sequence cut off at the end fails before it is read.
        if (at + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[at + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29
            // = 0xE9.
            point = (point << 6) | (next & 0x3F);
        }
        // overlong forms, surrogates and points past U+10FFFF are not Unicode text
        static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // kSmallest is indexed by the count of continuation bytes. C0 80 decodes to 0, below the
        // 0x80 a two-byte form must reach, so it is refused as overlong.
        if (point < kSmallest[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        at += extra + 1;
    }
    return true;
}

std::optional<std::string> parseServerUrl(std::string_view value) {
    while (!value.empty() && value.back() == '/') value.remove_suffix(1);
    if (value.substr(0, 7) != "http://" && value.substr(0, 8) != "https://") return std::nullopt;
    if (!isBareOrigin(value)) return std::nullopt;
    // Returns the normalised form, with a lower-case host and no default port.
    return originOf(value);
}

bool parseMultiInstanceSwitch(std::string_view value) {
    return value == "true" || value == "1";
}

// Splits at the first comma, so "1,2,3" leaves "2,3" for y, which is no number. Negative values
// are accepted: "-1280,0" gives x = -1280.
std::optional<Position> parseWindowPosition(std::string_view value) {
    const std::size_t comma = value.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::optional<double> x = parseDecimal(value.substr(0, comma));
    std::optional<double> y = parseDecimal(value.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return Position{*x, *y};
}

std::optional<std::uint8_t> parseDataStoreId(std::string_view value) {
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    unsigned number = 0;
    for (char c : value) {
        if (!isDigit(c)) return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
        // Testing after every digit also keeps the sum from overflowing, since it never exceeds
        // 255 * 10 + 9. "256" reaches 25, then 256, and is refused; "+7" and "007" both give 7.
        if (number > std::numeric_limits<std::uint8_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint8_t>(number);
}

HostEnvironment readHostEnvironment(const EnvironmentLookup& lookup) {
    HostEnvironment env;
    if (auto multi = readUnicode(lookup, "ZORVAN_MULTI")) {
        env.multiInstance = parseMultiInstanceSwitch(*multi);
    }
    if (auto title = readUnicode(lookup, "ZORVAN_TITLE")) env.title = *title;
    if (auto token = readUnicode(lookup, "ZORVAN_AUTO_LOGIN"); token && !token->empty()) {
        env.autoLoginToken = std::move(token);
    }
    if (auto server = readUnicode(lookup, "ZORVAN_SERVER_URL"); server && !server->empty()) {
        // A failed parse leaves the origin empty, which selects the built-in server. The message
        // leaves out the value itself.
        env.serverOrigin = parseServerUrl(*server);
        if (!env.serverOrigin) {
            std::cerr << "ZORVAN_SERVER_URL is not an http(s) origin; using the built-in server\n";
        }
    }
    if (!env.multiInstance) return env;

    if (auto position = readUnicode(lookup, "ZORVAN_WIN_POS")) {
        env.windowPosition = parseWindowPosition(*position);
    }
    std::optional<std::string> storeId = readUnicode(lookup, "ZORVAN_DS_ID");
    // The id only has to be valid for the folder to be considered; its number is not kept.
    if (storeId && parseDataStoreId(*storeId)) {
        if (auto folder = readUnicode(lookup, "ZORVAN_DATA_DIR"); folder && !folder->empty()) {
            env.webDataFolder = std::filesystem::path(*folder);
        }
    }
    return env;
}

EnvironmentLookup processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        // Copied at once, because the storage behind getenv may change with later environment
        // calls.
        return std::string(value);
    };
}

}  // namespace zorvan::host
