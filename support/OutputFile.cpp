/*
 * Checks an output path before any work starts, then writes it through AtomicFileWriter.
 * writeOutputFile runs outputFileRefusal first, so each refusal and each write failure reaches the
 * caller as one std::runtime_error line with the path quoted by quotedWord.
 */
#include "support/OutputFile.h"

#include "core/support/AtomicFileWriter.h"
#include "support/ToolCommandLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace tandrel::tools {

std::optional<std::string> outputFileRefusal(const std::filesystem::path &path) {
    const std::string shown = quotedWord(path.string());
    if (!path.has_filename()) {
        return shown + " names a folder, not a file";
    }
    // Through a link, the file it leads to is the one written (and the link stays).
    const std::filesystem::path file = AtomicFileWriter::linkedFile(path);
    struct stat status {};
    // lstat looks at the resolved name itself, not at what it points to, so only a symlink owned
    // by neither the effective user nor root is refused; a failed lstat falls through to the stat
    // checks below.
    if (::lstat(file.c_str(), &status) == 0 && S_ISLNK(status.st_mode) &&
        status.st_uid != ::geteuid() && status.st_uid != 0) {
        return shown + " is refused: it leads through a link another user made (user ID " +
               std::to_string(status.st_uid) + ")";
    }
    if (::stat(file.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            return shown + " is no regular file";
        }
        return std::nullopt;
    }
    // stat failed for a reason other than a missing file (no permission, a link loop), which is
    // reported with errno's message; ENOENT goes on to the checks below.
    if (errno != ENOENT) {
        return "cannot write " + shown + ": " +
               std::error_code(errno, std::generic_category()).message();
    }
    // The resolved file differs from `path` only when `path` was a link, so a dangling link is
    // named as such rather than written.
    if (file != path) {
        return shown + " is a link to " + quotedWord(file.string()) + ", which is missing";
    }
    // A bare name such as "out.png" has no parent path, so its folder is the current one.
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return "no folder " + quotedWord(folder.string()) + " for " + shown;
    }
    return std::nullopt;
}

void writeOutputFile(const std::filesystem::path &path, std::string_view bytes) {
    if (const std::optional<std::string> refusal = outputFileRefusal(path)) {
        throw std::runtime_error(*refusal);
    }
    try {
        AtomicFileWriter::write(path, bytes);
    } catch (const std::system_error &error) {
        throw std::runtime_error("cannot write " + quotedWord(path.string()) + ": " +
                                 error.code().message());
    }
}

} // namespace tandrel::tools
