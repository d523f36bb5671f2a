// What tandrel-cli resolves of a timeline is a reading of its database that no save overlapped.

#include "core/tests/LibraryFixture.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "tools/tandrel-cli/LibraryLookup.h"
#include "tools/tandrel-cli/TimelineSession.h"

#include <gtest/gtest.h>

#include <functional>

#include <sqlite3.h>

namespace tandrel::cli {
namespace {

namespace fs = std::filesystem;

// A save that lands while the timeline is resolved (here a vacuum, which moves every page of
// the database under the pages the reading keeps) may leave the resolution with less than the
// timeline: the session refuses it, so that nothing is printed or written of it.
TEST(TimelineSession, RefusesAResolutionThatASaveOverlapped) {
    testing::ScratchFolder scratch;
    const fs::path bundle =
        sample::SampleLibraryWriter::write(sample::largeSampleLibrary(200), scratch.path());
    const fs::path database = bundle / "Day 1" / "CurrentVersion.fcpevent";
    {
        TimelineSession session(bundle, "Large");
        EXPECT_EQ(session.resolver().getEDL(session.timeline().collectionPK)->count(), 189u);
        EXPECT_NO_THROW(session.checkReadWhole());
    }
    TimelineSession session(bundle, "Large");
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA journal_mode=DELETE; VACUUM", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(writer);
    // Resolved from pages of the database before and after the vacuum: what it reads is no
    // version of the database (it fails, or it reads less), and the reading's end says so.
    try {
        session.resolver().getEDL(session.timeline().collectionPK);
    } catch (const std::exception &) {
    }
    try {
        session.checkReadWhole();
        ADD_FAILURE() << "a reading that a save overlapped was taken";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find(database.string()), std::string::npos)
            << error.what();
    }
}

// A library whose "Day 1" holds a committed log of 32 MB (no index beside it, as a copy leaves
// it); the log's size.
int64_t withALargeCommittedLog(const fs::path &bundle) {
    const fs::path database = bundle / "Day 1" / "CurrentVersion.fcpevent";
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                           "CREATE TABLE junk(x); INSERT INTO junk VALUES (randomblob(32000000))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    fs::remove(database.string() + "-shm");
    return static_cast<int64_t>(fs::file_size(database.string() + "-wal"));
}

// SQLite reads a committed log whole to recover it, and a reading of the command line's opens
// its database for the scan, the media, the roles, the multicams and the timeline. The log is
// read once a reading, by that recovery alone (which the file layer follows to know its
// commits), over the other files' bytes (all the library's databases, under a MiB); read again,
// unchanged, only the pages the reading uses.
TEST(TimelineSession, ACommittedLogIsReadOnceAReading) {
    struct Row {
        const char *command;
        std::function<void(const fs::path &)> read;
    };
    const Row rows[] = {
        {"scan",
         [](const fs::path &bundle) {
             const FCPLibrary library = scanLibrary(bundle);
             EXPECT_FALSE(library.events.at(0).readFailure);
         }},
        {"edl",
         [](const fs::path &bundle) {
             TimelineSession session(bundle, "Sample");
             EXPECT_EQ(session
                           .read([&](TimelineResolver &resolver) {
                               return resolver.getEDL(session.timeline().collectionPK);
                           })
                           ->count(),
                       13u);
             EXPECT_NO_THROW(session.checkReadWhole());
         }},
    };
    constexpr int64_t otherFiles = 1 << 20;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.command);
        testing::ScratchFolder scratch;
        const fs::path bundle =
            sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), scratch.path());
        const int64_t log = withALargeCommittedLog(bundle);
        ASSERT_GT(log, 30'000'000);
        int64_t before = testing::bytesRead();
        row.read(bundle);
        EXPECT_LT(testing::bytesRead() - before, log + otherFiles) << "a log of " << log;
        before = testing::bytesRead();
        row.read(bundle);
        EXPECT_LT(testing::bytesRead() - before, otherFiles) << "a log of " << log;
    }
}

} // namespace
} // namespace tandrel::cli
