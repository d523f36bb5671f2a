#pragma once

#include "core/support/FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tandrel {

// Opens a file of a library for reading, without blocking: a named pipe, a device or a socket
// at the path (or behind a link) is refused at once instead of waited on. The descriptor holds
// a regular file, or is -1 with errno set (EINVAL for something that is no regular file).
FileDescriptor openLibraryFile(const std::filesystem::path &path) noexcept;

// Up to `size` bytes from the start of a library's file, read as openLibraryFile opens it;
// nothing when it cannot be read.
std::optional<std::string> libraryFileStart(const std::filesystem::path &path, size_t size);

// What SQLite reads an editor library's databases through. Libraries belong to the editor (and
// to other people, on shared drives): nothing here writes, creates, removes or locks a file of
// theirs, and nothing blocks on one.
struct LibraryVfs {
    // The longest path of a database either layer opens, in bytes: the system's own limit.
    static constexpr int longestPath = 4095;

    // The library's own files, as they are: each opened read-only and without blocking, read
    // only when it is a regular file, never locked (a lock would hold up the editor, and one
    // the editor holds would hold up the host), and closed with its connection. A
    // write-ahead log is read by SQLite's own recovery into memory of the connection's (the
    // connection must run in exclusive locking mode from its first read), so that what is
    // read is every commit the log holds, whatever the writer's shared-memory index says or
    // whether there is one: the index is never opened. A rollback journal is taken for absent:
    // a database with a live one is read from a private copy (see `privateCopies`). The name
    // to open connections with; registered on first use.
    static const char *libraryFiles();

    // The files of private copies of databases, in folders allowed with `allowFolder`: read and
    // written as any file, so that SQLite can recover a copy as it would the library (roll
    // back a journal, rebuild a log's index). Any file elsewhere (a super-journal that a
    // journal names, say) is absent. Registered on first use.
    static const char *privateCopies();
    static void allowFolder(const std::filesystem::path &folder);
    static void forgetFolder(const std::filesystem::path &folder);
};

} // namespace tandrel
