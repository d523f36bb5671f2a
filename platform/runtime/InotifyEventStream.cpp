#include "platform/runtime/InotifyEventStream.h"

#include "core/support/Log.h"
#include "platform/runtime/MainQueue.h"

#include <QObject>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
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
// What makes a path lead elsewhere, in a folder on its way: a name in it renamed (away, or
// something renamed over it), or the folder itself removed or renamed. A name's removal is
// heard by the watch of what it names (the next folder on the way, the watched folder, or a
// link), and a name that is missing leads nowhere: the path is looked for then, not heard.
// So files made and removed beside the way (a busy home or /tmp) raise no event at all; only
// renames there cost a look-up. Added to what a folder's watch hears already (it may be
// watched below another stream's folder as well), never in its place.
constexpr uint32_t wayChanges = IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_ONLYDIR | IN_DONT_FOLLOW | IN_MASK_ADD;
// A link on the way, watched itself: removed, or another renamed over it, it is deleted; renamed,
// it moves.
constexpr uint32_t linkChanges = IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_MASK_ADD;
// The name a link's own watch is heard for on the way: none, the link itself.
const std::string linkItself;
// As many links on one path as the kernel follows.
constexpr int maxLinks = 40;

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
        if (seen.insert({event.path.native(), event.overflow, event.folderGone, event.pathChanged})
                .second) {
            events.push_back(std::move(event));
        }
    }

    std::set<std::tuple<std::string, bool, bool, bool>> seen;
    std::vector<FileSystemEvent> events;
};

// The descriptor and its watches, shared by the thread that reads the events and the walks
// that set watches on workers: a folder watched by two streams (the same folder reached by two
// paths, say) has one watch, let go of when neither watches it any more. The lock is held only
// around the maps, never across a call that may wait on a file system. The descriptor closes
// with the last holder, so that a walk still under way never adds a watch to another file.
struct InotifyEventStream::Registry {
    Registry(int descriptor, Calls calls, LeaveOut leaveOut)
        : descriptor(descriptor), calls(std::move(calls)), leaveOut(std::move(leaveOut)) {}
    ~Registry() { ::close(descriptor); }
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    struct Stream {
        std::unordered_map<int, Folder> folders;
        // The folders on the way to the watched folder, links followed, each with the names
        // looked up in it: a change of one of those names, or of the folder itself, may make
        // the path lead elsewhere.
        std::unordered_map<int, std::set<std::string>> way;
        std::optional<std::string> limitation;
    };

    // Who hears of one watch's events: the streams that watch its folder (below their folder,
    // or it), each of every event; and those whose way passes through it, by the name they
    // look up in it, each of the events of that name and of the folder itself. So an event in
    // a busy folder on the way of many libraries (a home, /tmp) costs one look-up, not one
    // per library.
    struct Listeners {
        std::vector<uint64_t> folder;
        std::map<std::string, std::vector<uint64_t>> way;

        // The streams that hear of an event (`name` absent for one of the folder itself).
        std::vector<uint64_t> of(const char *name) const {
            std::vector<uint64_t> ids = folder;
            const auto add = [&ids](const std::vector<uint64_t> &more) {
                for (const uint64_t id : more) {
                    if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
                        ids.push_back(id);
                    }
                }
            };
            if (name == nullptr) {
                for (const auto &[looked, streams] : way) {
                    add(streams);
                }
            } else if (const auto named = way.find(name); named != way.end()) {
                add(named->second);
            }
            return ids;
        }
    };

    const int descriptor;
    const Calls calls;
    const LeaveOut leaveOut;

    // Whether the folder below a watched one is left unwatched, with what is below it.
    bool leavesOut(const fs::path &folder) const {
        return leaveOut && leaveOut(folder.filename().string());
    }
    std::mutex mutex;
    std::unordered_map<int, Listeners> listeners;
    // The streams attached, by id.
    std::unordered_map<uint64_t, Stream> streams;

    // Stream `id` hears of `watch` as a folder it watches, or on its way for `name` (the lock
    // held).
    void subscribe(uint64_t id, int watch, const std::string *name) {
        Listeners &heard = listeners[watch];
        std::vector<uint64_t> &subscribed = name ? heard.way[*name] : heard.folder;
        if (std::find(subscribed.begin(), subscribed.end(), id) == subscribed.end()) {
            subscribed.push_back(id);
        }
    }

    // Stream `id` hears of `watch` only as it still watches that folder, below it or on its
    // way (not at all once the stream went); the watch goes with its last listener (the lock
    // held).
    void release(uint64_t id, int watch) {
        const auto heard = listeners.find(watch);
        if (heard == listeners.end()) {
            return;
        }
        const auto stream = streams.find(id);
        const Stream *still = stream == streams.end() ? nullptr : &stream->second;
        if (!still || !still->folders.contains(watch)) {
            std::erase(heard->second.folder, id);
        }
        const auto way = still ? still->way.find(watch) : decltype(still->way.find(watch)){};
        for (auto named = heard->second.way.begin(); named != heard->second.way.end();) {
            if (!still || way == still->way.end() || !way->second.contains(named->first)) {
                std::erase(named->second, id);
            }
            named = named->second.empty() ? heard->second.way.erase(named) : std::next(named);
        }
        if (heard->second.folder.empty() && heard->second.way.empty()) {
            listeners.erase(heard);
            ::inotify_rm_watch(descriptor, watch);
        }
    }

    // The limitation of stream `id`, said once (the lock not held).
    void limit(uint64_t id, std::string why) {
        const std::lock_guard guard(mutex);
        if (const auto stream = streams.find(id);
            stream != streams.end() && !stream->second.limitation) {
            stream->second.limitation = std::move(why);
        }
    }

    // Stream `id` hears of `watch` from now on, as `folder` it watches, or on its way for
    // `name` (the lock not held); false, and the watch let go of unless another stream has
    // it, when the stream went while a walk was under way.
    bool hear(uint64_t id, int watch, const Folder *folder, const std::string *name) {
        const std::lock_guard guard(mutex);
        const auto stream = streams.find(id);
        if (stream == streams.end()) {
            if (!listeners.contains(watch)) {
                ::inotify_rm_watch(descriptor, watch);
            }
            return false;
        }
        subscribe(id, watch, name);
        if (folder) {
            stream->second.folders[watch] = *folder;
        } else {
            stream->second.way[watch].insert(*name);
        }
        return true;
    }

    // Watches the folders on the way to `root` for stream `id`, in place of those it watched
    // on its way before: each folder in which a name of the path is looked up, as the kernel
    // looks them up (links followed, a relative link from its own folder), and each link. Each
    // is heard from before its name is looked up in it, so that no change falls between the
    // walk and what is heard. False when the path leads nowhere now (a name on it missing, or
    // no folder): nothing is watched for that name's coming, the path is to be looked at.
    bool watchWay(uint64_t id, const fs::path &root) {
        std::unordered_map<int, std::set<std::string>> way;
        std::error_code error;
        const fs::path path = fs::absolute(root, error).lexically_normal();
        std::deque<std::string> names;
        for (const fs::path &name : path.relative_path()) {
            names.push_back(name.string());
        }
        fs::path folder = path.root_path();
        int links = 0;
        bool leads = true;
        // Adds a watch on the way, heard for `name` looked up in it (none for a link);
        // false when the walk ends there.
        const auto watchOnTheWay = [&](const fs::path &at, uint32_t mask, const std::string &name) {
            const int watch = calls.addWatch(descriptor, at.c_str(), mask);
            if (watch < 0) {
                const int why = errno;
                if (why == ENOSPC || why == ENOMEM) {
                    limit(id, limitationOf(why, false));
                } else if (why != ENOENT && why != ENOTDIR) {
                    // Gone meanwhile, the path leads nowhere; anything else leaves the way
                    // unheard.
                    limit(id, "inotify cannot watch " + at.string() + " on its way (" +
                                  std::strerror(why) + ")");
                }
                return false;
            }
            if (!hear(id, watch, nullptr, &name)) {
                return false;
            }
            way[watch].insert(name);
            return true;
        };
        while (!names.empty()) {
            const std::string name = std::move(names.front());
            names.pop_front();
            if (name.empty() || name == ".") {
                continue;
            }
            if (name == "..") {
                folder = folder.parent_path();
                continue;
            }
            const fs::path next = folder / name;
            struct stat status {};
            if (!watchOnTheWay(folder, wayChanges, name) || ::lstat(next.c_str(), &status) != 0) {
                leads = false;
                break;
            }
            if (S_ISLNK(status.st_mode)) {
                // Watched before it is read: re-pointed after that, it is heard.
                std::string target(PATH_MAX, '\0');
                const ssize_t length = watchOnTheWay(next, linkChanges, linkItself)
                                           ? ::readlink(next.c_str(), target.data(), target.size())
                                           : -1;
                if (length <= 0 || ++links > maxLinks) {
                    leads = false;
                    break;
                }
                target.resize(static_cast<size_t>(length));
                const fs::path leadsTo(target);
                std::vector<std::string> followed;
                for (const fs::path &part : leadsTo.relative_path()) {
                    followed.push_back(part.string());
                }
                names.insert(names.begin(), followed.begin(), followed.end());
                if (leadsTo.is_absolute()) {
                    folder = leadsTo.root_path();
                }
                continue;
            }
            if (!S_ISDIR(status.st_mode)) {
                leads = false;
                break;
            }
            // The watched folder itself is heard by its own watch.
            if (names.empty()) {
                break;
            }
            folder = next;
        }
        const std::lock_guard guard(mutex);
        const auto stream = streams.find(id);
        if (stream == streams.end()) {
            return leads; // gone meanwhile: its watches went with it
        }
        const std::unordered_map<int, std::set<std::string>> before =
            std::exchange(stream->second.way, std::move(way));
        for (const auto &[watch, looked] : before) {
            release(id, watch);
        }
        return leads;
    }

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
                limit(id, limitationOf(error, false));
            } else {
                log()->warn("Cannot watch {}: {}", folder.string(), std::strerror(error));
            }
            return false;
        }
        if (const Folder heard{folder, depth}; !hear(id, watch, &heard, nullptr)) {
            return false;
        }
        if (depth >= maxDepth) {
            return true;
        }
        // Listed once its watch is set: whatever is made after that is heard of.
        std::error_code error;
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                       error);
             !error && it != fs::directory_iterator(); it.increment(error)) {
            const bool isFolder =
                it->is_directory(error) && !it->is_symlink(error) && !leavesOut(it->path());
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
    static std::shared_ptr<Instance> make(const Calls &calls, const LeaveOut &leaveOut,
                                          std::optional<std::string> &refusal) {
        const int descriptor = calls.init(IN_NONBLOCK | IN_CLOEXEC);
        if (descriptor < 0) {
            // Out of instances (or descriptors, or memory): a state of the system, not of the
            // folder, which is still there to be looked at.
            refusal = limitationOf(errno, true);
            return nullptr;
        }
        return std::shared_ptr<Instance>(
            new Instance(std::make_shared<Registry>(descriptor, calls, leaveOut)));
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
        std::vector<int> watches;
        for (const auto &[watch, folder] : stream->second.folders) {
            watches.push_back(watch);
        }
        for (const auto &[watch, names] : stream->second.way) {
            watches.push_back(watch);
        }
        registry_->streams.erase(stream);
        for (const int watch : watches) {
            registry_->release(id, watch);
        }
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
                const char *name = event->len > 0 ? event->name : nullptr;
                std::vector<uint64_t> ids;
                {
                    const std::lock_guard guard(registry_->mutex);
                    const auto heard = registry_->listeners.find(event->wd);
                    if (heard == registry_->listeners.end()) {
                        continue;
                    }
                    ids = heard->second.of(name);
                    if (event->mask & IN_IGNORED) {
                        // The kernel let go of the watch (its folder removed, or unmounted).
                        registry_->listeners.erase(heard);
                    }
                }
                for (const uint64_t id : ids) {
                    if (InotifyEventStream *found = stream(id)) {
                        found->take(event->mask, name, event->wd, batches[id]);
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

InotifyEventStream::Factory InotifyEventStream::factory(Calls calls, Workers workers,
                                                        LeaveOut leaveOut) {
    struct Shared {
        Calls calls;
        Workers workers;
        LeaveOut leaveOut;
        std::weak_ptr<Instance> instance;
    };
    const auto shared = std::make_shared<Shared>(
        Shared{std::move(calls), std::move(workers), std::move(leaveOut), {}});
    return [shared](const fs::path &folder, Callback callback) {
        return open(
            folder, std::move(callback),
            [shared](std::optional<std::string> &refusal) {
                std::shared_ptr<Instance> instance = shared->instance.lock();
                if (!instance) {
                    // The first stream, or the first since the system refused one.
                    instance = Instance::make(shared->calls, shared->leaveOut, refusal);
                    shared->instance = instance;
                }
                return instance;
            },
            shared->workers);
    };
}

std::unique_ptr<FileSystemEventStream>
InotifyEventStream::open(const fs::path &folder, Callback callback, const Calls &calls) {
    return open(folder, std::move(callback),
                [&calls](std::optional<std::string> &refusal) {
                    return Instance::make(calls, {}, refusal);
                },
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
        stream->walk(folder, 0, false, true);
        return stream;
    }
    // The way first: a change of it after the folder's own watch is set is heard.
    stream->registry_->watchWay(stream->id_, folder);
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

void InotifyEventStream::walk(const fs::path &folder, int depth, bool report, bool way) {
    worker_->run([registry = registry_, id = id_, post = instance_->post(), folder, depth, report,
                  way, instance = std::weak_ptr<Instance>(instance_)] {
        // The way first: a change of it after the folder's own watch is set is heard. A way
        // that led nowhere as it was walked is told, so that the path is looked at.
        const bool leads = !way || registry->watchWay(id, folder);
        std::vector<FileSystemEvent> found;
        const bool refused = !registry->watchTree(id, folder, depth, report ? &found : nullptr);
        if (!leads) {
            found.push_back({folder, false, false, true});
        }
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
    // Folders created meanwhile may have no watch yet, and the way may have changed unheard.
    if (worker_) {
        walk(root_, 0, false, false);
    } else {
        registry_->watchTree(id_, root_, 0, nullptr);
    }
    batch.add({root_, true});
    wayChanged(batch);
}

void InotifyEventStream::wayChanged(Batch &batch) {
    if (gone_) {
        return;
    }
    if (!worker_) {
        registry_->watchWay(id_, root_);
        batch.add({root_, false, false, true});
        return;
    }
    // Told once the new way is watched, so that a look at the path then misses nothing that
    // comes after it.
    worker_->run([registry = registry_, id = id_, root = root_, post = instance_->post(),
                  instance = std::weak_ptr<Instance>(instance_)] {
        registry->watchWay(id, root);
        post([instance, id] {
            if (const std::shared_ptr<Instance> alive = instance.lock()) {
                if (InotifyEventStream *stream = alive->stream(id); stream && !stream->gone_) {
                    const Callback callback = stream->callback_;
                    callback({{stream->root_, false, false, true}});
                }
            }
        });
    });
}

void InotifyEventStream::take(uint32_t mask, const char *name, int watch, Batch &batch) {
    if (gone_) {
        return;
    }
    bool onTheWay = false;
    std::optional<Folder> parent;
    {
        const std::lock_guard guard(registry_->mutex);
        Registry::Stream &stream = registry_->streams[id_];
        if (const auto way = stream.way.find(watch); way != stream.way.end()) {
            onTheWay = (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) != 0 ||
                       (name != nullptr &&
                        (mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) != 0 &&
                        way->second.contains(name));
            if (mask & IN_IGNORED) {
                stream.way.erase(way);
            }
        }
        if (const auto folder = stream.folders.find(watch); folder != stream.folders.end()) {
            parent = folder->second;
            if ((mask & IN_IGNORED) && parent->depth > 0) {
                stream.folders.erase(folder);
            }
        }
    }
    if (onTheWay) {
        wayChanged(batch);
    }
    if (!parent) {
        return;
    }
    // The watched folder removed, moved away or unmounted: a folder put back at its place later
    // is another folder, which this stream does not watch.
    if (parent->depth == 0 && (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))) {
        batch.add({root_, false, true});
        gone_ = true;
        return;
    }
    if (mask & IN_IGNORED) {
        return;
    }
    const fs::path changed = name != nullptr ? parent->path / name : parent->path;
    batch.add({changed});
    if ((mask & IN_ISDIR) && (mask & (IN_CREATE | IN_MOVED_TO)) && parent->depth < maxDepth &&
        !registry_->leavesOut(changed)) {
        if (worker_) {
            walk(changed, parent->depth + 1, true, false);
        } else {
            std::vector<FileSystemEvent> found;
            registry_->watchTree(id_, changed, parent->depth + 1, &found);
            for (FileSystemEvent &event : found) {
                batch.add(std::move(event));
            }
        }
    }
}

} // namespace platform
