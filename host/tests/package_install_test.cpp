// The Linux package and the swap of the program file: only a package holding
// just the program is installed, and a failed swap leaves the old program.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "temp_folder.h"
#include "updater/package_unpack.h"
#include "updater/program_swap.h"

namespace zorvan::host::updater {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The test cases fill these fields by position, so their order matters. linkTarget is set only for
// a symbolic link.
struct Entry {
    std::string name;
    mode_t type = AE_IFREG;
    std::string content;
    std::string linkTarget;
};

// A gzip-compressed tar of the entries, as `tar -czf` writes it.
std::vector<std::uint8_t> packageOf(const std::vector<Entry>& entries) {
    // libarchive writes into this fixed 1 MiB buffer and counts the bytes in used; the entries of
    // a test must fit in it once packed.
    std::vector<std::uint8_t> out(1 << 20);
    std::size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_memory(writer, out.data(), out.size(), &used);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0755);
        if (!e.linkTarget.empty()) archive_entry_set_symlink(entry, e.linkTarget.c_str());
        // A tar header comes before its data and states the length, so the size must be set before
        // the header is written. Folders and links carry no data and get zero.
        archive_entry_set_size(entry, e.type == AE_IFREG ? e.content.size() : 0);
        archive_write_header(writer, entry);
        if (e.type == AE_IFREG) archive_write_data(writer, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    // Closing the writer flushes the last compressed bytes, so used is final only after that;
    // cutting the buffer earlier would lose the end of the archive.
    out.resize(used);
    return out;
}

// A file that cannot be opened gives an empty string, not an error.
std::string textOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PackageUnpack, OnlyAPackageHoldingJustTheProgramIsTaken) {
    // The literal is split after \x7f because E is a hex digit and would otherwise be read as part
    // of the escape.
    const std::string program =
        "\x7f"
        "ELF the new build";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> package;
        bool taken;
    };
    // Half of a good package, so the gzip stream breaks off before its end.
    std::vector<std::uint8_t> truncated = packageOf({{"zorvan", AE_IFREG, program}});
    truncated.resize(truncated.size() / 2);
    // The program may be named "zorvan" or "./zorvan", and a "./" folder entry may come with it.
    // Anything else beside it, a second entry of the same name, a path leading elsewhere, or an
    // entry that is not a regular file with content refuses the whole package.
    const std::vector<Case> cases = {
        {"the program alone", packageOf({{"zorvan", AE_IFREG, program}}), true},
        {"as tar writes ./", packageOf({{"./", AE_IFDIR}, {"./zorvan", AE_IFREG, program}}), true},
        {"another file beside it",
         packageOf({{"zorvan", AE_IFREG, program}, {"README", AE_IFREG, "x"}}), false},
        {"the program twice",
         packageOf({{"zorvan", AE_IFREG, program}, {"zorvan", AE_IFREG, "evil"}}), false},
        {"a path out of the folder", packageOf({{"../zorvan", AE_IFREG, program}}), false},
        {"an absolute path", packageOf({{"/usr/bin/zorvan", AE_IFREG, program}}), false},
        {"a link in the program's place", packageOf({{"zorvan", AE_IFLNK, "", "/bin/sh"}}), false},
        {"a folder in the program's place", packageOf({{"zorvan/", AE_IFDIR}}), false},
        {"an empty program", packageOf({{"zorvan", AE_IFREG, ""}}), false},
        {"no program", packageOf({}), false},
        {"cut short", truncated, false},
        {"not an archive", std::vector<std::uint8_t>(program.begin(), program.end()), false},
    };
    for (const Case& c : cases) {
        // Declared anew for each case, so a reason found below was given by this call and not left
        // over from an earlier one.
        std::string error;
        std::optional<std::vector<std::uint8_t>> taken = programFromPackage(c.package, error);
        EXPECT_EQ(taken.has_value(), c.taken) << c.name << ": " << error;
        if (taken) EXPECT_EQ(std::string(taken->begin(), taken->end()), program) << c.name;
        if (!taken) EXPECT_FALSE(error.empty()) << c.name;
    }
}

// The swap has to carry over the old file's mode. 0750 is used because a newly created file would
// hardly get it by default, so finding it afterwards shows it was copied.
TEST(ProgramSwap, TheNewProgramTakesTheOldOnesPlaceAndMode) {
    TempFolder folder;
    const fs::path target = folder.path() / "zorvan";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the swap begins.
    std::ofstream(target) << "old build";
    ::chmod(target.c_str(), 0750);
    std::string error;
    ASSERT_TRUE(swapInProgram(target, {'n', 'e', 'w'}, error)) << error;
    EXPECT_EQ(textOf(target), "new");
    struct stat info {};
    ::stat(target.c_str(), &info);
    // The mask drops the file type bits from st_mode and keeps the permission bits along with
    // setuid, setgid and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0750u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "nothing is left beside the program";
}

// A swap needs an existing regular file as its target. Each case breaks that in another way, and
// all run in the same folder, so whatever one of them left behind would show in the count at the
// end.
TEST(ProgramSwap, AFailedSwapLeavesTheInstalledProgramAndNoLeftovers) {
    TempFolder folder;
    const fs::path program = folder.path() / "zorvan";
    std::ofstream(program) << "old build";
    fs::create_directory(folder.path() / "a-folder");
    struct Case {
        const char* name;
        fs::path target;
    };
    for (const Case& c :
         std::vector<Case>{{"no installed program", folder.path() / "missing"},
                           {"a folder in its place", folder.path() / "a-folder"},
                           {"a folder that is gone", folder.path() / "gone" / "zorvan"}}) {
        std::string error;
        EXPECT_FALSE(swapInProgram(c.target, {'n', 'e', 'w'}, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    EXPECT_EQ(textOf(program), "old build");
    // The two entries are the program and "a-folder". A temporary file left over, or a newly
    // created "missing" or "gone", would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace zorvan::host::updater
