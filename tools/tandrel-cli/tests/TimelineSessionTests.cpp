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

} // namespace
} // namespace tandrel::cli
