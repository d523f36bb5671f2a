#pragma once

#include "platform/runtime/FileSystemEventStream.h"
#include "platform/runtime/SerialWorker.h"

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
// The path is watched on its way too, as the kernel follows it: each folder in which one of
// its names is looked up (those a link on the way leads through included) is watched for that
// name's renaming and for its own removal and renaming, and each link on the way for its own.
// So what the path leads through is watched by itself, and files made and removed beside the
// way (in a busy home or /tmp) raise no event. Such a change is told as the path changed once
// the way it leads now is watched in turn, so that nobody has to look at the path while
// nothing changes (a share asked nothing, a disk let sleep); so is a way that leads nowhere
// as it is walked, whose coming back the one who follows the stream looks for. A drive
// mounted or unmounted on the way raises no event: the mount table tells that.
//
// Setting watches walks the folders, which may wait on a drive or share that does not answer:
// the streams of a factory given a worker maker walk on a worker of each stream's own, never
// on the thread whose event loop reads the events, and report what the walk found (the files
// of a new folder, a limitation, a folder that cannot be watched: as gone) as a delivery.
// Without one they walk at once, on the thread that asks.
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
    // Makes the worker a stream walks its folders on.
    using Workers = std::function<std::shared_ptr<SerialWorker>()>;
    // Whether a folder below the watched one, by its name, holds nothing its follower asks
    // about (media, say): it is not watched, nor anything below it, so that its changes cost
    // neither a watch nor a wake-up.
    using LeaveOut = std::function<bool(const std::string &folderName)>;

    // The inotify instance the streams of a factory share; made with the first stream that
    // needs it, and closed with the last.
    class Instance;

    // A stream on an instance of its own. Null (and a logged warning) when the folder cannot
    // be watched: it is not there, or not a folder, or cannot be read. A folder past the
    // system's limits has a stream that says so.
    static std::unique_ptr<FileSystemEventStream> open(const std::filesystem::path &folder,
                                                       Callback callback,
                                                       const Calls &calls = Calls::system());
    // Streams that share one instance; with `workers`, each walks on a worker of its own; with
    // `leaveOut`, the folders it names are not watched.
    static Factory factory(Calls calls = Calls::system(), Workers workers = {},
                           LeaveOut leaveOut = {});

    ~InotifyEventStream() override;
    InotifyEventStream(const InotifyEventStream &) = delete;
    InotifyEventStream &operator=(const InotifyEventStream &) = delete;

    // The folders watched now.
    size_t watchedFolders() const;

    std::optional<std::string> limitation() const override;
    bool settingUp() const override { return settingUp_; }

private:
    friend class Instance;

    struct Folder {
        std::filesystem::path path;
        int depth = 0;
    };
    // The instance's events for this stream, collected until they are delivered.
    struct Batch;
    // What the walks of every stream of an instance share with the thread that reads it.
    struct Registry;

    InotifyEventStream(std::shared_ptr<Instance> instance, std::filesystem::path root,
                       Callback callback, std::shared_ptr<SerialWorker> worker);

    static std::unique_ptr<FileSystemEventStream>
    open(const std::filesystem::path &folder, Callback callback,
         const std::function<std::shared_ptr<Instance>(std::optional<std::string> &)> &instance,
         const Workers &workers);

    // Watches `folder` and the folders below it, on the stream's worker, and with `way` the
    // folders on the root's way first; with `report`, delivers what is in them.
    void walk(const std::filesystem::path &folder, int depth, bool report, bool way);
    // One event of the instance on a folder this stream watches, below the root or on its way.
    void take(uint32_t mask, const char *name, int watch, Batch &batch);
    // The kernel's queue ran over.
    void overflowed(Batch &batch);
    // The path may lead elsewhere: its way is watched anew, then that is told.
    void wayChanged(Batch &batch);
    // What a walk found, on the thread that reads the events.
    void walked(bool root, bool refused, std::vector<FileSystemEvent> found);

    std::shared_ptr<Instance> instance_;
    std::shared_ptr<Registry> registry_;
    // The stream's name on its instance.
    uint64_t id_ = 0;
    std::filesystem::path root_;
    Callback callback_;
    std::shared_ptr<SerialWorker> worker_;
    bool gone_ = false;
    bool settingUp_ = false;
    // Why the instance was refused, when it was.
    std::optional<std::string> refusal_;
};

} // namespace platform
