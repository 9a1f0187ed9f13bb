/*
 * Replaces an installed program file by writing the new bytes to a temporary file beside it and
 * renaming that over the old one. Each step runs only while the earlier ones succeeded; the first
 * failure sets the error, and the installed file stays as it was. The order matters: contents,
 * mode and flush come before the rename, so the program's name does not lead to a half-written
 * file.
 */
#include "updater/program_swap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zorvan::host::updater {
namespace {

std::string reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal can interrupt a write before any byte is taken, so it is tried again; a short
        // write just moves done forward.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

bool swapInProgram(const std::filesystem::path& target, const std::vector<std::uint8_t>& program,
                   std::string& error) {
    struct stat current {};
    if (::stat(target.c_str(), &current) != 0 || !S_ISREG(current.st_mode)) {
        error = reason("the installed program " + target.string() + " cannot be found");
        return false;
    }
    const std::filesystem::path folder = target.parent_path();
    // The same folder means the same file system, which rename() needs. mkostemp() fills in the
    // six X's in this buffer, so staged then holds the real name.
    std::string staged = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
    const int fd = ::mkostemp(staged.data(), O_CLOEXEC);
    if (fd < 0) {
        error = reason("cannot write beside the installed program in " + folder.string());
        return false;
    }
    bool ok = writeAll(fd, program);
    if (!ok) error = reason("writing the new program failed");
    // mkostemp() creates the file for its owner only, so the old program's permission bits, such
    // as 0755, are carried over.
    if (ok && ::fchmod(fd, current.st_mode & 07777) != 0) {
        ok = false;
        error = reason("the new program cannot be made executable");
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = reason("the new program could not be flushed to disk");
    }
    // The descriptor is closed after a failure too, but an earlier error text is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = reason("the new program could not be closed");
    }
    if (ok && ::rename(staged.c_str(), target.c_str()) != 0) {
        ok = false;
        error = reason("the new program could not take the old one's place");
    }
    if (!ok) {
        ::unlink(staged.c_str());
        return false;
    }
    // the rename itself reaches the disk with the folder
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace zorvan::host::updater
