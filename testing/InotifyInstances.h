#pragma once

#include <filesystem>
#include <system_error>

namespace tandrel::testing {

// The inotify instances this process holds: its descriptors that lead to one.
inline int inotifyInstancesHeld() {
    int count = 0;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        count +=
            std::filesystem::read_symlink(entry.path(), unreadable).string() == "anon_inode:inotify"
                ? 1
                : 0;
    }
    return count;
}

} // namespace tandrel::testing
