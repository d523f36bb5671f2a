#include "core/support/AtomicFileWriter.h"

#include "core/support/FileDescriptor.h"
#include "core/support/Log.h"
#include "core/support/ScratchFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>
#include <system_error>

namespace tandrel {

namespace {

[[noreturn]] void fail(int error, const std::string &what, const std::filesystem::path &path) {
    throw std::system_error(error, std::generic_category(), what + " \"" + path.string() + "\"");
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path &target) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, "Cannot write the temporary file beside", target);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The new version is a scratch file of ours until it is renamed over the target: one a killed
// writer left behind (it took a name only for the moment of its rename) goes with the next
// write in the folder, and a failure before the rename leaves nothing.
void replace(int folder, const std::filesystem::path &target, std::string_view bytes,
             FileAccess access, const std::function<void()> &flushFolder) {
    // What stands there and is no regular file (a pipe, a device, a folder) is no version of
    // the file: it is refused, not replaced. So is a link (one put there meanwhile, or at a file
    // for the user alone, which would narrow the file it names): it is never dropped for the
    // new file.
    struct stat there {};
    if (::fstatat(folder, target.filename().c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(there.st_mode)) {
            fail(ELOOP,
                 access == FileAccess::userOnly
                     ? "A file for the user alone is never written through a link:"
                     : "Cannot write through the link",
                 target);
        }
        if (!S_ISREG(there.st_mode)) {
            fail(EINVAL, "Cannot replace what is no regular file:", target);
        }
    }
    const bool replacing = S_ISREG(there.st_mode);
    ScratchFiles::sweep(folder);
    ScratchFiles::Entry scratch = [&] {
        try {
            return ScratchFiles::makeFile(folder, fileModeFor(access));
        } catch (const std::system_error &error) {
            fail(error.code().value(), "Cannot create a temporary file beside", target);
        }
    }();
    // Others get no more of the new version than they had of the file it replaces (one a link
    // leads to, kept from others, stays so).
    if (struct stat made{}; replacing && ::fstat(scratch.descriptor(), &made) == 0) {
        const mode_t mode = made.st_mode & (there.st_mode | S_IRWXU) & 07777;
        if (mode != (made.st_mode & 07777) && ::fchmod(scratch.descriptor(), mode) != 0) {
            fail(errno, "Cannot set the mode of the temporary file beside", target);
        }
    }
    writeAll(scratch.descriptor(), bytes, target);
    const timespec times[2] = {
        {0, UTIME_OMIT},
        AtomicFileWriter::laterModificationTime(folder, target.filename().string())};
    ::futimens(scratch.descriptor(), times);
    if (::fsync(scratch.descriptor()) != 0) {
        fail(errno, "Cannot flush the temporary file beside", target);
    }
    try {
        scratch.renameTo(target.filename().string());
    } catch (const std::system_error &error) {
        fail(error.code().value(), "Cannot replace", target);
    }
    // From here on every reader sees the new file: the write is done. A crash before the
    // folder reaches the disk could still bring back the old one, which is worth a warning.
    try {
        flushFolder();
    } catch (const std::system_error &error) {
        logger("com.ostrevale.tandrel", "files")
            ->warn("Wrote {}, but its folder could not be flushed to disk: {}", target.string(),
                   error.what());
    }
}

} // namespace

timespec AtomicFileWriter::laterModificationTime(int folder, const std::string &name) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat old {};
    if (::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        return now;
    }
    const auto milliseconds = [](const timespec &t) {
        return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
    };
    const int64_t after = milliseconds(old.st_mtim) + 1;
    if (milliseconds(now) >= after) {
        return now;
    }
    return timespec{static_cast<time_t>(after / 1000), static_cast<long>(after % 1000) * 1'000'000};
}

void AtomicFileWriter::flushFolder(const std::filesystem::path &folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fail(errno, "Cannot open the folder", folder);
    }
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot flush a folder at all (EINVAL); there is nothing more to do.
    if (result != 0 && error != EINVAL) {
        fail(error, "Cannot flush the folder", folder);
    }
}

void AtomicFileWriter::write(const std::filesystem::path &target, std::string_view bytes,
                             FileAccess access) {
    write(target, bytes, FolderFlush(), access);
}

std::filesystem::path AtomicFileWriter::linkedFile(const std::filesystem::path &target) {
    std::filesystem::path file = target;
    // As many links as the system follows in one path.
    for (int level = 0; level < 40; ++level) {
        struct stat status {};
        std::error_code error;
        // Another user's link is not followed (as the kernel keeps to in a shared sticky
        // folder, and here in every folder): he could lead the write to any file of the user's.
        if (::lstat(file.c_str(), &status) != 0 || !S_ISLNK(status.st_mode) ||
            (status.st_uid != ::geteuid() && status.st_uid != 0)) {
            return file;
        }
        const std::filesystem::path leadsTo = std::filesystem::read_symlink(file, error);
        if (error) {
            return file;
        }
        file = leadsTo.is_absolute() ? leadsTo : file.parent_path() / leadsTo;
    }
    return file;
}

void AtomicFileWriter::write(const std::filesystem::path &path, std::string_view bytes,
                             const FolderFlush &flush, FileAccess access) {
    // A file for the user alone is never written through a link, which would narrow the file
    // it names (only a file with one name is narrowed): the link there is refused, and stays.
    if (access == FileAccess::userOnly) {
        const PrivateFolder checked = PrivateFolder::open(
            path.has_parent_path() ? path.parent_path() : std::filesystem::path("."),
            PrivateFolder::Missing::create);
        write(checked, path.filename().string(), bytes, flush);
        return;
    }
    // Through a link, the file it leads to is replaced and the link stays, as GNU tools write
    // through one; a link that leads to nothing (or round in a loop) makes nothing where it
    // points.
    const std::filesystem::path target = linkedFile(path);
    struct stat status {};
    const bool there = ::lstat(target.c_str(), &status) == 0;
    if (there && S_ISLNK(status.st_mode)) {
        fail(status.st_uid != ::geteuid() && status.st_uid != 0 ? EPERM : ELOOP,
             "Cannot write through the link", path);
    }
    if (!there && errno == ENOENT && target != path) {
        fail(ENOENT, "Cannot write through the link", path);
    }
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    createFolders(folder, access);
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        fail(errno, "Cannot open the folder", folder);
    }
    replace(fd.get(), folder / target.filename(), bytes, access, [&] {
        if (flush) {
            flush(folder);
        } else if (::fsync(fd.get()) != 0 && errno != EINVAL) {
            fail(errno, "Cannot flush the folder", folder);
        }
    });
}

void AtomicFileWriter::write(const PrivateFolder &folder, const std::string &name,
                             std::string_view bytes, const FolderFlush &flush) {
    replace(folder.descriptor(), folder.path() / name, bytes, FileAccess::userOnly, [&] {
        std::error_code error;
        if (flush) {
            flush(folder.path());
        } else if (!folder.flush(error)) {
            throw std::system_error(error,
                                    "Cannot flush the folder \"" + folder.path().string() + "\"");
        }
    });
}

} // namespace tandrel
