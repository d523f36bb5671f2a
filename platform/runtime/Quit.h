#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform {

// The one way out of a program that users and other processes wait on (the host with its
// windows, the headless host). Ctrl+Q (the end of the event loop, handed to now()), SIGTERM,
// SIGINT, SIGHUP and a session's end (the display gone, which ends the process by an exit()
// from inside the toolkit) all take it:
//   1. the program's own local writes (its settings, the snapshot, a queue) are finished, for
//      writesBound at most;
//   2. everything other processes wait on is let go (letGo): the window's connection to the
//      display, the single-instance socket and lock, the session bus;
//   3. the process ends at once (_exit): no thread is joined, no thread pool waited for, no
//      destructor of a static object run under a thread that may still use it.
// A thread that waits in the kernel on a share that does not answer cannot be ended by anyone
// (a request the share's daemon has taken is waited out even by SIGKILL): the process then
// lingers until the share answers, holding none of the above, and no other thread.
//
// One per process, made on the main thread once its QCoreApplication exists: signals are
// taken on its event loop (the handler only writes a byte into a pipe; one the process was
// started ignoring, as SIGHUP under nohup, stays ignored), and an exit() from anywhere takes
// the path too. Armed while it lives.
class Quit {
public:
    // Finishes the program's own local writes, giving up at `deadline`.
    using FinishWrites = std::function<void(std::chrono::steady_clock::time_point deadline)>;

    // Together with letting go, the process ends within a second of the quit.
    static constexpr std::chrono::milliseconds writesBound{700};

    explicit Quit(FinishWrites finishWrites);
    // Disarms: the signals end the process as they would have, and so does an exit().
    ~Quit();
    Quit(const Quit &) = delete;
    Quit &operator=(const Quit &) = delete;

    // Takes the path with `status` as the process's exit status; a second quit that comes
    // while the first finishes the writes ends the process at once.
    [[noreturn]] static void now(int status);

    // Step 2: closes every descriptor of the process that others may wait on: each socket
    // (shut down first, so that its other end hears of it at once), each pipe (a reader
    // waiting for its end), and each file it holds a lock on (a held flock). Files of a
    // library that a thread may still be reading are left as they are: closing one waits on
    // its file system.
    static void letGo();

private:
    FinishWrites finishWrites_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // The signals it takes: those the process was not started ignoring.
    std::vector<int> taken_;
};

} // namespace platform
