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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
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
    // The editor panel's selection is read at the start and after each library's reading: one
    // left in the data folder of whoever runs the tests (a panel that had no sequence open, say)
    // would release the choice these tests restore.
    testing::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", folder.path().string()};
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

// A restart with two libraries, the chosen timeline in one of them, each read first in turn
// (its scan let through while the other's waits): the snapshot the last run left stays served
// until the chosen timeline's library has been read, and is then written for that timeline
// alone; no reading of the other library, and none still to come, removes it or asks for a
// selection meanwhile.
TEST_F(AppStateReading, ARestartKeepsServingTheChoiceWhicheverLibraryIsReadFirst) {
    const fs::path other = sample::SampleLibraryWriter::write(
        testing::describedLibrary("Other", {{"Reel", 3}}), folder / "others");
    // Held by what the workers run, which may outlive a state object (nobody waits for them).
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        // Each scan waits until the test lets its library through.
        std::set<fs::path> scanning;
        std::set<fs::path> letThrough;
        // The snapshot file: the timeline it holds, and each change of it.
        std::optional<std::string> file;
        std::vector<std::string> fileChanges;
    };
    const auto shared = std::make_shared<Shared>();
    AppState::Services gated = services();
    gated.scanLibrary = [shared](const fs::path &url) {
        {
            std::unique_lock lock(shared->mutex);
            shared->scanning.insert(url);
            shared->changed.wait(lock, [&] { return shared->letThrough.contains(url); });
        }
        return LibraryScanner::scanSettled(url);
    };
    gated.writeSnapshot = [shared](const TandrelSnapshot &snapshot) {
        const std::lock_guard guard(shared->mutex);
        shared->file = snapshot.timelineID;
        shared->fileChanges.push_back("written: " + snapshot.timelineName);
    };
    gated.clearSnapshot = [shared] {
        const std::lock_guard guard(shared->mutex);
        shared->file.reset();
        shared->fileChanges.push_back("removed");
    };
    gated.servedTimelineID = [shared] {
        const std::lock_guard guard(shared->mutex);
        return shared->file;
    };
    const auto let = [&](const fs::path &url) {
        {
            const std::lock_guard guard(shared->mutex);
            shared->letThrough.insert(url);
        }
        shared->changed.notify_all();
    };
    const auto scanned = [&](const fs::path &url) {
        const std::lock_guard guard(shared->mutex);
        return shared->scanning.contains(url);
    };
    const auto offersLibrary = [](const AppState &state, const std::string &name) {
        return std::any_of(
            state.availableTimelines().begin(), state.availableTimelines().end(),
            [&](const TimelineChoice &timeline) { return timeline.library == name; });
    };

    let(library);
    let(other);
    {
        AppState first(gated);
        first.start();
        first.addLibrary(library);
        first.addLibrary(other);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return first.availableTimelines().size() == 3; }, 10'000));
        first.setActiveTimeline(named(first, "Beta"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.snapshotWritten(); }, 10'000));
    }
    for (int start = 0; start < 20; ++start) {
        const bool choiceFirst = start % 2 == 0;
        SCOPED_TRACE(std::string("start ") + std::to_string(start) + ", " +
                     (choiceFirst ? "Show" : "Other") + " read first");
        const fs::path firstRead = choiceFirst ? library : other;
        const fs::path secondRead = choiceFirst ? other : library;
        {
            const std::lock_guard guard(shared->mutex);
            shared->scanning.clear();
            shared->letThrough.clear();
            shared->fileChanges.clear();
        }
        AppState host(gated);
        std::vector<std::string> statuses;
        QObject::connect(&host, &AppState::statusMessageChanged,
                         [&] { statuses.push_back(host.statusMessage()); });
        host.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return scanned(library) && scanned(other); }, 10'000));
        let(firstRead);
        // Taken, and what follows from it asked for, before the other library's scan ends.
        ASSERT_TRUE(QTest::qWaitFor([&] { return offersLibrary(host, firstRead.stem().string()); },
                                    10'000));
        if (choiceFirst) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return host.snapshotWritten(); }, 10'000));
        }
        let(secondRead);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return host.statusMessage() == "Serving 'Beta' (3 timelines)"; }, 10'000))
            << host.statusMessage();
        {
            const std::lock_guard guard(shared->mutex);
            EXPECT_EQ(shared->fileChanges, std::vector<std::string>{"written: Beta"});
        }
        for (const std::string &status : statuses) {
            EXPECT_FALSE(status.starts_with("Select a timeline")) << status;
        }
    }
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
