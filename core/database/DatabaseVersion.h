#pragma once

#include "core/database/LogCommits.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tandrel {

// What one reading of an event database read, as its files' content tells: the database file
// (which file it is, and its header with the change counter that every commit through a journal
// changes), its log (see LogCommits::Version) and a hot journal rolled back with it. A reading
// notes the version at each opening of the database and compares it with the files as they are
// at its end: any difference, and what it read may be part of one version and part of another.
// A file is never taken for unchanged by its size and times: the header and frame headers
// compared say it; a file replaced by another (another inode, or the same number given back)
// or written in place is a change however alike its header is.
struct DatabaseVersion {
    // A file as the file system stamps it.
    struct File {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modified = 0;
        int64_t changed = 0;

        static File of(const struct stat &status);
        friend bool operator==(const File &, const File &) = default;
    };

    std::optional<File> database;
    std::array<unsigned char, 100> header{};
    LogCommits::Version log;
    // A journal that SQLite rolls back: a commit in it, no live writer at work on it.
    std::optional<File> hotJournal;

    // The database file open at `fd`, as a reading opened it. Fails with std::system_error
    // when it cannot be read.
    static DatabaseVersion ofDatabase(int fd);
    // The version of the files at `database` now, compared with this one: reads only the
    // headers and frame headers that this version names. Fails with std::system_error when one
    // of them cannot be read.
    DatabaseVersion now(const std::filesystem::path &database) const;
    // Which of the files differ from `other` ("its database file", "its log", "its journal").
    std::string differenceFrom(const DatabaseVersion &other) const;
    // Whether a journal open at `journal` (its database's at `database`) is one SQLite rolls
    // back: it holds a commit, its database is not empty and no live writer is at work on it.
    static bool isHot(int journal, int database);
    // Whether the journal open at `journal` holds a commit, as its first bytes say. Fails with
    // std::system_error when it cannot be read.
    static bool holdsACommit(int journal);

    friend bool operator==(const DatabaseVersion &, const DatabaseVersion &) = default;
};

} // namespace tandrel
