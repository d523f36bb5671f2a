// The road from an editor's save to the new snapshot on disk: the host's state object, without
// windows as tandrel-serve runs it (inotify, the event loop's timers, the snapshot file under a
// private XDG_DATA_HOME), serves the 3,000-clip timeline "Large" while a writer renames its
// first clip, thirty times, by each way an editor saves:
// - rename: a new database written beside the old one and renamed over it;
// - journal_commit: an SQLite commit through a rollback journal;
// - wal_commit: an SQLite commit into the write-ahead log of a writer that keeps the database
//   open (for the whole run, idle time included);
// - journal_commit_slow_sync_process, wal_commit_slow_sync_process: the same by a writer in a
//   process of its own (bench_slow_sync_writer) whose every sync waits 20 ms, so that a log's
//   index is updated well after its frames are written, with no event of its own;
//   journal_commit_open_slow_sync_process: the journal's commits by such a writer that keeps
//   the database open, as an editor does;
// - copy_over: the file emptied and written anew in 128 KiB pieces, as a copy does;
// - remove_then_write: the file removed, then a new one written in 128 KiB pieces, as an
//   archive unpacked over the library does;
// - shrinking_overwrite: a smaller file written over it from its start in 128 KiB pieces, the
//   old rest cut off last (before each, a larger file of the same content is renamed in, not
//   measured).
// The same at 10,000 clips, ten saves each, for rename, journal_commit, wal_commit,
// journal_commit_open_slow_sync_process and wal_commit_slow_sync_process. The writers on this
// process's side run on a thread of their own. For each save, the time from the end of the write to
// the snapshot with the new name on disk (min, median and max; the run's time is the median), the
// saves never shown (waited for 30 s each), the snapshot writes a save caused (at most one is the
// target) and whether the snapshot file was ever removed; then the snapshot writes and the CPU time
// of the process over 10 idle seconds (target: no write, under 1 % of a core).
// crashed_log_writer/idle: the same idle seconds after a writer died between its log's sync and the
// update of the log's index. main_thread_ms_per_save_max: the most CPU time the event loop's thread
// spent on one save (from its write to the end of the wait after it), the windows' share of it. The
// floor, measured in the same run: one reading of the library as a first load does it (scan,
// readers, the timeline's resolution and its snapshot entries, nothing decoded before), without the
// file-system events, the JSON or the write. Beside it, the same reading by a query resolver that
// read the library before (cached_reading): what a reload after a save costs when only the blobs it
// changed are decoded again. rename_beside_unreadable_event: the rename of "Day 1" while the
// library's other event, "Day 2", has a database that cannot be read (garbage), against the same
// saves with "Day 2" read whole. Reading/...: one reading of a library whose database a writer left
// with a hot journal (rolled back in the reading's own memory) or with commits in its log and no
// index beside it (the log recovered into the reader's memory), each against a first reading of the
// same library left whole, with the most memory each reading held above what the process held
// before it (peak_mib); and a cached reading that lets go of every file of the library after each
// operation against the same by readers that keep them open (files_kept).

#include "bench/BenchProcess.h"
#include "core/database/LibraryScanner.h"
#include "core/snapshot/SnapshotWriter.h"
#include "core/tests/TemporaryFolder.h"
#include "host/query/QueryResolver.h"
#include "host/state/AppState.h"
#include "host/state/TimelineTextOrder.h"
#include "platform/runtime/KeyValueStore.h"
#include "samples/EditorSaves.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "testing/SilentShare.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace tandrel;
using namespace std::chrono_literals;
using sample::EditorSaves;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int saves = 30;
constexpr int largeSaves = 10;
// How long each sync of the writer in a process of its own waits.
constexpr const char *slowSyncMilliseconds = "20";
constexpr auto idleSpan = 10s;
// After each save: long enough for the watcher's late report of the save's last events.
constexpr auto afterEachSave = 1500ms;
const std::string names[2] = {"Shot 1", "Shot 1 (retake)"};

sample::LibraryDescription large(int clips, const std::string &firstClip) {
    sample::LibraryDescription library = sample::largeSampleLibrary(clips);
    library.events.at(0).timelines.at(0).spine.at(0).name = firstClip;
    return library;
}

double cpuSeconds(clockid_t of = CLOCK_PROCESS_CPUTIME_ID) {
    timespec now{};
    clock_gettime(of, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The event loop and the private data folder, made once per run.
using Application = bench::EventLoop;

Application &application() {
    static Application made;
    return made;
}

// The libraries of one size, made once per run.
struct Fixture {
    const int clips;
    const fs::path folder;
    // The event database with the first clip under each name, the same made larger (a table of
    // padding after the rest), and the rows that turn one into the other.
    fs::path databases[2];
    fs::path padded[2];
    std::vector<EditorSaves::RowChange> toName[2];
    fs::path library;

    explicit Fixture(int clipCount)
        : clips(clipCount),
          folder(application().scratch.path() / (std::to_string(clipCount) + "_clips")) {
        library = sample::SampleLibraryWriter::write(large(clips, names[0]), folder / "original");
        for (int version : {0, 1}) {
            databases[version] = folder / ("version" + std::to_string(version) + ".fcpevent");
        }
        fs::copy_file(library / "Day 1/CurrentVersion.fcpevent", databases[0]);
        sample::SampleLibraryWriter::writeEvent(large(clips, names[1]).events.at(0), databases[1],
                                                {});
        for (int version : {0, 1}) {
            padded[version] = folder / ("padded" + std::to_string(version) + ".fcpevent");
            fs::copy_file(databases[version], padded[version]);
            sqlite3 *db = nullptr;
            sqlite3_open(padded[version].c_str(), &db);
            sqlite3_exec(db,
                         "CREATE TABLE padding(x); INSERT INTO padding VALUES (zeroblob(1048576))",
                         nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        toName[1] = EditorSaves::changedRows(databases[0], databases[1]);
        toName[0] = EditorSaves::changedRows(databases[1], databases[0]);
    }
    // A fresh copy of the library, its first clip under its first name.
    fs::path copy(const std::string &as) const {
        const fs::path bundle = folder / as / "Large.fcpbundle";
        fs::create_directories(bundle.parent_path());
        fs::copy(library, bundle, fs::copy_options::recursive);
        return bundle;
    }
};

Fixture &fixture(int clips) {
    static std::map<int, std::unique_ptr<Fixture>> made;
    std::unique_ptr<Fixture> &one = made[clips];
    if (!one) {
        one = std::make_unique<Fixture>(clips);
    }
    return *one;
}

// Runs the event loop for `span`, or until `until` says so when given.
void runLoop(std::chrono::milliseconds span, const std::function<bool()> &until = {}) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(span);
    QTimer check;
    if (until) {
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (until()) {
                loop.quit();
            }
        });
        check.start(1);
        if (until()) {
            return;
        }
    }
    loop.exec();
}

// The host's state object on the library, and what it writes. The snapshot is written where
// the libraries are read: what the event loop looks at of it is guarded.
struct Host {
    std::atomic<int> writes = 0;
    std::atomic<int> clears = 0;
    // Reads that found a database in the middle of a save.
    std::atomic<int> midSaveReads = 0;
    std::mutex written;
    std::string servedName;
    Clock::time_point lastWrite;
    std::unique_ptr<AppState> state;

    bool serves(const std::string &name) {
        const std::lock_guard guard(written);
        return servedName == name;
    }
    Clock::time_point lastWriteTime() {
        const std::lock_guard guard(written);
        return lastWrite;
    }

    // `library` is served; `beside` are watched with it, added first.
    explicit Host(const fs::path &library, const std::vector<fs::path> &beside = {}) {
        AppState::Services services = AppState::Services::standard();
        services.userDefaults = std::make_shared<platform::MemoryKeyValueStore>();
        services.publishPresets = nullptr;
        services.observeExtension = nullptr;
        services.checkPluginUpdate = nullptr;
        services.writeSnapshot = [this,
                                  write = services.writeSnapshot](const TandrelSnapshot &snapshot) {
            write(snapshot);
            const std::lock_guard guard(written);
            lastWrite = Clock::now();
            ++writes;
            servedName =
                snapshot.entries.empty() ? "" : snapshot.entries.front().metadata.sourceClipName;
        };
        services.clearSnapshot = [this] {
            ++clears;
            SnapshotWriter::clear();
        };
        services.scanLibrary = [this](const fs::path &url) {
            try {
                return LibraryScanner::scanSettled(url);
            } catch (const LibraryScanner::UnsettledLibrary &) {
                ++midSaveReads;
                throw;
            }
        };
        state = std::make_unique<AppState>(services);
        state->start();
        for (const fs::path &other : beside) {
            state->addLibrary(other);
        }
        state->addLibrary(library);
        // The timeline of "Day 1" of the library served, also when another event, or another
        // library, has one.
        const std::string served = library.stem().string();
        const auto timelineServed = [this, served]() -> std::optional<std::string> {
            for (const TimelineChoice &timeline : state->availableTimelines()) {
                if (timeline.eventName == "Day 1" && timeline.library == served) {
                    return timeline.id;
                }
            }
            return std::nullopt;
        };
        runLoop(300s, [&] { return timelineServed().has_value(); });
        if (const std::optional<std::string> id = timelineServed()) {
            state->setActiveTimeline(*id);
        }
        runLoop(60s, [this] { return writes > 0; });
        // The start removes a snapshot left by an earlier run: no removal of the road measured.
        clears = 0;
    }
};

// Saves the database with its first clip under name `toVersion`; returns when the write ended.
using Save = std::function<Clock::time_point(const fs::path &database, int toVersion)>;

struct Kind {
    const char *name;
    // What the library holds besides its event "Day 1": nothing, another event's database
    // that reads, or one that cannot be read.
    enum class Beside { nothing, readable, unreadable };
    // Made before the first save and kept to the end of the idle time: the writer.
    std::function<Save(Fixture &fixture, const fs::path &database)> writer;
    // Before each save, not measured: the file the save starts from, with the first clip
    // under name `fromVersion`.
    std::function<void(Fixture &fixture, const fs::path &database, int fromVersion)> prepare = {};
    // Also run on the library of 10,000 clips.
    bool large = false;
};

Clock::time_point now() {
    return Clock::now();
}

// bench_slow_sync_writer, its commands on its standard input, its answers read a line at a
// time from its standard output.
class WriterProcess {
public:
    WriterProcess(const Fixture &fixture, const fs::path &database, const char *mode) {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) {
            throw std::runtime_error("no pipe for the writer");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string program = TANDREL_SLOW_SYNC_WRITER;
        const std::string databaseText = database.string();
        const std::string versions[2] = {fixture.databases[0].string(),
                                         fixture.databases[1].string()};
        char *argv[] = {const_cast<char *>(program.c_str()),
                        const_cast<char *>(databaseText.c_str()),
                        const_cast<char *>(mode),
                        const_cast<char *>(slowSyncMilliseconds),
                        const_cast<char *>(versions[0].c_str()),
                        const_cast<char *>(versions[1].c_str()),
                        nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            throw std::runtime_error("cannot start " + program);
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        commands_ = ::fdopen(in[1], "w");
        answers_ = ::fdopen(out[0], "r");
        if (line() != "ready") {
            throw std::runtime_error("the writer did not start");
        }
    }
    ~WriterProcess() {
        if (pid_ > 0) {
            std::fputs("quit\n", commands_);
        }
        std::fclose(commands_);
        std::fclose(answers_);
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    // Commits version `to`; the time its commit returned.
    Clock::time_point commit(int to) {
        std::fprintf(commands_, "commit %d\n", to);
        std::fflush(commands_);
        long long nanoseconds = 0;
        int syncs = 0;
        if (std::sscanf(line().c_str(), "done %lld %d", &nanoseconds, &syncs) != 2 || syncs == 0) {
            throw std::runtime_error("the writer's commit failed or made no sync");
        }
        return Clock::time_point(std::chrono::nanoseconds(nanoseconds));
    }
    // Commits version `to` into the log and dies before the log's index counts it.
    void crash(int to) {
        std::fprintf(commands_, "crash %d\n", to);
        std::fflush(commands_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    std::string line() {
        char buffer[256];
        if (!std::fgets(buffer, sizeof buffer, answers_)) {
            return "";
        }
        std::string text = buffer;
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text;
    }

    pid_t pid_ = -1;
    FILE *commands_ = nullptr;
    FILE *answers_ = nullptr;
};

Save inProcess(Fixture &f, void (*save)(const fs::path &, const fs::path &,
                                        const std::function<void(int64_t)> &, size_t)) {
    return [&f, save](const fs::path &database, int to) {
        save(database, f.databases[to], {}, 128 * 1024);
        return now();
    };
}

const Kind kinds[] = {
    {"rename",
     [](Fixture &f, const fs::path &) {
         return [&f](const fs::path &database, int to) {
             EditorSaves::renameInto(database, f.databases[to]);
             return now();
         };
     },
     {},
     true},
    {"journal_commit",
     [](Fixture &f, const fs::path &) {
         return [&f](const fs::path &database, int to) {
             EditorSaves::commitThroughJournal(database, f.toName[to]);
             return now();
         };
     },
     {},
     true},
    {"wal_commit",
     [](Fixture &f, const fs::path &database) {
         auto editor = std::make_shared<EditorSaves::LoggingWriter>(database);
         return [&f, editor](const fs::path &, int to) {
             editor->commit(f.toName[to]);
             return now();
         };
     },
     {},
     true},
    {"journal_commit_slow_sync_process",
     [](Fixture &f, const fs::path &database) {
         auto editor = std::make_shared<WriterProcess>(f, database, "journal");
         return [editor](const fs::path &, int to) { return editor->commit(to); };
     }},
    {"journal_commit_open_slow_sync_process",
     [](Fixture &f, const fs::path &database) {
         auto editor = std::make_shared<WriterProcess>(f, database, "journal-open");
         return [editor](const fs::path &, int to) { return editor->commit(to); };
     },
     {},
     true},
    {"wal_commit_slow_sync_process",
     [](Fixture &f, const fs::path &database) {
         auto editor = std::make_shared<WriterProcess>(f, database, "wal");
         return [editor](const fs::path &, int to) { return editor->commit(to); };
     },
     {},
     true},
    {"copy_over",
     [](Fixture &f, const fs::path &) { return inProcess(f, &EditorSaves::rewriteInPlace); }},
    {"remove_then_write",
     [](Fixture &f, const fs::path &) { return inProcess(f, &EditorSaves::removeAndWrite); }},
    {"shrinking_overwrite",
     [](Fixture &f, const fs::path &) { return inProcess(f, &EditorSaves::overwriteInPlace); },
     [](Fixture &f, const fs::path &database, int from) {
         EditorSaves::renameInto(database, f.padded[from]);
     }},
};

struct Run {
    const Kind *kind;
    int clips;
    int saves;
    Kind::Beside beside = Kind::Beside::nothing;
    // Libraries watched beside the one saved (a small one each), and whether one of them is
    // on a share that answers each request after 50 ms.
    int librariesBeside = 0;
    bool besideOnShare = false;
};

// `count` libraries of 10 clips each, made once per run.
std::vector<fs::path> smallLibraries(int count) {
    static std::vector<fs::path> made;
    const fs::path folder = application().scratch.path() / "beside";
    if (made.empty()) {
        sample::LibraryDescription small = sample::largeSampleLibrary(10);
        small.name = "Small 0";
        made.push_back(sample::SampleLibraryWriter::write(small, folder / "0"));
    }
    while (static_cast<int>(made.size()) < count) {
        const fs::path library = folder / std::to_string(made.size()) /
                                 ("Small " + std::to_string(made.size()) + ".fcpbundle");
        fs::create_directories(library.parent_path());
        fs::copy(made.front(), library, fs::copy_options::recursive);
        made.push_back(library);
    }
    return {made.begin(), made.begin() + count};
}

// The event "Day 2" beside "Day 1": a database of one small timeline, or garbage in its place.
void putBeside(const fs::path &library, Kind::Beside beside) {
    if (beside == Kind::Beside::nothing) {
        return;
    }
    const fs::path database = library / "Day 2/CurrentVersion.fcpevent";
    fs::create_directories(database.parent_path());
    sample::SampleLibraryWriter::writeEvent(sample::largeSampleLibrary(2).events.at(0), database,
                                            {});
    if (beside == Kind::Beside::unreadable) {
        fs::resize_file(database, 0);
        std::ofstream(database, std::ios::binary) << std::string(8192, 'x');
    }
}

void BM_SaveToSnapshot(benchmark::State &state, Run run) {
    Fixture &f = fixture(run.clips);
    const Kind *kind = run.kind;
    for (auto _ : state) {
        // A copy of its own for each run (two runs may save in the same way).
        static int runs = 0;
        const fs::path library =
            f.copy(kind->name +
                   std::string(run.beside == Kind::Beside::nothing    ? ""
                               : run.beside == Kind::Beside::readable ? "_beside"
                                                                      : "_beside_unreadable") +
                   "_" + std::to_string(++runs));
        const fs::path database = library / "Day 1/CurrentVersion.fcpevent";
        putBeside(library, run.beside);
        std::vector<fs::path> beside = smallLibraries(run.librariesBeside);
        std::unique_ptr<testing::SilentShare> share;
        if (run.besideOnShare) {
            const fs::path source = application().scratch.path() / "share";
            if (!fs::exists(source)) {
                sample::LibraryDescription remote = sample::largeSampleLibrary(10);
                remote.name = "Remote";
                sample::SampleLibraryWriter::write(remote, source);
            }
            share = std::make_unique<testing::SilentShare>(
                TANDREL_SILENT_FS, source, application().scratch.path() / "mounted", 50ms);
            if (!share->refusal().empty()) {
                state.SkipWithError(share->refusal().c_str());
                return;
            }
            for (const fs::directory_entry &entry :
                 fs::directory_iterator(application().scratch.path() / "mounted")) {
                beside.push_back(entry.path());
            }
        }
        Host host(library, beside);
        Save save = kind->writer(f, database);
        // Whatever making the writer did to the files is over before the first save.
        runLoop(afterEachSave);
        std::vector<double> milliseconds;
        int mostWritesPerSave = 0;
        // The event loop's time for a save, its reading and writing included where they run.
        double mostMainCPU = 0;
        int missed = 0;
        for (int i = 0; i < run.saves; ++i) {
            const int to = (i + 1) % 2;
            if (kind->prepare) {
                kind->prepare(f, database, 1 - to);
                runLoop(afterEachSave);
            }
            const int writesBefore = host.writes;
            const double mainBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            Clock::time_point saved;
            std::thread writer([&] { saved = save(database, to); });
            const bool shown = [&] {
                bool seen = false;
                runLoop(30s, [&] { return seen = host.serves(names[to]); });
                return seen;
            }();
            writer.join();
            if (!shown) {
                ++missed;
                continue;
            }
            milliseconds.push_back(
                std::chrono::duration<double, std::milli>(host.lastWriteTime() - saved).count());
            runLoop(afterEachSave);
            mostWritesPerSave = std::max(mostWritesPerSave, host.writes - writesBefore);
            mostMainCPU = std::max(mostMainCPU, cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainBefore);
        }
        const int writesBefore = host.writes;
        const double cpuBefore = cpuSeconds();
        runLoop(idleSpan);
        const double idleCPU = cpuSeconds() - cpuBefore;
        if (milliseconds.empty()) {
            state.SkipWithError("no save reached the snapshot");
            return;
        }
        std::sort(milliseconds.begin(), milliseconds.end());
        const double median = milliseconds.size() % 2 ? milliseconds[milliseconds.size() / 2]
                                                      : (milliseconds[milliseconds.size() / 2 - 1] +
                                                         milliseconds[milliseconds.size() / 2]) /
                                                            2;
        state.SetIterationTime(median / 1000);
        state.counters["min_ms"] = milliseconds.front();
        state.counters["median_ms"] = median;
        state.counters["max_ms"] = milliseconds.back();
        state.counters["missed"] = missed;
        state.counters["writes_per_save_max"] = mostWritesPerSave;
        state.counters["main_thread_ms_per_save_max"] = 1000 * mostMainCPU;
        state.counters["snapshot_removals"] = host.clears.load();
        state.counters["mid_save_reads"] = host.midSaveReads.load();
        state.counters["idle_writes"] = host.writes - writesBefore;
        state.counters["idle_cpu_percent"] =
            100 * idleCPU / std::chrono::duration<double>(idleSpan).count();
    }
}

// The idle seconds after a writer died between its log's sync and the index's update: its
// commit is read at once, and nothing is looked at or written after.
void BM_IdleAfterACrashedLogWriter(benchmark::State &state) {
    Fixture &f = fixture(3000);
    for (auto _ : state) {
        const fs::path library = f.copy("crashed_log_writer");
        const fs::path database = library / "Day 1/CurrentVersion.fcpevent";
        Host host(library);
        {
            WriterProcess editor(f, database, "wal");
            runLoop(afterEachSave);
            editor.crash(1);
        }
        runLoop(afterEachSave);
        state.counters["commit_shown"] = host.serves(names[1]);
        const int writesBefore = host.writes;
        const int midSaveBefore = host.midSaveReads.load();
        const double cpuBefore = cpuSeconds();
        const Clock::time_point start = Clock::now();
        runLoop(idleSpan);
        const double idleCPU = cpuSeconds() - cpuBefore;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["idle_writes"] = host.writes - writesBefore;
        state.counters["idle_reads"] = host.midSaveReads - midSaveBefore;
        state.counters["snapshot_removals"] = host.clears.load();
        state.counters["idle_cpu_percent"] =
            100 * idleCPU / std::chrono::duration<double>(idleSpan).count();
    }
}

// One reading of the library as a reload does it, on a copy nobody writes: the snapshot entries
// and the first clip's name.
std::pair<size_t, std::string> readLibrary(QueryResolver &resolver, const fs::path &library) {
    const WatchedLibrary watched =
        WatchedLibrary::forURL(library).loadedWith(LibraryScanner::scanSettled(library));
    resolver.reload({watched});
    const std::string id = resolver.availableTimelines().at(0).id;
    resolver.timelineResolution(id);
    resolver.detectedStartTimecode(id);
    const TandrelSnapshot snapshot = resolver.completeSnapshot(id, {}).value();
    resolver.releaseReplacedReaders();
    return {snapshot.entries.size(),
            snapshot.entries.empty() ? "" : snapshot.entries.front().metadata.sourceClipName};
}

// A copy of the library of `clips` nobody writes, left by `leave` (as it is, without).
const fs::path &unwrittenCopy(int clips, const std::string &as = "floor",
                              const std::function<void(Fixture &, const fs::path &)> &leave = {}) {
    static std::map<std::pair<int, std::string>, fs::path> made;
    fs::path &library = made[{clips, as}];
    if (library.empty()) {
        Fixture &f = fixture(clips);
        library = f.copy(as);
        if (leave) {
            leave(f, library / "Day 1/CurrentVersion.fcpevent");
        }
    }
    return library;
}

// The most memory one reading holds: the process's peak resident memory while it runs, above
// what the process held before it (the allocator's free memory given back first).
class ReadingPeak {
public:
    // Outside the timing.
    void before() {
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak mark starts again from here
        resident_ = bench::memoryMiB("VmRSS:");
    }
    void after() { most_ = std::max(most_, bench::memoryMiB("VmHWM:") - resident_); }
    double most() const { return most_; }

private:
    double resident_ = 0;
    double most_ = 0;
};

// The floor: each reading by a query resolver of its own, which has decoded nothing before.
void BM_Resolution(benchmark::State &state, int clips) {
    const fs::path &library = unwrittenCopy(clips);
    size_t entries = 0;
    ReadingPeak peak;
    for (auto _ : state) {
        state.PauseTiming();
        peak.before();
        state.ResumeTiming();
        auto resolver = std::make_unique<QueryResolver>(timelineTextOrder());
        entries = readLibrary(*resolver, library).first;
        benchmark::DoNotOptimize(entries);
        state.PauseTiming(); // its teardown is no part of a reading
        peak.after();
        resolver.reset();
        state.ResumeTiming();
    }
    state.counters["snapshotEntries"] = static_cast<double>(entries);
    state.counters["peak_mib"] = peak.most();
}

// Each reading by a query resolver that read the library before; with `keepFiles`, one whose
// readers keep the library's files open from one operation to the next.
void BM_CachedReading(benchmark::State &state, int clips, bool keepFiles) {
    const fs::path &library = unwrittenCopy(clips);
    QueryResolver resolver(timelineTextOrder());
    resolver.setClosesFilesBetweenOperations(!keepFiles);
    size_t entries = readLibrary(resolver, library).first;
    for (auto _ : state) {
        entries = readLibrary(resolver, library).first;
        benchmark::DoNotOptimize(entries);
    }
    state.counters["snapshotEntries"] = static_cast<double>(entries);
}

// A writer in a process of its own that renames the first clip in a transaction larger than
// its page cache (so that pages of it reach the database, their originals in the journal) and
// dies before it commits: a hot journal. The last commit keeps the first name.
void leaveHotJournal(Fixture &f, const fs::path &database) {
    const pid_t writer = ::fork();
    if (writer == 0) {
        sqlite3 *db = nullptr;
        sqlite3_open(database.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA cache_size=2; BEGIN", nullptr, nullptr,
                     nullptr);
        EditorSaves::applyRows(db, f.toName[1]);
        sqlite3_exec(db,
                     "CREATE TABLE junk(x); INSERT INTO junk SELECT randomblob(3000) FROM (WITH "
                     "RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                     "SELECT i FROM n)",
                     nullptr, nullptr, nullptr);
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
}

// Commits the renamed first clip into the log, the log kept at the close, and takes its index
// away, as a copy or a backup that leaves it out does.
void leaveLogWithoutIndex(Fixture &f, const fs::path &database) {
    sqlite3 *db = nullptr;
    sqlite3_open(database.c_str(), &db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; BEGIN", nullptr,
                 nullptr, nullptr);
    EditorSaves::applyRows(db, f.toName[1]);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    fs::remove(database.string() + "-shm");
}

// One first reading of a library left by `leave`; `name` is the first clip the reading must
// give.
void BM_ReadingLeftBy(benchmark::State &state, const char *as,
                      void (*leave)(Fixture &, const fs::path &), const std::string *name) {
    const fs::path &library = unwrittenCopy(3000, as, leave);
    std::string first;
    ReadingPeak peak;
    for (auto _ : state) {
        state.PauseTiming();
        peak.before();
        state.ResumeTiming();
        auto resolver = std::make_unique<QueryResolver>(timelineTextOrder());
        first = readLibrary(*resolver, library).second;
        state.PauseTiming();
        peak.after();
        resolver.reset();
        state.ResumeTiming();
    }
    state.counters["peak_mib"] = peak.most();
    if (first != *name) {
        state.SkipWithError(
            ("read '" + first + "' where the last commit says '" + *name + "'").c_str());
    }
    const bool left = fs::exists(library / "Day 1/CurrentVersion.fcpevent-journal") ||
                      fs::exists(library / "Day 1/CurrentVersion.fcpevent-wal");
    state.counters["state_kept"] = left;
}

// A program of ours started with `environment` added to this process's; its process id.
pid_t spawnWith(const std::string &program, const std::vector<std::string> &arguments,
                const std::vector<std::string> &environment) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> settings = environment;
    for (char **variable = environ; *variable != nullptr; ++variable) {
        settings.emplace_back(*variable);
    }
    std::vector<char *> envp;
    for (std::string &setting : settings) {
        envp.push_back(setting.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// 1,000 libraries handed to a running embrik-host, its main window open, by ten starts of 100
// libraries each, one after another: how long each start waited for the host's answer (target:
// within 1 s each), what the host holds once it has read them (target: at most 500 MiB), and
// how long a SIGTERM takes to end it then.
void BM_AddLibrariesByStarts(benchmark::State &state) {
    const std::vector<fs::path> libraries = smallLibraries(1000);
    for (auto _ : state) {
        const fs::path home = application().scratch.path() / "host-home";
        fs::remove_all(home);
        std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen", "TANDREL_UPDATE_SERVER="};
        for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                     "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            fs::create_directories(home / variable);
            fs::permissions(home / variable, fs::perms::owner_all);
            environment.push_back(std::string(variable) + "=" + (home / variable).string());
        }
        const pid_t host = spawnWith(EMBRIK_HOST_PATH, {}, environment);
        const fs::path socket = home / "XDG_RUNTIME_DIR" / "com.ostrevale.tandrel.host";
        for (int i = 0; i < 3000 && !fs::exists(socket); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        if (host < 0 || !fs::exists(socket)) {
            // Started without answering: it goes with the run.
            if (host > 0) {
                ::kill(host, SIGKILL);
                ::waitpid(host, nullptr, 0);
            }
            state.SkipWithError("embrik-host did not start");
            return;
        }
        std::vector<double> answered;
        int refused = 0;
        for (size_t from = 0; from < libraries.size(); from += 100) {
            std::vector<std::string> arguments;
            for (size_t i = from; i < std::min(from + 100, libraries.size()); ++i) {
                arguments.push_back("--add-library");
                arguments.push_back(libraries[i].string());
            }
            const auto started = Clock::now();
            const pid_t start = spawnWith(EMBRIK_HOST_PATH, arguments, environment);
            int status = 0;
            ::waitpid(start, &status, 0);
            answered.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - started).count());
            refused += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        }
        // Read once what it holds has stopped growing for 5 s.
        double resident = bench::memoryMiB("VmRSS:", std::to_string(host));
        for (auto steady = Clock::now(); Clock::now() - steady < 5s;) {
            std::this_thread::sleep_for(500ms);
            const double now = bench::memoryMiB("VmRSS:", std::to_string(host));
            if (now > resident + 1) {
                steady = Clock::now();
            }
            resident = now;
        }
        const double peak = bench::memoryMiB("VmHWM:", std::to_string(host));
        const auto quitting = Clock::now();
        ::kill(host, SIGTERM);
        ::waitpid(host, nullptr, 0);
        const double quit =
            std::chrono::duration<double, std::milli>(Clock::now() - quitting).count();
        std::sort(answered.begin(), answered.end());
        state.SetIterationTime(answered.back() / 1000);
        state.counters["answer_ms_max"] = answered.back();
        state.counters["answer_ms_median"] = answered[answered.size() / 2];
        state.counters["starts_refused"] = refused;
        state.counters["rss_MiB"] = resident;
        state.counters["peak_MiB"] = peak;
        state.counters["sigterm_quit_ms"] = quit;
    }
}

// The shared main prints the ratio of each way of saving, and of each reading, to its floor.
const bool registered = [] {
    for (const int clips : {3000, 10000}) {
        for (const Kind &kind : kinds) {
            if (clips != 3000 && !kind.large) {
                continue;
            }
            const std::string prefix =
                "SaveToSnapshot/" + std::to_string(clips) + "_clips/" + kind.name + "/";
            benchmark::RegisterBenchmark((prefix + "ours").c_str(), BM_SaveToSnapshot,
                                         Run{&kind, clips, clips == 3000 ? saves : largeSaves})
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((prefix + "resolution").c_str(), BM_Resolution, clips)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((prefix + "cached_reading").c_str(), BM_CachedReading,
                                         clips, false)
                ->Unit(benchmark::kMillisecond);
        }
    }
    // A save of "Day 1" while the database of "Day 2" cannot be read, against the same save
    // with "Day 2" read whole.
    for (const auto &[peer, beside] : {std::pair{"ours", Kind::Beside::unreadable},
                                       std::pair{"whole", Kind::Beside::readable}}) {
        benchmark::RegisterBenchmark(
            (std::string("SaveToSnapshot/3000_clips/rename_beside_unreadable_event/") + peer)
                .c_str(),
            BM_SaveToSnapshot, Run{&kinds[0], 3000, saves, beside})
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    // A save with many libraries watched beside it, or one on a share that answers each
    // request after 50 ms, against the same save with its library alone.
    for (const auto &[name, count, onShare] :
         {std::tuple{"10_libraries", 9, false}, std::tuple{"50_libraries", 49, false},
          std::tuple{"100_libraries", 99, false}, std::tuple{"one_on_a_50ms_share", 0, true}}) {
        const std::string prefix = std::string("SaveToSnapshot/3000_clips/rename_") + name + "/";
        benchmark::RegisterBenchmark(
            (prefix + "ours").c_str(), BM_SaveToSnapshot,
            Run{&kinds[0], 3000, largeSaves, Kind::Beside::nothing, count, onShare})
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "one_library").c_str(), BM_SaveToSnapshot,
                                     Run{&kinds[0], 3000, largeSaves})
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("AddLibraries/1000_in_starts_of_100/ours", BM_AddLibrariesByStarts)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SaveToSnapshot/3000_clips/crashed_log_writer/idle",
                                 BM_IdleAfterACrashedLogWriter)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    for (const auto &[as, leave, name] :
         {std::tuple{"hot_journal", &leaveHotJournal, &names[0]},
          std::tuple{"log_without_index", &leaveLogWithoutIndex, &names[1]}}) {
        const std::string prefix = std::string("Reading/3000_clips/") + as + "/";
        benchmark::RegisterBenchmark((prefix + "ours").c_str(), BM_ReadingLeftBy, as, leave, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "resolution").c_str(), BM_Resolution, 3000)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Reading/3000_clips/cached/ours", BM_CachedReading, 3000, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Reading/3000_clips/cached/files_kept", BM_CachedReading, 3000,
                                 true)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
