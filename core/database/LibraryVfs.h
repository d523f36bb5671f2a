#pragma once

#include "core/database/DatabaseVersion.h"
#include "core/database/LibraryFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tandrel {

class ReadingRecord;

// What one connection of a reading reads an event database's files through; SQLite opens its
// connection with `name()`, and the layer goes when the connection has closed. Libraries belong
// to the editor (and to other people, on shared drives): nothing here writes, creates, removes
// or locks a file of theirs, and nothing blocks on one.
//
// Every file SQLite asks about is answered from the real file, opened read-only and without
// blocking, read only when it is a regular file, and never locked: the database, its rollback
// journal, its write-ahead log, and any other name it asks for (the super-journal that a journal
// of a transaction over several databases names, and that journal's siblings). The log's
// shared-memory index is never opened. SQLite sees them as files it may write, so that it
// recovers the database as it would for any reader: it rolls back a journal whose writer died,
// and recovers a log's commits into an index in the connection's own memory, which stands for
// the shared one. What it writes to them (the pages it rolls back, a truncation, a journal's
// removal) is kept in memory of this reading alone, over the files as they are, and is gone
// with it: the next reading recovers the files as they are then. That memory is bounded
// (`mostKept`): a journal that rolls back more makes the database unreadable, and says so
// before anything of it is kept.
//
// A log is read once: SQLite's recovery reads it whole, and the layer follows that pass (see
// LogCommits::Pass) to know the commits SQLite took, which are the log's version for the
// reading, instead of reading the log once more itself; from then on SQLite is shown the log
// up to the end of its last commit. The index SQLite recovered is kept (in number and bytes
// bounded, by the log file's identity and version) and given to the next opening of the same
// log at the same version, as its headers tell: SQLite then reads of the log only the pages it
// asks for. A journal or log that is no regular file (a named pipe, a device, a folder) cannot
// be SQLite's and is taken for absent. Every read that fails, and every read of the database or
// its log that comes back short, is recorded for the reading (see ReadingRecord), and
// `failure()` says why too.
class LibraryVfs {
public:
    // The longest path of a database that is opened, in bytes: the system's own limit.
    static constexpr int longestPath = 4095;
    // The most a reading keeps of what SQLite writes to the database's file: a journal longer
    // than this is not rolled back.
    static constexpr int64_t mostKept = int64_t(256) << 20;
    // What it may keep of any other file's (SQLite writes the journal's and the log's headers).
    static constexpr int64_t mostKeptOfCompanions = int64_t(64) << 10;

    // Records into `record` for `database` (the connection's path).
    LibraryVfs(std::shared_ptr<ReadingRecord> record, std::string database);
    ~LibraryVfs();
    LibraryVfs(const LibraryVfs &) = delete;
    LibraryVfs &operator=(const LibraryVfs &) = delete;

    // The name to open the reading's connection with.
    const char *name() const;
    // Why a file of the database could not be read ("cannot read PATH: Permission denied"), or
    // why the reading would have kept too much in memory; the first reason met.
    const std::optional<std::string> &failure() const;
    // The version of the files as SQLite opened them, once SQLite has read the database (and
    // recovered its log). A log that SQLite read in a way that does not tell which commits it
    // took is recorded as a failure (see `failure`).
    const DatabaseVersion &version();

    struct Files;

private:
    std::unique_ptr<Files> files_;
};

} // namespace tandrel
