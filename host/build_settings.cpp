// The values this build was configured with.
#include "app/app_context.h"
#include "updater/build_identity.h"

namespace zorvan::host {

// assets and assetCount describe one table and belong together. The std::string conversions give
// the settings their own copies of the version and the key.
BuildSettings builtInSettings() {
    BuildSettings settings;
    settings.identifier = ZORVAN_APP_IDENTIFIER;
    settings.version = std::string(buildVersion());
    settings.serverOrigin = ZORVAN_SERVER_ORIGIN;
    settings.updaterPublicKey = std::string(releasePublicKey());
    settings.assets = embeddedAssets();
    settings.assetCount = embeddedAssetCount();
    return settings;
}

}  // namespace zorvan::host
