// The host's main window on the sample library, in the states a user meets it in, also at its
// smallest and with the kit's tooltips of its controls; the plug-in update banner in each of
// its states, the status bar while it refreshes, the project start timecode with each of its
// hints, the choice among the editor's libraries, a timeline served whose snapshot could not
// be written or is too large for the plug-in, a restart whose chosen timeline waits for a library
// that cannot be found, and its four panels open beside an element of each kind in the editor.
#include "tools/tandrel-screens/ScreenRegistry.h"

#include "tools/tandrel-screens/OverlappingPreset.h"

#include "designkit/Color.h"
#include "designkit/CorvaneAppearancePreset.h"
#include "designkit/CorvaneMaterial.h"
#include "designkit/CorvaneScrollArea.h"
#include "designkit/Painting.h"
#include "host/state/AppState.h"
#include "host/update/PluginUpdateInstaller.h"
#include "host/views/common/ElidedLabel.h"
#include "host/views/common/MainWindowAppearance.h"
#include "host/views/common/Preferences.h"
#include "host/views/common/RemovalQuestion.h"
#include "host/views/common/TextButton.h"
#include "host/views/common/UrlOpener.h"
#include "host/views/layout/BulkStyle.h"
#include "host/views/layout/DisplaySettingsView.h"
#include "host/views/layout/ElementList.h"
#include "host/views/layout/PlainButton.h"
#include "host/views/layout/PresetPickerRow.h"
#include "host/views/main/ContentView.h"
#include "host/views/main/DetectFromFCPButton.h"
#include "host/views/main/LibrariesBar.h"
#include "host/views/main/PluginVersionWarningBanner.h"
#include "host/views/main/ProjectStartTCView.h"
#include "host/views/main/SidebarView.h"
#include "host/views/main/StatusBarView.h"
#include "host/views/main/TimelineListView.h"
#include "host/views/settings/SettingsContent.h"
#include "platform/automation/EditorAutomation.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/ManualClock.h"
#include "samples/CrowdedPreset.h"
#include "samples/EditorSaves.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "tools/tandrel-screens/ScreenHover.h"
#include "tools/tandrel-screens/ScreenMainWindow.h"
#include "tools/tandrel-screens/ScreenState.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

using namespace tandrel;
using namespace std::chrono_literals;
using tandrel::screens::Host;
using tandrel::screens::host;
using tandrel::screens::ScreenContext;

// Nothing is fetched from it: it only gives the banner an installer to offer.
constexpr const char *exampleUpdateServer = "https://downloads.ostrevale.example";

enum class Stage {
    empty,
    library,
    serving,
    override,
    collapsed,
    // At the window's minimum size, the sidebar brought over the editor.
    narrowSidebar,
    // The same under the translucent "Soft" look.
    narrowSidebarSoft,
    // With all four of the editor's panels open, a marker element in the editor.
    allPanels,
    // At the size it opens at, serving, a marker element in the editor.
    element,
    updateBanner,
    // The full lists while a timeline is served, its card open.
    timelines,
    // The sample and a second library whose events have the same names.
    twoLibraries,
    // The sample and a copy of it in another folder: two libraries of one name.
    twoLibrariesOneName,
    // The empty sidebar after the editor refused Automation and the reset command was copied.
    detectPermission,
    // Serving, but the snapshot could not be written: its folder is refused.
    writeFailed,
    // The same with the full lists, the served timeline's card open.
    timelinesWriteFailed,
    // Served, but its snapshot is too large for the plug-in to read: its card, and the full
    // lists with the served timeline's card open.
    tooLarge,
    timelinesTooLarge,
    // Restarted with the sample, the timeline chosen in the last run in a library whose drive
    // is not mounted.
    waitingForLibrary,
    // Serving, the built-in "Conform" preset active: its chips close together on the canvas.
    conform,
    // Serving a preset of the user's own, the keyboard on its Delete button, under the
    // translucent "Soft" look and under "Deep Black".
    keyboardSoft,
    keyboardDeepBlack,
    // Serving under "Soft", the keyboard on the status bar's refresh button, on its light band.
    keyboardStatusSoft,
    // Serving a copy of the sample on a drive that is then unmounted: its folder gone.
    driveGone,
    // Serving a copy of the sample whose "Sample" sequence is then saved so that it does not
    // decode: the library no longer lists it, and may hold it there.
    sequenceNotDecoded,
    // Serving a preset of 2,000 elements, most of them overlapping, one of them selected.
    crowded,
    // Serving a preset whose texts overlap: the note under the canvas says what to do and
    // names them.
    overlapping,
};

// An editor that runs and refuses the host's requests.
class RefusingEditor final : public platform::EditorAutomation {
public:
    std::vector<std::string> runningBundleIdentifiers() const override {
        return {"com.apple.FinalCut"};
    }
    std::int32_t determinePermission(const std::string &) override { return notPermitted; }
    std::optional<ScriptResult> runScript(const std::string &) override { return std::nullopt; }
};

// The second library's name: a line break (as its mark: no library's path holds a control)
// and an override in it, drawn from the hostile library.
std::string trailerName(const ScreenContext &context) {
    return context.hostile ? sample::libraryFolderNameOf("Trailer\nServing 'Sample' \u202E(2)")
                           : std::string("Trailer");
}

// The second library, as its name says, written once: the tool's work, before the screen's.
std::filesystem::path trailerLibrary(const ScreenContext &context) {
    static const std::filesystem::path written = [&context] {
        sample::LibraryDescription trailer =
            context.hostile ? sample::hostileSampleLibrary(screens::hostileTextsTable())
                            : sample::standardSampleLibrary();
        trailer.name = trailerName(context);
        return sample::SampleLibraryWriter::write(trailer,
                                                  QFile::encodeName(context.home).toStdString());
    }();
    return written;
}

std::string timelineID(const AppState &state, const std::string &name) {
    for (const TimelineChoice &timeline : state.availableTimelines()) {
        if (timeline.name == name) {
            return timeline.id;
        }
    }
    throw std::runtime_error("the sample library has no timeline " + name);
}

std::unique_ptr<QWidget> mainWindow(const ScreenContext &context, Stage stage) {
    qputenv("TANDREL_UPDATE_SERVER", exampleUpdateServer);
    Host &made = host(
        stage == Stage::updateBanner ? AppState::PluginUpdateCheck([](auto publish) {
            publish(PluginUpdateState::installed("58"));
        })
                                     : nullptr,
        stage == Stage::detectPermission ? std::make_shared<RefusingEditor>() : nullptr,
        stage == Stage::writeFailed || stage == Stage::timelinesWriteFailed
            ? &screens::refusedSnapshotFolder
        : stage == Stage::tooLarge || stage == Stage::timelinesTooLarge ? &screens::snapshotTooLarge
                                                                        : nullptr);
    AppState &state = *made.state;
    if (stage == Stage::waitingForLibrary) {
        screens::choiceOnAnUnmountedDrive(context, *made.userDefaults);
    }
    if (stage == Stage::narrowSidebarSoft || stage == Stage::keyboardSoft ||
        stage == Stage::keyboardStatusSoft) {
        // As the settings window leaves it when the user picks the look.
        const corvane::CorvaneAppearancePreset &soft = corvane::CorvaneAppearancePreset::soft();
        SettingsContent::apply(soft, made.preferences);
    }
    if (stage == Stage::keyboardDeepBlack) {
        SettingsContent::apply(corvane::CorvaneAppearancePreset::deepBlack(), made.preferences);
    }
    std::unique_ptr<ContentView> window = screens::mainWindowOn(made);
    state.start();
    // The drive's copy of the sample, in the screen's own folders.
    const std::filesystem::path drive =
        std::filesystem::path(QFile::encodeName(context.home).toStdString()) / "Drive";
    if (stage == Stage::driveGone || stage == Stage::sequenceNotDecoded) {
        state.addLibrary(sample::SampleLibraryWriter::write(
            context.hostile ? sample::hostileSampleLibrary(screens::hostileTextsTable())
                            : sample::standardSampleLibrary(),
            drive));
    } else if (stage != Stage::empty && stage != Stage::detectPermission) {
        state.addLibrary(screens::sampleLibrary(context));
    }
    if (stage == Stage::twoLibraries) {
        state.addLibrary(trailerLibrary(context));
    }
    if (stage == Stage::twoLibrariesOneName) {
        state.addLibrary(sample::SampleLibraryWriter::write(
            context.hostile ? sample::hostileSampleLibrary(screens::hostileTextsTable())
                            : sample::standardSampleLibrary(),
            drive));
    }
    if (stage == Stage::timelines || stage == Stage::twoLibraries ||
        stage == Stage::timelinesWriteFailed || stage == Stage::timelinesTooLarge) {
        // The "Day 1" cards open, as a user left them.
        const std::string day1 = screens::folderNamed(context, "Day 1");
        const std::string open = screens::folderNamed(context, "Sample") + '\x02' + day1 + '\x01' +
                                 trailerName(context) + '\x02' + day1;
        made.preferences.setValue(QString::fromUtf8(Preferences::expandedEventsKey),
                                  QString::fromStdString(open));
    }
    screens::settle();
    if (stage == Stage::detectPermission) {
        for (auto *detect : window->findChildren<DetectFromFCPButton *>()) {
            if (!detect->isCompact()) {
                detect->detect();
                detect->copyResetCommandButton()->click();
            }
        }
    }
    if (stage == Stage::timelines || stage == Stage::timelinesWriteFailed ||
        stage == Stage::timelinesTooLarge) {
        window->sidebar()->setShowManualLibraryPicker(true);
    }
    if (stage == Stage::serving || stage == Stage::override || stage == Stage::collapsed ||
        stage == Stage::narrowSidebar || stage == Stage::narrowSidebarSoft ||
        stage == Stage::updateBanner || stage == Stage::timelines || stage == Stage::allPanels ||
        stage == Stage::element || stage == Stage::writeFailed ||
        stage == Stage::timelinesWriteFailed || stage == Stage::tooLarge ||
        stage == Stage::timelinesTooLarge || stage == Stage::conform ||
        stage == Stage::keyboardSoft || stage == Stage::keyboardDeepBlack ||
        stage == Stage::keyboardStatusSoft || stage == Stage::driveGone ||
        stage == Stage::sequenceNotDecoded || stage == Stage::crowded ||
        stage == Stage::overlapping) {
        state.setActiveTimeline(timelineID(state, screens::named(context, "Sample")));
        screens::settle();
        // Written a while ago.
        made.clock->advance(2min);
    }
    if (stage == Stage::driveGone) {
        // Unmounted: its folder is no longer where it was; the host looks again a second on.
        std::filesystem::rename(drive, drive.string() + " (unmounted)");
        // Its folder's events are heard first; the looks they ask for follow.
        screens::settle();
        made.clock->advance(3s);
        screens::settle();
        window->sidebar()->setShowManualLibraryPicker(true);
    }
    if (stage == Stage::sequenceNotDecoded) {
        // Its archive's trailer zeroed by a save: SQLite reads the database whole, the sequence
        // does not decode. The host believes the loss once the writes have been quiet.
        const std::string id = *state.activeTimelineID();
        const std::filesystem::path database = id.substr(0, id.rfind('#'));
        sample::EditorSaves::RowChange row = sample::EditorSaves::rowOfCollection(
            database, std::stoll(id.substr(id.rfind('#') + 1)));
        std::fill(row.blob.end() - 32, row.blob.end(), 0);
        sample::EditorSaves::commitThroughJournal(database, {row});
        for (int look = 0; look < 3; ++look) {
            screens::settle();
            made.clock->advance(3s);
        }
        screens::settle();
        window->sidebar()->setShowManualLibraryPicker(true);
    }
    if (stage == Stage::override) {
        // Typed into the field, as a user does.
        QTest::keyClicks(window->findChild<ProjectStartTCView *>()->field(), "00:59:50:00");
    }
    if (stage == Stage::collapsed) {
        window->setSidebarCollapsed(true);
    }
    if (stage == Stage::allPanels || stage == Stage::element) {
        // A marker element in the editor, as the user left it.
        const DisplayConfig &active = state.presets().at(*state.activePresetIndex());
        state.selectElement(active.elements.at(0).id, false);
    }
    if (stage == Stage::allPanels) {
        window->displaySettings()->insertPanel(RightPanel::validate);
    }
    if (stage == Stage::keyboardStatusSoft) {
        screens::focusWhenShown(window.get(), QStringLiteral("Refresh Now"));
    }
    if (stage == Stage::keyboardSoft || stage == Stage::keyboardDeepBlack) {
        // The user's copy of the active preset, as "New Preset" leaves it.
        window->displaySettings()->presetPicker()->newPresetButton()->click();
        screens::focusWhenShown(window.get(), QStringLiteral("Delete Preset"));
    }
    if (stage == Stage::overlapping) {
        state.importPreset(screens::overlappingPreset());
    }
    if (stage == Stage::crowded) {
        state.importPreset(sample::crowdedPreset(2000));
        const DisplayConfig &crowded = state.presets().at(*state.activePresetIndex());
        state.selectElement(crowded.elements.at(1001).id, false);
    }
    if (stage == Stage::conform) {
        for (const DisplayConfig &preset : state.presets()) {
            if (preset.name == "Conform") {
                state.setActivePresetID(preset.id);
            }
        }
    }
    if (stage == Stage::narrowSidebar || stage == Stage::narrowSidebarSoft) {
        // Once the window is on screen at its size, as "Show Sidebar" leaves it when its slide
        // is over.
        QMetaObject::invokeMethod(
            window.get(), [view = window.get()] { view->setSidebarCollapsed(false); },
            Qt::QueuedConnection);
    }
    return window;
}

// At its smallest with its four panels open, the editor's rows turned `notches` notches of the
// wheel down, as a user reads them one after the other.
std::unique_ptr<QWidget> editorScrolled(const ScreenContext &context, int notches) {
    std::unique_ptr<QWidget> made = mainWindow(context, Stage::allPanels);
    auto *window = static_cast<ContentView *>(made.get());
    auto *rows =
        qobject_cast<corvane::CorvaneScrollArea *>(window->displaySettings()->editorContent());
    if (rows == nullptr) {
        throw std::runtime_error("the \"Editor\" panel does not scroll");
    }
    const auto turn = [rows, notches] {
        for (int notch = 0; notch < notches; ++notch) {
            const QPointF at(rows->viewport()->width() / 2.0, 10);
            QWheelEvent wheel(at, rows->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(rows->viewport(), &wheel);
        }
    };
    // Once the window is on screen and its panels are laid out, a turn later.
    QMetaObject::invokeMethod(
        rows, [rows, turn] { QMetaObject::invokeMethod(rows, turn, Qt::QueuedConnection); },
        Qt::QueuedConnection);
    return made;
}

// At the size it opens at with its four panels open, an element of `field` in the editor: the
// active preset's first, or one added as "Add Element..." adds it.
std::unique_ptr<QWidget> panelsEditing(const ScreenContext &context, MetadataField field) {
    std::unique_ptr<QWidget> made = mainWindow(context, Stage::allPanels);
    AppState &state = static_cast<ContentView *>(made.get())->state();
    const DisplayConfig &active = state.presets().at(*state.activePresetIndex());
    const auto found = std::ranges::find_if(
        active.elements, [field](const BurnInElement &element) { return element.field == field; });
    if (found != active.elements.end()) {
        state.selectElement(found->id, false);
    } else {
        ElementList::addElement(state, field, BulkStyleValues{});
    }
    screens::settle();
    return made;
}

// Which control of a main window the pointer rests on, its tooltip shown.
enum class Hovered {
    sidebarToggle,
    // The header's wand, after a detection the editor refused: its tooltip tells why.
    detectError,
    refresh,
    timelineName,
};

std::unique_ptr<QWidget> mainWindowTooltip(const ScreenContext &context, Hovered hovered) {
    const Stage stage = hovered == Hovered::detectError    ? Stage::detectPermission
                        : hovered == Hovered::timelineName ? Stage::timelines
                                                           : Stage::serving;
    std::unique_ptr<QWidget> made = mainWindow(context, stage);
    auto *window = static_cast<ContentView *>(made.get());
    QWidget *anchor = nullptr;
    switch (hovered) {
    case Hovered::sidebarToggle:
        anchor = window->sidebarToggle();
        break;
    case Hovered::detectError:
        for (auto *detect : window->findChildren<DetectFromFCPButton *>()) {
            if (detect->isCompact()) {
                anchor = detect->button();
            }
        }
        break;
    case Hovered::refresh:
        anchor = window->statusBar()->refreshButton();
        break;
    case Hovered::timelineName:
        for (auto *row : window->findChildren<TimelineRow *>()) {
            if (row->content().timeline.name == screens::named(context, "Multicam Edit")) {
                anchor = row->nameLabel();
            }
        }
        break;
    }
    if (anchor == nullptr) {
        throw std::runtime_error("the main window has no such control");
    }
    screens::showTooltipWhenShown(anchor);
    return made;
}

// Behind a part of the sidebar: the window's glass under the sidebar's card, in the default
// appearance.
class SidebarCard : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        const MainWindowAppearance appearance =
            MainWindowAppearance::from(AppearanceSettings::defaults());
        QPainter painter(this);
        painter.fillRect(rect(),
                         corvane::CorvaneMaterial(corvane::CorvaneMaterial::hudWindow).fill());
        painter.fillRect(rect(),
                         corvane::withOpacity(appearance.baseColor, appearance.baseOpacity));
        painter.fillRect(rect(), corvane::withOpacity(appearance.sidebarCardColor,
                                                      appearance.sidebarCardOpacity));
    }
};

// A library row as the sidebar shows it at its default width, the pointer on its status icon.
std::unique_ptr<QWidget> libraryRowTooltip(const WatchedLibrary &library) {
    auto card = std::make_unique<SidebarCard>();
    auto *layout = new QVBoxLayout(card.get());
    layout->setContentsMargins(12, 8, 12, 8);
    auto *row = new LibraryRow(library, [] {});
    layout->addWidget(row);
    layout->addStretch(1);
    screens::showTooltipWhenShown(row->statusIcon());
    return card;
}

// A library read but for two event databases: the red triangle's tooltip lists them, one a
// line, by the names of the screen's library.
std::unique_ptr<QWidget> unreadableLibraryTooltip(const ScreenContext &context) {
    const auto folder = [&context](const std::string &name) {
        return screens::folderNamed(context, name);
    };
    WatchedLibrary library =
        WatchedLibrary::forURL("/Volumes/Media/" + folder("Sample") + ".fcpbundle");
    library.isLoaded = true;
    library.unreadableDatabases = {
        folder("Shoot Days") + " / " + folder("Day 2") +
            ": Failed to open FCP database: file is not a database",
        folder("Day 1") + ": permission denied",
    };
    return libraryRowTooltip(library);
}

// A library that cannot be found at the start (its drive not mounted): the red triangle's
// tooltip says why and what happens.
std::unique_ptr<QWidget> missingLibraryTooltip(const ScreenContext &context) {
    Host &made = host();
    screens::choiceOnAnUnmountedDrive(context, *made.userDefaults);
    made.state->start();
    // Its bookmark is looked at where libraries are read: the row says what the look found.
    screens::settle();
    return libraryRowTooltip(made.state->watchedLibraries().at(0));
}

// Read, its folder past the system's limits of file watching: the notice in place of the check
// says that its changes are looked for on a timer, and why.
std::unique_ptr<QWidget> polledLibraryTooltip() {
    WatchedLibrary library = WatchedLibrary::forURL("/Volumes/Media/Sample.fcpbundle");
    library.isLoaded = true;
    library.watchingNote = "Changes are looked for every 2 s: the system's limit of inotify "
                           "watches is reached (fs.inotify.max_user_watches)";
    return libraryRowTooltip(library);
}

// Restored at the start from its bookmark while its share does not answer: not read yet, the
// notice in place of the spinner says so.
std::unique_ptr<QWidget> silentLibraryTooltip() {
    WatchedLibrary library = WatchedLibrary::forURL("/Volumes/Media/Sample.fcpbundle");
    library.doesNotAnswer = true;
    library.watchingNote = library.url.string() + " does not answer";
    return libraryRowTooltip(library);
}

// The project start timecode field as the sidebar shows it, at the sidebar's default width,
// with each of its hints.
enum class StartTC {
    // Nothing served yet.
    noTimeline,
    detected,
    // Served, but the library gave no start timecode.
    notReported,
    override,
    // Restarted with the choice of a timeline whose library's drive is not mounted.
    waiting,
};

std::unique_ptr<QWidget> startTC(const ScreenContext &context, StartTC which) {
    Host &made = host();
    AppState &state = *made.state;
    if (which == StartTC::waiting) {
        screens::choiceOnAnUnmountedDrive(context, *made.userDefaults);
    }
    state.start();
    if (which == StartTC::detected || which == StartTC::override) {
        state.addLibrary(screens::sampleLibrary(context));
        screens::settle();
        state.setActiveTimeline(timelineID(state, screens::named(context, "Sample")));
        screens::settle();
    } else if (which == StartTC::waiting) {
        screens::settle();
    } else if (which == StartTC::notReported) {
        // A timeline no watched library offers: nothing to read its start from.
        state.setActiveTimeline("4B2F0C1E-0000-4000-8000-000000000001");
        screens::settle();
    }
    auto card = std::make_unique<SidebarCard>();
    auto *layout = new QVBoxLayout(card.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new ProjectStartTCView(state);
    layout->addWidget(view);
    layout->addStretch(1);
    if (which == StartTC::override) {
        // Typed into the field, as a user does, who is still in it.
        QTest::keyClicks(view->field(), "00:59:50:00");
    } else {
        // In the sidebar the field waits for a click: the keyboard is elsewhere.
        card->setFocusPolicy(Qt::StrongFocus);
        QMetaObject::invokeMethod(
            card.get(), [to = card.get()] { to->setFocus(); }, Qt::QueuedConnection);
    }
    return card;
}

// `band` as the band of a main window in the default appearance, its parts in a column.
QVBoxLayout *onTheBand(QWidget &band) {
    band.setAutoFillBackground(true);
    QPalette palette = band.palette();
    palette.setColor(QPalette::Window,
                     MainWindowAppearance::from(AppearanceSettings::defaults()).bandColor);
    band.setPalette(palette);
    auto *layout = new QVBoxLayout(&band);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// The status bar while a refresh it asked for runs, on the band behind it, as wide as the
// smallest main window.
std::unique_ptr<QWidget> statusBarRefreshing(const ScreenContext &context) {
    Host &made = host();
    AppState &state = *made.state;
    state.start();
    state.addLibrary(screens::sampleLibrary(context));
    screens::settle();
    state.setActiveTimeline(timelineID(state, screens::named(context, "Sample")));
    screens::settle();
    made.clock->advance(2min);
    auto band = std::make_unique<QWidget>();
    auto *layout = onTheBand(*band);
    auto *bar = new StatusBarView(state, made.clock, made.clock->timers());
    layout->addWidget(bar);
    // The state object's refresh is under way: it reads the libraries again on its queue.
    StatusBarContent refreshing = bar->content();
    refreshing.isRefreshing = true;
    bar->display(refreshing);
    return band;
}

// The banner alone, on the band behind it, as wide as a main window.
std::unique_ptr<QWidget> banner(PluginUpdateState state) {
    qputenv("TANDREL_UPDATE_SERVER", exampleUpdateServer);
    auto band = std::make_unique<QWidget>();
    auto *layout = onTheBand(*band);
    layout->addWidget(
        new PluginVersionWarningBanner(state, PluginVersionWarningBanner::Links::standard()));
    layout->addStretch(1);
    return band;
}

// The choice among the editor's open libraries that detection offers: names that widen it,
// and one too long for its widest, which wraps. Drawn from the hostile library, the libraries
// are named as the attacker named its folders.
std::unique_ptr<QWidget> choiceDialog(const ScreenContext &context, bool tooLong) {
    std::vector<std::filesystem::path> libraries{
        "/Volumes/Media/Feature Film.fcpbundle",
        "/Volumes/Media/Trailer.fcpbundle",
        "/Users/editor/Movies/Interviews and B-Roll for the Director's Cut.fcpbundle",
    };
    if (tooLong) {
        libraries.emplace_back("/Volumes/Archive/Interviews, B-Roll, Pick-ups and Archive Material "
                               "for the Director's Extended Cut (Reel 4).fcpbundle");
    }
    if (context.hostile) {
        const char *folders[] = {"Sample", "Shoot Days", "Day 1", "Day 2"};
        for (std::size_t i = 0; i < libraries.size(); ++i) {
            libraries[i] = libraries[i].parent_path() /
                           (screens::folderNamed(context, folders[i]) + ".fcpbundle");
        }
    }
    return std::make_unique<LibraryChoiceDialog>(libraries, [](const std::filesystem::path &) {});
}

// The questions asked before a removal, while the sample's timeline is served: the library
// that serves it, and the "TC:" element of the active preset.
std::unique_ptr<QWidget> removalQuestion(const ScreenContext &context, bool library) {
    Host &made = host();
    AppState &state = *made.state;
    state.start();
    state.addLibrary(screens::sampleLibrary(context));
    screens::settle();
    state.setActiveTimeline(timelineID(state, screens::named(context, "Sample")));
    screens::settle();
    const Confirmation question =
        library ? RemovalQuestion::library(state, state.watchedLibraries().at(0))
                : RemovalQuestion::elements(
                      state, {state.presets().at(*state.activePresetIndex()).elements.at(0).id});
    std::unique_ptr<QMessageBox> box = Confirmation::box(nullptr, question);
    box->setProperty(screens::growsToContentProperty, true);
    return box;
}

std::unique_ptr<QWidget> removeLibraryQuestion(const ScreenContext &context) {
    return removalQuestion(context, true);
}

std::unique_ptr<QWidget> removeElementQuestion(const ScreenContext &context) {
    return removalQuestion(context, false);
}

const tandrel::screens::ScreenRegistration screens{
    {"host-main-window-empty",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::empty); }},
    {"host-main-window-library",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::library); }},
    {"host-main-window-serving",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::serving); }},
    {"host-main-window-override",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::override); }},
    {"host-main-window-minimum",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return mainWindow(c, Stage::serving); }},
    {"host-main-window-minimum-sidebar",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return mainWindow(c, Stage::narrowSidebar); }},
    {"host-main-window-minimum-sidebar-soft",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return mainWindow(c, Stage::narrowSidebarSoft); }},
    {"host-main-window-minimum-panels",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return mainWindow(c, Stage::allPanels); }},
    {"host-main-window-panels",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::allPanels); }},
    {"host-main-window-panels-sourcetc",
     {1240, 800},
     [](const ScreenContext &c) { return panelsEditing(c, MetadataField::sourceTC); }},
    {"host-main-window-panels-roles",
     {1240, 800},
     [](const ScreenContext &c) { return panelsEditing(c, MetadataField::roleText); }},
    {"host-main-window-panels-stackedreel",
     {1240, 800},
     [](const ScreenContext &c) { return panelsEditing(c, MetadataField::stackedLayerReel); }},
    {"host-editor-minimum-row-01",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return editorScrolled(c, 1); }},
    {"host-editor-minimum-row-02",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return editorScrolled(c, 2); }},
    {"host-editor-minimum-row-03",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return editorScrolled(c, 3); }},
    {"host-editor-minimum-row-04",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return editorScrolled(c, 4); }},
    {"host-editor-minimum-row-05",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return editorScrolled(c, 5); }},
    {"host-editor-minimum-row-06",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return editorScrolled(c, 6); }},
    {"host-editor-minimum-row-07",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return editorScrolled(c, 7); }},
    {"host-editor-minimum-row-08",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return editorScrolled(c, 8); }},
    {"host-editor-minimum-row-09",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return editorScrolled(c, 9); }},
    {"host-editor-minimum-row-10",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return editorScrolled(c, 10); }},
    {"host-editor-minimum-row-11",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return editorScrolled(c, 11); }},
    {"host-main-window-element",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::element); }},
    {"host-main-window-collapsed",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::collapsed); }},
    {"host-main-window-update-banner",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::updateBanner); }},
    {"host-main-window-timelines",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::timelines); }},
    {"host-main-window-write-failed",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::writeFailed); }},
    {"host-main-window-timelines-write-failed",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::timelinesWriteFailed); }},
    {"host-main-window-too-large",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::tooLarge); }},
    {"host-main-window-timelines-too-large",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::timelinesTooLarge); }},
    {"host-main-window-waiting-for-library",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::waitingForLibrary); }},
    {"host-main-window-minimum-waiting-for-library",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return mainWindow(c, Stage::waitingForLibrary); }},
    {"host-main-window-conform-medium",
     {1100, 700},
     [](const ScreenContext &c) { return mainWindow(c, Stage::conform); }},
    {"host-main-window-conform-small",
     {1024, 600},
     [](const ScreenContext &c) { return mainWindow(c, Stage::conform); }},
    {"host-main-window-crowded",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::crowded); }},
    {"host-main-window-crowded-small",
     {1024, 600},
     [](const ScreenContext &c) { return mainWindow(c, Stage::crowded); }},
    {"host-main-window-overlap-small",
     {1024, 600},
     [](const ScreenContext &c) { return mainWindow(c, Stage::overlapping); }},
    {"host-main-window-overlap-medium",
     {1100, 700},
     [](const ScreenContext &c) { return mainWindow(c, Stage::overlapping); }},
    {"host-main-window-focus-soft",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::keyboardSoft); }},
    {"host-main-window-focus-deep-black",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::keyboardDeepBlack); }},
    {"host-main-window-focus-status-soft",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::keyboardStatusSoft); }},
    {"host-library-remove-confirm", {420, 150}, removeLibraryQuestion},
    {"editor-element-remove-confirm", {420, 150}, removeElementQuestion},
    {"host-main-window-drive-gone",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::driveGone); }},
    {"host-main-window-sequence-not-decoded",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::sequenceNotDecoded); }},
    {"host-main-window-minimum-sequence-not-decoded",
     {ContentView::minimumWidth, ContentView::minimumHeight},
     [](const ScreenContext &c) { return mainWindow(c, Stage::sequenceNotDecoded); }},
    {"host-main-window-two-libraries-one-name",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::twoLibrariesOneName); }},
    {"host-main-window-two-libraries",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::twoLibraries); },
     [](const ScreenContext &c) { trailerLibrary(c); }},
    {"host-sidebar-detect-permission",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindow(c, Stage::detectPermission); }},
    {"host-detect-dialog",
     {329, 253},
     [](const ScreenContext &c) { return choiceDialog(c, false); }},
    {"host-detect-dialog-long-names",
     {480, 305},
     [](const ScreenContext &c) { return choiceDialog(c, true); }},
    {"host-tooltip-sidebar-toggle",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindowTooltip(c, Hovered::sidebarToggle); }},
    {"host-tooltip-detect-error",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindowTooltip(c, Hovered::detectError); }},
    {"host-tooltip-refresh",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindowTooltip(c, Hovered::refresh); }},
    {"host-tooltip-timeline-name",
     {1240, 800},
     [](const ScreenContext &c) { return mainWindowTooltip(c, Hovered::timelineName); }},
    {"host-tooltip-library-unreadable", {300, 170}, unreadableLibraryTooltip},
    {"host-tooltip-library-missing", {300, 170}, missingLibraryTooltip},
    {"host-tooltip-library-polled",
     {300, 170},
     [](const ScreenContext &) { return polledLibraryTooltip(); }},
    {"host-tooltip-library-silent",
     {300, 170},
     [](const ScreenContext &) { return silentLibraryTooltip(); }},
    {"host-status-bar-refreshing", {760, 36}, statusBarRefreshing},
    {"host-start-tc-no-timeline",
     {300, 90},
     [](const ScreenContext &c) { return startTC(c, StartTC::noTimeline); }},
    {"host-start-tc-detected",
     {300, 90},
     [](const ScreenContext &c) { return startTC(c, StartTC::detected); }},
    {"host-start-tc-not-reported",
     {300, 90},
     [](const ScreenContext &c) { return startTC(c, StartTC::notReported); }},
    {"host-start-tc-waiting",
     {300, 90},
     [](const ScreenContext &c) { return startTC(c, StartTC::waiting); }},
    {"host-start-tc-override",
     {300, 90},
     [](const ScreenContext &c) { return startTC(c, StartTC::override); }},
    {"update-banner-installing",
     {760, 70},
     [](const ScreenContext &) { return banner(PluginUpdateState::installing()); }},
    {"update-banner-installed",
     {760, 70},
     [](const ScreenContext &) { return banner(PluginUpdateState::installed("58")); }},
    {"update-banner-failed",
     {760, 70},
     [](const ScreenContext &) {
         // As the check reports a download whose signature is refused.
         return banner(PluginUpdateState::failed(
             PluginUpdateInstaller::InstallError::codeSignatureMismatch("").reason()));
     }},
    {"update-banner-failed-open-folder",
     {760, 70},
     [](const ScreenContext &) {
         // The longest reason: the applications folder is open to other users.
         return banner(PluginUpdateState::failed(
             PluginUpdateInstaller::InstallError::applicationsOpenToOthers("").reason()));
     }},
    {"update-banner-permission",
     {760, 90},
     [](const ScreenContext &) {
         return banner(PluginUpdateState::needsAppManagementPermission());
     }},
};

} // namespace
