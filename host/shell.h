// The desktop shell: every platform facility the host uses, behind one
// interface. The host's own logic (app/) talks only to this; each platform
// (GTK with WebKitGTK here) provides one implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/asset_table.h"
#include "app/key_value_store.h"
#include "app/origin.h"
#include "app/window_geometry.h"
#include "app/window_plan.h"

namespace zorvan::host {

// Window operations report whether the platform carried them out; queries give
// nullopt when they fail.
class Window {
  public:
    virtual ~Window() = default;

    virtual bool setFullscreen(bool on) = 0;
    virtual bool unmaximize() = 0;
    virtual bool unminimize() = 0;
    virtual bool focus() = 0;
    virtual bool setInnerSize(Size size, Pixels unit) = 0;

    virtual std::optional<bool> isFullscreen() const = 0;
    virtual std::optional<bool> isMaximized() const = 0;
    virtual std::optional<Size> innerSize() const = 0;  // physical pixels
    virtual std::optional<double> scaleFactor() const = 0;
};

// How a command is answered. Exactly one of the two is called, at most once,
// from any thread; a command that ends the program calls neither.
struct CommandReply {
    std::function<void(const nlohmann::ordered_json& value)> answer;
    std::function<void(const std::string& error)> fail;
};

// A command as it arrived from a page: the page's address and the message text.
struct PageMessage {
    std::string pageUrl;
    std::string text;
};

enum class InstanceClaim {
    Primary,     // this process is the running instance
    HandedOver,  // another instance runs and was told to come forward; exit now
};

class Shell {
  public:
    virtual ~Shell() = default;

    // Facilities, in the order start-up registers them.
    virtual KeyValueStore& keyValueStore() = 0;
    // onSecondStart runs on the user-interface thread each time another start
    // hands over to this process.
    virtual InstanceClaim claimSingleInstance(std::function<void()> onSecondStart) = 0;

    // Runs work on a new thread with the given stack size and waits for it;
    // false when no such thread could be made.
    virtual bool runOnThreadWithStack(std::size_t stackBytes,
                                      const std::function<void()>& work) = 0;

    // The per-user roaming application-data folder (not yet joined with the
    // application's identifier).
    virtual std::filesystem::path appDataFolder() const = 0;

    // The embedded pages, served under their own scheme; only pages of
    // trusted origins get the page script and may send commands.
    virtual void serveAssets(std::shared_ptr<const AssetTable> assets, OriginPolicy trusted) = 0;
    // The handler runs on the user-interface thread; it may answer later, from any thread.
    virtual void onCommand(std::function<void(const PageMessage&, CommandReply)> handler) = 0;
    // Sends an event to every trusted page of the program; any thread.
    virtual void emit(const std::string& event, const nlohmann::ordered_json& payload) = 0;

    // Window creation and lookup; user-interface thread only.
    virtual Window* createWindow(const WindowPlan& plan, std::string& error) = 0;
    virtual Window* findWindow(const std::string& label) = 0;
    // Runs on every change of a window's inner size.
    virtual void onResized(const std::string& label, std::function<void(Window&)> handler) = 0;

    // Runs the event loop; setup runs once when it starts and may fail with a
    // message. Returns the exit code, or nullopt when the loop could not run.
    using Setup = std::function<bool(std::string& error)>;
    virtual std::optional<int> run(Setup setup, std::string& error) = 0;
    // Orderly exit: the loop ends, windows close, the web view's storage is
    // written out, then the process ends with the code.
    virtual void exit(int code) = 0;
    // The same, then the program starts again, from the program file it was
    // started from (which an installed update has replaced).
    virtual void restart() = 0;
    // Puts the program in a verified update package in place of the installed
    // one; on failure the installed program is left as it was. Any thread.
    virtual bool installUpdate(const std::vector<std::uint8_t>& package, std::string& error) = 0;
};

}  // namespace zorvan::host
