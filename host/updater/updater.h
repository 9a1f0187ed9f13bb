// The updater's three steps, check, download and install, driven by the host
// and reported through the status record. Check and download run on threads
// of their own; the commands may arrive on any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/host_commands.h"
#include "app/update_status.h"
#include "shell.h"
#include "updater/package_fetch.h"

namespace zorvan::host::updater {

struct UpdaterConfig {
    std::string endpoint;        // the channel's latest.json
    std::string publicKey;       // the build's release key (minisign)
    std::string currentVersion;  // the running build's
    std::string platform;        // this build's key in the manifest's platforms
};

class Updater final : public UpdateActions {
  public:
    Updater(Shell& shell, UpdaterState& state, Fetcher& fetcher, UpdaterConfig config);
    // Waits for the background steps (a transfer under way is the fetcher's
    // to cancel first).
    ~Updater() override;

    // The setup step: "checking", then the check in the background.
    void startCheck();
    // From "available" only, and only once: the move to "downloading" is one
    // check-and-set, so two requests never start two downloads.
    void requestDownload() override;
    // Installs the downloaded package and restarts; answers only on failure.
    void requestInstall(CommandReply reply) override;

    // The steps themselves, on the calling thread (the tests drive these).
    void check();
    void download();
    std::string install();  // empty on success

  private:
    void spawn(void (Updater::*step)());
    void announce(const UpdateStatus& status);
    void fail(const std::string& message);

    Shell& shell_;
    UpdaterState& state_;
    Fetcher& fetcher_;
    UpdaterConfig config_;
    std::mutex tasksLock_;
    std::vector<std::thread> tasks_;
};

// Progress reports are sent at most this often.
inline constexpr int kProgressIntervalMs = 250;

}  // namespace zorvan::host::updater
