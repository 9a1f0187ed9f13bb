// The program's generated context: its identity and server, the updater's
// settings, which pages may command the host, and the embedded asset table.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/asset_table.h"
#include "app/origin.h"

namespace zorvan::host {

// The origin under which the shell serves the embedded pages.
inline constexpr const char* kAssetScheme = "zorvan";
inline constexpr const char* kAssetOrigin = "zorvan://app";
inline constexpr const char* kUpdatePath = "/updates/live/latest.json";

// Values fixed when the program is built.
struct BuildSettings {
    std::string identifier;  // reverse-domain name; names the host folder
    std::string version;
    std::string serverOrigin;  // absolute, without a trailing slash
    std::string updaterPublicKey;
    const EmbeddedAsset* assets = nullptr;
    std::size_t assetCount = 0;
};

BuildSettings builtInSettings();

struct AppContext {
    std::string identifier;
    std::string version;
    std::string serverOrigin;
    std::string updateEndpoint;
    std::string updaterPublicKey;
    OriginPolicy pagePolicy;  // the embedded pages and the server's
    std::shared_ptr<const AssetTable> assets;
};

// The context, or the reason it cannot be made.
std::variant<AppContext, std::string> createAppContext(const BuildSettings& settings);

}  // namespace zorvan::host
