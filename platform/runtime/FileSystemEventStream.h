#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One change below a watched folder.
struct FileSystemEvent {
    // The file or folder that was created, written, removed or renamed; for an overflow, the
    // watched folder.
    std::filesystem::path path;
    // Changes were lost (the system's queue ran over): anything below the folder may have
    // changed.
    bool overflow = false;
    // The watched folder itself went (removed, moved away, its drive unmounted); `path` is the
    // folder. The stream reports nothing more.
    bool folderGone = false;

    friend bool operator==(const FileSystemEvent &, const FileSystemEvent &) = default;
};

// A stream of the changes below one folder, subfolders included, delivered on the event loop
// of the thread that opened it, each path once per delivery, until the folder goes. Destroying the
// stream stops it; no delivery comes after that. A stream that cannot hear every change (a
// limit of the system reached) says so and why, and delivers what it does hear.
class FileSystemEventStream {
public:
    // May destroy the stream that calls it.
    using Callback = std::function<void(const std::vector<FileSystemEvent> &events)>;
    // Opens a stream on `folder`; null when the folder cannot be watched.
    using Factory = std::function<std::unique_ptr<FileSystemEventStream>(
        const std::filesystem::path &folder, Callback callback)>;

    virtual ~FileSystemEventStream() = default;

    // Why some changes below the folder go unheard, the folder's going included; none while
    // every change is heard. Once said, it stays for the life of the stream, and it may first
    // be said by a delivery (a folder created below that cannot be watched).
    virtual std::optional<std::string> limitation() const { return std::nullopt; }
    // Whether the stream is still setting itself up (its watches being set on a thread of its
    // own): until then, its limitation is not known. Once set up, it delivers (nothing, when
    // it found nothing to tell).
    virtual bool settingUp() const { return false; }
};

} // namespace platform
