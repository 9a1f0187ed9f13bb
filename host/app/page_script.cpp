/*
 * Builds the JavaScript that sets up a trusted page. The text is one function that leaves at once
 * on any other origin, then sets the page's globals, stores the token and calls the bridge. Values
 * pass through JSON encoding, so quotes or line breaks in them cannot end a literal early.
 */
#include "app/page_script.h"

#include <nlohmann/json.hpp>

namespace zorvan::host {

std::string jsonStringLiteral(std::string_view text) {
    // Invalid UTF-8 becomes the replacement character; the default handler would throw.
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string composePageScript(const PageScriptInputs& inputs) {
    nlohmann::json origins = inputs.trustedOrigins;
    std::string script;
    script += "(function () {\n";
    script += "  var here = location.protocol + '//' + location.host;\n";
    script += "  if (" + origins.dump() + ".indexOf(here) < 0) return;\n";
    script += "  window.__SERVER_URL__ = " + jsonStringLiteral(inputs.serverOrigin) + ";\n";
    if (!inputs.version.empty()) {
        script += "  window.__ZORVAN_VERSION__ = " + jsonStringLiteral(inputs.version) + ";\n";
    }
    // The try block keeps a page with blocked storage from stopping before the bridge call.
    if (inputs.autoLoginToken && !inputs.autoLoginToken->empty()) {
        script += "  try { localStorage.setItem(\"zorvan_token\", " +
                  jsonStringLiteral(*inputs.autoLoginToken) + "); } catch (e) {}\n";
    }
    script += std::string(inputs.bridgeSource);
    script += "(window, " + jsonStringLiteral(kCommandChannel) + ", " +
              jsonStringLiteral(inputs.commandKey) + ");\n";
    script += "})();\n";
    return script;
}

}  // namespace zorvan::host
