// The release manifest (latest.json) the game server publishes for a channel,
// and the version numbers it compares.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::host::updater {

// Bounds on what a server may make the program hold in memory.
inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;
inline constexpr std::uint64_t kMaxPackageBytes = 256ull * 1024 * 1024;

// This build's platform key in the manifest's `platforms`.
inline constexpr const char* kThisPlatform = "linux-x86_64";

struct PlatformRelease {
    std::string url;
    std::string signature;              // base64 of the package's .minisig file
    std::optional<std::uint64_t> size;  // bytes, when the manifest states it
};

struct ReleaseManifest {
    std::string version;
    std::string notes;
    std::string pubDate;
    std::map<std::string, PlatformRelease> platforms;
};

// nullopt with the reason for anything but a well-formed manifest.
std::optional<ReleaseManifest> parseReleaseManifest(std::string_view text, std::string& error);

// Semantic versions: major.minor.patch, an optional "-prerelease" and
// "+build"; a leading "v" is allowed.
struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> prerelease;
};
std::optional<Version> parseVersion(std::string_view text);
// <0, 0 or >0 as a is older than, the same as, or newer than b.
int compareVersions(const Version& a, const Version& b);

}  // namespace zorvan::host::updater
