// The host's settings from environment variables, read once at start-up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/window_geometry.h"

namespace zorvan::host {

inline constexpr const char* kDefaultTitle = "ZORVAN";

struct HostEnvironment {
    bool multiInstance = false;
    std::string title = kDefaultTitle;
    // Present and non-empty only; the page script stores it for automatic sign-in.
    std::optional<std::string> autoLoginToken;
    // ZORVAN_SERVER_URL: another game server's origin, over the built-in one.
    std::optional<std::string> serverOrigin;
    // The next two apply in multi-instance mode only and are left empty otherwise.
    std::optional<Position> windowPosition;
    std::optional<std::filesystem::path> webDataFolder;
};

// Looks a variable up; an absent variable is nullopt. A value that is not
// valid UTF-8 counts as absent (the readers below check that themselves).
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

HostEnvironment readHostEnvironment(const EnvironmentLookup& lookup);
EnvironmentLookup processEnvironment();

// The pieces, exposed for their edge cases.
bool isValidUtf8(std::string_view text);
bool parseMultiInstanceSwitch(std::string_view value);
// An http(s) origin, a trailing slash allowed; nothing for anything else.
std::optional<std::string> parseServerUrl(std::string_view value);
std::optional<Position> parseWindowPosition(std::string_view value);
std::optional<std::uint8_t> parseDataStoreId(std::string_view value);

}  // namespace zorvan::host
