#include "timecode/av/MovieFileReplacement.h"

#include "timecode/av/MovieFormatError.h"
#include "timecode/av/RegularFile.h"

#include "core/support/ScratchFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace timecode {

namespace {

[[noreturn]] void fail(const std::string &what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// The names of the file's extended attributes.
std::vector<std::string> attributeNames(int descriptor) {
    for (;;) {
        const ssize_t size = ::flistxattr(descriptor, nullptr, 0);
        if (size < 0) {
            // A file system without extended attributes has none to keep.
            if (errno == ENOTSUP) {
                return {};
            }
            fail("list extended attributes");
        }
        std::vector<char> names(static_cast<size_t>(size));
        const ssize_t got = ::flistxattr(descriptor, names.data(), names.size());
        if (got < 0 && errno == ERANGE) {
            continue;
        }
        if (got < 0) {
            fail("list extended attributes");
        }
        std::vector<std::string> list;
        for (size_t at = 0; at < static_cast<size_t>(got);) {
            list.emplace_back(names.data() + at);
            at += list.back().size() + 1;
        }
        return list;
    }
}

// The value of one attribute; nothing when the file lacks it.
std::optional<std::vector<char>> attributeValue(int descriptor, const std::string &name) {
    for (;;) {
        const ssize_t size = ::fgetxattr(descriptor, name.c_str(), nullptr, 0);
        if (size < 0 && (errno == ENODATA || errno == ENOTSUP)) {
            return std::nullopt;
        }
        if (size < 0) {
            fail("read extended attribute " + name);
        }
        std::vector<char> value(static_cast<size_t>(size));
        const ssize_t got = ::fgetxattr(descriptor, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) {
            continue;
        }
        if (got < 0) {
            fail("read extended attribute " + name);
        }
        value.resize(static_cast<size_t>(got));
        return value;
    }
}

// Bytes of the file that hold data, holes left out.
uint64_t allocatedBytes(const struct stat &status) {
    const uint64_t allocated = static_cast<uint64_t>(status.st_blocks) * 512;
    return std::min(allocated, static_cast<uint64_t>(status.st_size));
}

} // namespace

void MovieFileReplacement::removeLeftovers(const std::filesystem::path &movie) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(movie, error);
    if (error) {
        return;
    }
    try {
        const tandrel::FileDescriptor folder =
            tandrel::ScratchFiles::openFolderWithoutLinks(target.parent_path());
        tandrel::ScratchFiles::sweep(folder.get());
    } catch (const std::system_error &) {
        // A folder that cannot be reached without a link is not swept.
    }
}

MovieFileReplacement::MovieFileReplacement(const std::filesystem::path &path, uint64_t newSize) {
    // Through a symbolic link the file it names is replaced, never the link; the folder it is
    // in is then reached without a link, so that nothing swapped in meanwhile is written into.
    target_ = std::filesystem::canonical(path);
    targetName_ = target_.filename().string();
    const std::filesystem::path folder = target_.parent_path();
    originalDescriptor_ = openRegularFile(target_, O_RDONLY);
    try {
        if (::fstat(originalDescriptor_, &original_) != 0) {
            fail("cannot examine " + target_.string());
        }
        if (original_.st_nlink > 1) {
            throw NotReplaceable("it has other names (hard links), which would keep the old file");
        }
        try {
            folder_ = tandrel::ScratchFiles::openFolderWithoutLinks(folder);
        } catch (const std::system_error &) {
            throw NotReplaceable("its folder cannot be opened");
        }
        // What a save that died left here went before (removeLeftovers).
        // The copy needs room for the old file's data (its holes stay holes) and what it gains.
        const uint64_t oldSize = originalSize();
        const uint64_t needed =
            allocatedBytes(original_) + (newSize > oldSize ? newSize - oldSize : 0);
        struct statvfs disk {};
        if (::fstatvfs(folder_.get(), &disk) == 0 && disk.f_frsize > 0 &&
            disk.f_bavail < needed / disk.f_frsize + 1) {
            throw NotReplaceable("its disk has no room for a second copy of it");
        }
        // A scratch file of ours: nameless while it is written where the file system allows,
        // so a process that dies leaves nothing, and otherwise locked under a name no other
        // program makes, so that the next save can tell it from anything of the user's.
        try {
            copy_ = tandrel::ScratchFiles::makeFile(folder_.get(), 0600);
        } catch (const std::system_error &error) {
            const int why = error.code().value();
            if (why == EACCES || why == EPERM || why == EROFS) {
                throw NotReplaceable("no file can be made in its folder");
            }
            errno = why;
            fail("cannot create a file beside " + target_.string());
        }
        newDescriptor_ = copy_.descriptor();
        newPath_ = copy_.name().empty()
                       ? std::filesystem::path("/proc/self/fd/" + std::to_string(newDescriptor_))
                       : folder / copy_.name();
        struct stat made {};
        if (::fstat(newDescriptor_, &made) != 0) {
            fail("cannot examine the new copy of " + target_.string());
        }
        if ((made.st_uid != original_.st_uid || made.st_gid != original_.st_gid) &&
            ::fchown(newDescriptor_, original_.st_uid, original_.st_gid) != 0) {
            throw NotReplaceable("its owner or group cannot be given to a new file");
        }
        if (::fchmod(newDescriptor_, original_.st_mode & 07777) != 0) {
            fail("cannot set the permissions of the new copy of " + target_.string());
        }
        // Attributes last: an access list among them settles the permission bits too.
        for (const std::string &attribute : attributeNames(originalDescriptor_)) {
            const auto value = attributeValue(originalDescriptor_, attribute);
            if (!value || attributeValue(newDescriptor_, attribute) == value) {
                continue;
            }
            if (::fsetxattr(newDescriptor_, attribute.c_str(), value->data(), value->size(), 0) !=
                0) {
                throw NotReplaceable("its extended attribute " + attribute +
                                     " cannot be given to a new file");
            }
        }
    } catch (...) {
        ::close(originalDescriptor_);
        throw;
    }
}

MovieFileReplacement::~MovieFileReplacement() {
    ::close(originalDescriptor_);
}

void MovieFileReplacement::append(std::span<const uint8_t> bytes) {
    writeAllAt(newDescriptor_, written_, bytes, "cannot write the new copy of " + target_.string());
    written_ += bytes.size();
}

void MovieFileReplacement::appendOriginal(uint64_t offset, uint64_t length) {
    if (offset > originalSize() || length > originalSize() - offset) {
        throw MovieFormatError("a range beyond the end of the file");
    }
    const std::string writing = "cannot write the new copy of " + target_.string();
    const uint64_t end = offset + length;
    const auto copy = [&](uint64_t fromOffset, uint64_t count) {
        // The kernel copies, sharing the blocks where the file system can; where it cannot
        // copy between these files at all, the bytes pass through a buffer.
        loff_t from = static_cast<loff_t>(fromOffset);
        loff_t to = static_cast<loff_t>(written_ + (fromOffset - offset));
        uint64_t left = count;
        while (left > 0) {
            const ssize_t copied = ::copy_file_range(
                originalDescriptor_, &from, newDescriptor_, &to,
                static_cast<size_t>(std::min<uint64_t>(left, uint64_t{1} << 30)), 0);
            if (copied < 0 && errno == EINTR) {
                continue;
            }
            if (copied < 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                break;
            }
            if (copied < 0) {
                fail(writing);
            }
            if (copied == 0) {
                throw MovieFormatError("the file ended while it was copied");
            }
            left -= static_cast<uint64_t>(copied);
        }
        std::vector<uint8_t> buffer;
        while (left > 0) {
            buffer.resize(static_cast<size_t>(std::min<uint64_t>(left, uint64_t{1} << 20)));
            const ssize_t got = ::pread(originalDescriptor_, buffer.data(), buffer.size(),
                                        static_cast<off_t>(from));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                fail("cannot read " + target_.string());
            }
            if (got == 0) {
                throw MovieFormatError("the file ended while it was copied");
            }
            writeAllAt(newDescriptor_, static_cast<uint64_t>(to),
                       std::span(buffer).first(static_cast<size_t>(got)), writing);
            from += got;
            to += got;
            left -= static_cast<uint64_t>(got);
        }
    };
    // Only the stretches that hold data are copied: a hole stays a hole, and costs nothing.
    for (uint64_t at = offset; at < end;) {
        off_t data = ::lseek(originalDescriptor_, static_cast<off_t>(at), SEEK_DATA);
        off_t hole = static_cast<off_t>(end);
        if (data < 0 && errno == ENXIO) {
            break;
        }
        if (data < 0) {
            // A file system that cannot tell holes: all of it is data.
            data = static_cast<off_t>(at);
        } else if (const off_t found = ::lseek(originalDescriptor_, data, SEEK_HOLE); found >= 0) {
            hole = found;
        }
        if (static_cast<uint64_t>(data) >= end) {
            break;
        }
        const uint64_t stretchEnd = std::min(static_cast<uint64_t>(hole), end);
        copy(static_cast<uint64_t>(data), stretchEnd - static_cast<uint64_t>(data));
        at = stretchEnd;
    }
    written_ += length;
    // A hole at the end is the file's length without data.
    struct stat status {};
    if (::fstat(newDescriptor_, &status) != 0) {
        fail("cannot examine the new copy of " + target_.string());
    }
    if (static_cast<uint64_t>(status.st_size) < written_ &&
        ::ftruncate(newDescriptor_, static_cast<off_t>(written_)) != 0) {
        fail(writing);
    }
}

void MovieFileReplacement::write(uint64_t offset, std::span<const uint8_t> bytes) {
    if (offset > written_ || bytes.size() > written_ - offset) {
        throw MovieFormatError("a write beyond the new file");
    }
    writeAllAt(newDescriptor_, offset, bytes, "cannot write the new copy of " + target_.string());
}

void MovieFileReplacement::commit() {
    if (::fsync(newDescriptor_) != 0) {
        fail("cannot flush the new copy of " + target_.string());
    }
    // The old file must be the one that was read: the same size and times, still at its name.
    struct stat now {};
    struct stat named {};
    if (::fstat(originalDescriptor_, &now) != 0) {
        fail("cannot examine " + target_.string());
    }
    if (::fstatat(folder_.get(), targetName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        fail("cannot examine " + target_.string());
    }
    if (now.st_size != original_.st_size || now.st_mtim.tv_sec != original_.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != original_.st_mtim.tv_nsec || named.st_dev != original_.st_dev ||
        named.st_ino != original_.st_ino) {
        throw MovieFormatError("the file changed while it was copied");
    }
    try {
        copy_.renameTo(targetName_);
    } catch (const std::system_error &error) {
        throw std::system_error(error.code(), "cannot replace " + target_.string());
    }
    // The rename is done and readers see the new file; a folder that cannot be flushed only
    // leaves the rename to the file system's own time.
    ::fsync(folder_.get());
}

} // namespace timecode
