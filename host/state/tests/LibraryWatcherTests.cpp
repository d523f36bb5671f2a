#include "host/state/LibraryWatcher.h"

#include "core/tests/LibraryFixture.h"
#include "host/query/tests/QueryFixture.h"
#include "host/state/tests/FakeStreams.h"
#include "platform/runtime/InotifyEventStream.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/ManualClock.h"
#include "platform/runtime/MountInfoWatch.h"
#include "platform/runtime/tests/TmpfsMount.h"
#include "samples/EditorSaves.h"
#include "samples/SampleLibraryWriter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::FileSystemEvent;
using platform::FileSystemEventStream;
using testing::FakeMountTable;
using testing::FakeStreams;

struct Report {
    int64_t atMilliseconds;
    std::string library;
    friend bool operator==(const Report &, const Report &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Report &r) {
        return out << r.library << "@" << r.atMilliseconds;
    }
};

// A database of one table, whole, in `folder`.
fs::path smallDatabase(const fs::path &folder) {
    const fs::path database = folder / "CurrentVersion.fcpevent";
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return database;
}

struct WatcherTest : ::testing::Test {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    const platform::Clock::SteadyTime start = clock->steadyNow();
    FakeStreams streams;
    std::vector<Report> reports;
    LibraryWatcher watcher{
        [this](const fs::path &library) {
            reports.push_back({(clock->steadyNow() - start) / 1ms, library.string()});
        },
        {clock, clock->timers(), streams.factory()}};

    int64_t now() const { return (clock->steadyNow() - start) / 1ms; }

    // A watcher of its own that notes when it reports, in milliseconds from now.
    std::unique_ptr<LibraryWatcher> timedWatcher(std::vector<int64_t> &seen) {
        const platform::Clock::SteadyTime from = clock->steadyNow();
        return std::make_unique<LibraryWatcher>(
            [this, &seen, from](const fs::path &) {
                seen.push_back((clock->steadyNow() - from) / 1ms);
            },
            LibraryWatcher::Environment{clock, clock->timers(), streams.factory()});
    }

    // The reports of a watcher of its own (as `timedWatcher` notes them) that hears of a change
    // of `first`, is asked for the library once the save is over, and hears of `then` 10 ms
    // later.
    std::vector<int64_t> reportsOfAnAskBetween(const fs::path &first, const fs::path &then) {
        std::vector<int64_t> seen;
        const auto caseWatcher = timedWatcher(seen);
        caseWatcher->watch("A");
        streams.deliver("A", {{first}});
        caseWatcher->reportWhenSettled("A");
        clock->advance(10ms);
        streams.deliver("A", {{then}});
        clock->advance(5s);
        return seen;
    }
};

TEST_F(WatcherTest, ReportsALibraryAtOnceThenOnceItsWritesSettleOrOncePerSecondWhileTheyGoOn) {
    struct Change {
        int64_t atMilliseconds;
        const char *library;
        const char *file; // relative to the library; "overflow" for a lost stretch
    };
    struct Case {
        const char *what;
        std::vector<Change> changes;
        std::vector<Report> reports;
    };
    const char *wal = "Day 1/CurrentVersion.fcpevent-wal";
    const Case cases[] = {
        {"0.4 s apart: the second once its writes settle",
         {{0, "A", wal}, {400, "A", wal}},
         {{0, "A"}, {450, "A"}}},
        {"1.2 s apart: each at once", {{0, "A", wal}, {1200, "A", wal}}, {{0, "A"}, {1200, "A"}}},
        {"two libraries in one second: each at once",
         {{0, "A", wal}, {300, "B", "Day 1/CurrentVersion.fcpevent"}},
         {{0, "A"}, {300, "B"}}},
        {"the rest of a save in parts, each part settled, read at each part's end",
         {{0, "A", wal}, {400, "A", "Day 1/CurrentVersion.fcpevent-shm"}, {700, "A", wal}},
         {{0, "A"}, {450, "A"}, {750, "A"}}},
        {"the end of a save that began just after a report: once it settles, not a second on",
         {{0, "A", wal}, {60, "A", wal}, {70, "A", wal}, {80, "A", wal}},
         {{0, "A"}, {130, "A"}}},
        {"written without a pause: once per second, each report a second of its own",
         {{0, "A", wal},    {40, "A", wal},   {80, "A", wal},  {120, "A", wal}, {160, "A", wal},
          {200, "A", wal},  {240, "A", wal},  {280, "A", wal}, {320, "A", wal}, {360, "A", wal},
          {400, "A", wal},  {440, "A", wal},  {480, "A", wal}, {520, "A", wal}, {560, "A", wal},
          {600, "A", wal},  {640, "A", wal},  {680, "A", wal}, {720, "A", wal}, {760, "A", wal},
          {800, "A", wal},  {840, "A", wal},  {880, "A", wal}, {920, "A", wal}, {960, "A", wal},
          {1000, "A", wal}, {1040, "A", wal}, {1080, "A", wal}},
         {{0, "A"}, {1000, "A"}, {1130, "A"}}},
        {"a rollback journal's removal ends a commit: a change",
         {{0, "A", "Day 1/CurrentVersion.fcpevent-journal"}},
         {{0, "A"}}},
        {"a lost stretch of events in which no database changed is no change",
         {{0, "A", wal}, {200, "A", "overflow"}},
         {{0, "A"}}},
        {"media and other files are no changes",
         {{0, "A", "Day 1/Original Media/A001.mov"},
          {100, "A", "Day 1/CurrentVersion.plist"},
          {200, "A", "Day 1/CurrentVersion.fcpevent.bak"}},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const platform::Clock::SteadyTime caseStart = clock->steadyNow();
        std::vector<Report> seen;
        LibraryWatcher caseWatcher(
            [&](const fs::path &library) {
                seen.push_back({(clock->steadyNow() - caseStart) / 1ms, library.string()});
            },
            {clock, clock->timers(), streams.factory()});
        caseWatcher.watch("A");
        caseWatcher.watch("B");
        int64_t elapsed = 0;
        for (const Change &change : c.changes) {
            clock->advance(std::chrono::milliseconds(change.atMilliseconds - elapsed));
            elapsed = change.atMilliseconds;
            const bool overflow = std::string(change.file) == "overflow";
            streams.deliver(change.library, {{overflow ? fs::path(change.library)
                                                       : fs::path(change.library) / change.file,
                                              overflow}});
        }
        clock->advance(5s);
        EXPECT_EQ(seen, c.reports);
    }
}

// A lost stretch of events (the queue every library's stream shares ran over, one busy library
// the cause) is a change of the libraries whose databases differ from what was last heard of
// them, and of no other: a library that was left alone is not read again for it.
TEST_F(WatcherTest, ALostStretchOfEventsReportsOnlyTheLibrariesThatChanged) {
    testing::ScratchFolder folder;
    const fs::path quiet = folder / "Quiet.fcpbundle";
    const fs::path busy = folder / "Busy.fcpbundle";
    for (const fs::path &library : {quiet, busy}) {
        fs::create_directories(library / "Day 1");
        smallDatabase(library / "Day 1");
    }
    std::vector<Report> seen;
    LibraryWatcher caseWatcher(
        [&](const fs::path &library) {
            seen.push_back({now(), library.filename().string()});
        },
        {clock, clock->timers(), streams.factory()});
    caseWatcher.watch(quiet);
    caseWatcher.watch(busy);
    // A save of the busy library whose events were lost.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((busy / "Day 1/CurrentVersion.fcpevent").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "INSERT INTO t VALUES (zeroblob(100000));", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    clock->advance(100ms);
    streams.deliver(quiet, {{quiet, true}});
    streams.deliver(busy, {{busy, true}});
    clock->advance(5s);
    EXPECT_EQ(seen, (std::vector<Report>{{now() - 5000, "Busy.fcpbundle"}}));
    // Another stretch lost with nothing saved meanwhile is no change of either.
    streams.deliver(quiet, {{quiet, true}});
    streams.deliver(busy, {{busy, true}});
    clock->advance(5s);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(WatcherTest, AReaderThatFoundASaveHalfDoneHearsOfTheLibraryOnceItsWritesSettle) {
    struct Step {
        int64_t atMilliseconds;
        bool ask; // the reader asks for the library once the save is over; else a write
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
        std::vector<int64_t> reports;
    };
    std::vector<Step> endless;
    for (int64_t at = 0; at < 2500; at += 30) {
        endless.push_back({at, at == 30});
    }
    const Case cases[] = {
        {"writes after the ask: reported 50 ms after the last, not a second after the first",
         {{0, false}, {5, true}, {100, false}, {130, false}},
         {0, 180}},
        {"no write after the ask: no save under way, nothing more", {{0, false}, {5, true}}, {0}},
        {"an ask without a write before it waits for the next write all the same",
         {{0, false}, {1500, true}, {1600, false}},
         {0, 1600}},
        {"writes that never settle are still reported once a second, and their end once it "
         "settles",
         endless,
         {0, 1000, 2000, 2540}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int64_t> seen;
        const auto caseWatcher = timedWatcher(seen);
        caseWatcher->watch("A");
        int64_t elapsed = 0;
        for (const Step &step : c.steps) {
            clock->advance(std::chrono::milliseconds(step.atMilliseconds - elapsed));
            elapsed = step.atMilliseconds;
            if (step.ask) {
                caseWatcher->reportWhenSettled("A");
            } else {
                streams.deliver("A", {{"A/Day 1/CurrentVersion.fcpevent"}});
            }
        }
        clock->advance(5s);
        EXPECT_EQ(seen, c.reports);
    }
}

// A commit through a rollback journal is over when its journal is gone: a reader that found
// one under way hears of the library then, not a settle interval later. While the journal is
// there, the writes settle as any others: it may hold the commit, or have only just been made
// for it (empty, or its header zeroed until it is synced, as a journal kept after its commit
// also is).
TEST_F(WatcherTest, AReaderThatFoundACommitUnderWayHearsOfTheLibraryWhenItsJournalIsGone) {
    testing::ScratchFolder folder;
    const fs::path database = smallDatabase(folder.path());
    const fs::path journal = database.string() + "-journal";
    const std::string magic = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
    struct Case {
        const char *what;
        // The journal's bytes when its change comes; none without a journal.
        std::optional<std::string> journal;
        int64_t reportedAt;
    };
    const Case cases[] = {
        {"the journal removed", std::nullopt, 10},
        {"the journal begun, or kept after its commit", std::string(28, '\0'), 60},
        {"the journal still holding the commit", magic, 60},
        {"the journal just made, or cut short after its commit", "", 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove(journal, ignored);
        if (c.journal) {
            std::ofstream(journal, std::ios::binary | std::ios::trunc) << *c.journal;
        }
        EXPECT_EQ(reportsOfAnAskBetween(database, journal),
                  (std::vector<int64_t>{0, c.reportedAt}));
    }
}

// A journal's removal that ends a commit is read at once, also within the second after a
// report whose read may have met the commit under way (a writer that keeps its database open
// commits that way, and a read found its database as it was): no more often than once per
// settle interval, though.
TEST_F(WatcherTest, AJournalsRemovalThatEndsACommitIsReportedAtOnceWhateverCameBefore) {
    testing::ScratchFolder folder;
    const fs::path database = smallDatabase(folder.path());
    const fs::path journal = database.string() + "-journal";
    std::vector<int64_t> seen;
    const auto caseWatcher = timedWatcher(seen);
    caseWatcher->watch("A");
    streams.deliver("A", {{journal}, {database}});
    clock->advance(300ms);
    streams.deliver("A", {{journal}});
    clock->advance(20ms);
    streams.deliver("A", {{journal}});
    clock->advance(5s);
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 300, 350}));
}

// A database written in pieces by something else than SQLite (a copy over it) may pause
// between two pieces without a change to tell of it: a reader that found it half written has
// the watcher look at it again, less and less often but never more than a second apart, and
// hears of the library once it reads whole, or once it has been left alone for the longest
// pause of a save (it is read as it stands then). A change ends the wait as any change does.
TEST_F(WatcherTest, AReaderThatFoundADatabaseHalfWrittenHearsOfTheLibraryOnceItIsWholeOrLeftAlone) {
    testing::ScratchFolder folder;
    const fs::path library = sample::SampleLibraryWriter::write(
        testing::describedLibrary("Copied", {{"Edit", 1}}), folder.path());
    const fs::path database = library / "Day 1/CurrentVersion.fcpevent";
    const uintmax_t whole = fs::file_size(database);
    const auto halfWritten = [&] {
        fs::resize_file(database, whole);
        std::ofstream(database, std::ios::binary | std::ios::app) << std::string(8192, 'x');
    };
    struct Case {
        const char *what;
        // What happens to the file, and when, in milliseconds after the reader's ask.
        std::function<void()> act;
        int64_t actAt;
        // The reports, and how late the last one may come after `actAt` (the looks' spacing).
        int64_t reportedBy;
        bool changeComes = false;
    };
    const Case cases[] = {
        {"made whole 20 ms later: seen at the second look",
         [&] { fs::resize_file(database, whole); }, 20, 30},
        {"made whole 3 s later: seen within a second", [&] { fs::resize_file(database, whole); },
         3000, 4000},
        {"never made whole, and left alone: read as it stands within a second",
         [&] { fs::last_write_time(database, fs::file_time_type::clock::now() - 3s); }, 4000, 5000},
        {"written again: once the writes settle", [&] { fs::resize_file(database, whole); }, 20, 70,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        halfWritten();
        std::vector<int64_t> seen;
        const auto caseWatcher = timedWatcher(seen);
        caseWatcher->watch("A");
        streams.deliver("A", {{database}});
        caseWatcher->reportWhenSettled("A", {database});
        clock->advance(std::chrono::milliseconds(c.actAt));
        ASSERT_EQ(seen, std::vector<int64_t>{0}) << "half written";
        c.act();
        if (c.changeComes) {
            streams.deliver("A", {{database}});
        }
        clock->advance(60s);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_GT(seen[1], c.actAt);
        EXPECT_LE(seen[1], c.reportedBy);
    }
}

// A commit into a write-ahead log ends with the frame that says so: the event of that write
// ends a wait at once, whatever the log's shared-memory index says; the event of a frame of
// a transaction that is not over (or that spilled and was rolled back) ends nothing.
TEST_F(WatcherTest, AReaderThatFoundNothingNewHearsOfALogsCommitAtItsLastFrame) {
    testing::ScratchFolder folder;
    sample::LibraryDescription description = testing::describedLibrary("Logged", {{"Edit", 1}});
    const fs::path library = sample::SampleLibraryWriter::write(description, folder.path());
    const fs::path database = library / "Day 1/CurrentVersion.fcpevent";
    description.events.at(0).timelines.at(0).spine.at(0).name = "Shot 1 (retake)";
    const fs::path renamed = folder / "renamed.fcpevent";
    sample::SampleLibraryWriter::writeEvent(description.events.at(0), renamed, {});
    const auto changes = sample::EditorSaves::changedRows(database, renamed);
    sample::EditorSaves::LoggingWriter writer(database);
    const fs::path log = database.string() + "-wal";

    writer.commit(changes);
    EXPECT_TRUE(DatabaseFileState::logEndsWithACommit(database));
    EXPECT_EQ(reportsOfAnAskBetween(database, log), (std::vector<int64_t>{0, 10}));

    // A transaction that spilled frames into the log and was given up.
    sqlite3 *spiller = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &spiller), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(spiller,
                           "PRAGMA cache_size=2; BEGIN; CREATE TABLE junk(x);"
                           "INSERT INTO junk SELECT randomblob(3000) FROM (WITH RECURSIVE "
                           "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                           "SELECT i FROM n); ROLLBACK;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_FALSE(DatabaseFileState::logEndsWithACommit(database));
    EXPECT_EQ(reportsOfAnAskBetween(database, log), (std::vector<int64_t>{0, 60}));
    sqlite3_close(spiller);
}

// Changes heard after a report and before the reader's ask may be the rest of the save the
// read caught in its middle (a journal's removal that came while the read ran): they settle
// like changes after the ask, and are not left to the interval's late report.
TEST_F(WatcherTest, ChangesBetweenAReportAndTheReadersAskSettleAsChangesAfterIt) {
    for (const bool changeBeforeTheAsk : {true, false}) {
        SCOPED_TRACE(changeBeforeTheAsk ? "a change before the ask" : "none");
        std::vector<int64_t> seen;
        const auto caseWatcher = timedWatcher(seen);
        caseWatcher->watch("A");
        streams.deliver("A", {{"A/Day 1/CurrentVersion.fcpevent-journal"}});
        clock->advance(10ms);
        if (changeBeforeTheAsk) {
            streams.deliver("A", {{"A/Day 1/CurrentVersion.fcpevent"}});
        }
        clock->advance(10ms);
        caseWatcher->reportWhenSettled("A");
        clock->advance(5s);
        const std::vector<int64_t> expected =
            changeBeforeTheAsk ? std::vector<int64_t>{0, 60} : std::vector<int64_t>{0};
        EXPECT_EQ(seen, expected);
    }
}

// A read that lacks something the library had asks for a second read once the writes have
// been quiet long enough. A change meanwhile is reported as any other (the read it brings
// judges anew), and starts the quiet anew.
TEST_F(WatcherTest, AReadThatLostSomethingIsReportedAgainOnceTheWritesHaveBeenQuiet) {
    struct Case {
        const char *what;
        std::vector<int64_t> changes; // after the first, at 0
        std::vector<int64_t> reports;
    };
    const Case cases[] = {
        {"no change after it: 2 s after the last", {}, {0, 2000}},
        {"a change at 1.5 s: reported as any change", {1500}, {0, 1500}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int64_t> seen;
        const auto caseWatcher = timedWatcher(seen);
        caseWatcher->watch("A");
        streams.deliver("A", {{"A/Day 1/CurrentVersion.fcpevent"}});
        clock->advance(100ms);
        EXPECT_EQ(caseWatcher->quietFor("A"), 100ms);
        caseWatcher->reportOnceQuietFor("A", 2s);
        int64_t elapsed = 100;
        for (int64_t at : c.changes) {
            clock->advance(std::chrono::milliseconds(at - elapsed));
            elapsed = at;
            streams.deliver("A", {{"A/Day 1/CurrentVersion.fcpevent"}});
            EXPECT_EQ(caseWatcher->quietFor("A"), 0ms);
        }
        clock->advance(10s);
        EXPECT_EQ(seen, c.reports);
    }
}

// A library folder removed, or moved away, ends its stream: the folder put back at its place is
// another one, looked for on a timer that backs off to a second, watched once it is there, and
// reported then; its saves are heard again.
TEST_F(WatcherTest, AFolderThatWentIsWatchedAgainOnceItIsBack) {
    testing::ScratchFolder folder;
    const fs::path library = folder / "Show.fcpbundle";
    const fs::path database = library / "Day 1/CurrentVersion.fcpevent";
    testing::writeFile(database, "db");
    LibraryWatcher real(
        [this](const fs::path &) {
            reports.push_back({now(), "Show"});
        },
        {clock, clock->timers(), platform::InotifyEventStream::factory()});
    real.watch(library);
    ASSERT_TRUE(real.isWatching(library));
    const auto settle = [&] {
        QCoreApplication::processEvents();
        clock->advance(10ms);
        QCoreApplication::processEvents();
    };

    struct Case {
        const char *what;
        std::function<void()> away;
    };
    const fs::path aside = folder / "aside";
    const Case cases[] = {
        {"removed and written anew", [&] { fs::remove_all(library); }},
        {"moved away and back", [&] { fs::rename(library, aside); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clock->advance(2s);
        reports.clear();
        c.away();
        settle();
        EXPECT_FALSE(real.isWatching(library));
        EXPECT_EQ(reports.size(), 1u) << "the folder's going is a change";
        clock->advance(30s); // looked for, not found, more and more rarely
        EXPECT_EQ(reports.size(), 1u);
        if (fs::exists(aside)) {
            fs::rename(aside, library);
        } else {
            testing::writeFile(database, "db again");
        }
        clock->advance(1s);
        EXPECT_TRUE(real.isWatching(library));
        EXPECT_EQ(reports.size(), 2u) << "reported once watched again, within a second";
        clock->advance(2s);
        testing::writeFile(database.string() + "-wal", "log");
        settle();
        EXPECT_EQ(reports.size(), 3u) << "a save of it heard";
    }
}

// The library's path is watched as a path: when it leads to another folder without an event of
// the one watched (a link re-pointed to another copy, as a backup tool swaps one in; a folder
// renamed into the path's place; a folder above it renamed away), the library is reported
// within a second, and the folder the path leads to now is the one heard.
TEST_F(WatcherTest, APathThatLeadsToAnotherFolderIsFollowedWithinASecond) {
    struct Case {
        const char *what;
        // The folder the path leads to at first; the change; whether a folder is there after.
        const char *first;
        std::function<void(const fs::path &folder, const fs::path &path)> change;
        bool there;
    };
    const Case cases[] = {
        {"a link re-pointed", "copies/A.fcpbundle",
         [](const fs::path &folder, const fs::path &path) {
             fs::create_directory_symlink(folder / "copies/B.fcpbundle", folder / "link.new");
             fs::rename(folder / "link.new", path);
         },
         true},
        {"a folder renamed into the place of a link", "copies/A.fcpbundle",
         [](const fs::path &folder, const fs::path &path) {
             fs::remove(path);
             fs::rename(folder / "copies/B.fcpbundle", path);
         },
         true},
        {"the folder above renamed away", "",
         [](const fs::path &folder, const fs::path &path) {
             fs::rename(path.parent_path(), folder / "moved");
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testing::ScratchFolder folder;
        for (const char *copy : {"A", "B"}) {
            testing::writeFile(folder / "copies" / (std::string(copy) + ".fcpbundle") /
                                   "Day 1/CurrentVersion.fcpevent",
                               copy);
        }
        fs::create_directories(folder / "drive");
        const fs::path path = folder / "drive/Show.fcpbundle";
        if (*c.first != '\0') {
            fs::create_directory_symlink(folder / c.first, path);
        } else {
            fs::rename(folder / "copies/A.fcpbundle", path);
        }
        std::vector<int64_t> seen;
        const int64_t from = now();
        LibraryWatcher real([&](const fs::path &) { seen.push_back(now() - from); },
                            {clock, clock->timers(), platform::InotifyEventStream::factory()});
        real.watch(path);
        clock->advance(2500ms);
        c.change(folder.path(), path);
        QCoreApplication::processEvents();
        clock->advance(1s);
        QCoreApplication::processEvents();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_LE(seen[0], 3500);
        EXPECT_EQ(real.isWatching(path), c.there);
        if (c.there) {
            clock->advance(2s);
            testing::writeFile(path / "Day 1/CurrentVersion.fcpevent-wal", "log");
            QCoreApplication::processEvents();
            EXPECT_EQ(seen.size(), 2u) << "a save of the folder the path leads to now";
        }
    }
}

// The path is looked at when its stream says that it changed (or the mount table did), never
// on a timer: while nothing is heard, a share holding the path is asked nothing and a disk may
// sleep. So a folder put at the path's place unheard is not noticed; once the stream tells,
// it is at once.
TEST_F(WatcherTest, APathIsLookedAtWhenItsStreamSaysItChangedAndNeverOnATimer) {
    testing::ScratchFolder folder;
    const fs::path library = folder / "Show.fcpbundle";
    fs::create_directories(library);
    watcher.watch(library);
    clock->advance(2s);
    fs::rename(library, folder / "aside");
    fs::create_directories(library);
    clock->advance(30s);
    EXPECT_TRUE(reports.empty()) << "the path was looked at while nothing was heard";
    EXPECT_EQ(streams.opened, 1);

    streams.deliver(library, {{library, false, false, true}});
    EXPECT_EQ(reports, (std::vector<Report>{{32000, library.string()}}));
    EXPECT_EQ(streams.opened, 2) << "the folder at the path's place now is watched";
}

// A reload that finds the library as it was asks for the rest of a save once it settles. A
// library written every 30 ms, changing nothing that is read, is then read once a second while
// the writes go on, not after every write, and once more as soon as they have settled.
TEST_F(WatcherTest, AReadThatFoundNothingNewHearsOfTheRestOfTheSaveOnceASecondAndAtItsEnd) {
    std::vector<int64_t> seen;
    LibraryWatcher *reader = nullptr;
    LibraryWatcher caseWatcher(
        [&](const fs::path &library) {
            seen.push_back(now());
            reader->reportRestWhenSettled(library);
        },
        {clock, clock->timers(), streams.factory()});
    reader = &caseWatcher;
    caseWatcher.watch("A");
    const int64_t from = now();
    for (int64_t at = 0; at < 2500; at += 30) {
        clock->advance(std::chrono::milliseconds(at - (now() - from)));
        streams.deliver("A", {{"A/Day 1/CurrentVersion.fcpevent"}});
    }
    clock->advance(5s);
    for (int64_t &report : seen) {
        report -= from;
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 1000, 2000, 2540}));
}

TEST_F(WatcherTest, WatchesOnceAndReportsNothingAfterTheLibraryIsRemoved) {
    watcher.watch("A");
    watcher.watch("A");
    EXPECT_EQ(streams.opened, 1);
    EXPECT_TRUE(watcher.isWatching("A"));

    streams.deliver("A", {{"A/x.fcpevent"}});
    clock->advance(200ms);
    streams.deliver("A", {{"A/x.fcpevent-wal"}}); // due at 1 s
    EXPECT_TRUE(watcher.stopWatching("A"));
    EXPECT_FALSE(watcher.stopWatching("A"));
    streams.deliver("A", {{"A/x.fcpevent-wal"}});
    clock->advance(5s);
    EXPECT_EQ(reports, (std::vector<Report>{{0, "A"}}));

    // Watched again, it is reported again; its last report still counts for the interval, in
    // which a change is reported once it settles.
    watcher.watch("A");
    EXPECT_EQ(streams.opened, 2);
    streams.deliver("A", {{"A/x.fcpevent-wal"}});
    clock->advance(500ms);
    streams.deliver("A", {{"A/x.fcpevent-wal"}});
    clock->advance(5s);
    EXPECT_EQ(reports, (std::vector<Report>{{0, "A"}, {5200, "A"}, {5750, "A"}}));
}

TEST_F(WatcherTest, AFolderThatCannotBeWatchedIsTriedAgainAtTheNextWatch) {
    bool refuse = true;
    LibraryWatcher refusing([](const fs::path &) {},
                            {clock, clock->timers(),
                             [&](const fs::path &folder, FileSystemEventStream::Callback callback)
                                 -> std::unique_ptr<FileSystemEventStream> {
                                 if (refuse) {
                                     return nullptr;
                                 }
                                 return streams.factory()(folder, std::move(callback));
                             }});
    refusing.watch("A");
    EXPECT_FALSE(refusing.isWatching("A"));
    refuse = false;
    refusing.watch("A");
    EXPECT_TRUE(refusing.isWatching("A"));
}

// The real stream: each change is queued by the kernel as it is made, so one pass of the event
// loop hands it over.
TEST_F(WatcherTest, OnInotifyALogFileIsAChangeAndAMediaFileIsNot) {
    testing::ScratchFolder folder;
    const fs::path library = folder / "Show.fcpbundle";
    testing::writeFile(library / "Day 1/CurrentVersion.fcpevent", "db");
    LibraryWatcher real(
        [this](const fs::path &url) {
            reports.push_back({now(), url.string()});
        },
        {clock, clock->timers(), platform::InotifyEventStream::factory()});
    real.watch(library);
    ASSERT_TRUE(real.isWatching(library));

    testing::writeFile(library / "Day 1/CurrentVersion.fcpevent-wal", "log");
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, (std::vector<Report>{{0, library.string()}}));

    clock->advance(2s);
    testing::writeFile(library / "Day 1/Original Media/A001.mov", "media");
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), 1u);

    real.stopWatching(library);
    testing::writeFile(library / "Day 1/CurrentVersion.fcpevent-wal", "more");
    QCoreApplication::processEvents();
    clock->advance(2s);
    EXPECT_EQ(reports.size(), 1u);
}

// Media written, renders made and removed below a library: a change of no database asks nothing
// of the library's worker (no thread, no look at its files); a database's change is looked at
// there and reported.
TEST_F(WatcherTest, AChangeOfNoDatabaseAsksNothingOfTheLibrarysWorker) {
    std::vector<std::shared_ptr<platform::SerialWorker>> workers;
    LibraryWatcher working(
        [this](const fs::path &url) {
            reports.push_back({now(), url.string()});
        },
        {clock, clock->timers(), streams.factory(), {}, [&workers] {
             return workers.emplace_back(std::make_shared<platform::SerialWorker>());
         }});
    working.watch("A");
    ASSERT_EQ(workers.size(), 1u);
    const auto settle = [&workers] {
        workers.front()->waitUntilIdle();
        const int handedBack = platform::MainQueue::pending();
        platform::MainQueue::runPending();
        return handedBack;
    };
    settle();
    streams.deliver("A", {{"A/Day 1/Original Media/A001.mov"}, {"A/Render Files/0001.tmp"}});
    EXPECT_EQ(settle(), 0) << "files of no database were looked at";
    EXPECT_TRUE(reports.empty());
    streams.deliver("A", {{"A/Day 1/CurrentVersion.fcpevent-wal"}});
    EXPECT_EQ(settle(), 1);
    EXPECT_EQ(reports, (std::vector<Report>{{0, "A"}}));
}

// A drive can go or come without an event of the folders on it (unmounted lazily while a program
// holds one of its files, then mounted again): at each change of the mount table, each watched
// folder is looked at, and one that is gone, or another folder at its place, is taken as gone
// or as back.
TEST_F(WatcherTest, AMountChangeTellsAFolderThatWentOrCameWithoutAnEvent) {
    testing::ScratchFolder folder;
    const fs::path library = folder / "Show.fcpbundle";
    const fs::path aside = folder / "aside";
    fs::create_directories(library);
    FakeMountTable mounts;
    LibraryWatcher mounted(
        [this](const fs::path &) {
            reports.push_back({now(), "Show"});
        },
        {clock, clock->timers(), streams.factory(), mounts.factory()});
    mounted.watch(library);
    struct Step {
        const char *what;
        std::function<void()> change;
        bool reported;
        bool watching;
        int streamsOpened;
    };
    const Step steps[] = {
        {"another drive's change: the folder is the same", [] {}, false, true, 1},
        {"another folder at its place",
         [&] {
             fs::rename(library, aside);
             fs::create_directories(library);
         },
         true, true, 2},
        {"the folder gone", [&] { fs::remove_all(library); }, true, false, 2},
        {"the folder back: looked for at once", [&] { fs::rename(aside, library); }, true, true, 3},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        clock->advance(2s);
        reports.clear();
        step.change();
        mounts.change();
        EXPECT_EQ(reports.size(), step.reported ? 1u : 0u);
        EXPECT_EQ(mounted.isWatching(library), step.watching);
        EXPECT_EQ(streams.opened, step.streamsOpened);
    }
}

// A folder past the system's limits of file watching: its stream hears what it can, and the
// watcher looks at the stamps of its databases, logs and journals every 2 s (media folders
// left out), says so once, and reports a change it finds as one heard. A change the stream
// heard is not found again; a folder that went is looked for as any other.
TEST_F(WatcherTest, AFolderPastTheLimitsIsLookedAtEveryTwoSecondsAndSaysSoOnce) {
    testing::ScratchFolder folder;
    const fs::path library = folder / "Show.fcpbundle";
    const fs::path database = library / "Day 1/CurrentVersion.fcpevent";
    testing::writeFile(database, "db");
    streams.limitations[library] = "the system's limit of inotify watches is reached";
    std::vector<std::optional<std::string>> notes;
    LibraryWatcher polled(
        [this](const fs::path &) {
            reports.push_back({now(), "Show"});
        },
        {clock, clock->timers(), streams.factory()},
        [&](const fs::path &url, const std::optional<std::string> &note) {
            EXPECT_EQ(url, library);
            notes.push_back(note);
        });
    const int64_t from = now();
    polled.watch(library);
    const std::optional<std::string> note =
        "Changes are looked for every 2 s: the system's limit of inotify watches is reached";
    EXPECT_EQ(notes, std::vector<std::optional<std::string>>{note});

    struct Step {
        const char *what;
        std::function<void()> change;
        // When the change is reported, in milliseconds from the change; none when not.
        std::optional<int64_t> reportedAt;
    };
    const Step steps[] = {
        {"nothing changes", [] {}, std::nullopt},
        {"a log written", [&] { testing::writeFile(database.string() + "-wal", "log"); }, 1990},
        {"a database written, as long as it was", [&] { testing::writeFile(database, "DB"); },
         1990},
        {"a journal made", [&] { testing::writeFile(database.string() + "-journal", "j"); }, 1990},
        {"a journal removed", [&] { fs::remove(database.string() + "-journal"); }, 1990},
        {"a new event", [&] { testing::writeFile(library / "Day 2/CurrentVersion.fcpevent", ""); },
         1990},
        {"a media file, or a file of no database",
         [&] {
             testing::writeFile(library / "Day 1/Original Media/CurrentVersion.fcpevent", "");
             testing::writeFile(library / "Day 1/CurrentVersion.plist", "");
         },
         std::nullopt},
        {"a change the stream heard: reported then, and not again",
         [&] {
             testing::writeFile(database.string() + "-wal", "more log");
             streams.deliver(library, {{database.string() + "-wal"}});
         },
         0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Each change 10 ms after a look.
        clock->advance(std::chrono::milliseconds(2010 - (now() - from) % 2000));
        reports.clear();
        const int64_t changedAt = now();
        step.change();
        clock->advance(6s);
        for (Report &report : reports) {
            report.atMilliseconds -= changedAt;
        }
        const std::vector<Report> expected = step.reportedAt
                                                 ? std::vector<Report>{{*step.reportedAt, "Show"}}
                                                 : std::vector<Report>{};
        EXPECT_EQ(reports, expected);
    }
    EXPECT_EQ(notes.size(), 1u) << "said once";

    // Gone, found by a look; back past the limits still, and not said again.
    clock->advance(2s);
    reports.clear();
    fs::rename(library, folder / "aside");
    clock->advance(2s);
    EXPECT_FALSE(polled.isWatching(library));
    EXPECT_EQ(reports.size(), 1u);
    fs::rename(folder / "aside", library);
    clock->advance(1s);
    EXPECT_TRUE(polled.isWatching(library));
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(notes.size(), 1u);

    // The limit over (watches given back), the folder staying where it is: the next look
    // tries a stream again, which hears every change; the looks end, and that is said once.
    streams.limitations.clear();
    clock->advance(2s);
    EXPECT_TRUE(polled.isWatching(library));
    EXPECT_EQ(notes, (std::vector<std::optional<std::string>>{note, std::nullopt}));
    reports.clear();
    testing::writeFile(database.string() + "-wal", "log once more");
    clock->advance(10s);
    EXPECT_TRUE(reports.empty()) << "no longer looked at";
}

// The fault as a user meets it, on real drives: the library's drive unmounted lazily while a
// program holds a file of it (so no event comes), and another drive with the library, changed,
// mounted at its place. The library is reported, and a later save of it heard. Only root may
// mount: skipped for anyone else.
TEST_F(WatcherTest, OnARealDriveALibraryUnmountedLazilyAndMountedAgainIsReadAgain) {
    testing::ScratchFolder folder;
    const fs::path place = folder / "Drive";
    fs::create_directories(place);
    std::optional<platform::testing::TmpfsMount> drive(std::in_place, place);
    if (!drive->isMounted()) {
        GTEST_SKIP() << drive->refusal();
    }
    const fs::path library = place / "Show.fcpbundle";
    const fs::path database = library / "Day 1/CurrentVersion.fcpevent";
    testing::writeFile(database, "db");
    LibraryWatcher real(
        [this](const fs::path &) {
            reports.push_back({now(), "Show"});
        },
        {clock, clock->timers(), platform::InotifyEventStream::factory(),
         platform::MountInfoWatch::factory()});
    real.watch(library);
    ASSERT_TRUE(real.isWatching(library));
    clock->advance(2s);
    {
        std::ifstream held(database);
        drive.reset();
        platform::testing::TmpfsMount again(place);
        ASSERT_TRUE(again.isMounted());
        testing::writeFile(database, "db, changed");
        QCoreApplication::processEvents();
        EXPECT_EQ(reports.size(), 1u) << "the library on the drive mounted again";
        EXPECT_TRUE(real.isWatching(library));

        clock->advance(2s);
        testing::writeFile(database.string() + "-wal", "log");
        QCoreApplication::processEvents();
        EXPECT_EQ(reports.size(), 2u) << "a save of it heard";
    }
}

} // namespace
} // namespace tandrel
