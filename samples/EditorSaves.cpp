/*
 * Helpers change a SQLite library database the ways a saving editor might, for tests of a reader
 * that watches it. changedRows and rowOfCollection read the ZCOLLECTIONMD blobs to carry over.
 * Most writers then open the database, set its journal mode and apply the changes in one immediate
 * transaction through applyRows. Other writers replace or rewrite the file's bytes directly, spill
 * uncommitted pages and then hold or roll back, or end the process at a chosen file removal during
 * a commit. LoggingWriter keeps one connection in WAL mode plus a descriptor on the log's index,
 * so a commit's index header can be held back and published later.
 */
#include "samples/EditorSaves.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tandrel::sample {

namespace {

namespace fs = std::filesystem;

// Opens an existing file only; without the create flag a missing database fails. On failure SQLite
// may still have allocated a handle, which is closed before throwing. A null handle means
// allocation itself failed.
sqlite3 *openForWriting(const fs::path &database) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + database.string() + ": " + message);
    }
    // A reader's lock taken for a moment is waited out; one held for good is not.
    sqlite3_busy_timeout(db, 2000);
    return db;
}

void execute(sqlite3 *db, const std::string &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite's own error text is preferred; the connection's last message is used only when
        // exec gave none.
        const std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw std::runtime_error(sql + ": " + message);
    }
}

// The journal mode in effect: "wal", "delete", ...
std::string journalMode(sqlite3 *db, const std::string &pragma = "PRAGMA journal_mode") {
    sqlite3_stmt *query = nullptr;
    if (sqlite3_prepare_v2(db, pragma.c_str(), -1, &query, nullptr) != SQLITE_OK) {
        throw std::runtime_error(pragma + ": " + sqlite3_errmsg(db));
    }
    const int stepped = sqlite3_step(query);
    std::string mode;
    if (stepped == SQLITE_ROW) {
        // The text is copied before finalize, because the column pointer is only valid until the
        // statement is finalized.
        mode = reinterpret_cast<const char *>(sqlite3_column_text(query, 0));
    }
    sqlite3_finalize(query);
    if (stepped != SQLITE_ROW) {
        throw std::runtime_error(pragma + ": " + sqlite3_errmsg(db));
    }
    return mode;
}

// SQLite answers a mode it could not change to with the mode it kept.
void setJournalMode(sqlite3 *db, const std::string &mode) {
    // For example, asking for "wal" where SQLite stays in "delete" answers "delete", and this
    // throws.
    const std::string pragma = "PRAGMA journal_mode=" + mode;
    const std::string kept = journalMode(db, pragma);
    if (kept != mode) {
        throw std::runtime_error(pragma + ": the database stays in mode " + kept);
    }
}

} // namespace

// One prepared UPDATE is reused for every change: bind, step, then reset so it can run again.
// SQLITE_STATIC makes SQLite use the blob without copying, which holds because changes outlives
// each step. A rowid that matches no row updates nothing without error. The caller supplies the
// transaction.
void EditorSaves::applyRows(sqlite3 *db, const std::vector<RowChange> &changes) {
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE ZCOLLECTIONMD SET ZDICTIONARYDATA = ? WHERE rowid = ?", -1,
                       &update, nullptr);
    for (const EditorSaves::RowChange &change : changes) {
        sqlite3_bind_blob64(update, 1, change.blob.data(), change.blob.size(), SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, change.row);
        const int stepped = sqlite3_step(update);
        sqlite3_reset(update);
        if (stepped != SQLITE_DONE) {
            sqlite3_finalize(update);
            throw std::runtime_error(std::string("update: ") + sqlite3_errmsg(db));
        }
    }
    sqlite3_finalize(update);
}

namespace {

void apply(sqlite3 *db, const std::vector<EditorSaves::RowChange> &changes) {
    // IMMEDIATE takes the write lock at the start, so the whole batch lands in one commit or waits
    // on the busy timeout.
    execute(db, "BEGIN IMMEDIATE");
    EditorSaves::applyRows(db, changes);
    execute(db, "COMMIT");
}

// A page cache this small is outgrown by the writes below many times over, whatever the page
// size, so that SQLite must write pages out before the transaction ends.
constexpr const char *smallCache = "PRAGMA cache_size=16";
// A negative cache size counts kibibytes, so this is about 2,000 KiB. It restores the connection's
// cache after smallCache.
constexpr const char *defaultCache = "PRAGMA cache_size=-2000";

// Half a megabyte of rows in a table of the transaction's own, written after the changes, so
// that the changed pages are the first to go out.
void writeBeyondTheCache(sqlite3 *db) {
    execute(db, "CREATE TABLE IF NOT EXISTS spilled_rows(x)");
    // 256 rows of 2,048 random bytes, 524,288 bytes in all.
    execute(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 256) "
                "INSERT INTO spilled_rows SELECT randomblob(2048) FROM n");
}

int64_t fileSize(const fs::path &file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    // A missing or unreadable file counts as size 0.
    return error ? 0 : static_cast<int64_t>(size);
}

std::string contents(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// write may take fewer bytes than asked, so the loop advances by what was written. EINTR retries,
// and any other failure, or a write of zero bytes, throws.
void writeAll(int descriptor, const char *bytes, size_t size, const fs::path &file) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw std::system_error(errno, std::generic_category(), "write " + file.string());
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

} // namespace

// Attaches `to` as "other" and returns, for each rowid present in both databases, `to`'s blob
// where it differs from `from`'s. IS NOT counts NULL against a value as a difference, and a NULL
// blob comes back as empty bytes. Rows that exist in only one database are left out by the join.
std::vector<EditorSaves::RowChange> EditorSaves::changedRows(const fs::path &from,
                                                             const fs::path &to) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(from.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closer(db, &sqlite3_close);
    sqlite3_stmt *attach = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS other", -1, &attach, nullptr);
    sqlite3_bind_text(attach, 1, to.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(attach);
    sqlite3_finalize(attach);
    sqlite3_stmt *query = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT a.rowid, b.ZDICTIONARYDATA FROM main.ZCOLLECTIONMD a "
                           "JOIN other.ZCOLLECTIONMD b ON b.rowid = a.rowid "
                           "WHERE a.ZDICTIONARYDATA IS NOT b.ZDICTIONARYDATA",
                           -1, &query, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("comparing databases: ") + sqlite3_errmsg(db));
    }
    std::vector<RowChange> changes;
    while (sqlite3_step(query) == SQLITE_ROW) {
        const auto *blob = static_cast<const uint8_t *>(sqlite3_column_blob(query, 1));
        changes.push_back(
            {sqlite3_column_int64(query, 0),
             Bytes(blob, blob + static_cast<size_t>(sqlite3_column_bytes(query, 1)))});
    }
    sqlite3_finalize(query);
    return changes;
}

// Returns the first row whose ZCOLLECTION equals pk, and throws when there is none.
EditorSaves::RowChange EditorSaves::rowOfCollection(const fs::path &database, int64_t pk) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closer(db, &sqlite3_close);
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid, ZDICTIONARYDATA FROM ZCOLLECTIONMD WHERE ZCOLLECTION = ?",
                       -1, &query, nullptr);
    sqlite3_bind_int64(query, 1, pk);
    std::optional<RowChange> row;
    if (sqlite3_step(query) == SQLITE_ROW) {
        const auto *blob = static_cast<const uint8_t *>(sqlite3_column_blob(query, 1));
        row = {sqlite3_column_int64(query, 0),
               Bytes(blob, blob + static_cast<size_t>(sqlite3_column_bytes(query, 1)))};
    }
    sqlite3_finalize(query);
    if (!row) {
        throw std::runtime_error("no row of collection " + std::to_string(pk) + " in " +
                                 database.string());
    }
    return *row;
}

// The full copy is made beside the database first; rename then swaps the path to it in one step,
// so the path never names a half-written file.
void EditorSaves::renameInto(const fs::path &database, const fs::path &replacement) {
    const fs::path saving = database.string() + ".saving";
    fs::copy_file(replacement, saving, fs::copy_options::overwrite_existing);
    fs::rename(saving, database);
}

void EditorSaves::commitThroughJournal(const fs::path &database,
                                       const std::vector<RowChange> &changes) {
    sqlite3 *db = openForWriting(database);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closer(db, &sqlite3_close);
    // In delete mode the commit goes through a rollback journal that is removed at commit.
    setJournalMode(db, "delete");
    apply(db, changes);
}

void EditorSaves::commitIntoTheLogOnly(const fs::path &database,
                                       const std::vector<RowChange> &changes) {
    sqlite3 *db = openForWriting(database);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closer(db, &sqlite3_close);
    setJournalMode(db, "wal");
    // With no checkpoint on close, the committed changes stay in the -wal file and the main file
    // is left unchanged after the close.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    apply(db, changes);
}

void EditorSaves::pad(const fs::path &database, int bytes) {
    sqlite3 *db = openForWriting(database);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closer(db, &sqlite3_close);
    // Grows the file by one zero-filled blob of `bytes` bytes. The table is created without IF NOT
    // EXISTS, so a second call on the same database throws.
    execute(db, "CREATE TABLE padding(x); INSERT INTO padding VALUES (zeroblob(" +
                    std::to_string(bytes) + "))");
}

void EditorSaves::openAndClose(const fs::path &database) {
    sqlite3 *db = openForWriting(database);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closer(db, &sqlite3_close);
    execute(db, "SELECT count(*) FROM sqlite_master");
    if (journalMode(db) == "wal") {
        // A truncating checkpoint moves the log into the main file and empties the log.
        execute(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
}

void EditorSaves::commitInChunks(const fs::path &database, const std::vector<RowChange> &changes,
                                 int chunkSize) {
    sqlite3 *db = openForWriting(database);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closer(db, &sqlite3_close);
    // The file then grows in whole multiples of chunkSize.
    sqlite3_file_control(db, "main", SQLITE_FCNTL_CHUNK_SIZE, &chunkSize);
    apply(db, changes);
    if (journalMode(db) == "wal") {
        execute(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    // A commit that did not make the database larger has not asked for room: asking for the
    // room the file has gives it its last chunk whole.
    sqlite3_int64 size = fileSize(database);
    // For example, with chunks of 65,536 and a 100,000-byte file, a hint of 100,000 grows the file
    // to 131,072.
    if (size % chunkSize != 0) {
        sqlite3_file_control(db, "main", SQLITE_FCNTL_SIZE_HINT, &size);
    }
}

// A cache of 16 pages plus the half megabyte written after the changes forces changed pages to
// disk mid-transaction. After spilled() runs, the call never returns, so the transaction is never
// ended and the process must be ended from outside.
void EditorSaves::spillAndHold(const fs::path &database, JournalMode mode,
                               const std::vector<RowChange> &changes,
                               const std::function<void()> &spilled) {
    sqlite3 *db = openForWriting(database);
    setJournalMode(db, mode == JournalMode::log ? "wal" : "delete");
    execute(db, smallCache);
    execute(db, "BEGIN IMMEDIATE");
    EditorSaves::applyRows(db, changes);
    writeBeyondTheCache(db);
    spilled();
    for (;;) {
        ::pause();
    }
}

namespace {

// The name whose removal ends the process (see commitAndDieAt), and the layer that does it.
std::string dyingAt;
int (*systemDelete)(sqlite3_vfs *, const char *, int) = nullptr;

// Any removal whose path contains dyingAt ends the process with status 0 before the file is
// removed. Every other removal passes through to the saved default.
int deleteOrDie(sqlite3_vfs *vfs, const char *name, int sync) {
    if (name != nullptr && std::string_view(name).find(dyingAt) != std::string_view::npos) {
        ::_exit(0);
    }
    return systemDelete(vfs, name, sync);
}

} // namespace

void EditorSaves::commitAndDieAt(const fs::path &database, const std::string &diesAt,
                                 const std::function<void(sqlite3 *)> &work) {
    // A static copy of the default VFS, registered without becoming the default, so it outlives
    // the connection that names it. Exit status tells the outcome: 0 died at the removal, 2 open
    // failed, 3 work ended without it.
    static sqlite3_vfs dying = *sqlite3_vfs_find(nullptr);
    dyingAt = diesAt;
    systemDelete = dying.xDelete;
    dying.xDelete = deleteOrDie;
    dying.zName = "tandrel-dying-writer";
    sqlite3_vfs_register(&dying, 0);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, dying.zName) != SQLITE_OK) {
        ::_exit(2);
    }
    sqlite3_busy_timeout(db, 2000);
    work(db);
    // The commit ended without the removal it was to die at.
    ::_exit(3);
}

namespace {

// Writes `bytes` into `database`, opened with `flags`, piece by piece; then cuts the file to
// their size when `cut`.
void writeInPieces(const fs::path &database, int flags, const std::string &bytes,
                   const std::function<void(int64_t)> &afterPiece, size_t pieceSize, bool cut) {
    // The mode 0644 only matters when flags include O_CREAT.
    const int descriptor = ::open(database.c_str(), flags | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        throw std::system_error(errno, std::generic_category(), "open " + database.string());
    }
    try {
        for (size_t at = 0; at < bytes.size(); at += pieceSize) {
            const size_t size = std::min(pieceSize, bytes.size() - at);
            writeAll(descriptor, bytes.data() + at, size, database);
            if (afterPiece) {
                // afterPiece receives the running total: 10,000 bytes in pieces of 4,096 report
                // 4,096, then 8,192, then 10,000.
                afterPiece(static_cast<int64_t>(at + size));
            }
        }
        // Without O_TRUNC a shorter replacement leaves the old tail, so until this cut a reader
        // sees the new head followed by old bytes.
        if (cut && ::ftruncate(descriptor, static_cast<off_t>(bytes.size())) != 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "truncate " + database.string());
        }
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    ::close(descriptor);
}

} // namespace

void EditorSaves::rewriteInPlace(const fs::path &database, const fs::path &replacement,
                                 const std::function<void(int64_t)> &afterPiece, size_t pieceSize) {
    // O_TRUNC empties the file at open, so while pieces are written the file is shorter than it
    // will end up.
    writeInPieces(database, O_WRONLY | O_TRUNC, contents(replacement), afterPiece, pieceSize,
                  false);
}

void EditorSaves::overwriteInPlace(const fs::path &database, const fs::path &replacement,
                                   const std::function<void(int64_t)> &afterPiece,
                                   size_t pieceSize) {
    // The file keeps its old length while pieces are written and is cut to the new length only at
    // the end.
    writeInPieces(database, O_WRONLY, contents(replacement), afterPiece, pieceSize, true);
}

void EditorSaves::removeAndWrite(const fs::path &database, const fs::path &replacement,
                                 const std::function<void(int64_t)> &afterPiece, size_t pieceSize) {
    // The replacement is read before the removal. afterPiece(0) then reports the moment the path
    // is gone, and O_EXCL fails if anything recreated it in between.
    const std::string bytes = contents(replacement);
    fs::remove(database);
    if (afterPiece) {
        afterPiece(0);
    }
    writeInPieces(database, O_WRONLY | O_CREAT | O_EXCL, bytes, afterPiece, pieceSize, false);
}

EditorSaves::LoggingWriter::LoggingWriter(const fs::path &database)
    : db_(openForWriting(database)) {
    // A constructor that throws runs no destructor, so the connection is closed here before
    // rethrowing.
    try {
        setJournalMode(db_, "wal");
        // The log and its index are made by the first transaction.
        execute(db_, "SELECT count(*) FROM sqlite_master");
        // The -shm file is the log's index; it is opened directly so commitIndexedLate can read
        // and write its headers.
        index_ = ::open((database.string() + "-shm").c_str(), O_RDWR | O_CLOEXEC);
        if (index_ < 0) {
            throw std::system_error(errno, std::generic_category(), "open the log's index");
        }
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

EditorSaves::LoggingWriter::~LoggingWriter() {
    sqlite3_close(db_);
    ::close(index_);
}

void EditorSaves::LoggingWriter::commit(const std::vector<RowChange> &changes) {
    apply(db_, changes);
}

// Reads the index headers before and after the commit and writes the old copy back, so readers
// still see the log's former extent. The returned function publishes the new header. It captures
// this, so the writer must outlive it.
std::function<void()>
EditorSaves::LoggingWriter::commitIndexedLate(const std::vector<RowChange> &changes) {
    // The index's two header copies: what readers take the log's extent from.
    constexpr size_t headers = 96;
    const auto header = [this] {
        std::string bytes(headers, '\0');
        if (::pread(index_, bytes.data(), headers, 0) != static_cast<ssize_t>(headers)) {
            throw std::runtime_error("cannot read the log's index");
        }
        return bytes;
    };
    const auto put = [this](const std::string &bytes) {
        if (::pwrite(index_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("cannot write the log's index");
        }
    };
    const std::string before = header();
    apply(db_, changes);
    const std::string after = header();
    put(before);
    return [put, after] { put(after); };
}

void EditorSaves::LoggingWriter::spillAndRollBack(const std::vector<RowChange> &changes) {
    execute(db_, smallCache);
    execute(db_, "BEGIN IMMEDIATE");
    try {
        EditorSaves::applyRows(db_, changes);
        writeBeyondTheCache(db_);
    } catch (...) {
        // sqlite3_exec is called directly, so a failing rollback cannot replace the error being
        // rethrown.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        execute(db_, defaultCache);
        throw;
    }
    // Pages went to disk during the transaction, yet nothing is committed, and the cache is
    // restored on both paths.
    execute(db_, "ROLLBACK");
    execute(db_, defaultCache);
}

void EditorSaves::LoggingWriter::leaveLogMode() {
    // Throws if SQLite keeps the database in WAL mode.
    setJournalMode(db_, "delete");
}

} // namespace tandrel::sample
