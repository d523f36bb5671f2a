/*
 * Makes a private copy of a database file, with its -journal and -wal files when they exist, in a
 * new folder of its own under the cache directory, so that it can be read apart from the original.
 * Each copy's folder is held under an exclusive flock for as long as the copy lives, which lets
 * `removeLeftovers` tell the folders of dead processes from live ones. `of` keeps at most two
 * copies, keyed by the database's path and its DatabaseFileState, and reuses one whose state still
 * matches. A copy leaves the disk when its last shared_ptr goes and its destructor deletes the
 * folder.
 */
#include "core/database/PrivateDatabaseCopy.h"

#include "core/database/DatabaseFileState.h"
#include "core/database/FCPDatabaseError.h"
#include "core/database/LibraryVfs.h"
#include "core/support/ApplicationSupport.h"
#include "core/support/FileAccess.h"
#include "core/support/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace tandrel {

namespace {

namespace fs = std::filesystem;

// `removeLeftovers` only touches folders whose names start with this, so other entries in the
// copies folder are left alone.
constexpr std::string_view copyPrefix = "copy-";

[[noreturn]] void fail(const std::string &why) {
    throw FCPDatabaseError(FCPDatabaseError::Case::connectionFailed,
                           "cannot make a private copy to read it: " + why);
}

// The result is the prefix plus 16 hex digits, 64 random bits in all, for example 21 characters; a
// clash is caught by mkdirat's EEXIST.
std::string randomName() {
    std::random_device device;
    std::uniform_int_distribution<unsigned> hex(0, 15);
    std::string name(copyPrefix);
    for (int i = 0; i < 16; ++i) {
        name += "0123456789abcdef"[hex(device)];
    }
    return name;
}

// The names in a folder open at `folder`.
std::vector<std::string> entriesOf(int folder) {
    std::vector<std::string> names;
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // listed and `folder` stays open. The duplicate shares its file offset, which a listing before
    // may have left at the end, hence the rewinddir.
    const int fd = ::dup(folder);
    DIR *listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (listing == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return names;
    }
    ::rewinddir(listing);
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(listing);
    return names;
}

// Removes the folder `name` in `parent` with the files in it (a copy's folder holds files
// only).
void removeCopyFolder(int parent, const std::string &name, int folder) {
    // Failures to unlink are not checked; the final AT_REMOVEDIR then fails on a folder that is
    // not empty, and the folder stays.
    for (const std::string &entry : entriesOf(folder)) {
        ::unlinkat(folder, entry.c_str(), 0);
    }
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Folders of copies whose process died (nobody holds their lock) are left over.
void removeLeftovers(const PrivateFolder &copies) {
    for (const std::string &name : entriesOf(copies.descriptor())) {
        if (!name.starts_with(copyPrefix)) {
            continue;
        }
        const FileDescriptor folder(::openat(copies.descriptor(), name.c_str(),
                                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // The lock is tried on a new open of the folder, so a copy alive in this process or any
        // other still holds it and the folder is skipped.
        if (folder.get() >= 0 && ::flock(folder.get(), LOCK_EX | LOCK_NB) == 0) {
            removeCopyFolder(copies.descriptor(), name, folder.get());
        }
    }
}

// Copies the whole of `from` into a new file `name` of the folder; false when `from` cannot
// be opened (errno says why), fails when the copy cannot be made.
bool copyInto(int folder, const std::string &name, const fs::path &from) {
    const FileDescriptor source = openLibraryFile(from);
    if (source.get() < 0) {
        return false;
    }
    // O_EXCL makes the copy a new file, never one that is already there.
    const FileDescriptor target(::openat(folder, name.c_str(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                         fileModeFor(FileAccess::userOnly)));
    if (target.get() < 0) {
        fail(std::strerror(errno));
    }
    off_t offset = 0;
    for (;;) {
        // sendfile advances `offset` itself, up to 16 MiB per call, until it returns 0 at the end.
        // If it is refused, the pread loop below goes on from that same offset.
        const ssize_t sent = ::sendfile(target.get(), source.get(), &offset, 1 << 24);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EINVAL || errno == ENOSYS)) {
            break; // copied below, a piece at a time
        }
        if (sent < 0) {
            fail(from.filename().string() + ": " + std::strerror(errno));
        }
        if (sent == 0) {
            return true;
        }
    }
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::pread(source.get(), buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail(from.filename().string() + ": " + std::strerror(errno));
        }
        if (got == 0) {
            return true;
        }
        // write may put fewer bytes than asked, so the rest of the piece is written until all
        // `got` bytes are out.
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(target.get(), buffer.data() + written,
                                        static_cast<size_t>(got - written));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put < 0) {
                fail(from.filename().string() + ": " + std::strerror(errno));
            }
            written += put;
        }
        offset += got;
    }
}

} // namespace

fs::path PrivateDatabaseCopy::copiesFolder() {
    return cacheDirectory() / "Tandrel" / "Readings";
}

std::unique_ptr<PrivateDatabaseCopy> PrivateDatabaseCopy::make(const fs::path &database) {
    std::optional<PrivateFolder> copies;
    try {
        copies.emplace(PrivateFolder::open(copiesFolder(), PrivateFolder::Missing::create));
    } catch (const std::exception &error) {
        fail(error.what());
    }
    removeLeftovers(*copies);
    std::string name;
    FileDescriptor folder(-1);
    // A name that already exists is retried with a fresh one, at most 8 times. Any other failure
    // ends the attempt at once.
    for (int attempt = 0; attempt < 8 && folder.get() < 0; ++attempt) {
        name = randomName();
        if (::mkdirat(copies->descriptor(), name.c_str(), folderModeFor(FileAccess::userOnly)) !=
            0) {
            if (errno == EEXIST) {
                continue;
            }
            fail(copies->path().string() + ": " + std::strerror(errno));
        }
        folder = FileDescriptor(::openat(copies->descriptor(), name.c_str(),
                                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0 || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
            fail(copies->path().string() + ": " + std::strerror(errno));
        }
    }
    if (folder.get() < 0) {
        fail(copies->path().string() + ": no folder of its own could be made");
    }
    const fs::path path = copies->path() / name;
    const std::string file = database.filename().string();
    // The copy is owned before any file is copied, so when a copy fails its destructor removes the
    // folder and whatever was copied into it.
    std::unique_ptr<PrivateDatabaseCopy> copy(
        new PrivateDatabaseCopy(path, path / file, std::move(folder)));
    // The journal and the log are copied only when they can be opened; only the database itself
    // must be there, errno then telling why it was not.
    copyInto(copy->lock_.get(), file + "-journal", database.string() + "-journal");
    if (!copyInto(copy->lock_.get(), file, database)) {
        fail(database.string() + ": " + std::strerror(errno));
    }
    copyInto(copy->lock_.get(), file + "-wal", database.string() + "-wal");
    LibraryVfs::allowFolder(path);
    return copy;
}

namespace {

// A copy of `database` taken when the file was in `state`, shared with every reader that asked for
// that state.
struct Kept {
    fs::path database;
    DatabaseFileState state;
    std::shared_ptr<PrivateDatabaseCopy> copy;
};
std::mutex keptMutex;
// Never holds more than two entries, as `of` trims it after each new copy.
std::deque<Kept> kept; // the most recently used first

// Moves the copies kept of `database` to `going`, which the caller declares before it takes
// the lock: they are removed from the disk once the lock is let go.
void takeOut(const fs::path &database, std::vector<Kept> &going) {
    for (auto copy = kept.begin(); copy != kept.end();) {
        if (copy->database == database) {
            going.push_back(std::move(*copy));
            copy = kept.erase(copy);
        } else {
            ++copy;
        }
    }
}

} // namespace

// `going` outlives the guard, so the copies it holds are destroyed, and their folders removed,
// only after the mutex is released.
void PrivateDatabaseCopy::forget(const fs::path &database) {
    std::vector<Kept> going;
    const std::lock_guard guard(keptMutex);
    takeOut(database, going);
}

std::shared_ptr<PrivateDatabaseCopy> PrivateDatabaseCopy::of(const fs::path &database,
                                                             const DatabaseFileState &state) {
    std::vector<Kept> going;
    const std::lock_guard guard(keptMutex);
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const Kept &copy) {
        return copy.database == database && copy.state == state;
    });
    // A copy of the same file in the same state is reused and moved to the front.
    if (same != kept.end()) {
        Kept found = std::move(*same);
        kept.erase(same);
        kept.push_front(std::move(found));
        return kept.front().copy;
    }
    // Copies of this database in any other state are dropped before the new one is made. They
    // leave `kept` even if making the new copy fails.
    takeOut(database, going);
    kept.push_front({database, state, make(database)});
    // With three entries, the least recently used is dropped, and it goes off the disk once no
    // reader holds it.
    while (kept.size() > 2) {
        going.push_back(std::move(kept.back()));
        kept.pop_back();
    }
    return kept.front().copy;
}

// The files are listed through `lock_`, the folder's own locked descriptor. The folder itself is
// removed through a fresh open of its parent; if that open fails, the folder stays on the disk.
PrivateDatabaseCopy::~PrivateDatabaseCopy() {
    LibraryVfs::forgetFolder(folder_);
    const FileDescriptor parent(
        ::open(folder_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() >= 0) {
        removeCopyFolder(parent.get(), folder_.filename().string(), lock_.get());
    }
}

} // namespace tandrel
