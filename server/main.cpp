// zorvan-server: the game server, and its operator commands.
#include <curl/curl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "accounts/account_rules.h"
#include "accounts/mailer.h"
#include "accounts/passwords.h"
#include "log.h"
#include "net/listener.h"
#include "options.h"
#include "store/store.h"

// The process environment as POSIX provides it: an array of NAME=value strings ended by a null
// pointer.
extern char** environ;

namespace {

using namespace zorvan::server;

// Splits at the first equals sign, so a value may contain more of them: A=b=c gives A the value
// b=c. Entries without one are skipped, and for a repeated name the first entry stays, since
// emplace does not overwrite.
std::map<std::string, std::string> environment() {
    std::map<std::string, std::string> values;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text(*entry);
        auto eq = text.find('=');
        if (eq != std::string::npos) values.emplace(text.substr(0, eq), text.substr(eq + 1));
    }
    return values;
}

// Thousands of sockets need thousands of descriptors.
void raiseDescriptorLimit() {
    rlimit limit{};
    // Lifts the soft limit to the hard one, which needs no privilege. If either call fails, the
    // server carries on with the limit it has.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Prepares the data folder, then opens the database. Each failure handled here is logged before
// null is returned, so callers only need to choose an exit code.
std::unique_ptr<Store> openStore(const ServerOptions& options, int connections = 2) {
    std::error_code error;
    // A folder that already exists is not an error here, so restarts pass through.
    std::filesystem::create_directories(options.dataDir, error);
    if (error) {
        logLine("server",
                "cannot create the data folder " + options.dataDir + ": " + error.message());
        return nullptr;
    }
    ::chmod(options.dataDir.c_str(), 0700);
    std::string problem;
    std::optional<DbTarget> target = parseDbUrl(options.dbUrl, options.dataDir, problem);
    if (!target) {
        logLine("server", problem);
        return nullptr;
    }
    try {
        // Only StoreError is turned into null; any other exception leaves this function.
        auto store = Store::open(*target, connections);
        logLine("server", "database " + target->display + " at schema " +
                              std::to_string(store->schemaVersion()));
        return store;
    } catch (const StoreError& e) {
        logLine("server", "cannot open the database " + target->display + ": " + e.what());
        return nullptr;
    }
}

// zorvan-server admin grant NAME admin|super|none [--data DIR] [--db URL]
int adminCommand(std::vector<std::string> args) {
    // args[0] is the word admin itself, so the name is args[2], the role args[3], and options
    // start at args[4]. Exit code 2 means a wrong command line, 1 a failure while carrying it out.
    if (args.size() < 4 || args[1] != "grant") {
        std::cerr << usageText();
        return 2;
    }
    const std::string name = lowerAscii(args[2]);
    const std::string roleText = args[3];
    if (roleText != "admin" && roleText != "super" && roleText != "none") {
        std::cerr << "the role is admin, super or none\n";
        return 2;
    }
    // Goes through the same parser and environment as the server start, so both resolve the data
    // folder and database alike.
    ParsedCommandLine parsed =
        parseCommandLine(std::vector<std::string>(args.begin() + 4, args.end()), environment());
    if (!parsed.options) {
        std::cerr << "zorvan-server: " << parsed.error << "\n";
        return 2;
    }
    std::unique_ptr<Store> store = openStore(*parsed.options);
    if (!store) return 1;
    // The text was checked above, so the last branch can only mean none.
    const StaffRole role = roleText == "super"   ? StaffRole::super
                           : roleText == "admin" ? StaffRole::admin
                                                 : StaffRole::none;
    if (!store->setStaffRole(name, role)) {
        std::cerr << "no account is called \"" << name << "\"\n";
        return 1;
    }
    std::cout << name << " is now " << roleText << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Without this, writing to a connection the other end has closed could kill the whole process;
    // now the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    // Done before anything else starts threads, because curl's global set-up is not guaranteed to
    // be thread-safe in every build.
    if (!initialiseCrypto() || curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::cerr << "zorvan-server: cannot start the crypto or mail libraries\n";
        return 1;
    }
    if (!args.empty() && args[0] == "admin") return adminCommand(args);
    ParsedCommandLine parsed = parseCommandLine(args, environment());
    // Tested before the missing options below, so a request for help exits with 0 and prints to
    // standard output.
    if (parsed.help) {
        std::cout << usageText();
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "zorvan-server: " << parsed.error << "\n" << usageText();
        return 2;
    }
    ServerOptions options = *parsed.options;
    // Set before the server runs, and before the cost is reported in the log below.
    usePasswordCost(options.passwordCost);
    raiseDescriptorLimit();
    // hardware_concurrency may return 0 when the count is unknown. The plan also sets how many
    // database connections the store opens.
    ThreadPlan plan = threadPlan(std::thread::hardware_concurrency(), options.hashQueue);
    plan.hashPerAddress = options.hashesPerAddress;
    std::unique_ptr<Store> store = openStore(options, plan.connections);
    if (!store) return 1;
    logLine("server", std::string("passwords: ") + passwordCostText() + "; email verification " +
                          (options.requireVerification ? "required" : "off") + "; mail " +
                          (options.smtpUrl.empty() ? "to the outbox" : "through the relay"));
    if (options.passwordCost == PasswordCost::Minimum) {
        logLine("server",
                "warning: password hashes are made at the minimum cost, far below the "
                "interactive cost; --password-cost minimum is for tests only");
    }
    int code;
    {
        // The inner block destroys the mailer before curl_global_cleanup runs. The store is
        // declared further out, so it outlives both the mailer and the server run that borrows it.
        Mailer mailer(options.smtpUrl, options.mailFrom, options.dataDir + "/outbox");
        code = runServer(options, *store, mailer, plan);
    }
    curl_global_cleanup();
    return code;
}
