#include "platform/runtime/LockFile.h"

#include "core/support/FileAccess.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// The lock's path for the log: its folder's as the system names it, and its own name.
std::filesystem::path lockName(int folder, const std::string &name) {
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder), error);
    return error ? std::filesystem::path(name) : path / name;
}

} // namespace

LockFile LockFile::tryLock(int folder, const std::string &name, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    LockFile lock;
    // O_NONBLOCK: a pipe put in its place opens at once (and is refused below) instead of
    // waiting for a writer; O_NOFOLLOW: a link there is refused, never what it names locked.
    tandrel::FileDescriptor fd(
        ::openat(folder, name.c_str(),
                 O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        lock.problem_ = errno == ELOOP ? "it is a link"
                                       : std::error_code(errno, std::generic_category()).message();
        return lock;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        lock.problem_ = std::error_code(errno, std::generic_category()).message();
        return lock;
    }
    if (!S_ISREG(status.st_mode)) {
        lock.problem_ = "it is no regular file";
        return lock;
    }
    // An older release made its locks as the umask allowed (0664 under umask 002). To flock
    // only the owner matters: the user's own lock is narrowed to the user, not refused for good;
    // but only a lock with one name, since narrowing a hard link narrows its other name too.
    if (status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
        status.st_nlink == 1 && ::fchmod(fd.get(), 0600) == 0) {
        tandrel::sayNarrowed(lockName(folder, name), status.st_mode, 0600);
        status.st_mode = (status.st_mode & ~07777) | 0600;
    }
    if (const std::optional<std::string> why = tandrel::whyNotOursAlone(status)) {
        lock.problem_ = *why + (status.st_nlink != 1 ? ", and it has another name" : "");
        return lock;
    }
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            lock.fd_ = std::move(fd);
            return lock;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            lock.problem_ = std::error_code(errno, std::generic_category()).message();
            return lock;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            lock.heldByAnother_ = true;
            lock.problem_ = "another process holds it";
            return lock;
        }
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(20)));
    }
}

LockFile LockFile::tryLock(const std::filesystem::path &path, std::chrono::milliseconds timeout) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const tandrel::FileDescriptor opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0) {
        LockFile lock;
        lock.problem_ = std::error_code(errno, std::generic_category()).message();
        return lock;
    }
    return tryLock(opened.get(), path.filename().string(), timeout);
}

} // namespace platform
