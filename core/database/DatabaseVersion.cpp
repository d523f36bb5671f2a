/*
 * Takes a version of an event database from its open files: the database file's stamp and its
 * first 100 bytes, the log's version from LogCommits, and the stamp of a journal only when it is
 * hot. `now` opens the files again by path and builds the same fields, passing this version's log
 * so that only what it names is read. `differenceFrom` then names each file whose fields differ
 * from another version's.
 */
#include "core/database/DatabaseVersion.h"

#include "core/database/LibraryFile.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tandrel {

namespace {

// The first bytes of a rollback journal's header while it holds a commit.
constexpr std::array<unsigned char, 8> journalMagic{0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

int64_t nanoseconds(const timespec &time) {
    // For example, 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

DatabaseVersion::File DatabaseVersion::File::of(const struct stat &status) {
    // Both times are kept, so a write in place is a change even when the modification time is set
    // back: the status-change time cannot be set back.
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
            static_cast<int64_t>(status.st_size), nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim)};
}

DatabaseVersion DatabaseVersion::ofDatabase(int fd) {
    DatabaseVersion version;
    struct stat status {};
    // When there is no file (a negative descriptor) or fstat fails, `database` stays absent and
    // the header stays zeros. A file shorter than 100 bytes leaves the rest of the header zero.
    if (fd >= 0 && ::fstat(fd, &status) == 0) {
        version.database = File::of(status);
        size_t got = 0;
        if (!readLibraryFile(fd, version.header.data(), version.header.size(), 0, got)) {
            throw std::system_error(errno, std::generic_category(), "cannot read the database");
        }
    }
    return version;
}

bool DatabaseVersion::holdsACommit(int journal) {
    std::array<unsigned char, 8> start{};
    size_t got = 0;
    if (!readLibraryFile(journal, start.data(), start.size(), 0, got)) {
        throw std::system_error(errno, std::generic_category(), "cannot read the journal");
    }
    // A journal shorter than 8 bytes holds no commit.
    return got == start.size() && start == journalMagic;
}

bool DatabaseVersion::isHot(int journal, int database) {
    struct stat status {};
    // The checks run in order: the journal is read only when the database has bytes, and the lock
    // is looked at only when the journal holds a commit. holdsACommit may throw. A reserved lock
    // means a live writer.
    return journal >= 0 && database >= 0 && ::fstat(database, &status) == 0 && status.st_size > 0 &&
           holdsACommit(journal) && writerLockOn(database) != WriterLock::reserved;
}

DatabaseVersion DatabaseVersion::now(const std::filesystem::path &database) const {
    const FileDescriptor file = openLibraryFile(database);
    DatabaseVersion now = ofDatabase(file.get());
    const FileDescriptor log = openLibraryFile(database.string() + "-wal");
    now.log = LogCommits::versionLike(log.get(), this->log);
    const FileDescriptor journal = openLibraryFile(database.string() + "-journal");
    struct stat status {};
    // A journal that is there but not hot leaves `hotJournal` absent.
    if (isHot(journal.get(), file.get()) && ::fstat(journal.get(), &status) == 0) {
        now.hotJournal = File::of(status);
    }
    return now;
}

std::string DatabaseVersion::differenceFrom(const DatabaseVersion &other) const {
    std::string files;
    const auto add = [&files](const char *file) {
        // With the database and the log changed, this gives "its database file and its log". It
        // gives an empty string when nothing differs.
        files.append(files.empty() ? "" : " and ").append(file);
    };
    if (database != other.database || header != other.header) {
        add("its database file");
    }
    if (log != other.log) {
        add("its log");
    }
    if (hotJournal != other.hotJournal) {
        add("its journal");
    }
    return files;
}

} // namespace tandrel
