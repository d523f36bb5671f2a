#pragma once

#include "core/support/FileAccess.h"
#include "core/support/PrivateFolder.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tandrel {

// Replaces a file whole, so that a reader in another process sees either the old content or
// the new one and never a part: the folder is created when missing, the bytes go to a new
// scratch file beside the target (ScratchFiles), are flushed to disk and renamed over the
// target, and then the folder itself is flushed so the rename survives a crash.
//
// A symbolic link at the target is followed, link after link (linkedFile), as GNU tools write
// through one: the file it leads to is replaced, its new version made beside that file, and the
// link stays as it was. A link that leads to nothing fails (no_such_file_or_directory), and so
// do a loop of links (too_many_symbolic_link_levels) and a link another user made
// (operation_not_permitted; root's links are followed): nothing is made where it points. A
// file for the user alone (FileAccess::userOnly) is never written through a link, since its
// new version would narrow the file the link names: a link there is refused
// (too_many_symbolic_link_levels), never dropped.
//
// Fails with std::system_error (std::filesystem::filesystem_error for the folder), also where
// what stands at the target is no regular file (a pipe, a device, a folder, or a link to one:
// invalid_argument), which is never replaced. On any
// failure before the rename the previous file is untouched and the new version is gone; one
// that a writer killed on its way left behind goes with the next write into the folder. A file
// written for the user alone goes into a folder that is the user's alone (PrivateFolder): one
// that another user owns or may write is refused with NotOursError, and nothing is written.
// Once the rename is done the write has succeeded: readers see the new file, so a folder that
// cannot be flushed afterwards is logged as a warning, not reported as a failure. The new
// file and the folders it makes are as the access says (0644 and 0755, or the user's only:
// 0600 and 0700), whatever the umask allows beyond that, and never give others more than the
// file they replace did; since the new file takes the old one's place, an old file that others
// could read or write is gone with the first write.
struct AtomicFileWriter {
    // Flushes a folder's entries to disk; fails with std::system_error.
    using FolderFlush = std::function<void(const std::filesystem::path &folder)>;

    static void write(const std::filesystem::path &target, std::string_view bytes,
                      FileAccess access = FileAccess::standard);
    // The same with another flush of the folder (tests make it fail).
    static void write(const std::filesystem::path &target, std::string_view bytes,
                      const FolderFlush &flushFolder, FileAccess access = FileAccess::standard);
    // The file `name` in a folder of the user's own, for the user alone.
    static void write(const PrivateFolder &folder, const std::string &name, std::string_view bytes,
                      const FolderFlush &flushFolder = {});

    // What a write of `target` replaces: where the symbolic link there leads, link after link
    // (a relative one from the link's own folder), up to the system's limit of 40, never through
    // a link another user made; `target` itself when it is no link. What it gives may be
    // missing, or still a link: after a loop, or another user's.
    static std::filesystem::path linkedFile(const std::filesystem::path &target);

    // fsync of the folder; a file system that cannot flush folders at all (EINVAL) is no
    // failure.
    static void flushFolder(const std::filesystem::path &folder);
    // The modification time for a new version of `name` in `folder`: now, or a millisecond
    // after the old version's where the clock has not moved on that far. A reader that knows
    // a version by its size, times and inode (the plug-in, QSettings to the millisecond) sees
    // every new one, even one written within a tick of the file system's clock whose inode
    // comes back.
    static timespec laterModificationTime(int folder, const std::string &name);
};

} // namespace tandrel
