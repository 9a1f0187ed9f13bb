// The values this build was configured with.
#include "app/app_context.h"

namespace zorvan::host {

BuildSettings builtInSettings() {
    BuildSettings settings;
    settings.identifier = ZORVAN_APP_IDENTIFIER;
    settings.version = ZORVAN_APP_VERSION;
    settings.serverOrigin = ZORVAN_SERVER_ORIGIN;
    settings.updaterPublicKey = ZORVAN_UPDATER_PUBKEY;
    settings.assets = embeddedAssets();
    settings.assetCount = embeddedAssetCount();
    return settings;
}

}  // namespace zorvan::host
