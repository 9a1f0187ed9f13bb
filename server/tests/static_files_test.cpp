#include "net/static_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zorvan::server {
namespace fs = std::filesystem;

TEST(StaticFiles, PathsStayInTheirFolder) {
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
    std::ofstream(root / "web/presets/a.json") << "{\"from\":\"web\"}";
    std::ofstream(root / "data/presets/a.json") << "{\"from\":\"data\"}";
    std::ofstream(root / "web/zorvan.html") << "<html>";
    std::ofstream(root / "secret.txt") << "secret";
    fs::create_symlink(root / "secret.txt", root / "web/leak.txt");
    StaticFiles files((root / "web").string(), (root / "data").string());
    EXPECT_EQ(files.find("/presets/a.json")->path, (root / "data/presets/a.json").string());
    EXPECT_EQ(files.find("/zorvan.html")->contentType, "text/html; charset=utf-8");
    EXPECT_FALSE(files.find("/leak.txt"));
    EXPECT_FALSE(files.find("/presets"));  // a folder
    EXPECT_FALSE(files.find("/zorvan.db"));
    fs::remove_all(root);
}

}  // namespace zorvan::server
