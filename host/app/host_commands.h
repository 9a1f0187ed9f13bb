// The commands pages send to the host, with their answers. Only the
// program's own pages, carrying the page script's key, are served.
#pragma once

#include <string>

#include "app/origin.h"
#include "app/state_files.h"
#include "app/update_status.h"
#include "shell.h"

namespace zorvan::host {

class HostCommands {
  public:
    HostCommands(Shell& shell, HostFolder folder, UpdaterState& updater, OriginPolicy pages,
                 std::string commandKey);

    void handle(const PageMessage& message, CommandReply reply);

  private:
    void run(const std::string& command, const nlohmann::json& args, CommandReply& reply);

    Shell& shell_;
    HostFolder folder_;
    UpdaterState& updater_;
    OriginPolicy pages_;
    std::string commandKey_;
};

}  // namespace zorvan::host
