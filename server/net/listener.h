// The network side: one port for HTTP and the socket. The only place that
// knows Boost.Beast and Asio.
#pragma once

#include <cstddef>
#include <optional>

#include "options.h"

namespace zorvan::server {

class Mailer;
class Store;

// How the server's threads are shared out. Requests, the lobby's database
// work (the games' writes among it) and password hashing each have threads of
// their own, so none can starve another; every thread that may use the
// database has a connection of its own waiting.
struct ThreadPlan {
    unsigned requests = 0;        // HTTP requests
    unsigned lobby = 0;           // the lobby's blocking work: games' writes, session lookups
    unsigned hashing = 0;         // argon2
    std::size_t hashWaiting = 0;  // hashes that may queue behind the running ones
    int hashPerAddress = 2;       // in flight from one address
    int connections = 0;
};
// `hashQueue` replaces the default number of hashes that may wait.
ThreadPlan threadPlan(unsigned cores, std::optional<std::size_t> hashQueue = std::nullopt);

// Serves until SIGINT or SIGTERM; answers the process's exit code.
int runServer(ServerOptions& options, Store& store, Mailer& mailer, const ThreadPlan& plan);

}  // namespace zorvan::server
