#include "core/database/FCPDatabaseConnection.h"

#include "core/database/DatabaseFileState.h"
#include "core/support/Log.h"
#include "core/support/UnicodeText.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace tandrel {

namespace {

constexpr int busyTimeoutMilliseconds = 1000;

// SQLite opens its files with a blocking open(): a named pipe at the path would hold the
// reader until some other process writes to it, and a device gives bytes that are no file.
// Only a regular file (links followed) can be a database. What else the path names, if
// anything, or nothing when it names a regular file or nothing at all (SQLite reports that).
std::optional<std::string_view> otherThanRegularFile(const std::string &path) {
    namespace fs = std::filesystem;
    std::error_code error;
    switch (fs::status(path, error).type()) {
    case fs::file_type::regular:
    case fs::file_type::not_found:
        return std::nullopt;
    case fs::file_type::directory:
        return "a folder";
    case fs::file_type::fifo:
        return "a named pipe";
    case fs::file_type::socket:
        return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
        return "a device";
    default:
        return error ? std::nullopt : std::optional<std::string_view>("no regular file");
    }
}

struct StatementFinalizer {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

template <typename T> std::optional<T> column(const DatabaseRow &row, std::string_view name) {
    auto it = row.find(name);
    if (it == row.end()) {
        return std::nullopt;
    }
    if (const T *value = std::get_if<T>(&it->second)) {
        return *value;
    }
    return std::nullopt;
}

} // namespace

std::string FCPDatabaseConnection::notADatabaseMessage(std::string_view path,
                                                       std::string_view what) {
    std::string message = "not a database: ";
    message.append(path).append(" is ").append(what);
    return message;
}

std::string FCPDatabaseConnection::uri(std::string_view path, std::string_view parameters) {
    std::string escaped;
    for (char c : path) {
        switch (c) {
        case '%':
            escaped += "%25";
            break;
        case '?':
            escaped += "%3F";
            break;
        case '#':
            escaped += "%23";
            break;
        default:
            escaped += c;
        }
    }
    // After "file:" two slashes open an authority (a host name), which SQLite refuses, so a
    // path that itself starts with two slashes ("//srv/x", the same file as "/srv/x") gets an
    // empty authority in front of it.
    const std::string_view authority = escaped.starts_with("//") ? "//" : "";
    return "file:" + std::string(authority) + escaped + "?" + std::string(parameters);
}

FCPDatabaseConnection::FCPDatabaseConnection(std::string path,
                                             std::shared_ptr<ReadingRecord> reading)
    : path_(std::move(path)),
      reading_(reading ? std::move(reading) : std::make_shared<ReadingRecord>()) {
    openFiles();
}

void FCPDatabaseConnection::fail(FCPDatabaseError::Case failure, const std::string &why,
                                 ReadingRecord::Cause cause) {
    const FCPDatabaseError error(failure, why);
    reading_->failed(path_, error.what(), cause);
    throw error;
}

void FCPDatabaseConnection::openFiles() {
    std::error_code ignored;
    if (const size_t length = std::filesystem::absolute(path_, ignored).native().size();
        length > static_cast<size_t>(LibraryVfs::longestPath)) {
        fail(FCPDatabaseError::Case::connectionFailed,
             "its path is too long to open: " + std::to_string(length) +
                 " bytes, where the system opens at most " +
                 std::to_string(LibraryVfs::longestPath));
    }
    if (const auto what = otherThanRegularFile(path_)) {
        fail(FCPDatabaseError::Case::connectionFailed, notADatabaseMessage(path_, *what));
    }
    // Half a save gives pages of two versions, or of nothing: no answer to trust. It is read
    // once the save is over, or once it has been left alone long enough to be what it is.
    const DatabaseFileState state = DatabaseFileState::of(path_);
    // A look at the files that failed is a read of the reading that failed.
    if (state.unreadable) {
        fail(FCPDatabaseError::Case::connectionFailed, *state.unreadable,
             ReadingRecord::Cause::readFailed);
    }
    if (const auto midSave = state.inTheMiddleOfASave()) {
        fail(FCPDatabaseError::Case::connectionFailed, path_ + " " + *midSave,
             ReadingRecord::Cause::midSave);
    }
    // Half a copy of a database (or a failed one) gives pages of nothing: no answer to trust.
    // An empty file is a database without tables, as SQLite reads it.
    if (const auto why =
            state.database && state.database->size > 0 ? state.incomplete() : std::nullopt) {
        fail(FCPDatabaseError::Case::connectionFailed, path_ + " " + *why);
    }
    files_ = std::make_unique<LibraryVfs>(reading_, path_);
    // Opened for writing as SQLite sees it, so that it recovers the database as it would for
    // any reader (it refuses to roll a journal back on a connection it may not write); what it
    // writes stays in the reading's memory (see LibraryVfs), and no statement of ours writes.
    const int rc = sqlite3_open_v2(uri(path_, "mode=rw").c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, files_->name());
    if (rc == SQLITE_OK && db_) {
        sqlite3_busy_timeout(db_, busyTimeoutMilliseconds);
        // A log is never written back into the database at the close, nor removed.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Sorts and the like stay in memory.
        sqlite3_exec(db_, "PRAGMA temp_store=MEMORY; PRAGMA query_only=1", nullptr, nullptr,
                     nullptr);
        // SQLite opens lazily; reading the header now makes a file that is no database (or
        // a journal or a log that cannot be read) fail here, as a failed open, instead of at
        // the first lookup. It recovers the log here too, into an index in the reading's own
        // memory (see LibraryVfs).
        sqlite3_stmt *probe = nullptr;
        const int prepared = sqlite3_prepare_v2(db_, "PRAGMA schema_version", -1, &probe, nullptr);
        const int stepped = prepared == SQLITE_OK && probe ? sqlite3_step(probe) : prepared;
        sqlite3_finalize(probe);
        if (stepped == SQLITE_ROW) {
            // Only after the first read: set before it, SQLite would keep its index of the log
            // in memory of its own, which the file layer can neither give nor keep (see
            // LibraryVfs). From here on nothing of the files is looked at again between
            // statements.
            sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        }
        // The files as this opening found them (its log as SQLite's recovery took it): the
        // reading's start, or the same again.
        const DatabaseVersion *version = stepped == SQLITE_ROW ? &files_->version() : nullptr;
        if (version && !files_->failure()) {
            reading_->opened(path_, *version);
            if (const auto changed = reading_->recorded(path_); changed && changed->midSave) {
                closeFiles();
                throw FCPDatabaseError(FCPDatabaseError::Case::connectionFailed, changed->why);
            }
            return;
        }
    }
    const std::string message = files_->failure() ? *files_->failure()
                                : db_             ? path_ + ": " + std::string(sqlite3_errmsg(db_))
                                                  : std::string("Unknown error");
    closeFiles();
    fail(FCPDatabaseError::Case::connectionFailed, message);
}

FCPDatabaseConnection::~FCPDatabaseConnection() {
    closeFiles();
}

void FCPDatabaseConnection::closeFiles() noexcept {
    sqlite3_close(db_);
    db_ = nullptr;
    files_.reset();
}

sqlite3 *FCPDatabaseConnection::db() noexcept {
    if (!db_) {
        try {
            openFiles();
        } catch (const std::exception &error) {
            reopenFailure_ = error.what();
            return nullptr;
        }
    }
    return db_;
}

std::string FCPDatabaseConnection::errorMessage() const {
    if (db_) {
        return sqlite3_errmsg(db_);
    }
    return reopenFailure_.empty() ? "Unknown error" : reopenFailure_;
}

void FCPDatabaseConnection::eachRow(std::string_view sql,
                                    const std::vector<DatabaseParameter> &params,
                                    const std::function<void(sqlite3_stmt *)> &row) {
    sqlite3_stmt *raw = nullptr;
    sqlite3 *handle = db();
    if (!handle) {
        // Why it did not open again is recorded.
        throw FCPDatabaseError(FCPDatabaseError::Case::queryFailed, errorMessage());
    }
    const int rc =
        sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(raw);
    if (rc != SQLITE_OK || !statement) {
        fail(FCPDatabaseError::Case::queryFailed, errorMessage());
    }
    // A failing bind leaves that parameter NULL; the statement runs all the same.
    for (size_t i = 0; i < params.size(); ++i) {
        const int position = static_cast<int>(i + 1);
        std::visit(
            [&](const auto &value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, int64_t>) {
                    sqlite3_bind_int64(raw, position, value);
                } else if constexpr (std::is_same_v<T, double>) {
                    sqlite3_bind_double(raw, position, value);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    sqlite3_bind_text64(raw, position, value.data(), value.size(), SQLITE_TRANSIENT,
                                        SQLITE_UTF8);
                } else if constexpr (std::is_same_v<T, Bytes>) {
                    if (value.empty()) {
                        sqlite3_bind_zeroblob(raw, position, 0);
                    } else {
                        sqlite3_bind_blob64(raw, position, value.data(), value.size(),
                                            SQLITE_TRANSIENT);
                    }
                } else {
                    sqlite3_bind_null(raw, position);
                }
            },
            params[i]);
    }
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(raw)) == SQLITE_ROW) {
        row(raw);
    }
    // The rows of a statement that ended other than done are a part of its answer, never the
    // whole of it (a page that cannot be read, or is damaged); nor are those of a statement
    // that SQLite finished while a file of the library failed under it (a short read of a page
    // that it took for zeros).
    if (files_ && files_->failure()) {
        fail(FCPDatabaseError::Case::queryFailed, *files_->failure());
    }
    if (stepped != SQLITE_DONE) {
        fail(FCPDatabaseError::Case::queryFailed, "cannot read " + path_ + ": " +
                                                      sqlite3_errstr(stepped) + " (" +
                                                      sqlite3_errmsg(handle) + ")");
    }
}

std::vector<DatabaseRow>
FCPDatabaseConnection::query(std::string_view sql, const std::vector<DatabaseParameter> &params) {
    std::vector<DatabaseRow> rows;
    eachRow(sql, params, [&rows](sqlite3_stmt *raw) {
        const int columns = sqlite3_column_count(raw);
        DatabaseRow row;
        for (int c = 0; c < columns; ++c) {
            const char *name = sqlite3_column_name(raw, c);
            std::string key = name ? name : "";
            switch (sqlite3_column_type(raw, c)) {
            case SQLITE_INTEGER:
                row.insert_or_assign(std::move(key), sqlite3_column_int64(raw, c));
                break;
            case SQLITE_FLOAT:
                row.insert_or_assign(std::move(key), sqlite3_column_double(raw, c));
                break;
            case SQLITE_TEXT:
                if (const auto *text = sqlite3_column_text(raw, c)) {
                    // A library's texts are names: no reader needs more of one than its first
                    // MiB, as the property lists' texts are read.
                    row.insert_or_assign(
                        std::move(key),
                        std::string(utf8Prefix(
                            std::string_view(reinterpret_cast<const char *>(text),
                                             static_cast<size_t>(sqlite3_column_bytes(raw, c))),
                            maxReadTextBytes)));
                }
                break;
            case SQLITE_BLOB:
                if (const auto *blob = static_cast<const uint8_t *>(sqlite3_column_blob(raw, c))) {
                    row.insert_or_assign(
                        std::move(key),
                        Bytes(blob, blob + static_cast<size_t>(sqlite3_column_bytes(raw, c))));
                }
                // A zero-length blob reads as a null pointer and is skipped like NULL.
                break;
            default:
                break;
            }
        }
        rows.push_back(std::move(row));
    });
    return rows;
}

std::vector<FCPDatabaseConnection::CollectionRow>
FCPDatabaseConnection::fetchCollections(std::string_view ofType) {
    const auto rows = query("SELECT c.Z_PK, c.ZIDENTIFIER, cm.ZDICTIONARYDATA\n"
                            "FROM ZCOLLECTION c\n"
                            "LEFT JOIN ZCOLLECTIONMD cm ON cm.ZCOLLECTION = c.Z_PK\n"
                            "WHERE c.ZTYPE = ?",
                            {std::string(ofType)});
    std::vector<CollectionRow> result;
    result.reserve(rows.size());
    for (const auto &row : rows) {
        result.push_back({column<int64_t>(row, "Z_PK").value_or(0),
                          column<std::string>(row, "ZIDENTIFIER"),
                          column<Bytes>(row, "ZDICTIONARYDATA")});
    }
    return result;
}

std::optional<Bytes> FCPDatabaseConnection::fetchBlob(int64_t forCollectionPK) {
    const auto rows =
        query("SELECT ZDICTIONARYDATA FROM ZCOLLECTIONMD WHERE ZCOLLECTION = ?", {forCollectionPK});
    if (rows.empty()) {
        return std::nullopt;
    }
    return column<Bytes>(rows.front(), "ZDICTIONARYDATA");
}

std::vector<int64_t> FCPDatabaseConnection::fetchChildPKs(int64_t ofParent) {
    // A slot lists thousands of children: read straight from the statement, not as row maps.
    std::vector<int64_t> result;
    eachRow("SELECT Z_3CHILDCOLLECTIONS FROM Z_3CHILDCOLLECTIONS WHERE Z_3PARENTCOLLECTIONS = ?",
            {ofParent}, [&result](sqlite3_stmt *row) {
                if (sqlite3_column_type(row, 0) == SQLITE_INTEGER) {
                    result.push_back(sqlite3_column_int64(row, 0));
                }
            });
    return result;
}

FCPDatabaseConnection::CollectionInfo FCPDatabaseConnection::fetchCollectionInfo(int64_t pk) {
    const auto rows =
        query("SELECT ZTYPE, ZIDENTIFIER, ZNAME FROM ZCOLLECTION WHERE Z_PK = ?", {pk});
    if (rows.empty()) {
        return {};
    }
    const auto &row = rows.front();
    return {column<std::string>(row, "ZTYPE"), column<std::string>(row, "ZIDENTIFIER"),
            column<std::string>(row, "ZNAME")};
}

std::optional<int64_t> FCPDatabaseConnection::childPK(int64_t ofParent, std::string_view named) {
    const auto rows = query("SELECT c.Z_PK AS pk FROM Z_3CHILDCOLLECTIONS j\n"
                            "JOIN ZCOLLECTION c ON c.Z_PK = j.Z_3CHILDCOLLECTIONS\n"
                            "WHERE j.Z_3PARENTCOLLECTIONS = ? AND c.ZNAME = ? LIMIT 1",
                            {ofParent, std::string(named)});
    return rows.empty() ? std::nullopt : column<int64_t>(rows.front(), "pk");
}

std::optional<int64_t> FCPDatabaseConnection::pkForIdentifier(std::string_view identifier) {
    const auto rows = query("SELECT Z_PK AS pk FROM ZCOLLECTION WHERE ZIDENTIFIER = ? LIMIT 1",
                            {std::string(identifier)});
    return rows.empty() ? std::nullopt : column<int64_t>(rows.front(), "pk");
}

} // namespace tandrel
