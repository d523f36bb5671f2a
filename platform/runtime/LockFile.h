#pragma once

#include "core/support/FileDescriptor.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace platform {

// A lock between processes of the user: an exclusive flock on a file beside what it guards
// ("feedback_retry_queue.json.lock"). Liveness is the held flock and nothing else: what the file
// says (an older release wrote its holder's process ID and name there) and how old it is mean
// nothing, and a holder that dies lets go with its life, so a lock nobody holds is taken at
// once and one a living process holds is never taken. The file is opened without blocking and
// without following a link, and used only when it is a regular file of the user's alone: a pipe
// or a device in its place is refused at once, never waited on. The user's own lock that its
// group or others may write (an older release's) is narrowed to the user, and the log says so,
// when it has one name; one with another name (a hard link) is refused, and that other file
// keeps its mode. It stays where it is when the lock is let go (it is never removed, so no two
// processes can lock two files of one name).
class LockFile {
public:
    LockFile() = default;

    // Takes the lock on the file `name` in the folder (made 0600 when missing), trying until
    // `timeout` has passed (0: once).
    static LockFile tryLock(int folder, const std::string &name, std::chrono::milliseconds timeout);
    // The same for the file at `path`, in a folder reached as the path names it.
    static LockFile tryLock(const std::filesystem::path &path, std::chrono::milliseconds timeout);

    bool isLocked() const { return fd_.get() >= 0; }
    // Not taken: another process holds it.
    bool isHeldByAnother() const { return heldByAnother_; }
    // Not taken: why ("another process holds it", "it is no regular file", "it is a link",
    // "it belongs to another user (nobody)", or the system's reason).
    const std::string &problem() const { return problem_; }

private:
    tandrel::FileDescriptor fd_{-1};
    bool heldByAnother_ = false;
    std::string problem_;
};

} // namespace platform
