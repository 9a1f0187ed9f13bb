/*
 * Unpacks a gzip-compressed tar held in memory and returns the bytes of the one program file it
 * may contain. libarchive hands over the entries in turn, and nothing is written to disk. The loop
 * runs to the end of the archive even after the program is found, so a stray later entry still
 * refuses the package.
 */
#include "updater/package_unpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "updater/release_manifest.h"

namespace zorvan::host::updater {

std::optional<std::vector<std::uint8_t>> programFromPackage(
    const std::vector<std::uint8_t>& package, std::string& error) {
    std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), &archive_read_free);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_memory(reader.get(), package.data(), package.size()) != ARCHIVE_OK) {
        error = std::string("the package is not a compressed archive: ") +
                archive_error_string(reader.get());
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> program;
    for (;;) {
        archive_entry* entry = nullptr;
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF) break;
        if (next != ARCHIVE_OK) {
            error = std::string("the package is damaged: ") + archive_error_string(reader.get());
            return std::nullopt;
        }
        std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        // A tar made from a folder may name its entries "./zorvan" and "./"; these become "zorvan"
        // and an empty name, which the tests below expect.
        if (name.rfind("./", 0) == 0) name.erase(0, 2);
        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFDIR && name.empty()) continue;  // the archive's own "./"
        // The last condition refuses a second copy of the program, which would otherwise replace
        // the first.
        if (type != AE_IFREG || name != kPackagedProgram || program) {
            error = "the package holds an unexpected entry \"" + name.substr(0, 100) + "\"";
            return std::nullopt;
        }
        const la_int64_t size = archive_entry_size(entry);
        // The size is only what the archive's header claims, so it is bounded before it decides
        // the allocation below.
        if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxPackageBytes) {
            error = "the packaged program's size is out of bounds";
            return std::nullopt;
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        const la_ssize_t read = archive_read_data(reader.get(), bytes.data(), bytes.size());
        if (read != size) {
            error = "the packaged program is cut short";
            return std::nullopt;
        }
        program = std::move(bytes);
    }
    if (!program) error = std::string("the package holds no \"") + kPackagedProgram + "\"";
    return program;
}

}  // namespace zorvan::host::updater
