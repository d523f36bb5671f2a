#include "platform/runtime/SerialWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

// Work runs in the order it was handed over, one piece at a time, off the thread that handed
// it over; work handed over by work runs after it.
TEST(SerialWorker, RunsEachPieceInTurnOffTheCallersThread) {
    std::vector<int> done;
    std::mutex mutex;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> onCaller{false};
    const std::thread::id caller = std::this_thread::get_id();
    SerialWorker worker;
    for (int i = 0; i < 20; ++i) {
        worker.run([&, i] {
            overlapped = overlapped || running.fetch_add(1) > 0;
            onCaller = onCaller || std::this_thread::get_id() == caller;
            std::this_thread::sleep_for(1ms);
            if (i == 3) {
                worker.run([&] {
                    const std::lock_guard guard(mutex);
                    done.push_back(100);
                });
            }
            {
                const std::lock_guard guard(mutex);
                done.push_back(i);
            }
            running.fetch_sub(1);
        });
    }
    worker.waitUntilIdle();
    ASSERT_EQ(done.size(), 21u);
    EXPECT_EQ(done[20], 100) << "after all that was handed over before it";
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(done[static_cast<size_t>(i)], i);
    }
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onCaller);
}

// A worker let go of while its work waits on something that does not answer (a file system
// gone silent) goes at once: the work not started is dropped, and the piece running ends on
// its own once it is answered, holding what it uses. Its thread is counted until then.
TEST(SerialWorker, ALetGoWorkerWaitsForNothingAndDropsWhatItHasNotStarted) {
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    bool started = false;
    auto held = std::make_shared<int>(7);
    std::atomic<int> ran{0};
    const int busyBefore = SerialWorker::busyThreads();
    auto worker = std::make_unique<SerialWorker>();
    worker->run([&, held] {
        std::unique_lock lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [&] { return answered; });
        ++ran;
    });
    worker->run([&] { ++ran; });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
    }
    const auto before = std::chrono::steady_clock::now();
    worker.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_EQ(SerialWorker::busyThreads(), busyBefore + 1);
    EXPECT_EQ(held.use_count(), 2) << "the running piece holds what it uses";
    {
        const std::lock_guard guard(mutex);
        answered = true;
    }
    changed.notify_all();
    for (int i = 0; i < 1000 && SerialWorker::busyThreads() > busyBefore; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(SerialWorker::busyThreads(), busyBefore);
    EXPECT_EQ(ran, 1) << "the piece not started was dropped";
    EXPECT_EQ(held.use_count(), 1);
}

} // namespace
} // namespace platform
