#pragma once

#include "core/database/CollectionLookups.h"
#include "core/database/FCPDatabaseError.h"
#include "core/database/LibraryReading.h"
#include "core/database/LibraryVfs.h"
#include "core/support/Bytes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tandrel {

// One column value of a result row (NULL columns are absent from the row).
using DatabaseValue = std::variant<int64_t, double, std::string, Bytes>;
// A result row by column name; of two columns with the same name the later one wins.
using DatabaseRow = std::map<std::string, DatabaseValue, std::less<>>;
// A bound parameter; the empty alternative binds NULL.
using DatabaseParameter = std::variant<std::monostate, int64_t, double, std::string, Bytes>;

// The read-only door to one event database of an editor library. It never writes, never
// creates a file and never takes a lock that could hold up the editor (see LibraryVfs). It
// reads the last commit of the database, as SQLite recovers it: its log included, a journal
// whose writer died rolled back in the reading's own memory. Between readings it holds no file
// of the library: `closeFiles` lets go of them (and of what the recovery kept in memory, but
// for the index of a log it recovered, which the next opening of the log at the same version
// is given: see LibraryVfs), and the next statement opens them again. It belongs to a reading (see
// ReadingRecord): whatever goes wrong in it (a read that fails or comes back short, a statement
// that ends other than done, an opening that fails or finds the files at another version than the
// reading's first) is recorded there, and the query that met it fails. Not thread-safe: one thread
// at a time.
class FCPDatabaseConnection final : public CollectionLookups {
public:
    // Fails with `connectionFailed`, without opening anything when the path names something
    // other than a regular file (links followed): "not a database: PATH is a named pipe". Records
    // into `reading` (none: a reading of its own).
    explicit FCPDatabaseConnection(std::string path,
                                   std::shared_ptr<ReadingRecord> reading = nullptr);
    ~FCPDatabaseConnection() override;
    FCPDatabaseConnection(const FCPDatabaseConnection &) = delete;
    FCPDatabaseConnection &operator=(const FCPDatabaseConnection &) = delete;

    // The open SQLite handle, opened again when its files were let go; null when that fails.
    sqlite3 *db() noexcept;
    // Closes the database and every file it read; the next statement opens them again, as
    // they are then.
    void closeFiles() noexcept;
    // Whether a file of the database is open now.
    bool holdsFiles() const noexcept { return db_ != nullptr; }
    // What the connection's reading recorded.
    ReadingRecord &reading() const { return *reading_; }
    // The path as given, symbolic links unresolved: the database's identity for its readers.
    const std::string &path() const { return path_; }

    // Runs one statement with positional parameters; all its rows. Fails with `queryFailed`
    // when the statement does not prepare, or ends other than done.
    std::vector<DatabaseRow> query(std::string_view sql,
                                   const std::vector<DatabaseParameter> &params = {});

    struct CollectionRow {
        int64_t pk = 0;
        std::optional<std::string> identifier;
        std::optional<Bytes> blob;
    };
    // The fixed lookups of every reader, one statement each; each fails with `queryFailed`.
    std::vector<CollectionRow> fetchCollections(std::string_view ofType);
    std::optional<Bytes> fetchBlob(int64_t forCollectionPK) override;
    std::vector<int64_t> fetchChildPKs(int64_t ofParent) override;
    CollectionInfo fetchCollectionInfo(int64_t pk) override;
    std::optional<int64_t> childPK(int64_t ofParent, std::string_view named) override;
    std::optional<int64_t> pkForIdentifier(std::string_view identifier) override;

    // "file:" and the path with "%", "?" and "#" escaped (in that order), then "?" and the
    // query parameters. A path starting with "//" is preceded by an empty authority ("//").
    static std::string uri(std::string_view path, std::string_view parameters);

private:
    // Runs the statement as `query` does, handing each row's statement to `row`.
    void eachRow(std::string_view sql, const std::vector<DatabaseParameter> &params,
                 const std::function<void(sqlite3_stmt *)> &row);
    static std::string notADatabaseMessage(std::string_view path, std::string_view what);
    void openFiles();
    // Records why the database cannot be read, and fails with it.
    [[noreturn]] void fail(FCPDatabaseError::Case failure, const std::string &why,
                           ReadingRecord::Cause cause = ReadingRecord::Cause::other);
    std::string errorMessage() const;

    std::string path_;
    std::shared_ptr<ReadingRecord> reading_;
    sqlite3 *db_ = nullptr;
    // The files as this reading reads them; there while db_ is.
    std::unique_ptr<LibraryVfs> files_;
    // Why the files did not open again after they were let go.
    std::string reopenFailure_;
};

} // namespace tandrel
