/*
 * Turns build settings into the context the host runs with, or a message naming the first setting
 * that fails. The identifier, the server origin and the embedded table are checked in that order,
 * and the context is returned only when all three pass.
 */
#include "app/app_context.h"

#include <algorithm>
#include <cctype>

namespace zorvan::host {
namespace {

// Needs a dot inside the name: "a.b" passes, while "ab", ".a.b" and "a..b" fail.
bool isReverseDomain(const std::string& identifier) {
    if (identifier.empty() || identifier.front() == '.' || identifier.back() == '.') return false;
    if (identifier.find('.') == std::string::npos || identifier.find("..") != std::string::npos) {
        return false;
    }
    return std::all_of(identifier.begin(), identifier.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
}

}  // namespace

std::variant<AppContext, std::string> createAppContext(const BuildSettings& settings) {
    if (!isReverseDomain(settings.identifier)) {
        return "the application identifier \"" + settings.identifier +
               "\" is not a reverse-domain name";
    }
    if (!isBareOrigin(settings.serverOrigin)) {
        return "the server origin \"" + settings.serverOrigin +
               "\" is not an absolute origin without a trailing slash";
    }
    AppContext context;
    context.identifier = settings.identifier;
    context.version = settings.version;
    context.serverOrigin = settings.serverOrigin;
    // Plain joining works because kUpdatePath starts with a slash and the check above refused an
    // origin ending in one.
    context.updateEndpoint = settings.serverOrigin + kUpdatePath;
    context.updaterPublicKey = settings.updaterPublicKey;
    context.pagePolicy = OriginPolicy({kAssetOrigin, settings.serverOrigin});
    // The table keeps pointers into settings.assets, so that array must outlive every holder of
    // the context.
    auto table = std::make_shared<AssetTable>(settings.assets, settings.assetCount);
    for (const char* required : {"zorvan.html"}) {
        if (table->find(required) == nullptr) {
            return std::string("the embedded assets lack ") + required;
        }
    }
    context.assets = std::move(table);
    return context;
}

}  // namespace zorvan::host
