/*
 * Packs a folder tree into a new zip archive through libarchive. `writeFolder` builds a `Packer`,
 * which creates the archive file exclusively and opens a deflate zip writer on that descriptor.
 * `add` then walks the tree depth first: it writes one header per entry, copies the bytes of
 * regular files, and visits children in sorted name order. `finish` closes the writer and flushes
 * the file to disk. Any failure removes the half-written archive, unless the archive file already
 * existed before the run.
 */
#include "platform/archive/ZipWriter.h"

#include "platform/archive/Utf8Names.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

namespace {

// Let `unique_ptr` release libarchive's writer and entry objects with their own free functions.
struct WriterDeleter {
    void operator()(archive *writer) const { archive_write_free(writer); }
};
struct EntryDeleter {
    void operator()(archive_entry *entry) const { archive_entry_free(entry); }
};

class Packer {
public:
    explicit Packer(const std::filesystem::path &zip) : writer_(archive_write_new()) {
        if (!writer_) {
            throw std::bad_alloc();
        }
        // An archive is never written over an existing file.
        fd_ = ::open(zip.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "Cannot create \"" + zip.string() + "\"");
        }
        // The deflate option belongs to the zip format, so it is set after the format and before
        // the writer is opened on the descriptor.
        check(archive_write_set_format_zip(writer_.get()));
        check(archive_write_zip_set_compression_deflate(writer_.get()));
        check(archive_write_open_fd(writer_.get(), fd_));
    }
    Packer(const Packer &) = delete;
    Packer &operator=(const Packer &) = delete;
    // The writer is freed first because `archive_write_free` closes an unclosed archive and may
    // still write its remaining bytes through `fd_`.
    ~Packer() {
        writer_.reset();
        ::close(fd_);
    }

    // `lstat` describes the item itself, so a link is stored as a link and never followed into.
    // `name` is the entry's path inside the archive, and children append "/child" to it, so folder
    // "Lib" with file "x" gives "Lib/x".
    void add(const std::filesystem::path &path, const std::string &name) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "Cannot read \"" + path.string() + "\"");
        }
        std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), name.c_str());
        // The 07777 mask keeps the permission, set-ID and sticky bits and drops the file type
        // bits, which `archive_entry_set_filetype` sets separately.
        archive_entry_set_perm(entry.get(), status.st_mode & 07777);
        if (S_ISDIR(status.st_mode)) {
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            // The folder's header is written before its children, so the folder entry always comes
            // before its contents.
            check(archive_write_header(writer_.get(), entry.get()));
            std::vector<std::string> names;
            for (const auto &child : std::filesystem::directory_iterator(path)) {
                names.push_back(child.path().filename().string());
            }
            // `directory_iterator` yields names in no set order, so sorting makes the archive's
            // entry order repeatable: "b", "a" is packed as a, then b.
            std::sort(names.begin(), names.end());
            for (const std::string &child : names) {
                add(path / child, name + "/" + child);
            }
        } else if (S_ISLNK(status.st_mode)) {
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), std::filesystem::read_symlink(path).c_str());
            check(archive_write_header(writer_.get(), entry.get()));
        } else if (S_ISREG(status.st_mode)) {
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // The size from `lstat` goes into the header before any data, and `copyContent` then
            // streams the bytes that follow it.
            archive_entry_set_size(entry.get(), status.st_size);
            check(archive_write_header(writer_.get(), entry.get()));
            copyContent(path);
        } else {
            // Sockets, FIFOs and devices abort the whole packing, and `writeFolder` then deletes
            // the partial archive.
            throw std::runtime_error("Cannot pack \"" + path.string() +
                                     "\": not a file, folder or link");
        }
    }

    // The archive's last bytes written and on the disk: a disk that is full by then fails here.
    void finish() {
        check(archive_write_close(writer_.get()));
        if (::fsync(fd_) != 0) {
            throw std::system_error(errno, std::generic_category(), "Cannot write the archive");
        }
    }

private:
    void copyContent(const std::filesystem::path &path) {
        // `O_NOFOLLOW` makes the open fail if the path has been replaced by a link since the
        // `lstat` in `add`.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "Cannot read \"" + path.string() + "\"");
        }
        std::array<char, 1 << 16> buffer{};
        ssize_t count = 0;
        // The loop reads 64 KiB chunks until `read` returns 0 at the end of the file or a negative
        // value on error.
        while ((count = ::read(fd, buffer.data(), buffer.size())) > 0) {
            if (archive_write_data(writer_.get(), buffer.data(), static_cast<size_t>(count)) < 0) {
                ::close(fd);
                // `ARCHIVE_FATAL` always fails `check`, which throws with the writer's own error
                // text once the source descriptor has been closed.
                check(ARCHIVE_FATAL);
            }
        }
        // `errno` is saved before `close`, which could overwrite it.
        const int error = errno;
        ::close(fd);
        if (count < 0) {
            throw std::system_error(error, std::generic_category(),
                                    "Cannot read \"" + path.string() + "\"");
        }
    }

    void check(int status) {
        // libarchive statuses run OK 0, WARN -20, FAILED -25, FATAL -30, so warnings pass and only
        // failed or fatal calls throw. A full disk gives a message such as "Cannot write the
        // archive: Write error: No space left on device".
        if (status < ARCHIVE_WARN) {
            const char *text = archive_error_string(writer_.get());
            // libarchive's text ("Write error") leaves out the system's reason.
            const int error = archive_errno(writer_.get());
            throw std::runtime_error(
                std::string("Cannot write the archive: ") +
                (text != nullptr ? text : "unknown error") +
                (error > 0 ? ": " + std::error_code(error, std::generic_category()).message()
                           : std::string()));
        }
    }

    std::unique_ptr<archive, WriterDeleter> writer_;
    int fd_ = -1;
};

} // namespace

// The archive's top entry is the folder's last path component: packing /tmp/My.fcpbundle gives
// "My.fcpbundle/…". The `Packer` is destroyed when the try block ends, so its descriptor is closed
// before a handler removes the file.
void ZipWriter::writeFolder(const std::filesystem::path &folder, const std::filesystem::path &zip) {
    try {
        const Utf8Names names;
        Packer packer(zip);
        packer.add(folder, folder.filename().string());
        packer.finish();
    } catch (const std::system_error &error) {
        // Not our file when it existed before.
        if (error.code() != std::errc::file_exists) {
            std::error_code ignored;
            std::filesystem::remove(zip, ignored);
        }
        throw;
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(zip, ignored);
        throw;
    }
}

} // namespace platform
