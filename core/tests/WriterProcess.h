#pragma once

// Writers of event databases in processes of their own, for the tests of what the library's
// readers read while a writer works or after it died, and a look at the files a process holds.

#include "samples/EditorSaves.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tandrel::testing {

inline void runSql(sqlite3 *db, const std::string &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "?");
        ::_exit(3);
    }
}

// A writer in a process of its own: it does `work` on its own connection, then waits, its
// connection, locks and transaction held, until it is told to commit or to die as a crash
// would (leaving its files as they are).
class WriterProcess {
public:
    WriterProcess(const std::filesystem::path &database,
                  const std::function<void(sqlite3 *)> &work) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(orders_), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            sqlite3 *db = nullptr;
            sqlite3_open(database.c_str(), &db);
            work(db);
            char order = 0;
            (void)!::write(ready[1], &order, 1);
            (void)!::read(orders_[0], &order, 1);
            if (order == 'c') {
                runSql(db, "COMMIT");
                sqlite3_close(db);
            }
            ::_exit(0);
        }
        char signal = 0;
        EXPECT_EQ(::read(ready[0], &signal, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~WriterProcess() { end('x'); }

    void commit() { end('c'); }
    void die() { end('x'); }

private:
    void end(char order) {
        if (pid_ <= 0) {
            return;
        }
        (void)!::write(orders_[1], &order, 1);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        ::close(orders_[0]);
        ::close(orders_[1]);
    }

    pid_t pid_ = -1;
    int orders_[2] = {-1, -1};
};

// A transaction that outgrows the writer's page cache, so that its pages go to disk before it
// ends: into the log, or into the database itself (its originals into the journal first).
inline void bigTransaction(sqlite3 *db,
                           const std::vector<sample::EditorSaves::RowChange> &changes) {
    runSql(db, "PRAGMA cache_size=2");
    runSql(db, "BEGIN");
    sample::EditorSaves::applyRows(db, changes);
    runSql(db, "CREATE TABLE junk(x)");
    runSql(db, "INSERT INTO junk SELECT randomblob(3000) FROM "
               "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
               "SELECT i FROM n)");
}

// The paths of the files below `folder` that this process holds open.
inline std::vector<std::string> openFilesBelow(const std::filesystem::path &folder) {
    std::vector<std::string> open;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string().starts_with(folder.string())) {
            open.push_back(target.string());
        }
    }
    return open;
}

} // namespace tandrel::testing
