#pragma once

#include "core/support/FileDescriptor.h"

#include <sys/stat.h>

#include <filesystem>

namespace tandrel {

// How every file of a library is touched: opened for reading without blocking, looked at, and
// its writer's lock looked at, never taken. Libraries belong to the editor (and to other people,
// on shared drives): nothing here writes, creates, removes or locks a file of theirs.

// Opens a file of a library for reading, without blocking: a named pipe, a device or a socket
// at the path (or behind a link) is refused at once instead of waited on. The descriptor holds
// a regular file, or is -1 with errno set (EINVAL for something that is no regular file). A
// name longer than the system takes whole (a journal beside a database path of 4,090 bytes) is
// opened in its folder.
FileDescriptor openLibraryFile(const std::filesystem::path &path) noexcept;

// The status of a file of a library, links followed, reached as openLibraryFile reaches it: 0,
// or the error (ENOENT when there is nothing).
int libraryFileStatus(const std::filesystem::path &path, struct stat &status) noexcept;

// The locks another process holds on a database, as SQLite's writers take them: the reserved
// lock through a write transaction (the database untouched, its journal being filled), the
// pending lock too while the commit writes the database itself. A journal that holds a commit
// with neither is hot: its writer died.
enum class WriterLock { none, reserved, pending };
// The writer's lock on the database open at `fd`, as another connection (of this process or
// another) holds it.
WriterLock writerLockOn(int fd) noexcept;

// Up to `size` bytes of an open file from `offset` on (fewer at its end); false when a read
// failed, with errno set.
bool readLibraryFile(int fd, void *into, size_t size, int64_t offset, size_t &got) noexcept;

} // namespace tandrel
