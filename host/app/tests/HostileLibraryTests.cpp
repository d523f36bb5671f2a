// The host on a library named by an attacker, with the choice of its hardest timeline stored
// from the run before: its event loop keeps answering while it starts, reads the library and
// serves the choice, and after a click on each of the library's rows.

#include "core/database/LibraryScanner.h"
#include "core/support/UnicodeText.h"
#include "core/tests/HostileTexts.h"
#include "core/tests/LibraryFixture.h"
#include "core/tests/ScopedEnvironmentVariable.h"
#include "host/app/HostRequest.h"
#include "host/app/MenuBarExtra.h"
#include "host/app/TandrelHostApp.h"
#include "host/update/Updater.h"
#include "host/views/common/ElidedLabel.h"
#include "host/views/main/ContentView.h"
#include "host/views/main/SidebarView.h"
#include "host/views/main/TimelineListView.h"
#include "host/views/main/tests/HostViewsFixture.h"
#include "samples/HostileLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "testing/EventLoopWatch.h"

#include <QApplication>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace tandrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The loop answers within 100 ms. What is held to it is the main thread's own CPU time in
// one gap between two ticks, which a loaded machine does not lengthen as it does the gap; the
// bound keeps a margin of twice that for the rest a loaded machine adds (cache, clock, the
// library's pages read again), and the gap itself is held to a generous bound only.
constexpr auto answerWithin = 2 * 100ms;
constexpr auto gapWithin = 2s;

class NoUpdater final : public Updater {
public:
    void startUpdater() override {}
    void checkForUpdates() override {}
    bool isStarted() const override { return false; }
};

class HostOnAHostileLibrary : public ::testing::Test {
protected:
    // The application's own settings (the sidebar's width) in the test's folder too.
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((home / "config").string()));
    }

    // A host as the application makes it, on the desktop's timers and clock, with its settings
    // in memory: `defaults` outlives it, as the settings file outlives a run.
    std::unique_ptr<TandrelHostApp> startHost() {
        TandrelHostApp::Environment environment;
        environment.services = [this] {
            AppState::Services services = AppState::Services::standard();
            services.userDefaults = defaults;
            return services;
        };
        environment.updater = std::make_unique<NoUpdater>();
        environment.userDefaults = defaults;
        environment.clock = platform::Clock::system();
        environment.timers = platform::eventLoopTimers();
        environment.libraryPicker = &picker;
        environment.bannerLinks = {std::nullopt, &opener};
        return std::make_unique<TandrelHostApp>(std::move(environment));
    }

    testing::ScratchFolder home;
    testing::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", (home / "data").string()};
    testing::ScopedEnvironmentVariable cacheHome{"XDG_CACHE_HOME", (home / "cache").string()};
    std::shared_ptr<platform::MemoryKeyValueStore> defaults =
        std::make_shared<platform::MemoryKeyValueStore>();
    testing::FakeLibraryPicker picker;
    testing::FakeUrlOpener opener;
};

TEST_F(HostOnAHostileLibrary, ItsEventLoopAnswersThroughTheStartAndEveryClick) {
    std::vector<std::string> texts;
    for (const auto &hostile : testing::hostileTexts()) {
        texts.push_back(hostile.text);
    }
    const fs::path library = sample::SampleLibraryWriter::write(sample::hostileSampleLibrary(texts),
                                                                (home / "libraries").string());
    const FCPLibrary scanned = LibraryScanner::scan(library);
    std::string expanded;
    const FCPTimelineInfo *hardest = nullptr;
    for (const FCPEvent &event : scanned.events) {
        if (!expanded.empty()) {
            expanded += '\x01';
        }
        expanded.append(scanned.name).append(1, '\x02').append(event.name);
        for (const FCPTimelineInfo &timeline : event.timelines) {
            if (!hardest || timeline.name.size() > hardest->name.size()) {
                hardest = &timeline;
            }
        }
    }
    ASSERT_NE(hardest, nullptr);
    ASSERT_GE(hardest->name.size(), 1'000'000u);
    defaults->setValue(QString::fromUtf8(Preferences::expandedEventsKey),
                       QString::fromStdString(expanded));

    // The run before: the library added, its hardest timeline chosen (and so stored).
    {
        const auto host = startHost();
        host->handle(HostRequest{{library}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host->appState().availableTimelines().empty(); },
                                    120'000));
        host->appState().setActiveTimeline(hardest->id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return host->appState().snapshotWritten(); }, 60'000));
    }

    // This run: the window shows at once, the library is read again and the choice served,
    // the loop answering all the while.
    testing::EventLoopWatch watch;
    const auto host = startHost();
    ContentView *window = host->showMainWindow();
    watch.runFor(10s);
    EXPECT_LT(watch.longestWork(), answerWithin);
    EXPECT_LT(watch.longestGap(), gapWithin);
    AppState &state = host->appState();
    ASSERT_EQ(state.activeTimelineID(), hardest->id);
    EXPECT_TRUE(state.snapshotWritten());
    EXPECT_EQ(withStrayControlsShown(state.statusMessage()), state.statusMessage());
    EXPECT_LT(fs::file_size(home / "data/Tandrel/current.json"), 2'000'000u);

    // Each row clicked in turn, where a user clicks it; then the tray's menu opened.
    window->sidebar()->setShowManualLibraryPicker(true);
    watch.runFor(200ms);
    const std::size_t rows = window->findChildren<TimelineRow *>().size();
    ASSERT_EQ(rows, state.availableTimelines().size());
    for (std::size_t index = 0; index < rows; ++index) {
        watch.reset();
        QTimer::singleShot(0, window, [window, index] {
            const QList<TimelineRow *> now = window->findChildren<TimelineRow *>();
            if (index < static_cast<std::size_t>(now.size())) {
                ElidedLabel *name = now[static_cast<qsizetype>(index)]->nameLabel();
                QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
            }
        });
        watch.runFor(500ms);
        EXPECT_LT(watch.longestWork(), answerWithin) << "row " << index;
        EXPECT_LT(watch.longestGap(), gapWithin) << "row " << index;
    }
    watch.reset();
    MenuBarView *menu = host->menuBarExtra()->menu();
    QTimer::singleShot(0, menu, [menu] { menu->popup(QPoint(0, 0)); });
    QTimer::singleShot(300, menu, [menu] { menu->hide(); });
    watch.runFor(500ms);
    EXPECT_LT(watch.longestWork(), answerWithin) << "the tray's menu";
}

} // namespace
} // namespace tandrel
