// The main window: its colours from the interface preferences, its shell and header row, the
// update banner, dropped libraries and the feedback sheet.
#include "host/views/main/tests/HostViewsFixture.h"

#include "designkit/Color.h"
#include "designkit/CorvaneClock.h"
#include "designkit/CorvaneSplitShell.h"
#include "host/views/common/MainWindowAppearance.h"
#include "host/views/common/WrappingLabel.h"
#include "host/views/feedback/FeedbackSheet.h"
#include "host/views/layout/DisplaySettingsView.h"
#include "host/views/layout/ElementListView.h"
#include "host/views/main/LibraryDrop.h"
#include "host/views/main/PluginVersionWarningBanner.h"
#include "host/views/main/SidebarFit.h"
#include "host/views/main/SidebarView.h"
#include "host/views/preview/ChipTexts.h"
#include "host/views/preview/OverlapNote.h"
#include "host/views/preview/PositionPreviewCanvas.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace tandrel {
namespace {

using corvane::Color;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using MainWindow = testing::HostViewsTest;

// Dereferences the optional from `Color::fromHex` without checking it, so it is only given hex
// strings that parse; the cases that need a colour that fails to parse compare against
// `Color::black()` instead.
QColor opaque(const char *hex) {
    return *Color::fromHex(QString::fromLatin1(hex));
}

// Each case gives the settings as (darkness, base hex, sidebar hex, delta), in the order that
// `c.settings.glassDarkness` implies for the first field. The sidebar card opacity is the
// darkness, less the delta only when no sidebar colour is given. For example, 0.7 − 0.05 = 0.65,
// and 0.4 − 0.9 is held at 0.
TEST(MainWindowAppearance, ColoursFollowTheSettingsAndNeverFail) {
    struct Case {
        const char *what;
        AppearanceSettings settings;
        QColor base;
        QColor card;
        double cardOpacity;
    };
    // A sidebar colour that does not parse takes the base colour and the full darkness (0.8, no
    // delta). A base that does not parse becomes black, and an empty sidebar colour follows that
    // black base.
    const Case cases[] = {
        {"the defaults", AppearanceSettings::defaults(), opaque("#0D0D0D"), opaque("#121212"),
         0.95},
        {"a sidebar colour that is none: the base at the full darkness, no delta",
         {0.8, "#203040", "not a colour", 0.3},
         opaque("#203040"),
         opaque("#203040"),
         0.8},
        {"no sidebar colour: the base, less the delta",
         {0.7, "#000000", "", 0.05},
         Color::black(),
         Color::black(),
         0.65},
        {"no sidebar colour and a delta above the darkness: clear, never below 0",
         {0.4, "#000000", "", 0.9},
         Color::black(),
         Color::black(),
         0},
        {"a base that is no colour: black, and the sidebar without a colour follows",
         {0.95, "#GGGGGG", "", 0},
         Color::black(),
         Color::black(),
         0.95},
    };
    // Every case is checked the same way, so a new case needs only its expected base, card colour
    // and card opacity.
    for (const Case &c : cases) {
        const MainWindowAppearance appearance = MainWindowAppearance::from(c.settings);
        EXPECT_EQ(appearance.baseColor, c.base) << c.what;
        // The base opacity is always the darkness as given, whatever the colours: nothing in these
        // cases lowers or clamps it.
        EXPECT_EQ(appearance.baseOpacity, c.settings.glassDarkness) << c.what;
        EXPECT_EQ(appearance.sidebarCardColor, c.card) << c.what;
        EXPECT_DOUBLE_EQ(appearance.sidebarCardOpacity, c.cardOpacity) << c.what;
        // The band: the base at the darkness.
        EXPECT_EQ(appearance.bandColor, corvane::withOpacity(c.base, c.settings.glassDarkness))
            << c.what;
    }
}

// Both windows come from the fixture and read the same `preferences`, so one change must reach
// each of them without any call to refresh either.
TEST_F(MainWindow, EveryWindowTakesAChangedPreferenceAtOnce) {
    ContentView &first = mainWindow();
    ContentView &second = mainWindow();
    EXPECT_EQ(first.appearance(), MainWindowAppearance::from(AppearanceSettings::defaults()));
    // As a settings file keeps a number: as text.
    preferences.setValue(Preferences::glassDarknessKey, QStringLiteral("0.4"));
    preferences.setValue(Preferences::baseColorHexKey, QStringLiteral("#102030"));
    // Checked straight after the two `setValue` calls: the change must be applied synchronously,
    // with no pending queue run in between.
    for (ContentView *window : {&first, &second}) {
        EXPECT_EQ(window->appearance().baseColor, opaque("#102030"));
        EXPECT_DOUBLE_EQ(window->appearance().baseOpacity, 0.4);
    }
}

// The state object stays unstarted until the window is first shown, so constructing a window alone
// starts nothing.
TEST_F(MainWindow, StartsTheStateObjectWhenShownAndKeepsItsMinimumSize) {
    ContentView window(environment());
    EXPECT_FALSE(state().hasStarted());
    window.show();
    EXPECT_TRUE(state().hasStarted());
    EXPECT_EQ(window.minimumSize(), QSize(760, 560));
    // Resizing below the minimum is clamped: asking for 300 x 200 leaves 760 x 560.
    window.resize(300, 200);
    EXPECT_EQ(window.size(), QSize(760, 560));
    // A new window has room for the sidebar, the layout editor and its panels.
    EXPECT_EQ(ContentView(environment()).size(), QSize(1240, 800));
}

TEST_F(MainWindow, TheSidebarOpensAtItsStoredWidthWithinItsBounds) {
    platform::KeyValueStore &userDefaults = *preferences.userDefaults();
    // The pairs are a stored width and the width opened with. Nothing stored gives 300. A stored
    // 500 is held to 400 and 100 is raised to 220, while 260 lies inside [220, 400] and is kept.
    const std::pair<std::optional<double>, double> cases[] = {
        {std::nullopt, 300}, {500, 400}, {100, 220}, {260, 260}};
    for (const auto &[stored, width] : cases) {
        if (stored) {
            userDefaults.setValue(Preferences::sidebarWidthKey, *stored);
        } else {
            // The key is removed for the empty case, so a width left by an earlier case cannot
            // leak into it.
            userDefaults.remove(Preferences::sidebarWidthKey);
        }
        EXPECT_EQ(ContentView(environment()).shell()->sidebarWidth(), width) << stored.value_or(0);
    }
}

// The width a drag leaves goes where the host keeps its settings, which refuses another user's
// settings folder: never past it, into the application's default settings.
TEST_F(MainWindow, TheSidebarKeepsItsWidthInTheHostsUserDefaults) {
    // The drag moves the handle 40 points to the right, and the sidebar ends at 340.
    ContentView &window = mainWindow();
    QWidget *handle = window.shell()->resizeHandle();
    const QPoint press(4, 300);
    QTest::mousePress(handle, Qt::LeftButton, {}, press);
    QTest::mouseMove(handle, press + QPoint(40, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, press + QPoint(40, 0));
    EXPECT_EQ(window.shell()->sidebarWidth(), 340);
    EXPECT_EQ(preferences.userDefaults()->value(Preferences::sidebarWidthKey).toDouble(), 340);
    // `QSettings()` is the application's default settings store; the width must land only in the
    // host's user defaults.
    EXPECT_FALSE(QSettings().contains(Preferences::sidebarWidthKey));
    // A fresh window reads the stored 340 back, so the value outlives the window that wrote it.
    EXPECT_EQ(ContentView(environment()).shell()->sidebarWidth(), 340);
}

// Beside the narrowest sidebar the header row (its menus last) reaches over the editor's pane:
// the editor's header starts clear of it; beside a wide one it keeps its place.
TEST_F(MainWindow, TheEditorsHeaderStaysClearOfTheHeaderRowBesideANarrowSidebar) {
    // The loop runs once at 220, the narrowest width
    // `TheSidebarOpensAtItsStoredWidthWithinItsBounds` allows, and once at 400, its widest.
    for (const double stored : {220.0, 400.0}) {
        SCOPED_TRACE(stored);
        preferences.userDefaults()->setValue(Preferences::sidebarWidthKey, stored);
        // The host's two menus, as its commands fill the bar.
        ContentView::Environment withMenus = environment();
        // Two menus widen the header row, so at the narrow width it reaches over the editor's
        // pane.
        withMenus.fillMenuBar = [](QMenuBar *bar) {
            bar->addMenu(QStringLiteral("File"));
            bar->addMenu(QStringLiteral("Help"));
        };
        ContentView window(withMenus);
        window.show();
        // Posted layout requests are flushed and the layout is activated, so the geometry read
        // below is final rather than pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.layout()->activate();
        const QWidget *row = window.headerRow();
        const QWidget *icon = window.displaySettings()->headerIcon();
        // The row's end comes from its size hint, not its geometry, so it is where the row's
        // content ends. The editor's header icon must start at least 12 points past it.
        const int rowEnd = row->mapTo(&window, QPoint(row->sizeHint().width(), 0)).x();
        const int iconAt = icon->mapTo(&window, QPoint(0, 0)).x();
        EXPECT_GE(iconAt, rowEnd + 12);
        // Only the narrow case needs the editor's header pushed in; at 400 the inset is 0.
        EXPECT_EQ(window.displaySettings()->headerInset() > 0, stored == 220.0);
    }
}

// The accessible name states what the next click does, not the current state, so it flips with
// each click.
TEST_F(MainWindow, TheSidebarToggleSaysWhatItWillDo) {
    ContentView &window = mainWindow();
    QAbstractButton *toggle = window.sidebarToggle();
    EXPECT_EQ(toggle->accessibleName(), "Hide Sidebar");
    toggle->click();
    EXPECT_TRUE(window.isSidebarCollapsed());
    EXPECT_TRUE(window.shell()->isSidebarCollapsed());
    EXPECT_EQ(toggle->accessibleName(), "Show Sidebar");
    toggle->click();
    EXPECT_FALSE(window.shell()->isSidebarCollapsed());
    EXPECT_EQ(toggle->accessibleName(), "Hide Sidebar");
    // Each window keeps its own.
    EXPECT_FALSE(mainWindow().isSidebarCollapsed());
}

// The cases fit a sidebar that docks when the shell width is at least sidebar + 17 + panels + the
// 320 column minimum. For example, 300 + 17 + 368 + 320 = 1005, so 1005 docks and 1004 does not.
// With no panels, 760 holds 300 + 17 + 320 = 637, and a zero width never docks.
TEST(MainWindowSidebarFit, TheSidebarDocksOnlyBesideACentreColumnOfItsMinimum) {
    struct Case {
        int shellWidth;
        double sidebarWidth;
        int panels;
        bool docks;
    };
    // The docked sidebar takes its width and 17 points (card margins, handle).
    const Case cases[] = {
        {760, 300, 368, false},  {760, 220, 368, false}, {760, 300, 0, true},
        {760, 400, 0, true},     {1240, 300, 368, true}, {1005, 300, 368, true},
        {1004, 300, 368, false}, {0, 300, 0, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SidebarFit::docks(c.shellWidth, c.sidebarWidth, c.panels, 320), c.docks)
            << c.shellWidth << " " << c.sidebarWidth << " " << c.panels;
    }
}

TEST_F(MainWindow, AtItsMinimumSizeTheEditorKeepsItsCentreColumnAndTheSidebarFloats) {
    // The manual clock, installed for this scope, lets `settle` finish any timed transition by
    // advancing one second instead of waiting in real time.
    corvane::ManualClock kitClock;
    corvane::ScopedClock scopedKitClock(kitClock);
    loaded({solo_});
    ContentView &window = mainWindow();
    DisplaySettingsView *editor = window.displaySettings();
    ASSERT_FALSE(editor->activePanels().empty());
    QAbstractButton *toggle = window.sidebarToggle();
    // Each settle step advances the clock and then flushes layout requests. Every check that
    // follows a change in size or panels is read only after this step.
    const auto settle = [&] {
        kitClock.advance(1s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    const auto centre = [&] { return editor->mainColumn()->width(); };
    // The widget at the centre of the sidebar's rectangle is either the sidebar or one of its
    // children only when the sidebar is drawn above the editor there.
    const auto sidebarOnTop = [&] {
        const QPoint inside = window.sidebar()->mapTo(&window, window.sidebar()->rect().center());
        QWidget *at = window.childAt(inside);
        return at == window.sidebar() || window.sidebar()->isAncestorOf(at);
    };
    settle();
    EXPECT_FALSE(window.isSidebarFloating());
    EXPECT_FALSE(window.isSidebarCollapsed());

    // At the minimum size the sidebar is no longer docked: it floats and starts collapsed, so the
    // centre column keeps its minimum width and the toggle offers to show it.
    window.resize(ContentView::minimumWidth, ContentView::minimumHeight);
    settle();
    EXPECT_GE(centre(), DisplaySettingsView::columnMinimumWidth);
    EXPECT_TRUE(window.isSidebarFloating());
    EXPECT_TRUE(window.isSidebarCollapsed());
    EXPECT_FALSE(window.sidebar()->isVisible());
    EXPECT_EQ(toggle->accessibleName(), "Show Sidebar");

    // Shown, it lies over the editor, which keeps its width.
    toggle->click();
    // Shown while floating, the sidebar lies over the editor rather than taking width from its
    // centre column.
    settle();
    EXPECT_FALSE(window.isSidebarCollapsed());
    EXPECT_TRUE(window.sidebar()->isVisible());
    EXPECT_TRUE(sidebarOnTop());
    EXPECT_GE(centre(), DisplaySettingsView::columnMinimumWidth);
    EXPECT_EQ(toggle->accessibleName(), "Hide Sidebar");
    toggle->click();
    settle();
    EXPECT_TRUE(window.isSidebarCollapsed());

    // With the panels closed there is room for it in the row.
    for (const RightPanel panel : RightPanel::allCases()) {
        // With every right panel gone, the minimum width holds the sidebar and the column, so it
        // docks and opens again.
        editor->removePanel(panel);
    }
    settle();
    EXPECT_FALSE(window.isSidebarFloating());
    EXPECT_FALSE(window.isSidebarCollapsed());
    EXPECT_GE(centre(), DisplaySettingsView::columnMinimumWidth);
    // A single panel is enough to make it float once more at this width.
    editor->insertPanel(RightPanel::editor);
    settle();
    EXPECT_TRUE(window.isSidebarFloating());
    EXPECT_GE(centre(), DisplaySettingsView::columnMinimumWidth);

    // Wide again, it takes its place as the user left it there: collapsed stays collapsed.
    window.resize(ContentView::defaultWidth, ContentView::defaultHeight);
    // The collapse here came from floating, not from the user, so widening docks the sidebar and
    // opens it.
    settle();
    EXPECT_FALSE(window.isSidebarFloating());
    EXPECT_FALSE(window.isSidebarCollapsed());
    // This click collapses the sidebar by the user's choice. That choice must outlive the narrow
    // and wide round trip that follows.
    toggle->click();
    window.resize(ContentView::minimumWidth, ContentView::minimumHeight);
    settle();
    window.resize(ContentView::defaultWidth, ContentView::defaultHeight);
    settle();
    EXPECT_TRUE(window.isSidebarCollapsed());
    EXPECT_FALSE(window.isSidebarFloating());

    // Shown while it floats, it stays shown when the window widens.
    window.resize(ContentView::minimumWidth, ContentView::minimumHeight);
    settle();
    ASSERT_TRUE(window.isSidebarFloating());
    toggle->click();
    settle();
    ASSERT_FALSE(window.isSidebarCollapsed());
    window.resize(ContentView::defaultWidth, ContentView::defaultHeight);
    settle();
    EXPECT_FALSE(window.isSidebarFloating());
    EXPECT_FALSE(window.isSidebarCollapsed());
    EXPECT_TRUE(window.sidebar()->isVisible());
}

TEST_F(MainWindow, AddLibraryAsksTheFolderDialogAndWatchesTheChoice) {
    ContentView &window = mainWindow();
    // The fixture's picker has no answer yet, so it is asked once and nothing is watched. The
    // second click, with an answer set, watches exactly that folder.
    window.addLibraryButton()->click();
    EXPECT_EQ(picker.asked, 1);
    EXPECT_TRUE(state().watchedLibraries().empty());
    picker.answer = solo_;
    window.addLibraryButton()->click();
    ASSERT_EQ(state().watchedLibraries().size(), 1u);
    EXPECT_EQ(state().watchedLibraries()[0].url, solo_);
}

TEST(MainWindowDrop, OnlyLocalFoldersNamedFcpbundleAreLibraries) {
    // Only A, B and D pass. The trailing slash on B is dropped. The upper-case extension, the
    // plain folder, the text file, a name that is only ".fcpbundle" and the non-file URL are all
    // refused, and the order of the drop is kept.
    const QList<QUrl> dropped{
        QUrl::fromLocalFile(QStringLiteral("/Volumes/Media/A.fcpbundle")),
        QUrl(QStringLiteral("file:///Volumes/Media/B.fcpbundle/")),
        QUrl::fromLocalFile(QStringLiteral("/Volumes/Media/X.FCPBUNDLE")),
        QUrl::fromLocalFile(QStringLiteral("/Volumes/Media/Folder")),
        QUrl::fromLocalFile(QStringLiteral("/Volumes/Media/notes.txt")),
        QUrl::fromLocalFile(QStringLiteral("/Volumes/Media/.fcpbundle")),
        QUrl(QStringLiteral("https://example.com/C.fcpbundle")),
        QUrl::fromLocalFile(QStringLiteral("/Volumes/Media/D.fcpbundle")),
    };
    EXPECT_EQ(droppedLibraries(dropped),
              (std::vector<fs::path>{"/Volumes/Media/A.fcpbundle", "/Volumes/Media/B.fcpbundle",
                                     "/Volumes/Media/D.fcpbundle"}));
    EXPECT_TRUE(droppedLibraries({}).empty());
}

TEST_F(MainWindow, DroppedLibrariesAreAddedFromTheMainQueueAndEveryDropIsTaken) {
    ContentView &window = mainWindow();
    testing::ScratchFolder more;
    const fs::path third = sample::SampleLibraryWriter::write(
        testing::describedLibrary("Third", {{"Gamma", 1}}), more.path());
    fs::create_directories(more.path() / "X.FCPBUNDLE");
    fs::create_directories(more.path() / "Folder");
    testing::writeFile(more.path() / "notes.txt", "text");

    // The helper sends a drag-enter and then the drop, as a real drag would. It reports whether
    // the window accepted the drop.
    const auto drop = [&](const std::vector<fs::path> &paths) {
        QList<QUrl> urls;
        for (const fs::path &path : paths) {
            urls << QUrl::fromLocalFile(QString::fromStdString(path.string()));
        }
        QMimeData data;
        data.setUrls(urls);
        // As a drag arrives: it enters the window, then is dropped there.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&window, &enter);
        QDropEvent event(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
        // Cleared first, so the result shows only whether the window itself accepted the event.
        event.setAccepted(false);
        QCoreApplication::sendEvent(&window, &event);
        return event.isAccepted();
    };
    // The drop is accepted, but the libraries are added only when the main queue runs, so the list
    // is still empty here.
    EXPECT_TRUE(drop({solo_, pair_, third}));
    // Added on a later turn, not while the drop is delivered.
    EXPECT_TRUE(state().watchedLibraries().empty());
    platform::MainQueue::runPending();
    ASSERT_EQ(state().watchedLibraries().size(), 3u);
    EXPECT_EQ(state().watchedLibraries()[2].name, "Third");

    // Of these four paths only `solo_` is a library, and it is already watched. The count staying
    // at 3 shows that a duplicate is not added again.
    EXPECT_TRUE(drop(
        {more.path() / "X.FCPBUNDLE", more.path() / "Folder", more.path() / "notes.txt", solo_}));
    // An empty drop is still accepted, even though it adds nothing.
    EXPECT_TRUE(drop({}));
    platform::MainQueue::runPending();
    EXPECT_EQ(state().watchedLibraries().size(), 3u);
}

TEST_F(MainWindow, TheUpdateBannerAndItsRuleShowUnlessThePlugInIsUpToDate) {
    std::function<void(PluginUpdateState)> publish;
    // The fake check keeps the callback it is given instead of answering, so the test can publish
    // each state itself.
    services.checkPluginUpdate = [&](std::function<void(PluginUpdateState)> setState) {
        publish = std::move(setState);
    };
    ContentView &window = mainWindow();
    // Running the queue starts the window's check; until a state is published, the banner is
    // hidden.
    platform::MainQueue::runPending();
    ASSERT_TRUE(publish);
    EXPECT_FALSE(window.showsUpdateBanner());
    // Only `upToDate` hides the banner. The sequence ends on it after a failure, to show the
    // banner can be hidden again.
    const std::pair<PluginUpdateState, bool> states[] = {
        {PluginUpdateState::installing(), true},
        {PluginUpdateState::installed("58"), true},
        {PluginUpdateState::upToDate(), false},
        {PluginUpdateState::failed("Download server returned HTTP 404."), true},
        {PluginUpdateState::needsAppManagementPermission(), true},
        {PluginUpdateState::upToDate(), false},
    };
    for (const auto &[updateState, shown] : states) {
        publish(updateState);
        EXPECT_EQ(window.showsUpdateBanner(), shown) << updateState.text();
        EXPECT_EQ(window.updateBanner()->state(), updateState);
    }
}

TEST(MainWindowUpdateBanner, ShowsEachStatesIconMessageAndButtons) {
    testing::FakeUrlOpener opener;
    const QUrl installer(QStringLiteral("https://downloads.example/installer.pkg"));
    PluginVersionWarningBanner banner(PluginUpdateState::upToDate(), {installer, &opener});
    banner.resize(900, 80);
    banner.show();
    using Icon = PluginVersionWarningBannerModel::Icon;
    struct Case {
        PluginUpdateState state;
        Icon icon;
        bool settingsButton;
        bool installerButton;
    };
    // Only the permission state offers the settings button; a failure offers only the installer;
    // installed and installing offer neither.
    const Case cases[] = {
        {PluginUpdateState::installed("58"), Icon::checkmark, false, false},
        {PluginUpdateState::failed("Download server returned HTTP 404."), Icon::warning, false,
         true},
        {PluginUpdateState::needsAppManagementPermission(), Icon::warning, true, true},
        {PluginUpdateState::installing(), Icon::spinner, false, false},
    };
    for (const Case &c : cases) {
        banner.setState(c.state);
        EXPECT_EQ(banner.model().icon, c.icon);
        EXPECT_EQ(banner.message()->text().toStdString(), banner.model().message);
        EXPECT_EQ(banner.appManagementButton()->isVisible(), c.settingsButton);
        EXPECT_EQ(banner.downloadInstallerButton()->isVisible(), c.installerButton);
    }
    banner.setState(PluginUpdateState::needsAppManagementPermission());
    // When both buttons show, the settings button lies to the left of the installer button.
    EXPECT_LT(banner.appManagementButton()->x(), banner.downloadInstallerButton()->x());
    banner.appManagementButton()->click();
    banner.downloadInstallerButton()->click();
    // The opener records each URL it is asked to open: first the settings pane, then the
    // configured installer.
    EXPECT_EQ(opener.opened,
              (std::vector<QUrl>{QUrl(QStringLiteral("x-apple.systempreferences:com.apple."
                                                     "preference.security?Privacy_AppManagement")),
                                 installer}));

    // Where nothing opens the settings pane and no server is configured, neither is offered.
    opener.opensEverything = false;
    // With the opener opening nothing and no installer URL, the model offers neither button, even
    // in the permission state.
    PluginVersionWarningBanner bare(PluginUpdateState::needsAppManagementPermission(),
                                    {std::nullopt, &opener});
    EXPECT_FALSE(bare.model().showsAppManagementButton);
    EXPECT_FALSE(bare.model().showsDownloadInstallerButton);
}

// However many elements the active preset has, its canvas stands in view under a few rows of
// chips, at the smallest sizes and at the opening size: the element list scrolls on its own.
TEST_F(MainWindow, ACrowdedPresetsCanvasStaysInViewUnderAFewRowsOfChips) {
    ContentView &window = mainWindow();
    DisplayConfig crowded;
    crowded.name = "Crowded";
    crowded.elements.clear();
    // Six hundred custom elements, each with its own label, far more than the element list can
    // show without scrolling.
    for (int i = 0; i < 600; ++i) {
        BurnInElement element(MetadataField::custom);
        element.label = "Label " + std::to_string(i);
        crowded.elements.push_back(std::move(element));
    }
    state().importPreset(std::move(crowded));
    DisplaySettingsView &pane = *window.displaySettings();
    auto *canvas = qobject_cast<PositionPreviewCanvas *>(pane.canvas());
    ASSERT_NE(canvas, nullptr);
    const QWidget &picture = *canvas->canvasArea();
    for (const QSize size : {QSize(1024, 600), QSize(1100, 700),
                             QSize(ContentView::defaultWidth, ContentView::defaultHeight)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        window.resize(size);
        // At least three rounds of the worker, the main queue, layouts and events are run. Up to
        // twenty are run while the canvas is still drawing texts, so the checks see a settled
        // pane.
        for (int round = 0; round < 3 || (canvas->isDrawingTexts() && round < 20); ++round) {
            ChipTexts::sharedWorker()->waitUntilIdle();
            platform::MainQueue::runPending();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        // The main column must not have scrolled, so the visibility checks below are measured in
        // place.
        ASSERT_EQ(pane.mainColumn()->verticalScrollBar()->value(), 0);
        const QAbstractScrollArea &list = *pane.elementListScroll();
        // The element list is held to a few rows and scrolls on its own: its scroll bar has room
        // to move.
        EXPECT_LE(list.height(),
                  pane.elementList()->heightOfRows(DisplaySettingsView::elementListRows));
        EXPECT_GT(list.verticalScrollBar()->maximum(), 0);
        // At least half of the picture shows without scrolling the column.
        EXPECT_GE(picture.visibleRegion().boundingRect().height() * 2, picture.height());
        // Under it, the note on the texts that overlap says what to do, whole, and names
        // them.
        const OverlapNote &note = *canvas->overlapNote();
        ASSERT_TRUE(note.isVisible());
        // The note's visible region equals its whole rectangle, so no part of it is clipped.
        EXPECT_EQ(note.visibleRegion().boundingRect(), note.rect());
        const auto *instruction = note.findChild<WrappingLabel *>();
        ASSERT_NE(instruction, nullptr);
        EXPECT_EQ(instruction->text(), OverlapNote::instruction);
        // The instruction label is at least as tall as its wrapped text needs at its width.
        EXPECT_GE(instruction->height(), instruction->heightForWidth(instruction->width()));
        EXPECT_TRUE(
            note.namesShown().startsWith(QStringLiteral("Overlapping: \u201CLabel 0\u201D")))
            << note.namesShown().toStdString();
        EXPECT_TRUE(note.namesShown().endsWith(QStringLiteral(" more.")))
            << note.namesShown().toStdString();
    }
}

TEST_F(MainWindow, PresentsOneFeedbackSheetWhenAskedWhileOnScreen) {
    ContentView &shown = mainWindow();
    // The hidden window is never shown, so the same notification gives it no sheet.
    ContentView hidden(environment());
    notifications.postShowFeedbackSheet();
    ASSERT_NE(shown.feedbackSheet(), nullptr);
    EXPECT_TRUE(shown.feedbackSheet()->isVisible());
    // `herkunft()` on the sheet's model names the window it was opened from.
    EXPECT_EQ(shown.feedbackSheet()->model().herkunft(), "Main Window");
    EXPECT_EQ(shown.feedbackSheet()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(hidden.feedbackSheet(), nullptr);

    FeedbackSheet *sheet = shown.feedbackSheet();
    // A second request while the sheet is open keeps the same sheet rather than stacking another
    // one.
    notifications.postShowFeedbackSheet();
    EXPECT_EQ(shown.feedbackSheet(), sheet);
    // Dismissed, the next request presents a new one.
    sheet->reject();
    // The sheet is deleted later, so posted deletions are flushed before the window's pointer is
    // checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown.feedbackSheet(), nullptr);
    notifications.postShowFeedbackSheet();
    EXPECT_NE(shown.feedbackSheet(), nullptr);
}

} // namespace
} // namespace tandrel
