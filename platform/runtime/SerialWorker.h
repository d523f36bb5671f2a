#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// Work done one piece after another, in the order it was handed over, on a thread of its own:
// the way work that may wait on a disk (reading a library, looking at its folder) keeps off the
// threads that users and signals wait on, without two pieces of it ever running at once.
//
// The thread lives while there is work, and nobody ever waits for it: a worker let go of (its
// library removed, the host quitting) drops the work not started yet, and the piece running
// ends on its own, whenever the file system it waits on answers, which may be never (a hard
// network mount). Work therefore holds what it uses itself (shared, or copied), and hands its
// outcome back through a Mailbox, never through a pointer to its owner.
class SerialWorker {
public:
    SerialWorker();
    // Drops the work not started; never waits for the piece running.
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    // Hands `work` over; it runs after all work handed over before it. May be called from any
    // thread, also from work of this worker.
    void run(std::function<void()> work);
    // Returns once all work handed over so far is done (work it hands over meanwhile included).
    // For tests and tools only: never from a thread that a user or a signal waits on, nor from
    // work of this worker.
    void waitUntilIdle();
    // The same, giving up at `until`: whether all that work is done. For a quit that finishes
    // the process's own local writes before it ends, and waits no longer than it may.
    bool waitUntilIdle(std::chrono::steady_clock::time_point until);

    // The threads of every worker running a piece of work now, those of workers let go of
    // included: a process that ends while some run ends without tearing down what they may
    // still use.
    static int busyThreads();
    // What a program's main returns once its own objects are gone: `status`, or, while a worker
    // still runs a piece, the end of the process with `status` at once (its output flushed),
    // without the destructors of static objects that the piece may still use.
    static int leaveProcess(int status);

private:
    struct State;
    static void loop(const std::shared_ptr<State> &state);

    std::shared_ptr<State> state_;
};

} // namespace platform
