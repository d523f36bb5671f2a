#include "core/database/LibraryFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace tandrel {

namespace {

constexpr int openFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// A name the system takes whole, or the folder it lies in (open, for the name's last part to be
// reached from it).
bool fitsWhole(const std::filesystem::path &path) {
    return path.native().size() < PATH_MAX;
}

FileDescriptor folderOf(const std::filesystem::path &path) {
    return FileDescriptor(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// SQLite's lock bytes: the pending byte at 1 GiB, the reserved one after it.
constexpr off_t pendingByte = 0x40000000;
constexpr off_t reservedByte = pendingByte + 1;

// Whether a lock on the byte is held through another open file (by another process, or by
// another connection of this one, which the lock query of a process's own locks would not
// show).
bool lockedByAnother(int fd, off_t byte) {
    struct flock query {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    query.l_start = byte;
    query.l_len = 1;
    query.l_pid = 0;
    return ::fcntl(fd, F_OFD_GETLK, &query) == 0 && query.l_type != F_UNLCK;
}

} // namespace

FileDescriptor openLibraryFile(const std::filesystem::path &path) noexcept {
    FileDescriptor fd(-1);
    if (fitsWhole(path)) {
        fd = FileDescriptor(::open(path.c_str(), openFlags));
    } else {
        const FileDescriptor folder = folderOf(path);
        if (folder.get() < 0) {
            return fd;
        }
        fd = FileDescriptor(::openat(folder.get(), path.filename().c_str(), openFlags));
    }
    if (fd.get() < 0) {
        return fd;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        const int error = errno;
        fd = FileDescriptor(-1);
        errno = error;
        return fd;
    }
    if (!S_ISREG(status.st_mode)) {
        fd = FileDescriptor(-1);
        errno = EINVAL;
    }
    return fd;
}

int libraryFileStatus(const std::filesystem::path &path, struct stat &status) noexcept {
    if (fitsWhole(path)) {
        return ::stat(path.c_str(), &status) == 0 ? 0 : errno;
    }
    const FileDescriptor folder = folderOf(path);
    if (folder.get() < 0) {
        return errno;
    }
    return ::fstatat(folder.get(), path.filename().c_str(), &status, 0) == 0 ? 0 : errno;
}

WriterLock writerLockOn(int fd) noexcept {
    return lockedByAnother(fd, pendingByte)    ? WriterLock::pending
           : lockedByAnother(fd, reservedByte) ? WriterLock::reserved
                                               : WriterLock::none;
}

bool readLibraryFile(int fd, void *into, size_t size, int64_t offset, size_t &got) noexcept {
    got = 0;
    auto *bytes = static_cast<char *>(into);
    while (got < size) {
        const ssize_t read = ::pread(fd, bytes + got, size - got,
                                     static_cast<off_t>(offset + static_cast<int64_t>(got)));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            return false;
        }
        if (read == 0) {
            break;
        }
        got += static_cast<size_t>(read);
    }
    return true;
}

} // namespace tandrel
