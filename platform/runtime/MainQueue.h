#pragma once

#include <functional>
#include <memory>

class QObject;

namespace platform {

// Work handed to the main thread's event loop: the way callbacks from other threads, from
// the file-system watcher or from cross-process notifications reach the state object.
struct MainQueue {
    // Runs `work` on `context`'s thread from its event loop, after whatever that thread is doing
    // now; the work is dropped when `context` is destroyed before it runs (which is how a task
    // "holds the state object weakly"). May be called from any thread while `context` lives;
    // from a thread that may outlive it, post through a Mailbox.
    static void async(QObject *context, std::function<void()> work);

    // Work handed over and not yet run or dropped.
    static int pending();

    // Runs the work handed to the calling thread until none is pending, work handed over
    // meanwhile included. For tests that drive the loop themselves, when all work goes to
    // objects of the calling thread; never call it from inside such work.
    static void runPending();
};

// The way back to an object's thread for work that may outlive the object (a reading left to
// finish on its own): what is posted while the mailbox is open runs on the receiver's thread,
// unless the receiver goes first; what is posted after the mailbox closed (with its owner) is
// dropped. Posting may come from any thread, at any time.
class Mailbox {
public:
    using Post = std::function<void(std::function<void()> work)>;

    // Open, for `receiver`, which must outlive it (a member of the receiver does).
    explicit Mailbox(QObject *receiver);
    // Closes it: nothing posted from now on reaches the receiver.
    ~Mailbox();
    Mailbox(const Mailbox &) = delete;
    Mailbox &operator=(const Mailbox &) = delete;

    // Posts through this mailbox; may be kept and called after the mailbox is gone.
    Post post() const;

private:
    struct Slot;
    std::shared_ptr<Slot> slot_;
};

} // namespace platform
