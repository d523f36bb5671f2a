// A crowded preset in the host's windows: a preset of 2,000 elements (and of 500 and 1,000)
// imported from its file (as the pane's "Import" does: the file read and decoded in the
// background, the preset added on the window thread) while the main window and the position preview
// window are open, a click on one of its chips in the preview window, a start of the host (the
// state object reading the presets as the last run left them in its settings file, with it
// active, and the main window), Ctrl+Z of a chip's move, and a switch to the preset from
// another, each until the windows have taken every event they made and drawn themselves;
// against the same with the built-in "Conform" preset (seven elements), the floor of a window
// that shows a preset at all. Both canvases show every chip. The settings are kept as the host
// keeps them: in their file, written off the window thread.
// Counters: window_thread_ms, the window thread's CPU time for the step, from its start until
// the window has drawn every chip (the wall time is the iteration's); longest_task_ms, the
// longest the window thread went without answering meanwhile (the step's own call, or one
// event handled); elements, the preset's elements.
//
// Run with QT_QPA_PLATFORM=offscreen (set when unset).

#include "bench/BenchProcess.h"
#include "core/model/BundledPresets.h"
#include "core/support/JsonText.h"
#include "host/state/AppState.h"
#include "host/views/common/Preferences.h"
#include "host/views/layout/DisplaySettingsView.h"
#include "host/views/layout/PresetFileDialogs.h"
#include "host/views/layout/PresetManagement.h"
#include "host/views/main/ContentView.h"
#include "host/views/main/HostNotifications.h"
#include "host/views/main/LibraryPicker.h"
#include "host/views/main/PluginVersionWarningBanner.h"
#include "host/views/preview/ChipTexts.h"
#include "host/views/preview/PositionPreviewCanvas.h"
#include "host/views/preview/PositionPreviewWindow.h"
#include "host/views/preview/PreviewCanvasArea.h"
#include "platform/runtime/BackgroundKeyValueStore.h"
#include "platform/runtime/KeyValueStore.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/ManualClock.h"
#include "platform/runtime/SerialWorker.h"
#include "samples/CrowdedPreset.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

using namespace tandrel;

namespace {

constexpr std::size_t crowdedCount = 2000;
// Smaller crowds as well, to show how the cost grows.
constexpr std::array<std::size_t, 3> crowdedCounts = {500, 1000, crowdedCount};
constexpr std::size_t conformCount = 7;

double threadCPUMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The application, timing each event the window thread handles from its event loop.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override {
        if (depth_++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        const double start = threadCPUMilliseconds();
        const bool handled = QApplication::notify(receiver, event);
        longest = std::max(longest, threadCPUMilliseconds() - start);
        --depth_;
        return handled;
    }

    double longest = 0;

private:
    int depth_ = 0;
};

using Application = bench::BasicEventLoop<TimedApplication>;

Application &application() {
    // Never destroyed: Qt's own objects outlive it at the process's exit.
    static Application *made = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new Application;
    }();
    return *made;
}

DisplayConfig conform() {
    for (const DisplayConfig &preset : BundledPresets::table()) {
        if (preset.name == "Conform") {
            DisplayConfig copy = preset;
            copy.id = Uuid::random();
            copy.name = "Conform (mine)";
            copy.isBuiltIn = false;
            return copy;
        }
    }
    throw std::logic_error("no Conform preset");
}

DisplayConfig presetOf(std::size_t count) {
    return count == conformCount ? conform() : sample::crowdedPreset(count);
}

// A settings file of its own for each host: the host's user defaults.
std::filesystem::path newSettingsFile() {
    static int made = 0;
    return application().scratch.path() / ("settings-" + std::to_string(++made) + ".conf");
}

// The host's state object on its user defaults as the host keeps them (`settingsFile`, written
// off the window thread), and a main window over it at its opening size.
struct Host {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::KeyValueStore> userDefaults;
    std::unique_ptr<AppState> state;
    std::unique_ptr<Preferences> preferences;
    HostNotifications notifications;
    std::unique_ptr<ContentView> window;
    std::unique_ptr<PositionPreviewWindow> preview;
    // Where a preset file is read for an import.
    std::shared_ptr<platform::SerialWorker> background = std::make_shared<platform::SerialWorker>();

    explicit Host(const std::filesystem::path &settingsFile = newSettingsFile())
        : userDefaults(std::make_shared<platform::BackgroundKeyValueStore>(
              platform::SettingsKeyValueStore::iniFile(QString::fromStdString(settingsFile)))),
          preferences(std::make_unique<Preferences>(userDefaults)) {
        AppState::Services services = AppState::Services::standard();
        services.userDefaults = userDefaults;
        services.clock = clock;
        services.timers = clock->timers();
        services.writeSnapshot = [](const TandrelSnapshot &) {};
        services.clearSnapshot = [] {};
        services.publishPresets = nullptr;
        services.observeExtension = nullptr;
        services.checkPluginUpdate = nullptr;
        services.editorAutomation = nullptr;
        state = std::make_unique<AppState>(std::move(services));
    }

    // The main window at its opening size, shown, and (unless `settled` is false) settled.
    void openWindow(bool settled = true) {
        window = std::make_unique<ContentView>(ContentView::Environment{
            .state = state.get(),
            .preferences = preferences.get(),
            .notifications = &notifications,
            .libraryPicker = &LibraryPicker::system(),
            .bannerLinks = PluginVersionWarningBanner::Links::standard(),
            .clock = clock,
            .timers = clock->timers(),
            .fillMenuBar = [](QMenuBar *) {},
            .openWindow = [](const QString &) {},
        });
        window->resize(ContentView::defaultWidth, ContentView::defaultHeight);
        window->show();
        if (settled) {
            settle();
        }
    }

    // The position preview window at the size the host opens it, shown and settled.
    void openPreviewWindow() {
        preview = std::make_unique<PositionPreviewWindow>(
            *state, PositionPreviewCanvas::Options{.textWorker = ChipTexts::sharedWorker()});
        preview->resize(preview->sizeHint());
        preview->show();
        settle();
    }

    ~Host() {
        preview.reset();
        window.reset();
        platform::MainQueue::runPending();
        userDefaults->finishWrites(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    }

    // Until the window has taken every event, its paints included, and drawn every chip's
    // text (drawn on the chips' worker, taken on the window thread), and the work in the
    // background is done.
    void settle() const {
        do {
            background->waitUntilIdle();
            ChipTexts::sharedWorker()->waitUntilIdle();
            for (int round = 0; round < 4; ++round) {
                platform::MainQueue::runPending();
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
        } while ((window && paneCanvas().isDrawingTexts()) ||
                 (preview && preview->canvas()->isDrawingTexts()));
    }

    PositionPreviewCanvas &paneCanvas() const {
        return *qobject_cast<PositionPreviewCanvas *>(window->displaySettings()->canvas());
    }
};

// Runs `step` and reports the window thread's time for it.
template <typename Step>
void measure(benchmark::State &state, const Host &host, std::size_t count, Step &&step) {
    TimedApplication &timed = *application().application;
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = threadCPUMilliseconds();
    step();
    timed.longest = threadCPUMilliseconds() - cpuStart;
    host.settle();
    const double cpu = threadCPUMilliseconds() - cpuStart;
    state.counters["longest_task_ms"] = timed.longest;
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count());
    state.counters["window_thread_ms"] = cpu;
    state.counters["elements"] = static_cast<double>(count);
}

// The open panel, answered with one file at once.
class ChosenFile final : public PresetFileDialogs {
public:
    explicit ChosenFile(std::filesystem::path file) : file_(std::move(file)) {}
    void chooseExportFile(QWidget *, const QString &, Done done) override { done(std::nullopt); }
    void chooseImportFile(QWidget *, Done done) override { done(file_); }

private:
    std::filesystem::path file_;
};

void BM_Import(benchmark::State &state, std::size_t count) {
    Application &loop = application();
    const std::filesystem::path file = loop.scratch.path() / "Crowded.json";
    std::ofstream(file, std::ios::binary) << *AppState::exportPresetData(presetOf(count));
    ChosenFile dialogs(file);
    for (auto _ : state) {
        Host host;
        host.openWindow();
        host.openPreviewWindow();
        PresetManagement::Services services = PresetManagement::Services::standard();
        services.dialogs = &dialogs;
        services.background = [worker = host.background](std::function<void()> work) {
            worker->run(std::move(work));
        };
        PresetManagement presets(*host.state, services);
        measure(state, host, count, [&] { presets.importPresetFromFile(host.window.get()); });
    }
}

void BM_ChipClick(benchmark::State &state, std::size_t count) {
    application();
    const std::string data = encodeJsonText(Json(presetOf(count)));
    for (auto _ : state) {
        Host host;
        host.openWindow();
        host.openPreviewWindow();
        host.state->importPreset(data);
        host.settle();
        const PositionPreviewCanvas &canvas = *host.preview->canvas();
        QWidget *target = canvas.canvasArea();
        // The middle of the middle element's chip: whichever chip is drawn on top there.
        const std::vector<PreviewChipView *> chips = canvas.chips();
        const QPointF local = chips.at(chips.size() / 2)->boxInCanvas().center();
        measure(state, host, count, [&] {
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(target, &event);
            }
        });
    }
}

void BM_Start(benchmark::State &state, std::size_t count) {
    application();
    const DisplayConfig preset = presetOf(count);
    // The list as the last run left it: the preset and the built-in ones.
    std::vector<DisplayConfig> stored = BundledPresets::factoryPresets();
    stored.insert(stored.begin(), preset);
    const std::string data = encodeJsonText(Json(stored));
    for (auto _ : state) {
        const std::filesystem::path file = newSettingsFile();
        platform::SettingsKeyValueStore::iniFile(QString::fromStdString(file))
            ->setValues(
                {{AppState::presetsKey, QByteArray::fromStdString(data)},
                 {AppState::activePresetIDKey, QString::fromStdString(preset.id.uuidString())}});
        Host host(file);
        measure(state, host, count, [&] { host.openWindow(false); });
    }
}

// The host with the preset imported and active, both windows open.
std::unique_ptr<Host> hostShowing(const std::string &data) {
    auto host = std::make_unique<Host>();
    host->openWindow();
    host->openPreviewWindow();
    host->state->importPreset(data);
    host->settle();
    return host;
}

void BM_Undo(benchmark::State &state, std::size_t count) {
    application();
    const std::string data = encodeJsonText(Json(presetOf(count)));
    for (auto _ : state) {
        const std::unique_ptr<Host> host = hostShowing(data);
        PositionPreviewCanvas &canvas = host->paneCanvas();
        canvas.commitPosition(host->state->presets().back().elements.at(count / 2).id, 0.01, 0);
        host->settle();
        measure(state, *host, count, [&] { canvas.undoCommand()->trigger(); });
    }
}

void BM_Switch(benchmark::State &state, std::size_t count) {
    application();
    const std::string data = encodeJsonText(Json(presetOf(count)));
    for (auto _ : state) {
        const std::unique_ptr<Host> host = hostShowing(data);
        const Uuid shown = host->state->activePresetID();
        // From "Colorist" (one element), as the preset picker switches.
        host->state->setActivePresetID(host->state->presets().at(2).id);
        host->settle();
        measure(state, *host, count, [&] { host->state->setActivePresetID(shown); });
    }
}

const bool registered = [] {
    const auto add = [](const std::string &name, void (*run)(benchmark::State &, std::size_t)) {
        std::vector<std::pair<std::string, std::size_t>> rows;
        for (const std::size_t count : crowdedCounts) {
            rows.emplace_back(std::to_string(count) + "_elements_" + name + "/ours", count);
        }
        rows.emplace_back(std::to_string(crowdedCount) + "_elements_" + name + "/conform",
                          conformCount);
        for (const auto &[row, count] : rows) {
            benchmark::RegisterBenchmark(("CrowdedPreset/" + row).c_str(), run, count)
                ->UseManualTime()
                ->Iterations(3)
                ->Repetitions(3)
                ->ComputeStatistics("min",
                                    [](const std::vector<double> &values) {
                                        return *std::ranges::min_element(values);
                                    })
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        }
    };
    add("import", BM_Import);
    add("chip_click", BM_ChipClick);
    add("start", BM_Start);
    add("ctrl_z", BM_Undo);
    add("switch", BM_Switch);
    return true;
}();

} // namespace
