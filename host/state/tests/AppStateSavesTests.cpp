// A served library saved by each way an editor saves: the state object on the real scanner,
// the real inotify stream where the events are what is tested, and a clock moved by hand.

#include "core/database/CollectionReads.h"
#include "core/database/FCPDatabaseConnection.h"
#include "core/database/LibraryScanner.h"
#include "core/snapshot/SnapshotWriter.h"
#include "core/support/JsonText.h"
#include "core/tests/LibraryFixture.h"
#include "core/tests/LogCapture.h"
#include "core/tests/ScopedEnvironmentVariable.h"
#include "core/tests/WriterProcess.h"
#include "host/query/tests/QueryFixture.h"
#include "host/state/AppState.h"
#include "host/state/tests/FakeStreams.h"
#include "platform/runtime/InotifyEventStream.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/ManualClock.h"
#include "samples/EditorSaves.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>

#include <QVariantMap>

#include <algorithm>
#include <exception>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <thread>
#include <variant>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::MainQueue;
using sample::EditorSaves;

constexpr const char *firstName = "Shot 1";
constexpr const char *newName = "Shot 1 (retake)";

// "Show": timelines "Alpha" (2 clips) and "Beta" (4 clips), Beta's first clip named `name`.
sample::LibraryDescription show(const std::string &name) {
    sample::LibraryDescription library =
        testing::describedLibrary("Show", {{"Alpha", 2}, {"Beta", 4}});
    library.events.at(0).timelines.at(1).spine.at(0).name = name;
    return library;
}

class LibrarySaves : public ::testing::Test {
protected:
    void SetUp() override { freshLibrary(folder.path()); }

    // The library written anew into `parent`, with its saved version beside it.
    void freshLibrary(const fs::path &parent) {
        fs::create_directories(parent);
        library = sample::SampleLibraryWriter::write(show(firstName), parent);
        database = library / "Day 1/CurrentVersion.fcpevent";
        saved = parent / "saved.fcpevent";
        sample::SampleLibraryWriter::writeEvent(show(newName).events.at(0), saved, {});
        changes = EditorSaves::changedRows(database, saved);
        ASSERT_FALSE(changes.empty());
    }

    AppState::Services services(platform::FileSystemEventStream::Factory events) {
        return {
            .userDefaults = defaults,
            .clock = clock,
            .timers = clock->timers(),
            .fileSystemEvents = std::move(events),
            .scanLibrary =
                [this](const fs::path &url) {
                    ++scans;
                    if (duringScan) {
                        duringScan(url);
                    }
                    return LibraryScanner::scanSettled(url);
                },
            .bundledPresetsFolder = presetFiles.path(),
            .writeSnapshot =
                [this](const TandrelSnapshot &snapshot) {
                    ++writes;
                    SnapshotWriter::write(snapshot);
                },
            .clearSnapshot =
                [this] {
                    ++clears;
                    SnapshotWriter::clear();
                },
            .servedTimelineID = &SnapshotWriter::servedTimelineID,
            .publishPresets = nullptr,
            .checkPluginUpdate = nullptr,
            .validation = nullptr,
            .observeExtension = nullptr,
        };
    }

    // Started on the library, serving Beta, with the library "Other" (timeline "Reel") in
    // `parent` watched too.
    AppState &servingBesideOther(const fs::path &parent) {
        const fs::path other = sample::SampleLibraryWriter::write(
            testing::describedLibrary("Other", {{"Reel", 3}}), parent);
        AppState &first = state(platform::InotifyEventStream::factory());
        first.addLibrary(other);
        run(100ms);
        EXPECT_EQ(first.activeTimelineID(), beta);
        EXPECT_EQ(storedChoice(), beta);
        return first;
    }

    // The state object of a later run, started, none of its tasks run yet.
    AppState &restarted(platform::FileSystemEventStream::Factory events) {
        state_.reset();
        state_ = std::make_unique<AppState>(services(std::move(events)));
        state_->start();
        return *state_;
    }

    // Started on the library, serving Beta.
    AppState &state(platform::FileSystemEventStream::Factory events) {
        state_.reset();
        state_ = std::make_unique<AppState>(services(std::move(events)));
        state_->start();
        state_->addLibrary(library);
        MainQueue::runPending();
        for (const TimelineChoice &timeline : state_->availableTimelines()) {
            if (timeline.name == "Beta") {
                state_->setActiveTimeline(timeline.id);
                beta = timeline.id;
            }
        }
        EXPECT_EQ(servedClipName(), firstName);
        scans = writes = clears = 0;
        return *state_;
    }

    // Lets the host run for `span` of the clock, handing it the file system's events as they
    // come, in steps of 10 ms.
    void run(std::chrono::milliseconds span) {
        for (auto passed = 0ms; passed < span; passed += 10ms) {
            QCoreApplication::processEvents();
            MainQueue::runPending();
            clock->advance(10ms);
        }
        QCoreApplication::processEvents();
        MainQueue::runPending();
    }

    // A save whose `early` part is read first, serving what was there, and whose `rest` is
    // read once its writes settle, within the debounce interval of the first reload.
    void readsTheRestOnceItSettles(const std::function<void()> &early,
                                   const std::function<void()> &rest) {
        state(streams.factory());
        early();
        run(100ms);
        EXPECT_EQ(servedClipName(), firstName);
        rest();
        streams.deliver(library, {{database}});
        run(100ms);
        EXPECT_EQ(servedClipName(), newName);
        EXPECT_EQ(scans, 2);
        EXPECT_EQ(writes, 1);
    }
    fs::path snapshotFile() const { return data.path() / "Tandrel/current.json"; }
    // The snapshot file's bytes; nothing when there is no file.
    std::optional<std::string> snapshotBytes() const {
        std::ifstream in(snapshotFile(), std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    TandrelSnapshot servedSnapshot() const {
        return parseJsonText(snapshotBytes().value_or("")).get<TandrelSnapshot>();
    }
    // The timeline chosen, as the settings keep it for the next run.
    std::string storedChoice() const {
        return defaults->dictionary(AppState::activeTimelineKey)
            .value_or(QVariantMap())
            .value(QStringLiteral("timelineID"))
            .toString()
            .toStdString();
    }

    // The name of the first clip in the snapshot file; "" when there is no file.
    std::string servedClipName() const {
        std::ifstream in(data.path() / "Tandrel/current.json");
        if (!in) {
            return "";
        }
        const auto snapshot = parseJsonText(std::string(std::istreambuf_iterator<char>(in), {}))
                                  .get<TandrelSnapshot>();
        return snapshot.entries.empty() ? "(no entries)"
                                        : snapshot.entries.front().metadata.sourceClipName;
    }

    testing::ScratchFolder folder;
    testing::ScratchFolder data;
    testing::ScratchFolder presetFiles;
    testing::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", data.path().string()};
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    // Events handed over by hand, for the tests that say when each comes; they outlive the
    // state object whose watcher holds them.
    testing::FakeStreams streams;
    std::shared_ptr<platform::MemoryKeyValueStore> defaults =
        std::make_shared<platform::MemoryKeyValueStore>();
    fs::path library;
    fs::path database;
    fs::path saved;
    std::vector<EditorSaves::RowChange> changes;
    std::string beta;
    int scans = 0;
    int writes = 0;
    int clears = 0;
    // Runs at the start of every scan, on the main thread.
    std::function<void(const fs::path &)> duringScan;
    std::unique_ptr<AppState> state_;
};

// Reading a database in write-ahead-log mode opens its log for writing; closing it is no
// change, so the reload that follows a commit causes no other.
TEST_F(LibrarySaves, ALogHeldOpenByTheEditorForTenSecondsGivesOneReload) {
    AppState &host = state(platform::InotifyEventStream::factory());
    EditorSaves::LoggingWriter editor(database);
    editor.commit(changes);
    run(10s);
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(servedClipName(), newName);
    EXPECT_EQ(host.activeTimelineID(), beta);
}

// A copy over the database empties it and writes it anew: read in between, it holds no
// timeline, which is no reason to stop serving one; nor is it when another library's load
// rebuilds the readers of every library meanwhile.
TEST_F(LibrarySaves, ACopyOverTheDatabaseKeepsTheServedTimelineAndEndsOnTheNewContent) {
    AppState &host = state(platform::InotifyEventStream::factory());
    const fs::path other = sample::SampleLibraryWriter::write(
        testing::describedLibrary("Other", {{"Reel", 3}}), folder.path());
    const std::string before = servedClipName() + " " + beta;
    std::vector<std::string> seenDuringTheCopy;
    EditorSaves::rewriteInPlace(
        database, saved,
        [&](int64_t written) {
            if (written == 4096 || written == 8192) {
                if (written == 8192) {
                    host.addLibrary(other);
                }
                run(20ms); // the host reads the half-written file
                seenDuringTheCopy.push_back(servedClipName() + " " +
                                            host.activeTimelineID().value_or("none"));
            }
        },
        4096);
    EXPECT_EQ(seenDuringTheCopy, (std::vector<std::string>{before, before}));
    EXPECT_GE(scans, 1);
    run(2s);
    EXPECT_EQ(servedClipName(), newName);
    EXPECT_EQ(host.activeTimelineID(), beta);
    EXPECT_EQ(host.statusMessage(), "Serving 'Beta' (3 timelines)");
    EXPECT_EQ(clears, 0);
    EXPECT_EQ(writes, 1);
}

// A save may begin between the reload of the readers (here for another library's load) and
// the resolution of the served timeline: the timeline then cannot be resolved, and keeps the
// snapshot it has until the save is over.
TEST_F(LibrarySaves, ACopyThatBeginsWhileTheHostReloadsKeepsTheSnapshot) {
    AppState &host = state(platform::InotifyEventStream::factory());
    const fs::path other = sample::SampleLibraryWriter::write(
        testing::describedLibrary("Other", {{"Reel", 3}}), folder.path());
    std::optional<std::thread> copy;
    std::promise<void> resume;
    std::promise<void> halfWritten;
    const QMetaObject::Connection once =
        QObject::connect(&host, &AppState::availableTimelinesChanged, [&] {
            if (copy) {
                return;
            }
            copy.emplace([&, resumed = resume.get_future().share()] {
                EditorSaves::rewriteInPlace(
                    database, saved,
                    [&](int64_t written) {
                        if (written == 4096) {
                            halfWritten.set_value();
                            resumed.wait();
                        }
                    },
                    4096);
            });
            halfWritten.get_future().wait();
        });
    host.addLibrary(other);
    run(20ms);
    EXPECT_TRUE(copy.has_value());
    EXPECT_EQ(servedClipName(), firstName);
    EXPECT_EQ(host.activeTimelineID(), beta);
    resume.set_value();
    copy->join();
    run(2s);
    EXPECT_EQ(servedClipName(), newName);
    EXPECT_EQ(clears, 0);
}

// A restart while the served library is being copied over: its first reads hold no timeline,
// and the timeline served before waits for a read of the whole, its snapshot served as the
// last run left it meanwhile.
TEST_F(LibrarySaves, ARestartInTheMiddleOfACopyServesTheTimelineServedBefore) {
    state(platform::InotifyEventStream::factory());
    const std::optional<std::string> found = snapshotBytes();
    ASSERT_TRUE(found);
    state_.reset();
    std::vector<std::string> seenDuringTheCopy;
    EditorSaves::rewriteInPlace(
        database, saved,
        [&](int64_t written) {
            if (written == 4096) {
                restarted(platform::InotifyEventStream::factory());
            }
            if (written % 4096 == 0 && state_) {
                run(20ms);
                seenDuringTheCopy.push_back(
                    state_->activeTimelineID().value_or("none") +
                    (snapshotBytes() == found ? "" : " (snapshot changed)"));
            }
        },
        4096);
    ASSERT_FALSE(seenDuringTheCopy.empty());
    EXPECT_EQ(seenDuringTheCopy, std::vector<std::string>(seenDuringTheCopy.size(), beta));
    run(2s);
    EXPECT_EQ(state_->activeTimelineID(), beta);
    EXPECT_EQ(servedClipName(), newName);
    EXPECT_EQ(clears, 0);
}

// A commit through a rollback journal reaches the watcher in two batches here: the database's
// pages, then the journal's removal, a moment later and so reported a second later. The second
// reload finds what the first one wrote.
TEST_F(LibrarySaves, AnInPlaceCommitWritesTheSnapshotOnce) {
    state(streams.factory());
    EditorSaves::commitThroughJournal(database, changes);
    streams.deliver(library, {{database}});
    run(200ms);
    streams.deliver(library, {{database.string() + "-journal"}});
    run(2s);
    EXPECT_EQ(scans, 2);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(servedClipName(), newName);
}

// A save may show itself before its content can be read: a journal filled before the
// database is written, a log's frames before its index. The reload then serves what was
// there, and the save's rest, coming within the debounce interval, is read once it settles,
// not a second after the first reload.
TEST_F(LibrarySaves, TheRestOfASaveThatShowedItselfEarlyIsReadOnceItSettles) {
    readsTheRestOnceItSettles([&] { streams.deliver(library, {{database.string() + "-journal"}}); },
                              [&] { EditorSaves::commitThroughJournal(database, changes); });
}

// A save that removes the database and then writes the new one, read between the two: the
// new version is read once its writes settle, not a debounce interval later.
TEST_F(LibrarySaves, ASaveReadBetweenRemovingTheDatabaseAndWritingItIsReadOnceItSettles) {
    readsTheRestOnceItSettles(
        [&] {
            fs::remove(database);
            streams.deliver(library, {{database}});
        },
        [&] { fs::copy_file(saved, database); });
}

// Each way a save, a disk or a user can take the served timeline away for a moment, or for
// good and back. While the choice is held and its timeline may come back, the snapshot stays
// served as it was (for a moment), or is removed once the loss is believed and served again,
// unchosen anew, once the timeline is back; a save after it reaches the snapshot.
TEST_F(LibrarySaves, TheChosenTimelineOutlivesWhatTheDiskDoesAndIsServedAgain) {
    struct Step {
        const char *what;
        std::function<void()> act;
        std::chrono::milliseconds run;
        // The first clip served then ("" when nothing is), and whether Beta is active.
        std::string served;
        bool betaActive = true;
    };
    struct Case {
        const char *what;
        bool fakeStreams = false;
        std::function<std::vector<Step>()> steps;
        int clears = 0;
        // Before the host starts.
        std::function<void()> prepare = {};
    };
    std::function<void()> indexNow;
    std::unique_ptr<EditorSaves::LoggingWriter> writer;
    const fs::path aside = folder / "aside";
    // The library as it was, put back after it went.
    const auto putBack = [&] {
        fs::remove_all(library);
        fs::copy(aside, library, fs::copy_options::recursive);
    };
    // A library whose "Day 1" holds Alpha alone.
    const fs::path withoutBeta = folder / "without-beta.fcpevent";
    sample::SampleLibraryWriter::writeEvent(
        testing::describedLibrary("Show", {{"Alpha", 2}}).events.at(0), withoutBeta, {});
    std::vector<std::string> seenWhileSaving;
    // The removal of a file before its new one is written may take a while (a tool that
    // removes first, then fetches what it writes): 300 ms.
    const auto watchWhileSaving = [&](int64_t written) {
        run(written == 0 ? 300ms : 20ms);
        seenWhileSaving.push_back(servedClipName() +
                                  (state_->activeTimelineID() == beta ? "" : " (inactive)"));
    };
    const Case cases[] = {
        // The log's commit frame is the commit: it is read at its event, whatever the index.
        {"a log's commit whose index is updated after its event, which raises none", true,
         [&] {
             return std::vector<Step>{
                 {"the frames written",
                  [&] {
                      writer = std::make_unique<EditorSaves::LoggingWriter>(database);
                      indexNow = writer->commitIndexedLate(changes);
                      streams.deliver(library, {{database.string() + "-wal"}});
                  },
                  100ms, newName},
                 {"the index updated", [&] { indexNow(); }, 1s, newName},
             };
         }},
        {"the database removed, then written anew in pieces", false,
         [&] {
             return std::vector<Step>{
                 {"saved",
                  [&] { EditorSaves::removeAndWrite(database, saved, watchWhileSaving, 8192); }, 2s,
                  newName},
             };
         }},
        {"written over from its start in pieces, its old rest cut off last", false,
         [&] {
             return std::vector<Step>{
                 {"saved smaller",
                  [&] { EditorSaves::overwriteInPlace(database, saved, watchWhileSaving, 8192); },
                  2s, newName},
             };
         },
         0,
         // Saved with smaller pages, as a compacting save may: between the pieces the new
         // pages lie among old ones of another size, which read as nothing whole.
         [&] {
             sqlite3 *db = nullptr;
             ASSERT_EQ(sqlite3_open(saved.c_str(), &db), SQLITE_OK);
             ASSERT_EQ(
                 sqlite3_exec(db, "PRAGMA page_size=1024; VACUUM;", nullptr, nullptr, nullptr),
                 SQLITE_OK);
             sqlite3_close(db);
             ASSERT_LT(fs::file_size(saved), fs::file_size(database));
         }},
        {"the library removed and put back at once", false,
         [&] {
             return std::vector<Step>{
                 {"removed", [&] { fs::remove_all(library); }, 300ms, firstName},
                 {"put back", putBack, 6s, firstName},
                 {"saved", [&] { EditorSaves::renameInto(database, saved); }, 2s, newName},
             };
         }},
        // Its drive unmounted, say: what it had stays, and so does the snapshot served from it.
        {"the library moved away for longer than a save, and back", false,
         [&] {
             return std::vector<Step>{
                 {"moved away", [&] { fs::rename(library, folder / "moved"); }, 3s, firstName},
                 {"back", [&] { fs::rename(folder / "moved", library); }, 2s, firstName},
                 {"saved", [&] { EditorSaves::renameInto(database, saved); }, 2s, newName},
             };
         }},
        {"the timeline gone from its database, and back", false,
         [&] {
             return std::vector<Step>{
                 {"gone", [&] { EditorSaves::renameInto(database, withoutBeta); }, 2s, "", false},
                 {"back",
                  [&] {
                      EditorSaves::renameInto(database, aside / "Day 1/CurrentVersion.fcpevent");
                  },
                  2s, firstName},
                 {"saved", [&] { EditorSaves::renameInto(database, saved); }, 2s, newName},
             };
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        freshLibrary(folder / c.what);
        fs::remove_all(aside);
        fs::copy(library, aside, fs::copy_options::recursive);
        if (c.prepare) {
            c.prepare();
        }
        defaults = std::make_shared<platform::MemoryKeyValueStore>(); // no earlier case's
        AppState &host =
            state(c.fakeStreams ? streams.factory() : platform::InotifyEventStream::factory());
        seenWhileSaving.clear();
        for (const Step &step : c.steps()) {
            SCOPED_TRACE(step.what);
            step.act();
            run(step.run);
            EXPECT_EQ(servedClipName(), step.served);
            EXPECT_EQ(host.activeTimelineID() == beta, step.betaActive);
        }
        for (const std::string &seen : seenWhileSaving) {
            EXPECT_EQ(seen, firstName) << "served while saving";
        }
        EXPECT_EQ(clears, c.clears);
        EXPECT_EQ(host.statusMessage(), "Serving 'Beta' (2 timelines)");
        writer.reset();
    }
}

// Every state a writer, a copy or a disk can leave one event database in: none freezes the
// library. Within 3 s of the last write the database serves what SQLite's own reader would read
// (or shows why it cannot be read), and meanwhile a save of the library's other event is
// served within a second, as always; a restart finds the same.
TEST_F(LibrarySaves, NoStateOfOneDatabaseFreezesItsLibraryAndEachEndsAsItReads) {
    const testing::ScopedEnvironmentVariable cache("XDG_CACHE_HOME", (folder / "cache").string());
    const auto gamma = [](const std::string &timeline) {
        return testing::describedLibrary("Show", {{timeline, 1}}).events.at(0);
    };
    const fs::path renamedGamma = folder / "gamma-renamed.fcpevent";
    sample::SampleLibraryWriter::writeEvent(gamma("Gamma 2"), renamedGamma, {});
    std::unique_ptr<testing::WriterProcess> writer;
    fs::path other;
    const auto toMode = [&](const char *mode) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, (std::string("PRAGMA journal_mode=") + mode).c_str(), nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    };
    const auto leftAlone = [&] {
        fs::last_write_time(other, fs::file_time_type::clock::now() - 3s);
    };
    struct Case {
        const char *what;
        std::function<void()> leave;
        // Gamma's name once the state is read; none when the event cannot be read.
        std::string served;
        bool unreadable = false;
    };
    const Case cases[] = {
        {"a log's transaction spilled and rolled back, its writer still there",
         [&] {
             toMode("WAL");
             writer = std::make_unique<testing::WriterProcess>(other, [&](sqlite3 *db) {
                 testing::bigTransaction(db, EditorSaves::changedRows(other, renamedGamma));
                 testing::runSql(db, "ROLLBACK");
             });
         },
         "Gamma"},
        {"a writer killed in the middle of a log's transaction",
         [&] {
             toMode("WAL");
             writer = std::make_unique<testing::WriterProcess>(other, [&](sqlite3 *db) {
                 testing::bigTransaction(db, EditorSaves::changedRows(other, renamedGamma));
             });
             writer->die();
         },
         "Gamma"},
        {"a writer killed in the middle of a journal's transaction (a hot journal)",
         [&] {
             writer = std::make_unique<testing::WriterProcess>(other, [&](sqlite3 *db) {
                 testing::bigTransaction(db, EditorSaves::changedRows(other, renamedGamma));
             });
             writer->die();
         },
         "Gamma"},
        {"a log with a commit and no index beside it",
         [&] {
             toMode("WAL");
             writer = std::make_unique<testing::WriterProcess>(other, [&](sqlite3 *db) {
                 testing::runSql(db, "PRAGMA wal_autocheckpoint=0; BEGIN");
                 EditorSaves::applyRows(db, EditorSaves::changedRows(other, renamedGamma));
             });
             writer->commit();
             fs::remove(other.string() + "-shm");
         },
         "Gamma 2"},
        {"kept in whole chunks, longer than its header says",
         [&] { std::ofstream(other, std::ios::app) << std::string(65536, '\0'); }, "Gamma"},
        {"written over in place and left with its old rest",
         [&] {
             std::ofstream(other, std::ios::app) << std::string(8192, 'x');
             run(300ms);
             leftAlone();
         },
         "Gamma"},
        {"cut short for good",
         [&] {
             fs::resize_file(other, 4096);
             run(300ms);
             leftAlone();
         },
         "", true},
        {"a named pipe in place of its journal",
         [&] { ASSERT_EQ(::mkfifo((other.string() + "-journal").c_str(), 0600), 0); }, "Gamma"},
    };
    const auto gammaName = [&](const AppState &host) -> std::optional<std::string> {
        for (const TimelineChoice &timeline : host.availableTimelines()) {
            if (timeline.eventName == "Day 2") {
                return timeline.name;
            }
        }
        return std::nullopt;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        freshLibrary(folder / c.what);
        other = library / "Day 2/CurrentVersion.fcpevent";
        fs::create_directories(other.parent_path());
        sample::SampleLibraryWriter::writeEvent(gamma("Gamma"), other, {});
        defaults = std::make_shared<platform::MemoryKeyValueStore>();
        AppState &host = state(platform::InotifyEventStream::factory());
        ASSERT_EQ(gammaName(host), "Gamma");

        c.leave();
        EditorSaves::renameInto(database, saved);
        run(1s);
        EXPECT_EQ(servedClipName(), newName) << "the other event's save, within a second";
        run(2s);
        const auto shown = [&](const AppState &state) {
            const std::vector<std::string> unreadable =
                state.watchedLibraries().at(0).unreadableDatabases;
            if (c.unreadable) {
                ASSERT_EQ(unreadable.size(), 1u);
                EXPECT_TRUE(unreadable[0].starts_with("Day 2: ")) << unreadable[0];
                EXPECT_NE(unreadable[0].find("is cut short: 4096 of "), std::string::npos)
                    << unreadable[0];
                EXPECT_EQ(gammaName(state), std::nullopt);
            } else {
                EXPECT_TRUE(unreadable.empty());
                EXPECT_EQ(gammaName(state), c.served);
            }
        };
        shown(host);
        EXPECT_EQ(host.statusMessage(),
                  c.unreadable ? "Serving 'Beta' (2 timelines)" : "Serving 'Beta' (3 timelines)");

        // A restart finds the library as it reads.
        state_ = std::make_unique<AppState>(services(platform::InotifyEventStream::factory()));
        state_->start();
        run(3s);
        shown(*state_);
        EXPECT_EQ(servedClipName(), newName);
        state_.reset();
        writer.reset();
    }
}

// One event database that cannot be read holds up only what is judged of it: while the editor
// saves the library's other event every half second, each save is served within a second of
// its write, and the unreadable database, left alone meanwhile, shows on its library's row. A
// named pipe at a log cannot be SQLite's: it is passed over and its database read as it is.
TEST_F(LibrarySaves, OneUnreadableDatabaseDelaysNoSaveOfTheLibrarysOtherEvents) {
    struct Case {
        const char *what;
        bool unreadable;
        std::function<void(const fs::path &)> leave;
    };
    const Case cases[] = {
        {"cut short for good", true, [](const fs::path &other) { fs::resize_file(other, 4096); }},
        {"a named pipe at its log", false,
         [](const fs::path &other) {
             sqlite3 *db = nullptr;
             ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
             testing::runSql(db, "PRAGMA journal_mode=WAL");
             sqlite3_close(db);
             ASSERT_EQ(::mkfifo((other.string() + "-wal").c_str(), 0600), 0);
         }},
        {"garbage", true,
         [](const fs::path &other) { testing::writeFile(other, std::string(4096, 'x')); }},
    };
    // "Day 1" holding Alpha alone.
    const fs::path withoutBeta = folder / "without-beta.fcpevent";
    sample::SampleLibraryWriter::writeEvent(
        testing::describedLibrary("Show", {{"Alpha", 2}}).events.at(0), withoutBeta, {});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        freshLibrary(folder / c.what);
        const fs::path original = folder / c.what / "original.fcpevent";
        fs::copy_file(database, original);
        const fs::path other = library / "Day 2/CurrentVersion.fcpevent";
        fs::create_directories(other.parent_path());
        sample::SampleLibraryWriter::writeEvent(
            testing::describedLibrary("Show", {{"Gamma", 1}}).events.at(0), other, {});
        defaults = std::make_shared<platform::MemoryKeyValueStore>();
        AppState &host = state(platform::InotifyEventStream::factory());
        c.leave(other);
        fs::last_write_time(other, fs::file_time_type::clock::now() - 3s);

        std::vector<std::chrono::milliseconds> shownAfter;
        for (int save = 0; save < 20; ++save) {
            const bool renamed = save % 2 == 0;
            EditorSaves::renameInto(database, renamed ? saved : original);
            auto waited = 0ms;
            while (servedClipName() != (renamed ? newName : firstName) && waited < 2s) {
                run(10ms);
                waited += 10ms;
            }
            shownAfter.push_back(waited);
            run(500ms - std::min(waited, 500ms));
        }
        for (size_t save = 0; save < shownAfter.size(); ++save) {
            EXPECT_LE(shownAfter[save], 1s) << "save " << save;
        }
        EXPECT_EQ(host.activeTimelineID(), beta);
        const std::vector<std::string> unreadable =
            host.watchedLibraries().at(0).unreadableDatabases;
        if (c.unreadable) {
            ASSERT_EQ(unreadable.size(), 1u);
            EXPECT_TRUE(unreadable[0].starts_with("Day 2: ")) << unreadable[0];
        } else {
            EXPECT_TRUE(unreadable.empty()) << unreadable.at(0);
        }
        EXPECT_EQ(clears, 0);
        state_.reset();
    }
}

// The served timeline's database that cannot be read for good (a copy that failed, garbage)
// was not read without the timeline: its last snapshot stays served, as it was, and its row
// says why; read again once it reads, it is served from it again.
TEST_F(LibrarySaves, TheServedTimelinesDatabaseThatCannotBeReadKeepsItsSnapshotServed) {
    AppState &host = state(platform::InotifyEventStream::factory());
    const std::optional<std::string> served = snapshotBytes();
    const std::string whole = [&] {
        std::ifstream in(database, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    testing::writeFile(database, std::string(8192, 'x'));
    run(5s);
    ASSERT_EQ(host.watchedLibraries().at(0).unreadableDatabases.size(), 1u);
    EXPECT_EQ(host.activeTimelineID(), beta);
    EXPECT_EQ(snapshotBytes(), served);
    EXPECT_EQ(host.statusMessage(), "Serving 'Beta' (2 timelines)");

    testing::writeFile(database, whole);
    EditorSaves::renameInto(database, saved);
    run(1s);
    EXPECT_TRUE(host.watchedLibraries().at(0).unreadableDatabases.empty());
    EXPECT_EQ(servedClipName(), newName);
    EXPECT_EQ(clears, 0);
}

// A page of the served timeline's database damaged in place (the database opens; its reading
// fails part way, "database disk image is malformed"): no snapshot is made of what could be
// read, the last one stays served as it was, and why is said once in the log, however often the
// database is read again meanwhile. The next save of the database is served.
TEST_F(LibrarySaves, ADamagedPageKeepsTheLastSnapshotServedAndSaysWhyOnce) {
    AppState &host = state(platform::InotifyEventStream::factory());
    const std::optional<std::string> served = snapshotBytes();
    testing::LogCapture log("com.ostrevale.tandrel.host", "libraries");
    {
        std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096);
        const std::string damage(4096, '\xff');
        file.write(damage.data(), static_cast<std::streamsize>(damage.size()));
    }
    run(8s);
    EXPECT_EQ(snapshotBytes(), served);
    EXPECT_EQ(host.activeTimelineID(), beta);
    EXPECT_EQ(clears, 0);
    const std::string said = log.text();
    const std::string reason = "Not read whole, read again later: " + database.string();
    const size_t first = said.find(reason);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_NE(said.find("malformed", first), std::string::npos) << said;
    EXPECT_EQ(said.find(reason, first + 1), std::string::npos) << "said more than once:\n" << said;

    EditorSaves::renameInto(database, saved);
    run(1s);
    EXPECT_EQ(servedClipName(), newName);
}

// A restart finds the snapshot of the timeline served before; its library is read after
// another one, and slowly. The file stays as the last run left it, byte for byte, until the
// chosen timeline's library has been read (also while the library is being read, and after a
// preset edit made meanwhile), and is then written with what changed. Only a file the host can
// vouch for as the chosen timeline's is kept: another timeline's would have the plug-in draw
// the wrong clips.
TEST_F(LibrarySaves, ARestartKeepsTheChosenTimelinesSnapshotUntilItsLibraryIsRead) {
    // Restored, and read, before Show.
    AppState &first = servingBesideOther(folder / "Archive");
    const std::string served = snapshotBytes().value();
    const TandrelSnapshot servedBefore = servedSnapshot();
    std::string alpha;
    for (const TimelineChoice &timeline : first.availableTimelines()) {
        alpha = timeline.name == "Alpha" ? timeline.id : alpha;
    }
    ASSERT_FALSE(alpha.empty());

    struct Case {
        const char *what;
        // What the restart finds.
        std::function<std::string()> found;
        bool kept;
    };
    const Case cases[] = {
        {"the chosen timeline's", [&] { return served; }, true},
        {"another timeline's",
         [&] {
             TandrelSnapshot snapshot = servedBefore;
             snapshot.timelineID = alpha;
             return encodeJsonText(Json(snapshot));
         },
         false},
        {"cut short", [&] { return served.substr(0, served.size() / 2); }, false},
        {"of another form", [&] { return "{\"timelineID\": \"" + beta + "\"}"; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string found = c.found();
        testing::writeFile(snapshotFile(), found);
        fs::permissions(snapshotFile(), fs::perms::owner_read | fs::perms::owner_write);
        writes = clears = 0;
        // Read slowly: the plug-in keeps reading the file meanwhile.
        std::vector<std::string> seenWhileRead;
        duringScan = [&](const fs::path &url) {
            if (url == library) {
                seenWhileRead.push_back(snapshotBytes() == found ? "kept"
                                        : snapshotBytes()        ? "changed"
                                                                 : "removed");
            }
        };
        AppState &host = restarted(platform::InotifyEventStream::factory());
        EXPECT_EQ(snapshotBytes(), c.kept ? std::optional(found) : std::nullopt);
        EXPECT_EQ(host.activeTimelineID(), beta);
        EXPECT_FALSE(host.snapshotWritten());
        EXPECT_EQ(host.statusMessage(), "Waiting for library 'Show' to serve the chosen timeline");
        // A preset edit while the choice waits reaches the snapshot once it is served.
        const DisplayConfig edited = host.presets().at(2);
        host.setActivePresetID(edited.id);
        EXPECT_EQ(snapshotBytes(), c.kept ? std::optional(found) : std::nullopt);

        run(100ms);
        EXPECT_EQ(seenWhileRead.at(0), c.kept ? "kept" : "removed");
        EXPECT_EQ(host.activeTimelineID(), beta);
        EXPECT_EQ(servedClipName(), firstName);
        EXPECT_EQ(servedSnapshot().displayConfig, edited);
        EXPECT_EQ(servedSnapshot().timelineID, beta);
        EXPECT_EQ(writes, 1);
        if (c.kept) {
            EXPECT_EQ(clears, 0);
        }
        EXPECT_EQ(host.statusMessage(), "Serving 'Beta' (3 timelines)");
        duringScan = nullptr;
        host.setActivePresetID(servedBefore.displayConfig.id);
    }
}

// A restart while the library of the chosen timeline is not there (a drive mounted later)
// serves no other library's lone timeline in its place, nor stores one as the choice: the
// library has its row, the status line says that the choice waits for it, and the snapshot
// the last run left stays. Once the library is there, it is read and the choice served.
TEST_F(LibrarySaves, ARestartWithoutTheChosenLibraryWaitsForItAndServesTheChoice) {
    servingBesideOther(folder / "others");
    const std::optional<std::string> found = snapshotBytes();
    ASSERT_TRUE(found);

    const fs::path away = folder / "unmounted";
    state_.reset();
    fs::rename(library, away);
    AppState &host = restarted(platform::InotifyEventStream::factory());
    run(3s);
    EXPECT_EQ(host.availableTimelines().size(), 1u) << "Other's Reel alone";
    EXPECT_EQ(host.activeTimelineID(), beta);
    EXPECT_EQ(snapshotBytes(), found);
    EXPECT_EQ(storedChoice(), beta);
    EXPECT_EQ(host.statusMessage(), "Waiting for library 'Show' to serve the chosen timeline");
    ASSERT_EQ(host.watchedLibraries().size(), 2u);
    const WatchedLibrary missing = host.watchedLibraries().at(0);
    EXPECT_EQ(missing.url, library);
    EXPECT_FALSE(missing.isLoaded);
    EXPECT_EQ(missing.errorMessage, "Cannot be found at " + library.string() +
                                        " (a drive not mounted?): it is loaded once it is there");

    fs::rename(away, library);
    run(6s);
    EXPECT_EQ(host.activeTimelineID(), beta);
    EXPECT_NE(snapshotBytes(), found);
    EXPECT_EQ(servedClipName(), firstName);
    EXPECT_EQ(host.statusMessage(), "Serving 'Beta' (3 timelines)");
    EXPECT_EQ(storedChoice(), beta);
    EXPECT_TRUE(host.watchedLibraries().at(0).isLoaded);
    EXPECT_EQ(host.watchedLibraries().at(0).errorMessage, std::nullopt);
    EXPECT_EQ(clears, 0);
}

// A served library whose folder goes (its drive unmounted, moved away) says so on its row and
// in the status line, and keeps what it had: its events, the choice, the snapshot served from
// it and the timeline's start timecode; no other timeline is offered in the choice's place. A
// start timecode typed meanwhile is not taken for the project's: the library's own is served
// once it is back, and the row is as before.
TEST_F(LibrarySaves, AServedLibraryWhoseFolderGoesSaysSoAndKeepsWhatItHad) {
    AppState &host = servingBesideOther(folder / "others");
    const std::optional<std::string> served = snapshotBytes();
    const std::optional<std::string> startTimecode = host.detectedProjectStartTimecode();
    ASSERT_EQ(startTimecode, "01:00:00:00");
    const std::vector<WatchedEvent> events = host.watchedLibraries().at(0).events;

    fs::rename(library, folder / "unmounted");
    run(3s);
    const WatchedLibrary gone = host.watchedLibraries().at(0);
    EXPECT_TRUE(gone.isMissing);
    EXPECT_EQ(gone.errorMessage, "Cannot be found at " + library.string() +
                                     " (a drive not mounted?): it is loaded once it is there");
    EXPECT_EQ(gone.events, events);
    EXPECT_EQ(host.activeTimelineID(), beta);
    EXPECT_TRUE(host.chosenTimelineAwaitsLibrary());
    EXPECT_EQ(host.statusMessage(), "Waiting for library 'Show' to serve the chosen timeline");
    // The snapshot it had stays on disk, but nothing shows the timeline served in green
    // beside that line: not the status bar's dot, not the tray's "Active:" line.
    EXPECT_TRUE(host.snapshotWritten());
    EXPECT_FALSE(host.servesChosenTimeline());
    EXPECT_EQ(snapshotBytes(), served);
    EXPECT_EQ(host.detectedProjectStartTimecode(), startTimecode);
    host.setProjectStartTimecode("00:59:00:00");
    EXPECT_EQ(host.projectStartTimecode(), "");

    fs::rename(folder / "unmounted", library);
    run(2s);
    const WatchedLibrary back = host.watchedLibraries().at(0);
    EXPECT_FALSE(back.isMissing);
    EXPECT_EQ(back.errorMessage, std::nullopt);
    EXPECT_FALSE(host.chosenTimelineAwaitsLibrary());
    EXPECT_EQ(host.statusMessage(), "Serving 'Beta' (3 timelines)");
    EXPECT_TRUE(host.servesChosenTimeline());
    EXPECT_EQ(servedSnapshot().timelineStartTimecode, "01:00:00:00");
    EXPECT_EQ(servedClipName(), firstName);
    EXPECT_EQ(clears, 0);
}

// An event database that cannot be read may be caught in a save (one that writes the file
// anew): for as long as that may be, the library keeps what it had. Once it has stayed so
// longer than a save pauses, it shows on its library's row and in the log, and its timelines
// are gone; read again, it is back.
TEST_F(LibrarySaves, AnEventDatabaseThatStaysUnreadableShowsOnItsLibraryAndInTheLog) {
    const fs::path second = library / "Day 2/CurrentVersion.fcpevent";
    fs::create_directories(second.parent_path());
    fs::copy_file(database, second);
    AppState &host = state(platform::InotifyEventStream::factory());
    ASSERT_EQ(host.availableTimelines().size(), 4u);
    testing::LogCapture log("com.ostrevale.tandrel.host", "libraries");
    // The event whose Beta is not served.
    const bool betaInSecond = beta.starts_with(second.string());
    const fs::path broken = betaInSecond ? database : second;
    const std::string event = betaInSecond ? "Day 1" : "Day 2";
    const std::string whole = [&] {
        std::ifstream in(broken, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    testing::writeFile(broken, std::string(4096, 'x'));

    run(1s);
    EXPECT_TRUE(host.watchedLibraries().at(0).unreadableDatabases.empty()) << "maybe a save";
    EXPECT_EQ(host.availableTimelines().size(), 4u);
    run(2s);
    const std::vector<std::string> unreadable = host.watchedLibraries().at(0).unreadableDatabases;
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_TRUE(unreadable[0].starts_with(event + ": ")) << unreadable[0];
    EXPECT_NE(log.text().find("an event database cannot be read: " + event + ": "),
              std::string::npos)
        << log.text();
    EXPECT_EQ(host.availableTimelines().size(), 2u);
    EXPECT_EQ(host.activeTimelineID(), beta);
    EXPECT_EQ(servedClipName(), firstName);

    testing::writeFile(broken, whole);
    run(2s);
    EXPECT_TRUE(host.watchedLibraries().at(0).unreadableDatabases.empty());
    EXPECT_EQ(host.availableTimelines().size(), 4u);
    EXPECT_EQ(clears, 0);
}

// The collection's archive with its trailer (its last 32 bytes) zeroed, committed as the
// editor's save of it: SQLite reads the database whole, the archive does not decode. The row as
// it was before, to save back.
EditorSaves::RowChange saveUndecodable(const fs::path &database, int64_t pk) {
    EditorSaves::RowChange row = EditorSaves::rowOfCollection(database, pk);
    EditorSaves::RowChange damaged = row;
    std::fill(damaged.blob.end() - 32, damaged.blob.end(), 0);
    EditorSaves::commitThroughJournal(database, {damaged});
    return row;
}

int64_t collectionOf(const std::string &timelineID) {
    return std::stoll(timelineID.substr(timelineID.rfind('#') + 1));
}

// The served timeline's own sequence saved so that it no longer decodes, or its own database
// left unreadable: the library's reading may hold the timeline there. The timeline stays chosen
// and its last snapshot served as it was, and never a selection is asked for: the status line
// says where it may be once the reading no longer lists it (a restart), naming the collection
// that does not decode; a save that mends it is served.
TEST_F(LibrarySaves, ATimelineWhoseOwnSequenceOrDatabaseCannotBeReadKeepsItsSnapshotAndSaysWhy) {
    struct Case {
        const char *what;
        // Damages Beta's sequence or database; gives what mends it.
        std::function<std::function<void()>(int64_t sequence)> damage;
        // The status line while served, then after a restart (its start).
        std::function<std::string(int64_t sequence)> live;
        std::string restarted;
    };
    const std::string waiting = "Waiting for library 'Show': Day 1: ";
    const auto undecodable = [&](int64_t sequence) {
        return waiting + "its collection " + std::to_string(sequence) +
               " (FFAnchoredSequence) does not decode";
    };
    const Case cases[] = {
        {"its sequence no longer decodes",
         [&](int64_t sequence) {
             const EditorSaves::RowChange whole = saveUndecodable(database, sequence);
             return std::function<void()>(
                 [&, whole] { EditorSaves::commitThroughJournal(database, {whole}); });
         },
         undecodable, ""},
        // While the library lists the timeline as it did before, it is served as far as the
        // status line goes (its row says why); after a restart its reading lists it not.
        {"its database is garbage",
         [&](int64_t) {
             const fs::path whole = folder / "its database is garbage" / "whole.fcpevent";
             fs::copy_file(database, whole);
             testing::writeFile(database, std::string(8192, 'x'));
             return std::function<void()>([&, whole] { EditorSaves::renameInto(database, whole); });
         },
         [](int64_t) { return std::string("Serving 'Beta' (2 timelines)"); },
         waiting + "Failed to open FCP database: file is not a database"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        freshLibrary(folder / c.what);
        defaults = std::make_shared<platform::MemoryKeyValueStore>();
        AppState &host = state(platform::InotifyEventStream::factory());
        const std::optional<std::string> served = snapshotBytes();
        std::vector<std::string> statuses;
        const auto follow = [&statuses](AppState &followed) {
            QObject::connect(&followed, &AppState::statusMessageChanged,
                             [&] { statuses.push_back(followed.statusMessage()); });
        };
        follow(host);
        const int64_t sequence = collectionOf(beta);
        const std::function<void()> mend = c.damage(sequence);
        const std::string restartedStatus =
            c.restarted.empty() ? undecodable(sequence) : c.restarted;

        run(5s);
        EXPECT_EQ(host.activeTimelineID(), beta);
        EXPECT_EQ(snapshotBytes(), served);
        EXPECT_EQ(host.statusMessage(), c.live(sequence));
        AppState &next = restarted(platform::InotifyEventStream::factory());
        follow(next);
        run(5s);
        EXPECT_EQ(next.activeTimelineID(), beta);
        EXPECT_EQ(snapshotBytes(), served);
        EXPECT_EQ(next.statusMessage(), restartedStatus);
        EXPECT_FALSE(next.servesChosenTimeline());
        EXPECT_EQ(clears, 0);
        // Nor does a validation take it for gone.
        std::string validation;
        next.validateActiveTimeline(
            folder / "Export.fcpxml", nullptr, [&](const AppState::ValidationResult &result) {
                try {
                    std::rethrow_exception(std::get<std::exception_ptr>(result));
                } catch (const std::exception &error) {
                    validation = error.what();
                }
            });
        next.waitForValidations();
        run(10ms);
        EXPECT_EQ(validation,
                  "Could not resolve the selected timeline's edit list from the library.");

        mend();
        run(2s);
        EXPECT_EQ(next.statusMessage(), "Serving 'Beta' (2 timelines)");
        EXPECT_EQ(next.activeTimelineID(), beta);
        EXPECT_EQ(servedClipName(), firstName);
        EXPECT_EQ(clears, 0);
        for (const std::string &status : statuses) {
            EXPECT_FALSE(status.starts_with("Select a timeline")) << status;
        }
        state_.reset();
    }
}

// A neighbour event of the served timeline's that cannot be read, or holds a sequence or a
// storyline that does not decode, holds up nothing of the served timeline (each save of it is
// served) and is said once on its library's row, naming what could not be read, and once in the
// log however often the library is read again. Nor does it hold the timeline's own event: a
// save of it without the timeline takes the timeline away.
TEST_F(LibrarySaves, ANeighbourThatCannotBeReadOrDecodedIsSaidOnceAndHoldsUpNothing) {
    struct Case {
        const char *what;
        // Leaves the neighbour's database so; the collection named on the row, if any.
        std::function<std::optional<int64_t>(const fs::path &database, int64_t sequence)> leave;
    };
    const Case cases[] = {
        {"garbage",
         [](const fs::path &database, int64_t) {
             testing::writeFile(database, std::string(8192, 'x'));
             return std::nullopt;
         }},
        {"its sequence does not decode",
         [](const fs::path &database, int64_t sequence) {
             saveUndecodable(database, sequence);
             return std::optional(sequence);
         }},
        {"its storyline does not decode",
         [](const fs::path &database, int64_t sequence) {
             int64_t storyline = 0;
             {
                 FCPDatabaseConnection db(database.string());
                 storyline = CollectionReads::slotItems(db, sequence, "primaryObject").at(0);
             }
             saveUndecodable(database, storyline);
             return std::optional(storyline);
         }},
    };
    // "Day 1" holding Alpha alone.
    const fs::path withoutBeta = folder / "without-beta.fcpevent";
    sample::SampleLibraryWriter::writeEvent(
        testing::describedLibrary("Show", {{"Alpha", 2}}).events.at(0), withoutBeta, {});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        freshLibrary(folder / c.what);
        const fs::path original = folder / c.what / "original.fcpevent";
        fs::copy_file(database, original);
        const fs::path neighbour = library / "Day 2/CurrentVersion.fcpevent";
        fs::create_directories(neighbour.parent_path());
        sample::SampleLibraryWriter::writeEvent(
            testing::describedLibrary("Show", {{"Gamma", 1}}).events.at(0), neighbour, {});
        defaults = std::make_shared<platform::MemoryKeyValueStore>();
        AppState &host = state(platform::InotifyEventStream::factory());
        ASSERT_EQ(host.availableTimelines().size(), 3u);
        std::optional<int64_t> gamma;
        for (const TimelineChoice &timeline : host.availableTimelines()) {
            gamma = timeline.name == "Gamma" ? std::optional(collectionOf(timeline.id)) : gamma;
        }
        const testing::LogCapture log("com.ostrevale.tandrel.host", "libraries");
        const std::optional<int64_t> named = c.leave(neighbour, gamma.value());
        run(5s);
        for (const fs::path &save : {saved, original, saved}) {
            EditorSaves::renameInto(database, save);
            run(1s);
        }

        EXPECT_EQ(servedClipName(), newName);
        EXPECT_EQ(host.activeTimelineID(), beta);
        EXPECT_EQ(host.statusMessage(), "Serving 'Beta' (2 timelines)");
        const std::vector<std::string> lines = host.watchedLibraries().at(0).unreadableDatabases;
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_TRUE(lines[0].starts_with("Day 2: ")) << lines[0];
        if (named) {
            EXPECT_NE(lines[0].find("its collection " + std::to_string(*named) + " "),
                      std::string::npos)
                << lines[0];
        }
        const std::string said = log.text();
        size_t times = 0;
        for (size_t at = said.find(": Day 2: "); at != std::string::npos;
             at = said.find(": Day 2: ", at + 1)) {
            ++times;
        }
        EXPECT_EQ(times, 1u) << said;
        EXPECT_EQ(clears, 0);

        EditorSaves::renameInto(database, withoutBeta);
        run(2s);
        EXPECT_EQ(host.activeTimelineID(), std::nullopt);
        EXPECT_EQ(host.statusMessage(), "Select a timeline to start burn-in (1 available)");
        EXPECT_EQ(clears, 1);
        state_.reset();
    }
}

} // namespace
} // namespace tandrel
