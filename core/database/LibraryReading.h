#pragma once

#include "core/database/DatabaseVersion.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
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

    // What an operation of the reading used and could not take, though the database it lies in
    // was read whole: content that does not decode (a collection's archive, an order, an effect
    // document), or a name found nowhere while a database that may hold it was not read whole.
    // It fails the operation that met it, never the database: another operation of the same
    // reading that does not use it is whole. The first since the last take stays.
    void unusable(Outcome outcome);
    // What was recorded by `unusable` since the last call; nothing when nothing was.
    std::optional<Outcome> takeUnusable();
    // Why a collection of `database` is of no use: what it holds does not decode (`why`).
    // `collection` names it as the library lists it ("collection 12 (FFAsset)").
    static Outcome notDecoded(const std::string &database, const std::string &collection,
                              std::string_view why);
    // "collection 12", and its class and slot name where it has them: "collection 12
    // (FFAnchoredCollection \"containedItems\")".
    static std::string collectionName(int64_t pk, std::optional<std::string_view> type,
                                      std::optional<std::string_view> name = std::nullopt);

private:
    struct Database {
        std::optional<DatabaseVersion> start;
        std::optional<Outcome> failure;
    };
    std::map<std::string, Database> databases_;
    std::set<std::string> touched_;
    std::optional<Outcome> unusable_;
};

// Thrown where a reading meets what it uses and cannot take (see ReadingRecord::unusable): the
// outcome says why (`what()`), naming the database and the collection or the name concerned. A
// failure of whatever used it, never an absence.
class NotWholeError : public std::runtime_error {
public:
    explicit NotWholeError(ReadingRecord::Outcome outcome)
        : std::runtime_error(outcome.said()), outcome_(std::move(outcome)) {}
    const ReadingRecord::Outcome &outcome() const { return outcome_; }

private:
    ReadingRecord::Outcome outcome_;
};

// What a store of names read from a library's databases (media, roles, sequences) could not
// read: databases not read whole, and collections of them that do not decode. A name the store
// does not hold may be in them: it is not found, and not absent either.
class UnreadParts {
public:
    void add(ReadingRecord::Outcome outcome);
    void add(const UnreadParts &other);
    void clear() { outcomes_.clear(); }
    bool empty() const { return outcomes_.empty(); }
    const std::vector<ReadingRecord::Outcome> &outcomes() const { return outcomes_; }
    // For a name not found: nothing when everything was read, else fails with NotWholeError
    // saying that `what` ("the media \"ID\"") may be in what was not read, which it names.
    void requireNoneFor(const std::string &what) const;

private:
    std::vector<ReadingRecord::Outcome> outcomes_;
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

    // Reads the database with `read`, through the reading's connection to it, as a part of
    // the reading: what goes wrong is recorded (a failure of `read` that is not, as the
    // database's). Then the database's judgement: why it was not read whole; nothing when it
    // was, and what `read` took of it may be taken.
    std::optional<ReadingRecord::Outcome>
    readWhole(const std::filesystem::path &database,
              const std::function<void(FCPDatabaseConnection &)> &read);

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
