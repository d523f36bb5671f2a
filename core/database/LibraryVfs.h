#pragma once

#include "core/support/FileDescriptor.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tandrel {

// Opens a file of a library for reading, without blocking: a named pipe, a device or a socket
// at the path (or behind a link) is refused at once instead of waited on. The descriptor holds
// a regular file, or is -1 with errno set (EINVAL for something that is no regular file). A
// name longer than the system takes whole (a journal beside a database path of 4,090 bytes) is
// opened in its folder.
FileDescriptor openLibraryFile(const std::filesystem::path &path) noexcept;

// The status of a file of a library, links followed, reached as openLibraryFile reaches it: 0,
// or the error (ENOENT when there is nothing).
int libraryFileStatus(const std::filesystem::path &path, struct stat &status) noexcept;

// What one reading of an event database reads its files through; SQLite opens its connection
// with `name()`, and the layer goes when the connection has closed. Libraries belong to the
// editor (and to other people, on shared drives): nothing here writes, creates, removes or
// locks a file of theirs, and nothing blocks on one.
//
// Each of the database's files (itself, its rollback journal, its write-ahead log) is opened
// read-only and without blocking, read only when it is a regular file, and never locked; the
// log's shared-memory index is never opened, nor is any other file. SQLite sees them as files
// it may write, so that it recovers the database as it would for any reader: it rolls back a
// journal whose writer died, and reads a log's commits into the connection's own memory (the
// connection runs in exclusive locking mode from its first read). What it writes to them (the
// pages it rolls back, a truncation, the journal's removal) is kept in memory of this reading
// alone, over the files as they are, and is gone with it: the next reading recovers the files
// as they are then. That memory is bounded (`mostKept`); a recovery that needs more makes the
// database unreadable, and says so.
//
// A log is shown to SQLite up to the end of its last commit (see LogCommits), so that frames no
// reader takes are not read again by every connection that opens it. A journal or log that is
// no regular file (a named pipe, a device, a folder) cannot be SQLite's and is taken for
// absent; a regular one that cannot be opened or read makes the reading fail, with `failure()`
// saying why.
class LibraryVfs {
public:
    // The longest path of a database that is opened, in bytes: the system's own limit.
    static constexpr int longestPath = 4095;
    // The most a reading keeps of what SQLite writes to the database's file: never more than
    // the database's own size, and never more than this.
    static constexpr int64_t mostKept = int64_t(256) << 20;
    // What it may keep of the journal's and the log's (SQLite writes their headers only).
    static constexpr int64_t mostKeptOfCompanions = int64_t(64) << 10;

    LibraryVfs();
    ~LibraryVfs();
    LibraryVfs(const LibraryVfs &) = delete;
    LibraryVfs &operator=(const LibraryVfs &) = delete;

    // The name to open the reading's connection with.
    const char *name() const;
    // Why a file of the database could not be read ("cannot read PATH: Permission denied"), or
    // why the reading would have kept too much in memory; the first reason met.
    const std::optional<std::string> &failure() const;

    struct Files;

private:
    std::unique_ptr<Files> files_;
};

} // namespace tandrel
