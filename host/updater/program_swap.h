// Replacing the program file on a POSIX system: the new file is written
// beside the old one, flushed to disk, then renamed over it in one step, so
// the program on disk is at every moment either the old or the new build.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zorvan::host::updater {

// On failure the target is untouched and nothing is left beside it.
bool swapInProgram(const std::filesystem::path& target, const std::vector<std::uint8_t>& program,
                   std::string& error);

}  // namespace zorvan::host::updater
