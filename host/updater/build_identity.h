// What each program file is built with: its version and the public key its
// updates must be signed with. Each lives in a tiny generated source of its
// own, so a build with another version or key is one link, not a rebuild.
#pragma once

#include <string_view>

namespace zorvan::host {

std::string_view buildVersion();
// The minisign public key file's text.
std::string_view releasePublicKey();

}  // namespace zorvan::host
