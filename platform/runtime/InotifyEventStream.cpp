#include "platform/runtime/InotifyEventStream.h"

#include "core/support/Log.h"
#include "platform/runtime/MainQueue.h"

#include <QObject>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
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

// The descriptor and its watches, shared by the thread that reads the events and the walks
// that set watches on workers: a folder watched by two streams (the same folder reached by two
// paths, say) has one watch, let go of when neither watches it any more. The lock is held only
// around the maps, never across a call that may wait on a file system. The descriptor closes
// with the last holder, so that a walk still under way never adds a watch to another file.
struct InotifyEventStream::Registry {
    Registry(int descriptor, Calls calls) : descriptor(descriptor), calls(std::move(calls)) {}
    ~Registry() { ::close(descriptor); }
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    struct Stream {
        std::unordered_map<int, Folder> folders;
        std::optional<std::string> limitation;
    };

    const int descriptor;
    const Calls calls;
    std::mutex mutex;
    std::unordered_map<int, std::vector<uint64_t>> subscribers;
    // The streams attached, by id.
    std::unordered_map<uint64_t, Stream> streams;

    // Watches `folder` and those below it for stream `id`, adding what is in them to `found`
    // when given; false when `folder` itself got no watch.
    bool watchTree(uint64_t id, const fs::path &folder, int depth,
                   std::vector<FileSystemEvent> *found) {
        // Only the watched folder itself may be reached through a symbolic link.
        const uint32_t mask =
            watchedChanges | IN_ONLYDIR | IN_EXCL_UNLINK | (depth > 0 ? IN_DONT_FOLLOW : 0);
        const int watch = calls.addWatch(descriptor, folder.c_str(), mask);
        if (watch < 0) {
            const int error = errno;
            if (error == ENOSPC || error == ENOMEM) {
                // Past the system's limits, every folder would be logged, at each overflow:
                // the limitation is said once by whoever follows the stream.
                const std::lock_guard guard(mutex);
                if (const auto stream = streams.find(id);
                    stream != streams.end() && !stream->second.limitation) {
                    stream->second.limitation = limitationOf(error, false);
                }
            } else {
                log()->warn("Cannot watch {}: {}", folder.string(), std::strerror(error));
            }
            return false;
        }
        {
            const std::lock_guard guard(mutex);
            const auto stream = streams.find(id);
            if (stream == streams.end()) {
                // The stream went while the walk was under way.
                if (!subscribers.contains(watch)) {
                    ::inotify_rm_watch(descriptor, watch);
                }
                return false;
            }
            std::vector<uint64_t> &subscribed = subscribers[watch];
            if (std::find(subscribed.begin(), subscribed.end(), id) == subscribed.end()) {
                subscribed.push_back(id);
            }
            stream->second.folders[watch] = {folder, depth};
        }
        if (depth >= maxDepth) {
            return true;
        }
        // Listed once its watch is set: whatever is made after that is heard of.
        std::error_code error;
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                       error);
             !error && it != fs::directory_iterator(); it.increment(error)) {
            const bool isFolder = it->is_directory(error) && !it->is_symlink(error);
            if (found) {
                found->push_back({it->path()});
            }
            if (isFolder) {
                watchTree(id, it->path(), depth + 1, found);
            }
        }
        return true;
    }
};

// One inotify descriptor, read on the event loop of the thread that made it, serving every
// stream attached to it.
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
        return std::shared_ptr<Instance>(
            new Instance(std::make_shared<Registry>(descriptor, calls)));
    }

    ~Instance() { notifier_.reset(); }
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    const std::shared_ptr<Registry> &registry() const { return registry_; }
    Mailbox::Post post() const { return mailbox_.post(); }

    uint64_t attach(InotifyEventStream *stream) {
        streams_.emplace(++lastStream_, stream);
        const std::lock_guard guard(registry_->mutex);
        registry_->streams[lastStream_];
        return lastStream_;
    }

    void detach(uint64_t id) {
        streams_.erase(id);
        const std::lock_guard guard(registry_->mutex);
        const auto stream = registry_->streams.find(id);
        if (stream == registry_->streams.end()) {
            return;
        }
        for (const auto &[watch, folder] : stream->second.folders) {
            const auto subscribed = registry_->subscribers.find(watch);
            if (subscribed == registry_->subscribers.end()) {
                continue;
            }
            std::erase(subscribed->second, id);
            if (subscribed->second.empty()) {
                registry_->subscribers.erase(subscribed);
                ::inotify_rm_watch(registry_->descriptor, watch);
            }
        }
        registry_->streams.erase(stream);
    }

    InotifyEventStream *stream(uint64_t id) const {
        const auto found = streams_.find(id);
        return found == streams_.end() ? nullptr : found->second;
    }

private:
    explicit Instance(std::shared_ptr<Registry> registry)
        : registry_(std::move(registry)), notifier_(std::make_unique<QSocketNotifier>(
                                              registry_->descriptor, QSocketNotifier::Read)) {
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    }

    void readEvents() {
        // A delivery may take the last stream away, and the instance with it.
        const std::shared_ptr<Instance> self = shared_from_this();
        std::map<uint64_t, Batch> batches;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(registry_->descriptor, buffer, sizeof buffer);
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
                std::vector<uint64_t> ids;
                {
                    const std::lock_guard guard(registry_->mutex);
                    const auto subscribed = registry_->subscribers.find(event->wd);
                    if (subscribed == registry_->subscribers.end()) {
                        continue;
                    }
                    ids = subscribed->second;
                    if (event->mask & IN_IGNORED) {
                        // The kernel let go of the watch (its folder removed, or unmounted).
                        registry_->subscribers.erase(subscribed);
                    }
                }
                for (const uint64_t id : ids) {
                    if (InotifyEventStream *found = stream(id)) {
                        found->take(event->mask, event->len > 0 ? event->name : nullptr, event->wd,
                                    batches[id]);
                    }
                }
            }
        }
        for (auto &[id, batch] : batches) {
            InotifyEventStream *found = stream(id);
            if (found == nullptr || batch.events.empty()) {
                continue;
            }
            // The callback may destroy its stream, or another: it runs from a copy, and the
            // next stream is looked up again.
            const Callback callback = found->callback_;
            callback(batch.events);
        }
    }

    std::shared_ptr<Registry> registry_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // What the walks find comes back here; dropped once the instance is gone.
    QObject receiver_;
    const Mailbox mailbox_{&receiver_};
    std::map<uint64_t, InotifyEventStream *> streams_;
    uint64_t lastStream_ = 0;
};

InotifyEventStream::Calls InotifyEventStream::Calls::system() {
    return {&::inotify_init1, &::inotify_add_watch};
}

InotifyEventStream::Factory InotifyEventStream::factory(Calls calls, Workers workers) {
    struct Shared {
        Calls calls;
        Workers workers;
        std::weak_ptr<Instance> instance;
    };
    const auto shared = std::make_shared<Shared>(Shared{std::move(calls), std::move(workers), {}});
    return [shared](const fs::path &folder, Callback callback) {
        return open(
            folder, std::move(callback),
            [shared](std::optional<std::string> &refusal) {
                std::shared_ptr<Instance> instance = shared->instance.lock();
                if (!instance) {
                    // The first stream, or the first since the system refused one.
                    instance = Instance::make(shared->calls, refusal);
                    shared->instance = instance;
                }
                return instance;
            },
            shared->workers);
    };
}

std::unique_ptr<FileSystemEventStream>
InotifyEventStream::open(const fs::path &folder, Callback callback, const Calls &calls) {
    return open(
        folder, std::move(callback),
        [&calls](std::optional<std::string> &refusal) { return Instance::make(calls, refusal); },
        {});
}

std::unique_ptr<FileSystemEventStream> InotifyEventStream::open(
    const fs::path &folder, Callback callback,
    const std::function<std::shared_ptr<Instance>(std::optional<std::string> &)> &instance,
    const Workers &workers) {
    std::optional<std::string> refusal;
    std::shared_ptr<Instance> shared = instance(refusal);
    std::unique_ptr<InotifyEventStream> stream(new InotifyEventStream(
        std::move(shared), folder, std::move(callback), workers ? workers() : nullptr));
    if (!stream->instance_) {
        stream->refusal_ = refusal;
        return stream;
    }
    if (stream->worker_) {
        // Whether the folder can be watched is told by a delivery: gone when it cannot.
        stream->settingUp_ = true;
        stream->walk(folder, 0, false);
        return stream;
    }
    if (!stream->registry_->watchTree(stream->id_, folder, 0, nullptr) && !stream->limitation()) {
        return nullptr;
    }
    return stream;
}

InotifyEventStream::InotifyEventStream(std::shared_ptr<Instance> instance, fs::path root,
                                       Callback callback, std::shared_ptr<SerialWorker> worker)
    : instance_(std::move(instance)), root_(std::move(root)), callback_(std::move(callback)),
      worker_(std::move(worker)) {
    if (instance_) {
        registry_ = instance_->registry();
        id_ = instance_->attach(this);
    }
}

InotifyEventStream::~InotifyEventStream() {
    if (instance_) {
        instance_->detach(id_);
    }
}

size_t InotifyEventStream::watchedFolders() const {
    if (!registry_) {
        return 0;
    }
    const std::lock_guard guard(registry_->mutex);
    const auto stream = registry_->streams.find(id_);
    return stream == registry_->streams.end() ? 0 : stream->second.folders.size();
}

std::optional<std::string> InotifyEventStream::limitation() const {
    if (!registry_) {
        return refusal_;
    }
    const std::lock_guard guard(registry_->mutex);
    const auto stream = registry_->streams.find(id_);
    return stream == registry_->streams.end() ? std::nullopt : stream->second.limitation;
}

void InotifyEventStream::walk(const fs::path &folder, int depth, bool report) {
    worker_->run([registry = registry_, id = id_, post = instance_->post(), folder, depth, report,
                  instance = std::weak_ptr<Instance>(instance_)] {
        std::vector<FileSystemEvent> found;
        const bool refused = !registry->watchTree(id, folder, depth, report ? &found : nullptr);
        post([instance, id, refused, depth, found = std::move(found)]() mutable {
            if (const std::shared_ptr<Instance> alive = instance.lock()) {
                if (InotifyEventStream *stream = alive->stream(id)) {
                    stream->walked(depth == 0, refused, std::move(found));
                }
            }
        });
    });
}

void InotifyEventStream::walked(bool root, bool refused, std::vector<FileSystemEvent> found) {
    if (root) {
        settingUp_ = false;
    }
    if (gone_) {
        return;
    }
    const std::optional<std::string> limited = limitation();
    if (root && refused && !limited) {
        // Not there, not a folder, or not readable: as if it had gone.
        gone_ = true;
        found = {{root_, false, true}};
    } else if (found.empty() && !limited && !root) {
        return;
    }
    // A delivery of nothing tells the one who follows the stream that it has set itself up,
    // and to look at its limitation.
    const Callback callback = callback_;
    callback(found);
}

void InotifyEventStream::overflowed(Batch &batch) {
    if (gone_) {
        return;
    }
    // Folders created meanwhile may have no watch yet.
    if (worker_) {
        walk(root_, 0, false);
    } else {
        registry_->watchTree(id_, root_, 0, nullptr);
    }
    batch.add({root_, true});
}

void InotifyEventStream::take(uint32_t mask, const char *name, int watch, Batch &batch) {
    if (gone_) {
        return;
    }
    Folder parent;
    {
        const std::lock_guard guard(registry_->mutex);
        auto &folders = registry_->streams[id_].folders;
        const auto folder = folders.find(watch);
        if (folder == folders.end()) {
            return;
        }
        parent = folder->second;
        if ((mask & IN_IGNORED) && parent.depth > 0) {
            folders.erase(folder);
        }
    }
    // The watched folder removed, moved away or unmounted: a folder put back at its place later
    // is another folder, which this stream does not watch.
    if (parent.depth == 0 && (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))) {
        batch.add({root_, false, true});
        gone_ = true;
        return;
    }
    if (mask & IN_IGNORED) {
        return;
    }
    const fs::path changed = name != nullptr ? parent.path / name : parent.path;
    batch.add({changed});
    if ((mask & IN_ISDIR) && (mask & (IN_CREATE | IN_MOVED_TO)) && parent.depth < maxDepth) {
        if (worker_) {
            walk(changed, parent.depth + 1, true);
        } else {
            std::vector<FileSystemEvent> found;
            registry_->watchTree(id_, changed, parent.depth + 1, &found);
            for (FileSystemEvent &event : found) {
                batch.add(std::move(event));
            }
        }
    }
}

} // namespace platform
