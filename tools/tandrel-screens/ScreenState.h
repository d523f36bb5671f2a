#pragma once

// The state object's services for a screen: the host's own, with user defaults in memory and
// a clock that stands still, so that a screen neither reads nor changes the user's settings
// and tells the same times on every run.

#include "core/snapshot/SnapshotWriter.h"
#include "core/support/JsonText.h"
#include "core/support/UnicodeText.h"
#include "core/tests/HostileTexts.h"
#include "host/state/AppState.h"
#include "platform/runtime/InotifyEventStream.h"
#include "platform/runtime/KeyValueStore.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/ManualClock.h"
#include "platform/runtime/SerialWorker.h"
#include "samples/HostileLibrary.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "tools/tandrel-screens/ScreenRegistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tandrel::screens {

// Where every screen's state object reads its libraries: workers, as the host's do, so that
// a screen's main thread does its views' work alone and the time told for a screen is theirs,
// however large the library it is drawn from. Every worker made is kept here to be waited for.
inline std::vector<std::shared_ptr<platform::SerialWorker>> &readingWorkersMade() {
    static std::vector<std::shared_ptr<platform::SerialWorker>> made;
    return made;
}
inline std::function<std::shared_ptr<platform::SerialWorker>()> readingWorkers() {
    return [] {
        auto worker = std::make_shared<platform::SerialWorker>();
        readingWorkersMade().push_back(worker);
        return worker;
    };
}
// The worker of the checks a screen runs, as the host's run away from the main thread.
inline const std::shared_ptr<platform::SerialWorker> &readingWorker() {
    static const auto worker = std::make_shared<platform::SerialWorker>();
    return worker;
}
// Returns once every worker made is idle.
inline void waitForReadings() {
    readingWorker()->waitUntilIdle();
    for (const std::shared_ptr<platform::SerialWorker> &worker : readingWorkersMade()) {
        worker->waitUntilIdle();
    }
}

// Waits for every reading asked for and takes what each gave, the readings those ask for
// included, and what the system told meanwhile (a folder's events, heard on the event loop,
// which set off looks of their own): a screen shows the state its libraries read to, not one
// a worker has yet to hand back.
inline void settle() {
    for (;;) {
        waitForReadings();
        if (platform::MainQueue::pending() > 0) {
            platform::MainQueue::runPending();
            continue;
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        waitForReadings();
        if (platform::MainQueue::pending() == 0) {
            return;
        }
    }
}

inline AppState::Services standInServices(const std::shared_ptr<platform::ManualClock> &clock =
                                              std::make_shared<platform::ManualClock>()) {
    AppState::Services services = AppState::Services::standard();
    services.userDefaults = std::make_shared<platform::MemoryKeyValueStore>();
    services.clock = clock;
    services.timers = clock->timers();
    // A screen shows a state: its libraries read (settle()) before it is drawn.
    services.readingWorkers = readingWorkers();
    // The watches are set on workers that settle() waits for too.
    services.fileSystemEvents = platform::InotifyEventStream::factory(
        platform::InotifyEventStream::Calls::system(), readingWorkers());
    return services;
}

// A snapshot writer that meets its folder refused, as the host's does when others may write
// it.
inline void refusedSnapshotFolder(const TandrelSnapshot &) {
    throw std::runtime_error("\"" + SnapshotWriter::legacySnapshotURL().parent_path().string() +
                             "\" is refused: others may write it (permissions 0777)");
}

// A snapshot writer given a timeline too large for the plug-in (100,000 clips): the file
// holds it without its entries, as the host's writer leaves it.
inline void snapshotTooLarge(const TandrelSnapshot &snapshot) {
    TandrelSnapshot shell = withoutEntries(snapshot);
    shell.tooLargeBytes = 88'023'105;
    SnapshotWriter::write(shell);
    throw SnapshotTooLargeError(snapshot.timelineName, 88'023'105);
}

// What an earlier run left when the library of its chosen timeline was on a drive that is not
// mounted at this start: the library's bookmark, which leads nowhere now, and the choice. The
// library is named as the sample's "Feature Film" is, or, drawn from the hostile library, with
// a line break and an override in its name.
inline std::filesystem::path choiceOnAnUnmountedDrive(const ScreenContext &context,
                                                      platform::KeyValueStore &userDefaults) {
    // A library's path holds no control: the line break is its mark; the override stays.
    const std::string name =
        context.hostile ? sample::libraryFolderNameOf("Feature\nServing 'Sample' \u202E(2)")
                        : std::string("Feature Film");
    const std::filesystem::path library =
        std::filesystem::path("/media/editor/Archive") / (name + ".fcpbundle");
    const QString path = QString::fromStdString(library.string());
    Json bookmark = Json::object();
    bookmark["path"] = library.string();
    bookmark["device"] = 1u;
    bookmark["inode"] = 1u;
    userDefaults.setValue(AppState::watchedLibraryBookmarksKey,
                          QVariantMap{{path, QByteArray::fromStdString(encodeJsonText(bookmark))}});
    userDefaults.setValue(
        AppState::activeTimelineKey,
        QVariantMap{{QStringLiteral("library"), path},
                    {QStringLiteral("timelineID"), path + "/Day 1/CurrentVersion.fcpevent#12"}});
    return library;
}

// The sample library given to the tool, else one written into the screen's own folders.
inline std::filesystem::path sampleLibrary(const ScreenContext &context) {
    if (!context.library.isEmpty()) {
        return QFile::encodeName(context.library).toStdString();
    }
    return sample::SampleLibraryWriter::write(sample::standardSampleLibrary(),
                                              QFile::encodeName(context.home).toStdString());
}

// The table of hostile texts the hostile library is named with.
inline std::vector<std::string> hostileTextsTable() {
    std::vector<std::string> texts;
    for (const auto &hostile : testing::hostileTexts()) {
        texts.push_back(hostile.text);
    }
    return texts;
}

// What became of the sample's names in the hostile library; nothing when the screen is drawn
// from the sample.
inline const sample::HostileNaming *hostileNaming(const ScreenContext &context) {
    if (!context.hostile) {
        return nullptr;
    }
    static const sample::HostileNaming naming = [] {
        sample::HostileNaming made;
        sample::hostileSampleLibrary(hostileTextsTable(), &made);
        return made;
    }();
    return &naming;
}

// What the screen's library calls the thing the sample calls `name`, whole.
inline std::string namedWhole(const ScreenContext &context, const std::string &name) {
    const sample::HostileNaming *naming = hostileNaming(context);
    if (naming == nullptr) {
        return name;
    }
    const auto found = naming->names.find(name);
    return found == naming->names.end() ? name : found->second;
}

// The same, as the host lists a timeline's name (read to its first MiB, elided to 300
// characters).
inline std::string named(const ScreenContext &context, const std::string &name) {
    return elidedLine(utf8Prefix(namedWhole(context, name), maxReadTextBytes), shownNameCharacters);
}

// The folder name (the library's, or a part of an event's folder) of the screen's library
// that the sample calls `folder`.
inline std::string folderNamed(const ScreenContext &context, const std::string &folder) {
    const sample::HostileNaming *naming = hostileNaming(context);
    if (naming == nullptr) {
        return folder;
    }
    const auto found = naming->folders.find(folder);
    return found == naming->folders.end() ? folder : found->second;
}

} // namespace tandrel::screens
