// The HTTP side of the server: one table of API routes, then the static files.
// Runs on the worker threads (routes may block on the database or on argon2).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json_fields.h"
#include "net/http_message.h"
#include "store/store.h"

namespace zorvan::server {

class HashQueue;
class Mailer;
class OriginRules;
class RateLimiter;
class StaticFiles;
struct ServerOptions;

// What the HTTP side tells the live sockets; implemented by the lobby hub,
// which takes the notice over to its own thread.
class SessionNotices {
  public:
    virtual ~SessionNotices() = default;
    virtual void sessionsRevoked(std::vector<std::int64_t> sessionIds) = 0;
    virtual void accountGone(std::int64_t accountId) = 0;
    virtual void accountChanged(std::int64_t accountId) = 0;
};

struct Services {
    Store& store;
    Mailer& mailer;
    RateLimiter& limiter;
    const ServerOptions& options;
    const OriginRules& origins;
    const StaticFiles& files;
    SessionNotices& notices;
    HashQueue& hashing;
    // what /api/health reports besides the database: games waiting for it
    std::function<std::size_t()> stalledGames;
    int startingRating = 800;  // of new accounts, from the general preset
};

inline constexpr const char* kSessionCookie = "zorvan_session";
inline constexpr std::int64_t kSessionLifetimeMs = 30LL * 24 * 3600 * 1000;

// One API call in progress: its request and the session it carries, looked
// up once on first use.
class RouteCall {
  public:
    RouteCall(const HttpRequest& request, Services& services, std::vector<std::string> pathParts)
        : request(request), services(services), pathParts(std::move(pathParts)) {}

    const HttpRequest& request;
    Services& services;
    std::vector<std::string> pathParts;  // decoded {name} and {id} parts of the path

    std::optional<Json> body() const;  // the JSON object sent, or nothing
    // The presented token: the Bearer header first, then the cookie.
    std::optional<std::string> presentedToken() const;
    const std::optional<SessionMatch>& session();
    std::string clientAddress() const;
    std::int64_t now() const;

  private:
    bool looked_ = false;
    std::optional<SessionMatch> session_;
};

using RouteHandler = std::function<HttpResponse(RouteCall&)>;

struct Route {
    std::string method;
    std::string pattern;  // "/api/user/{}/stats": each {} is one path segment
    RouteHandler handler;
};

HttpResponse jsonResponse(int status, const Json& body);
HttpResponse errorResponse(int status, const std::string& text);
HttpResponse tooManyResponse(int retryAfterSeconds);

// Lookup helpers of the session token.
std::optional<SessionMatch> sessionForToken(Store& store, const std::string& token,
                                            std::int64_t now);
std::int64_t nowMs();

class Router {
  public:
    Router(Services& services, std::vector<Route> routes);

    HttpResponse handle(const HttpRequest& request);

  private:
    HttpResponse dispatch(const HttpRequest& request);
    HttpResponse serveFile(const HttpRequest& request);

    Services& services_;
    std::vector<Route> routes_;
};

std::vector<Route> accountRoutes();
std::vector<Route> statsRoutes();
std::vector<Route> healthRoutes();

}  // namespace zorvan::server
