/*
 * Runs handed-over work in order on one detached thread that starts when work arrives and ends
 * once the queue is empty. run() appends under the mutex and starts a thread only when threadRuns
 * is false; loop() pops and runs each piece unlocked, then clears threadRuns and wakes the
 * waiters. The thread holds its own share of State, so it outlives the worker, whose destructor
 * empties the queue so the loop finds nothing more.
 */
#include "platform/runtime/SerialWorker.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Counts the threads inside loop() across every worker; leaveProcess reads it.
std::atomic<int> busy{0};

} // namespace

struct SerialWorker::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    bool threadRuns = false;
};

SerialWorker::SerialWorker() : state_(std::make_shared<State>()) {}

SerialWorker::~SerialWorker() {
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard guard(state_->mutex);
        // Nothing can be handed over after this: the thread ends once the piece running does.
        dropped.swap(state_->queue);
    }
    // What the dropped work held goes here, outside the lock.
}

void SerialWorker::run(std::function<void()> work) {
    bool start = false;
    {
        const std::lock_guard guard(state_->mutex);
        state_->queue.push_back(std::move(work));
        start = !state_->threadRuns;
        state_->threadRuns = true;
    }
    if (start) {
        // The lambda copies state_, keeping State alive after the worker is destroyed.
        std::thread([state = state_] { loop(state); }).detach();
    }
}

void SerialWorker::waitUntilIdle() {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [this] { return !state_->threadRuns; });
}

bool SerialWorker::waitUntilIdle(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_until(lock, until, [this] { return !state_->threadRuns; });
}

int SerialWorker::busyThreads() {
    return busy.load();
}

int SerialWorker::leaveProcess(int status) {
    if (busy.load() > 0) {
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}

void SerialWorker::loop(const std::shared_ptr<State> &state) {
    ++busy;
    std::unique_lock lock(state->mutex);
    while (!state->queue.empty()) {
        std::function<void()> work = std::move(state->queue.front());
        state->queue.pop_front();
        lock.unlock();
        work();
        // Whatever the work held goes before anyone hears it is done.
        work = nullptr;
        lock.lock();
    }
    // Cleared under the same lock that saw the queue empty, so a later run() starts a new thread.
    state->threadRuns = false;
    --busy;
    state->changed.notify_all();
}

} // namespace platform
