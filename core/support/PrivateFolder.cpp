/*
 * Opens folders that must be this user's alone and keeps each as a held descriptor, so that every
 * later open, read, removal, rename or flush works relative to it rather than to a path that could
 * be swapped. checked judges each folder on the fstat of what is open, and openBelow opens level
 * by level from a base, each level judged before the next is opened through it.
 */
#include "core/support/PrivateFolder.h"

#include "core/support/FileAccess.h"
#include "core/support/ScratchFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace tandrel {

namespace {

[[noreturn]] void fail(const char *what, const std::filesystem::path &path, int error) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(error, std::generic_category()));
}

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

} // namespace

namespace {

// The path /a and the reason x give: "/a" is refused: x. The 16 reserved bytes cover those 15
// fixed characters.
std::string refusalText(const std::filesystem::path &path, const std::string &why) {
    std::string text;
    text.reserve(path.native().size() + why.size() + 16);
    text.append(1, '"').append(path.native()).append("\" is refused: ").append(why);
    return text;
}

} // namespace

NotOursError::NotOursError(const std::filesystem::path &path, const std::string &why)
    : std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                        refusalText(path, why)),
      path_(path), text_(refusalText(path, why)) {}

PrivateFolder PrivateFolder::checked(std::filesystem::path path, FileDescriptor fd) {
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        fail("Cannot read the folder", path, errno);
    }
    if (const std::optional<std::string> why = whyNotOursAlone(status)) {
        throw NotOursError(path, *why);
    }
    return PrivateFolder(std::move(path), std::move(fd));
}

PrivateFolder PrivateFolder::open(const std::filesystem::path &path, Missing missing) {
    FileDescriptor fd(::open(path.c_str(), folderFlags));
    // Only a missing folder is made, and only when asked: createFolders makes it and each missing
    // one above it 0700, then the open is retried.
    if (fd.get() < 0 && errno == ENOENT && missing == Missing::create) {
        createFolders(path, FileAccess::userOnly);
        fd = FileDescriptor(::open(path.c_str(), folderFlags));
    }
    // The retried open's errno survives the move into fd, since the replaced descriptor was -1 and
    // nothing was closed.
    if (fd.get() < 0) {
        fail("Cannot open the folder", path, errno);
    }
    return checked(path, std::move(fd));
}

PrivateFolder PrivateFolder::folder(const std::string &name, Missing missing) const {
    const std::filesystem::path path = path_ / name;
    FileDescriptor fd(::openat(fd_.get(), name.c_str(), folderFlags));
    if (fd.get() < 0 && errno == ENOENT && missing == Missing::create) {
        // EEXIST means another process made it meanwhile; the reopen takes that folder, which
        // checked then judges like any other.
        if (::mkdirat(fd_.get(), name.c_str(), folderModeFor(FileAccess::userOnly)) != 0 &&
            errno != EEXIST) {
            fail("Cannot create the folder", path, errno);
        }
        fd = FileDescriptor(::openat(fd_.get(), name.c_str(), folderFlags));
    }
    if (fd.get() < 0) {
        fail("Cannot open the folder", path, errno);
    }
    return checked(path, std::move(fd));
}

PrivateFolder PrivateFolder::openBelow(const std::filesystem::path &base,
                                       const std::filesystem::path &relative, Missing missing) {
    std::vector<std::string> names;
    // lexically_normal folds away "." and "x/..", so "logs/../cache/x" gives the names cache and
    // x; a ".." left over, a root "/" or an empty part refuses the whole path with EINVAL.
    for (const std::filesystem::path &part : relative.lexically_normal()) {
        const std::string name = part.string();
        if (name.empty() || name == "." || name == ".." || name == "/") {
            fail("Not a folder below the data folder", base / relative, EINVAL);
        }
        names.push_back(name);
    }
    if (names.empty()) {
        fail("Not a folder below the data folder", base / relative, EINVAL);
    }
    FileDescriptor top(::open(base.c_str(), folderFlags));
    if (top.get() < 0 && errno == ENOENT && missing == Missing::create) {
        createFolders(base, FileAccess::userOnly);
        top = FileDescriptor(::open(base.c_str(), folderFlags));
    }
    if (top.get() < 0) {
        fail("Cannot open the folder", base, errno);
    }
    // The base is the user's data folder, whoever owns it; what lies below it must be theirs.
    PrivateFolder level(base, std::move(top));
    // Each name is opened through the folder held one level up, made 0700 when missing and asked,
    // and judged; the move assignment closes the level above.
    for (const std::string &name : names) {
        level = level.folder(name, missing);
    }
    return level;
}

RegularFileRead PrivateFolder::read(const std::string &name, uint64_t maxBytes) const {
    const int fd = ::openat(fd_.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0) {
        if (const std::optional<std::string> why = whyNotOursAlone(status)) {
            ::close(fd);
            throw NotOursError(path_ / name, *why);
        }
    }
    // Whatever the open gave, -1 included, goes to readRegularFile with the limit; only an entry
    // that was opened and found not ours is refused here.
    return readRegularFile(fd, maxBytes);
}

bool PrivateFolder::checkEntry(const std::string &name) const {
    struct stat status {};
    // With flags 0 a link at the name is followed and judged by what it names; a missing or
    // unreadable entry gives false rather than an error.
    if (::fstatat(fd_.get(), name.c_str(), &status, 0) != 0) {
        return false;
    }
    if (const std::optional<std::string> why = whyNotOursAlone(status)) {
        throw NotOursError(path_ / name, *why);
    }
    return true;
}

bool PrivateFolder::remove(const std::string &name, std::error_code &error) const noexcept {
    return ScratchFiles::removeFromOwnFolder(fd_.get(), name, error);
}

bool PrivateFolder::rename(const std::string &from, const std::string &to,
                           std::error_code &error) const noexcept {
    error.clear();
    if (::renameat(fd_.get(), from.c_str(), fd_.get(), to.c_str()) != 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    return true;
}

bool PrivateFolder::flush(std::error_code &error) const noexcept {
    error.clear();
    // Makes the entries the folder gained, lost or renamed durable; EINVAL, where a file system
    // cannot sync a folder, counts as done.
    if (::fsync(fd_.get()) != 0 && errno != EINVAL) {
        error.assign(errno, std::generic_category());
        return false;
    }
    return true;
}

} // namespace tandrel
