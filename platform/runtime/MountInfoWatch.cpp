#include "platform/runtime/MountInfoWatch.h"

#include "core/support/Log.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::unique_ptr<MountTableWatch> MountInfoWatch::open(Callback callback) {
    const int descriptor = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        tandrel::logger("com.ostrevale.tandrel.host", "watcher")
            ->warn("Cannot hear mount changes: {}", std::strerror(error));
        return nullptr;
    }
    return std::unique_ptr<MountTableWatch>(new MountInfoWatch(descriptor, std::move(callback)));
}

MountInfoWatch::MountInfoWatch(int descriptor, Callback callback)
    : descriptor_(descriptor), callback_(std::move(callback)),
      notifier_(std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Exception)) {
    // Each poll that sees the condition clears it for this descriptor: nothing is read.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        // The callback may destroy this watch: it runs from a copy, and nothing follows it.
        const Callback callback = callback_;
        callback();
    });
}

MountInfoWatch::~MountInfoWatch() {
    notifier_.reset();
    ::close(descriptor_);
}

} // namespace platform
