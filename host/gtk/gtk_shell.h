// The shell on Linux: GTK 3 windows holding WebKitGTK web views.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtk/single_instance.h"
#include "gtk/test_control.h"
#include "gtk/web_window.h"
#include "shell.h"

namespace zorvan::host::gtk {

struct ShellOptions {
    // Off unless asked for: the test control takes over stdin and writes its own lines to stdout.
    bool testControl = false;
};

// The constructor is private, so a shell comes from create(), which can report a failed start as
// text. GTK and WebKit callbacks receive the shell as a raw pointer and channels_ stores that
// pointer too, so the object has to stay at one address while they can still fire. It can be
// neither copied nor moved.
class GtkShell final : public Shell {
  public:
    // nullptr (with the reason) when GTK cannot start, e.g. without a display.
    static std::unique_ptr<GtkShell> create(int argc, char** argv, std::string identifier,
                                            ShellOptions options, std::string& error);
    ~GtkShell() override;

    KeyValueStore& keyValueStore() override;
    InstanceClaim claimSingleInstance(std::function<void()> onSecondStart) override;
    bool runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work) override;
    std::filesystem::path appDataFolder() const override;

    void serveAssets(std::shared_ptr<const AssetTable> assets, OriginPolicy trusted) override;
    void onCommand(std::function<void(const PageMessage&, CommandReply)> handler) override;
    void emit(const std::string& event, const nlohmann::ordered_json& payload) override;

    Window* createWindow(const WindowPlan& plan, std::string& error) override;
    Window* findWindow(const std::string& label) override;
    void onResized(const std::string& label, std::function<void(Window&)> handler) override;

    std::optional<int> run(Setup setup, std::string& error) override;
    void exit(int code) override;
    void restart() override;
    bool installUpdate(const std::vector<std::uint8_t>& package, std::string& error) override;

  private:
    GtkShell(std::vector<std::string> argv, std::string identifier, ShellOptions options);

    std::filesystem::path hostFolder() const;
    WebKitWebContext* webContextFor(const std::filesystem::path& dataFolder);
    WebKitUserContentManager* pageContent(const WindowPlan& plan);
    WebWindow* window(const std::string& label);
    void deliverEvent(const std::string& script);
    void askPageBeforeClosing(WebWindow& window);
    // Static because GLib calls it through a plain C function pointer; the shell travels in self.
    static void onCloseAnswer(GObject* view, GAsyncResult* result, gpointer self);
    void closeEverything();
    void relaunch() const;

    static gboolean onCommandMessage(WebKitUserContentManager* manager, JSCValue* message,
                                     WebKitScriptMessageReply* reply, gpointer binding);
    static void onAssetRequest(WebKitURISchemeRequest* request, gpointer self);

    std::vector<std::string> argv_;
    // the program file this process started from: the one an update replaces
    // and a restart runs
    std::filesystem::path program_;
    std::string identifier_;
    ShellOptions options_;
    std::unique_ptr<KeyValueStore> store_;
    // Holding this keeps the instance name taken. Resetting it closes the listening socket, after
    // which another start can claim the name.
    std::unique_ptr<SingleInstance> instance_;
    // Starts as an empty table, not a null pointer, so a lookup before serveAssets() finds no
    // entry instead of dereferencing null.
    std::shared_ptr<const AssetTable> assets_ = std::make_shared<AssetTable>();
    OriginPolicy trusted_;
    std::function<void(const PageMessage&, CommandReply)> commandHandler_;
    WebKitWebContext* webContext_ = nullptr;
    // Windows are held by pointer because a WebWindow registers its own address with GTK signals
    // and must not move.
    std::map<std::string, std::unique_ptr<WebWindow>> windows_;
    // the command channel of each window knows its window by label
    std::vector<std::unique_ptr<std::pair<GtkShell*, std::string>>> channels_;
    // Building the object is what switches the hooks on, as its constructor starts watching stdin;
    // null means no test control.
    std::unique_ptr<TestControl> testControl_;
    std::vector<unsigned> signalWatches_;
    // Empty means no exit code has been set, which keeps that state apart from an exit with code
    // 0.
    std::optional<int> exitCode_;
    bool restartRequested_ = false;
    bool running_ = false;
    bool closeAsked_ = false;  // the page has not answered a close request yet
};

}  // namespace zorvan::host::gtk
