#pragma once

#include "core/database/LibraryFile.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tandrel {

// An event database as it looks from outside, without opening it as a database: its file, its
// write-ahead log and its rollback journal as the file system stamps them, what its header says
// its size is, and whether the journal holds a commit: whether it is whole, in the middle of a
// save, or cut short. (What a reading read of it is known by its version: see DatabaseVersion.)
//
// What SQLite commits it decides itself: a commit into a log is read with the log (its frames
// after the last commit frame are no commit), and a journal whose writer died is rolled back
// in the reader's own memory (see LibraryVfs). What it cannot tell is a file written by
// something else than SQLite, in pieces (a copy over it, an archive unpacked over it): shorter than
// its header says, or longer with the old rest still behind the new pages. Such a file is in the
// middle of a save only while it is written: once its files have been left alone for
// `longestSavePause` it is what it is, and is read as it stands.
struct DatabaseFileState {
    struct Stamp {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modifiedNanoseconds = 0;

        friend bool operator==(const Stamp &, const Stamp &) = default;
    };

    // How long a save may leave a database's file half written between two of its writes.
    static constexpr std::chrono::seconds longestSavePause{2};

    // Absent when there is no such file.
    std::optional<Stamp> database;
    std::optional<Stamp> log;
    std::optional<Stamp> journal;
    // The bytes the header says the database holds (pages times page size); absent when the
    // header does not say it reliably.
    std::optional<int64_t> declaredSize;
    // The first bytes are no SQLite header and can be no beginning of one.
    bool notADatabase = false;
    // A rollback journal beside it holds a commit: one under way, or one whose writer died
    // (a hot journal, which a reading rolls back in its own memory).
    bool journalHoldsCommit = false;
    // The lock a writer holds on the database (see WriterLock), looked at while a journal holds
    // a commit.
    WriterLock writer = WriterLock::none;
    // The log holds frames: the database is read with them.
    bool logHoldsFrames = false;
    // Past the bytes the header declares, the file holds nothing but zeros where it was looked
    // at (its first and last pages there): room that SQLite keeps in whole chunks, never the
    // old rest of a file written over.
    bool zerosPastDeclaredSize = false;
    // The header's change counter, which every commit through a journal changes (a commit
    // within the file's time stamp's granularity shows here).
    std::optional<uint32_t> changeCounter;
    // Why a file of the database that is there cannot be read ("cannot read PATH: Permission
    // denied"): the database, its journal or its log. Such a file is never taken for absent:
    // the database cannot be read. A journal or a log that is no regular file (a named pipe, a
    // device, a folder) cannot be SQLite's, and is taken for absent.
    std::optional<std::string> unreadable;
    // How long the database's file and its journal had been left alone when they were looked
    // at (by their modification times; nothing when one lies ahead of the clock, as a share's
    // clock may).
    std::optional<std::chrono::nanoseconds> unchangedFor;

    // The state of `database` ("…/CurrentVersion.fcpevent") now. Every file is opened without
    // blocking and read only when it is a regular file.
    static DatabaseFileState of(const std::filesystem::path &database);

    // Why reading the database now would give a part of a save ("is being written: 4096 of
    // 98304 bytes", "is being committed to" while a live writer writes a commit into the file
    // itself); nothing when it reads as a whole (also when it is no database, or missing:
    // that is no save in progress, or not one that shows), and nothing once it has been left
    // alone for `longestSavePause`.
    std::optional<std::string> inTheMiddleOfASave() const;
    // Why the file cannot hold the whole database: it is shorter than its header says, and no
    // log holds the rest. While it may still be written, as inTheMiddleOfASave says it; after
    // that, "is cut short: 4096 of 98304 bytes" (a copy that failed, a disk that was full).
    // Nothing when it is long enough.
    std::optional<std::string> incomplete() const;
    // How long until a database in the middle of a save has been left alone for
    // `longestSavePause` (and is read as it stands); nothing when it is not in the middle of one.
    std::optional<std::chrono::nanoseconds> readAsItStandsIn() const;

    // Whether the database's log ends with a commit, as SQLite's recovery finds its frames (see
    // LogCommits::endsWithACommit): a commit into the log just ended (its frames all written).
    // False without a log, with a log of no commit, and when frames of a transaction not
    // committed (yet, or ever) follow its last commit. A look reads what the log gained since
    // the last look at it, up to `lookedAtOnce` bytes (so that the main thread never waits on a
    // log of gigabytes): false when there is more, and the next look goes on from there. Fails
    // with std::system_error when the log cannot be read.
    static bool logEndsWithACommit(const std::filesystem::path &database);
    static constexpr int64_t lookedAtOnce = int64_t(32) << 20;

private:
    // Why the file, as it is, may be half written; nothing when it is whole.
    std::optional<std::string> halfWritten() const;
    // A database whose size is its own to judge: there, of SQLite's format, every file of it
    // readable, and no journal or log whose commit SQLite would read with it.
    bool readByItsOwnSize() const;
    // The file is shorter than its header says, and no log holds the rest.
    bool shorterThanDeclared() const;
};

} // namespace tandrel
