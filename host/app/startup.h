// The host's start-up, in order: facilities, the generated context on a
// large stack, the commands, then the event loop whose setup opens the window.
#pragma once

#include "app/app_context.h"
#include "app/environment.h"
#include "shell.h"

namespace zorvan::host {

inline constexpr std::size_t kContextStackBytes = 8u << 20;

namespace updater {
class Fetcher;
}

// Returns the process exit code; start-up failures are reported on stderr.
// Without a fetcher no update check runs (the status stays "none").
int runHost(Shell& shell, const EnvironmentLookup& environment, const BuildSettings& settings,
            updater::Fetcher* fetcher = nullptr);

// A fresh random key for the page script's commands.
std::string newCommandKey();

}  // namespace zorvan::host
