/*
 * Takes the host from its environment to an exit code. The single-instance claim comes early, so a
 * second start leaves before it builds a context or a window. The context then feeds the asset
 * scheme, the commands and the optional updater, and all of these are in place before shell.run()
 * calls the setup that opens the window. One command key is made for each run and goes both to
 * HostCommands and into the page script, so the two sides can be matched.
 */
#include "app/startup.h"

#include <iostream>
#include <random>

#include "app/display_control.h"
#include "app/host_commands.h"
#include "app/page_script.h"
#include "app/state_files.h"
#include "app/update_status.h"
#include "app/window_rules.h"
#include "updater/release_manifest.h"
#include "updater/updater.h"

namespace zorvan::host {
namespace {

int stop(const std::string& message) {
    // Returns 1 so that a caller can report and leave in one statement.
    std::cerr << message << "\n";
    return 1;
}

}  // namespace

std::string newCommandKey() {
    std::random_device source;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    // Each draw keeps its low four bits as one hex digit: 0x2b & 15 is 11, which gives 'b'. 32
    // digits make 128 bits.
    for (int i = 0; i < 32; ++i) key += kHex[source() & 15];
    return key;
}

int runHost(Shell& shell, const EnvironmentLookup& environment, const BuildSettings& settings,
            updater::Fetcher* fetcher) {
    const HostEnvironment env = readHostEnvironment(environment);

    // facilities in order: the key-value store, the instance guard; exit,
    // restart and the asset scheme are the shell's own
    shell.keyValueStore();
    if (!env.multiInstance) {
        InstanceClaim claim =
            shell.claimSingleInstance([&shell] { bringMainWindowForward(shell); });
        if (claim == InstanceClaim::HandedOver) return 0;
    }
    // Declared before updates, which refers to it, so it is destroyed after it.
    UpdaterState updater;
    BuildSettings effective = settings;
    if (env.serverOrigin) effective.serverOrigin = *env.serverOrigin;

    // The optional is filled on the other thread and stays empty if no context was produced; the
    // variant holds either the context or an error text.
    std::optional<std::variant<AppContext, std::string>> made;
    if (!shell.runOnThreadWithStack(kContextStackBytes,
                                    [&] { made = createAppContext(effective); })) {
        return stop("unable to create thread with 8MiB stack");
    }
    if (!made || std::holds_alternative<std::string>(*made)) {
        return stop("the generated context failed during creation: " +
                    (made ? std::get<std::string>(*made) : std::string("no result")));
    }
    const AppContext context = std::get<AppContext>(std::move(*made));

    const HostFolder folder(shell.appDataFolder() / context.identifier);
    const std::string commandKey = newCommandKey();
    shell.serveAssets(context.assets, context.pagePolicy);
    HostCommands commands(shell, folder, updater, context.pagePolicy, commandKey);
    // multi-instance mode runs no check: the status stays "none"
    std::optional<updater::Updater> updates;
    if (fetcher != nullptr && !env.multiInstance) {
        updates.emplace(shell, updater, *fetcher,
                        updater::UpdaterConfig{context.updateEndpoint, context.updaterPublicKey,
                                               context.version, updater::kThisPlatform});
        commands.setUpdateActions(&*updates);
    }
    shell.onCommand([&commands](const PageMessage& message, CommandReply reply) {
        commands.handle(message, reply);
    });

    // Captures locals by reference, which works because it is called inside shell.run(), while
    // they are all alive.
    auto setup = [&](std::string& error) {
        PageScriptInputs script;
        script.serverOrigin = context.serverOrigin;
        script.version = context.version;
        script.autoLoginToken = env.autoLoginToken;
        script.trustedOrigins = context.pagePolicy.trustedOrigins();
        script.bridgeSource = desktopBridgeSource();
        script.commandKey = commandKey;
        const WindowPlan plan = describeMainWindow(env, folder, composePageScript(script));
        if (shell.createWindow(plan, error) == nullptr) return false;
        // Needs the window to exist already, because the shell looks it up by label.
        shell.onResized(kMainWindowLabel,
                        [&folder](Window& window) { followResizeRule(window, folder); });
        // Started last, so a failed window creation leaves no check running.
        if (updates) updates->startCheck();
        return true;
    };
    std::string error;
    std::optional<int> code = shell.run(setup, error);
    if (fetcher != nullptr) fetcher->cancel();  // the updater's threads end with the loop
    if (!code) return stop("error while running Relicor: " + error);
    return *code;
}

}  // namespace zorvan::host
