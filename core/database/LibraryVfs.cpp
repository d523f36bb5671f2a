#include "core/database/LibraryVfs.h"

#include "core/database/DatabaseFileState.h"
#include "core/database/LogCommits.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <string_view>

namespace tandrel {

namespace {

constexpr int openFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// A name the system takes whole, or the folder it lies in (open, for the name's last part to be
// reached from it).
bool fitsWhole(const std::filesystem::path &path) {
    return path.native().size() < PATH_MAX;
}

FileDescriptor folderOf(const std::filesystem::path &path) {
    return FileDescriptor(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

} // namespace

FileDescriptor openLibraryFile(const std::filesystem::path &path) noexcept {
    FileDescriptor fd(-1);
    if (fitsWhole(path)) {
        fd = FileDescriptor(::open(path.c_str(), openFlags));
    } else {
        const FileDescriptor folder = folderOf(path);
        if (folder.get() < 0) {
            return fd;
        }
        fd = FileDescriptor(::openat(folder.get(), path.filename().c_str(), openFlags));
    }
    if (fd.get() < 0) {
        return fd;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        const int error = errno;
        fd = FileDescriptor(-1);
        errno = error;
        return fd;
    }
    if (!S_ISREG(status.st_mode)) {
        fd = FileDescriptor(-1);
        errno = EINVAL;
    }
    return fd;
}

int libraryFileStatus(const std::filesystem::path &path, struct stat &status) noexcept {
    if (fitsWhole(path)) {
        return ::stat(path.c_str(), &status) == 0 ? 0 : errno;
    }
    const FileDescriptor folder = folderOf(path);
    if (folder.get() < 0) {
        return errno;
    }
    return ::fstatat(folder.get(), path.filename().c_str(), &status, 0) == 0 ? 0 : errno;
}

namespace {

enum Role { database, journal, wal, roles };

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
    Overlay overlays[roles];
    // What may be kept of the database's file: its own size, within `mostKept`.
    int64_t databaseBound = 0;
    std::optional<std::string> failure;

    std::optional<Role> roleOf(const char *name) const {
        if (name == nullptr || names[database].empty()) {
            return std::nullopt;
        }
        for (const Role role : {database, journal, wal}) {
            if (names[role] == name) {
                return role;
            }
        }
        return std::nullopt;
    }
    void fail(std::string why) {
        if (!failure) {
            failure = std::move(why);
        }
    }
    void failToRead(const std::string &name, int error) {
        fail("cannot read " + name + ": " + std::strerror(error));
    }
};

namespace {

using Files = LibraryVfs::Files;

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
    // How much of the log SQLite is shown: up to the end of its last commit.
    int64_t shownLog;
};

ReadingFile &readingFile(sqlite3_file *file) {
    return *reinterpret_cast<ReadingFile *>(file);
}

Overlay &overlayOf(const ReadingFile &file) {
    return file.files->overlays[file.role];
}

// The size of the file's own bytes, as SQLite is shown them.
int ownSize(const ReadingFile &file, int64_t &size) {
    size = 0;
    if (file.fd < 0) {
        return SQLITE_OK;
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
        file.files->failToRead(file.files->names[file.role], errno);
        return SQLITE_IOERR_FSTAT;
    }
    size = status.st_size;
    if (file.role == wal) {
        size = std::min(size, file.shownLog);
    }
    return SQLITE_OK;
}

int fileSize(sqlite3_file *handle, sqlite3_int64 *size) {
    const ReadingFile &file = readingFile(handle);
    const Overlay &overlay = overlayOf(file);
    if (overlay.size) {
        *size = *overlay.size;
        return SQLITE_OK;
    }
    int64_t own = 0;
    const int rc = ownSize(file, own);
    *size = own;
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
    const Overlay &overlay = overlayOf(file);
    auto *bytes = static_cast<char *>(buffer);
    // SQLite reads a short page as zeros, and needs them to be.
    std::memset(bytes, 0, static_cast<size_t>(amount));
    // The file's own bytes (where SQLite did not cut them off, and of a log up to its last
    // commit), then what SQLite wrote over them.
    const int64_t end = offset + amount;
    const int64_t ownEnd =
        std::min(overlay.ownBytesEnd, file.role == wal ? file.shownLog : INT64_MAX);
    const int64_t ownWanted = file.fd < 0 ? 0 : std::clamp<int64_t>(ownEnd - offset, 0, amount);
    int64_t got = 0;
    while (got < ownWanted) {
        const ssize_t read = ::pread(file.fd, bytes + got, static_cast<size_t>(ownWanted - got),
                                     static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            file.files->failToRead(file.files->names[file.role], errno);
            return SQLITE_IOERR_READ;
        }
        if (read == 0) {
            break; // the end of the file
        }
        got += read;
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
    // Once SQLite wrote to the file or cut it, its size is the one SQLite gave it.
    const bool pastTheEnd = overlay.size ? end > *overlay.size : got < amount;
    return pastTheEnd ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int writeFile(sqlite3_file *handle, const void *bytes, int amount, sqlite3_int64 offset) {
    const ReadingFile &file = readingFile(handle);
    Files &files = *file.files;
    Overlay &overlay = overlayOf(file);
    sqlite3_int64 size = 0;
    if (const int rc = fileSize(handle, &size); rc != SQLITE_OK) {
        return rc;
    }
    overlay.write(static_cast<const char *>(bytes), amount, offset);
    overlay.size = std::max<int64_t>(size, offset + amount);
    const int64_t bound =
        file.role == database ? files.databaseBound : LibraryVfs::mostKeptOfCompanions;
    if (overlay.kept > bound) {
        const std::string most =
            file.role != database          ? "what a reading keeps of a journal or a log"
            : bound < LibraryVfs::mostKept ? "the database's own size"
                                           : "the most a reading keeps of a database";
        files.fail("reading " + files.names[database] + " would keep more than " +
                   std::to_string(bound) + " bytes in memory (" + most +
                   "): its journal rolls back more than it can hold");
        return SQLITE_FULL;
    }
    return SQLITE_OK;
}

int truncateFile(sqlite3_file *handle, sqlite3_int64 size) {
    overlayOf(readingFile(handle)).cut(size);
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
    *reserved =
        file.fd >= 0 && DatabaseFileState::writerOn(file.fd) == DatabaseFileState::Writer::reserved;
    return SQLITE_OK;
}

int noFileControl(sqlite3_file *, int, void *) {
    return SQLITE_NOTFOUND;
}

int sectorSize(sqlite3_file *) {
    return 4096;
}

int deviceCharacteristics(sqlite3_file *) {
    return 0;
}

// Version 1: no shared memory, which SQLite then does without in exclusive locking mode, and no
// memory mapping.
sqlite3_io_methods makeFileMethods() {
    sqlite3_io_methods methods{};
    methods.iVersion = 1;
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
    return methods;
}

const sqlite3_io_methods fileMethods = makeFileMethods();

int openFile(sqlite3_vfs *vfs, const char *name, sqlite3_file *handle, int flags, int *outFlags) {
    Files &files = filesOf(vfs);
    handle->pMethods = nullptr;
    // Temporary files stay in memory (the connection's temp_store), and nothing but the
    // database and its companions is opened: not a super-journal that a journal names.
    Role role = database;
    if (name != nullptr && (flags & SQLITE_OPEN_MAIN_DB) != 0) {
        if (files.names[database].empty()) {
            files.names[database] = name;
            files.names[journal] = files.names[database] + "-journal";
            files.names[wal] = files.names[database] + "-wal";
        }
        if (files.roleOf(name) != database) {
            return SQLITE_CANTOPEN;
        }
    } else if ((flags & SQLITE_OPEN_MAIN_JOURNAL) != 0 && files.roleOf(name) == journal) {
        role = journal;
    } else if ((flags & SQLITE_OPEN_WAL) != 0 && files.roleOf(name) == wal) {
        role = wal;
    } else {
        return SQLITE_CANTOPEN;
    }
    FileDescriptor fd(-1);
    if (!files.overlays[role].removed) {
        fd = openLibraryFile(name);
        const int error = fd.get() < 0 ? errno : 0;
        // A named pipe, a device or a folder cannot be SQLite's journal or log; nor can what is
        // not there (a journal whose writer ended since SQLite looked for it, a log not made).
        if (error != 0 && (role == database || (error != EINVAL && error != ENOENT))) {
            files.failToRead(name, error);
            return SQLITE_CANTOPEN;
        }
    }
    if (role == journal && fd.get() < 0) {
        return SQLITE_CANTOPEN;
    }
    ReadingFile &file = readingFile(handle);
    file.files = &files;
    file.role = role;
    file.shownLog = 0;
    if (role == wal && fd.get() >= 0) {
        file.shownLog = LogCommits::of(fd.get()).committedSize;
    }
    if (role == database && files.databaseBound == 0) {
        struct stat status {};
        if (::fstat(fd.get(), &status) == 0) {
            files.databaseBound = std::min<int64_t>(status.st_size, LibraryVfs::mostKept);
        }
    }
    file.fd = fd.release();
    handle->pMethods = &fileMethods;
    if (outFlags) {
        *outFlags = flags;
    }
    return SQLITE_OK;
}

int removeFile(sqlite3_vfs *vfs, const char *name, int) {
    Files &files = filesOf(vfs);
    const auto role = files.roleOf(name);
    if (!role) {
        return SQLITE_IOERR_DELETE;
    }
    files.overlays[*role].remove();
    return SQLITE_OK;
}

int accessFile(sqlite3_vfs *vfs, const char *name, int, int *result) {
    Files &files = filesOf(vfs);
    *result = 0;
    const auto role = files.roleOf(name);
    if (!role || files.overlays[*role].removed) {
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

LibraryVfs::LibraryVfs() : files_(std::make_unique<Files>()) {
    sqlite3_initialize();
    Files &files = *files_;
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

} // namespace tandrel
