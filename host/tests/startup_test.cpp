/*
 * Runs the whole host start through runHost against a fake shell that records what it is asked
 * for. HostRun supplies the environment, a temporary folder and a one-page asset table, and
 * start() performs one run. What happens while the host is running is tested from
 * shell.afterSetup, which has to be set before start(); the outcome is read afterwards from the
 * recorded windows and registrations and from the files in the host folder. That folder lasts as
 * long as the HostRun, so a second start() sees what the first one saved.
 */
#include "app/startup.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "app/whole_file.h"
#include "fake_shell.h"
#include "temp_folder.h"

namespace zorvan::host {
namespace {

using testing::FakeShell;
using testing::FakeWindow;
using testing::TempFolder;

// One start of the host on a fake shell, with a one-page asset table.
struct HostRun {
    HostRun() : shell(temp.path()) {
        // Brotli takes the buffer's capacity in size and returns the number of bytes written in
        // it, which is why the buffer is cut to size afterwards.
        std::size_t size = BrotliEncoderMaxCompressedSize(page.size()) + 16;
        packedPage.resize(size);
        BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, page.size(),
                              reinterpret_cast<const std::uint8_t*>(page.data()), &size,
                              packedPage.data());
        packedPage.resize(size);
        // The entry points into packedPage and also gives the unpacked length. packedPage must not
        // change size after this, and since settings in turn points to the asset member, a HostRun
        // must not be copied or moved.
        asset = {"zorvan.html", packedPage.data(), packedPage.size(), page.size()};
        settings.identifier = "com.zorvan.test";
        settings.version = "0.1.0";
        settings.serverOrigin = "https://play.example";
        settings.assets = &asset;
        settings.assetCount = 1;
    }

    int start() {
        // The host sees only the variables in env; any other name reads as unset, so the machine's
        // real environment does not affect a test.
        return runHost(
            shell,
            [this](const char* name) -> std::optional<std::string> {
                auto found = env.find(name);
                if (found == env.end()) return std::nullopt;
                return found->second;
            },
            settings);
    }

    std::filesystem::path hostFolder() const { return temp.path() / "com.zorvan.test"; }

    // The command key is in the page script the window was given.
    std::string commandKey() const {
        std::smatch match;
        // Must be a reference to the stored script: match keeps iterators into the searched string
        // and is read after the search.
        const std::string& script = shell.windows.at("main")->plan.pageScript;
        EXPECT_TRUE(std::regex_search(script, match,
                                      std::regex(R"re(\(window, "zorvanHost", "(\w+)"\))re")));
        return match[1];
    }

    // Declared before shell, because members are built in this order and shell takes its path.
    TempFolder temp;
    FakeShell shell;
    std::map<std::string, std::string> env;
    std::string page = "<!DOCTYPE html>";
    std::vector<std::uint8_t> packedPage;
    EmbeddedAsset asset{};
    BuildSettings settings;
};

// GoogleTest builds a new fixture for each test, so every test begins with its own folder, shell
// and settings.
class StartupTest : public ::testing::Test, public HostRun {};

TEST_F(StartupTest, RegistersFacilitiesInOrderAndOpensTheMainWindow) {
    EXPECT_EQ(start(), 0);
    // The order counts as well as the names. 8388608 is 8 × 1024 × 1024, the stack size of 8 MiB.
    EXPECT_EQ(shell.registered,
              (std::vector<std::string>{"store", "single-instance", "thread 8388608"}));
    ASSERT_EQ(shell.windows.count("main"), 1u);
    const WindowPlan& plan = shell.windows["main"]->plan;
    EXPECT_EQ(plan.title, "ZORVAN");
    EXPECT_TRUE(plan.fullscreen);
    EXPECT_NE(plan.pageScript.find(R"(window.__SERVER_URL__ = "https://play.example";)"),
              std::string::npos);
    EXPECT_EQ(plan.webDataFolder, hostFolder() / "webview");
    EXPECT_TRUE(shell.trusted.trustsUrl("zorvan://app/zorvan.html"));
    EXPECT_TRUE(shell.trusted.trustsUrl("https://play.example/"));
    ASSERT_TRUE(shell.assets);
    EXPECT_TRUE(shell.assets->serve("/zorvan.html"));
    EXPECT_TRUE(shell.events.empty());  // nothing is announced at start-up
}

TEST_F(StartupTest, EachRunHasItsOwnCommandKey) {
    start();
    // Copied before the second start, which puts a new window under "main".
    std::string first = commandKey();
    start();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first, commandKey());
}

TEST_F(StartupTest, ASecondStartHandsOverAndEnds) {
    shell.anotherInstanceRuns = true;
    // Handing over is a normal end, so the exit code is zero although no window opens.
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(shell.windows.empty());
}

TEST_F(StartupTest, TheRunningInstanceComesForwardOnASecondStart) {
    shell.afterSetup = [this] {
        FakeWindow& main = *shell.windows["main"];
        main.minimized = true;
        shell.secondStart();
        // The window is restored before it gets the focus.
        EXPECT_EQ(main.calls, (std::vector<std::string>{"unminimize", "focus"}));
    };
    start();
}

TEST_F(StartupTest, MultiInstanceModeSkipsTheInstanceGuardAndTheSavedFiles) {
    env = {{"ZORVAN_MULTI", "1"}, {"ZORVAN_WIN_POS", "40,50"}, {"ZORVAN_TITLE", "Two"}};
    // A saved size that would be used in a normal run. The width of 1024 expected below shows that
    // it was not read.
    replaceWholeFile(hostFolder() / "window-size.json", R"({"w":1440,"h":900})");
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(shell.registered, (std::vector<std::string>{"store", "thread 8388608"}));
    const WindowPlan& plan = shell.windows["main"]->plan;
    EXPECT_FALSE(plan.fullscreen);
    EXPECT_EQ(plan.innerSize.width, 1024);
    EXPECT_EQ(plan.title, "Two");
    ASSERT_TRUE(plan.position);
    EXPECT_EQ(plan.position->y, 50);
}

TEST_F(StartupTest, ResizesFollowTheRuleAndAreSaved) {
    shell.afterSetup = [this] {
        FakeWindow& main = *shell.windows["main"];
        // The window opens in fullscreen by default, so the test leaves that mode before it
        // resizes.
        main.fullscreen = false;
        main.physical = {1600, 900};
        shell.resizeHandlers["main"](main);
        // The width stays and the height follows from it: 1600 / 1.6 = 1000, so 900 is corrected.
        EXPECT_EQ(main.calls.back(), "physical 1600x1000");
        // A size that still needs correcting is not saved. Only the second event, which finds the
        // window at 1600x1000, writes the file.
        EXPECT_FALSE(readWholeFile(hostFolder() / "window-size.json"));
        shell.resizeHandlers["main"](main);  // the correction comes back
        EXPECT_EQ(readWholeFile(hostFolder() / "window-size.json"), R"({"w":1600,"h":1000})");
    };
    start();
}

TEST_F(StartupTest, PageCommandsReachTheHost) {
    shell.afterSetup = [this] {
        // The message carries this run's key, taken from the page script as the page itself would
        // have it.
        nlohmann::json message = {{"key", commandKey()},
                                  {"command", "set_display_mode"},
                                  {"args", {{"mode", "windowed"}}}};
        EXPECT_EQ(shell.send("zorvan://app/zorvan.html", message.dump()).value, "windowed");
        EXPECT_EQ(readWholeFile(hostFolder() / "display-mode.json"), R"({"mode":"windowed"})");
    };
    start();
    // Without the handler the second run sends no command, so its mode can only come from the
    // file.
    shell.afterSetup = nullptr;
    start();  // the next start reads the choice
    EXPECT_FALSE(shell.windows["main"]->plan.fullscreen);
}

TEST_F(StartupTest, FailuresStopWithTheirMessages) {
    struct Case {
        const char* name;
        std::function<void(HostRun&)> arrange;
        // Needs to be only a part of what is written to stderr, so the text around it may change.
        const char* message;
    };
    // Each case spoils one thing in an otherwise working setup. The bad origin differs from the
    // good one only by its trailing slash, which isBareOrigin does not accept.
    const Case cases[] = {
        {"no thread", [](HostRun& t) { t.shell.threadsFail = true; },
         "unable to create thread with 8MiB stack"},
        {"bad origin", [](HostRun& t) { t.settings.serverOrigin = "https://play.example/"; },
         "the generated context failed during creation: the server origin"},
        {"no page", [](HostRun& t) { t.settings.assetCount = 0; },
         "the generated context failed during creation: the embedded assets lack zorvan.html"},
        {"no window", [](HostRun& t) { t.shell.windowsFail = true; },
         "error while running Relicor: no windows today"},
        {"no loop", [](HostRun& t) { t.shell.loopFails = true; },
         "error while running Relicor: no loop"},
    };
    for (const Case& c : cases) {
        // A new HostRun for each case keeps one failure from reaching the next; the fixture's own
        // is not started here.
        HostRun fresh;
        c.arrange(fresh);
        ::testing::internal::CaptureStderr();
        const int code = fresh.start();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(code, 0) << c.name;
        EXPECT_NE(said.find(c.message), std::string::npos) << c.name << ": " << said;
    }
}

}  // namespace
}  // namespace zorvan::host
