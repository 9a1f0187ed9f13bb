/*
 * Turns the --db setting into a connect string for SOCI and a display text without the password.
 * An empty URL or sqlite: gives a file; a PostgreSQL URL is cut up from the outside in: query,
 * database, user info, then host and port. Failures answer nothing and put the reason in error.
 */
#include <algorithm>
#include <cctype>

#include "net/url_text.h"
#include "store/store.h"

namespace zorvan::server {
namespace {

// A libpq keyword value, quoted so that spaces and quotes cannot add keywords.
std::string quoted(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        // libpq reads a backslash inside quotes as an escape, so it's becomes 'it\'s'.
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

bool isKeyword(const std::string& key) {
    // Keys are written into the connect string unquoted, so only lowercase letters and underscores
    // pass.
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c)) || c == '_';
    });
}

}  // namespace

std::optional<DbTarget> parseDbUrl(const std::string& url, const std::string& dataDir,
                                   std::string& error) {
    DbTarget target;
    if (url.empty() || url.starts_with("sqlite:")) {
        std::string path = url.empty() ? dataDir + "/zorvan.db" : url.substr(7);
        if (path.starts_with("//")) path = path.substr(2);
        if (path.empty()) {
            error = "--db sqlite: wants a file path";
            return std::nullopt;
        }
        // The path goes unquoted into the connect string, where these characters would end or
        // alter the value.
        if (path.find_first_of(" '\"\\") != std::string::npos) {
            error = "the SQLite path may not hold spaces, quotes or backslashes";
            return std::nullopt;
        }
        target.connect = "db=" + path + " timeout=10";
        target.display = "sqlite:" + path;
        target.file = path;
        return target;
    }
    std::string rest;
    if (url.starts_with("postgresql://")) {
        rest = url.substr(13);
    } else if (url.starts_with("postgres://")) {
        rest = url.substr(11);
    } else {
        error = "--db wants sqlite:PATH or postgresql://USER@HOST:PORT/DATABASE";
        return std::nullopt;
    }
    target.postgres = true;
    std::string query;
    if (auto q = rest.find('?'); q != std::string::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    std::string database;
    if (auto slash = rest.find('/'); slash != std::string::npos) {
        database = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
    }
    std::string user, password;
    // The last @ separates the host, so a password may contain a bare @.
    if (auto at = rest.rfind('@'); at != std::string::npos) {
        std::string info = rest.substr(0, at);
        rest = rest.substr(at + 1);
        auto colon = info.find(':');
        user = info.substr(0, colon);
        if (colon != std::string::npos) password = info.substr(colon + 1);
    }
    std::string host = rest, port;
    if (auto colon = rest.rfind(':');
        colon != std::string::npos && rest.find(']') == std::string::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (port.empty() || !std::all_of(port.begin(), port.end(), ::isdigit)) {
            error = "--db: the port must be a number";
            return std::nullopt;
        }
    }
    auto decode = [&](std::string& field) {
        auto decoded = percentDecode(field);
        if (!decoded) return false;
        field = *decoded;
        return true;
    };
    // Decoded only after the splitting, so an escaped %40 or %2F in a password is not taken for a
    // separator.
    if (!decode(user) || !decode(password) || !decode(database) || !decode(host)) {
        error = "--db: broken %-escape";
        return std::nullopt;
    }
    std::string connect, display;
    auto add = [&](const std::string& key, const std::string& value, bool secret = false) {
        // Parts that are not given are left out, and libpq then uses its own defaults.
        if (value.empty()) return;
        connect += (connect.empty() ? "" : " ") + key + "=" + quoted(value);
        if (!secret) display += (display.empty() ? "" : " ") + key + "=" + value;
    };
    add("host", host);
    add("port", port);
    add("dbname", database);
    add("user", user);
    add("password", password, true);
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string pair = query.substr(0, amp);
        query = amp == std::string::npos ? "" : query.substr(amp + 1);
        auto eq = pair.find('=');
        std::string key = pair.substr(0, eq);
        std::optional<std::string> value =
            eq == std::string::npos ? std::nullopt : percentDecode(pair.substr(eq + 1));
        // A pair without = has no value and is refused. A password is refused here because add
        // would put it in the display text.
        if (!isKeyword(key) || !value || key == "password") {
            error = "--db: bad query parameter \"" + key + "\"";
            return std::nullopt;
        }
        add(key, *value);
    }
    target.connect = connect;
    target.display = "postgresql " + display;
    return target;
}

}  // namespace zorvan::server
