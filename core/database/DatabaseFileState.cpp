#include "core/database/DatabaseFileState.h"

#include "core/database/LibraryFile.h"
#include "core/database/LogCommits.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace tandrel {

namespace {

constexpr char headerMagic[] = "SQLite format 3"; // and its terminating NUL: 16 bytes
constexpr size_t headerSize = 100;
// The first bytes of a rollback journal's header while it holds a commit; a journal kept
// after its commit (journal mode PERSIST) has them zeroed, one truncated to nothing has none.
constexpr std::array<unsigned char, 8> journalMagic{0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

// The write-ahead log's header, before its frames.
constexpr size_t logHeaderSize = 32;

// How much of the room past a file's declared size is looked at, at its start and at its end.
constexpr size_t zerosLookedAt = 4096;

// The file's stamp; none when it is not there or is no regular file. A file that cannot be
// looked at (its folder not ours to look into) may be there: why is noted.
std::optional<DatabaseFileState::Stamp> stampOf(const std::filesystem::path &file,
                                                std::optional<std::string> &unreadable) {
    struct stat status {};
    if (const int error = libraryFileStatus(file, status); error != 0) {
        if (error != ENOENT && error != ENOTDIR && !unreadable) {
            unreadable = "cannot read " + file.string() + ": " + std::strerror(error);
        }
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return DatabaseFileState::Stamp{
        static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
        static_cast<int64_t>(status.st_size),
        static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

uint32_t bigEndian(const std::string &bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// Up to `size` bytes of `file`, open as `fd`, from `offset` on; when reading fails, why is noted
// (and the bytes read before are all there is).
std::string bytesAt(int fd, const std::filesystem::path &file, size_t size, int64_t offset,
                    std::optional<std::string> &unreadable) {
    std::string bytes(size, '\0');
    size_t got = 0;
    if (!readLibraryFile(fd, bytes.data(), size, offset, got) && !unreadable) {
        unreadable = "cannot read " + file.string() + ": " + std::strerror(errno);
    }
    bytes.resize(got);
    return bytes;
}

// A file of the database that is there, opened as a reading opens it; when it cannot be, why
// is noted, unless it is no regular file (which cannot be SQLite's) or went meanwhile.
FileDescriptor openNoting(const std::filesystem::path &file,
                          std::optional<std::string> &unreadable) {
    FileDescriptor fd = openLibraryFile(file);
    if (fd.get() < 0 && errno != ENOENT && errno != EINVAL && !unreadable) {
        unreadable = "cannot read " + file.string() + ": " + std::strerror(errno);
    }
    return fd;
}

bool allZeros(const std::string &bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

} // namespace

DatabaseFileState DatabaseFileState::of(const std::filesystem::path &database) {
    DatabaseFileState state;
    const std::filesystem::path logFile = database.string() + "-wal";
    const std::filesystem::path journalFile = database.string() + "-journal";
    state.database = stampOf(database, state.unreadable);
    state.log = stampOf(logFile, state.unreadable);
    state.journal = stampOf(journalFile, state.unreadable);
    state.logHoldsFrames = state.log && state.log->size > static_cast<int64_t>(logHeaderSize);
    if (state.database) {
        const FileDescriptor file = openNoting(database, state.unreadable);
        const std::string header =
            file.get() >= 0 ? bytesAt(file.get(), database, headerSize, 0, state.unreadable) : "";
        const size_t compared = std::min(header.size(), sizeof headerMagic);
        state.notADatabase = std::memcmp(header.data(), headerMagic, compared) != 0;
        if (!state.notADatabase && header.size() == headerSize) {
            state.changeCounter = bigEndian(header, 24, 4);
        }
        // The page count is the database's size only while the header was written by a
        // writer that keeps it (its "valid for" counter equals the change counter).
        if (!state.notADatabase && header.size() == headerSize &&
            bigEndian(header, 92, 4) == bigEndian(header, 24, 4)) {
            const uint32_t pageSize = bigEndian(header, 16, 2);
            const int64_t bytesPerPage = pageSize == 1 ? 65536 : pageSize;
            state.declaredSize = static_cast<int64_t>(bigEndian(header, 28, 4)) * bytesPerPage;
        }
        if (state.declaredSize && state.database->size > *state.declaredSize) {
            const int64_t past = state.database->size - *state.declaredSize;
            const size_t looked = static_cast<size_t>(std::min<int64_t>(past, zerosLookedAt));
            state.zerosPastDeclaredSize =
                allZeros(
                    bytesAt(file.get(), database, looked, *state.declaredSize, state.unreadable)) &&
                allZeros(bytesAt(file.get(), database, looked,
                                 state.database->size - static_cast<int64_t>(looked),
                                 state.unreadable));
        }
        if (state.journal) {
            const FileDescriptor journal = openNoting(journalFile, state.unreadable);
            const std::string start =
                journal.get() >= 0
                    ? bytesAt(journal.get(), journalFile, journalMagic.size(), 0, state.unreadable)
                    : "";
            state.journalHoldsCommit =
                start.size() == journalMagic.size() &&
                std::memcmp(start.data(), journalMagic.data(), journalMagic.size()) == 0;
        }
        if (state.log) {
            openNoting(logFile, state.unreadable);
        }
        if (state.journalHoldsCommit && file.get() >= 0) {
            state.writer = writerLockOn(file.get());
        }
        const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        const int64_t newest =
            std::max(state.database->modifiedNanoseconds,
                     state.journal ? state.journal->modifiedNanoseconds : int64_t(0));
        if (now >= newest) {
            state.unchangedFor = std::chrono::nanoseconds(now - newest);
        }
    }
    return state;
}

bool DatabaseFileState::readByItsOwnSize() const {
    return database && !notADatabase && !journalHoldsCommit && !logHoldsFrames && !unreadable;
}

bool DatabaseFileState::shorterThanDeclared() const {
    // A journal's commit and a log's are SQLite's to read whole, whatever the database's own
    // size. One with a file that cannot be read cannot be read at all.
    if (!readByItsOwnSize()) {
        return false;
    }
    return database->size < static_cast<int64_t>(headerSize) ||
           (declaredSize && database->size < *declaredSize);
}

std::optional<std::string> DatabaseFileState::incomplete() const {
    if (!shorterThanDeclared()) {
        return std::nullopt;
    }
    if (readAsItStandsIn()) {
        return halfWritten();
    }
    return "is cut short: " + std::to_string(database->size) + " of " +
           (declaredSize ? std::to_string(*declaredSize) : std::string("more")) + " bytes";
}

std::optional<std::string> DatabaseFileState::halfWritten() const {
    if (database && !notADatabase && journalHoldsCommit && writer == WriterLock::pending) {
        // Its pages are being written: read now, it would be rolled back to the last commit in
        // the reading's memory, and read again at the journal's end; better wait for that.
        return "is being committed to";
    }
    if (!readByItsOwnSize()) {
        return std::nullopt;
    }
    // A copy over the file starts by emptying it and writes the header first.
    if (shorterThanDeclared()) {
        return "is being written: " + std::to_string(database->size) + " of " +
               (declaredSize ? std::to_string(*declaredSize) : std::string("more")) + " bytes";
    }
    // A rewrite in place that ends smaller than the file was writes the new header first
    // and cuts the old rest off last: until then the new pages lie among old ones.
    if (declaredSize && database->size > *declaredSize && !zerosPastDeclaredSize) {
        return "is being rewritten: " + std::to_string(database->size) + " bytes where its " +
               "header says " + std::to_string(*declaredSize);
    }
    return std::nullopt;
}

std::optional<std::chrono::nanoseconds> DatabaseFileState::readAsItStandsIn() const {
    if (!halfWritten() || !unchangedFor || *unchangedFor >= longestSavePause) {
        return std::nullopt;
    }
    return std::chrono::nanoseconds(longestSavePause) - *unchangedFor;
}

std::optional<std::string> DatabaseFileState::inTheMiddleOfASave() const {
    return readAsItStandsIn() ? halfWritten() : std::nullopt;
}

bool DatabaseFileState::logEndsWithACommit(const std::filesystem::path &database) {
    const FileDescriptor log = openLibraryFile(database.string() + "-wal");
    if (log.get() < 0) {
        // No log, or something else than a file at its place, holds no commit of SQLite's; a
        // log that is there and cannot be opened may.
        if (errno != ENOENT && errno != ENOTDIR && errno != EINVAL) {
            throw std::system_error(errno, std::generic_category(), "cannot open the log");
        }
        return false;
    }
    const LogCommits commits = LogCommits::of(log.get(), lookedAtOnce);
    return commits.complete && commits.endsWithACommit;
}

} // namespace tandrel
