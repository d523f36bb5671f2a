#pragma once

#include "core/support/Bytes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

struct sqlite3;

namespace tandrel::sample {

// The ways an editor saves an event database, for the tests and benchmarks that watch a
// library while it is saved: a new file renamed into place, a commit through a rollback
// journal, a commit into a write-ahead log while the writer keeps the database open, a copy
// over the file that empties it and writes it anew, one that writes over it from its start
// and cuts off the rest last, and a removal of the file followed by a new one written (as an
// archive is unpacked over a library). Also what an editor leaves when a save goes wrong: a
// transaction rolled back after its pages went out, and a writer killed in the middle of one.
// Every connection waits a while for another's lock, as an editor's does.
struct EditorSaves {
    // A metadata row's new blob, by the row's rowid.
    struct RowChange {
        int64_t row = 0;
        Bytes blob;
    };

    // The metadata rows whose blobs are different in `to`: what a commit turning `from` into
    // `to` writes. Both must have been written from one description but for a change that
    // keeps every collection (a new name, say), so that their rows match one to one.
    static std::vector<RowChange> changedRows(const std::filesystem::path &from,
                                              const std::filesystem::path &to);
    // The metadata row of the collection `pk`, with its blob as the database holds it: changed
    // and committed, it is a save of that collection alone. Fails with std::runtime_error when
    // the collection has no row.
    static RowChange rowOfCollection(const std::filesystem::path &database, int64_t pk);
    // Writes the rows' new blobs on `db`, inside the transaction begun there. Fails with
    // std::runtime_error when a row is not written.
    static void applyRows(sqlite3 *db, const std::vector<RowChange> &changes);

    // Copies `replacement` beside the database (under a name no reader takes for a database)
    // and renames the copy over it.
    static void renameInto(const std::filesystem::path &database,
                           const std::filesystem::path &replacement);

    // One transaction through a rollback journal, deleted when it commits, on a connection of
    // its own.
    static void commitThroughJournal(const std::filesystem::path &database,
                                     const std::vector<RowChange> &changes);

    // One transaction, in the database's own journal mode, on a connection that keeps the file
    // in whole chunks of `chunkSize` bytes (SQLite's chunk-size file control), so that the file
    // is longer than its header says. A commit into the log is checkpointed at once: the file
    // is given its chunks when the log's pages are copied into it.
    static void commitInChunks(const std::filesystem::path &database,
                               const std::vector<RowChange> &changes, int chunkSize);

    // A commit into the write-ahead log by a writer that closes without folding the log into
    // the database, as a copy taken while the editor runs finds it: the log and its index stay
    // beside the database.
    static void commitIntoTheLogOnly(const std::filesystem::path &database,
                                     const std::vector<RowChange> &changes);

    // The database made larger by a table of `bytes` of padding, which no reader of a library
    // looks at.
    static void pad(const std::filesystem::path &database, int bytes);

    // An editor that opens the database again after whatever happened to it, and closes it:
    // SQLite rolls back a hot journal and folds the log into the database, and the close
    // removes the log and its index when no other connection holds them.
    static void openAndClose(const std::filesystem::path &database);

    // How a transaction keeps what it overwrites: in the write-ahead log, or in a rollback
    // journal (deleted at its commit).
    enum class JournalMode { log, rollback };

    // The part of a writer that dies in the middle of a transaction. The transaction makes the
    // changes and writes more than the page cache holds, so that SQLite writes pages out before
    // any commit: into the log (frames past its last commit), or into the database itself once
    // the rollback journal holds their old content (a hot journal once the writer is gone).
    // Then `spilled` runs and the writer waits, holding the transaction, for its end: it never
    // returns.
    [[noreturn]] static void spillAndHold(const std::filesystem::path &database, JournalMode mode,
                                          const std::vector<RowChange> &changes,
                                          const std::function<void()> &spilled);

    // The part of a writer that dies at the very end of its commit through a rollback journal:
    // on a connection of its own, `work` runs a transaction and commits it, and when SQLite
    // removes a file whose name holds `diesAt` (the journal, whose removal is the commit; the
    // super-journal "...-mj..." of a transaction over several databases, whose removal is
    // theirs), the process ends at once, as a crash would: the databases are written, their
    // journals hot (the super-journal there). It never returns.
    [[noreturn]] static void commitAndDieAt(const std::filesystem::path &database,
                                            const std::string &diesAt,
                                            const std::function<void(sqlite3 *)> &work);

    // Empties the database and writes `replacement`'s bytes into it piece by piece, as a copy
    // does; `afterPiece` (when given) runs after each piece with the bytes written so far.
    static void rewriteInPlace(const std::filesystem::path &database,
                               const std::filesystem::path &replacement,
                               const std::function<void(int64_t written)> &afterPiece = {},
                               size_t pieceSize = 128 * 1024);

    // Writes `replacement`'s bytes over the database from its start, piece by piece, and then
    // cuts off what is left of the old file (when the new one is smaller, that is last);
    // `afterPiece` as for `rewriteInPlace`.
    static void overwriteInPlace(const std::filesystem::path &database,
                                 const std::filesystem::path &replacement,
                                 const std::function<void(int64_t written)> &afterPiece = {},
                                 size_t pieceSize = 128 * 1024);

    // Removes the database, then writes `replacement`'s bytes into a new file of its name
    // piece by piece; `afterPiece` as for `rewriteInPlace`, and once with 0 after the removal.
    static void removeAndWrite(const std::filesystem::path &database,
                               const std::filesystem::path &replacement,
                               const std::function<void(int64_t written)> &afterPiece = {},
                               size_t pieceSize = 128 * 1024);

    // A writer that keeps the database open in write-ahead-log mode for its whole life, so
    // that the log and its index stay beside the database; each commit goes into the log.
    class LoggingWriter {
    public:
        explicit LoggingWriter(const std::filesystem::path &database);
        ~LoggingWriter();
        LoggingWriter(const LoggingWriter &) = delete;
        LoggingWriter &operator=(const LoggingWriter &) = delete;

        void commit(const std::vector<RowChange> &changes);
        // A commit as it stands between the writing of its frames into the log and the update
        // of the log's index: the frames are in the log, and the index counts them only once
        // the call returned is made. Until then readers read the database without the commit
        // (as they do while a writer syncs the log before it updates the index, in memory
        // shared with them). The next commit must wait for that call.
        std::function<void()> commitIndexedLate(const std::vector<RowChange> &changes);
        // A transaction that makes the changes and outgrows the page cache, so that its pages
        // go into the log before any commit, and is then rolled back: the log is left with
        // frames past its last commit, which no reader may take.
        void spillAndRollBack(const std::vector<RowChange> &changes);
        // Takes the database out of write-ahead-log mode (journal_mode=DELETE), as an editor
        // does before it hands its library on; throws with SQLite's message when it cannot.
        void leaveLogMode();

    private:
        sqlite3 *db_ = nullptr;
        // The log's index, read and written through a descriptor kept open: the close of
        // one would drop the locks SQLite holds on the file in this process.
        int index_ = -1;
    };
};

} // namespace tandrel::sample
