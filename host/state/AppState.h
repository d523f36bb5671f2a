#pragma once

#include "core/model/BundledPresets.h"
#include "core/model/DisplayConfig.h"
#include "core/model/FCPLibrary.h"
#include "core/model/Size.h"
#include "core/snapshot/TandrelSnapshot.h"
#include "core/support/Uuid.h"
#include "host/bridge/DarwinNotification.h"
#include "host/bridge/PresetSummary.h"
#include "host/query/QueryResolver.h"
#include "host/query/TimelineChoice.h"
#include "host/query/ValidationServices.h"
#include "host/query/WatchedLibrary.h"
#include "host/state/LibraryWatcher.h"
#include "host/state/PluginUpdateState.h"
#include "platform/automation/EditorAutomation.h"
#include "platform/bookmarks/SecurityScopedBookmarks.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/FileSystemEventStream.h"
#include "platform/runtime/KeyValueStore.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/MountTableWatch.h"
#include "platform/runtime/SerialWorker.h"
#include "platform/runtime/Timer.h"

#include <QObject>
#include <QVariantMap>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tandrel {

// The host's one observable state: the watched libraries and their timelines, the served
// timeline and its snapshot, the status line, the presets, the element selection, and the
// services behind them (library watcher, query resolver). Every host view reads its
// properties and calls its operations.
//
// Everything here belongs to the main thread. Each published field has one change signal,
// emitted once the new value is stored, and only when the value changed; no signal is emitted
// while the query resolver's lock is held, so a slot may call back into the state object and
// its resolver. Callbacks from elsewhere (file-system events, other threads) reach it through
// the main queue.
//
// The operations are grouped by concern, one source file each: the object, its start and its
// change rules (AppState.cpp); the active timeline, the snapshot and the status line
// (AppStateTimeline.cpp); watched libraries (AppStateLibraries.cpp) and their bookmarks
// (AppStateBookmarks.cpp); detection of the editor's open libraries (AppStateDetection.cpp);
// presets (AppStatePresets.cpp); element editing and the element pasteboard
// (AppStateElements.cpp); the editor panel and validation against its FCPXML
// (AppStateBridge.cpp).
class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::vector<tandrel::WatchedLibrary> watchedLibraries READ watchedLibraries NOTIFY
                   watchedLibrariesChanged)
    Q_PROPERTY(std::vector<tandrel::TimelineChoice> availableTimelines READ availableTimelines
                   NOTIFY availableTimelinesChanged)
    Q_PROPERTY(std::optional<std::string> activeTimelineID READ activeTimelineID NOTIFY
                   activeTimelineIDChanged)
    Q_PROPERTY(std::optional<tandrel::Size> activeTimelineResolution READ activeTimelineResolution
                   NOTIFY activeTimelineResolutionChanged)
    Q_PROPERTY(bool snapshotWritten READ snapshotWritten NOTIFY snapshotWrittenChanged)
    Q_PROPERTY(std::string statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(std::optional<platform::Clock::WallTime> lastSnapshotTime READ lastSnapshotTime
                   NOTIFY lastSnapshotTimeChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(std::optional<std::string> lastLibraryDetectionError READ lastLibraryDetectionError
                   NOTIFY lastLibraryDetectionErrorChanged)
    Q_PROPERTY(bool lastLibraryDetectionNeedsAutomationPermission READ
                   lastLibraryDetectionNeedsAutomationPermission NOTIFY
                       lastLibraryDetectionNeedsAutomationPermissionChanged)
    Q_PROPERTY(std::string projectStartTimecode READ projectStartTimecode WRITE
                   setProjectStartTimecode NOTIFY projectStartTimecodeChanged)
    Q_PROPERTY(std::optional<std::string> detectedProjectStartTimecode READ
                   detectedProjectStartTimecode NOTIFY detectedProjectStartTimecodeChanged)
    Q_PROPERTY(std::vector<tandrel::DisplayConfig> presets READ presets WRITE setPresets NOTIFY
                   presetsChanged)
    Q_PROPERTY(tandrel::Uuid activePresetID READ activePresetID WRITE setActivePresetID NOTIFY
                   activePresetIDChanged)
    Q_PROPERTY(std::optional<tandrel::Uuid> selectedElementID READ selectedElementID WRITE
                   setSelectedElementID NOTIFY selectedElementIDChanged)
    Q_PROPERTY(std::set<tandrel::Uuid> selectedElementIDs READ selectedElementIDs WRITE
                   setSelectedElementIDs NOTIFY selectedElementIDsChanged)
    Q_PROPERTY(tandrel::PluginUpdateState pluginUpdateState READ pluginUpdateState NOTIFY
                   pluginUpdateStateChanged)
    Q_PROPERTY(std::optional<std::filesystem::path> pendingXMLDropURL READ pendingXMLDropURL WRITE
                   setPendingXMLDropURL NOTIFY pendingXMLDropURLChanged)

public:
    // The plug-in version check: reads the installed plug-in's version, installs the one that
    // matches the host when needed, and reports how it goes through `setState` (on the main
    // thread; calls after the state object is gone are dropped).
    using PluginUpdateCheck = std::function<void(std::function<void(PluginUpdateState)> setState)>;

    // What the state object runs on; tests replace any of it.
    struct Services {
        // The host's user defaults.
        std::shared_ptr<platform::KeyValueStore> userDefaults;
        std::shared_ptr<const platform::Clock> clock;
        platform::TimerFactory timers;
        platform::FileSystemEventStream::Factory fileSystemEvents;
        // The mount table's changes, at which the watched folders are looked at; none heard
        // when absent.
        platform::MountTableWatch::Factory mountChanges = {};
        // The library scan; one that fails with LibraryScanner::UnsettledLibrary read the
        // library in the middle of a save.
        std::function<FCPLibrary(const std::filesystem::path &libraryURL)> scanLibrary;
        // Makes the workers the libraries are read on: one for each library's scans, one for
        // the query resolver's work, one for the snapshot file. Away from the main thread, so
        // that no reading of a large, slow or silent library holds up the windows or a quit
        // (nobody waits for a worker), what each gives taken on the main thread in the order
        // it was asked for. Absent: each reading runs at once, on the thread that asks for it.
        std::function<std::shared_ptr<platform::SerialWorker>()> readingWorkers = {};
        // Bookmarks of the watched libraries, and access to them.
        std::shared_ptr<platform::SecurityScopedBookmarks> bookmarks =
            platform::SecurityScopedBookmarks::system();
        // Asks the running editor which libraries it has open.
        std::shared_ptr<platform::EditorAutomation> editorAutomation =
            platform::EditorAutomation::system();
        // The resource folder whose preset files overlay the built-in presets.
        std::filesystem::path bundledPresetsFolder = BundledPresets::resourceFolder();
        // Where elements are copied to and pasted from. In memory, for a host without a
        // display; a host with windows sets the desktop's clipboard
        // (platform::ClipboardPasteboard).
        std::shared_ptr<platform::Pasteboard> pasteboard =
            std::make_shared<platform::MemoryPasteboard>();
        // The snapshot file: replaced whole (failing with a readable error), and removed; both
        // run on the snapshot file's worker (see readingWorkers).
        std::function<void(const TandrelSnapshot &)> writeSnapshot;
        std::function<void()> clearSnapshot;
        // The timeline of the snapshot file as the start finds it, when the file is one the
        // host can vouch for; nothing otherwise, and nothing is found when absent.
        std::function<std::optional<std::string>()> servedTimelineID = {};
        // Tells the editor panel the presets and the active one; nothing when absent.
        std::function<void(const std::vector<ExtensionBridge::PresetSummary> &,
                           const Uuid &activePresetID)>
            publishPresets;
        // Absent: the plug-in counts as up to date.
        PluginUpdateCheck checkPluginUpdate;
        // The FCPXML reader and validator; without them validation fails with a message.
        std::shared_ptr<const ValidationServices> validation;
        // The editor panel's notifications: runs the callback, on a thread of its own, at every
        // posting; nothing is observed when absent.
        std::function<void(ExtensionBridge::DarwinNotification, std::function<void()>)>
            observeExtension = {};

        // The host's own: the standard user defaults, the system clock, event-loop timers,
        // inotify, the mount table of /proc, the library scanner on a worker of its own, the
        // system's bookmarks and editor automation, the installed preset files, a pasteboard in
        // memory, the snapshot file under Application Support (written, removed and read at
        // start), the bridge to the editor panel, and core's FCPXML reader and validator. The
        // process's threads share at most `readingArenas` arenas of the allocator from then on.
        static Services standard();
        static constexpr int readingArenas = 8;
    };

    // Keys of the host's user defaults.
    static constexpr const char *presetsKey = "Tandrel.Presets";
    static constexpr const char *activePresetIDKey = "Tandrel.ActivePresetID";
    static constexpr const char *projectStartTimecodeKey = "Tandrel.ProjectStartTimecode";
    // A dictionary: library path → bookmark bytes.
    static constexpr const char *watchedLibraryBookmarksKey = "Tandrel.WatchedLibraryBookmarks";
    // The served timeline, so that a restart serves it again: a dictionary of the path of its
    // library ("library") and its id ("timelineID"). Absent, or of any other shape, in the
    // settings of earlier versions: nothing is restored then.
    static constexpr const char *activeTimelineKey = "Tandrel.ActiveTimeline";
    // Stored presets that could not be read at start, kept before the key above is rewritten.
    static constexpr const char *unreadablePresetsKey = "Tandrel.UnreadablePresets";

    // The status line while a setting could not be stored.
    static constexpr const char *settingsNotStoredStatus =
        "Settings could not be saved: changes last until the host quits";

    // The pasteboard type of one element, as the element's JSON.
    static constexpr const char *elementPasteboardType = "com.ostrevale.tandrel.burninelement";

    // Starts nothing: no watcher, no file access, no task.
    explicit AppState(Services services = Services::standard(), QObject *parent = nullptr);
    ~AppState() override;

    // Published fields.
    const std::vector<WatchedLibrary> &watchedLibraries() const { return watchedLibraries_; }
    const std::vector<TimelineChoice> &availableTimelines() const { return availableTimelines_; }
    // The watched libraries' roles, for the role picker, as the last reading found them.
    const std::vector<RoleGroup> &libraryRoles() const { return libraryRoles_; }
    const std::optional<std::string> &activeTimelineID() const { return activeTimelineID_; }
    const std::optional<Size> &activeTimelineResolution() const {
        return activeTimelineResolution_;
    }
    // Whether this run's snapshot of the active timeline is on disk. False while the file a
    // restart found waits for its timeline's library.
    bool snapshotWritten() const { return snapshotWritten_; }
    // While the active timeline's snapshot would be larger than the plug-in reads: the size it
    // would have. The file then holds the document without its entries, from which the plug-in
    // tells why it burns nothing: written, but not served. The status line says so in the
    // plug-in's words, and no view says "burning in".
    const std::optional<std::uintmax_t> &snapshotTooLarge() const { return snapshotTooLarge_; }
    // Whether the chosen timeline is served as the status line says ("Serving '…'"): a library
    // read, the snapshot written, and the library it comes from not gone. What shows the
    // burn-in in green (the status bar's dot, the tray's "Active:" line) shows it only then,
    // never beside "Waiting for library …".
    bool servesChosenTimeline() const;
    const std::string &statusMessage() const { return statusMessage_; }
    const std::optional<platform::Clock::WallTime> &lastSnapshotTime() const {
        return lastSnapshotTime_;
    }
    bool isRefreshing() const { return isRefreshing_; }
    const std::optional<std::string> &lastLibraryDetectionError() const {
        return lastLibraryDetectionError_;
    }
    bool lastLibraryDetectionNeedsAutomationPermission() const {
        return lastLibraryDetectionNeedsAutomationPermission_;
    }
    const std::string &projectStartTimecode() const { return projectStartTimecode_; }
    const std::optional<std::string> &detectedProjectStartTimecode() const {
        return detectedProjectStartTimecode_;
    }
    const std::vector<DisplayConfig> &presets() const { return presets_; }
    const Uuid &activePresetID() const { return activePresetID_; }
    const std::optional<Uuid> &selectedElementID() const { return selectedElementID_; }
    const std::set<Uuid> &selectedElementIDs() const { return selectedElementIDs_; }
    const PluginUpdateState &pluginUpdateState() const { return pluginUpdateState_; }
    const std::optional<std::filesystem::path> &pendingXMLDropURL() const {
        return pendingXMLDropURL_;
    }

    // Fields the views assign. The first three run their change rules: when the value differs,
    // presets and the active preset are stored, then the snapshot is rewritten, then they are
    // published to the editor panel; the project start timecode is stored, then the snapshot
    // is rewritten. An equal value does nothing; so does a start timecode other than "" while
    // the chosen timeline waits for its library. The presets assigned by a view that answers
    // their change signal join that change (see setPresets(presets, activePresetID)).
    void setPresets(std::vector<DisplayConfig> presets);
    void setActivePresetID(const Uuid &id);
    void setProjectStartTimecode(std::string timecode);
    void setSelectedElementID(std::optional<Uuid> id);
    void setSelectedElementIDs(std::set<Uuid> ids);
    void setPendingXMLDropURL(std::optional<std::filesystem::path> url);
    // Changes the active preset in a copy of the list and assigns the whole list back once, so
    // the change rules run once per edit; false, and `change` is not called, when no preset
    // is active.
    bool updateActivePreset(const std::function<void(DisplayConfig &)> &change);

    // Derived values.
    // The index of the first preset with the active id.
    std::optional<size_t> activePresetIndex() const;
    // The project start timecode when it is not empty (blanks count), else the detected one,
    // else "".
    std::string effectiveProjectStartTimecode() const;
    // The name of the first available timeline with the active id.
    std::optional<std::string> activeTimelineName() const;
    // Whether every watched library has been read whole (see LibraryReadRule), so that the
    // timelines their events hold are all they hold; one that cannot be found has not been.
    bool hasReadEveryLibraryWhole() const;
    // Why the last read taken of the library may not list every timeline it holds: each of its
    // events whose database cannot be read, and each collection of its events that may be a
    // timeline and does not decode, said with its event ("Day 9: its collection 12
    // (FFAnchoredSequence) does not decode: …"). A timeline of such an event that the read does
    // not list may be there: one chosen from it is not gone; and a name that no timeline answers
    // to may be one of them. Empty when it lists every timeline it holds, or was not read yet.
    std::vector<std::string> mayHoldUnlisted(const std::filesystem::path &url) const;

    // Stored services.
    QueryResolver &queryResolver() const { return *queryResolver_; }
    // Shared with validations that run off the main thread.
    std::shared_ptr<QueryResolver> sharedQueryResolver() const { return queryResolver_; }
    // Null until start.
    LibraryWatcher *libraryWatcher() const { return libraryWatcher_.get(); }
    bool hasStarted() const { return hasStarted_; }

    // The one-time start: watcher, presets, project start timecode, watched libraries, the
    // choice of the last run, the snapshot, status line, editor panel, then the plug-in check
    // in a task of its own. Later calls do nothing.
    // The snapshot file the start finds is judged once, after the choice and the libraries
    // are restored (the rewrites the start's own changes ask for wait until then): the
    // restored choice's snapshot is kept, neither rewritten nor removed, until the choice's
    // library has been read whole or its absence is believed (see LibraryReadRule), so the
    // plug-in draws it meanwhile; anything else (another timeline's, one the host cannot
    // vouch for, one with nothing chosen) is removed.
    void start();
    // Finishes this run's own local writes, for a quit: the settings (the bookmarks made so
    // far included) and the changes of the snapshot file asked for so far, giving up at
    // `deadline`. Readings of libraries under way are not waited for: what they would have
    // written is not.
    void finishWrites(std::chrono::steady_clock::time_point deadline);

    // The active timeline, the snapshot and the status line.
    // The user's choice (a click, or the editor panel's sequence): makes the timeline active
    // (also an id no library offers), reads its frame size and start timecode, and rewrites
    // the snapshot. The choice is kept, and stored for the next run, until another is made or
    // its library is removed; while its timeline is away it is served again once it is back.
    // None chooses nothing.
    void setActiveTimeline(const std::optional<std::string> &timelineID);
    // Reads the library's timelines into the query resolver again (or forgets them, for a
    // library no longer watched), on the library's own worker, and the timeline list from it;
    // keeps the active timeline while some library offers it or while its library has not
    // been read yet, serves the chosen timeline again when it is offered again, serves a lone
    // timeline by itself once every library has been read and nothing is chosen, and rewrites
    // the snapshot. No other library is read again for it. `then` runs once what it gave is
    // taken and the snapshot with it.
    void refreshResolvers(const std::filesystem::path &url, std::function<void()> then = {});
    // Writes the active timeline's snapshot with the active preset, or removes the file when
    // there is nothing to serve. A failed write shows on the status line. A snapshot equal to
    // the one the file holds (its date aside) is not written again, and a timeline whose
    // database is in the middle of a save, or whose library has not been read whole yet
    // (after a restart), keeps the snapshot it has until it can be built; presets and start
    // timecode changed meanwhile go into the snapshot then built. The edit list is resolved
    // where Services::readingWorkers says; `then` runs once the snapshot is taken (written,
    // kept or removed), or once a later rewrite asked for meanwhile makes it one to drop.
    void writeActiveSnapshot(std::function<void()> then = {});
    // While the chosen timeline waits for its library (read for the first time, or a drive
    // not mounted), the status line says so: a click on another timeline would replace the
    // choice.
    void updateStatus();
    // The watched library that the chosen timeline waits for: not read whole yet (the first
    // read after a restart, say), or not found now (its row says so), or read without the
    // timeline while it may hold it where it could not be read (mayHoldUnlisted: the status
    // line says where); null when none is awaited. While one is, the timeline's own facts are
    // not known yet: its detected start timecode among them.
    const WatchedLibrary *libraryTheChoiceAwaits() const;
    bool chosenTimelineAwaitsLibrary() const;

    // Watched libraries. Every load is a task of the main queue that finds its library by URL
    // when it runs, and does nothing when the library is gone by then. A load that finds the
    // library in the middle of a save takes nothing from it when it was read before (what it
    // had and what is served from it stay), and reads it again once the save is over. So does
    // a load that finds the library without a database it had, or without the chosen
    // timeline: such a loss is taken only when a second read after the writes have been quiet
    // long enough finds it too (see LibraryReadRule).
    // A library restored from a bookmark that leads nowhere (a drive not mounted) has its
    // row all the same: not loaded, its error saying it cannot be found. Its bookmark is
    // tried again on a timer, and the library loaded once it is there; until then it counts
    // as not read, and a choice in it waits for it. One whose bookmark's look gets no answer (a
    // share gone silent) has its row say that its folder does not answer, until it answers.
    // Watches, bookmarks and loads a ".fcpbundle" folder not watched yet; anything else is
    // ignored.
    void addLibrary(const std::filesystem::path &url);
    // Stops watching the library, drops its bookmark, ends the access its restore started,
    // and rebuilds the timeline list.
    void removeLibrary(size_t index);
    // Loads every watched library again, one task each; `isRefreshing` until the last is done.
    void refreshNow();
    // A change on disk: the library, when still watched, is loaded again.
    // `retried`: when the change reported is a read tried again, with no change heard.
    void handleLibraryChange(const std::filesystem::path &url,
                             std::optional<platform::Clock::SteadyTime> retried = std::nullopt);
    // Stores a bookmark of the library under its path, made where the library is read, with
    // the others made in the same task of the main thread, once it is done; nothing when none
    // can be made, or when the library is removed before it is made.
    void saveBookmark(const std::filesystem::path &url);
    // Drops the bookmark stored under the library's path and any other that leads to it;
    // bookmarks that lead nowhere now (a drive not mounted) are kept.
    void removeBookmark(const std::filesystem::path &url);

    // The libraries the running editor has open, in its order. Sets the two detection fields:
    // cleared first, then the reason when none could be asked for.
    std::vector<std::filesystem::path> detectOpenFCPLibraries();

    // Presets.
    // The built-in presets: "Netflix QC Layout", "Conform" and "Colorist".
    static const std::vector<DisplayConfig> &bundledPresets() { return BundledPresets::table(); }
    // The built-in presets overlaid by the preset files of the resource folder; read afresh on
    // each call.
    std::vector<DisplayConfig> factoryPresets() const;
    // The preset as a file: pretty-printed JSON, keys sorted; nothing when it cannot be
    // encoded.
    static std::optional<std::string> exportPresetData(const DisplayConfig &preset);
    // Adds the preset of a file as a new user preset (a new id, " (Imported)" after a name
    // taken already) and makes it active; false, changing nothing, when the bytes are not a
    // preset.
    bool importPreset(std::string_view data);
    // The preset in a file's bytes, each text bounded as the plug-in draws it; nothing when
    // they hold no preset. Pure: a worker reads a file and decodes it off the main thread,
    // then hands the preset to importPreset(DisplayConfig).
    static std::optional<DisplayConfig> presetOfFile(std::string_view data);
    // Adds a preset of a file (presetOfFile) as importPreset(data) does.
    void importPreset(DisplayConfig preset);
    // Assigns the preset list and the active id as one change: both are in place before
    // either change signal, and what changed is stored, the snapshot rewritten and the presets
    // published once, for the end state. So a preset list that loses its active preset never
    // reaches the plug-in without the preset that takes its place.
    // A view that answers the change signals may correct what it was handed (the position
    // preview pulls a chip that grew past the frame back inside) by assigning again: while the
    // signals of a change are being delivered, an assignment joins that change. It takes effect
    // at once, the signals are delivered again for the corrected state (until nobody corrects
    // it any more, or for a few rounds at most), and the rules above then run once, for the end
    // state.
    void setPresets(std::vector<DisplayConfig> presets, const Uuid &activePresetID);

    // Element editing: always on the active preset; without one, nothing happens.
    // A plain selection makes the element the only one selected, or deselects it when it
    // already is; an extending one adds it as the primary, or takes it out.
    void selectElement(const Uuid &id, bool extend);
    void removeElement(const Uuid &id);
    void deleteSelectedElements();
    // Replaces the pasteboard's contents with the element (its JSON, under
    // `elementPasteboardType`); nothing when it cannot be encoded.
    void copyElementToPasteboard(const BurnInElement &element);
    // Appends the pasteboard's element with a new id and selects it alone; false when there
    // is no active preset or no element on the pasteboard.
    bool pasteElementFromPasteboard();
    // Whether the pasteboard holds data of `elementPasteboardType` now (it may still not
    // decode as an element).
    bool pasteboardHasElement() const;

    // The editor panel.
    // Applies the selection the panel published last: its preset when the host has it and the
    // selection is new since the last application (so a preset chosen in the host since then
    // stays); then its sequence: the first available timeline of that name (spaces and tabs at
    // either end and case aside) becomes active, or, with no such timeline, the libraries the
    // editor has open are added; a selection without a sequence clears the active timeline,
    // and leaves the snapshot file as it is, for the next choice to replace whole (the editor
    // passes through no sequence on its way from one to the next): only the user's release
    // of a timeline removes it.
    // Run at start, at each of the panel's notifications and after every library load.
    void applyExtensionSelection();

    // Validation of the active timeline against the editor's FCPXML export of it.
    class ValidationUIError : public std::runtime_error {
    public:
        enum class Case { noActiveTimeline };

        static ValidationUIError noActiveTimeline();

        Case errorCase() const { return case_; }

    private:
        ValidationUIError(Case c, const char *description)
            : std::runtime_error(description), case_(c) {}

        Case case_;
    };
    // The report, or what the validation failed with: a ValidationUIError, the query
    // resolver's ValidationError or the FCPXML reader's error, each with a readable what().
    using ValidationResult = std::variant<TimelineValidator::ValidationReport, std::exception_ptr>;
    // Compares the active timeline's edit list with the file on a worker of the validations'
    // own, so that a large file, or a library that does not answer, never holds up the main
    // thread nor a quit; `done` gets the result from the main event loop unless `context`
    // (the state object when null) or the state object is gone by then. Without an active
    // timeline `done` fails at once, before this returns, and the file is not opened. The
    // timeline is the one active now: choosing another meanwhile does not change the report.
    void validateActiveTimeline(const std::filesystem::path &fcpxmlURL, QObject *context,
                                std::function<void(ValidationResult)> done);
    // Returns once the validations asked for so far are done (their answers still to be taken
    // from the main queue). For tests and tools only: never from the main thread of a host.
    void waitForValidations() { validationWorker_->waitUntilIdle(); }

signals:
    void watchedLibrariesChanged();
    void availableTimelinesChanged();
    void libraryRolesChanged();
    void activeTimelineIDChanged();
    void activeTimelineResolutionChanged();
    void snapshotWrittenChanged();
    void snapshotTooLargeChanged();
    void statusMessageChanged();
    void lastSnapshotTimeChanged();
    void isRefreshingChanged();
    void lastLibraryDetectionErrorChanged();
    void lastLibraryDetectionNeedsAutomationPermissionChanged();
    void projectStartTimecodeChanged();
    void detectedProjectStartTimecodeChanged();
    void presetsChanged();
    void activePresetIDChanged();
    void selectedElementIDChanged();
    void selectedElementIDsChanged();
    void pluginUpdateStateChanged();
    void pendingXMLDropURLChanged();

private:
    // Stores `value` and emits `changed` when it differs from the field's value.
    template <typename T> bool publish(T &field, T value, void (AppState::*changed)()) {
        if (field == value) {
            return false;
        }
        field = std::move(value);
        emit(this->*changed)();
        return true;
    }

    // Steps of the start.
    void loadPresets();
    void restoreBookmarkedLibraries();
    void publishPresetsToExtension();
    void observeExtensionSelection();
    void observeExtensionXMLDrops();
    void checkAndUpdatePluginIfNeeded();

    // Stores the preset list, the active preset's id, or both, in one write.
    void savePresets(bool list, bool activeID);
    // setPresets(), for a list that is, as given, what the settings hold already
    // (`listIsStored`: a start that added nothing to the stored list), stored again only
    // where a view's correction changed it.
    void changePresets(std::vector<DisplayConfig> presets, const Uuid &activePresetID,
                       bool listIsStored);
    void saveActivePresetID();
    // Makes the timeline active with the library that offers it.
    void serveTimeline(std::optional<std::string> timelineID);
    // Holds the timeline as the user's choice, with the library that offers it, and stores it.
    void chooseTimeline(const std::optional<std::string> &timelineID);
    // The stored choice; active at once when its library is watched.
    void restoreActiveTimeline();
    // Bookmarks that led nowhere at the start (a drive not mounted yet) are tried again, less
    // and less often, and their libraries restored once they lead somewhere.
    void retryUnresolvedBookmarks();
    // One try of each, where the library is read (a bookmark looks at its folder); those
    // that lead to a library are restored once the look answers.
    void restoreUnresolvedBookmarks();
    // Starts a look at each bookmark not resolved yet, nor being looked at.
    void lookAtBookmarks(const QVariantMap &bookmarks);
    // What the look at the bookmark stored under `key` found; the access to a library it
    // leads to is started where the library is read, and then the library restored.
    void takeBookmark(const QString &key,
                      const std::optional<platform::SecurityScopedBookmarks::Resolved> &resolved);
    void restoreBookmarked(const QString &key, const std::filesystem::path &url);
    // Each question of the look at the bookmark stored under `key` (where it leads, then the
    // access to it) is waited for as long as a library's folder may take to answer; one
    // asked at `asked` (on the system's clock: one moved by hand makes no folder seem silent)
    // and not answered by then has its row say that it does not answer, until an answer comes
    // (bookmarkAnswered).
    void waitForBookmarkAnswer(const QString &key);
    void bookmarkUnanswered(const QString &key, std::chrono::steady_clock::time_point asked);
    void bookmarkAnswered(const QString &key);
    // The row of a library whose bookmark, stored under `key`, is looked at, or leads nowhere
    // now.
    void showBookmarkedLibrary(const QString &key);
    // Takes away the row shown for a bookmark stored under `folder`, while it is one.
    void dropBookmarkedRow(const std::filesystem::path &folder);
    // Keeps the snapshot file the start found when it is the active timeline's, restored from
    // the last run and waiting for its library.
    void keepSnapshotFoundAtStart();
    // The start timecode `given` by the user when it is not empty (blanks count), else the
    // `detected` one, else "".
    static std::string startTimecode(const std::string &given,
                                     const std::optional<std::string> &detected);
    // Runs `then` when there is one.
    static void runIfAny(const std::function<void()> &then) {
        if (then) {
            then();
        }
    }
    // What one read of a library found.
    struct Read {
        // The library as it read; nothing when its folder could not be read.
        std::optional<FCPLibrary> scan;
        // Why it could not be read, and whether nothing is at its place.
        std::optional<std::string> failure;
        bool missing = false;
        // Its databases found in the middle of a save.
        std::vector<std::filesystem::path> halfSaved;
    };
    // Whether the read of a library is taken, by what it found (see LibraryReadRule); `done`
    // runs once what follows from it is taken.
    // A read that only tries again a read that failed (`retried`, when it was asked for) and
    // finds the library as it was, no change of it heard since, reads nothing more of it.
    void takeRead(const std::filesystem::path &url, Read read, std::function<void()> done,
                  std::optional<platform::Clock::SteadyTime> retried = std::nullopt);
    // Changes the entry of `watchedLibraries` at `at`, announcing it when it changed.
    void changeLibrary(size_t at, const std::function<void(WatchedLibrary &)> &change);
    // Runs `work` on `worker` (one of Services::readingWorkers), then, on the main thread,
    // what it returns: at once without a worker, else from the main queue, dropped when the
    // state object is gone by then. `work` runs off the main thread, and may outlive the
    // state object (nobody waits for it): it touches nothing of the state object but what it
    // was handed, and holds what it uses.
    void reading(const std::shared_ptr<platform::SerialWorker> &worker,
                 std::function<std::function<void()>()> work);
    // The worker of the library's scans; of the query resolver's work; of the snapshot file.
    // Null without Services::readingWorkers.
    std::shared_ptr<platform::SerialWorker> libraryWorker(const std::filesystem::path &url);
    std::shared_ptr<platform::SerialWorker> resolverWorker();
    std::shared_ptr<platform::SerialWorker> fileWorker();
    // Reads the active timeline's frame size and start timecode, publishes them (when it is
    // still the active one) and writes its snapshot with them, in one reading; then runs
    // `then`.
    void readActiveTimeline(std::function<void()> then = {});
    // The snapshot's reading, with the timeline's facts or without (they are read already).
    void readSnapshot(bool withFacts, std::function<void()> then);
    // Takes what the libraries offer (the timeline list, the roles) when no later answer was
    // taken, settles the active timeline by it and rewrites the snapshot; then runs `then`.
    void takeOffered(QueryResolver::Offered offered, std::function<void()> then);
    // Takes what the libraries offer once it holds `version` of them (QueryResolver's
    // offersVersion after a reading), once for all the readings that ended by then, and runs
    // `then` with theirs.
    void takeOfferedOnce(uint64_t version, std::function<void()> then);
    // Asks for a copy of the offers while readings wait for one and none is asked for.
    void askOffered();
    // What follows a snapshot built for `timelineID`: it is written, kept or removed (kept
    // when its reading was not whole: `notWhole` says why). `then` runs once that is done.
    void takeSnapshot(std::optional<TandrelSnapshot> snapshot,
                      const std::optional<ReadingRecord::Outcome> &notWhole,
                      std::function<void()> then);
    // Takes why a reading did not read databases whole: each is said once, on its library's
    // row (a failure, not a save under way) and in the log, and read again (once its save
    // settles, or later); `replacing`: what a reload of that library found replaces all that
    // was said of it before.
    void sayNotRead(const std::vector<ReadingRecord::Outcome> &notRead,
                    const std::optional<std::filesystem::path> &replacing = std::nullopt);
    // The rows of the libraries with the lines of what was said not read whole.
    void showNotRead();
    // The watched library a database (or the library itself) is of.
    std::optional<std::filesystem::path> libraryOfDatabase(const std::string &database) const;
    // Whether the database (or the library itself) is of the library at `url`.
    static bool isOfLibrary(const std::string &database, const std::filesystem::path &url);
    // The snapshot file's changes, made where the libraries are read, in the order asked for.
    void writeSnapshotFile(TandrelSnapshot snapshot, std::function<void()> then);
    void removeSnapshotFile();
    // The event databases of a watched library.
    std::vector<std::filesystem::path> databasesOf(const std::filesystem::path &url) const;
    // The watched library that offers the timeline.
    std::optional<std::filesystem::path> libraryOfTimeline(const std::string &timelineID) const;
    // Whether the timeline is among the available ones.
    bool offers(const std::string &timelineID) const;
    // Whether the library has been read whole: not only in the middle of a save, or never, or
    // not at all because it cannot be found, and the query resolver holds a whole read of it.
    bool hasBeenReadWhole(const WatchedLibrary &library) const;
    // Whether the active timeline's library is watched and has not been read whole yet, or may
    // hold the timeline where it could not be read (see awaits).
    bool activeTimelineAwaitsItsLibrary() const;
    // Whether the timeline, chosen from the library, waits for it: the library has not been read
    // whole, or may hold the timeline that its last read does not list (whereUnlisted).
    bool awaits(const WatchedLibrary &library, const std::string &timelineID) const;
    // What one read of a library could not read or decode where timelines may be (see
    // mayHoldUnlisted), and the database of the event it is of: that event may hold timelines
    // the read does not list, and so may the events below its folder (one that cannot be
    // listed stands for them).
    struct Unlisted {
        std::filesystem::path database;
        std::string said;
        // Its library's row says it (and the log, once): it does not decode, or the loss of the
        // database is believed.
        bool shown = false;
        friend bool operator==(const Unlisted &, const Unlisted &) = default;
    };
    // Why the library may hold the timeline though its last read taken does not list it: what
    // could not be read or decoded of the event that the timeline's id names (the id begins with
    // its database's path); nothing when the read lists the timeline, or read that event whole.
    std::optional<std::string> whereUnlisted(const WatchedLibrary &library,
                                             const std::string &timelineID) const;
    // Stores a setting in the user defaults. One that cannot be stored holds for this run
    // only: the status line says so until a later setting is stored.
    void storeSetting(const QString &key, const QVariant &value);
    // Stores several settings as one change: one write of the user defaults; within a
    // SettingsChange, when it ends.
    void storeSettings(const std::vector<std::pair<QString, QVariant>> &values);
    // Whether the last change of the settings was stored, for the status line.
    void tellSettingsStored(bool stored);
    // What one action stores, stored in one write when the action ends (removing a library
    // forgets its bookmark and the choice that was in it).
    class SettingsChange {
    public:
        explicit SettingsChange(AppState &state);
        ~SettingsChange();
        SettingsChange(const SettingsChange &) = delete;
        SettingsChange &operator=(const SettingsChange &) = delete;

    private:
        AppState &state_;
        bool outermost_;
    };
    // Scans the watched library with this URL, when there is one; `done` runs once the read
    // is taken, dropped, or there was nothing to read.
    void loadLibrary(const std::filesystem::path &url, std::function<void()> done = {},
                     std::optional<platform::Clock::SteadyTime> retried = std::nullopt);
    // The watcher's note on how the library's changes are followed, and whether its folder
    // answers, kept on its entry.
    void noteWatching(const std::filesystem::path &url, const std::optional<std::string> &note,
                      bool doesNotAnswer);
    // The stored bookmark dictionary with the bookmarks not stored yet; those are taken.
    QVariantMap bookmarksWithPending();
    void storePendingBookmarks();
    // Loads the first library, then hands the rest to the next task.
    void refreshLibraries(std::vector<std::filesystem::path> urls);
    // Adds every library the editor has open that is not watched yet.
    void autoDetectLibrary();
    // The newest visible entry of the panel's drop folder, by modification date.
    std::optional<std::filesystem::path> newestGroundTruthDrop() const;
    std::optional<size_t> libraryIndex(const std::filesystem::path &url) const;
    // Whether `addLibrary` would add the folder.
    bool acceptsLibrary(const std::filesystem::path &url) const;
    // Assigns the active preset's elements back into the preset list.
    void setActivePresetElements(std::vector<BurnInElement> elements);
    // After `id` left the selection: the primary, when it was `id`, becomes another member.
    void replacePrimarySelection(const Uuid &id);

    Services services_;
    // What readings hand back comes through it, and is dropped once the object is gone.
    const platform::Mailbox mailbox_{this};
    std::map<std::filesystem::path, std::shared_ptr<platform::SerialWorker>> libraryWorkers_;
    std::shared_ptr<platform::SerialWorker> resolverWorker_;
    std::shared_ptr<platform::SerialWorker> fileWorker_;
    std::shared_ptr<platform::SerialWorker> offersWorker_;
    const std::shared_ptr<platform::SerialWorker> validationWorker_ =
        std::make_shared<platform::SerialWorker>();

    std::vector<WatchedLibrary> watchedLibraries_;
    std::vector<TimelineChoice> availableTimelines_;
    std::vector<RoleGroup> libraryRoles_;
    std::optional<std::string> activeTimelineID_;
    // The library of the active timeline, when known.
    std::optional<std::filesystem::path> activeTimelineLibrary_;
    std::optional<Size> activeTimelineResolution_;
    bool snapshotWritten_ = false;
    std::optional<std::uintmax_t> snapshotTooLarge_;
    std::string statusMessage_ = "No libraries loaded";
    bool settingsUnstored_ = false;
    // The user defaults tell later whether a change was stored: what a change returns says
    // only that it is held.
    bool settingsWrittenLater_ = false;
    // The settings an action in progress stores (SettingsChange), in the order first stored.
    std::optional<std::vector<std::pair<QString, QVariant>>> settingsInChange_;
    // The timeline whose snapshot the file holds, once the changes asked for are made; nothing
    // when unknown (before the first write of this run) or when there is no file.
    std::optional<std::string> servedTimelineID_;
    // The snapshot file as its changes left it (touched only where the libraries are read):
    // the timeline of what it holds, and what this run wrote last; nothing when unknown or
    // removed. The host is the file's only writer.
    struct SnapshotFile {
        std::optional<std::string> timelineID;
        std::shared_ptr<const TandrelSnapshot> written;
        // `written` was too large for the plug-in: the size it would have had (the file holds
        // it without its entries).
        std::optional<std::uintmax_t> tooLarge;
    };
    const std::shared_ptr<SnapshotFile> snapshotFile_ = std::make_shared<SnapshotFile>();
    // Changes of the file asked for so far: what one comes to is taken only when no later one
    // was asked for meanwhile.
    uint64_t snapshotFileOperations_ = 0;
    // The editor panel chose no timeline since the last choice: the file keeps the snapshot it
    // holds (while its timeline is offered) until a choice replaces it, or the user lets it go.
    bool keepsSnapshotWithoutChoice_ = false;
    // The last reading of the active timeline failed: it is read again with its library.
    bool snapshotReadingFailed_ = false;
    // Why the databases that the last readings did not read whole were not, by database, as
    // said; and the lines of the libraries' rows that say it.
    std::map<std::string, ReadingRecord::Outcome> notRead_;
    std::set<std::string> notReadLines_;
    // Snapshots written by this run.
    int snapshotWrites_ = 0;
    // Rewrites of the snapshot asked for so far: what a reading gives is taken only when no
    // later one was asked for meanwhile (that one follows).
    uint64_t snapshotRequests_ = 0;
    // The version of what the libraries offer that was last taken (QueryResolver::offered).
    uint64_t offeredVersion_ = 0;
    // What follows the readings whose offers wait to be taken, with the version each needs, and
    // whether a copy of the offers is asked for (see takeOfferedOnce).
    std::vector<std::pair<uint64_t, std::function<void()>>> offeredWaiting_;
    bool offeredAsked_ = false;
    std::optional<platform::Clock::WallTime> lastSnapshotTime_;
    bool isRefreshing_ = false;
    std::optional<std::string> lastLibraryDetectionError_;
    bool lastLibraryDetectionNeedsAutomationPermission_ = false;
    std::string projectStartTimecode_;
    std::optional<std::string> detectedProjectStartTimecode_;
    std::vector<DisplayConfig> presets_;
    Uuid activePresetID_;
    // While the signals of a preset change are being delivered: what a view's assignment
    // changed, so that the signals go out again.
    struct PresetChangeInDelivery {
        bool listAmended = false;
        bool activeAmended = false;
        bool lastRound = false;
    };
    PresetChangeInDelivery *presetChangeInDelivery_ = nullptr;
    std::optional<Uuid> selectedElementID_;
    std::set<Uuid> selectedElementIDs_;
    std::unique_ptr<LibraryWatcher> libraryWatcher_;
    const std::shared_ptr<QueryResolver> queryResolver_;
    bool hasStarted_ = false;
    // While the start restores what the last run left: the snapshot is not touched yet.
    bool starting_ = false;
    PluginUpdateState pluginUpdateState_ = PluginUpdateState::upToDate();
    std::optional<std::filesystem::path> pendingXMLDropURL_;
    // When the panel made the selection last applied; a re-application of that same
    // selection leaves the preset to the host.
    std::optional<double> appliedSelectionUpdatedAt_;
    // The user's choice, kept while its timeline is away; its library when known.
    struct Choice {
        std::string timelineID;
        std::optional<std::filesystem::path> library;
    };
    std::optional<Choice> choice_;
    // Libraries whose last read taken was not the whole of them (in the middle of a save, or
    // with a loss not believed yet).
    std::set<std::filesystem::path> notReadWhole_;
    // What the last read taken of each library could not read or decode where timelines may be
    // (see mayHoldUnlisted); no entry for a library that lists every timeline it holds.
    std::map<std::filesystem::path, std::vector<Unlisted>> unlisted_;
    // Libraries (by id) whose last reload taken by the query resolver was of a read taken
    // whole. A reading of a timeline answers from the resolver as that reload left it: until
    // the reload of a whole read is taken (the library's first, say), what the resolver does
    // not find tells nothing of what the library holds. A reading and the reloads of its
    // library are done on the library's worker, so what a reading answers is taken after every
    // reload it read from, and before any later one.
    std::set<Uuid> readWholeByResolver_;
    // Libraries whose last read found a loss of the chosen timeline that was not believed,
    // and databases that the last read of their library found gone or unreadable.
    std::set<std::filesystem::path> doubtedReads_;
    std::set<std::filesystem::path> doubtedDatabases_;
    // Bookmarks made and not stored yet, by library path.
    QVariantMap pendingBookmarks_;
    // Bookmarks that led nowhere, by the path they are stored under, and the retry's timer.
    std::vector<QString> unresolvedBookmarks_;
    // Those of them being looked at now (where it leads, then the access to it), each with the
    // wait after which its row says that its folder does not answer: a look asks the folder
    // one thing at a time, each answered at once by a share that answers at all.
    std::map<QString, std::unique_ptr<platform::Timer>> bookmarkLooks_;
    // Libraries shown for such bookmarks, not found yet.
    std::set<std::filesystem::path> missingLibraries_;
    std::unique_ptr<platform::Timer> bookmarkRetry_;
    std::chrono::nanoseconds bookmarkRetryInterval_{0};
    // Scans started per library, so that only the newest scan's result is taken.
    std::map<std::filesystem::path, int> scanGeneration_;
    // Access started per library by restoring its bookmark and not yet ended.
    std::map<std::filesystem::path, int> securityScopedLibraryURLs_;
};

} // namespace tandrel
