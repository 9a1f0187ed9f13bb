/*
 * Finds the file anew on each refresh and reloads its text only when path, size or modification
 * time differ from the last read.
 */
#include "chat/watched_file.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace zorvan::server {

bool WatchedFile::refresh() {
    const std::optional<std::string> path = locate_();
    struct stat info {};
    if (!path || ::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool changed = size_ != -1 || !text_.empty();
        path_.clear();
        // -1 marks "no file", a size no real file has, so one that appears later is read.
        size_ = modifiedNs_ = -1;
        text_.clear();
        return changed;
    }
    const long long modified =
        static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000LL + info.st_mtim.tv_nsec;
    if (*path == path_ && info.st_size == size_ && modified == modifiedNs_) return false;
    std::ifstream in(*path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    path_ = *path;
    size_ = info.st_size;
    modifiedNs_ = modified;
    // A file saved again with the same content is reported as unchanged.
    const bool changed = text.str() != text_;
    text_ = text.str();
    return changed;
}

}  // namespace zorvan::server
