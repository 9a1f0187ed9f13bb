// A small operator-editable file read again whenever it changes on disk
// (checked by its size and modification time, which costs one stat).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zorvan::server {

class WatchedFile {
  public:
    // `locate` answers where the file is now (an operator's copy may appear
    // or go), or nothing when there is none.
    explicit WatchedFile(std::function<std::optional<std::string>()> locate)
        : locate_(std::move(locate)) {}

    // True when the text changed since the last call (a missing file reads
    // as empty).
    bool refresh();
    const std::string& text() const { return text_; }

  private:
    std::function<std::optional<std::string>()> locate_;
    std::string path_;
    long long size_ = -1;
    long long modifiedNs_ = -1;
    std::string text_;
};

}  // namespace zorvan::server
