/*
 * Turns the command line and an environment map into ServerOptions, or into an error text or a
 * help request. parseCommandLine fills a local copy in one pass and stops at the first bad
 * argument. After the loop it works out the defaults that depend on other options, so the order of
 * arguments does not affect them. The small parsers above it accept a number only if the whole
 * text is one.
 */
#include "options.h"

#include <charconv>

#include "net/url_text.h"

namespace zorvan::server {
namespace {

// The end check refuses "80x", and from_chars takes no leading space or sign. 0 passes. The port
// is written only on success.
bool parsePort(std::string_view text, unsigned short& port) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return false;
    port = static_cast<unsigned short>(value);
    return true;
}

// Refuses empty text, "+5", "12a", 0 and numbers too large for int. `out` may already be
// overwritten when this fails, so callers must drop it on false.
bool parsePositive(std::string_view text, int& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out > 0;
}

// NAME=COUNT/SECONDS
bool parseLimit(std::string_view text, std::map<std::string, RateLimit>& limits,
                std::string& error) {
    // For "login-ip=5/60", eq is 8 and slash is 10, so the count is the one character from 9 and
    // the seconds are "60".
    const auto eq = text.find('=');
    const auto slash = text.find('/');
    RateLimit limit;
    // The positions are tested before they are used: with the slash ahead of '=', the length slash
    // - eq - 1 would wrap round to a huge number.
    if (eq == std::string_view::npos || slash == std::string_view::npos || slash < eq ||
        !parsePositive(text.substr(eq + 1, slash - eq - 1), limit.count) ||
        !parsePositive(text.substr(slash + 1), limit.seconds)) {
        error = "--limit wants NAME=COUNT/SECONDS, got \"" + std::string(text) + "\"";
        return false;
    }
    const std::string name(text.substr(0, eq));
    // Only names from the defaults can be set, so a misspelt one is reported instead of being
    // quietly ignored.
    if (!limits.contains(name)) {
        error = "--limit: no limit is called \"" + name + "\"";
        return false;
    }
    // Replaced only once both numbers are good. If a name is given twice, the last one holds.
    limits[name] = limit;
    return true;
}

// Unset and set-but-empty look the same to the caller.
std::string lookup(const std::map<std::string, std::string>& environment, const char* name) {
    auto it = environment.find(name);
    return it == environment.end() ? std::string() : it->second;
}

}  // namespace

// These names are also the full set that --limit accepts; a new limit has to be added here before
// it can be set.
std::map<std::string, RateLimit> defaultRateLimits() {
    return {
        {"login-ip", {30, 60}},         {"login-account", {8, 300}},   {"register-ip", {10, 3600}},
        {"resend-ip", {10, 3600}},      {"resend-account", {3, 3600}}, {"forgot-ip", {10, 3600}},
        {"forgot-account", {3, 3600}},  {"login-block", {60, 60}},     {"report-ip", {60, 3600}},
        {"report-account", {30, 3600}},
    };
}

// The admin form is only described here: parseCommandLine does not know it and would answer
// unknown option "admin". The default of 20 is plain text, so keep it in step with
// maxSocketsPerAddress.
std::string usageText() {
    return "usage: zorvan-server [--listen HOST:PORT] [--data DIR] [--db URL] [--web DIR]\n"
           "                     [--public-origin URL] [--allow-origin ORIGIN]...\n"
           "                     [--smtp URL] [--mail-from ADDRESS]\n"
           "                     [--require-verification on|off] [--trust-proxy]\n"
           "                     [--limit NAME=COUNT/SECONDS]... [--max-sockets-per-address N]\n"
           "                     [--password-cost interactive|moderate|minimum]\n"
           "                     [--hash-queue N] [--hashes-per-address N]\n"
           "       zorvan-server admin grant NAME admin|super|none [--data DIR] [--db URL]\n"
           "  --db sqlite:PATH | postgresql://USER@HOST:PORT/DATABASE (default: SQLite in DIR)\n"
           "  --max-sockets-per-address N: lobby sockets one client address may hold open\n"
           "    (default 20)\n"
           "  SMTP credentials come from ZORVAN_SMTP_USER and ZORVAN_SMTP_PASSWORD.\n";
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& environment) {
    ParsedCommandLine parsed;
    ServerOptions options;
    options.limits = defaultRateLimits();
    // Empty means the option was not given, which the default at the end must tell apart from
    // "off".
    std::optional<bool> verification;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument by moving i on, so the loop skips it. Whatever comes next is
        // taken, even another option: "--data --web" names a folder "--web". On failure the error
        // is already set and callers just return.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                parsed.error = arg + " wants a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            // Ends parsing at once; arguments after it are not checked.
            parsed.help = true;
            return parsed;
        } else if (arg == "--listen") {
            if (!value(text)) return parsed;
            // The last colon separates, so the colons of an IPv6 address stay in the host:
            // "[::1]:8080" gives "[::1]" and 8080.
            const auto colon = text.rfind(':');
            if (colon == std::string::npos || colon == 0 ||
                !parsePort(std::string_view(text).substr(colon + 1), options.listenPort)) {
                parsed.error = "--listen wants HOST:PORT, got \"" + text + "\"";
                return parsed;
            }
            options.listenHost = text.substr(0, colon);
        } else if (arg == "--data") {
            if (!value(options.dataDir)) return parsed;
        } else if (arg == "--db") {
            if (!value(options.dbUrl)) return parsed;
        } else if (arg == "--web") {
            if (!value(options.webDir)) return parsed;
        } else if (arg == "--public-origin") {
            if (!value(text)) return parsed;
            std::optional<std::string> origin = originOf(text);
            // originOf alone is not enough, since other schemes can have an origin too. The scheme
            // is tested on the text as typed, in lower case, but the value kept is originOf's
            // reading.
            if (!origin || (!text.starts_with("http://") && !text.starts_with("https://"))) {
                parsed.error = "--public-origin wants http(s)://HOST[:PORT], got \"" + text + "\"";
                return parsed;
            }
            options.publicOrigin = *origin;
            options.publicOriginGiven = true;
        } else if (arg == "--allow-origin") {
            if (!value(text)) return parsed;
            // There is no scheme test here: whatever originOf can read is added to the list, and
            // the option may be repeated.
            std::optional<std::string> origin = originOf(text);
            if (!origin) {
                parsed.error = "--allow-origin wants an origin, got \"" + text + "\"";
                return parsed;
            }
            options.allowedOrigins.push_back(*origin);
        } else if (arg == "--smtp") {
            if (!value(options.smtpUrl)) return parsed;
            // Checked early because a non-empty SMTP address also switches verification on by
            // default below.
            if (!options.smtpUrl.starts_with("smtp://") &&
                !options.smtpUrl.starts_with("smtps://")) {
                parsed.error = "--smtp wants smtp://HOST[:PORT] or smtps://HOST[:PORT]";
                return parsed;
            }
        } else if (arg == "--mail-from") {
            if (!value(options.mailFrom)) return parsed;
        } else if (arg == "--require-verification") {
            if (!value(text)) return parsed;
            if (text != "on" && text != "off") {
                parsed.error = "--require-verification wants on or off";
                return parsed;
            }
            verification = text == "on";
        } else if (arg == "--trust-proxy") {
            options.trustProxy = true;
        } else if (arg == "--limit") {
            // parseLimit writes its own message into parsed.error, so returning is enough.
            if (!value(text) || !parseLimit(text, options.limits, parsed.error)) return parsed;
        } else if (arg == "--max-sockets-per-address") {
            if (!value(text)) return parsed;
            if (!parsePositive(text, options.maxSocketsPerAddress)) {
                parsed.error =
                    "--max-sockets-per-address wants a positive number, got \"" + text + "\"";
                return parsed;
            }
        } else if (arg == "--password-cost") {
            if (!value(text)) return parsed;
            std::optional<PasswordCost> cost = passwordCostNamed(text);
            if (!cost) {
                parsed.error = "--password-cost wants interactive, moderate or minimum";
                return parsed;
            }
            options.passwordCost = *cost;
        } else if (arg == "--hash-queue" || arg == "--hashes-per-address") {
            // The two options share one range check. `arg` still names the option after value()
            // has moved i, because it refers to the earlier element.
            int n = 0;
            if (!value(text)) return parsed;
            if (!parsePositive(text, n) || n > 10000) {
                parsed.error = arg + " wants a number from 1 to 10000, got \"" + text + "\"";
                return parsed;
            }
            if (arg == "--hash-queue")
                options.hashQueue = static_cast<std::size_t>(n);
            else
                options.hashesPerAddress = n;
        } else {
            parsed.error = "unknown option \"" + arg + "\"";
            return parsed;
        }
    }
    // --data comes first, then XDG_DATA_HOME, then HOME: with only HOME=/home/me set, the folder
    // is /home/me/.local/share/zorvan-server. An empty variable counts as unset.
    if (options.dataDir.empty()) {
        std::string base = lookup(environment, "XDG_DATA_HOME");
        if (base.empty()) {
            const std::string home = lookup(environment, "HOME");
            if (home.empty()) {
                parsed.error = "no --data folder given, and neither XDG_DATA_HOME nor HOME is set";
                return parsed;
            }
            base = home + "/.local/share";
        }
        options.dataDir = base + "/zorvan-server";
    }
    if (options.webDir.empty()) options.webDir = ZORVAN_WEB_DIR;
    if (options.publicOrigin.empty()) {
        options.publicOrigin =
            "http://" + options.listenHost + ":" + std::to_string(options.listenPort);
    }
    // Verification needs mail that can reach people; a local server has none.
    options.requireVerification = verification.value_or(!options.smtpUrl.empty());
    // Reached only when everything parsed. Each earlier return carries an error or the help flag
    // without these options, so callers must look at those first.
    parsed.options = options;
    return parsed;
}

}  // namespace zorvan::server
