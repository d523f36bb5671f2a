// The libraries read away from the main thread, as the host reads them: the windows keep
// answering while a large or slow library is read, and what each reading gives is taken in
// the order it was asked for, the later of two choices winning.

#include "core/database/LibraryScanner.h"
#include "core/tests/LibraryFixture.h"
#include "core/tests/ScopedEnvironmentVariable.h"
#include "host/query/tests/QueryFixture.h"
#include "host/state/AppState.h"
#include "platform/runtime/InotifyEventStream.h"
#include "platform/runtime/KeyValueStore.h"
#include "tools/testing/EventLoopWatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class AppStateReading : public ::testing::Test {
protected:
    AppState::Services services() {
        return {
            .userDefaults = std::make_shared<platform::MemoryKeyValueStore>(),
            .clock = platform::Clock::system(),
            .timers = platform::eventLoopTimers(),
            .fileSystemEvents = platform::InotifyEventStream::factory(),
            .scanLibrary =
                [this](const fs::path &url) {
                    std::this_thread::sleep_for(scanTakes.load());
                    return LibraryScanner::scanSettled(url);
                },
            .readingWorker = std::make_shared<platform::SerialWorker>(),
            .writeSnapshot = [this](const TandrelSnapshot &snapshot) { written.push_back(snapshot); },
            .clearSnapshot = [this] { ++clears; },
            .publishPresets = nullptr,
            .checkPluginUpdate = nullptr,
            .validation = nullptr,
        };
    }

    static std::string named(const AppState &state, const std::string &name) {
        for (const TimelineChoice &timeline : state.availableTimelines()) {
            if (timeline.name == name) {
                return timeline.id;
            }
        }
        return "";
    }

    testing::ScratchFolder folder;
    testing::ScopedEnvironmentVariable cache{"XDG_CACHE_HOME", (folder / "cache").string()};
    const fs::path library = sample::SampleLibraryWriter::write(
        testing::describedLibrary("Show", {{"Alpha", 2}, {"Beta", 4}}), folder / "libraries");
    std::atomic<std::chrono::milliseconds> scanTakes{0ms};
    std::vector<TandrelSnapshot> written;
    int clears = 0;
};

TEST_F(AppStateReading, ASlowLibraryIsReadWhileTheWindowsKeepAnswering) {
    scanTakes = 600ms;
    AppState state(services());
    state.start();
    testing::EventLoopWatch watch;
    state.addLibrary(library);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.availableTimelines().size() == 2; }, 10'000));
    watch.runFor(20ms);
    // Without a worker the loop would have stood still for the whole scan.
    EXPECT_LT(watch.longestGap(), 300ms);
    EXPECT_EQ(state.statusMessage(), "Select a timeline to start burn-in (2 available)");
}

TEST_F(AppStateReading, OfTwoChoicesMadeAtOnceTheLaterIsServedAndTheEarlierNeverWritten) {
    AppState state(services());
    state.start();
    state.addLibrary(library);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.availableTimelines().size() == 2; }, 10'000));
    const std::string alpha = named(state, "Alpha");
    const std::string beta = named(state, "Beta");
    written.clear();
    state.setActiveTimeline(alpha);
    state.setActiveTimeline(beta);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.snapshotWritten(); }, 10'000));
    QTest::qWait(200);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.front().timelineID, beta);
    EXPECT_EQ(state.statusMessage(), "Serving 'Beta' (2 timelines)");
}

// Quitting while a library is read: the reading ends first, and nothing it gives is taken.
TEST_F(AppStateReading, ADestroyedStateWaitsForItsReadingAndTakesNothingOfIt) {
    scanTakes = 300ms;
    {
        AppState state(services());
        state.start();
        state.addLibrary(library);
        QCoreApplication::processEvents();
        QTest::qWait(50);
    }
    QTest::qWait(500);
    EXPECT_TRUE(written.empty());
}

} // namespace
} // namespace tandrel
