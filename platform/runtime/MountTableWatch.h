#pragma once

#include <functional>
#include <memory>

namespace platform {

// Tells when the system's table of mounts changes: a drive mounted, unmounted (lazily too, as
// a desktop does when a drive is pulled), moved or remounted. Such a change may raise no event
// of the folders on the drive, whose watchers then look at the folders themselves. Delivered on
// the event loop of the thread that opened the watch, until the watch is destroyed.
class MountTableWatch {
public:
    // May destroy the watch that calls it.
    using Callback = std::function<void()>;
    // Opens a watch; null when the table's changes cannot be heard.
    using Factory = std::function<std::unique_ptr<MountTableWatch>(Callback callback)>;

    virtual ~MountTableWatch() = default;
};

} // namespace platform
