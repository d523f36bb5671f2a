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
#include "platform/runtime/InotifyEventStream.h"
#include "platform/runtime/KeyValueStore.h"
#include "platform/runtime/MountInfoWatch.h"
#include "samples/EditorSaves.h"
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

TEST(SilentShare, NothingWaitsOnAShareThatStopsAnswering) {
    testing::ScratchFolder folder;
    testing::ScopedEnvironmentVariable cache{"XDG_CACHE_HOME", (folder / "cache").string()};
    const fs::path remote = sample::SampleLibraryWriter::write(
        testing::describedLibrary("Remote", {{"Far", 2}}), folder / "share");
    testing::SilentShare share(TANDREL_SILENT_FS, folder / "share", folder / "mounted", 5ms);
    if (!share.refusal().empty()) {
        GTEST_SKIP() << share.refusal();
    }
    const fs::path onShare = folder / "mounted" / remote.filename();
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
    testing::EventLoopWatch watch;
    // The watcher's looks at the share do not answer: it says so, once, and what was read of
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

} // namespace
} // namespace tandrel
