// What tandrel-cli resolves of a timeline is a reading of its database that no save overlapped.

#include "core/tests/LibraryFixture.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "tools/tandrel-cli/TimelineSession.h"

#include <gtest/gtest.h>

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

// SQLite reads a committed log whole at every opening of its database, and a reading of the
// command line's opens it for the scan, the media, the roles, the multicams and the timeline:
// one reading opens each database once, so the log is read once (and once more, the first time
// it is looked at, to find its last commit), not at every reader's opening.
TEST(TimelineSession, ACommittedLogIsReadOnceAReading) {
    testing::ScratchFolder scratch;
    const fs::path bundle =
        sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), scratch.path());
    const fs::path database = bundle / "Day 1" / "CurrentVersion.fcpevent";
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(
            sqlite3_exec(db,
                         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                         "CREATE TABLE junk(x); INSERT INTO junk VALUES (randomblob(32000000))",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    fs::remove(database.string() + "-shm");
    const auto log = static_cast<int64_t>(fs::file_size(database.string() + "-wal"));
    ASSERT_GT(log, 30'000'000);
    int64_t before = testing::bytesRead();
    {
        TimelineSession session(bundle, "Sample");
        EXPECT_EQ(session
                      .read([&](TimelineResolver &resolver) {
                          return resolver.getEDL(session.timeline().collectionPK);
                      })
                      ->count(),
                  13u);
        EXPECT_NO_THROW(session.checkReadWhole());
    }
    EXPECT_LT(testing::bytesRead() - before, 2 * log + log / 2) << "a log of " << log;
    // Known by its file from then on: a second reading reads it once.
    before = testing::bytesRead();
    {
        TimelineSession session(bundle, "Sample");
        session.read([&](TimelineResolver &resolver) {
            return resolver.getEDL(session.timeline().collectionPK);
        });
        EXPECT_NO_THROW(session.checkReadWhole());
    }
    EXPECT_LT(testing::bytesRead() - before, log + log / 2) << "a log of " << log;
}

} // namespace
} // namespace tandrel::cli
