#include "platform/runtime/SerialWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

// Work runs in the order it was handed over, one piece at a time, off the thread that handed
// it over; work handed over by work runs after it; the end of the worker does what is left.
TEST(SerialWorker, RunsEachPieceInTurnOffTheCallersThreadAndFinishesWhatIsLeft) {
    std::vector<int> done;
    std::mutex mutex;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> onCaller{false};
    const std::thread::id caller = std::this_thread::get_id();
    {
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
        EXPECT_EQ(done.size(), 21u);
        worker.run([&] {
            std::this_thread::sleep_for(50ms);
            const std::lock_guard guard(mutex);
            done.push_back(200);
        });
    }
    ASSERT_EQ(done.size(), 22u);
    EXPECT_EQ(done.back(), 200);
    EXPECT_EQ(done[20], 100) << "after all that was handed over before it";
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(done[static_cast<size_t>(i)], i);
    }
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onCaller);
}

} // namespace
} // namespace platform
