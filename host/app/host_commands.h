// The commands pages send to the host, with their answers. Only the
// program's own pages, carrying the page script's key, are served.
#pragma once

#include <string>

#include "app/origin.h"
#include "app/state_files.h"
#include "app/update_status.h"
#include "shell.h"

namespace zorvan::host {

// What `update_download` and `update_install` set going; the updater.
class UpdateActions {
  public:
    virtual ~UpdateActions() = default;
    virtual void requestDownload() = 0;
    // Answers only on failure: a successful install restarts the program.
    virtual void requestInstall(CommandReply reply) = 0;
};

class HostCommands {
  public:
    HostCommands(Shell& shell, HostFolder folder, UpdaterState& updater, OriginPolicy pages,
                 std::string commandKey);

    // Without an updater (multi-instance mode) no download ever starts.
    void setUpdateActions(UpdateActions* actions) { updateActions_ = actions; }

    void handle(const PageMessage& message, CommandReply reply);

  private:
    void run(const std::string& command, const nlohmann::json& args, CommandReply& reply);

    Shell& shell_;
    HostFolder folder_;
    UpdaterState& updater_;
    OriginPolicy pages_;
    std::string commandKey_;
    UpdateActions* updateActions_ = nullptr;
};

}  // namespace zorvan::host
