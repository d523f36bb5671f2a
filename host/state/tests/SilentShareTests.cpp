// A library on a share that stops answering, beside a library on a local disk, as the host
// reads them: with inotify, the mount table, the event loop's timers and a worker for each
// library. While the share is silent the event loop answers, the local library's saves are
// shown, the share's library says that it does not answer, and what was read of it stays;
// once the share answers again it is read again. Skipped, saying why, where FUSE cannot be
// mounted.

#include "core/database/LibraryScanner.h"
#include "core/tests/LibraryFixture.h"
#include "core/tests/ScopedEnvironmentVariable.h"
#include "host/query/tests/QueryFixture.h"
#include "host/state/AppState.h"
#include "host/state/LibraryWatcher.h"
#include "host/state/tests/RemoteLibraryFixture.h"
#include "platform/runtime/InotifyEventStream.h"
#include "platform/runtime/KeyValueStore.h"
#include "platform/runtime/MountInfoWatch.h"
#include "samples/EditorSaves.h"
#include "samples/SampleLibrary.h"
#include "testing/EventLoopWatch.h"
#include "testing/SilentShare.h"

#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <mutex>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

sample::LibraryDescription local(const std::string &firstClip) {
    sample::LibraryDescription library = testing::describedLibrary("Local", {{"Near", 3}});
    library.events.at(0).timelines.at(0).spine.at(0).name = firstClip;
    return library;
}

using SilentShare = testing::RemoteLibraryFixture;

TEST_F(SilentShare, NothingWaitsOnAShareThatStopsAnswering) {
    testing::ScopedEnvironmentVariable cache{"XDG_CACHE_HOME", (folder / "cache").string()};
    const fs::path library = sample::SampleLibraryWriter::write(local("Shot 1"), folder / "local");
    const fs::path database = library / "Day 1/CurrentVersion.fcpevent";
    const fs::path saved = folder / "saved.fcpevent";
    sample::SampleLibraryWriter::writeEvent(local("Shot 1 (retake)").events.at(0), saved, {});

    std::mutex mutex;
    std::string servedClip;
    Clock::time_point servedAt;
    const auto workers = [] { return std::make_shared<platform::SerialWorker>(); };
    AppState::Services services{
        .userDefaults = std::make_shared<platform::MemoryKeyValueStore>(),
        .clock = platform::Clock::system(),
        .timers = platform::eventLoopTimers(),
        .fileSystemEvents = platform::InotifyEventStream::factory(
            platform::InotifyEventStream::Calls::system(), workers),
        .mountChanges = platform::MountInfoWatch::factory(),
        .scanLibrary = &LibraryScanner::scanSettled,
        .readingWorkers = workers,
        .writeSnapshot =
            [&](const TandrelSnapshot &snapshot) {
                const std::lock_guard guard(mutex);
                servedClip = snapshot.entries.empty()
                                 ? ""
                                 : snapshot.entries.front().metadata.sourceClipName;
                servedAt = Clock::now();
            },
        .clearSnapshot = [] {},
        .publishPresets = nullptr,
        .checkPluginUpdate = nullptr,
        .validation = nullptr,
    };
    const auto served = [&] {
        const std::lock_guard guard(mutex);
        return std::pair(servedClip, servedAt);
    };
    AppState state(services);
    state.start();
    state.addLibrary(onShare);
    state.addLibrary(library);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.availableTimelines().size() == 2; }, 120'000))
        << [&] {
               std::string said;
               for (const WatchedLibrary &library : state.watchedLibraries()) {
                   said += library.url.string() + (library.isLoaded ? " read" : " not read") + " " +
                           library.errorMessage.value_or("") + "\n";
               }
               return said + std::to_string(state.availableTimelines().size()) + " timelines";
           }();
    for (const TimelineChoice &timeline : state.availableTimelines()) {
        if (timeline.library == "Local") {
            state.setActiveTimeline(timeline.id);
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return served().first == "Shot 1"; }, 30'000));

    share.silence();
    // A drive mounted meanwhile: every library's path is looked at, the share's too.
    testing::SilentShare drive(TANDREL_SILENT_FS, folder / "local", folder / "drive", 5ms);
    ASSERT_TRUE(drive.refusal().empty()) << drive.refusal();
    testing::EventLoopWatch watch;
    // The watcher's look at the share does not answer: it says so, once, and what was read of
    // the library stays.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return state.watchedLibraries().front().watchingNote ==
                   onShare.string() + " does not answer";
        },
        20'000));
    EXPECT_EQ(state.availableTimelines().size(), 2u);
    // A save of the local library is shown within a second.
    sample::EditorSaves::renameInto(database, saved);
    const Clock::time_point savedAt = Clock::now();
    ASSERT_TRUE(QTest::qWaitFor([&] { return served().first == "Shot 1 (retake)"; }, 10'000));
    const auto shownAfter = served().second - savedAt;
    watch.runFor(1s);
    GTEST_LOG_(INFO)
        << "the save was shown after "
        << std::chrono::duration_cast<std::chrono::milliseconds>(shownAfter).count()
        << " ms; the event loop's longest gap was "
        << std::chrono::duration_cast<std::chrono::milliseconds>(watch.longestGap()).count()
        << " ms";
    EXPECT_LT(shownAfter, 1s);
    EXPECT_LT(watch.longestGap(), 100ms);

    // Once it answers again, the note goes and the library is read again.
    share.answer();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !state.watchedLibraries().front().watchingNote; }, 30'000));
    EXPECT_EQ(state.availableTimelines().size(), 2u);
}

// A host started while a library's share does not answer, whether the library is restored from
// its bookmark (which looks at its folder) or added: its row says that it does not answer
// rather than that it is being read, and once the share answers the library is read.
TEST_F(SilentShare, ALibraryWhoseShareDoesNotAnswerAtTheStartSaysSoUntilItAnswers) {
    const auto workers = [] { return std::make_shared<platform::SerialWorker>(); };
    const auto defaults = std::make_shared<platform::MemoryKeyValueStore>();
    const AppState::Services services{
        .userDefaults = defaults,
        .clock = platform::Clock::system(),
        .timers = platform::eventLoopTimers(),
        .fileSystemEvents = platform::InotifyEventStream::factory(
            platform::InotifyEventStream::Calls::system(), workers),
        .scanLibrary = &LibraryScanner::scanSettled,
        .readingWorkers = workers,
        .writeSnapshot = [](const TandrelSnapshot &) {},
        .clearSnapshot = [] {},
        .publishPresets = nullptr,
        .checkPluginUpdate = nullptr,
        .validation = nullptr,
    };
    {
        AppState first(services);
        first.start();
        first.addLibrary(onShare);
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.availableTimelines().size() == 1; }, 30000));
    }
    for (const bool restored : {true, false}) {
        SCOPED_TRACE(restored ? "restored from its bookmark" : "added");
        share.silence();
        if (!restored) {
            defaults->remove(AppState::watchedLibraryBookmarksKey);
        }
        AppState host(services);
        host.start();
        if (!restored) {
            host.addLibrary(onShare);
        }
        ASSERT_EQ(host.watchedLibraries().size(), 1u);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return host.watchedLibraries().front().doesNotAnswer; }, 20'000));
        const WatchedLibrary silent = host.watchedLibraries().front();
        EXPECT_EQ(silent.watchingNote, onShare.string() + " does not answer");
        EXPECT_FALSE(silent.isLoaded);
        EXPECT_EQ(silent.errorMessage, std::nullopt);

        share.answer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.availableTimelines().size() == 1; }, 30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !host.watchedLibraries().front().doesNotAnswer; },
                                    10'000));
        EXPECT_EQ(host.watchedLibraries().front().watchingNote, std::nullopt);
    }
}

// A share that answers every request, if slowly (after 200 ms each, so that the watcher's first
// looks at a library of three events take longer than a look waits for an answer), is never
// said not to answer; gone silent, it is, at the next look (a drive mounted), and once it
// answers again the note goes.
TEST_F(SilentShare, ASlowShareIsNotSaidNotToAnswerASilentOneIs) {
    const fs::path library =
        sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), folder / "sample");
    testing::SilentShare slow(TANDREL_SILENT_FS, folder / "sample", folder / "slow", 200ms);
    ASSERT_TRUE(slow.refusal().empty()) << slow.refusal();
    const fs::path onSlow = folder / "slow" / library.filename();
    const auto workers = [] { return std::make_shared<platform::SerialWorker>(); };
    std::vector<std::string> notes;
    LibraryWatcher watcher([](const fs::path &) {},
                           {platform::Clock::system(), platform::eventLoopTimers(),
                            platform::InotifyEventStream::factory(
                                platform::InotifyEventStream::Calls::system(), workers),
                            platform::MountInfoWatch::factory(), workers},
                           [&](const fs::path &, const std::optional<std::string> &note) {
                               notes.push_back(note.value_or("(none)"));
                           });
    const Clock::time_point started = Clock::now();
    watcher.watch(onSlow);
    // Its first looks, over once the share has been asked nothing for a second.
    for (long before = -1, now = slow.requests(); now != before; now = slow.requests()) {
        before = now;
        QTest::qWait(1000);
    }
    ASSERT_GT(Clock::now() - started, LibraryWatcher::answerTimeout + 1s)
        << "looked at within the time a look waits for an answer: nothing is shown";
    EXPECT_EQ(notes, std::vector<std::string>{});
    EXPECT_FALSE(watcher.doesNotAnswer(onSlow));

    slow.silence();
    testing::SilentShare drive(TANDREL_SILENT_FS, folder / "sample", folder / "drive", 5ms);
    ASSERT_TRUE(drive.refusal().empty()) << drive.refusal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.doesNotAnswer(onSlow); }, 20'000));
    EXPECT_EQ(notes, std::vector<std::string>{onSlow.string() + " does not answer"});
    slow.answer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.doesNotAnswer(onSlow); }, 20'000));
    EXPECT_EQ(notes.back(), "(none)");
}

// A library on a share costs it nothing while nothing changes: its path is watched through the
// events of the folders on its way, never looked at on a timer, so the share is asked no
// request and a disk that must answer may sleep.
TEST_F(SilentShare, ALibraryOnAShareCostsItNoRequestWhileNothingChanges) {
    const auto workers = [] { return std::make_shared<platform::SerialWorker>(); };
    // The mount table left out: another test's mount would have the path looked at.
    LibraryWatcher watcher([](const fs::path &) {},
                           {platform::Clock::system(),
                            platform::eventLoopTimers(),
                            platform::InotifyEventStream::factory(
                                platform::InotifyEventStream::Calls::system(), workers),
                            {},
                            workers});
    watcher.watch(onShare);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.isSettingUp(onShare); }, 30'000));
    // Its first look at the folder and its databases.
    QTest::qWait(500);
    const long before = share.requests();
    QTest::qWait(3500);
    const long after = share.requests();
    ASSERT_GE(before, 0);
    EXPECT_EQ(after, before) << "requests asked of the share while nothing changed";
    EXPECT_TRUE(watcher.isWatching(onShare));
}

} // namespace
} // namespace tandrel
