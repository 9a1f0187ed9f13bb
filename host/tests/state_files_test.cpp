/*
 * These tests pin down how the two small state files are read and written. The parser tests feed
 * literal text to the functions directly, while the later ones go through HostFolder on a real
 * temporary folder, so that path building, folder creation and file errors are covered too.
 * Unusable input has the same outcome in both groups: the display mode falls back to Fullscreen
 * and the window size to no value, with no error for the caller to handle.
 */
#include "app/state_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/whole_file.h"
#include "temp_folder.h"

namespace zorvan::host {
namespace {

using testing::TempFolder;

TEST(DisplayMode, OnlyExactlyWindowedIsWindowed) {
    // The near misses matter most here: a capital letter or one trailing space is enough to lose
    // Windowed, so matching neither folds case nor trims.
    const std::pair<const char*, DisplayMode> cases[] = {
        {"windowed", DisplayMode::Windowed},   {"fullscreen", DisplayMode::Fullscreen},
        {"Windowed", DisplayMode::Fullscreen}, {"WINDOWED", DisplayMode::Fullscreen},
        {"", DisplayMode::Fullscreen},         {"windowed ", DisplayMode::Fullscreen},
        {"anything", DisplayMode::Fullscreen},
    };
    for (const auto& [text, mode] : cases) EXPECT_EQ(normaliseDisplayMode(text), mode) << text;
}

TEST(StateFiles, DisplayModeFileYieldsWindowedOnlyForTheExactMember) {
    // Spacing and extra members are accepted, but the text must be a complete JSON object whose
    // "mode" is a string. The last row is not even valid UTF-8 and must still give Fullscreen
    // instead of throwing.
    const std::pair<const char*, DisplayMode> cases[] = {
        {R"({"mode":"windowed"})", DisplayMode::Windowed},
        {R"( { "mode" : "windowed", "other": 1 } )", DisplayMode::Windowed},
        {R"({"mode":"fullscreen"})", DisplayMode::Fullscreen},
        {R"({"mode":"Windowed"})", DisplayMode::Fullscreen},
        {R"({"mode":true})", DisplayMode::Fullscreen},
        {R"({"mode":null})", DisplayMode::Fullscreen},
        {R"(["windowed"])", DisplayMode::Fullscreen},
        {R"("windowed")", DisplayMode::Fullscreen},
        {R"({"mode":"windowed")", DisplayMode::Fullscreen},  // cut short
        {"", DisplayMode::Fullscreen},
        {"\xff\xfe garbage", DisplayMode::Fullscreen},
    };
    for (const auto& [text, mode] : cases) EXPECT_EQ(parseDisplayModeFile(text), mode) << text;
}

// Both sides are needed, and each is held to its own minimum: 1024 by 640 passes exactly, while a
// width of 1000 or a height of 639 rejects the whole size instead of clamping it. Fractions
// survive parsing; rounding belongs to writing.
TEST(StateFiles, WindowSizeFileNeedsTwoFiniteSidesWithinBounds) {
    struct Case {
        const char* text;
        std::optional<Size> expected;
    };
    const Case cases[] = {
        {R"({"w":1280,"h":800})", Size{1280, 800}},
        {R"({"h":640,"w":1024})", Size{1024, 640}},
        {R"({"w":1500.4,"h":937.5})", Size{1500.4, 937.5}},
        {R"({"w":1000,"h":700})", std::nullopt},  // narrower than the minimum
        {R"({"w":1280,"h":639})", std::nullopt},
        {R"({"w":"1280","h":800})", std::nullopt},
        {R"({"w":1280})", std::nullopt},
        {R"({"w":1e300,"h":800})", std::nullopt},  // no display is that wide
        {R"({"w":-1280,"h":-800})", std::nullopt},
        {R"([1280,800])", std::nullopt},
        {"{\"w\":1280,\"h\":", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<Size> got = parseWindowSizeFile(c.text);
        // ASSERT leaves the test on a mismatch, so the dereferences below run with both optionals
        // filled.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->width, c.expected->width) << c.text;
            EXPECT_EQ(got->height, c.expected->height) << c.text;
        }
    }
}

TEST(StateFiles, MissingFilesGiveTheDefaults) {
    TempFolder temp;
    // The folder itself does not exist here, so reading has to cope with more than a missing file.
    HostFolder folder(temp.path() / "not-yet");
    EXPECT_EQ(folder.readDisplayMode(), DisplayMode::Fullscreen);
    EXPECT_FALSE(folder.readWindowSize());
}

TEST(StateFiles, WritesOneCompactLineAndCreatesTheFolder) {
    TempFolder temp;
    // Two levels are missing, so the first write has to create the parents as well. The size is
    // rounded to whole numbers on the way out: 1500.6 becomes 1501 and 937.4 becomes 937.
    HostFolder folder(temp.path() / "deep" / "com.zorvan.desktop");
    folder.writeDisplayMode(DisplayMode::Windowed);
    folder.writeWindowSize({1500.6, 937.4});
    EXPECT_EQ(readWholeFile(folder.path() / "display-mode.json"), R"({"mode":"windowed"})");
    EXPECT_EQ(readWholeFile(folder.path() / "window-size.json"), R"({"w":1501,"h":937})");
    EXPECT_EQ(folder.readDisplayMode(), DisplayMode::Windowed);
    ASSERT_TRUE(folder.readWindowSize());
    EXPECT_EQ(folder.readWindowSize()->width, 1501);

    // A second write replaces the earlier content instead of adding to it.
    folder.writeDisplayMode(DisplayMode::Fullscreen);
    EXPECT_EQ(readWholeFile(folder.path() / "display-mode.json"), R"({"mode":"fullscreen"})");
}

TEST(StateFiles, UnwritableFolderIsIgnoredQuietly) {
    TempFolder temp;
    // the host folder's place is taken by a file: nothing can be written
    std::ofstream(temp.path() / "blocked") << "x";
    HostFolder folder(temp.path() / "blocked");
    // Neither write may throw or end the test; the reads below then find nothing and give the
    // defaults.
    folder.writeDisplayMode(DisplayMode::Windowed);
    folder.writeWindowSize({1280, 800});
    EXPECT_EQ(folder.readDisplayMode(), DisplayMode::Fullscreen);
    EXPECT_FALSE(folder.readWindowSize());
}

TEST(StateFiles, AFolderWhereAFileShouldBeReadsAsMissing) {
    TempFolder temp;
    HostFolder folder(temp.path());
    // The name exists but holds no readable text, so a check for existence alone would not be
    // enough to reach the default.
    std::filesystem::create_directories(temp.path() / "display-mode.json");
    EXPECT_EQ(folder.readDisplayMode(), DisplayMode::Fullscreen);
}

}  // namespace
}  // namespace zorvan::host
