#include "core/database/LibraryVfs.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>

namespace tandrel {

FileDescriptor openLibraryFile(const std::filesystem::path &path) noexcept {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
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

std::optional<std::string> libraryFileStart(const std::filesystem::path &path, size_t size) {
    const FileDescriptor fd = openLibraryFile(path);
    if (fd.get() < 0) {
        return std::nullopt;
    }
    std::string bytes(size, '\0');
    size_t got = 0;
    while (got < size) {
        const ssize_t read = ::pread(fd.get(), bytes.data() + got, size - got,
                                     static_cast<off_t>(got));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            return std::nullopt;
        }
        if (read == 0) {
            break;
        }
        got += static_cast<size_t>(read);
    }
    bytes.resize(got);
    return bytes;
}

namespace {

sqlite3_vfs *systemVfs() {
    return sqlite3_vfs_find(nullptr);
}

// A file of the library, open for reading only; -1 for a log that is not there, which reads as
// an empty one.
struct LibraryFile {
    sqlite3_file base;
    int fd;
};

LibraryFile *libraryFile(sqlite3_file *file) {
    return reinterpret_cast<LibraryFile *>(file);
}

int closeFile(sqlite3_file *file) {
    if (libraryFile(file)->fd >= 0) {
        ::close(libraryFile(file)->fd);
    }
    libraryFile(file)->fd = -1;
    return SQLITE_OK;
}

int readFile(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset) {
    auto *bytes = static_cast<char *>(buffer);
    const int fd = libraryFile(file)->fd;
    int got = 0;
    while (fd >= 0 && got < amount) {
        const ssize_t read = ::pread(fd, bytes + got, static_cast<size_t>(amount - got),
                                     static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            return SQLITE_IOERR_READ;
        }
        if (read == 0) {
            break;
        }
        got += static_cast<int>(read);
    }
    if (got < amount) {
        // SQLite reads a short page as zeros, and needs them to be.
        std::memset(bytes + got, 0, static_cast<size_t>(amount - got));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int refuseWrite(sqlite3_file *, const void *, int, sqlite3_int64) {
    return SQLITE_READONLY;
}

int refuseTruncate(sqlite3_file *, sqlite3_int64) {
    return SQLITE_READONLY;
}

int syncNothing(sqlite3_file *, int) {
    return SQLITE_OK;
}

int fileSize(sqlite3_file *file, sqlite3_int64 *size) {
    *size = 0;
    const int fd = libraryFile(file)->fd;
    if (fd < 0) {
        return SQLITE_OK;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return SQLITE_IOERR_FSTAT;
    }
    *size = status.st_size;
    return SQLITE_OK;
}

int lockNothing(sqlite3_file *, int) {
    return SQLITE_OK;
}

int noReservedLock(sqlite3_file *, int *reserved) {
    *reserved = 0;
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

// Version 1: no shared memory, which SQLite then does without in exclusive locking mode.
sqlite3_io_methods makeLibraryFileMethods() {
    sqlite3_io_methods methods{};
    methods.iVersion = 1;
    methods.xClose = closeFile;
    methods.xRead = readFile;
    methods.xWrite = refuseWrite;
    methods.xTruncate = refuseTruncate;
    methods.xSync = syncNothing;
    methods.xFileSize = fileSize;
    methods.xLock = lockNothing;
    methods.xUnlock = lockNothing;
    methods.xCheckReservedLock = noReservedLock;
    methods.xFileControl = noFileControl;
    methods.xSectorSize = sectorSize;
    methods.xDeviceCharacteristics = deviceCharacteristics;
    return methods;
}

const sqlite3_io_methods libraryFileMethods = makeLibraryFileMethods();

bool isTemporary(const char *name, int flags) {
    return name == nullptr ||
           (flags & (SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL |
                     SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_DELETEONCLOSE)) != 0;
}

int openLibraryFileFor(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags,
                       int *outFlags) {
    file->pMethods = nullptr;
    if (isTemporary(name, flags)) {
        // Sorts and other scratch files of the connection's own, in the system's temporary
        // folder, deleted as they close.
        return systemVfs()->xOpen(systemVfs(), name, file, flags, outFlags);
    }
    FileDescriptor fd = openLibraryFile(name);
    if (fd.get() < 0 && !(errno == ENOENT && (flags & SQLITE_OPEN_WAL))) {
        return SQLITE_CANTOPEN;
    }
    libraryFile(file)->fd = fd.release();
    file->pMethods = &libraryFileMethods;
    if (outFlags) {
        *outFlags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    return SQLITE_OK;
}

int refuseDelete(sqlite3_vfs *, const char *, int) {
    return SQLITE_IOERR_DELETE;
}

int accessLibraryFile(sqlite3_vfs *, const char *name, int flags, int *result) {
    *result = 0;
    const std::string_view path(name);
    // A journal beside the database is the copy's to recover, never the library's: it is read
    // from a private copy, made before the connection opens.
    if (path.ends_with("-journal")) {
        return SQLITE_OK;
    }
    struct stat status {};
    if (::stat(name, &status) != 0) {
        return SQLITE_OK;
    }
    *result = flags == SQLITE_ACCESS_READWRITE ? 0 : 1;
    return SQLITE_OK;
}

int fullPathname(sqlite3_vfs *, const char *name, int size, char *out) {
    return systemVfs()->xFullPathname(systemVfs(), name, size, out);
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

// The folders of private copies open now, by their path as given and as resolved.
std::mutex allowedMutex;
std::set<std::string> allowedFolders;

bool isAllowed(const char *name) {
    if (name == nullptr) {
        return false;
    }
    const std::string folder = std::filesystem::path(name).parent_path().string();
    const std::lock_guard guard(allowedMutex);
    return allowedFolders.contains(folder);
}

int openPrivateFile(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags,
                    int *outFlags) {
    file->pMethods = nullptr;
    if (!isTemporary(name, flags) && !isAllowed(name)) {
        return SQLITE_CANTOPEN;
    }
    return systemVfs()->xOpen(systemVfs(), name, file, flags, outFlags);
}

int deletePrivateFile(sqlite3_vfs *, const char *name, int syncFolder) {
    if (!isAllowed(name)) {
        return SQLITE_IOERR_DELETE;
    }
    return systemVfs()->xDelete(systemVfs(), name, syncFolder);
}

int accessPrivateFile(sqlite3_vfs *, const char *name, int flags, int *result) {
    *result = 0;
    if (!isAllowed(name)) {
        return SQLITE_OK;
    }
    return systemVfs()->xAccess(systemVfs(), name, flags, result);
}

sqlite3_vfs makeVfs(const char *name, decltype(sqlite3_vfs::xOpen) open,
                    decltype(sqlite3_vfs::xDelete) remove, decltype(sqlite3_vfs::xAccess) access,
                    int fileSize) {
    sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = fileSize;
    // Libraries lie as deep in folders as their users put them: any path the system opens
    // (the system layer's own limit is far shorter).
    vfs.mxPathname = LibraryVfs::longestPath;
    vfs.zName = name;
    vfs.xOpen = open;
    vfs.xDelete = remove;
    vfs.xAccess = access;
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
    return vfs;
}

} // namespace

const char *LibraryVfs::libraryFiles() {
    static sqlite3_vfs vfs;
    static std::once_flag registered;
    std::call_once(registered, [] {
        vfs = makeVfs("tandrel-library", openLibraryFileFor, refuseDelete, accessLibraryFile,
                      std::max(static_cast<int>(sizeof(LibraryFile)), systemVfs()->szOsFile));
        sqlite3_vfs_register(&vfs, 0);
    });
    return vfs.zName;
}

const char *LibraryVfs::privateCopies() {
    static sqlite3_vfs vfs;
    static std::once_flag registered;
    std::call_once(registered, [] {
        vfs = makeVfs("tandrel-private-copy", openPrivateFile, deletePrivateFile,
                      accessPrivateFile, systemVfs()->szOsFile);
        sqlite3_vfs_register(&vfs, 0);
    });
    return vfs.zName;
}

void LibraryVfs::allowFolder(const std::filesystem::path &folder) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
    const std::lock_guard guard(allowedMutex);
    allowedFolders.insert(folder.string());
    if (!error) {
        allowedFolders.insert(resolved.string());
    }
}

void LibraryVfs::forgetFolder(const std::filesystem::path &folder) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
    const std::lock_guard guard(allowedMutex);
    allowedFolders.erase(folder.string());
    if (!error) {
        allowedFolders.erase(resolved.string());
    }
}

} // namespace tandrel
