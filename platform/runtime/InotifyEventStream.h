#pragma once

#include "platform/runtime/FileSystemEventStream.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// The changes below a folder from Linux's inotify, read on the Qt event loop. inotify watches
// single folders, so every subfolder gets a watch of its own: at the start, and whenever a
// folder is created or moved in, whose files found at that moment are reported as changes
// (they may have been written before its watch was set). When the kernel's queue runs over,
// the whole tree is watched afresh and the loss is reported as an overflow. Symbolic links
// below the folder are not followed, and folders deeper than `maxDepth` are not watched. When
// the folder itself goes, that is reported and the stream reports nothing more.
//
// The streams of one factory share one inotify instance, however many folders they watch: a
// user has few of them (128 by default, for every program of the user), and each takes a
// descriptor. The system's limits (inotify instances and watches per user) may leave the
// folder, or some folders below it, unwatched: the stream then says so as its limitation, and
// hears what it still can; a stream opened later tries again (an instance freed meanwhile, or
// watches).
class InotifyEventStream final : public FileSystemEventStream {
public:
    static constexpr int maxDepth = 16;

    // The calls into inotify: the system's, or a test's that meets its limits without
    // reaching them. Each fails as the system's does, with -1 and errno set.
    struct Calls {
        std::function<int(int flags)> init;
        std::function<int(int descriptor, const char *path, uint32_t mask)> addWatch;

        static Calls system();
    };

    // The inotify instance the streams of a factory share; made with the first stream that
    // needs it, and closed with the last.
    class Instance;

    // A stream on an instance of its own. Null (and a logged warning) when the folder cannot
    // be watched: it is not there, or not a folder, or cannot be read. A folder past the
    // system's limits has a stream that says so.
    static std::unique_ptr<FileSystemEventStream> open(const std::filesystem::path &folder,
                                                       Callback callback,
                                                       const Calls &calls = Calls::system());
    // Streams that share one instance.
    static Factory factory(Calls calls = Calls::system());

    ~InotifyEventStream() override;
    InotifyEventStream(const InotifyEventStream &) = delete;
    InotifyEventStream &operator=(const InotifyEventStream &) = delete;

    // The folders watched now.
    size_t watchedFolders() const { return folders_.size(); }

    std::optional<std::string> limitation() const override { return limitation_; }

private:
    friend class Instance;

    struct Folder {
        std::filesystem::path path;
        int depth = 0;
    };
    // The instance's events for this stream, collected until they are delivered.
    struct Batch;

    InotifyEventStream(std::shared_ptr<Instance> instance, std::filesystem::path root,
                       Callback callback);

    static std::unique_ptr<FileSystemEventStream>
    open(const std::filesystem::path &folder, Callback callback,
         const std::function<std::shared_ptr<Instance>(std::optional<std::string> &)> &instance);

    // Watches `folder` and the folders below it; with `found`, also reports what is in them.
    bool watchTree(const std::filesystem::path &folder, int depth, Batch *found);
    // One event of the instance on a folder this stream watches.
    void take(uint32_t mask, const char *name, int watch, Batch &batch);
    // The kernel's queue ran over.
    void overflowed(Batch &batch);

    std::shared_ptr<Instance> instance_;
    // The stream's name on its instance.
    uint64_t id_ = 0;
    std::filesystem::path root_;
    Callback callback_;
    std::unordered_map<int, Folder> folders_;
    bool gone_ = false;
    std::optional<std::string> limitation_;
};

} // namespace platform
