/*
 * Checks how a requested path becomes a file on disk. The first test looks at the text of the path
 * alone; the others build a web and a data folder under the temp directory and ask StaticFiles for
 * files in them. Data copies win over web copies, while paths under updates are answered from the
 * data folder only. Each of those tests deletes its tree at the start and at the end.
 */
#include "net/static_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zorvan::server {
namespace fs = std::filesystem;

TEST(StaticFiles, PathsStayInTheirFolder) {
    // Several entries hide the same step upwards behind escapes: %2e is a dot, %2f a slash and %5c
    // a backslash. They are refused only if the rules look at the decoded text. The rest cover a
    // hidden name, a NUL byte, a broken escape and a missing leading slash.
    const std::vector<std::string> refused = {"/../etc/passwd",
                                              "/presets/../../etc/passwd",
                                              "/%2e%2e/etc/passwd",
                                              "/presets/%2e%2e%2f%2e%2e%2fetc/passwd",
                                              "/presets/..%5c..%5cetc",
                                              "/.git/config",
                                              "/presets/a%00b",
                                              "/%zz",
                                              "relative"};
    for (const std::string& path : refused) EXPECT_FALSE(cleanRelativePath(path)) << path;
    EXPECT_EQ(cleanRelativePath("/presets//board-config.json").value_or(""),
              "presets/board-config.json");
}

TEST(StaticFiles, DataCopiesComeFirstAndLinksCannotLeave) {
    const fs::path root =
        fs::temp_directory_path() / ("zorvan-static-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "web/presets");
    fs::create_directories(root / "data/presets");
    // Each temporary stream closes at the end of its statement, so the contents are on disk before
    // find() looks.
    std::ofstream(root / "web/presets/a.json") << "{\"from\":\"web\"}";
    std::ofstream(root / "data/presets/a.json") << "{\"from\":\"data\"}";
    std::ofstream(root / "web/zorvan.html") << "<html>";
    std::ofstream(root / "secret.txt") << "secret";
    // The link's own name is harmless and it lies inside web, so the refusal below has to come
    // from where it points.
    fs::create_symlink(root / "secret.txt", root / "web/leak.txt");
    StaticFiles files((root / "web").string(), (root / "data").string());
    EXPECT_EQ(files.find("/presets/a.json")->path, (root / "data/presets/a.json").string());
    EXPECT_EQ(files.find("/zorvan.html")->contentType, "text/html; charset=utf-8");
    EXPECT_FALSE(files.find("/leak.txt"));
    EXPECT_FALSE(files.find("/presets"));  // a folder
    EXPECT_FALSE(files.find("/zorvan.db"));
    fs::remove_all(root);
}

TEST(StaticFiles, ReleasesComeFromTheDataFolderUnderTheirChannel) {
    // The process id keeps test runs going on at the same time out of each other's folders, and
    // the prefix differs from that of the test above.
    const fs::path root =
        fs::temp_directory_path() / ("zorvan-releases-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "web/updates/live");
    fs::create_directories(root / "data/updates/live");
    fs::create_directories(root / "data/updates/beta-2");
    std::ofstream(root / "data/updates/live/latest.json") << "{}";
    std::ofstream(root / "data/updates/live/zorvan-1.2.0.tar.gz") << "package";
    std::ofstream(root / "data/updates/beta-2/latest.json") << "{}";
    std::ofstream(root / "web/updates/live/web-only.json") << "{}";
    // From data/updates/live, two steps up lead to data, so ../../secret.txt names this existing
    // file. The refusals below therefore can't be put down to a missing file.
    std::ofstream(root / "data/secret.txt") << "secret";
    StaticFiles files((root / "web").string(), (root / "data").string());

    EXPECT_EQ(files.find("/updates/live/latest.json")->contentType, "application/json");
    EXPECT_EQ(files.find("/updates/live/zorvan-1.2.0.tar.gz")->path,
              (root / "data/updates/live/zorvan-1.2.0.tar.gz").string());
    EXPECT_TRUE(files.find("/updates/beta-2/latest.json"));
    const std::vector<std::string> refused = {
        "/updates/live/web-only.json",         // releases never come from the page folder
        "/updates/Live/latest.json",           // channel names are lower case
        "/updates/li_ve/latest.json",          // and [a-z0-9-] only
        "/updates/live/../../secret.txt",      // no way up
        "/updates/live/..%2f..%2fsecret.txt",  // however spelt
        "/updates/live%2f..%2f..%2fsecret.txt",
        "/updates/live/sub/latest.json",  // no folders below the channel
        "/updates/latest.json",           // no channel
        "/updates/live/.hidden",          // no hidden files
        "/updates/live/a%20b.json",       // names are plain
    };
    for (const std::string& path : refused) EXPECT_FALSE(files.find(path)) << path;
    // Takes the path without its leading slash, the form cleanRelativePath returns.
    EXPECT_TRUE(isReleaseFilePath("updates/live/latest.json"));
    EXPECT_FALSE(isReleaseFilePath("updates/live/"));
    fs::remove_all(root);
}

}  // namespace zorvan::server
