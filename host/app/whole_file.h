// Reading and replacing small files whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zorvan::host {

std::optional<std::string> readWholeFile(const std::filesystem::path& file);

// Creates the folder when missing, writes beside the file and renames over it,
// so a crash mid-write never leaves half a file. False on any failure.
bool replaceWholeFile(const std::filesystem::path& file, const std::string& text);

}  // namespace zorvan::host
