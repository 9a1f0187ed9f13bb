/*
 * Turns the text of a release manifest into checked values, and parses and orders semantic
 * versions. The manifest parser bounds the text, parses it without exceptions, then takes the
 * version, the optional texts and the platform entries in turn; the first problem found writes its
 * reason to the error and gives up the whole manifest. The version is checked here but kept as
 * text, so a caller that wants to compare it parses it again. The functions share no state and
 * report failure by nullopt or false.
 */
#include "updater/release_manifest.h"

#include <nlohmann/json.hpp>

namespace zorvan::host::updater {
namespace {

using nlohmann::json;

bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// At most 18 digits stay below 10^18, which fits 64 bits, so std::stoull cannot throw here.
// Leading zeros are refused: "0" and "10" pass, "01" does not.
std::optional<std::uint64_t> number(std::string_view text) {
    if (!isDigits(text) || text.size() > 18 || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    return std::stoull(std::string(text));
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty text gives one empty part.
// parseVersion relies on this to refuse stray dots. The parts are views into the caller's text and
// must not outlive it.
std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t end = text.find(at);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return parts;
        text.remove_prefix(end + 1);
    }
}

// An absent or null field counts as success and leaves the output as it was; only a value of
// another type is an error.
bool optionalText(const json& object, const char* name, std::string& out, std::string& error) {
    auto found = object.find(name);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_string()) {
        error = std::string("the manifest's `") + name + "` is not text";
        return false;
    }
    out = found->get<std::string>();
    return true;
}

std::optional<PlatformRelease> platformEntry(const std::string& key, const json& value,
                                             std::string& error) {
    const std::string where = "the manifest's platform `" + key + "`";
    if (!value.is_object()) {
        error = where + " is not an object";
        return std::nullopt;
    }
    PlatformRelease entry;
    auto url = value.find("url");
    auto signature = value.find("signature");
    if (url == value.end() || !url->is_string() || url->get_ref<const std::string&>().empty()) {
        error = where + " has no `url`";
        return std::nullopt;
    }
    if (signature == value.end() || !signature->is_string() ||
        signature->get_ref<const std::string&>().empty()) {
        error = where + " has no `signature`";
        return std::nullopt;
    }
    entry.url = url->get<std::string>();
    entry.signature = signature->get<std::string>();
    // An absent or null size leaves entry.size empty. Negative numbers, fractions and text fail
    // the type test, which must come first because get would throw on a value that is not a
    // number.
    if (auto size = value.find("size"); size != value.end() && !size->is_null()) {
        if (!size->is_number_unsigned() || size->get<std::uint64_t>() == 0 ||
            size->get<std::uint64_t>() > kMaxPackageBytes) {
            error = where + " states a `size` that is not a package size this program accepts";
            return std::nullopt;
        }
        entry.size = size->get<std::uint64_t>();
    }
    return entry;
}

}  // namespace

std::optional<Version> parseVersion(std::string_view text) {
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
    // "v1.2.3-rc.1+b5" gives the core "1.2.3" and the rest "-rc.1+b5". Cutting at the first '-' or
    // '+' keeps the dots of the rest out of the count of three numbers.
    std::string_view core = text.substr(0, text.find_first_of("-+"));
    std::string_view rest = text.substr(core.size());
    std::vector<std::string_view> numbers = split(core, '.');
    if (numbers.size() != 3) return std::nullopt;
    Version version;
    std::optional<std::uint64_t> parts[3];
    for (int i = 0; i < 3; ++i) {
        parts[i] = number(numbers[i]);
        if (!parts[i]) return std::nullopt;
    }
    version.major = *parts[0];
    version.minor = *parts[1];
    version.patch = *parts[2];
    if (!rest.empty() && rest[0] == '-') {
        // In "-rc.1+b5" the '+' stands at index 5, so the 4 characters after the dash, "rc.1", are
        // taken.
        std::string_view pre =
            rest.substr(1, rest.find('+') == std::string_view::npos ? std::string_view::npos
                                                                    : rest.find('+') - 1);
        for (std::string_view id : split(pre, '.')) {
            if (id.empty() ||
                id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ-") != std::string_view::npos) {
                return std::nullopt;
            }
            version.prerelease.emplace_back(id);
        }
        // Drops the dash and the identifiers, so only an empty text or one starting with '+' is
        // left for the check below.
        rest.remove_prefix(1 + pre.size());
    }
    if (!rest.empty()) {
        // build metadata takes no part in the order
        if (rest[0] != '+' || rest.size() == 1) return std::nullopt;
        for (std::string_view id : split(rest.substr(1), '.')) {
            if (id.empty()) return std::nullopt;
        }
    }
    return version;
}

int compareVersions(const Version& a, const Version& b) {
    auto order = [](std::uint64_t x, std::uint64_t y) { return x < y ? -1 : x > y ? 1 : 0; };
    if (int c = order(a.major, b.major)) return c;
    if (int c = order(a.minor, b.minor)) return c;
    if (int c = order(a.patch, b.patch)) return c;
    // a release is newer than any of its pre-releases
    if (a.prerelease.empty() || b.prerelease.empty()) {
        // Reached when at least one side is a release. For 1.0.0 against 1.0.0-rc the flags
        // compare as 0 against 1, giving -1, and the sign change makes the release the newer one;
        // two releases give 0.
        return order(b.prerelease.empty(), a.prerelease.empty()) * -1;
    }
    for (std::size_t i = 0; i < a.prerelease.size() && i < b.prerelease.size(); ++i) {
        const std::string& x = a.prerelease[i];
        const std::string& y = b.prerelease[i];
        const bool xn = isDigits(x), yn = isDigits(y);
        if (xn && yn) {
            // The longer run of digits is the larger number, so 9 sorts before 10 without a
            // conversion that could overflow. Equal lengths fall through to the text comparison,
            // which orders digits correctly.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
        } else if (xn != yn) {
            return xn ? -1 : 1;  // numbers sort before words
        }
        if (x != y) return x < y ? -1 : 1;
    }
    // All shared identifiers are equal, so the longer list is newer: 1.0.0-rc comes before
    // 1.0.0-rc.1.
    return order(a.prerelease.size(), b.prerelease.size());
}

std::optional<ReleaseManifest> parseReleaseManifest(std::string_view text, std::string& error) {
    if (text.size() > kMaxManifestBytes) {
        error = "the manifest is larger than " + std::to_string(kMaxManifestBytes) + " bytes";
        return std::nullopt;
    }
    // With exceptions off, malformed JSON yields a discarded value, which is not an object and so
    // gets the same error as a wrong top-level type.
    json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) {
        error = "the manifest is not a JSON object";
        return std::nullopt;
    }
    ReleaseManifest manifest;
    auto version = document.find("version");
    if (version == document.end() || !version->is_string()) {
        error = "the manifest's `version` is missing or not text";
        return std::nullopt;
    }
    manifest.version = version->get<std::string>();
    // Updater::check dereferences parseVersion of this text without testing it, so a manifest must
    // not leave here with a version that does not parse.
    if (!parseVersion(manifest.version)) {
        error = "the manifest's `version` \"" + manifest.version.substr(0, 64) +
                "\" is not a semantic version";
        return std::nullopt;
    }
    if (!optionalText(document, "notes", manifest.notes, error) ||
        !optionalText(document, "pub_date", manifest.pubDate, error)) {
        return std::nullopt;
    }
    auto platforms = document.find("platforms");
    if (platforms == document.end() || !platforms->is_object()) {
        error = "the manifest has no `platforms` object";
        return std::nullopt;
    }
    // One malformed entry refuses the manifest, even when it belongs to a platform other than this
    // build's.
    for (auto& [key, value] : platforms->items()) {
        std::optional<PlatformRelease> entry = platformEntry(key, value, error);
        if (!entry) return std::nullopt;
        manifest.platforms.emplace(key, std::move(*entry));
    }
    return manifest;
}

}  // namespace zorvan::host::updater
