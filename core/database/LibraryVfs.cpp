#include "core/database/LibraryVfs.h"

#include "core/database/LibraryReading.h"
#include "core/database/LogCommits.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

namespace tandrel {

namespace {

// The files SQLite asks for: the database, its journal, its log, and any other (a
// super-journal, and the journals it names).
enum Role { database, journal, wal, other, roles = other };

// What SQLite wrote to one file of the database in this reading, over the file as it is.
struct Overlay {
    // SQLite removed the file.
    bool removed = false;
    // The size SQLite left it with, once it cut it or wrote past its end.
    std::optional<int64_t> size;
    // Past a size SQLite cut it to, the file's own bytes are gone, also where it grew again.
    int64_t ownBytesEnd = INT64_MAX;
    // What SQLite wrote, by offset; no two extents overlap.
    std::map<int64_t, std::string> written;
    int64_t kept = 0;

    // Keeps `size` bytes written at `offset`.
    void write(const char *bytes, int64_t size, int64_t offset) {
        const int64_t end = offset + size;
        auto extent = written.upper_bound(offset);
        if (extent != written.begin()) {
            --extent;
        }
        while (extent != written.end() && extent->first < end) {
            const int64_t start = extent->first;
            const int64_t extentEnd = start + static_cast<int64_t>(extent->second.size());
            if (extentEnd <= offset) {
                ++extent;
                continue;
            }
            std::string old = std::move(extent->second);
            extent = written.erase(extent);
            kept -= static_cast<int64_t>(old.size());
            if (start < offset) {
                written.emplace(start, old.substr(0, static_cast<size_t>(offset - start)));
                kept += offset - start;
            }
            if (extentEnd > end) {
                written.emplace(end, old.substr(static_cast<size_t>(end - start)));
                kept += extentEnd - end;
            }
        }
        written.emplace(offset, std::string(bytes, static_cast<size_t>(size)));
        kept += size;
    }

    void cut(int64_t newSize) {
        size = newSize;
        ownBytesEnd = std::min(ownBytesEnd, newSize);
        for (auto extent = written.lower_bound(newSize); extent != written.end();) {
            kept -= static_cast<int64_t>(extent->second.size());
            extent = written.erase(extent);
        }
        if (!written.empty()) {
            auto &[start, bytes] = *written.rbegin();
            if (start + static_cast<int64_t>(bytes.size()) > newSize) {
                kept -= start + static_cast<int64_t>(bytes.size()) - newSize;
                bytes.resize(static_cast<size_t>(newSize - start));
            }
        }
    }

    void remove() {
        *this = Overlay();
        removed = true;
    }
};

} // namespace

struct LibraryVfs::Files {
    sqlite3_vfs vfs{};
    std::string vfsName;
    // The database's path as SQLite gives it (links resolved), and its companions'.
    std::string names[roles];
    // What SQLite wrote, by the name of the file it wrote to.
    std::map<std::string, Overlay, std::less<>> overlays;
    std::optional<std::string> failure;
    std::shared_ptr<ReadingRecord> record;
    // The connection's path: what the record knows the database by.
    std::string database;
    DatabaseVersion version;
    // How much of the log SQLite is shown: the file as it is while SQLite's recovery reads it,
    // then up to the end of the last commit that the recovery took.
    int64_t logShown = 0;
    // The pass over the log that follows SQLite's recovery of it, until it found the log's
    // commits (then `version.log` holds them).
    std::optional<LogCommits::Pass> logPass;
    // The log's file, when SQLite opened one.
    std::optional<struct stat> log;
    // The index SQLite keeps of the log's frames (its shared memory, which is this reading's
    // alone), by region; given whole at the opening when a reading before left one of the log
    // at the version it is at.
    std::vector<std::unique_ptr<char[]>> index;
    bool indexGiven = false;

    // SQLite's recovery of the log ended: what it took is the version the reading read.
    void logFound(const LogCommits &commits) {
        version.log = commits.version;
        logShown = commits.committedSize;
        logPass.reset();
    }

    Role roleOf(const char *name) const {
        for (const Role role : {Role::database, journal, wal}) {
            if (!names[role].empty() && names[role] == name) {
                return role;
            }
        }
        return other;
    }
    void fail(std::string why, ReadingRecord::Cause cause = ReadingRecord::Cause::other) {
        record->failed(database, why, cause);
        if (!failure) {
            failure = std::move(why);
        }
    }
    void failToRead(const std::string &name, int error) {
        fail("cannot read " + name + ": " + std::strerror(error), ReadingRecord::Cause::readFailed);
    }
};

namespace {

using Files = LibraryVfs::Files;

// The size of a region of SQLite's index of a log.
constexpr int indexRegionSize = 32768;

// What SQLite's index of a log says of it (its header, as SQLite's documentation of the
// wal-index lays it out, in the machine's byte order): the frames its last commit ends, and the
// salts of the log's round when it holds one.
struct IndexHeader {
    uint32_t frames = 0;
    std::array<unsigned char, 8> salts{};
    friend bool operator==(const IndexHeader &, const IndexHeader &) = default;
};

std::optional<IndexHeader> indexHeaderOf(const Files &files) {
    if (files.index.empty() || !files.index[0] || files.index[0][12] == 0) {
        return std::nullopt;
    }
    IndexHeader header;
    std::memcpy(&header.frames, files.index[0].get() + 16, sizeof header.frames);
    // The salts of a log of no commit say nothing.
    if (header.frames > 0) {
        std::memcpy(header.salts.data(), files.index[0].get() + 32, header.salts.size());
    }
    return header;
}

// What the index of the log at `version` says, as SQLite builds it.
IndexHeader indexHeaderFor(const LogCommits::Version &version) {
    IndexHeader header;
    if (version.committedSize > 0) {
        const int64_t pageSize = static_cast<int64_t>(version.header[8]) << 24 |
                                 static_cast<int64_t>(version.header[9]) << 16 |
                                 static_cast<int64_t>(version.header[10]) << 8 | version.header[11];
        header.frames = static_cast<uint32_t>((version.committedSize - 32) / (pageSize + 24));
        std::copy_n(version.header.begin() + 16, header.salts.size(), header.salts.begin());
    }
    return header;
}

// The indexes SQLite built of logs, kept by the log file's identity and the version of the log
// they index: a later opening of its database whose log is still at that version is given the
// index, and SQLite reads of the log only the pages it asks for, where it would otherwise read
// the whole log again to recover it (once in each reading, and in each of its openings).
// Bounded in number and in bytes; the least recently used go first.
struct KeptIndex {
    uint64_t device = 0;
    uint64_t inode = 0;
    LogCommits::Version version;
    std::vector<std::string> regions;
};
constexpr size_t keptIndexes = 64;
constexpr size_t mostKeptIndexBytes = size_t(16) << 20;
std::mutex keptIndexesMutex;
std::list<std::shared_ptr<const KeptIndex>> kept; // the most recently used first

std::shared_ptr<const KeptIndex> keptIndexOf(const struct stat &log) {
    const std::lock_guard guard(keptIndexesMutex);
    for (auto index = kept.begin(); index != kept.end(); ++index) {
        if ((*index)->device == static_cast<uint64_t>(log.st_dev) &&
            (*index)->inode == static_cast<uint64_t>(log.st_ino)) {
            kept.splice(kept.begin(), kept, index);
            return kept.front();
        }
    }
    return nullptr;
}

// Keeps the index SQLite built of the log as this reading read it: one it recovered without a
// failure, whose last commit is the one the pass over the log found.
void keepIndex(const Files &files) {
    if (!files.log || files.indexGiven || files.logPass || files.failure || files.index.empty() ||
        files.index.size() * indexRegionSize > mostKeptIndexBytes ||
        indexHeaderOf(files) != indexHeaderFor(files.version.log)) {
        return;
    }
    auto index = std::make_shared<KeptIndex>();
    index->device = static_cast<uint64_t>(files.log->st_dev);
    index->inode = static_cast<uint64_t>(files.log->st_ino);
    index->version = files.version.log;
    for (const auto &region : files.index) {
        index->regions.emplace_back(region ? std::string(region.get(), indexRegionSize)
                                           : std::string());
    }
    const std::lock_guard guard(keptIndexesMutex);
    std::erase_if(kept, [&](const auto &known) {
        return known->device == index->device && known->inode == index->inode;
    });
    kept.push_front(std::move(index));
    size_t count = 0;
    size_t bytes = 0;
    for (auto known = kept.begin(); known != kept.end();) {
        bytes += (*known)->regions.size() * indexRegionSize;
        if (++count > keptIndexes || bytes > mostKeptIndexBytes) {
            known = kept.erase(known);
        } else {
            ++known;
        }
    }
}

// The log SQLite opened, at `fd` (-1: none, which reads as an empty log): given the index a
// reading before kept of it when it is still at the version indexed (as its headers tell),
// else followed through SQLite's recovery. Fails with std::system_error when it cannot be read.
void openLog(Files &files, int fd) {
    files.version.log = {};
    files.logShown = 0;
    files.logPass.reset();
    files.log.reset();
    files.indexGiven = false;
    if (fd < 0) {
        return;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot look at the log");
    }
    files.log = status;
    if (const std::shared_ptr<const KeptIndex> index = keptIndexOf(status);
        index && LogCommits::versionLike(fd, index->version) == index->version) {
        files.index.clear();
        for (const std::string &region : index->regions) {
            auto &given = files.index.emplace_back();
            if (!region.empty()) {
                given = std::make_unique<char[]>(indexRegionSize);
                std::memcpy(given.get(), region.data(), indexRegionSize);
            }
        }
        files.indexGiven = true;
        files.version.log = index->version;
        files.logShown = index->version.committedSize;
        return;
    }
    files.logPass.emplace(fd);
    files.logShown = INT64_MAX;
}

Files &filesOf(sqlite3_vfs *vfs) {
    return *static_cast<Files *>(vfs->pAppData);
}

// A file of the database open for one reading; fd -1 for a log that is not there, which reads
// as an empty one.
struct ReadingFile {
    sqlite3_file base;
    int fd;
    Files *files;
    Role role;
    Overlay *overlay;
    const std::string *name;
};

ReadingFile &readingFile(sqlite3_file *file) {
    return *reinterpret_cast<ReadingFile *>(file);
}

// The size of the file's own bytes, as SQLite is shown them.
int ownSize(const ReadingFile &file, int64_t &size) {
    size = 0;
    if (file.fd < 0) {
        return SQLITE_OK;
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
        file.files->failToRead(*file.name, errno);
        return SQLITE_IOERR_FSTAT;
    }
    size = status.st_size;
    if (file.role == wal) {
        size = std::min(size, file.files->logShown);
    }
    return SQLITE_OK;
}

int fileSize(sqlite3_file *handle, sqlite3_int64 *size) {
    const ReadingFile &file = readingFile(handle);
    if (file.overlay->size) {
        *size = *file.overlay->size;
        return SQLITE_OK;
    }
    int64_t own = 0;
    const int rc = ownSize(file, own);
    *size = own;
    if (rc == SQLITE_OK && file.role == wal && file.files->logPass) {
        file.files->logPass->shown(own);
    }
    return rc;
}

int closeFile(sqlite3_file *handle) {
    ReadingFile &file = readingFile(handle);
    if (file.fd >= 0) {
        ::close(file.fd);
    }
    file.fd = -1;
    return SQLITE_OK;
}

int readFile(sqlite3_file *handle, void *buffer, int amount, sqlite3_int64 offset) {
    const ReadingFile &file = readingFile(handle);
    const Overlay &overlay = *file.overlay;
    auto *bytes = static_cast<char *>(buffer);
    // SQLite reads a short page as zeros, and needs them to be.
    std::memset(bytes, 0, static_cast<size_t>(amount));
    // The file's own bytes (where SQLite did not cut them off, and of a log up to its last
    // commit), then what SQLite wrote over them.
    const int64_t end = offset + amount;
    const int64_t ownEnd =
        std::min(overlay.ownBytesEnd, file.role == wal ? file.files->logShown : INT64_MAX);
    const int64_t ownWanted = file.fd < 0 ? 0 : std::clamp<int64_t>(ownEnd - offset, 0, amount);
    size_t got = 0;
    if (ownWanted > 0 &&
        !readLibraryFile(file.fd, bytes, static_cast<size_t>(ownWanted), offset, got)) {
        file.files->failToRead(*file.name, errno);
        return SQLITE_IOERR_READ;
    }
    // SQLite reads the database and the log only where its own look at them found bytes: a
    // read that comes back short means that the file was cut while it was read (SQLite itself
    // would take the missing bytes for zeros). A journal ends where it ends, as SQLite reads it.
    const bool cut = static_cast<int64_t>(got) < ownWanted && (offset > 0 || got > 0);
    if (cut && !overlay.size && (file.role == Role::database || file.role == wal)) {
        file.files->fail(*file.name + " was cut short while it was read: " +
                         std::to_string(offset + static_cast<int64_t>(got)) + " bytes where " +
                         std::to_string(offset + ownWanted) + " were read");
    }
    auto extent = overlay.written.upper_bound(offset);
    if (extent != overlay.written.begin()) {
        --extent;
    }
    for (; extent != overlay.written.end() && extent->first < end; ++extent) {
        const int64_t from = std::max<int64_t>(offset, extent->first);
        const int64_t to =
            std::min(end, extent->first + static_cast<int64_t>(extent->second.size()));
        if (from < to) {
            std::memcpy(bytes + (from - offset), extent->second.data() + (from - extent->first),
                        static_cast<size_t>(to - from));
        }
    }
    // SQLite's recovery reads the log once, whole: what it takes of it is found as it reads.
    if (Files &files = *file.files; file.role == wal && files.logPass) {
        try {
            files.logPass->read(reinterpret_cast<const unsigned char *>(bytes), amount, offset);
            if (const auto found = files.logPass->found()) {
                files.logFound(*found);
            }
        } catch (const std::system_error &error) {
            files.failToRead(*file.name, error.code().value());
            return SQLITE_IOERR_READ;
        }
    }
    // Once SQLite wrote to the file or cut it, its size is the one SQLite gave it.
    const bool pastTheEnd = overlay.size ? end > *overlay.size : static_cast<int64_t>(got) < amount;
    return pastTheEnd ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int writeFile(sqlite3_file *handle, const void *bytes, int amount, sqlite3_int64 offset) {
    const ReadingFile &file = readingFile(handle);
    Files &files = *file.files;
    Overlay &overlay = *file.overlay;
    sqlite3_int64 size = 0;
    if (const int rc = fileSize(handle, &size); rc != SQLITE_OK) {
        return rc;
    }
    overlay.write(static_cast<const char *>(bytes), amount, offset);
    overlay.size = std::max<int64_t>(size, offset + amount);
    const int64_t bound =
        file.role == Role::database ? LibraryVfs::mostKept : LibraryVfs::mostKeptOfCompanions;
    if (overlay.kept > bound) {
        files.fail("reading " + files.names[Role::database] + " would keep more than " +
                   std::to_string(bound) + " bytes of " + *file.name + " in memory");
        return SQLITE_FULL;
    }
    return SQLITE_OK;
}

int truncateFile(sqlite3_file *handle, sqlite3_int64 size) {
    readingFile(handle).overlay->cut(size);
    return SQLITE_OK;
}

int syncNothing(sqlite3_file *, int) {
    return SQLITE_OK;
}

int lockNothing(sqlite3_file *, int) {
    return SQLITE_OK;
}

// A writer at work in its journal has left the database as its last commit made it: its
// journal is no hot one. One that writes its commit into the database (it holds the pending
// lock too) has a journal that rolls the database back to that last commit, as one whose
// writer died does.
int reservedByAWriter(sqlite3_file *handle, int *reserved) {
    const ReadingFile &file = readingFile(handle);
    *reserved = file.fd >= 0 && writerLockOn(file.fd) == WriterLock::reserved;
    return SQLITE_OK;
}

int noFileControl(sqlite3_file *, int, void *) {
    return SQLITE_NOTFOUND;
}

int sectorSize(sqlite3_file *) {
    return 4096;
}

// As SQLite's own layer says of a file on a local disk: a write of one byte changes no other
// (so SQLite takes journal headers of 512 bytes, as its own reader does).
int deviceCharacteristics(sqlite3_file *) {
    return SQLITE_IOCAP_POWERSAFE_OVERWRITE;
}

// The shared memory of SQLite's index of the log is the connection's own: a region is made
// (zeros) when SQLite asks it to be.
int mapIndex(sqlite3_file *handle, int region, int size, int extend, void volatile **page) {
    Files &files = *readingFile(handle).files;
    *page = nullptr;
    if (region < 0 || size != indexRegionSize) {
        return SQLITE_IOERR_SHMMAP;
    }
    const auto at = static_cast<size_t>(region);
    if (at >= files.index.size() || !files.index[at]) {
        if (!extend) {
            return SQLITE_OK;
        }
        files.index.resize(std::max(files.index.size(), at + 1));
        files.index[at] = std::make_unique<char[]>(indexRegionSize);
    }
    *page = files.index[at].get();
    return SQLITE_OK;
}

// The index is the connection's own, used by one thread at a time: nothing to wait for, and no
// other thread's writes to order.
int lockIndex(sqlite3_file *, int, int, int) {
    return SQLITE_OK;
}

void indexBarrier(sqlite3_file *) {}

int unmapIndex(sqlite3_file *handle, int) {
    Files &files = *readingFile(handle).files;
    keepIndex(files);
    files.index.clear();
    return SQLITE_OK;
}

// Version 2: shared memory (SQLite's index of the log, see mapIndex), no memory mapping.
sqlite3_io_methods makeFileMethods() {
    sqlite3_io_methods methods{};
    methods.iVersion = 2;
    methods.xClose = closeFile;
    methods.xRead = readFile;
    methods.xWrite = writeFile;
    methods.xTruncate = truncateFile;
    methods.xSync = syncNothing;
    methods.xFileSize = fileSize;
    methods.xLock = lockNothing;
    methods.xUnlock = lockNothing;
    methods.xCheckReservedLock = reservedByAWriter;
    methods.xFileControl = noFileControl;
    methods.xSectorSize = sectorSize;
    methods.xDeviceCharacteristics = deviceCharacteristics;
    methods.xShmMap = mapIndex;
    methods.xShmLock = lockIndex;
    methods.xShmBarrier = indexBarrier;
    methods.xShmUnmap = unmapIndex;
    return methods;
}

const sqlite3_io_methods fileMethods = makeFileMethods();

uint32_t bigEndianAt(const unsigned char *bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

// Reads what is there of the `size` bytes at `offset` (fewer past the end); a read that fails
// fails with std::system_error: a journal that cannot be read is never one that holds less.
size_t journalBytes(int fd, unsigned char *into, size_t size, int64_t offset) {
    size_t got = 0;
    if (!readLibraryFile(fd, into, size, offset, got)) {
        throw std::system_error(errno, std::generic_category(), "cannot read the journal");
    }
    return got;
}

struct stat journalStatus(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot look at the journal");
    }
    return status;
}

// The bytes of pages a hot journal rolls back, counted from its headers as SQLite's playback
// counts its records (whatever the database's size is now: a commit that shrank the database
// is rolled back to the size the journal says it had).
int64_t pagesToRollBack(int fd) {
    const struct stat status = journalStatus(fd);
    int64_t total = 0;
    int64_t at = 0;
    std::array<unsigned char, 28> header{};
    while (at < status.st_size &&
           journalBytes(fd, header.data(), header.size(), at) == header.size() &&
           bigEndianAt(header.data()) == 0xd9d505f9 &&
           bigEndianAt(header.data() + 4) == 0x20a163d7) {
        const int64_t sector = bigEndianAt(header.data() + 20);
        const int64_t pageSize = bigEndianAt(header.data() + 24);
        if (sector < 32 || sector > 65536 || pageSize < 512 || pageSize > 65536) {
            break; // SQLite refuses such a journal itself
        }
        const int64_t record = pageSize + 8;
        int64_t records = bigEndianAt(header.data() + 8);
        if (records == 0xffffffff) {
            // Written without syncs: pages to its end, and no further header.
            total += (status.st_size - at - sector) / record * pageSize;
            break;
        }
        total += records * pageSize;
        at += sector + records * record;
        at = (at + sector - 1) / sector * sector;
    }
    return total;
}

int openFile(sqlite3_vfs *vfs, const char *name, sqlite3_file *handle, int flags, int *outFlags) {
    Files &files = filesOf(vfs);
    handle->pMethods = nullptr;
    // Temporary files stay in memory (the connection's temp_store).
    if (name == nullptr) {
        return SQLITE_CANTOPEN;
    }
    if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
        if (files.names[Role::database].empty()) {
            files.names[Role::database] = name;
            files.names[journal] = files.names[Role::database] + "-journal";
            files.names[wal] = files.names[Role::database] + "-wal";
        }
        if (files.roleOf(name) != Role::database) {
            return SQLITE_CANTOPEN;
        }
    }
    const Role role = files.roleOf(name);
    const auto [entry, added] = files.overlays.try_emplace(name);
    Overlay &overlay = entry->second;
    FileDescriptor fd(-1);
    if (!overlay.removed) {
        fd = openLibraryFile(name);
        const int error = fd.get() < 0 ? errno : 0;
        // A named pipe, a device or a folder cannot be SQLite's journal or log; nor can what is
        // not there (a journal whose writer ended since SQLite looked for it, a log not made).
        if (error != 0 && (role == Role::database || (error != EINVAL && error != ENOENT))) {
            files.failToRead(name, error);
            return SQLITE_CANTOPEN;
        }
    }
    if (role != wal && fd.get() < 0) {
        return SQLITE_CANTOPEN;
    }
    ReadingFile &file = readingFile(handle);
    file.files = &files;
    file.role = role;
    file.overlay = &overlay;
    file.name = &entry->first;
    try {
        if (role == Role::database) {
            files.version = DatabaseVersion::ofDatabase(fd.get());
        } else if (role == wal) {
            openLog(files, fd.get());
        } else if (role == journal && !overlay.removed) {
            // Refused before anything of it is kept.
            if (const int64_t pages = pagesToRollBack(fd.get()); pages > LibraryVfs::mostKept) {
                files.fail("reading " + files.names[Role::database] + " would keep more than " +
                           std::to_string(LibraryVfs::mostKept) + " bytes in memory: its " +
                           "journal rolls back " + std::to_string(pages) + " bytes of pages");
                return SQLITE_CANTOPEN;
            }
            // SQLite opens the journal once it found no live writer at work on it; it rolls it
            // back when it holds a commit.
            if (DatabaseVersion::holdsACommit(fd.get())) {
                files.version.hotJournal = DatabaseVersion::File::of(journalStatus(fd.get()));
            }
        }
    } catch (const std::system_error &error) {
        files.failToRead(name, error.code().value());
        return SQLITE_CANTOPEN;
    }
    file.fd = fd.release();
    handle->pMethods = &fileMethods;
    if (outFlags) {
        *outFlags = flags;
    }
    return SQLITE_OK;
}

int removeFile(sqlite3_vfs *vfs, const char *name, int) {
    filesOf(vfs).overlays[name].remove();
    return SQLITE_OK;
}

int accessFile(sqlite3_vfs *vfs, const char *name, int, int *result) {
    Files &files = filesOf(vfs);
    *result = 0;
    if (const auto overlay = files.overlays.find(name);
        overlay != files.overlays.end() && overlay->second.removed) {
        return SQLITE_OK;
    }
    struct stat status {};
    const int error = libraryFileStatus(name, status);
    // A file whose folder may not be looked into may be there: opening it says.
    *result = error == 0 ? S_ISREG(status.st_mode) : error != ENOENT && error != ENOTDIR;
    return SQLITE_OK;
}

// The path with its links resolved, as SQLite's own layer gives it: the journal and the log of
// a database reached through a link lie beside the file linked to.
int fullPathname(sqlite3_vfs *, const char *name, int size, char *out) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::canonical(name, error);
    if (error) {
        full = std::filesystem::absolute(name, error).lexically_normal();
    }
    const std::string &text = full.native();
    if (error || text.empty() || text.size() >= static_cast<size_t>(size)) {
        return SQLITE_CANTOPEN;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return SQLITE_OK;
}

sqlite3_vfs *systemVfs() {
    return sqlite3_vfs_find(nullptr);
}

void *dlOpen(sqlite3_vfs *, const char *) {
    return nullptr;
}

void dlError(sqlite3_vfs *, int size, char *out) {
    if (size > 0) {
        out[0] = '\0';
    }
}

void (*dlSym(sqlite3_vfs *, void *, const char *))(void) {
    return nullptr;
}

void dlClose(sqlite3_vfs *, void *) {}

int randomness(sqlite3_vfs *, int size, char *out) {
    return systemVfs()->xRandomness(systemVfs(), size, out);
}

int sleepFor(sqlite3_vfs *, int microseconds) {
    return systemVfs()->xSleep(systemVfs(), microseconds);
}

int currentTime(sqlite3_vfs *, double *now) {
    return systemVfs()->xCurrentTime(systemVfs(), now);
}

int lastError(sqlite3_vfs *, int size, char *out) {
    return systemVfs()->xGetLastError(systemVfs(), size, out);
}

int currentTimeInt64(sqlite3_vfs *, sqlite3_int64 *now) {
    return systemVfs()->xCurrentTimeInt64(systemVfs(), now);
}

std::atomic<uint64_t> readings{0};

} // namespace

LibraryVfs::LibraryVfs(std::shared_ptr<ReadingRecord> record, std::string database)
    : files_(std::make_unique<Files>()) {
    sqlite3_initialize();
    Files &files = *files_;
    files.record = std::move(record);
    files.database = std::move(database);
    files.vfsName = "tandrel-reading-" + std::to_string(++readings);
    sqlite3_vfs &vfs = files.vfs;
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(ReadingFile));
    // Libraries lie as deep in folders as their users put them: any database path the system
    // opens, and its journal's name beside it (SQLite refuses a database whose journal's name
    // would be longer than this).
    vfs.mxPathname = longestPath + static_cast<int>(std::string_view("-journal").size());
    vfs.zName = files.vfsName.c_str();
    vfs.pAppData = &files;
    vfs.xOpen = openFile;
    vfs.xDelete = removeFile;
    vfs.xAccess = accessFile;
    vfs.xFullPathname = fullPathname;
    vfs.xDlOpen = dlOpen;
    vfs.xDlError = dlError;
    vfs.xDlSym = dlSym;
    vfs.xDlClose = dlClose;
    vfs.xRandomness = randomness;
    vfs.xSleep = sleepFor;
    vfs.xCurrentTime = currentTime;
    vfs.xGetLastError = lastError;
    vfs.xCurrentTimeInt64 = currentTimeInt64;
    sqlite3_vfs_register(&vfs, 0);
}

LibraryVfs::~LibraryVfs() {
    sqlite3_vfs_unregister(&files_->vfs);
}

const char *LibraryVfs::name() const {
    return files_->vfsName.c_str();
}

const std::optional<std::string> &LibraryVfs::failure() const {
    return files_->failure;
}

const DatabaseVersion &LibraryVfs::version() {
    Files &files = *files_;
    if (!files.log || files.failure) {
        return files.version;
    }
    const std::string &log = files.names[wal];
    if (files.logPass) {
        try {
            if (const auto found = files.logPass->found()) {
                files.logFound(*found);
            }
        } catch (const std::system_error &error) {
            files.failToRead(log, error.code().value());
            return files.version;
        }
    }
    if (files.logPass) {
        files.fail("SQLite read " + log + " otherwise than frame after frame, and which of its " +
                   "commits it took is not known");
    } else if (const auto index = indexHeaderOf(files);
               index && *index != indexHeaderFor(files.version.log)) {
        // Two readings of the same bytes by the same rules: never seen, but never taken.
        files.fail("SQLite took " + std::to_string(index->frames) + " frames of " + log +
                   " where a look at it takes " +
                   std::to_string(indexHeaderFor(files.version.log).frames));
    }
    return files.version;
}

} // namespace tandrel
