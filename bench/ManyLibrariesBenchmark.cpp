// 1,000 sample libraries (as make-sample-library writes them: three events, eight timelines
// each) added in one go, as one request of a start hands them over: the host's state object
// without windows, as tandrel-serve runs it (inotify, the reading workers, the user defaults in
// a settings file of their own), from the first add until every library is read (its timelines
// listed, and no reading left under way), against the floor of reading them: each library
// scanned and one reload of the query layer, nothing else.
// Counters: add_ms, the event loop's CPU time for the adds themselves (the one task that holds
// the windows); main_thread_ms, the event loop's CPU time until the last library is read;
// longest_task_ms, the longest the event loop went without answering meanwhile; peak_MiB, the
// most the process held on the way more than before the adds (target: at most 500 MiB);
// rss_MiB, what it holds more once every library is read, and rss_KiB_per_library the same per
// library; heap_KiB_per_library, the part of it that is data the libraries keep (allocated and
// not freed), the rest being memory the allocator kept from the way; inotify_instances, the
// instances it holds then.

#include "bench/BenchProcess.h"
#include "core/database/LibraryScanner.h"
#include "core/tests/TemporaryFolder.h"
#include "host/query/QueryResolver.h"
#include "host/state/AppState.h"
#include "host/state/TimelineTextOrder.h"
#include "platform/runtime/KeyValueStore.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/SerialWorker.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "testing/InotifyInstances.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tandrel;
using namespace std::chrono_literals;

namespace {

constexpr int libraryCount = 1000;

double threadCPUMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The bytes the allocator has handed out and not been given back.
double heapMiB() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024 * 1024);
}

// From now on, the process's peak (VmHWM) counts from what it holds now.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The event loop, the private data folders and the libraries, made once per run.
struct Fixture : bench::EventLoop {
    std::vector<fs::path> libraries;
    // Listed once every library is read.
    size_t timelines = 0;

    Fixture() {
        const fs::path first = sample::SampleLibraryWriter::write(sample::standardSampleLibrary(),
                                                                  scratch.path() / "libraries/0");
        for (int i = 0; i < libraryCount; ++i) {
            const fs::path library = scratch.path() / "libraries" / std::to_string(i) /
                                     ("Library " + std::to_string(i) + ".fcpbundle");
            if (i > 0) {
                fs::create_directories(library.parent_path());
                fs::copy(libraries.front(), library, fs::copy_options::recursive);
            } else {
                fs::rename(first, library);
            }
            libraries.push_back(library);
        }
        for (const FCPEvent &event : LibraryScanner::scanSettled(libraries.front()).events) {
            timelines += event.timelines.size() * libraries.size();
        }
    }
};

Fixture &fixture() {
    static Fixture made;
    return made;
}

void BM_AddLibraries(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        AppState::Services services = AppState::Services::standard();
        const fs::path settings = f.scratch.path() / "settings.conf";
        fs::remove(settings);
        services.userDefaults = platform::SettingsKeyValueStore::iniFile(
            QString::fromStdString(settings.string()), FileAccess::userOnly);
        services.publishPresets = nullptr;
        services.observeExtension = nullptr;
        services.checkPluginUpdate = nullptr;
        const int instancesBefore = tandrel::testing::inotifyInstancesHeld();
        const double residentBefore = bench::memoryMiB("VmRSS:");
        const double heapBefore = heapMiB();
        resetPeakMemory();
        auto host = std::make_unique<AppState>(services);
        host->start();
        QCoreApplication::processEvents();

        const auto wallStart = std::chrono::steady_clock::now();
        const double mainStart = threadCPUMilliseconds();
        for (const fs::path &library : f.libraries) {
            host->addLibrary(library);
        }
        const double addMilliseconds = threadCPUMilliseconds() - mainStart;
        // The event loop's turns until every library is listed, the longest of them noted.
        double longestTask = addMilliseconds;
        QEventLoop loop;
        QTimer check;
        QElapsedTimer sinceLast;
        sinceLast.start();
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            longestTask = std::max(longestTask, static_cast<double>(sinceLast.elapsed()));
            sinceLast.restart();
            // Read: every timeline listed, and nothing of a reading left on a worker or on its
            // way back.
            if (host->availableTimelines().size() == f.timelines &&
                platform::SerialWorker::busyThreads() == 0 && platform::MainQueue::pending() == 0) {
                loop.quit();
            }
        });
        check.start(1);
        QTimer::singleShot(600s, &loop, &QEventLoop::quit);
        loop.exec();
        const double mainMilliseconds = threadCPUMilliseconds() - mainStart;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        if (host->availableTimelines().size() != f.timelines) {
            state.SkipWithError("not every library was read within 10 minutes");
            return;
        }
        const double resident = bench::memoryMiB("VmRSS:") - residentBefore;
        const double perLibrary = 1024.0 / static_cast<double>(f.libraries.size());
        state.SetIterationTime(wall);
        state.counters["add_ms"] = addMilliseconds;
        state.counters["main_thread_ms"] = mainMilliseconds;
        state.counters["longest_task_ms"] = longestTask;
        state.counters["peak_MiB"] = bench::memoryMiB("VmHWM:") - residentBefore;
        state.counters["rss_MiB"] = resident;
        state.counters["rss_KiB_per_library"] = resident * perLibrary;
        state.counters["heap_KiB_per_library"] = (heapMiB() - heapBefore) * perLibrary;
        state.counters["inotify_instances"] =
            tandrel::testing::inotifyInstancesHeld() - instancesBefore;
        host.reset();
    }
}

// The floor: each library scanned, and one reload of the query layer with all of them.
void BM_ReadLibraries(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        std::vector<WatchedLibrary> watched;
        for (const fs::path &library : f.libraries) {
            watched.push_back(
                WatchedLibrary::forURL(library).loadedWith(LibraryScanner::scanSettled(library)));
        }
        QueryResolver resolver(timelineTextOrder());
        resolver.reload(watched);
        benchmark::DoNotOptimize(resolver.availableTimelines().size());
    }
}

const bool registered = [] {
    const std::string prefix = "ManyLibraries/" + std::to_string(libraryCount) + "_added/";
    benchmark::RegisterBenchmark((prefix + "ours").c_str(), BM_AddLibraries)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "reading").c_str(), BM_ReadLibraries)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
