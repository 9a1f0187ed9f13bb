// The network side: one port for HTTP and the socket. The only place that
// knows Boost.Beast and Asio.
#pragma once

#include "options.h"

namespace zorvan::server {

class Mailer;
class Store;

// Serves until SIGINT or SIGTERM; answers the process's exit code.
int runServer(ServerOptions& options, Store& store, Mailer& mailer);

}  // namespace zorvan::server
