/*
 * Maps a request path to a regular file on disk, with its content type and ETag. StaticFiles::find
 * first cleans the path as plain text, then picks the data or web folder by its prefix, and
 * inFolder checks the result again on the real file system, where links count. The object holds
 * just the two folder names and caches no lookups, so a changed file shows at the next request.
 */
#include "net/static_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "net/url_text.h"

namespace zorvan::server {
namespace fs = std::filesystem;

namespace {

// The folders whose files the data folder may replace, for operators who
// author presets and art on their own server.
constexpr const char* kOverridable[] = {"presets/", "images/", "avatars/"};

}  // namespace

// Rebuilds the path from its accepted segments: "/images//a%20b.png" becomes "images/a b.png". The
// result never starts with a slash, which matters when it is joined to a folder.
std::optional<std::string> cleanRelativePath(const std::string& urlPath) {
    // Decoding must come before the split, so that "%2e%2e" and "%2F" are judged as ".." and "/".
    std::optional<std::string> decoded = percentDecode(urlPath);
    if (!decoded || decoded->empty() || decoded->front() != '/') return std::nullopt;
    std::string clean;
    std::size_t at = 1;
    // With a trailing slash `at` can equal the size; that round yields an empty segment and ends
    // the loop.
    while (at <= decoded->size()) {
        std::size_t slash = decoded->find('/', at);
        if (slash == std::string::npos) slash = decoded->size();
        const std::string segment = decoded->substr(at, slash - at);
        at = slash + 1;
        if (segment.empty()) continue;
        // The leading-dot test also refuses hidden names such as ".git".
        if (segment == "." || segment == ".." || segment.front() == '.') return std::nullopt;
        for (unsigned char c : segment) {
            // As unsigned char, UTF-8 bytes from 0x80 up pass; as signed values they would fall
            // below 0x20.
            if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return std::nullopt;
        }
        if (!clean.empty()) clean += '/';
        clean += segment;
    }
    // "/" alone names no file.
    if (clean.empty()) return std::nullopt;
    return clean;
}

// Only the last extension counts, so "a.tar.gz" is ".gz". Case counts too: ".PNG" is not in the
// table and falls to the generic type.
std::string contentTypeFor(const std::string& path) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".wasm", "application/wasm"},
        {".wav", "audio/wav"},
        {".mp3", "audio/mpeg"},
        {".ogg", "audio/ogg"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
        {".gz", "application/gzip"},
        {".minisig", "text/plain; charset=utf-8"},
    };
    const std::string extension = fs::path(path).extension().string();
    auto it = types.find(extension);
    return it == types.end() ? "application/octet-stream" : it->second;
}

// "updates/beta-2/App_1.0.gz" passes. In "updates/beta/x/y" the file part is "x/y", whose slash
// fileChar refuses, so deeper folders are out.
bool isReleaseFilePath(const std::string& relative) {
    constexpr std::string_view kPrefix = "updates/";
    if (!relative.starts_with(kPrefix)) return false;
    const std::string rest = relative.substr(kPrefix.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos) return false;
    const std::string channel = rest.substr(0, slash);
    const std::string file = rest.substr(slash + 1);
    if (channel.empty() || channel.size() > 64 || file.empty() || file.size() > 200 ||
        file.front() == '.') {
        return false;
    }
    const auto channelChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    };
    const auto fileChar = [&](char c) {
        return channelChar(c) || (c >= 'A' && c <= 'Z') || c == '.' || c == '_';
    };
    return std::all_of(channel.begin(), channel.end(), channelChar) &&
           std::all_of(file.begin(), file.end(), fileChar);
}

StaticFiles::StaticFiles(std::string webDir, std::string dataDir)
    : webDir_(std::move(webDir)), dataDir_(std::move(dataDir)) {}

std::optional<StaticFile> StaticFiles::inFolder(const std::string& folder,
                                                const std::string& relative) const {
    std::error_code error;
    // canonical resolves links and fails on anything that does not exist, so a missing folder or
    // file ends as nothing.
    const fs::path root = fs::canonical(folder, error);
    if (error) return std::nullopt;
    const fs::path file = fs::canonical(root / relative, error);
    if (error) return std::nullopt;
    // a link inside the folder must not lead out of it
    auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    // The comparison goes by path component, not by character: for root "/srv/web", the file
    // "/srv/web2/a" stops at "web" and is refused.
    if (rootEnd != root.end()) return std::nullopt;
    struct stat info {};
    // Folders, devices and pipes are refused; only regular files can be served.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    StaticFile found;
    found.path = file.string();
    found.contentType = contentTypeFor(found.path);
    // Size, then modification seconds and milliseconds: 1200 bytes changed at 5000 s and 250 ms
    // gives "1200-5000250", quotes included.
    found.etag = "\"" + std::to_string(info.st_size) + "-" +
                 std::to_string(static_cast<long long>(info.st_mtim.tv_sec)) +
                 std::to_string(info.st_mtim.tv_nsec / 1000000) + "\"";
    return found;
}

std::optional<StaticFile> StaticFiles::find(const std::string& urlPath) const {
    std::optional<std::string> relative = cleanRelativePath(urlPath);
    if (!relative) return std::nullopt;
    // Release paths return here either way and never fall back to the web folder.
    if (relative->starts_with("updates/")) {
        if (!isReleaseFilePath(*relative)) return std::nullopt;
        return inFolder(dataDir_, *relative);
    }
    for (const char* prefix : kOverridable) {
        if (relative->starts_with(prefix)) {
            // A file absent from the data folder is no error; the web folder's copy is tried next.
            if (auto found = inFolder(dataDir_, *relative)) return found;
            break;
        }
    }
    return inFolder(webDir_, *relative);
}

}  // namespace zorvan::server
