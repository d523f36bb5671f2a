// What the library's readers read of an event database that a writer in another process is
// working on, or left behind when it died: always the last commit, without a byte of the
// library written and without a file of it held once the reading is over.

#include "core/database/DatabaseFileState.h"
#include "core/database/FCPDatabaseConnection.h"
#include "core/database/LibraryScanner.h"
#include "core/database/PrivateDatabaseCopy.h"
#include "core/tests/LibraryFixture.h"
#include "core/tests/WriterProcess.h"
#include "core/tests/ScopedEnvironmentVariable.h"
#include "tools/make-sample-library/EditorSaves.h"
#include "tools/make-sample-library/EventDatabaseWriter.h"
#include "tools/make-sample-library/SampleLibrary.h"
#include "tools/make-sample-library/SampleLibraryWriter.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using namespace sample;
using testing::ScratchFolder;
using testing::snapshotFiles;
using testing::WriterProcess;
using testing::bigTransaction;
using testing::openFilesBelow;
using testing::runSql;

// A library of one event "A" with one timeline, written into `folder`.
fs::path oneEventLibrary(const fs::path &folder, const std::string &name,
                         const std::string &timeline = "Edit") {
    LibraryDescription description;
    description.name = name;
    description.events = {testing::eventWithTimeline("A", timeline)};
    return SampleLibraryWriter::write(description, folder);
}

// The database of event "A" in a library made by oneEventLibrary.
fs::path eventDatabase(const fs::path &bundle) {
    return bundle / "A" / "CurrentVersion.fcpevent";
}

// Event "A" as a save leaves it, its timeline renamed "Edit, renamed", written into `folder`.
fs::path renamedEvent(const fs::path &folder) {
    const fs::path renamed = folder / "renamed.fcpevent";
    SampleLibraryWriter::writeEvent(testing::eventWithTimeline("A", "Edit, renamed"), renamed, {});
    return renamed;
}

TEST(LibraryReading, ReadsTheLastCommitWhateverAWriterIsDoingOrLeftBehind) {
    ScratchFolder folder;
    const testing::ScopedEnvironmentVariable cache("XDG_CACHE_HOME", (folder / "cache").string());
    const fs::path renamed = renamedEvent(folder.path());

    struct Case {
        const char *what;
        const char *journalMode;
        std::function<void(sqlite3 *, const std::vector<EditorSaves::RowChange> &)> work;
        // What the writer does after the first read: commit, or die.
        bool commits;
        // Whether the database is then in the middle of its writer's commit, which is waited
        // for (the file's own pages being written), rather than read through a copy at once.
        bool committing = false;
        // Whether it is read through a private copy that its journal rolls back.
        bool throughACopy = false;
    };
    const auto spill = [](sqlite3 *db, const std::vector<EditorSaves::RowChange> &changes) {
        bigTransaction(db, changes);
    };
    const Case cases[] = {
        {"frames spilled into the log, its writer at work", "WAL", spill, true},
        {"frames spilled into the log, its writer dead", "WAL", spill, false},
        {"a spilled transaction rolled back", "WAL",
         [](sqlite3 *db, const std::vector<EditorSaves::RowChange> &changes) {
             bigTransaction(db, changes);
             runSql(db, "ROLLBACK");
             runSql(db, "BEGIN");
         },
         false},
        {"pages spilled into the database, its writer at work", "DELETE", spill, true, true,
         true},
        {"pages spilled into the database, its writer dead (a hot journal)", "DELETE", spill,
         false, false, true},
        {"a journal being filled, the database as the last commit left it", "DELETE",
         [](sqlite3 *db, const std::vector<EditorSaves::RowChange> &changes) {
             runSql(db, "BEGIN");
             EditorSaves::applyRows(db, changes);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder library;
        const fs::path bundle = oneEventLibrary(library.path(), "Saved");
        const fs::path database = eventDatabase(bundle);
        const auto changes = EditorSaves::changedRows(database, renamed);
        {
            sqlite3 *db = nullptr;
            sqlite3_open(database.c_str(), &db);
            runSql(db, std::string("PRAGMA journal_mode=") + c.journalMode);
            sqlite3_close(db);
        }
        const std::string unchanged = snapshotFiles(bundle).at(database.string());
        const auto nameRead = [&] {
            FCPDatabaseConnection db(database.string());
            return LibraryScanner::discoverTimelines(db).at(0).name;
        };

        WriterProcess writer(database, [&](sqlite3 *db) {
            runSql(db, "PRAGMA wal_autocheckpoint=0");
            c.work(db, changes);
        });
        if (c.throughACopy) {
            ASSERT_NE(snapshotFiles(bundle).at(database.string()), unchanged)
                << "the writer's pages are in the database";
        }
        if (!c.commits) {
            writer.die();
        }
        // Copies kept of the databases of the cases before.
        const auto copies = [] {
            std::error_code error;
            size_t count = 0;
            for (const auto &entry :
                 fs::directory_iterator(PrivateDatabaseCopy::copiesFolder(), error)) {
                count += entry.path().filename().string().starts_with("copy-") ? 1 : 0;
            }
            return count;
        };
        const size_t copiesBefore = copies();
        const auto files = snapshotFiles(bundle);
        EXPECT_EQ(nameRead(), "Edit");
        EXPECT_EQ(snapshotFiles(bundle), files) << "the library is read, never written";
        EXPECT_EQ(DatabaseFileState::of(database).inTheMiddleOfASave(),
                  c.committing ? std::optional<std::string>("is being committed to")
                               : std::nullopt);
        EXPECT_TRUE(openFilesBelow(library.path()).empty());
        // The same from the scanner, with the library's other readers, each opening it.
        if (!c.committing) {
            EXPECT_EQ(LibraryScanner::scanSettled(bundle).events.at(0).timelines.at(0).name,
                      "Edit");
            EXPECT_EQ(LibraryScanner::findMediaFilesDatabases(bundle).size(), 0u);
        }
        // One copy serves every reading while the files stay as they are.
        EXPECT_LE(copies(), copiesBefore + (c.throughACopy ? 1 : 0));
        if (c.throughACopy) {
            EXPECT_GE(copies(), 1u);
        }
        if (c.commits) {
            writer.commit();
            EXPECT_EQ(nameRead(), "Edit, renamed");
            // Read in place again, the database needs its copy no more.
            EXPECT_LE(copies(), copiesBefore);
        }
    }
}

// A writer's locks tell a live one from a dead one, also when the writer is a connection of
// this very process: its journal is its commit under way, not one left behind.
TEST(LibraryReading, AWriterOfThisProcessCountsAsAtWork) {
    ScratchFolder folder;
    const fs::path bundle = oneEventLibrary(folder.path(), "Own");
    const fs::path database = eventDatabase(bundle);
    const fs::path renamed = renamedEvent(folder.path());
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &writer), SQLITE_OK);
    runSql(writer, "PRAGMA journal_mode=DELETE");
    bigTransaction(writer, EditorSaves::changedRows(database, renamed));
    const DatabaseFileState state = DatabaseFileState::of(database);
    EXPECT_TRUE(state.journalHoldsCommit);
    EXPECT_EQ(state.writer, DatabaseFileState::Writer::pending);
    EXPECT_EQ(state.inTheMiddleOfASave(), "is being committed to");
    runSql(writer, "ROLLBACK");
    sqlite3_close(writer);
}

// A reader closes its files between readings, and opens them again, as they are then, for the
// next statement; what it read before (a read model, say) stays.
TEST(LibraryReading, HoldsNoFileBetweenReadings) {
    ScratchFolder folder;
    const fs::path bundle = oneEventLibrary(folder.path(), "Held");
    const fs::path database = eventDatabase(bundle);
    const fs::path renamed = renamedEvent(folder.path());

    EditorSaves::LoggingWriter editor(database);
    const auto editorsFiles = openFilesBelow(bundle);
    FCPDatabaseConnection db(database.string());
    EXPECT_EQ(LibraryScanner::discoverTimelines(db).at(0).name, "Edit");
    EXPECT_TRUE(db.holdsFiles());
    db.closeFiles();
    EXPECT_FALSE(db.holdsFiles());
    EXPECT_EQ(openFilesBelow(bundle), editorsFiles);
    editor.commit(EditorSaves::changedRows(database, renamed));
    EXPECT_EQ(LibraryScanner::discoverTimelines(db).at(0).name, "Edit, renamed");
    EXPECT_TRUE(db.holdsFiles());
}

// A database written in pieces by something else than SQLite (a copy over it, an archive
// unpacked over it) is half written only while it is written: left alone for the longest
// pause of a save, it is read as it stands, and one cut short then cannot be read.
TEST(LibraryReading, AFileWrittenInPiecesIsReadAsItStandsOnceLeftAlone) {
    ScratchFolder folder;
    const fs::path bundle = oneEventLibrary(folder.path(), "Copied");
    const fs::path database = eventDatabase(bundle);
    const std::string whole = snapshotFiles(bundle).at(database.string());
    const auto leftAloneFor = [&](std::chrono::seconds age) {
        fs::last_write_time(database, fs::file_time_type::clock::now() - age);
    };
    const std::string size = std::to_string(whole.size());

    struct Case {
        const char *what;
        std::string bytes;
        std::optional<std::string> whileWritten;
        // Read as it stands: the timeline's name, or why it cannot be read.
        std::string afterwards;
    };
    const Case cases[] = {
        {"half copied", whole.substr(0, 4096), "is being written: 4096 of " + size + " bytes",
         database.string() + " is cut short: 4096 of " + size + " bytes"},
        {"written over, its old rest not cut off yet", whole + std::string(8192, 'x'),
         "is being rewritten: " + std::to_string(whole.size() + 8192) +
             " bytes where its header says " + size,
         "Edit"},
        // SQLite's chunk-size control keeps the file in whole chunks, past its pages.
        {"kept in whole chunks", whole + std::string(65536, '\0'), std::nullopt, "Edit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testing::writeFile(database, c.bytes);
        EXPECT_EQ(DatabaseFileState::of(database).inTheMiddleOfASave(), c.whileWritten);
        leftAloneFor(std::chrono::seconds(3));
        EXPECT_EQ(DatabaseFileState::of(database).inTheMiddleOfASave(), std::nullopt);
        const FCPLibrary read = LibraryScanner::scanSettled(bundle);
        const FCPEvent &event = read.events.at(0);
        const std::string found = event.readFailure
                                      ? std::string(*event.readFailure)
                                      : event.timelines.at(0).name;
        EXPECT_NE(found.find(c.afterwards), std::string::npos) << found;
    }
}

// Libraries come from other people and from shared drives: a named pipe or a device in place
// of a database's companions is neither waited on nor read.
TEST(LibraryReading, NeverWaitsOnANamedPipeBesideADatabase) {
    ScratchFolder folder;
    const fs::path bundle = oneEventLibrary(folder.path(), "Pipes");
    const fs::path database = eventDatabase(bundle);
    for (const char *companion : {"-journal", "-shm"}) {
        ASSERT_EQ(::mkfifo((database.string() + companion).c_str(), 0600), 0);
    }
    EXPECT_FALSE(DatabaseFileState::of(database).journalHoldsCommit);
    EXPECT_EQ(LibraryScanner::scanSettled(bundle).events.at(0).timelines.at(0).name, "Edit");
    ASSERT_EQ(::mkfifo((database.string() + "-wal").c_str(), 0600), 0);
    EXPECT_FALSE(DatabaseFileState::logEndsWithACommit(database));
    const FCPLibrary read = LibraryScanner::scanSettled(bundle);
    ASSERT_TRUE(read.events.at(0).readFailure);
    EXPECT_NE(read.events.at(0).readFailure->find("-wal is a named pipe"), std::string::npos);
}

// A library lies as deep in folders as its user puts it: a path longer than SQLite's own layer
// opens (512 bytes) is read; one longer than the system opens says so.
TEST(LibraryReading, ReadsALibraryDeepInFoldersAndSaysWhenAPathIsTooLong) {
    ScratchFolder folder;
    fs::path deep = folder.path();
    for (int i = 0; i < 6; ++i) {
        deep /= std::string(100, static_cast<char>('a' + i));
    }
    // Written where the writer's own SQLite can, then moved down.
    const fs::path written = oneEventLibrary(folder.path(), "Deep");
    fs::create_directories(deep);
    const fs::path bundle = deep / written.filename();
    fs::rename(written, bundle);
    const fs::path database = eventDatabase(bundle);
    ASSERT_GT(database.native().size(), 600u);
    const FCPLibrary read = LibraryScanner::scanSettled(bundle);
    EXPECT_EQ(read.events.at(0).readFailure, std::nullopt);
    EXPECT_EQ(read.events.at(0).timelines.at(0).name, "Edit");

    const std::string tooLong = "/" + std::string(4200, 'x') + "/CurrentVersion.fcpevent";
    try {
        FCPDatabaseConnection db(tooLong);
        ADD_FAILURE() << "opened";
    } catch (const FCPDatabaseError &error) {
        EXPECT_EQ(std::string(error.what()),
                  "Failed to open FCP database: its path is too long to open: 4225 bytes, where "
                  "the system opens at most 4095");
    }
}

// A text read from a table is kept to its first MiB, as the property lists' texts are.
TEST(LibraryReading, KeepsATextOfTheTablesToItsFirstMebibyte) {
    ScratchFolder folder;
    const fs::path file = folder / "CurrentVersion.fcpevent";
    const std::string identifier = std::string(3 << 20, 'x');
    int64_t pk = 0;
    {
        EventDatabaseWriter writer(file);
        pk = writer.add({"FFAsset", identifier, std::nullopt, std::nullopt});
    }
    FCPDatabaseConnection db(file.string());
    EXPECT_EQ(db.fetchCollectionInfo(pk).identifier->size(), size_t(1) << 20);
    EXPECT_EQ(db.fetchCollections("FFAsset").at(0).identifier->size(), size_t(1) << 20);
}

} // namespace
} // namespace tandrel
