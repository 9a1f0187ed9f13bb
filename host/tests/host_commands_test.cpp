/*
 * Drives the page commands from message text to effect. A test's send wraps command and arguments
 * with the key in JSON, the fake shell passes that to the registered handler, and the handler's
 * reply comes back as an Answer. Effects are then read from three places: the window's call log,
 * the shell's events and exit code, and the files in the host folder. The fixture gives each test
 * a fresh set of these, and no main window exists until openMain is called.
 */
#include "app/host_commands.h"

#include <gtest/gtest.h>

#include "app/whole_file.h"
#include "fake_shell.h"
#include "temp_folder.h"

namespace zorvan::host {
namespace {

using testing::Answer;
using testing::FakeShell;
using testing::FakeWindow;
using testing::TempFolder;

constexpr const char* kPage = "zorvan://app/zorvan.html";

class HostCommandsTest : public ::testing::Test {
  protected:
    // The key and the two origins given here are what the messages are checked against; send uses
    // the same key, so its messages pass unless a test changes the page address.
    HostCommandsTest()
        : shell(temp.path()),
          folder(temp.path() / "host"),
          commands(shell, folder, updater, OriginPolicy({"zorvan://app", "https://play.example"}),
                   "key1") {
        shell.onCommand([this](const PageMessage& m, CommandReply r) { commands.handle(m, r); });
    }

    // Opens the window under the label "main", which the mode commands look for. The reference
    // stays good as long as the map keeps that entry.
    FakeWindow& openMain() {
        std::string error;
        WindowPlan plan;
        plan.label = "main";
        shell.createWindow(plan, error);
        return *shell.windows["main"];
    }

    Answer send(const std::string& command, const nlohmann::json& args = nlohmann::json::object(),
                const std::string& url = kPage) {
        nlohmann::json message = {{"key", "key1"}, {"command", command}, {"args", args}};
        return shell.send(url, message.dump());
    }

    // The order matters: shell and folder take their paths from temp, and commands is built from
    // the shell, folder and updater above it. Destruction runs the other way, so commands goes
    // first.
    TempFolder temp;
    FakeShell shell;
    HostFolder folder;
    UpdaterState updater;
    HostCommands commands;
};

TEST_F(HostCommandsTest, DisplayModeReadsThePreference) {
    // Nothing has been saved yet, so this is the default mode.
    EXPECT_EQ(send("get_display_mode").value, "fullscreen");
    EXPECT_EQ(send("boot_display_mode").value, "fullscreen");
    // Written behind the commands' back after they were built; the next answers must show it, so
    // the mode cannot be fixed at construction.
    folder.writeDisplayMode(DisplayMode::Windowed);
    EXPECT_EQ(send("get_display_mode").value, "windowed");
    EXPECT_EQ(send("boot_display_mode").value, "windowed");
}

TEST_F(HostCommandsTest, SetDisplayModeSavesAppliesAndTells) {
    FakeWindow& main = openMain();
    folder.writeWindowSize({1440, 900});
    main.fullscreen = true;
    main.maximized = true;

    Answer answer = send("set_display_mode", {{"mode", "windowed"}});
    EXPECT_EQ(answer.value, "windowed");
    EXPECT_EQ(readWholeFile(folder.path() / "display-mode.json"), R"({"mode":"windowed"})");
    // The saved size comes last, after the window has left full screen and the maximised state. It
    // is requested in logical units, with the numbers that were saved.
    EXPECT_EQ(main.calls,
              (std::vector<std::string>{"unfullscreen", "unmaximize", "logical 1440x900"}));
    ASSERT_EQ(shell.events.size(), 1u);
    EXPECT_EQ(shell.events[0].first, "fullscreen-changed");
    EXPECT_EQ(shell.events[0].second, false);

    // the same mode again: written and announced again
    send("set_display_mode", {{"mode", "windowed"}});
    EXPECT_EQ(shell.events.size(), 2u);
}

TEST_F(HostCommandsTest, ModesInOtherCaseMeanFullScreen) {
    FakeWindow& main = openMain();
    // The comparison is exact, and an unknown text is not an error: it is answered, saved and
    // applied as full screen.
    EXPECT_EQ(send("set_display_mode", {{"mode", "WINDOWED"}}).value, "fullscreen");
    EXPECT_EQ(readWholeFile(folder.path() / "display-mode.json"), R"({"mode":"fullscreen"})");
    EXPECT_TRUE(main.fullscreen);
    EXPECT_EQ(shell.events.back().second, true);
}

TEST_F(HostCommandsTest, ApplyDisplayModeChangesOnlyTheWindow) {
    FakeWindow& main = openMain();
    Answer answer = send("apply_display_mode", {{"mode", "windowed"}});
    EXPECT_EQ(answer.value, "windowed");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "display-mode.json"));
    // no saved size: windowed keeps whatever size the window has
    EXPECT_EQ(main.calls, (std::vector<std::string>{"unfullscreen", "unmaximize"}));
    // The saved preference is untouched, so this still gives the default although the window is
    // now windowed.
    EXPECT_EQ(send("get_display_mode").value, "fullscreen");
}

TEST_F(HostCommandsTest, WithoutAMainWindowModesApplyNowhereAndNothingIsSent) {
    // The mode is still saved and answered; just the window change and the event fall away.
    EXPECT_EQ(send("set_display_mode", {{"mode", "windowed"}}).value, "windowed");
    EXPECT_EQ(send("get_display_mode").value, "windowed");
    EXPECT_TRUE(shell.events.empty());
    EXPECT_EQ(send("is_fullscreen").value, false);
}

TEST_F(HostCommandsTest, ModeCommandsNeedATextMode) {
    openMain();
    // No mode, a number, null, and arguments that are a bare text in place of an object. Each must
    // fail with an error that mentions the mode, before anything is saved or sent.
    for (const nlohmann::json& args :
         {nlohmann::json::object(), nlohmann::json{{"mode", 1}}, nlohmann::json{{"mode", nullptr}},
          nlohmann::json("windowed")}) {
        for (const char* command : {"set_display_mode", "apply_display_mode"}) {
            Answer answer = send(command, args);
            EXPECT_FALSE(answer.ok) << command << " " << args;
            EXPECT_NE(answer.error.find("mode"), std::string::npos) << answer.error;
        }
    }
    EXPECT_TRUE(shell.events.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "display-mode.json"));
}

TEST_F(HostCommandsTest, IsFullscreenReportsTheLiveWindow) {
    FakeWindow& main = openMain();
    main.fullscreen = true;
    EXPECT_EQ(send("is_fullscreen").value, true);
    main.fullscreen = false;
    EXPECT_EQ(send("is_fullscreen").value, false);
    main.queriesFail = true;
    // A failed query is answered with false, not with an error. A failed command would leave value
    // null, which does not equal false, so the comparison also shows that an answer came.
    EXPECT_EQ(send("is_fullscreen").value, false);
}

TEST_F(HostCommandsTest, UpdaterCommandsWithoutAnUpdate) {
    EXPECT_EQ(
        send("update_status").value.dump(),
        R"({"state":"none","version":"","currentVersion":"","notes":"","downloaded":0,"total":0,"error":""})");
    // With nothing to fetch the command succeeds and the state stays "none".
    EXPECT_TRUE(send("update_download").ok);
    EXPECT_EQ(updater.status().state, "none");
    EXPECT_EQ(send("update_install").error, "no update available");
    // An update is now known but its package was never fetched, which gives a different error from
    // having no update.
    updater.setPendingUpdate({"1.2.0", ""});
    EXPECT_EQ(send("update_install").error, "update not downloaded");
}

TEST_F(HostCommandsTest, QuitEndsTheProgramWithoutAnswering) {
    Answer answer = send("quit_app");
    // No reply is sent, neither answer nor fail; the exit code is the only trace.
    EXPECT_FALSE(answer.answered);
    EXPECT_EQ(shell.exitCode, 0);
}

TEST_F(HostCommandsTest, RefusesStrangersAndMalformedMessages) {
    struct Case {
        const char* name;
        std::string url;
        std::string text;
    };
    // The lookalike begins with the text of an accepted origin, so a mere prefix comparison would
    // let it in. Where the text carries quit_app, a message let through by mistake would also show
    // as an exit code after the loop.
    const Case cases[] = {
        {"another origin", "https://evil.example/", R"({"key":"key1","command":"quit_app"})"},
        {"server lookalike", "https://play.example.evil.example/",
         R"({"key":"key1","command":"quit_app"})"},
        {"no page", "", R"({"key":"key1","command":"quit_app"})"},
        {"wrong key", kPage, R"({"key":"nope","command":"quit_app"})"},
        {"no key", kPage, R"({"command":"quit_app"})"},
        {"not JSON", kPage, "quit_app"},
        {"not an object", kPage, R"(["quit_app"])"},
        {"command not text", kPage, R"({"key":"key1","command":7})"},
    };
    for (const Case& c : cases) {
        Answer answer = shell.send(c.url, c.text);
        EXPECT_FALSE(answer.ok) << c.name;
        // One wording for every reason, so the page does not learn which check failed.
        EXPECT_EQ(answer.error, "command refused") << c.name;
    }
    EXPECT_FALSE(shell.exitCode);
    // Address and key are right here, so the message gets as far as the command name and the error
    // can quote it.
    EXPECT_EQ(send("make_coffee").error, "unknown command `make_coffee`");
    // the server's own pages are the program's too
    EXPECT_TRUE(send("get_display_mode", {}, "https://play.example/reset").ok);
}

}  // namespace
}  // namespace zorvan::host
