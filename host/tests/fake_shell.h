// A shell that records what the host asks of it, for the platform-free tests.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell.h"

namespace zorvan::host::testing {

// Commands change the plain fields and log themselves in calls, in order; queries read the fields
// back. A test can set the fields directly to prepare a state without adding to the log.
struct FakeWindow : Window {
    WindowPlan plan;
    bool fullscreen = false;
    bool maximized = false;
    bool minimized = false;
    bool focused = false;
    Size physical{1280, 800};
    double scale = 1;
    // Makes the four queries return nullopt; the commands go on succeeding.
    bool queriesFail = false;
    std::vector<std::string> calls;

    bool setFullscreen(bool on) override {
        calls.push_back(on ? "fullscreen" : "unfullscreen");
        fullscreen = on;
        return true;
    }
    bool unmaximize() override {
        calls.push_back("unmaximize");
        maximized = false;
        return true;
    }
    bool unminimize() override {
        calls.push_back("unminimize");
        minimized = false;
        return true;
    }
    bool focus() override {
        calls.push_back("focus");
        focused = true;
        return true;
    }
    bool setInnerSize(Size size, Pixels unit) override {
        // Logs the size as requested, cut to whole numbers, before any scaling.
        calls.push_back(std::string(unit == Pixels::Logical ? "logical " : "physical ") +
                        std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
        // Stores physical pixels, the unit innerSize reports. At scale 2, a logical 1440x900 is
        // kept as 2880x1800, while a physical size is kept as given.
        physical = unit == Pixels::Logical ? Size{size.width * scale, size.height * scale} : size;
        return true;
    }
    std::optional<bool> isFullscreen() const override {
        if (queriesFail) return std::nullopt;
        return fullscreen;
    }
    std::optional<bool> isMaximized() const override {
        if (queriesFail) return std::nullopt;
        return maximized;
    }
    std::optional<Size> innerSize() const override {
        if (queriesFail) return std::nullopt;
        return physical;
    }
    std::optional<double> scaleFactor() const override {
        if (queriesFail) return std::nullopt;
        return scale;
    }
};

// The outcome of one command. With answered false no reply came at all, which differs from a
// failure, where answered is true, ok is false and error holds the text.
struct Answer {
    bool ok = false;
    nlohmann::ordered_json value;
    std::string error;
    bool answered = false;
};

// Registrations are kept in public members so that a test can inspect them or call the stored
// handlers itself. The failure switches are read at the time of each call and can be flipped
// between calls.
class FakeShell : public Shell {
  public:
    // The store's path is built from the member appData_, because the parameter has already been
    // moved from.
    explicit FakeShell(std::filesystem::path appData)
        : appData_(std::move(appData)), store_(appData_ / "store.json") {}

    // what the host did
    std::vector<std::string> registered;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> events;
    // Stays empty until exit or restart is called, so a test can tell an exit with 0 from no exit.
    std::optional<int> exitCode;
    std::function<void()> secondStart;
    std::function<void(const PageMessage&, CommandReply)> commandHandler;
    std::shared_ptr<const AssetTable> assets;
    OriginPolicy trusted;
    std::map<std::string, std::unique_ptr<FakeWindow>> windows;
    // One handler per label, where a later registration replaces the earlier one. Changing a fake
    // window's size does not run it.
    std::map<std::string, std::function<void(Window&)>> resizeHandlers;

    // how the platform behaves
    bool anotherInstanceRuns = false;
    bool threadsFail = false;
    bool windowsFail = false;
    bool loopFails = false;

    KeyValueStore& keyValueStore() override {
        registered.push_back("store");
        return store_;
    }
    InstanceClaim claimSingleInstance(std::function<void()> onSecondStart) override {
        registered.push_back("single-instance");
        // Kept whichever claim is returned, so a test can play a second start by calling it.
        secondStart = std::move(onSecondStart);
        return anotherInstanceRuns ? InstanceClaim::HandedOver : InstanceClaim::Primary;
    }
    // Runs the work on the calling thread, before returning; the stack size is only noted in the
    // log. When threadsFail is set the work is not run at all.
    bool runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work) override {
        registered.push_back("thread " + std::to_string(stackBytes));
        if (threadsFail) return false;
        work();
        return true;
    }
    std::filesystem::path appDataFolder() const override { return appData_; }
    void serveAssets(std::shared_ptr<const AssetTable> table, OriginPolicy pages) override {
        assets = std::move(table);
        trusted = std::move(pages);
    }
    void onCommand(std::function<void(const PageMessage&, CommandReply)> handler) override {
        commandHandler = std::move(handler);
    }
    void emit(const std::string& event, const nlohmann::ordered_json& payload) override {
        // Covers the append only; events itself is a plain public vector.
        std::lock_guard<std::mutex> hold(eventsLock);  // the updater emits from its threads
        events.emplace_back(event, payload);
    }
    Window* createWindow(const WindowPlan& plan, std::string& error) override {
        if (windowsFail) {
            error = "no windows today";
            return nullptr;
        }
        auto window = std::make_unique<FakeWindow>();
        window->plan = plan;
        // Full screen is the one state taken over from the plan; the other fields keep their
        // defaults, and the plan itself stays readable in the window.
        window->fullscreen = plan.fullscreen;
        // Taken before the move empties window. The map owns the object, so the pointer holds
        // until the entry is replaced, which a second creation under the same label does.
        FakeWindow* made = window.get();
        windows[plan.label] = std::move(window);
        return made;
    }
    Window* findWindow(const std::string& label) override {
        auto found = windows.find(label);
        return found == windows.end() ? nullptr : found->second.get();
    }
    void onResized(const std::string& label, std::function<void(Window&)> handler) override {
        resizeHandlers[label] = std::move(handler);
    }
    // Goes through the loop's stages in one pass: a failed loop returns before setup, a failed
    // setup returns with the message setup wrote, and otherwise afterSetup stands in for
    // everything that happens while the loop runs.
    std::optional<int> run(Setup setup, std::string& error) override {
        if (loopFails) {
            error = "no loop";
            return std::nullopt;
        }
        if (!setup(error)) return std::nullopt;
        if (afterSetup) afterSetup();
        // Without a recorded exit the loop counts as ended with 0.
        return exitCode.value_or(0);
    }
    // Only records the code and returns, so code after the call still runs in a test.
    void exit(int code) override { exitCode = code; }
    void restart() override {
        // Sets the same code as a plain exit with 0; the restarts counter tells the two apart.
        exitCode = 0;
        ++restarts;
    }
    bool installUpdate(const std::vector<std::uint8_t>& package, std::string& error) override {
        if (installFails) {
            error = "the disk is full";
            return false;
        }
        // Reached only on success, so a refused package leaves no trace in the list.
        installed.push_back(package);
        return true;
    }

    // the updater's installs and restarts
    std::vector<std::vector<std::uint8_t>> installed;
    bool installFails = false;
    int restarts = 0;
    std::mutex eventsLock;

    // runs inside the event loop, after the setup step
    std::function<void()> afterSetup;

    // Sends a command as a page would and returns the answer.
    Answer send(const std::string& url, const std::string& text) {
        // Both callbacks refer to this local, so the handler has to reply before it returns. It
        // also has to be registered first, since calling an empty std::function throws.
        Answer answer;
        CommandReply reply;
        reply.answer = [&answer](const nlohmann::ordered_json& value) {
            answer.ok = true;
            answer.answered = true;
            answer.value = value;
        };
        reply.fail = [&answer](const std::string& error) {
            answer.answered = true;
            answer.error = error;
        };
        commandHandler(PageMessage{url, text}, reply);
        return answer;
    }

  private:
    // Declared before store_ because members are initialised in this order and the store's path is
    // derived from it.
    std::filesystem::path appData_;
    KeyValueStore store_;
};

}  // namespace zorvan::host::testing
