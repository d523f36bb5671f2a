#include "host/state/AppState.h"

#include "core/database/LibraryScanner.h"
#include "core/model/BundledPresets.h"
#include "core/snapshot/SnapshotWriter.h"
#include "core/support/Log.h"
#include "host/bridge/ExtensionBridge.h"
#include "host/state/TimelineTextOrder.h"
#include "platform/runtime/InotifyEventStream.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/MountInfoWatch.h"

#include <QPointer>

#include <malloc.h>

namespace tandrel {

namespace {

Uuid firstBuiltInPresetID() {
    const auto &table = BundledPresets::table();
    return table.empty() ? Uuid::random() : table.front().id;
}

} // namespace

AppState::Services AppState::Services::standard() {
    // The readings and looks below run on a worker per library, each a thread while it has
    // work: a thousand libraries added at once are a thousand threads. Left to itself, the
    // allocator gives threads up to eight arenas per core, each of which keeps what its
    // threads freed: once they were read, 1,000 sample libraries left 470 MiB held where 63 MiB
    // was data. A few arenas shared by every thread keep little more than the data.
    ::mallopt(M_ARENA_MAX, readingArenas);
    return {
        .userDefaults = platform::SettingsKeyValueStore::standardUserDefaults(),
        .clock = platform::Clock::system(),
        .timers = platform::eventLoopTimers(),
        // Each library's watches are set by a worker of its own: a folder on a drive that does
        // not answer holds up no window. Media folders are not watched: renders and imports
        // written there wake nothing.
        .fileSystemEvents = platform::InotifyEventStream::factory(
            platform::InotifyEventStream::Calls::system(),
            [] { return std::make_shared<platform::SerialWorker>(); },
            &LibraryWatcher::holdsNoDatabases),
        .mountChanges = platform::MountInfoWatch::factory(),
        .scanLibrary = &LibraryScanner::scanSettled,
        .readingWorkers = [] { return std::make_shared<platform::SerialWorker>(); },
        // Each document after the first encodes only the entries that changed.
        .writeSnapshot =
            [encoder = std::make_shared<SnapshotEncoder>()](const TandrelSnapshot &snapshot) {
                SnapshotWriter::writeEncoded(snapshot, *encoder);
            },
        .clearSnapshot = &SnapshotWriter::clear,
        .servedTimelineID = &SnapshotWriter::servedTimelineID,
        .publishPresets = &ExtensionBridge::publishPresets,
        .checkPluginUpdate = nullptr,
        .validation = ValidationServices::standard(),
        .observeExtension = &ExtensionBridge::observeDarwinNotification,
    };
}

AppState::AppState(Services services, QObject *parent)
    : QObject(parent), services_(std::move(services)), activePresetID_(firstBuiltInPresetID()),
      queryResolver_(std::make_shared<QueryResolver>(timelineTextOrder(), services_.validation)) {
    // A state object that is never started may have no user defaults.
    settingsWrittenLater_ =
        services_.userDefaults &&
        services_.userDefaults->whenWritten([state = QPointer<AppState>(this)](bool stored) {
            if (state != nullptr) {
                state->tellSettingsStored(stored);
            }
        });
}

AppState::~AppState() {
    // Bookmarks made in the task that ends with the object are kept all the same.
    storePendingBookmarks();
    // Readings under way are not waited for (one may wait on a drive that never answers):
    // they hold what they read through, write nothing, and what they would hand back is
    // dropped with the mailbox.
}

void AppState::reading(const std::shared_ptr<platform::SerialWorker> &worker,
                       std::function<std::function<void()>()> work) {
    if (!worker) {
        work()();
        return;
    }
    worker->run([post = mailbox_.post(), work = std::move(work)] { post(work()); });
}

std::shared_ptr<platform::SerialWorker> AppState::libraryWorker(const std::filesystem::path &url) {
    if (!services_.readingWorkers) {
        return nullptr;
    }
    std::shared_ptr<platform::SerialWorker> &worker = libraryWorkers_[url];
    if (!worker) {
        worker = services_.readingWorkers();
    }
    return worker;
}

std::shared_ptr<platform::SerialWorker> AppState::resolverWorker() {
    if (!resolverWorker_ && services_.readingWorkers) {
        resolverWorker_ = services_.readingWorkers();
    }
    return resolverWorker_;
}

std::shared_ptr<platform::SerialWorker> AppState::fileWorker() {
    if (!fileWorker_ && services_.readingWorkers) {
        fileWorker_ = services_.readingWorkers();
    }
    return fileWorker_;
}

void AppState::start() {
    if (hasStarted_) {
        return;
    }
    hasStarted_ = true;
    libraryWatcher_ = std::make_unique<LibraryWatcher>(
        [this](const std::filesystem::path &libraryURL) {
            // A retry's read is only what it is while no change is heard after it.
            std::optional<platform::Clock::SteadyTime> retried;
            if (libraryWatcher_->reportsARetry(libraryURL)) {
                retried = services_.clock->steadyNow();
            }
            handleLibraryChange(libraryURL, retried);
        },
        LibraryWatcher::Environment{services_.clock, services_.timers, services_.fileSystemEvents,
                                    services_.mountChanges, services_.readingWorkers},
        [this](const std::filesystem::path &libraryURL, const std::optional<std::string> &note) {
            const bool silent = libraryWatcher_->doesNotAnswer(libraryURL);
            // Told from inside a watch, which may run in the middle of a change of the list.
            platform::MainQueue::async(
                this, [this, libraryURL, note, silent] { noteWatching(libraryURL, note, silent); });
        });
    // Until the choice and the libraries of the last run are back, nothing says whether the
    // snapshot file that run left is still the one to serve: the rewrites the start's own
    // changes ask for wait, and one write decides.
    starting_ = true;
    loadPresets();
    setProjectStartTimecode(
        services_.userDefaults->string(projectStartTimecodeKey).value_or(QString()).toStdString());
    restoreBookmarkedLibraries();
    retryUnresolvedBookmarks();
    restoreActiveTimeline();
    starting_ = false;
    keepSnapshotFoundAtStart();
    writeActiveSnapshot();
    updateStatus();
    publishPresetsToExtension();
    observeExtensionSelection();
    observeExtensionXMLDrops();
    platform::MainQueue::async(this, [this] { checkAndUpdatePluginIfNeeded(); });
}

void AppState::finishWrites(std::chrono::steady_clock::time_point deadline) {
    if (!services_.userDefaults) {
        return;
    }
    storePendingBookmarks();
    services_.userDefaults->finishWrites(deadline);
    // The snapshot file's worker touches nothing but that file, under Application Support.
    if (fileWorker_) {
        fileWorker_->waitUntilIdle(deadline);
    }
}

void AppState::noteWatching(const std::filesystem::path &url,
                            const std::optional<std::string> &note, bool doesNotAnswer) {
    if (const std::optional<size_t> at = libraryIndex(url)) {
        changeLibrary(*at, [&](WatchedLibrary &library) {
            library.watchingNote = note;
            library.doesNotAnswer = doesNotAnswer;
        });
    }
}

void AppState::setPresets(std::vector<DisplayConfig> presets) {
    setPresets(std::move(presets), activePresetID_);
}

void AppState::setActivePresetID(const Uuid &id) {
    if (publish(activePresetID_, id, &AppState::activePresetIDChanged)) {
        saveActivePresetID();
        writeActiveSnapshot();
        publishPresetsToExtension();
    }
}

void AppState::setProjectStartTimecode(std::string timecode) {
    // While the chosen timeline waits for its library, the start timecode it will be read with
    // is not known here: one typed then would be taken for the project's and serve in place of
    // the library's own once it is back. Only taking an override away is taken then.
    if (!timecode.empty() && !starting_ && chosenTimelineAwaitsLibrary()) {
        logger("com.ostrevale.tandrel.host", "snapshot")
            ->info("Start timecode not taken: the chosen timeline waits for its library");
        return;
    }
    if (publish(projectStartTimecode_, std::move(timecode),
                &AppState::projectStartTimecodeChanged)) {
        storeSetting(projectStartTimecodeKey, QString::fromStdString(projectStartTimecode_));
        writeActiveSnapshot();
    }
}

void AppState::setSelectedElementID(std::optional<Uuid> id) {
    publish(selectedElementID_, std::move(id), &AppState::selectedElementIDChanged);
}

void AppState::setSelectedElementIDs(std::set<Uuid> ids) {
    publish(selectedElementIDs_, std::move(ids), &AppState::selectedElementIDsChanged);
}

void AppState::setPendingXMLDropURL(std::optional<std::filesystem::path> url) {
    publish(pendingXMLDropURL_, std::move(url), &AppState::pendingXMLDropURLChanged);
}

std::optional<size_t> AppState::activePresetIndex() const {
    for (size_t i = 0; i < presets_.size(); ++i) {
        if (presets_[i].id == activePresetID_) {
            return i;
        }
    }
    return std::nullopt;
}

std::string AppState::effectiveProjectStartTimecode() const {
    return startTimecode(projectStartTimecode_, detectedProjectStartTimecode_);
}

std::string AppState::startTimecode(const std::string &given,
                                    const std::optional<std::string> &detected) {
    // Not trimmed: a text of blanks counts as set.
    return !given.empty() ? given : detected.value_or("");
}

std::optional<std::string> AppState::activeTimelineName() const {
    if (!activeTimelineID_) {
        return std::nullopt;
    }
    for (const TimelineChoice &timeline : availableTimelines_) {
        if (timeline.id == *activeTimelineID_) {
            return timeline.name;
        }
    }
    return std::nullopt;
}

void AppState::checkAndUpdatePluginIfNeeded() {
    if (!services_.checkPluginUpdate) {
        return;
    }
    services_.checkPluginUpdate([self = QPointer<AppState>(this)](PluginUpdateState state) {
        if (self) {
            self->publish(self->pluginUpdateState_, std::move(state),
                          &AppState::pluginUpdateStateChanged);
        }
    });
}

} // namespace tandrel
