// The server's command line.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "accounts/passwords.h"

namespace zorvan::server {

struct RateLimit {
    int count = 0;
    int seconds = 0;
};

struct ServerOptions {
    std::string listenHost = "127.0.0.1";
    unsigned short listenPort = 8787;
    std::string dataDir;             // holds the SQLite file, the outbox and preset copies
    std::string dbUrl;               // empty: SQLite in the data folder
    std::string webDir;              // the game page's folder
    std::string publicOrigin;        // how players reach us; mail links start with it
    bool publicOriginGiven = false;  // else it follows the bound port
    std::vector<std::string> allowedOrigins;
    std::string smtpUrl;
    std::string mailFrom = "Zorvan <no-reply@zorvan.invalid>";
    bool requireVerification = false;
    bool trustProxy = false;  // take the client address from X-Forwarded-For
    // Open lobby sockets one client address may hold; more are refused.
    int maxSocketsPerAddress = 20;
    std::map<std::string, RateLimit> limits;
    PasswordCost passwordCost = PasswordCost::Interactive;
    // password hashes that may wait for a hashing thread (default: four per
    // thread), and that one address may have running or waiting at once
    std::optional<std::size_t> hashQueue;
    int hashesPerAddress = 2;
};

struct ParsedCommandLine {
    std::optional<ServerOptions> options;  // empty on an error or for --help
    std::string error;                     // what was wrong, for the operator
    bool help = false;
};

// The limits every server starts with; --limit replaces single entries.
std::map<std::string, RateLimit> defaultRateLimits();

// `environment` answers getenv-style lookups, so tests can pass their own.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& environment);

std::string usageText();

}  // namespace zorvan::server
