// The host application: its windows and the commands they share, the updater's start, and one
// host per user.
#include "core/support/Json.h"
#include "core/tests/HostileTexts.h"
#include "designkit/CorvaneFocusRing.h"
#include "designkit/CorvaneReadingOrder.h"
#include "host/app/HostCommands.h"
#include "host/app/HostRequest.h"
#include "host/app/MenuBarExtra.h"
#include "host/app/SingleInstance.h"
#include "host/app/TandrelHostApp.h"
#include "host/app/UpdaterStartTask.h"
#include "host/app/WindowRegistry.h"
#include "host/app/tests/HostProcess.h"
#include "host/update/Updater.h"
#include "host/views/common/Preferences.h"
#include "host/views/feedback/FeedbackSheet.h"
#include "host/views/layout/DisplaySettingsView.h"
#include "host/views/layout/ElementChip.h"
#include "host/views/layout/ElementListView.h"
#include "host/views/layout/PlainButton.h"
#include "host/views/main/SidebarView.h"
#include "host/views/main/tests/HostViewsFixture.h"
#include "host/views/settings/SettingsContent.h"
#include "host/views/settings/SettingsView.h"
#include "wrapper/PluginVersionMarker.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>

#include <future>
#include <mutex>

namespace tandrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The updater, counting what it is asked.
class CountingUpdater final : public Updater {
public:
    explicit CountingUpdater(int &starts, int &checks) : starts_(starts), checks_(checks) {}
    void startUpdater() override { ++starts_; }
    void checkForUpdates() override { ++checks_; }
    bool isStarted() const override { return starts_ > 0; }

private:
    int &starts_;
    int &checks_;
};

class HostApp : public testing::HostViewsTest {
protected:
    TandrelHostApp &host() {
        if (!host_) {
            TandrelHostApp::Environment environment;
            environment.services = [this] { return services; };
            environment.updater = std::make_unique<CountingUpdater>(starts, checks);
            environment.userDefaults = hostDefaults;
            environment.clock = clock;
            environment.timers = clock->timers();
            environment.libraryPicker = &picker;
            environment.bannerLinks = {std::nullopt, &opener};
            environment.explainUpdates = [this](QWidget *) { ++explained; };
            host_ = std::make_unique<TandrelHostApp>(std::move(environment));
        }
        return *host_;
    }
    void TearDown() override {
        host_.reset();
        HostViewsTest::TearDown();
    }

    std::shared_ptr<platform::MemoryKeyValueStore> hostDefaults =
        std::make_shared<platform::MemoryKeyValueStore>();

    // The sheets the main windows present.
    int sheets() {
        int count = 0;
        for (QWidget *window : host().windows().mainWindows()) {
            count += static_cast<ContentView *>(window)->feedbackSheet() != nullptr ? 1 : 0;
        }
        return count;
    }
    void dismissSheets() {
        for (QWidget *window : host().windows().mainWindows()) {
            if (FeedbackSheet *sheet = static_cast<ContentView *>(window)->feedbackSheet()) {
                sheet->reject();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    int starts = 0;
    int checks = 0;
    int explained = 0;
    std::unique_ptr<TandrelHostApp> host_;
};

TEST_F(HostApp, TheUpdaterStartsThreeSecondsAfterAMainWindowShowsAndNeverBefore) {
    host();
    clock->advance(1h);
    EXPECT_EQ(starts, 0) << "no main window yet";
    host().newMainWindow();
    clock->advance(UpdaterStartTask::delay - 1ms);
    EXPECT_EQ(starts, 0);
    clock->advance(1ms);
    EXPECT_EQ(starts, 1);
    clock->advance(1h);
    EXPECT_EQ(starts, 1);
    // Each further main window runs its own task.
    host().newMainWindow();
    clock->advance(UpdaterStartTask::delay);
    EXPECT_EQ(starts, 2);
}

TEST_F(HostApp, AMainWindowClosedWithinTheWaitStartsTheUpdaterAtOnce) {
    ContentView *window = host().newMainWindow();
    clock->advance(1s);
    window->close();
    EXPECT_EQ(starts, 1);
    clock->advance(1h);
    EXPECT_EQ(starts, 1);
    // One that goes without being closed too.
    delete host().newMainWindow();
    EXPECT_EQ(starts, 2);
}

TEST_F(HostApp, SendFeedbackGivesEveryOpenMainWindowItsOwnSheet) {
    // No main window: nothing to present, nothing presented.
    host().commands().sendFeedback()->trigger();
    EXPECT_TRUE(host().windows().mainWindows().empty());

    ContentView *first = host().newMainWindow();
    host().newMainWindow();
    host().commands().sendFeedback()->trigger();
    EXPECT_EQ(sheets(), 2);
    dismissSheets();
    ASSERT_EQ(sheets(), 0);

    // From the keyboard, in the window that has it.
    first->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), first);
    QTest::keyClick(first, Qt::Key_Question, Qt::ControlModifier);
    EXPECT_EQ(sheets(), 2);
}

TEST_F(HostApp, ToolWindowsAreOpenedByIdAndStaySingle) {
    struct Case {
        const char *id;
        const char *title;
        QSize size;
    };
    const Case cases[] = {
        {TandrelHostApp::positionPreviewID, "Position Preview", {1200, 800}},
        {TandrelHostApp::fcpxmlValidationID, "Validate Against FCPXML", {720, 680}},
        {TandrelHostApp::settingsID, "Settings", SettingsView::windowSize},
    };
    for (const Case &c : cases) {
        const QString id = QString::fromUtf8(c.id);
        QWidget *window = host().openWindow(id);
        ASSERT_NE(window, nullptr) << c.id;
        EXPECT_EQ(window->windowTitle(), c.title);
        // At its size, where the screen has room for it, and never larger than the screen:
        // the position preview's least (900 x 650) gives way to the test's 800 x 600 screen.
        // Its frame too: the test's platform draws one of a few points at its sides.
        const QRect room = window->screen()->availableGeometry();
        const int sides = window->frameGeometry().width() - window->width();
        EXPECT_TRUE(room.contains(window->frameGeometry())) << c.id;
        EXPECT_EQ(
            window->size(),
            c.size.expandedTo(window->minimumSize()).boundedTo(room.size() - QSize(sides, 32)));
        const QRect fits(QPoint(), room.size() - QSize(0, 32));
        EXPECT_TRUE(fits.contains(QRect(QPoint(), window->size()))) << c.id;
        EXPECT_TRUE(fits.contains(QRect(QPoint(), window->minimumSize()))) << c.id;
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(host().openWindow(id), window) << "brought forward, not made again";
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(host().windows().window(id), nullptr);
        EXPECT_NE(host().openWindow(id), nullptr) << "made afresh after closing";
    }
    EXPECT_EQ(host().openWindow(QStringLiteral("nothing")), nullptr);
    // A window moved off the screen, wholly or in part, comes back whole onto it, as near to
    // where it was as it fits, when it is brought forward again.
    QWidget *preview = host().openWindow(QString::fromUtf8(TandrelHostApp::positionPreviewID));
    const QRect room = preview->screen()->availableGeometry();
    for (const QPoint away : {QPoint(-5000, 4000), QPoint(room.right() - 40, 20)}) {
        preview->move(away);
        ASSERT_FALSE(room.contains(preview->frameGeometry()));
        EXPECT_EQ(host().openWindow(QString::fromUtf8(TandrelHostApp::positionPreviewID)), preview);
        EXPECT_TRUE(room.contains(preview->frameGeometry()))
            << preview->frameGeometry().x() << "," << preview->frameGeometry().y() << " "
            << preview->frameGeometry().width() << "x" << preview->frameGeometry().height()
            << " in " << room.width() << "x" << room.height();
    }
    EXPECT_EQ(preview->frameGeometry().top(), room.top() + 20);
    // Settings… opens the one settings window.
    QWidget *settings = host().windows().window(QString::fromUtf8(TandrelHostApp::settingsID));
    host().commands().settings()->trigger();
    EXPECT_EQ(host().windows().window(QString::fromUtf8(TandrelHostApp::settingsID)), settings);
    // A main window's pane opens them by id too.
    ContentView *main = host().newMainWindow();
    EXPECT_EQ(host().windows().mainWindows(), std::vector<QWidget *>{main});
}

// A tool window opens whole on the screen: at its size where the screen has the room, over the
// window it was opened from, moved in (its title bar included) where that would carry it past
// an edge; never larger than the room, even where its least size is.
TEST(HostAppWindowPlacement, AToolWindowOpensWholeOnItsScreen) {
    const QRect laptop(0, 0, 1280, 720);
    const QMargins titleBar(0, 32, 0, 0);
    struct Case {
        const char *what;
        QSize wanted;
        QSize least;
        QRect available;
        std::optional<QRect> over;
        QRect placed;
    };
    const Case cases[] = {
        {"room enough, over its opener",
         {720, 680},
         {400, 300},
         {0, 0, 1920, 1080},
         QRect(100, 100, 1240, 800),
         {360, 160, 720, 680}},
        {"no opener: centred",
         {420, 560},
         {420, 400},
         {0, 0, 1920, 1080},
         std::nullopt,
         {750, 260, 420, 560}},
        {"taller than the screen: as tall as it allows",
         {1200, 800},
         {900, 650},
         laptop,
         QRect(20, 20, 1240, 700),
         {40, 32, 1200, 688}},
        {"over an opener at the right edge",
         {420, 560},
         {420, 400},
         laptop,
         QRect(1100, 200, 400, 400),
         {860, 120, 420, 560}},
        {"over one above the screen's top",
         {420, 560},
         {420, 400},
         {0, 25, 1920, 1055},
         QRect(300, -300, 400, 400),
         {290, 57, 420, 560}},
        {"on a second screen",
         {720, 680},
         {400, 300},
         {1920, 0, 1280, 720},
         QRect(2000, 100, 900, 600),
         {2090, 40, 720, 680}},
        // Its foot off the screen, a window cannot be used there: never larger than the room.
        {"larger than the room at its least",
         {1200, 800},
         {900, 650},
         {0, 0, 800, 600},
         std::nullopt,
         {0, 32, 800, 568}},
        {"the preview window on a 1024 x 600 screen",
         {1200, 800},
         {900, 650},
         {0, 0, 1024, 600},
         QRect(0, 32, 1024, 568),
         {0, 32, 1024, 568}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed =
            WindowRegistry::placement(c.wanted, c.least, c.available, c.over, titleBar);
        EXPECT_EQ(placed, c.placed);
        EXPECT_TRUE(c.available.contains(placed.marginsAdded(titleBar)));
    }
}

TEST_F(HostApp, ToolWindowsCloseWithCtrlWAndEscAsTheDesktopsWindowsDo) {
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {{Qt::Key_W, Qt::ControlModifier}, {Qt::Key_Escape, Qt::NoModifier}};
    for (const char *id : {TandrelHostApp::positionPreviewID, TandrelHostApp::fcpxmlValidationID,
                           TandrelHostApp::settingsID}) {
        for (const Key &key : keys) {
            QWidget *window = host().openWindow(QString::fromUtf8(id));
            QCoreApplication::processEvents();
            ASSERT_EQ(QApplication::activeWindow(), window) << id;
            // Pressed where the keyboard is: the key travels up to the window.
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : window, key.key, key.modifiers);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(host().windows().window(QString::fromUtf8(id)), nullptr)
                << id << " " << QKeySequence(key.key | key.modifiers).toString().toStdString();
        }
    }

    // Esc that a control takes for itself stays the control's: an open list closes, the window
    // stays.
    auto *settings = static_cast<SettingsView *>(
        host().openWindow(QString::fromUtf8(TandrelHostApp::settingsID)));
    QCoreApplication::processEvents();
    settings->presetPicker()->showPopup();
    QCoreApplication::processEvents();
    QWidget *list = QApplication::activePopupWidget();
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(host().windows().window(QString::fromUtf8(TandrelHostApp::settingsID)), settings);

    // A main window is no tool window: Esc leaves it open.
    ContentView *main = host().newMainWindow();
    QCoreApplication::processEvents();
    QTest::keyClick(main, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host().windows().mainWindows(), std::vector<QWidget *>{main});
    // Ctrl+W closes a main window as it closes any: a second one goes, the first stays.
    ContentView *second = host().newMainWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), second);
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : second, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host().windows().mainWindows(), std::vector<QWidget *>{main});
}

// The settings window's list of presets, open, as a user meets it: a preset picked with the
// keyboard or the pointer is applied, and the list closes.
TEST_F(HostApp, APresetIsPickedFromTheSettingsWindowsListByKeyboardAndPointer) {
    auto *settings = static_cast<SettingsView *>(
        host().openWindow(QString::fromUtf8(TandrelHostApp::settingsID)));
    QCoreApplication::processEvents();
    QComboBox *picker = settings->presetPicker();
    const auto stored = [this] {
        return hostDefaults->string(QString::fromUtf8(Preferences::appearancePresetIDKey))
            .value_or(QString())
            .toStdString();
    };

    // From "Saffra Colors", one up and Return.
    picker->showPopup();
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(picker->view(), Qt::Key_Up);
    QTest::keyClick(picker->view(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(stored(), "soft");
    EXPECT_EQ(hostDefaults->value(QString::fromUtf8(Preferences::glassDarknessKey)), 0.4);

    // A click on the first row.
    picker->showPopup();
    QCoreApplication::processEvents();
    QAbstractItemView *rows = picker->view();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      rows->visualRect(rows->model()->index(0, 0)).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(stored(), "deepBlack");
    EXPECT_EQ(picker->currentText(), "Deep Black");
}

// A quit ends the process with its windows open: a drag of the settings window's slider that it
// cuts short, which every window shows already, is stored all the same, as the window's closing
// stores it.
TEST_F(HostApp, AQuitStoresTheSettingsWindowsDragItCutsShort) {
    auto *settings = static_cast<SettingsView *>(
        host().openWindow(QString::fromUtf8(TandrelHostApp::settingsID)));
    QCoreApplication::processEvents();
    QSlider *slider = settings->transparencySlider();
    slider->setSliderDown(true);
    slider->setValue(4);
    const QString key = QString::fromUtf8(Preferences::glassDarknessKey);
    ASSERT_FALSE(hostDefaults->value(key).isValid()) << "held until the drag ends";

    host().finishWrites(std::chrono::steady_clock::now() + 10s);
    EXPECT_NEAR(hostDefaults->value(key).toDouble(), SettingsContent::darkness(4), 1e-9);
}

TEST_F(HostApp, EveryMainWindowCarriesTheSharedCommandsInItsMenuBar) {
    ContentView *first = host().newMainWindow();
    ContentView *second = host().newMainWindow();
    const auto menus = [](ContentView *window) {
        std::vector<std::pair<QString, std::vector<QAction *>>> found;
        for (QAction *menu : window->menuBar()->actions()) {
            std::vector<QAction *> items;
            for (QAction *item : menu->menu()->actions()) {
                if (!item->isSeparator()) {
                    items.push_back(item);
                }
            }
            // "&File": Alt+F opens it.
            found.emplace_back(QString(menu->text()).remove(QLatin1Char('&')), items);
        }
        return found;
    };
    HostCommands &commands = host().commands();
    const decltype(menus(first)) expected{
        {"File", {commands.newWindow(), commands.settings(), commands.quit()}},
        {"Help", {commands.sendFeedback(), commands.checkForUpdates()}},
    };
    EXPECT_EQ(menus(first), expected);
    EXPECT_EQ(menus(second), expected);

    // Items that open something to fill in end in the one ellipsis character.
    for (QAction *action :
         {commands.checkForUpdates(), commands.sendFeedback(), commands.settings()}) {
        EXPECT_TRUE(action->text().endsWith(QChar(0x2026))) << action->text().toStdString();
        EXPECT_FALSE(action->text().contains(QStringLiteral("...")));
    }
    const std::pair<QAction *, QList<QKeySequence>> shortcuts[] = {
        {commands.sendFeedback(), {QKeySequence("Ctrl+?")}},
        {commands.settings(), {QKeySequence("Ctrl+,")}},
        {commands.newWindow(), {QKeySequence("Ctrl+N")}},
        {commands.quit(), {QKeySequence("Ctrl+Q")}},
        {commands.checkForUpdates(), {}},
    };
    for (const auto &[action, keys] : shortcuts) {
        EXPECT_EQ(action->shortcuts(), keys) << action->text().toStdString();
    }

    commands.newWindow()->trigger();
    EXPECT_EQ(host().windows().mainWindows().size(), 3u);
    commands.checkForUpdates()->trigger();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(explained, 1);
}

TEST_F(HostApp, AStartsRequestShowsAMainWindowAndWatchesItsLibraries) {
    host().handle({{solo_}});
    ASSERT_EQ(host().windows().mainWindows().size(), 1u);
    EXPECT_TRUE(host().appState().hasStarted());
    platform::MainQueue::runPending();
    ASSERT_EQ(host().appState().watchedLibraries().size(), 1u);
    // The watcher follows what was added after the start.
    EXPECT_TRUE(streams.isRunning(solo_));

    // A later start brings the window forward, and makes none while one is open; what is
    // no library is refused, and said so in the answer. A library folder gone since the start
    // looked is told by its path alone (the host never waits on a disk to answer): it is
    // watched, and its row says it cannot be found.
    const fs::path gone = fs::path(pair_).replace_filename("Gone.fcpbundle");
    const fs::path folder = fs::path(pair_).parent_path();
    const HostAnswer answer = host().handle({{pair_, gone, solo_, folder}});
    EXPECT_EQ(answer.refused,
              (std::vector<HostAnswer::Refusal>{
                  {folder, folder.string() + " is no library (its name must end in .fcpbundle)"}}));
    EXPECT_EQ(host().windows().mainWindows().size(), 1u);
    platform::MainQueue::runPending();
    ASSERT_EQ(host().appState().watchedLibraries().size(), 3u);
    EXPECT_TRUE(host().appState().watchedLibraries().back().isMissing);
}

// What one process of the user may ask of the host is bounded: each path an absolute one in
// valid UTF-8 without control characters, at most maxLibraries of them a request. A path with
// a NUL named a real folder up to the NUL, which the scanner then took whole for a library:
// it is refused, neither watched nor stored, wherever it comes from; so is a request of 10,000
// libraries, whole; bytes that are not UTF-8, or escape no character, are no request at all.
TEST_F(HostApp, WhatAPeerMayAskIsBoundedInItsPathsAndTheirCount) {
    const std::string folder = solo_.parent_path().string();
    const auto request = [](const std::vector<std::string> &paths) {
        Json json;
        json["addLibraries"] = paths;
        return QByteArray::fromStdString(json.dump());
    };
    std::vector<std::string> many;
    for (int i = 0; i < 10'000; ++i) {
        many.push_back(folder + "/Library " + std::to_string(i) + ".fcpbundle");
    }
    const std::string nul = folder + std::string(1, '\0') + "/Show.fcpbundle";
    const struct {
        const char *what;
        QByteArray bytes;
        // Why each library is refused, or the request whole.
        std::vector<std::string> refused;
        std::optional<std::string> requestRefused{};
    } rows[] = {
        {"a NUL", request({nul}), {nul + " is no library path: it holds a NUL"}},
        {"an escape",
         request({folder + "/\x1b[2JShow.fcpbundle"}),
         {folder + "/\x1b[2JShow.fcpbundle is no library path: it holds a control character"}},
        {"a control of the upper range",
         request({folder + "/\u009bShow.fcpbundle"}),
         {folder + "/\u009bShow.fcpbundle is no library path: it holds a control character"}},
        {"a relative path",
         request({"Show.fcpbundle"}),
         {"Show.fcpbundle is no library path: it is not absolute"}},
        {"10,000 libraries",
         request(many),
         {},
         "it names 10000 libraries, and at most 100 are taken at once"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<HostRequest> decoded = HostRequest::decode(row.bytes);
        ASSERT_TRUE(decoded);
        const HostAnswer answer = host().handle(*decoded);
        std::vector<std::string> reasons;
        for (const HostAnswer::Refusal &refusal : answer.refused) {
            reasons.push_back(refusal.reason);
        }
        EXPECT_EQ(reasons, row.refused);
        EXPECT_EQ(answer.requestRefused, row.requestRefused);
    }
    for (const char *bytes : {"{\"addLibraries\":[\"/a\xff.fcpbundle\"]}",
                              R"({"addLibraries":["/a\ud800.fcpbundle"]})"}) {
        EXPECT_EQ(HostRequest::decode(bytes), std::nullopt) << bytes;
    }
    // Whoever hands it over (a drop, the editor's list), no such path is a library.
    host().appState().addLibrary(nul);
    platform::MainQueue::runPending();
    EXPECT_TRUE(host().appState().watchedLibraries().empty());
    EXPECT_FALSE(hostDefaults->value(QStringLiteral("Tandrel.WatchedLibraryBookmarks")).isValid());
}

TEST_F(HostApp, TheStandardServicesRunThePlugInUpdateCheck) {
    const testing::ScopedEnvironmentVariable server("TANDREL_UPDATE_SERVER", "");
    const AppState::Services standard = TandrelHostApp::Environment::standard().services();
    ASSERT_TRUE(standard.checkPluginUpdate);
    // A plug-in older than any build of the host, and no server to fetch the new one from.
    PluginVersionMarker{"1.0", "-1"}.write(data.path() / "Tandrel/plugin_version.json");
    std::vector<PluginUpdateState> published;
    standard.checkPluginUpdate([&](PluginUpdateState state) { published.push_back(state); });
    while (published.size() < 2) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_EQ(published, (std::vector<PluginUpdateState>{
                             PluginUpdateState::installing(),
                             PluginUpdateState::failed("no update server is configured")}));
}

using MenuBarExtraHost = HostApp;

TEST_F(MenuBarExtraHost, OpenBringsTheFirstWindowForwardAndMakesNone) {
    EXPECT_EQ(host().menuBarExtra(), nullptr) << "made with the first main window";
    ContentView *first = host().newMainWindow();
    ContentView *second = host().newMainWindow();
    MenuBarExtra *extra = host().menuBarExtra();
    ASSERT_NE(extra, nullptr);
    // The offscreen desktop has no tray: the host runs on without the icon.
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_EQ(extra->trayIcon(), nullptr);
    QAction *open = extra->menu()->command(MenuBarItem::Command::openHost);
    ASSERT_NE(open, nullptr);

    second->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), second);
    open->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), first);

    // With every window closed it brings nothing forward and makes no window.
    for (ContentView *window : {first, second}) {
        window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(host().windows().allWindows().empty());
    extra->menu()->command(MenuBarItem::Command::openHost)->trigger();
    EXPECT_TRUE(host().windows().allWindows().empty());

    // "Quit Embrik" is the host's own Quit.
    int quits = 0;
    QObject::connect(host().commands().quit(), &QAction::triggered, [&] { ++quits; });
    extra->menu()->command(MenuBarItem::Command::quit)->trigger();
    EXPECT_EQ(quits, 1);
}

TEST_F(MenuBarExtraHost, CtrlQInTheOpenMenuQuitsOnceAlsoWithEveryWindowClosed) {
    ContentView *window = host().newMainWindow();
    MenuBarView *menu = host().menuBarExtra()->menu();
    int quits = 0;
    QObject::connect(host().commands().quit(), &QAction::triggered, [&] { ++quits; });
    // The menu open, as the tray opens it, and the keys pressed in it.
    const auto pressCtrlQ = [&] {
        menu->popup(QPoint(0, 0));
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), menu);
        QTest::keyClick(menu, Qt::Key_Q, Qt::ControlModifier);
        menu->hide();
    };

    // A main window on screen: its Quit takes the keys, once.
    pressCtrlQ();
    EXPECT_EQ(quits, 1);

    // Every window closed: the menu answers them itself.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(host().windows().allWindows().empty());
    pressCtrlQ();
    EXPECT_EQ(quits, 2);
    EXPECT_FALSE(menu->isVisible());

    // Other keys are the menu's own.
    menu->popup(QPoint(0, 0));
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(quits, 2);
    menu->hide();
}

TEST(HostAppRequest, TravelsAsOneLineAndRefusesWhatIsNoRequest) {
    const HostRequest request{{"/Volumes/Media/Show.fcpbundle", "/tmp/A b/Ü.fcpbundle"}};
    EXPECT_FALSE(request.encode().contains('\n'));
    EXPECT_EQ(HostRequest::decode(request.encode()), request);
    EXPECT_EQ(HostRequest::decode(HostRequest{}.encode()), HostRequest{});
    for (const char *bytes :
         {"", "show", "[]", R"({"addLibraries":"x"})", R"({"addLibraries":[1]})", R"({})"}) {
        EXPECT_EQ(HostRequest::decode(bytes), std::nullopt) << bytes;
    }
}

TEST(HostAppAnswer, TravelsAsOneLineAndIsReadTolerantly) {
    const HostAnswer answer{
        {{"/tmp/A b/Ü.fcpbundle", "no library folder at /tmp/A b/Ü.fcpbundle"}}};
    EXPECT_FALSE(answer.encode().contains('\n'));
    EXPECT_EQ(HostAnswer::decode(answer.encode()), answer);
    struct Case {
        const char *bytes;
        std::optional<HostAnswer> read;
    };
    const Case cases[] = {
        {R"({"refused":[]})", HostAnswer{}},
        // Members of later versions are skipped.
        {R"({"refused":[{"library":"/a","reason":"r","code":7}],"watching":3})",
         HostAnswer{{{"/a", "r"}}}},
        {R"({})", HostAnswer{}},
        {"", std::nullopt},
        {"[]", std::nullopt},
        {R"({"refused":"/a"})", std::nullopt},
        {R"({"refused":[{"library":"/a"}]})", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HostAnswer::decode(c.bytes), c.read) << c.bytes;
    }
}

// How a start that handed its request over ends: a host that does not answer in time is said,
// with libraries asked for or without.
TEST(HostAppHandOver, EndsByWhatTheRunningHostDidWithTheRequest) {
    const HostRequest bare;
    const HostRequest libraries{{"/Volumes/Media/Show.fcpbundle"}};
    struct Case {
        const char *what;
        const HostRequest &request;
        bool timedOut;
        std::optional<QByteArray> answer;
        HandOverOutcome outcome;
    };
    const Case cases[] = {
        {"taken", libraries, false, QByteArray(R"({"refused":[]})"), {0, {}}},
        {"an earlier host that answers nothing", bare, false, std::nullopt, {0, {}}},
        {"a window asked for, no answer in time",
         bare,
         true,
         std::nullopt,
         {1, {"the running Embrik Host did not answer"}}},
        {"libraries asked for, no answer in time",
         libraries,
         true,
         std::nullopt,
         {1, {"the running Embrik Host did not say whether it watches the libraries given"}}},
        {"refused",
         libraries,
         false,
         QByteArray(R"({"refused":[{"library":"/a.fcpbundle","reason":"gone"}]})"),
         {2, {"the running Embrik Host refused /a.fcpbundle: gone"}}},
        {"an answer that cannot be read",
         bare,
         false,
         QByteArray("[]"),
         {1, {"the running Embrik Host's answer could not be read"}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HandOverOutcome::of(c.request, c.timedOut, c.answer), c.outcome) << c.what;
    }
}

TEST(HostAppArguments, TakesLibrariesAndRefusesTheRest) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<fs::path> libraries;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {{}, {}, std::nullopt},
        {{"--add-library", "a.fcpbundle", "--add-library=b.fcpbundle"},
         {"a.fcpbundle", "b.fcpbundle"},
         std::nullopt},
        {{"--add-library"}, {}, "--add-library needs PATH"},
        {{"--frob"}, {}, "unknown option \"--frob\""},
        {{"a.fcpbundle"}, {}, "takes no argument \"a.fcpbundle\"; a library follows --add-library"},
    };
    for (const Case &c : cases) {
        const HostArguments parsed = HostArguments::parse(c.arguments);
        EXPECT_EQ(parsed.libraries, c.libraries);
        EXPECT_EQ(parsed.error, c.error);
    }
}

// A running host on a thread of its own, so that a later start can wait for its answer: it
// answers each request with `answer`, or, without one, closes without a word as the hosts
// before answers did.
class RunningHost {
public:
    RunningHost(const QString &path, std::optional<QByteArray> answer) {
        std::promise<void> listening;
        thread_.reset(QThread::create([&, answer] {
            SingleInstance host(path);
            const SingleInstance::Claim claim = host.claim("first");
            if (answer) {
                host.setAnswerer([this, answer](const QByteArray &request) {
                    const std::lock_guard guard(mutex_);
                    received_.push_back(request);
                    return *answer;
                });
            }
            QEventLoop loop;
            loop_ = &loop;
            listening.set_value();
            EXPECT_EQ(claim, SingleInstance::Claim::listening);
            loop.exec();
        }));
        thread_->start();
        listening.get_future().wait();
    }
    ~RunningHost() {
        QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
        thread_->wait();
    }
    std::vector<QByteArray> received() {
        const std::lock_guard guard(mutex_);
        return received_;
    }

private:
    std::unique_ptr<QThread> thread_;
    QEventLoop *loop_ = nullptr;
    std::mutex mutex_;
    std::vector<QByteArray> received_;
};

TEST(HostAppSingleInstance, ALaterClaimHandsItsRequestToTheFirstAndHearsItsAnswer) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QString::fromUtf8(SingleInstance::socketName));
    {
        RunningHost first(path, QByteArray(R"({"refused":[]})"));
        SingleInstance second(path);
        EXPECT_EQ(second.claim(R"({"addLibraries":[]})"), SingleInstance::Claim::handedOver);
        EXPECT_EQ(second.answer(), QByteArray(R"({"refused":[]})"));
        EXPECT_FALSE(second.answerTimedOut());
        EXPECT_EQ(first.received(), std::vector<QByteArray>{R"({"addLibraries":[]})"});
    }
    // A host of an earlier version reads the request and closes: no answer, and no waiting.
    RunningHost earlier(path, std::nullopt);
    SingleInstance later(path);
    EXPECT_EQ(later.claim(R"({"addLibraries":[]})"), SingleInstance::Claim::handedOver);
    EXPECT_EQ(later.answer(), std::nullopt);
    EXPECT_FALSE(later.answerTimedOut());

    // A socket left by a host that is gone is taken over.
    SingleInstance stale(folder.filePath(QStringLiteral("stale")));
    QFile(folder.filePath(QStringLiteral("stale"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(stale.claim("x"), SingleInstance::Claim::listening)
        << stale.errorString().toStdString();
}

TEST(HostAppProcess, ASecondStartExitsAndTheFirstShowsAWindow) {
    QTemporaryDir home;
    QProcessEnvironment environment = testing::hostEnvironment(home);
    environment.insert(QStringLiteral("TANDREL_LOG_LEVEL"), QStringLiteral("info"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(EMBRIK_HOST_PATH), {});
    ASSERT_TRUE(first.waitForStarted());
    const QString socket = home.filePath(QStringLiteral("XDG_RUNTIME_DIR/") +
                                         QString::fromUtf8(SingleInstance::socketName));
    // The first is listening once its socket is there.
    QByteArray said;
    while (!QFile::exists(socket) && first.state() == QProcess::Running) {
        first.waitForReadyRead(100);
        said += first.readAll();
    }
    ASSERT_TRUE(QFile::exists(socket)) << said.toStdString();

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(EMBRIK_HOST_PATH), {});
    ASSERT_TRUE(second.waitForFinished(30'000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    // A library that cannot be watched fails the start that names it, handed over or not: the
    // rest is not handed over either.
    testing::ScratchFolder libraries;
    const fs::path library = libraries / "Show.fcpbundle";
    fs::create_directory(library);
    const fs::path missing = libraries / "Missing.fcpbundle";
    QProcess refused;
    refused.setProcessEnvironment(environment);
    refused.start(QStringLiteral(EMBRIK_HOST_PATH),
                  {QStringLiteral("--add-library"), QString::fromStdString(library.string()),
                   QStringLiteral("--add-library"), QString::fromStdString(missing.string())});
    ASSERT_TRUE(refused.waitForFinished(30'000));
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_TRUE(refused.readAllStandardError().contains(
        QByteArray::fromStdString("embrik-host: no library folder at " + missing.string())));
    QProcess taken;
    taken.setProcessEnvironment(environment);
    taken.start(QStringLiteral(EMBRIK_HOST_PATH),
                {QStringLiteral("--add-library"), QString::fromStdString(library.string())});
    ASSERT_TRUE(taken.waitForFinished(30'000));
    EXPECT_EQ(taken.exitCode(), 0) << taken.readAllStandardError().toStdString();

    while (!said.contains("Another start asked for a main window") &&
           first.state() == QProcess::Running) {
        first.waitForReadyRead(100);
        said += first.readAll();
    }
    EXPECT_TRUE(said.contains("Another start asked for a main window")) << said.toStdString();
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30'000));
}

// The most memory a process has held so far, in bytes (VmHWM).
qint64 peakMemory(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
        }
    }
    return -1;
}

// A process of the user sends a running host a hundred requests of 8 MiB but a byte at once,
// none ending: the host holds a few MiB of them at the most (its peak memory grew by more than
// a GB), and a second start amid them is answered and ends as ever.
TEST(HostAppProcess, AHostSwampedWithRequestsStaysSmallAndAnswersASecondStart) {
    QTemporaryDir home;
    const QProcessEnvironment environment = testing::hostEnvironment(home);
    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(EMBRIK_HOST_PATH), {});
    ASSERT_TRUE(first.waitForStarted());
    const QString socket = home.filePath(QStringLiteral("XDG_RUNTIME_DIR/") +
                                         QString::fromUtf8(SingleInstance::socketName));
    while (!QFile::exists(socket) && first.state() == QProcess::Running) {
        first.waitForReadyRead(100);
    }
    ASSERT_TRUE(QFile::exists(socket)) << first.readAll().toStdString();
    // The host settles after its start before its peak is taken.
    QProcess settled;
    settled.setProcessEnvironment(environment);
    settled.start(QStringLiteral(EMBRIK_HOST_PATH), {});
    ASSERT_TRUE(settled.waitForFinished(30'000));
    const qint64 before = peakMemory(first.processId());

    QProcess swarm;
    swarm.setProcessChannelMode(QProcess::MergedChannels);
    swarm.start(QStringLiteral(TANDREL_SOCKET_PEER),
                {QStringLiteral("swarm"), socket, QStringLiteral("100"),
                 QString::number((qint64{8} << 20) - 1)});
    ASSERT_TRUE(swarm.waitForReadyRead(60'000));
    QProcess second;
    second.setProcessEnvironment(environment);
    QElapsedTimer took;
    took.start();
    second.start(QStringLiteral(EMBRIK_HOST_PATH), {});
    ASSERT_TRUE(second.waitForFinished(30'000));
    GTEST_LOG_(INFO) << "the second start amid the swarm ended after " << took.elapsed() << " ms";
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    QByteArray swarmSaid;
    while (!swarmSaid.contains("done") && swarm.waitForReadyRead(60'000)) {
        swarmSaid += swarm.readAll();
    }
    EXPECT_TRUE(swarmSaid.contains("done: 100 closed")) << swarmSaid.toStdString();
    const qint64 after = peakMemory(first.processId());
    GTEST_LOG_(INFO) << "the host's peak memory went from " << before << " to " << after
                     << " bytes";
    EXPECT_LT(after - before, qint64{32} << 20);
    swarm.kill();
    swarm.waitForFinished();
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30'000));
}

// Whoever answers the host's socket may say anything: its refusal reaches the terminal on one
// bounded line, its escapes and line breaks shown, never obeyed.
TEST(HostAppProcess, ARefusalFromTheSocketIsPrintedOnOneLineWithItsControlsShown) {
    QTemporaryDir home;
    const QProcessEnvironment environment = testing::hostEnvironment(home);
    const QString socket = home.filePath(QStringLiteral("XDG_RUNTIME_DIR/") +
                                         QString::fromUtf8(SingleInstance::socketName));
    testing::ScratchFolder libraries;
    const fs::path library = libraries / "Show.fcpbundle";
    fs::create_directory(library);
    Json answer;
    answer["refused"] = Json::array(
        {{{"library", library.string()},
          {"reason", "\x1b[2J\x1b[31mgone\nembrik-host: the running Embrik Host took it\u202E" +
                         std::string(1 << 20, 'x')}}});
    const RunningHost forger(socket, QByteArray::fromStdString(answer.dump()));

    QProcess start;
    start.setProcessEnvironment(environment);
    start.start(QStringLiteral(EMBRIK_HOST_PATH),
                {QStringLiteral("--add-library"), QString::fromStdString(library.string())});
    ASSERT_TRUE(start.waitForFinished(30'000));
    EXPECT_EQ(start.exitCode(), 2);
    const std::string said = start.readAllStandardError().toStdString();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said.substr(0, 400);
    EXPECT_FALSE(testing::holdsControls(said.substr(0, said.size() - 1))) << said.substr(0, 400);
    EXPECT_LT(said.size(), 20'000u);
    EXPECT_TRUE(said.starts_with("embrik-host: the running Embrik Host refused " +
                                 library.string() +
                                 ": \\u{1B}[2J\\u{1B}[31mgone\\u{0A}embrik-host"))
        << said.substr(0, 400);
}

} // namespace
} // namespace tandrel

namespace tandrel {
namespace {

// The main window as a user at work leaves it, small or large: two libraries, a timeline
// served, a preset of the user's own with its elements, one selected.
class MainWindowKeys : public HostApp {
protected:
    ContentView &busyWindow(QSize size) {
        ContentView *window = host().newMainWindow();
        AppState &state = host().appState();
        state.addLibrary(solo_);
        state.addLibrary(pair_);
        platform::MainQueue::runPending();
        for (const TimelineChoice &timeline : state.availableTimelines()) {
            if (timeline.name == "Reel") {
                state.setActiveTimeline(timeline.id);
            }
        }
        DisplayConfig mine;
        mine.name = "Mine";
        mine.elements.at(1).posY = 0.4;
        std::vector<DisplayConfig> presets = state.presets();
        presets.push_back(mine);
        state.setPresets(presets, mine.id);
        state.selectElement(mine.elements.at(0).id, false);
        window->resize(size);
        // The lists shown, the served timeline's card put aside.
        window->sidebar()->setShowManualLibraryPicker(true);
        QApplication::setActiveWindow(window);
        settle();
        return *window;
    }

    static void settle() {
        for (int round = 0; round < 3; ++round) {
            platform::MainQueue::runPending();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // What a key could take away: the libraries, the presets and their elements.
    std::vector<std::size_t> kept() {
        std::vector<std::size_t> counts{host().appState().watchedLibraries().size(),
                                        host().appState().presets().size()};
        for (const DisplayConfig &preset : host().appState().presets()) {
            counts.push_back(preset.elements.size());
        }
        return counts;
    }

    // The question open over the window, if any.
    static QMessageBox *question() {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(top); box != nullptr && box->isVisible()) {
                return box;
            }
        }
        return nullptr;
    }

    static QString describe(const QWidget *widget) {
        return QStringLiteral("%1 \"%2\"")
            .arg(QString::fromLatin1(widget->metaObject()->className()), widget->accessibleName());
    }
};

// A control given the keyboard unseen (by a press of the mouse, or by a part built anew)
// takes no key that acts: Delete, Backspace, Space, Return or a digit neither removes nor asks
// anything, anywhere in the window. Once its ring shows, Delete and Backspace remove nothing
// without asking first, and "Cancel" keeps it all.
TEST_F(MainWindowKeys, NoKeyRemovesAnythingWithoutAVisibleRingAndNothingUnasked) {
    for (const QSize size : {QSize(1240, 800), QSize(800, 560)}) {
        SCOPED_TRACE(size.width());
        ContentView &window = busyWindow(size);
        const std::vector<std::size_t> before = kept();
        const std::vector<QWidget *> stops = corvane::CorvaneReadingOrder::tabStops(&window);
        ASSERT_GT(stops.size(), 20U);
        std::vector<QPointer<QWidget>> guarded(stops.begin(), stops.end());
        for (const QPointer<QWidget> &stop : guarded) {
            for (const Qt::Key key :
                 {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Space, Qt::Key_Return, Qt::Key_1}) {
                // A part built anew may have taken the control away.
                const std::vector<QWidget *> now = corvane::CorvaneReadingOrder::tabStops(&window);
                if (stop == nullptr || std::ranges::find(now, stop.data()) == now.end()) {
                    break;
                }
                window.setAttribute(Qt::WA_KeyboardFocusChange, false);
                stop->clearFocus();
                stop->setFocus(Qt::MouseFocusReason);
                if (stop->testAttribute(Qt::WA_InputMethodEnabled)) {
                    break; // a field takes typing, its ring always shown
                }
                SCOPED_TRACE(describe(stop).toStdString());
                ASSERT_FALSE(corvane::CorvaneFocusRing::isShownAround(stop));
                QTest::keyClick(stop, key);
                settle();
                EXPECT_EQ(question(), nullptr);
                if (QMessageBox *open = question()) {
                    open->reject();
                }
                if (QWidget *popup = QApplication::activePopupWidget()) {
                    popup->close();
                }
                EXPECT_EQ(kept(), before);
            }
        }

        // With the ring, from control to control by Tab.
        int asked = 0;
        QString last;
        QApplication::setActiveWindow(&window);
        corvane::CorvaneReadingOrder::tabStops(&window).front()->setFocus();
        for (std::size_t step = 0; step < stops.size(); ++step) {
            ASSERT_NE(QApplication::focusWidget(), nullptr) << step << " " << last.toStdString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            last = describe(focus);
            SCOPED_TRACE(describe(focus).toStdString());
            if (focus->testAttribute(Qt::WA_InputMethodEnabled)) {
                continue; // Delete edits the field's own text
            }
            EXPECT_TRUE(corvane::CorvaneFocusRing::isShownAround(focus));
            // The element list is one stop: its chips are reached with its arrows.
            const ElementListView &list = *window.displaySettings()->elementList();
            std::vector<QWidget *> controls{focus};
            if (list.isAncestorOf(focus)) {
                for (const ElementChip *chip : list.chips()) {
                    if (chip->selectButton() != focus) {
                        controls.push_back(chip->selectButton());
                    }
                }
            }
            for (QWidget *control : controls) {
                if (control != focus) {
                    control->setFocus(Qt::OtherFocusReason);
                    corvane::CorvaneFocusRing::keyboardMovedFocus(&window);
                }
                for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
                    QTest::keyClick(control, key);
                    settle();
                    if (QMessageBox *open = question()) {
                        ++asked;
                        EXPECT_EQ(static_cast<QAbstractButton *>(open->defaultButton()),
                                  open->escapeButton());
                        EXPECT_EQ(open->defaultButton()->text(), QStringLiteral("Cancel"));
                        EXPECT_TRUE(open->informativeText().contains(QStringLiteral("stop")))
                            << open->informativeText().toStdString();
                        QTest::keyClick(open, Qt::Key_Escape);
                        settle();
                        // The desktop gives the window its keyboard back.
                        QApplication::setActiveWindow(&window);
                    }
                    EXPECT_EQ(kept(), before);
                    if (QApplication::focusWidget() != control) {
                        break;
                    }
                }
            }
            if (controls.size() > 1) {
                focus->setFocus(Qt::TabFocusReason);
            }
        }
        // Each library row and each chip, in the list and on the canvas, asked.
        EXPECT_GE(asked, 2 + 2 + 2);
        window.close();
        settle();
    }
}

// At every size the window can have, Tab reaches only controls that can be seen: none under
// the sidebar floating over the editor, and each shows its ring where it is.
TEST_F(MainWindowKeys, TabNeverReachesAControlThatCannotBeSeen) {
    for (const bool floatingShown : {false, true}) {
        SCOPED_TRACE(floatingShown ? "the floating sidebar shown" : "put away");
        ContentView &window = busyWindow(QSize(800, 560));
        ASSERT_TRUE(window.isSidebarFloating());
        window.setSidebarCollapsed(!floatingShown);
        settle();
        const std::size_t count = corvane::CorvaneReadingOrder::tabStops(&window).size();
        ASSERT_GT(count, 10U);
        window.setFocus();
        for (std::size_t step = 0; step < count; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            SCOPED_TRACE(describe(focus).toStdString());
            // What lies on top at its middle is the control itself (or what it holds), or
            // another control of its own group laid over it (the chips of the canvas).
            const QPoint middle = focus->mapTo(&window, focus->rect().center());
            const QWidget *top = window.childAt(middle);
            ASSERT_NE(top, nullptr);
            EXPECT_TRUE(top == focus || focus->isAncestorOf(top) ||
                        (top->focusPolicy() & Qt::TabFocus) == Qt::TabFocus ||
                        ((top->parentWidget()->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
                         top->parentWidget()->parentWidget() == focus->parentWidget()))
                << "under " << describe(top).toStdString();
            EXPECT_TRUE(corvane::CorvaneFocusRing::isShownAround(focus));
        }
        window.close();
        settle();
    }
}

// Every menu of the window opens from the keyboard: F10 and Alt with each menu's letter in
// the menu bar, Space on "Add Element...", the menu key on an element's chip, Space on every
// list of choices.
TEST_F(MainWindowKeys, EveryMenuOpensFromTheKeyboard) {
    ContentView &window = busyWindow(QSize(1240, 800));
    // The menu open now, closed again with Esc as a user would (twice: out of the menu bar
    // too).
    const auto opened = [&window] {
        QWidget *popup = QApplication::activePopupWidget();
        if (popup != nullptr) {
            QTest::keyClick(popup, Qt::Key_Escape);
            settle();
        }
        if (auto *bar = qobject_cast<QMenuBar *>(QApplication::focusWidget())) {
            QTest::keyClick(bar, Qt::Key_Escape);
            settle();
        }
        QApplication::setActiveWindow(&window);
        return popup;
    };
    const auto menuOf = [&window](const char *title) -> QWidget * {
        for (QAction *menu : window.menuBar()->actions()) {
            if (menu->text().remove(QLatin1Char('&')) == QLatin1String(title)) {
                return menu->menu();
            }
        }
        return nullptr;
    };
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(opened(), menuOf("File"));
    QTest::keyClick(&window, Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(opened(), menuOf("Help"));
    QTest::keyClick(&window, Qt::Key_F10);
    EXPECT_EQ(opened(), menuOf("File"));

    // The controls that hold a menu or a list, reached by Tab, open it from the keyboard.
    const auto reach = [&window](QWidget *control) {
        window.setFocus();
        for (std::size_t step = 0; step < 200 && QApplication::focusWidget() != control; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return QApplication::focusWidget() == control;
    };
    DisplaySettingsView &pane = *window.displaySettings();
    // The element list is one stop, at the selected element's name; End takes the keyboard to
    // "Add Element...".
    ElementChip *chip = pane.elementList()->chips().at(0);
    ASSERT_TRUE(reach(chip->selectButton()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    ASSERT_EQ(QApplication::focusWidget(), pane.elementList()->addButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(opened(), pane.elementList()->addMenu());
    // Tab comes back where the keyboard left the list; Home and Right take it to the first
    // chip's name.
    ASSERT_TRUE(reach(pane.elementList()->addButton()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    ASSERT_EQ(QApplication::focusWidget(), chip->selectButton());
    // The menu key, as the desktop hands it on: a request for the context menu where the
    // keyboard is.
    QWidget *at = QApplication::focusWidget();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(4, 4),
                              at->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(at, &request);
    EXPECT_EQ(opened(), chip->contextMenu());
    for (QComboBox *list : window.findChildren<QComboBox *>()) {
        if (!list->isVisible()) {
            continue;
        }
        SCOPED_TRACE(list->accessibleName().toStdString());
        ASSERT_TRUE(reach(list));
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_NE(opened(), nullptr);
    }
}

} // namespace
} // namespace tandrel
