// Answers the web view's requests for embedded files.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "app/asset_table.h"

namespace zorvan::host::gtk {

// Decompresses off the user-interface thread and answers with the file and
// its content type, or 404 when the table has no such file.
void serveAssetRequest(WebKitURISchemeRequest* request, std::shared_ptr<const AssetTable> assets);

}  // namespace zorvan::host::gtk
