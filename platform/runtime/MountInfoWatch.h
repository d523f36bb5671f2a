#pragma once

#include "platform/runtime/MountTableWatch.h"

#include <memory>

class QSocketNotifier;

namespace platform {

// The mount table's changes from Linux's /proc/self/mountinfo, which raises an exceptional
// condition on its open descriptor at each change of the process's mount namespace, read on
// the Qt event loop. Only the condition is used: the table itself is never read.
class MountInfoWatch final : public MountTableWatch {
public:
    // Null (and a logged warning) when the table cannot be opened.
    static std::unique_ptr<MountTableWatch> open(Callback callback);
    static Factory factory() { return &MountInfoWatch::open; }

    ~MountInfoWatch() override;
    MountInfoWatch(const MountInfoWatch &) = delete;
    MountInfoWatch &operator=(const MountInfoWatch &) = delete;

private:
    MountInfoWatch(int descriptor, Callback callback);

    int descriptor_;
    Callback callback_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform
