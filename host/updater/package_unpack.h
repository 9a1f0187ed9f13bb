// The Linux package: a gzip-compressed tar holding the new program file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::host::updater {

// The name of the program file inside a package.
inline constexpr const char* kPackagedProgram = "zorvan";

// The program file's bytes from the package. Anything else in it (links,
// devices, paths, other files) refuses the whole package.
std::optional<std::vector<std::uint8_t>> programFromPackage(
    const std::vector<std::uint8_t>& package, std::string& error);

}  // namespace zorvan::host::updater
