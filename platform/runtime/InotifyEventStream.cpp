#include "platform/runtime/InotifyEventStream.h"

#include "core/support/Log.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <system_error>
#include <tuple>

namespace platform {

namespace fs = std::filesystem;

namespace {

auto log() {
    return tandrel::logger("com.ostrevale.tandrel.host", "watcher");
}

// What changes a file's contents or a folder's listing; reads and opens are left out, so
// reading a library never reports a change of it. So is the close of a descriptor opened for
// writing: a reader may open a file read-write and write nothing (SQLite opens a database's
// write-ahead log so even on a read-only connection), and every write, truncation included,
// is reported as a modification of its own.
constexpr uint32_t watchedChanges =
    IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// Why a stream hears less than it should: the system's limits, which a user may raise, named
// as the system names them.
std::string limitationOf(int error, bool starting) {
    if (starting && error == EMFILE) {
        return "the system's limit of inotify instances is reached (fs.inotify.max_user_instances)";
    }
    if (!starting && error == ENOSPC) {
        return "the system's limit of inotify watches is reached (fs.inotify.max_user_watches)";
    }
    return std::string("inotify cannot watch it (") + std::strerror(error) + ")";
}

} // namespace

// Adds each event once, in the order first seen.
struct InotifyEventStream::Batch {
    void add(FileSystemEvent event) {
        if (seen.insert({event.path.native(), event.overflow, event.folderGone}).second) {
            events.push_back(std::move(event));
        }
    }

    std::set<std::tuple<std::string, bool, bool>> seen;
    std::vector<FileSystemEvent> events;
};

// One inotify descriptor, read on the event loop of the thread that made it, whose watches
// serve every stream attached to it: a folder watched by two streams (the same folder reached
// by two paths, say) has one watch, let go of when neither watches it any more.
class InotifyEventStream::Instance : public std::enable_shared_from_this<Instance> {
public:
    // Null, and why in `refusal`, when the system refuses an instance.
    static std::shared_ptr<Instance> make(const Calls &calls, std::optional<std::string> &refusal) {
        const int descriptor = calls.init(IN_NONBLOCK | IN_CLOEXEC);
        if (descriptor < 0) {
            // Out of instances (or descriptors, or memory): a state of the system, not of the
            // folder, which is still there to be looked at.
            refusal = limitationOf(errno, true);
            return nullptr;
        }
        return std::shared_ptr<Instance>(new Instance(descriptor, calls));
    }

    ~Instance() {
        notifier_.reset();
        ::close(descriptor_);
    }
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    uint64_t attach(InotifyEventStream *stream) {
        streams_.emplace(++lastStream_, stream);
        return lastStream_;
    }

    void detach(uint64_t id, const std::unordered_map<int, Folder> &folders) {
        streams_.erase(id);
        for (const auto &[watch, folder] : folders) {
            const auto subscribed = subscribers_.find(watch);
            if (subscribed == subscribers_.end()) {
                continue;
            }
            std::erase(subscribed->second, id);
            if (subscribed->second.empty()) {
                subscribers_.erase(subscribed);
                ::inotify_rm_watch(descriptor_, watch);
            }
        }
    }

    // The watch of `folder` for the stream; -1 with errno set when there is none.
    int watch(uint64_t id, const fs::path &folder, uint32_t mask) {
        const int watch = calls_.addWatch(descriptor_, folder.c_str(), mask);
        if (watch >= 0) {
            std::vector<uint64_t> &subscribed = subscribers_[watch];
            if (std::find(subscribed.begin(), subscribed.end(), id) == subscribed.end()) {
                subscribed.push_back(id);
            }
        }
        return watch;
    }

private:
    Instance(int descriptor, Calls calls)
        : descriptor_(descriptor), calls_(std::move(calls)),
          notifier_(std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read)) {
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    }

    void readEvents() {
        // A delivery may take the last stream away, and the instance with it.
        const std::shared_ptr<Instance> self = shared_from_this();
        std::map<uint64_t, Batch> batches;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(descriptor_, buffer, sizeof buffer);
            if (length < 0 && errno == EINTR) {
                continue;
            }
            if (length <= 0) {
                break; // drained (EAGAIN), or nothing more to read
            }
            for (const char *at = buffer; at < buffer + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                at += sizeof(inotify_event) + event->len;
                if (event->mask & IN_Q_OVERFLOW) {
                    for (const auto &[id, stream] : streams_) {
                        stream->overflowed(batches[id]);
                    }
                    continue;
                }
                const auto subscribed = subscribers_.find(event->wd);
                if (subscribed == subscribers_.end()) {
                    continue;
                }
                // A stream may watch a folder made below anew meanwhile.
                const std::vector<uint64_t> ids = subscribed->second;
                for (const uint64_t id : ids) {
                    if (const auto stream = streams_.find(id); stream != streams_.end()) {
                        stream->second->take(event->mask, event->len > 0 ? event->name : nullptr,
                                             event->wd, batches[id]);
                    }
                }
                if (event->mask & IN_IGNORED) {
                    // The kernel let go of the watch (its folder removed, or unmounted).
                    subscribers_.erase(event->wd);
                }
            }
        }
        for (auto &[id, batch] : batches) {
            const auto stream = streams_.find(id);
            if (stream == streams_.end() || batch.events.empty()) {
                continue;
            }
            // The callback may destroy its stream, or another: it runs from a copy, and the
            // next stream is looked up again.
            const Callback callback = stream->second->callback_;
            callback(batch.events);
        }
    }

    int descriptor_;
    Calls calls_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<uint64_t, InotifyEventStream *> streams_;
    uint64_t lastStream_ = 0;
    std::unordered_map<int, std::vector<uint64_t>> subscribers_;
};

InotifyEventStream::Calls InotifyEventStream::Calls::system() {
    return {&::inotify_init1, &::inotify_add_watch};
}

InotifyEventStream::Factory InotifyEventStream::factory(Calls calls) {
    struct Shared {
        Calls calls;
        std::weak_ptr<Instance> instance;
    };
    const auto shared = std::make_shared<Shared>(Shared{std::move(calls), {}});
    return [shared](const fs::path &folder, Callback callback) {
        return open(folder, std::move(callback), [shared](std::optional<std::string> &refusal) {
            std::shared_ptr<Instance> instance = shared->instance.lock();
            if (!instance) {
                // The first stream, or the first since the system refused one.
                instance = Instance::make(shared->calls, refusal);
                shared->instance = instance;
            }
            return instance;
        });
    };
}

std::unique_ptr<FileSystemEventStream>
InotifyEventStream::open(const fs::path &folder, Callback callback, const Calls &calls) {
    return open(folder, std::move(callback), [&calls](std::optional<std::string> &refusal) {
        return Instance::make(calls, refusal);
    });
}

std::unique_ptr<FileSystemEventStream> InotifyEventStream::open(
    const fs::path &folder, Callback callback,
    const std::function<std::shared_ptr<Instance>(std::optional<std::string> &)> &instance) {
    std::optional<std::string> refusal;
    std::shared_ptr<Instance> shared = instance(refusal);
    std::unique_ptr<InotifyEventStream> stream(
        new InotifyEventStream(std::move(shared), folder, std::move(callback)));
    if (!stream->instance_) {
        stream->limitation_ = refusal;
        return stream;
    }
    if (!stream->watchTree(folder, 0, nullptr) && !stream->limitation_) {
        return nullptr;
    }
    return stream;
}

InotifyEventStream::InotifyEventStream(std::shared_ptr<Instance> instance, fs::path root,
                                       Callback callback)
    : instance_(std::move(instance)), root_(std::move(root)), callback_(std::move(callback)) {
    if (instance_) {
        id_ = instance_->attach(this);
    }
}

InotifyEventStream::~InotifyEventStream() {
    if (instance_) {
        instance_->detach(id_, folders_);
    }
}

bool InotifyEventStream::watchTree(const fs::path &folder, int depth, Batch *found) {
    // Only the watched folder itself may be reached through a symbolic link.
    const uint32_t mask =
        watchedChanges | IN_ONLYDIR | IN_EXCL_UNLINK | (depth > 0 ? IN_DONT_FOLLOW : 0);
    const int watch = instance_->watch(id_, folder, mask);
    if (watch < 0) {
        const int error = errno;
        if (error == ENOSPC || error == ENOMEM) {
            // Past the system's limits, every folder would be logged, at each overflow: the
            // limitation is said once by whoever follows the stream.
            if (!limitation_) {
                limitation_ = limitationOf(error, false);
            }
        } else {
            log()->warn("Cannot watch {}: {}", folder.string(), std::strerror(error));
        }
        return false;
    }
    folders_[watch] = {folder, depth};
    if (depth >= maxDepth) {
        return true;
    }
    std::error_code error;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
        const bool isFolder = it->is_directory(error) && !it->is_symlink(error);
        if (found) {
            found->add({it->path()});
        }
        if (isFolder) {
            watchTree(it->path(), depth + 1, found);
        }
    }
    return true;
}

void InotifyEventStream::overflowed(Batch &batch) {
    if (gone_) {
        return;
    }
    // Folders created meanwhile may have no watch yet.
    watchTree(root_, 0, nullptr);
    batch.add({root_, true});
}

void InotifyEventStream::take(uint32_t mask, const char *name, int watch, Batch &batch) {
    if (gone_) {
        return;
    }
    const auto folder = folders_.find(watch);
    if (folder == folders_.end()) {
        return;
    }
    // The watched folder removed, moved away or unmounted: a folder put back at its place later
    // is another folder, which this stream does not watch.
    if (folder->second.depth == 0 &&
        (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))) {
        batch.add({root_, false, true});
        gone_ = true;
        return;
    }
    if (mask & IN_IGNORED) {
        folders_.erase(folder);
        return;
    }
    const Folder parent = folder->second;
    const fs::path changed = name != nullptr ? parent.path / name : parent.path;
    batch.add({changed});
    if ((mask & IN_ISDIR) && (mask & (IN_CREATE | IN_MOVED_TO)) && parent.depth < maxDepth) {
        watchTree(changed, parent.depth + 1, &batch);
    }
}

} // namespace platform
