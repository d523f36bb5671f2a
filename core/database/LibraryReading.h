#pragma once

#include "core/database/DatabaseVersion.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tandrel {

class FCPDatabaseConnection;

// What one reading of a library records, database by database, as its connections and their
// file layers tell it: every read that failed or came back short, every statement that ended
// other than done, every connection that did not open, and the version of the database's files
// at its first opening in the reading (each later opening must find the same). The reading is
// judged once, at its end: a database with anything recorded, or whose files are no longer at
// the version it started from, was not read whole, and nothing read of it may be taken. Failures
// travel one way: into the record, which no reader in between can make forget them.
class ReadingRecord {
public:
    // Why a database was not read whole.
    struct Outcome {
        std::string why;
        // The database it is about (its path, as the reading knows it).
        std::string database;
        // It was in the middle of a save (written while it was read, or half written): it is
        // read again once the save is over, rather than taken for unreadable.
        bool midSave = false;

        // Why, said with the database it is about ("PATH cannot be read: WHY").
        std::string said() const {
            return why.starts_with(database) ? why : database + " cannot be read: " + why;
        }
        friend bool operator==(const Outcome &, const Outcome &) = default;
    };

    // What went wrong, as far as which reason is said goes.
    enum class Cause {
        other,
        // A save met half way: only a reason to read again quietly.
        midSave,
        // A read of the database's files failed: a disk's fault, said whatever else the
        // reading found (it takes the place of a save met half way).
        readFailed,
    };
    // Something went wrong while `database` was read; the first reason for it stays, but for
    // a save met half way, which a read that failed takes the place of.
    void failed(const std::string &database, const std::string &why, Cause cause = Cause::other);
    // The database's files were opened at `version`: the reading's start, or (at a later
    // opening) a version that must be the start's.
    void opened(const std::string &database, const DatabaseVersion &version);
    // What was recorded of the database; nothing when nothing was.
    std::optional<Outcome> recorded(const std::string &database) const;
    // The check at the reading's end, for one database: what was recorded of it, else whether
    // its files are still at the version the reading started from (reading only the headers
    // and frame headers that version names; what it finds is recorded). Nothing when it was
    // read whole, or not at all.
    std::optional<Outcome> judge(const std::string &database);
    // The databases the reading opened or tried to.
    std::vector<std::string> databases() const;
    // How many databases have something recorded.
    size_t failures() const;

    // The databases opened or recorded since the last call (each operation on readers kept
    // from one reading to the next judges what it touched).
    std::set<std::string> takeTouched();

private:
    struct Database {
        std::optional<DatabaseVersion> start;
        std::optional<Outcome> failure;
    };
    std::map<std::string, Database> databases_;
    std::set<std::string> touched_;
};

// One reading of a library: every connection it opens, one per database path, kept while the
// reading lives (so that a database, and its log, is opened and recovered once however many
// readers use it), and the record they share. Not thread-safe: one thread at a time.
class LibraryReading {
public:
    LibraryReading();
    ~LibraryReading();
    LibraryReading(const LibraryReading &) = delete;
    LibraryReading &operator=(const LibraryReading &) = delete;

    // The reading's connection to the database, opened at its first use. Fails with
    // `connectionFailed` when it does not open (recorded), also again for a database that did
    // not open before in this reading.
    std::shared_ptr<FCPDatabaseConnection> connection(const std::filesystem::path &database);
    ReadingRecord &record() { return *record_; }
    const std::shared_ptr<ReadingRecord> &sharedRecord() const { return record_; }

    // The check at the reading's end, over every database it read: why the first one that was
    // not read whole was not; nothing when every one was.
    std::optional<ReadingRecord::Outcome> judge();
    // The same, failing with `FCPDatabaseError` (`queryFailed`) to say why when it is not whole.
    void requireWhole();
    // Lets go of the files of every connection (they open again when next used).
    void closeFiles() noexcept;

private:
    std::shared_ptr<ReadingRecord> record_;
    std::map<std::string, std::shared_ptr<FCPDatabaseConnection>> connections_;
};

} // namespace tandrel
