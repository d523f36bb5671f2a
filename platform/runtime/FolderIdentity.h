#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// Which folder a path leads to now, as the kernel tells folders apart: the device of its file
// system, its inode there, and the mount it is reached through. A drive unmounted and another
// (or the same one) mounted at its place gives a folder of another identity at the same path,
// which is how a change that raised no event of the folder is told.
struct FolderIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    // The mount's id, where the kernel gives it (Linux 5.8 and later): the same file system
    // mounted again has a new one.
    std::optional<uint64_t> mountID;

    // The folder at `path`, links followed; none when there is no folder there or it cannot
    // be looked at.
    static std::optional<FolderIdentity> of(const std::filesystem::path &path);

    friend bool operator==(const FolderIdentity &, const FolderIdentity &) = default;
};

} // namespace platform
