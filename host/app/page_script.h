// The script the host writes into its pages before any page script runs: the
// server origin, the automatic sign-in token, and the desktop bridge.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::host {

// The name under which the page reaches the host's command channel.
inline constexpr const char* kCommandChannel = "zorvanHost";

struct PageScriptInputs {
    std::string serverOrigin;
    // The build's own version, for the page's version label.
    std::string version;
    std::optional<std::string> autoLoginToken;
    // Pages of any other origin get nothing from the script.
    std::vector<std::string> trustedOrigins;
    // The desktop bridge source: a function expression taking (root, channel, key).
    std::string_view bridgeSource;
    // Proves to the host that a command came from this script.
    std::string commandKey;
};

std::string composePageScript(const PageScriptInputs& inputs);

// A JSON string literal, which is also a valid JavaScript string literal.
std::string jsonStringLiteral(std::string_view text);

// The desktop bridge source, embedded from bridge.js at build time.
std::string_view desktopBridgeSource();

}  // namespace zorvan::host
