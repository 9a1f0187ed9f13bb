/*
 * Reads a file into one string, and replaces a file by writing a sibling and renaming it into
 * place.
 */
#include "app/whole_file.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace zorvan::host {

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    // An empty file gives an empty string, unlike a file that cannot be opened.
    return text.str();
}

bool replaceWholeFile(const std::filesystem::path& file, const std::string& text) {
    std::error_code failure;
    // A failure here is not tested, because opening the partial file then fails too.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), failure);
    std::filesystem::path partial = file;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        // Flushing brings out buffered write errors, such as a full disk, before the old file is
        // replaced.
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(partial, failure);
            return false;
        }
    }
    std::filesystem::rename(partial, file, failure);
    if (failure) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return false;
    }
    return true;
}

}  // namespace zorvan::host
