// Files of the game page and its assets. A request path maps into one folder
// (the data folder's copy first, for presets and art) and never outside it.
// Releases for the desktop program are served from the data folder alone:
// /updates/<channel>/<file>.
#pragma once

#include <optional>
#include <string>

namespace zorvan::server {

struct StaticFile {
    std::string path;  // the file on disk
    std::string contentType;
    std::string etag;
};

class StaticFiles {
  public:
    StaticFiles(std::string webDir, std::string dataDir);

    // `urlPath` is the request path, still percent-encoded.
    std::optional<StaticFile> find(const std::string& urlPath) const;

  private:
    std::optional<StaticFile> inFolder(const std::string& folder,
                                       const std::string& relative) const;
    std::string webDir_, dataDir_;
};

// The decoded path split into clean segments, or nothing when it tries to
// leave its folder or holds characters no asset name has.
std::optional<std::string> cleanRelativePath(const std::string& urlPath);
std::string contentTypeFor(const std::string& path);
// "updates/<channel>/<file>" with a channel of [a-z0-9-] and a plain file
// name; anything else under updates/ is not a release file.
bool isReleaseFilePath(const std::string& relative);

}  // namespace zorvan::server
