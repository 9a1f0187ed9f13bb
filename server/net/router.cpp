/*
 * Turns one HTTP request into one response. Router::handle is the way in: it answers pre-flights
 * itself, hands other methods to dispatch, turns store and standard exceptions into error
 * responses, and then appends the CORS and hardening headers to whatever came out. dispatch sends
 * API paths through the route table and the rest to serveFile. A handler gets a RouteCall, which
 * finds the session by token only when asked and keeps the answer for that one request.
 */
#include "net/router.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "accounts/passwords.h"
#include "log.h"
#include "net/origin_rules.h"
#include "net/static_files.h"
#include "net/url_text.h"
#include "options.h"

namespace zorvan::server {
namespace {

// Tiny beside the 30-day lifetime, so a session in regular use is extended long before it runs
// out.
constexpr std::int64_t kSessionTouchMs = 3600 * 1000;

// Splits "/api/user/{}/stats" against a path; answers the {} parts or nothing.
std::optional<std::vector<std::string>> matchPattern(const std::string& pattern,
                                                     const std::string& path) {
    // p walks the pattern and q the path, so "/api/user/{}/stats" against "/api/user/a%20b/stats"
    // gives one part, "a b".
    std::vector<std::string> parts;
    std::size_t p = 0, q = 0;
    while (p < pattern.size()) {
        if (pattern.compare(p, 2, "{}") == 0) {
            std::size_t end = path.find('/', q);
            if (end == std::string::npos) end = path.size();
            // An empty segment is no match: "/api/user//stats" fails here.
            if (end == q) return std::nullopt;
            // Decoding comes after the cut at '/', so a "%2F" cannot split a segment, but the
            // decoded part may then hold a slash.
            std::optional<std::string> decoded = percentDecode(path.substr(q, end - q));
            if (!decoded) return std::nullopt;
            parts.push_back(*decoded);
            p += 2;
            q = end;
        } else {
            // Literal text is compared byte for byte with the undecoded path, so case and escapes
            // count.
            if (q >= path.size() || pattern[p] != path[q]) return std::nullopt;
            ++p, ++q;
        }
    }
    // Path left over, even a single trailing slash, means no match.
    if (q != path.size()) return std::nullopt;
    return parts;
}

// The prefix test lets parameters through, as in "application/json; charset=utf-8". Lower-casing
// goes through unsigned char because std::tolower is undefined for negative values.
bool isJsonContent(const HttpRequest& request) {
    std::string type = request.header("content-type").value_or("");
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type.starts_with("application/json");
}

void addHeaders(HttpResponse& response,
                const std::vector<std::pair<std::string, std::string>>& extra) {
    response.headers.insert(response.headers.end(), extra.begin(), extra.end());
}

}  // namespace

// Wall-clock time since the epoch, not a steady clock, so times kept in the store still compare
// correctly after a restart.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// no-store keeps answers about a player's account out of browser and proxy caches.
HttpResponse jsonResponse(int status, const Json& body) {
    HttpResponse response;
    response.status = status;
    response.body = toText(body);
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

HttpResponse errorResponse(int status, const std::string& text) {
    return jsonResponse(status, Json{{"error", text}});
}

// The wait is given twice: in words for the player and in Retry-After for programs.
HttpResponse tooManyResponse(int retryAfterSeconds) {
    HttpResponse response = errorResponse(
        429, "Too many attempts. Try again in " + std::to_string(retryAfterSeconds) + " seconds.");
    response.headers.emplace_back("Retry-After", std::to_string(retryAfterSeconds));
    return response;
}

// The store is searched by the token's hash, so the token itself is not what it is asked for.
std::optional<SessionMatch> sessionForToken(Store& store, const std::string& token,
                                            std::int64_t now) {
    // The length limit drops oversized text before any hashing or database work.
    if (token.empty() || token.size() > 200) return std::nullopt;
    std::optional<SessionMatch> match = store.sessionByTokenHash(tokenHash(token), now);
    // Last seen 61 minutes ago: the session is touched and now expires 30 days from this call.
    // Last seen 59 minutes ago: nothing is written. The returned match keeps the earlier
    // lastSeenAt either way.
    if (match && now - match->lastSeenAt > kSessionTouchMs) {
        // sessions in use live on; written at most hourly
        store.touchSession(match->sessionId, now, now + kSessionLifetimeMs);
    }
    return match;
}

std::optional<Json> RouteCall::body() const {
    return parseObject(request.body);
}

std::optional<std::string> RouteCall::presentedToken() const {
    if (auto header = request.header("authorization")) {
        // "Bearer " is 7 characters, so more than 7 guarantees a token that isn't empty. Other
        // Authorization values fall through to the cookie.
        if (header->size() > 7 &&
            (header->starts_with("Bearer ") || header->starts_with("bearer "))) {
            return header->substr(7);
        }
    }
    if (auto cookies = request.header("cookie")) return cookieValue(*cookies, kSessionCookie);
    return std::nullopt;
}

// The flag is set before the lookup, so finding no session is remembered too and the store is not
// asked again. The reference points into this RouteCall and must not outlive it.
const std::optional<SessionMatch>& RouteCall::session() {
    if (!looked_) {
        looked_ = true;
        if (std::optional<std::string> token = presentedToken()) {
            session_ = sessionForToken(services.store, *token, now());
        }
    }
    return session_;
}

std::string RouteCall::clientAddress() const {
    return request.clientAddress;
}

// Read afresh on each call; a handler that needs one consistent time should keep the value.
std::int64_t RouteCall::now() const {
    return nowMs();
}

// Only a reference to the services is kept, so they must outlive the router.
Router::Router(Services& services, std::vector<Route> routes)
    : services_(services), routes_(std::move(routes)) {}

HttpResponse Router::handle(const HttpRequest& request) {
    const std::string origin = request.header("origin").value_or("");
    HttpResponse response;
    // Answered for any path, before the route table is consulted.
    if (request.method == "OPTIONS") {
        // a pre-flight: only for the origins we name
        if (!origin.empty() && services_.origins.allowsCors(origin)) {
            // A 204 has no body, hence no content type. The header naming the allowed origin is
            // not set here but comes from corsHeaders below.
            response.status = 204;
            response.contentType.clear();
            response.headers = {{"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                                {"Access-Control-Allow-Headers", "Content-Type, Authorization"},
                                {"Access-Control-Max-Age", "600"}};
        } else {
            response = errorResponse(403, "Origin not allowed.");
        }
    } else {
        // The first matching catch wins, so std::exception has to stay last. Details go to the
        // log, while the client gets a fixed text.
        try {
            response = dispatch(request);
        } catch (const StoreUnavailable& e) {
            // the database is away (restarting, locked, full): a moment later
            // the same request can work
            logLine("store", std::string("unavailable: ") + e.what());
            response = errorResponse(503,
                                     "The server cannot reach its database just now. Try "
                                     "again in a moment.");
            response.headers.emplace_back("Retry-After", "5");
        } catch (const StoreError& e) {
            logLine("store", std::string("error: ") + e.what());
            response = errorResponse(500, "The server could not finish that. Please try again.");
        } catch (const std::exception& e) {
            logLine("http", std::string("error: ") + e.what());
            response = errorResponse(500, "The server could not finish that. Please try again.");
        }
    }
    // Added to error responses as well, since without these headers a page on an allowed origin
    // could not read why its call failed.
    if (!origin.empty()) addHeaders(response, services_.origins.corsHeaders(origin));
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // reset links carry their token in the address: it never leaves in a Referer
    response.headers.emplace_back("Referrer-Policy", "no-referrer");
    return response;
}

HttpResponse Router::dispatch(const HttpRequest& request) {
    // The slash matters: "/apix" is not an API path and is looked up as a file.
    const bool api = request.path.starts_with("/api/") || request.path == "/api";
    if (api) {
        if (request.method == "POST") {
            // An HTML form cannot send this type, and a cross-origin script that does must pass
            // the pre-flight first.
            if (!isJsonContent(request)) return errorResponse(415, "Send JSON.");
            // a page of a foreign site cannot act with the player's cookie
            const std::string origin = request.header("origin").value_or("");
            // Requests without an Origin header, common from programs other than browsers, skip
            // this check.
            if (!origin.empty() &&
                !services_.origins.trusts(origin, request.header("host").value_or(""))) {
                return errorResponse(403, "Origin not allowed.");
            }
        }
        // Separates 405 from 404: a GET on a path listed only for POST is known, but not with that
        // method.
        bool pathKnown = false;
        for (const Route& route : routes_) {
            std::optional<std::vector<std::string>> parts =
                matchPattern(route.pattern, request.path);
            if (!parts) continue;
            pathKnown = true;
            // Keep looking, as the same pattern may appear again with another method. Among full
            // matches the first in the table wins.
            if (route.method != request.method) continue;
            RouteCall call(request, services_, std::move(*parts));
            return route.handler(call);
        }
        return pathKnown ? errorResponse(405, "Method not allowed.")
                         : errorResponse(404, "No such endpoint.");
    }
    if (request.method != "GET" && request.method != "HEAD") {
        return errorResponse(405, "Method not allowed.");
    }
    return serveFile(request);
}

HttpResponse Router::serveFile(const HttpRequest& request) {
    std::string path = request.path;
    if (path == "/" || path.empty()) {
        HttpResponse moved;
        moved.status = 302;
        moved.contentType.clear();
        moved.headers.emplace_back("Location", "/zorvan.html");
        return moved;
    }
    // Served in place, without a redirect, so the browser's address stays as the link gave it.
    if (path == "/reset-password") path = "/reset-password.html";
    // The path goes in undecoded, because find does the one decoding itself.
    std::optional<StaticFile> file = services_.files.find(path);
    if (!file) {
        HttpResponse missing;
        missing.status = 404;
        missing.contentType = "text/plain; charset=utf-8";
        missing.body = "Not found\n";
        return missing;
    }
    HttpResponse response;
    response.contentType = file->contentType;
    // always revalidated, so an edit on the server is seen on the next load
    response.headers.emplace_back("Cache-Control", "no-cache");
    response.headers.emplace_back("ETag", file->etag);
    // Compared as one exact tag; a list of tags does not match and gets the whole file.
    if (request.header("if-none-match").value_or("") == file->etag) {
        response.status = 304;
        return response;
    }
    std::ifstream in(file->path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // Reading through rdbuf leaves the state of `in` as opening set it, so this catches a file
    // that could not be opened, for instance one removed since find. An empty file passes with an
    // empty body.
    if (!in.good() && !in.eof()) return errorResponse(500, "Could not read the file.");
    response.body = content.str();
    return response;
}

}  // namespace zorvan::server
