/*
 * These tests cover two decisions that are made from plain data, without opening a window. The
 * first turns the environment and the saved state files into a plan for the main window; the
 * second looks at the facts after a resize and answers whether to correct the size, save it or do
 * nothing. The plan tests use a real HostFolder on a temporary folder, so the saved values pass
 * through the files between writing and planning.
 */
#include "app/window_rules.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace zorvan::host {
namespace {

using testing::TempFolder;
using Kind = ResizeDecision::Kind;

TEST(MainWindow, SingleInstanceFollowsTheSavedFiles) {
    TempFolder temp;
    HostFolder folder(temp.path());
    HostEnvironment env;

    // Nothing has been saved yet, so this plan shows the defaults: full screen, with 1280 by 800
    // as the inner size, and web data kept inside the host folder.
    WindowPlan fresh = describeMainWindow(env, folder, "script");
    EXPECT_EQ(fresh.label, "main");
    EXPECT_EQ(fresh.page, "zorvan.html");
    EXPECT_EQ(fresh.title, "ZORVAN");
    EXPECT_EQ(fresh.pageScript, "script");
    EXPECT_TRUE(fresh.fullscreen);
    EXPECT_EQ(fresh.innerSize.width, 1280);
    EXPECT_EQ(fresh.innerSize.height, 800);
    EXPECT_EQ(fresh.minInnerSize.width, 1024);
    EXPECT_EQ(fresh.minInnerSize.height, 640);
    EXPECT_FALSE(fresh.position);
    EXPECT_EQ(fresh.webDataFolder, temp.path() / "webview");

    folder.writeDisplayMode(DisplayMode::Windowed);
    folder.writeWindowSize({1440, 900});
    WindowPlan saved = describeMainWindow(env, folder, "");
    EXPECT_FALSE(saved.fullscreen);
    EXPECT_EQ(saved.innerSize.width, 1440);
    EXPECT_EQ(saved.innerSize.height, 900);
}

TEST(MainWindow, MultiInstanceIgnoresTheSavedFiles) {
    TempFolder temp;
    HostFolder folder(temp.path());
    // Full screen is saved on purpose, and a missing file would mean the same, so a windowed plan
    // can come only from the multi-instance setting. The window then opens at the minimum size of
    // 1024 by 640 instead of the saved 1440 by 900.
    folder.writeDisplayMode(DisplayMode::Fullscreen);
    folder.writeWindowSize({1440, 900});
    HostEnvironment env;
    env.multiInstance = true;
    env.windowPosition = Position{-50.5, 20};
    env.webDataFolder = temp.path() / "side";

    WindowPlan plan = describeMainWindow(env, folder, "");
    EXPECT_FALSE(plan.fullscreen);
    EXPECT_EQ(plan.innerSize.width, 1024);
    EXPECT_EQ(plan.innerSize.height, 640);
    ASSERT_TRUE(plan.position);
    EXPECT_EQ(plan.position->x, -50.5);
    EXPECT_EQ(plan.webDataFolder, temp.path() / "side");
}

TEST(ResizeRule, HoldsSixteenByTenAndSavesTheTargetHeight) {
    struct Case {
        const char* name;
        WindowFacts facts;
        Kind kind;
        double width, height;
    };
    // The target height T is the width times 10/16, rounded: 1600 gives 1000, and 1601 gives
    // 1000.625, so 1001. A height within one pixel of T is saved with T in place of the measured
    // height, and a larger gap is corrected. Saved sizes are divided by the scale, so 1600 by 1000
    // at 1.25 becomes 1280 by 800. The full screen and maximised rows have heights that would
    // otherwise be corrected. In the widest row, the width times 10 no longer fits in 32 bits.
    const Case cases[] = {
        {"too short: corrected, not saved",
         {false, false, 1600, 900, 1.0},
         Kind::Correct,
         1600,
         1000},
        {"corrected size comes back: saved",
         {false, false, 1600, 1000, 1.0},
         Kind::Save,
         1600,
         1000},
        {"saved in logical pixels", {false, false, 1600, 1000, 1.25}, Kind::Save, 1280, 800},
        {"one pixel off is tolerated, T is saved",
         {false, false, 1601, 1000, 1.0},
         Kind::Save,
         1601,
         1001},
        {"two pixels off is corrected", {false, false, 1600, 1002, 1.0}, Kind::Correct, 1600, 1000},
        {"full screen: nothing", {true, false, 1920, 1080, 1.0}, Kind::Nothing, 0, 0},
        {"maximised: nothing", {false, true, 1920, 1050, 1.0}, Kind::Nothing, 0, 0},
        {"size unknown: nothing", {false, false, std::nullopt, 800, 1.0}, Kind::Nothing, 0, 0},
        {"failed state queries count as no",
         {std::nullopt, std::nullopt, 1280, 800, 1.0},
         Kind::Save,
         1280,
         800},
        {"scale unknown counts as 1",
         {false, false, 1280, 800, std::nullopt},
         Kind::Save,
         1280,
         800},
        {"scale of 0: nothing saved", {false, false, 1280, 800, 0.0}, Kind::Nothing, 0, 0},
        {"zero width: target 0 is never a correction",
         {false, false, 0, 500, 1.0},
         Kind::Save,
         0,
         0},
        {"the widest window the platform can report",
         {false, false, 4294967295u, 10, 1.0},
         Kind::Correct,
         4294967295.0,
         2684354559.0},
    };
    for (const Case& c : cases) {
        ResizeDecision decision = decideResize(c.facts);
        EXPECT_EQ(decision.kind, c.kind) << c.name;
        // A Nothing decision carries no meaningful size, so its zeros in the table are not
        // compared.
        if (c.kind != Kind::Nothing) {
            EXPECT_EQ(decision.width, c.width) << c.name;
            EXPECT_EQ(decision.height, c.height) << c.name;
        }
    }
}

}  // namespace
}  // namespace zorvan::host
