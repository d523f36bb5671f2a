#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A look at the file system that may never answer (a path on a share that went silent) taken
// in a process of its own, so that the caller answers within a bound whatever the file system
// does, and can still end: a thread of its own stuck in such a look would keep the process
// from ending until the share answers, with everything it holds.
//
// The look runs in a grandchild that holds nothing but the pipe it tells its findings through
// (no standard output, no descriptor of the caller), and that nobody waits for: one left
// waiting on a share ends on its own once the share answers.
struct LookInChild {
    struct Outcome {
        // What the look told, in its order.
        std::vector<std::string> told;
        // Whether it ended, each finding within the bound; when not, `told` holds what it told
        // by then.
        bool finished = false;
    };
    using Tell = std::function<void(std::string_view finding)>;

    // How long a program's start waits for each finding of its look at the paths it was given
    // (the host's, tandrel-serve's): a share that does not answer is said so, and the start
    // still answers within a second.
    static constexpr std::chrono::milliseconds startBound{600};

    // Runs `look`, which tells each finding through its argument, and waits for each finding
    // (and then for its end) at most `bound`: a file system that answers slowly goes on
    // answering, however long the whole look takes; one that has gone silent does not. Called
    // before the process starts any thread: the look runs after a fork.
    static Outcome run(const std::function<void(const Tell &tell)> &look,
                       std::chrono::milliseconds bound);
};

} // namespace platform
