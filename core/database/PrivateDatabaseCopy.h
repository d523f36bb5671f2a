#pragma once

#include "core/support/FileDescriptor.h"

#include <filesystem>
#include <memory>

namespace tandrel {

struct DatabaseFileState;

// A copy of an event database, with the rollback journal and the log beside it, in a folder of
// the user's cache that only this copy uses, so that SQLite can recover it as it would the
// database itself (roll back a commit that a dead writer left, rebuild a log's index) without
// a byte of the library being written. The folder goes with the copy; one that a killed
// process left is removed by the next copy made.
class PrivateDatabaseCopy {
public:
    // Copies the journal first and the database after it: a commit that ends in between leaves
    // a copy that the journal still rolls back to the state before it. Fails with
    // FCPDatabaseError (connectionFailed) saying why.
    static std::unique_ptr<PrivateDatabaseCopy> make(const std::filesystem::path &database);
    // A copy of the database whose files are in `state` now: the one made last for it while
    // its files were in that state (one reading opens a database several times, and a hot
    // journal may stay for long), else a new one. Shared by whoever reads through it; the last
    // two databases' copies are kept.
    static std::shared_ptr<PrivateDatabaseCopy> of(const std::filesystem::path &database,
                                                   const DatabaseFileState &state);
    // The database is read in place again: the copy kept of it goes (once nobody reads
    // through it).
    static void forget(const std::filesystem::path &database);
    ~PrivateDatabaseCopy();
    PrivateDatabaseCopy(const PrivateDatabaseCopy &) = delete;
    PrivateDatabaseCopy &operator=(const PrivateDatabaseCopy &) = delete;

    // The copy of the database file, named as the database is.
    const std::filesystem::path &database() const { return database_; }
    const std::filesystem::path &folder() const { return folder_; }

    // The folder that holds the copies' folders.
    static std::filesystem::path copiesFolder();

private:
    PrivateDatabaseCopy(std::filesystem::path folder, std::filesystem::path database,
                        FileDescriptor lock)
        : folder_(std::move(folder)), database_(std::move(database)), lock_(std::move(lock)) {}

    std::filesystem::path folder_;
    std::filesystem::path database_;
    // The folder, open and locked while the copy lives: a folder nobody holds is left over.
    FileDescriptor lock_;
};

} // namespace tandrel
