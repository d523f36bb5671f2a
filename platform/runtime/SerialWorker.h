#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// Work done one piece after another, in the order it was handed over, on a thread of its own:
// the way long work (reading a library) keeps off the main thread without two pieces of it
// ever running at once.
class SerialWorker {
public:
    SerialWorker();
    // Does what was handed over, then ends its thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    // Hands `work` over; it runs after all work handed over before it. May be called from any
    // thread, also from work of this worker.
    void run(std::function<void()> work);
    // Returns once all work handed over so far is done (work it hands over meanwhile included).
    // Never call it from work of this worker.
    void waitUntilIdle();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace platform
