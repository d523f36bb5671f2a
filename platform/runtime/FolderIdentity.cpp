/*
 * Reads a folder's identity with statx, links followed. Gives nothing when statx fails or the path
 * is no directory, and leaves mountID empty when the kernel omits it.
 */
#include "platform/runtime/FolderIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

std::optional<FolderIdentity> FolderIdentity::of(const std::filesystem::path &path) {
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT,
                STATX_TYPE | STATX_INO | STATX_MNT_ID, &status) != 0 ||
        !(status.stx_mask & STATX_TYPE) || !S_ISDIR(status.stx_mode)) {
        return std::nullopt;
    }
    FolderIdentity identity;
    // Rebuilt from statx's split major and minor numbers.
    identity.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    identity.inode = status.stx_ino;
    if (status.stx_mask & STATX_MNT_ID) {
        identity.mountID = status.stx_mnt_id;
    }
    return identity;
}

} // namespace platform
