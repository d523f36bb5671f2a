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
#include "platform/runtime/MainQueue.h"
#include "testing/EventLoopWatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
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
            .readingWorkers = [] { return std::make_shared<platform::SerialWorker>(); },
            .writeSnapshot =
                [this](const TandrelSnapshot &snapshot) {
                    written.push_back(snapshot);
                    writtenOn.push_back(std::this_thread::get_id());
                },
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
    std::vector<std::thread::id> writtenOn;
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
    // Compared, encoded and written where the libraries are read: a snapshot of thousands of
    // entries holds up no window.
    EXPECT_NE(writtenOn.front(), std::this_thread::get_id());
}

// Quitting while a library is read by a scan that does not come back (a share that stopped
// answering): the state object goes at once, without waiting for it, and nothing the scan
// gives when it comes back at last is taken.
TEST_F(AppStateReading, AQuitDoesNotWaitForAReadingThatDoesNotAnswer) {
    AppState::Services withStuckScan = services();
    std::mutex mutex;
    std::condition_variable changed;
    bool answers = false;
    std::atomic<int> scansUnderWay{0};
    withStuckScan.scanLibrary = [&, scan = withStuckScan.scanLibrary](const fs::path &url) {
        ++scansUnderWay;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return answers; });
        }
        FCPLibrary scanned = scan(url);
        --scansUnderWay;
        return scanned;
    };
    std::optional<AppState> state;
    state.emplace(withStuckScan);
    state->start();
    state->addLibrary(library);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scansUnderWay == 1; }, 10'000));
    const auto quit = std::chrono::steady_clock::now();
    state.reset();
    const auto quitTook = std::chrono::steady_clock::now() - quit;
    EXPECT_LT(quitTook, 500ms) << "the state object waited for a reading that did not answer";
    EXPECT_EQ(scansUnderWay, 1);
    {
        const std::lock_guard guard(mutex);
        answers = true;
    }
    changed.notify_all();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scansUnderWay == 0; }, 10'000));
    QTest::qWait(100);
    EXPECT_TRUE(written.empty());
}

// Many libraries read at once: what they all offer is copied once for the readings that ended
// together and listed once, where each reading copied every timeline of every library for
// itself (1,000 libraries held a million timelines on their way to the list). The main thread
// is driven a turn at a time, each once the workers have done all they were given, so that all
// the readings end before any is taken.
TEST_F(AppStateReading, LibrariesReadTogetherAreListedFromOneCopyOfWhatTheyOffer) {
    constexpr int count = 12;
    std::vector<fs::path> libraries;
    for (int i = 0; i < count; ++i) {
        libraries.push_back(sample::SampleLibraryWriter::write(
            testing::describedLibrary("Show " + std::to_string(i), {{"Cut", 2}}),
            folder / "many" / std::to_string(i)));
    }
    AppState::Services withWorkers = services();
    std::vector<std::shared_ptr<platform::SerialWorker>> workers;
    withWorkers.readingWorkers = [&workers] {
        return workers.emplace_back(std::make_shared<platform::SerialWorker>());
    };
    AppState state(withWorkers);
    int listed = 0;
    QObject::connect(&state, &AppState::availableTimelinesChanged, [&] { ++listed; });
    // One turn of the main thread once the workers are idle: what they handed back before it,
    // and nothing handed back meanwhile. False once nothing is left to do.
    const auto turn = [&workers] {
        for (size_t i = 0; i < workers.size(); ++i) {
            workers[i]->waitUntilIdle();
        }
        if (platform::MainQueue::pending() == 0) {
            return false;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        return true;
    };
    state.start();
    for (const fs::path &library : libraries) {
        state.addLibrary(library);
    }
    // Until every library's reload is done, none of them taken.
    while (listed == 0 && turn()) {
        if (std::all_of(libraries.begin(), libraries.end(), [&](const fs::path &url) {
                return std::any_of(state.watchedLibraries().begin(), state.watchedLibraries().end(),
                                   [&](const WatchedLibrary &watched) {
                                       return watched.url == url && watched.isLoaded;
                                   });
            })) {
            break;
        }
    }
    ASSERT_EQ(listed, 0);
    while (turn()) {
    }
    EXPECT_EQ(state.availableTimelines().size(), static_cast<size_t>(count));
    EXPECT_EQ(listed, 1);
}

} // namespace
} // namespace tandrel
