/*
 * Makes the short-lived files and folders of a write under a prefixed random name, or with no name
 * where O_TMPFILE allows, locks each with an exclusive flock before its name can be seen, and
 * keeps it in an Entry together with a copy of its folder's descriptor. An Entry unlinks its name
 * only while that name still names the held entry. sweep removes leftovers only when it can lock
 * them itself, so a living holder keeps its own, and removeContents empties folders through
 * descriptors, never through a link.
 */
#include "core/support/ScratchFiles.h"

#include "core/support/FileAccess.h"
#include "core/support/Log.h"
#include "core/support/Uuid.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace tandrel {

namespace {

constexpr std::string_view hiddenPrefix = ".tandrel-scratch-";
constexpr std::string_view pluginUpdatePrefix = "EmbrikPluginUpdate-";
// 8-4-4-4-12 hex digits and four hyphens make 36, so a hidden name is 17 + 36 = 53 characters
// long.
constexpr std::size_t uuidLength = 36;
// A tree deeper than this is left in part rather than held open level by level.
constexpr int deepestLevel = 512;

std::string_view prefixOf(ScratchFiles::Family family) {
    return family == ScratchFiles::Family::hidden ? hiddenPrefix : pluginUpdatePrefix;
}

std::string freshName(ScratchFiles::Family family) {
    std::string name(prefixOf(family));
    name += Uuid::random().uuidString();
    return name;
}

[[noreturn]] void fail(int error, const std::string &what) {
    throw std::system_error(error, std::generic_category(), what);
}

bool sameEntry(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` in the folder is still the very file or folder the descriptor holds.
bool namesHeld(int folder, const std::string &name, int held) {
    // AT_SYMLINK_NOFOLLOW makes a link now standing at the name compare as the link itself, so it
    // never matches the held entry.
    struct stat named {};
    struct stat status {};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(held, &status) == 0 && sameEntry(named, status);
}

std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> names;
    // A description of its own, so that the caller's offset in the folder is left alone.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return names;
    }
    DIR *entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return names;
    }
    while (const dirent *entry = ::readdir(entries)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(entries);
    return names;
}

// Empties a folder we hold, level by level through descriptors: what a link names is never
// reached, and a folder swapped for a link meanwhile is not followed.
void removeContents(int folder, int level) {
    // Levels 0 to 512 are emptied; deeper entries are left, and the unlinkat of their folder one
    // level up then fails because it is not empty.
    if (level > deepestLevel) {
        return;
    }
    for (const std::string &name : namesIn(folder)) {
        // Without AT_REMOVEDIR, unlinkat removes anything but a folder, a link as the link itself;
        // EISDIR marks a folder, and any other failure leaves the entry.
        if (::unlinkat(folder, name.c_str(), 0) == 0 || errno != EISDIR) {
            continue;
        }
        // O_NOFOLLOW makes the open fail if a link has taken the folder's name meanwhile, so
        // nothing outside is emptied.
        const FileDescriptor inner(
            ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner.get() >= 0) {
            removeContents(inner.get(), level + 1);
            ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        }
    }
}

FileDescriptor duplicate(int folder) {
    // A copy of the caller's descriptor lets the Entry outlive it, and close-on-exec keeps it from
    // any program this process starts.
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        fail(errno, "Cannot hold the folder of a scratch file");
    }
    return FileDescriptor(copy);
}

auto log() {
    return logger("com.ostrevale.tandrel", "files");
}

} // namespace

bool ScratchFiles::isName(std::string_view name, Family family) noexcept {
    const std::string_view prefix = prefixOf(family);
    // The length is checked first; then a name passes only if hyphens sit at offsets 8, 13, 18 and
    // 23 of the UUID and every other character is 0 to 9 or A to F, so lower case fails.
    if (name.size() != prefix.size() + uuidLength || !name.starts_with(prefix)) {
        return false;
    }
    const std::string_view uuid = name.substr(prefix.size());
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const char c = uuid[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

ScratchFiles::Entry::Entry(Entry &&other) noexcept
    : parent_(std::move(other.parent_)), fd_(std::move(other.fd_)), name_(std::move(other.name_)),
      folderEntry_(other.folderEntry_), family_(other.family_) {
    other.name_.clear();
}

ScratchFiles::Entry &ScratchFiles::Entry::operator=(Entry &&other) noexcept {
    if (this != &other) {
        remove();
        parent_ = std::move(other.parent_);
        fd_ = std::move(other.fd_);
        name_ = std::move(other.name_);
        other.name_.clear();
        folderEntry_ = other.folderEntry_;
        family_ = other.family_;
    }
    return *this;
}

ScratchFiles::Entry::~Entry() {
    remove();
}

void ScratchFiles::Entry::giveName() {
    if (!name_.empty() || fd_.get() < 0) {
        return;
    }
    const std::string viaProc = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int attempt = 0;; ++attempt) {
        const std::string name = freshName(family_);
        // Linking the descriptor itself needs a capability an ordinary user lacks; its entry in
        // /proc does not. The lock taken on the nameless file holds for the name.
        int linked = ::linkat(fd_.get(), "", parent_.get(), name.c_str(), AT_EMPTY_PATH);
        // ENOENT is what linkat with AT_EMPTY_PATH gives without that capability; the /proc entry,
        // followed as a link, reaches the same open file.
        if (linked != 0 && errno == ENOENT) {
            linked =
                ::linkat(AT_FDCWD, viaProc.c_str(), parent_.get(), name.c_str(), AT_SYMLINK_FOLLOW);
        }
        if (linked == 0) {
            name_ = name;
            return;
        }
        // Only a name already taken is retried with a fresh one; attempts 0 to 8 make nine names
        // before the call fails.
        if (errno != EEXIST || attempt >= 8) {
            fail(errno, "Cannot name a scratch file");
        }
    }
}

void ScratchFiles::Entry::renameTo(int folder, const std::string &target) {
    giveName();
    // On failure the throw comes before anything is cleared, so the entry keeps its name and is
    // still removed later.
    if (::renameat(parent_.get(), name_.c_str(), folder, target.c_str()) != 0) {
        fail(errno, "Cannot rename " + name_ + " to " + target);
    }
    // No scratch entry any more: the lock goes with the descriptors.
    name_.clear();
    fd_ = FileDescriptor(-1);
    parent_ = FileDescriptor(-1);
}

void ScratchFiles::Entry::remove() noexcept {
    // An entry is unlinked only while its name still names the held file or folder, so whatever
    // has taken that name since stays.
    if (fd_.get() >= 0 && !name_.empty() && namesHeld(parent_.get(), name_, fd_.get())) {
        if (folderEntry_) {
            removeContents(fd_.get(), 0);
            ::unlinkat(parent_.get(), name_.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(parent_.get(), name_.c_str(), 0);
        }
    }
    // A nameless file goes with its last descriptor.
    name_.clear();
    fd_ = FileDescriptor(-1);
    parent_ = FileDescriptor(-1);
}

void ScratchFiles::Entry::letGo() noexcept {
    name_.clear();
    fd_ = FileDescriptor(-1);
    parent_ = FileDescriptor(-1);
}

ScratchFiles::Entry ScratchFiles::makeFile(int folder, mode_t mode, Family family) {
    // Nameless until it is renamed where the file system and /proc (through which it is
    // named) allow it: it is locked before anybody could see it.
    if (::access("/proc/self/fd", X_OK) == 0) {
        // Tried only when /proc/self/fd can be searched, through which giveName can name the file
        // later; O_TMPFILE makes a file that no name reaches.
        FileDescriptor nameless(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (nameless.get() >= 0) {
            // The lock is taken before giveName can link the file anywhere, so its name never
            // appears unlocked.
            if (::flock(nameless.get(), LOCK_EX) != 0) {
                fail(errno, "Cannot lock a scratch file");
            }
            return Entry(duplicate(folder), std::move(nameless), {}, false, family);
        }
        // EOPNOTSUPP, EISDIR and EINVAL say O_TMPFILE cannot be used here, so the named way
        // follows; any other error fails.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            fail(errno, "Cannot create a scratch file");
        }
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = freshName(family);
        // O_EXCL with O_CREAT fails on any name that exists, a link included, so only a file made
        // by this call is held.
        FileDescriptor fd(::openat(folder, name.c_str(),
                                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.get() < 0) {
            if (errno == EEXIST) {
                continue;
            }
            fail(errno, "Cannot create a scratch file");
        }
        // A sweep that took it before the lock removes it: a fresh one is made.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && namesHeld(folder, name, fd.get())) {
            return Entry(duplicate(folder), std::move(fd), name, false, family);
        }
    }
    fail(EEXIST, "Cannot create a scratch file");
}

ScratchFiles::Entry ScratchFiles::makeFolder(int folder, Family family) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = freshName(family);
        // mkdirat fails with EEXIST on any taken name, so the folder held is always one this call
        // made; eight names are tried in all.
        if (::mkdirat(folder, name.c_str(), folderModeFor(FileAccess::userOnly)) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            fail(errno, "Cannot create a scratch folder");
        }
        FileDescriptor fd(
            ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Gone, or taken by a sweep before the lock: a fresh one is made.
        if (fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
            namesHeld(folder, name, fd.get())) {
            return Entry(duplicate(folder), std::move(fd), name, true, family);
        }
    }
    fail(EEXIST, "Cannot create a scratch folder");
}

void ScratchFiles::sweep(int folder, Family family, const Salvage &salvage) noexcept {
    try {
        for (const std::string &name : namesIn(folder)) {
            if (!isName(name, family)) {
                continue;
            }
            // O_NOFOLLOW makes a link fail to open, O_NONBLOCK keeps a FIFO from holding up the
            // open, and O_NOCTTY keeps a terminal from being taken.
            const FileDescriptor held(::openat(
                folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            struct stat status {};
            // Each test rules a case out: it must be this effective user's, a folder or a regular
            // file with one name, locked by no living holder, and still named by its name.
            if (held.get() < 0 || ::fstat(held.get(), &status) != 0 ||
                status.st_uid != ::geteuid() ||
                !(S_ISDIR(status.st_mode) || (S_ISREG(status.st_mode) && status.st_nlink == 1)) ||
                ::flock(held.get(), LOCK_EX | LOCK_NB) != 0 ||
                !namesHeld(folder, name, held.get())) {
                continue;
            }
            if (S_ISDIR(status.st_mode)) {
                if (salvage) {
                    salvage(held.get(), namesIn(held.get()));
                }
                removeContents(held.get(), 0);
                if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) {
                    continue;
                }
            } else if (::unlinkat(folder, name.c_str(), 0) != 0) {
                continue;
            }
            // Only what was actually unlinked is logged; a failed unlink leaves the entry for a
            // later sweep.
            log()->info("Removed {}, left by a write of ours that was stopped", name);
        }
    } catch (...) {
        // A listing or a log that failed leaves the rest for the next sweep.
    }
}

bool ScratchFiles::removeFromOwnFolder(int folder, const std::string &name,
                                       std::error_code &error) noexcept {
    error.clear();
    struct stat status {};
    if (::fstat(folder, &status) != 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    try {
        // whyNotOursAlone builds a string, which may throw; in this noexcept function that is
        // reported as not_enough_memory.
        if (whyNotOursAlone(status)) {
            error = std::make_error_code(std::errc::operation_not_permitted);
            return false;
        }
    } catch (...) {
        error = std::make_error_code(std::errc::not_enough_memory);
        return false;
    }
    // Flag 0 refuses a folder; ENOENT counts as removed, so removing the same name twice succeeds.
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
        error.assign(errno, std::generic_category());
        return false;
    }
    return true;
}

FileDescriptor ScratchFiles::openFolderWithoutLinks(const std::filesystem::path &path) {
    if (!path.is_absolute()) {
        fail(EINVAL, "Not an absolute path: " + path.string());
    }
    FileDescriptor level(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const std::filesystem::path &part : path.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".") {
            continue;
        }
        // Once a level failed the walk stops, so errno still holds that openat's error when it is
        // reported.
        if (level.get() < 0) {
            break;
        }
        // With O_NOFOLLOW and O_DIRECTORY a link at any level fails, as it is not a folder.
        level = FileDescriptor(
            ::openat(level.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (level.get() < 0) {
        fail(errno, "Cannot open the folder " + path.string());
    }
    // Readable, so that it can be listed and flushed.
    FileDescriptor opened(::openat(level.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0) {
        fail(errno, "Cannot open the folder " + path.string());
    }
    return opened;
}

} // namespace tandrel
