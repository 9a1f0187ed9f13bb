// GET /api/health: whether the database answers and whether any game waits
// for it. Load balancers and operators read it; it needs no session.
#include "net/router.h"

namespace zorvan::server {
namespace {

HttpResponse health(RouteCall& call) {
    bool database = true;
    try {
        call.services.store.ping();
    } catch (const StoreError&) {
        database = false;
    }
    const std::size_t stalled = call.services.stalledGames ? call.services.stalledGames() : 0;
    const bool ok = database && stalled == 0;
    HttpResponse response =
        jsonResponse(ok ? 200 : 503, Json{{"status", ok ? "ok" : "degraded"},
                                          {"database", database ? "ok" : "unavailable"},
                                          {"games", stalled == 0 ? "running" : "paused"},
                                          {"pausedGames", stalled}});
    response.headers.emplace_back("Cache-Control", "no-store");
    if (!ok) response.headers.emplace_back("Retry-After", "5");
    return response;
}

}  // namespace

std::vector<Route> healthRoutes() {
    return {{"GET", "/api/health", health}};
}

}  // namespace zorvan::server
