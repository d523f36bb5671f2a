#pragma once

#include "core/support/FileDescriptor.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tandrel {

// What we remove, we made. The files and folders a program of the suite makes for the moment
// of a write (a new version on its way to its name, a staging folder, a download) carry a name
// no other program makes: one of our prefixes and a random UUID in upper case
// (".tandrel-scratch-0F6C3B2A-9D41-4E7B-8C55-1A2B3C4D5E6F"). Each is held under an exclusive
// flock from before anybody could see its name until it has been renamed to its purpose or
// removed; a process that dies lets go of it with its life.
//
// This is the one place of the suite that removes what writes left behind (the snapshot, the
// settings and the suite, the feedback queue, the version marker, the drops, movies, updates
// and installed applications all go through it), and it removes an entry only when it is
// provably ours: one of our names, this user's regular file with no other name or this user's
// folder, not held by a living process, found in the folder the caller opened (a private
// folder, or one reached from the root without a link), and still the very entry looked at when
// it goes. A link, a pipe, another user's file, a file with other names, and every name
// another program could make (".movie.mov.Ab12Cd", "Embrik Host.conf.backup") stay; so does
// what an older release left under such a name. Nothing in a folder taken away is followed
// through a link.
//
// The moment between making an entry and locking it is guarded here only: a new file has no
// name until it is locked where the file system allows it, and otherwise, like a new folder,
// is given up for a fresh one when a sweep took it in that moment.
class ScratchFiles {
public:
    enum class Family {
        // ".tandrel-scratch-<UUID>": hidden, beside what it becomes or serves.
        hidden,
        // "EmbrikPluginUpdate-<UUID>": an update's folder in the user's cache.
        pluginUpdate,
    };

    // One scratch file or folder, held by this process until it goes: removed (with what a
    // folder holds) when the entry is destroyed, unless it was renamed to its purpose.
    class Entry {
    public:
        Entry() = default;
        Entry(Entry &&other) noexcept;
        Entry &operator=(Entry &&other) noexcept;
        ~Entry();

        // The file, open for reading and writing, or the folder.
        int descriptor() const { return fd_.get(); }
        // Its name in that folder; empty while a file has none yet.
        const std::string &name() const { return name_; }

        // Gives a file made without a name its scratch name (for a reader that needs a path).
        // Fails with std::system_error.
        void giveName();
        // Renames it over `target` in `folder` (on the same file system): from then on it is no
        // scratch entry, and nothing of it is removed. Fails with std::system_error, leaving
        // the entry as it was.
        void renameTo(int folder, const std::string &target);
        void renameTo(const std::string &target) { renameTo(parent_.get(), target); }
        // Removes it now; nothing once it was renamed or removed.
        void remove() noexcept;
        // Lets go of it without removing it, so that the next sweep in its folder takes it (with
        // its salvage): for what must outlive a failure, such as an old item that could not
        // be put back.
        void letGo() noexcept;

    private:
        friend class ScratchFiles;
        Entry(FileDescriptor parent, FileDescriptor fd, std::string name, bool folder,
              Family family) noexcept
            : parent_(std::move(parent)), fd_(std::move(fd)), name_(std::move(name)),
              folderEntry_(folder), family_(family) {}

        FileDescriptor parent_{-1};
        FileDescriptor fd_{-1};
        std::string name_;
        bool folderEntry_ = false;
        Family family_ = Family::hidden;
    };

    // A new file in the folder, made with `mode` (the umask applies), locked, without a name where
    // the file system can make one so (a process that dies then leaves nothing at all). Fails with
    // std::system_error.
    static Entry makeFile(int folder, mode_t mode, Family family = Family::hidden);
    // A new folder in the folder, 0700, locked. Fails with std::system_error.
    static Entry makeFolder(int folder, Family family = Family::hidden);

    // What a sweep may take out of a leftover folder it holds before the folder goes (an old
    // item a replacement had moved aside), given the folder and the names in it.
    using Salvage = std::function<void(int leftover, const std::vector<std::string> &names)>;
    // Removes from the folder every entry of the family that is provably ours and held by
    // nobody (see above); each removal is said in the log. Failures leave an entry where it is.
    static void sweep(int folder, Family family = Family::hidden,
                      const Salvage &salvage = {}) noexcept;
    // Whether `name` is one of the family's names.
    static bool isName(std::string_view name, Family family) noexcept;

    // Removes the entry `name` (a file, a link or a socket, never a folder) of a folder that is
    // this user's alone, whoever made it: our own names, such as the snapshot or the host's
    // socket, in our own folders. False, with the reason, when it was not removed; a missing
    // one is removed already. A folder open to others refuses (operation_not_permitted).
    static bool removeFromOwnFolder(int folder, const std::string &name,
                                    std::error_code &error) noexcept;

    // Opens the folder at `path` (absolute, its links resolved by the caller) from the root
    // down, one folder at a time, without following a link: a folder swapped for a link on
    // the way fails. Fails with std::system_error.
    static FileDescriptor openFolderWithoutLinks(const std::filesystem::path &path);
};

} // namespace tandrel
