// The save torture. An editor in a process of its own (library-saver) saves the sample library
// in random sequences of every way a library gets saved, while tandrel-serve serves its "Sample"
// timeline. Within a second of the last save (a little more for a library taken away, as its
// look for the folder may take a second, and for the polls that stand in for inotify while its
// instances are used up), the served snapshot must be what tandrel-cli writes for a private
// copy of the library, taken as a backup takes it and recovered by SQLite itself, and
// tandrel-serve must hold no file of the library open or mapped. Run as root, the library lives
// on a tmpfs of the test's own mount namespace, which is also unmounted lazily and mounted
// again (or as a ramfs, whose clock ticks every few milliseconds); a hot journal is left another
// user's; and tandrel-serve runs in a user namespace of its own, whose inotify instances are used
// up for a while and given back.
//
// Late is told from wrong: a snapshot served at the check that is not the copy's is looked at
// again until it is (for a few seconds); meanwhile each one served must be a state the library
// was in (the versions its names show, as tandrel-cli writes them from the saver's versions):
// the right state found late is reported with its delay, any other fails. Some kinds go wrong on
// purpose: a read of tandrel-serve's failing once (a layer under its reads, told by a signal), a
// database damaged (the last right snapshot stays served, the reason is said, and the next save
// of the event is served).
//
// A short run (each kind twice) by default; by hand, through the environment:
//   TANDREL_TORTURE_MINUTES=N  random kinds for N minutes instead
//   TANDREL_TORTURE_SEED=N     the sequence of seed N again (each run prints its seed)
//   TANDREL_TORTURE_KINDS=a,b  only these kinds (names as library-saver takes them)
//   TANDREL_TORTURE_BURST=N    at most N saves between two checks (4)
//   TANDREL_TORTURE_ROUNDS=N   in a short run, each kind N times (2)

#include "core/tests/LibraryFixture.h"
#include "samples/EditorSaves.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "testing/ComparableSnapshot.h"
#include "testing/PrivateTmpfs.h"
#include "testing/RunningProgram.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;
using testing::RunningProgram;
using testing::ScratchFolder;

constexpr int versions = 4;
const std::vector<std::string> events = {"Day 1", "Day 1/Selects", "Shoot Days/Day 2"};

// A kind of save and what it saves: one event's database, the whole library, or the library
// taken away and brought back after a pause.
enum class Scope { event, library, awayAndBack };
// What a kind needs besides the library: root (a tmpfs of the test's own, another user's
// file), and tandrel-serve in a user namespace of its own.
enum class Needs { nothing, root, namespaced };
struct Kind {
    std::string name;
    Scope scope;
    Needs needs = Needs::nothing;
    // How long after the save's last write it must be served: within a second, but for a
    // library away for a while (its folder is looked for once a second) and one whose changes
    // are looked for every 2 s.
    std::chrono::milliseconds servedWithin{1000};
};
const std::vector<Kind> allKinds = {
    {"rename", Scope::event},
    {"journal", Scope::event},
    {"wal", Scope::event},
    {"wal-late", Scope::event},
    {"spill-rollback", Scope::event},
    {"kill-wal", Scope::event},
    {"kill-unindexed", Scope::event},
    {"kill-journal", Scope::event},
    {"kill-journal-other", Scope::event, Needs::root},
    {"chunked", Scope::event},
    {"rewrite", Scope::event},
    {"grow", Scope::event},
    {"shrink", Scope::event},
    {"rsync", Scope::library},
    {"rsync-inplace", Scope::library},
    {"tar", Scope::library},
    {"wal-backup", Scope::library},
    {"repoint", Scope::library, Needs::nothing, std::chrono::milliseconds(1500)},
    {"remove-return", Scope::awayAndBack, Needs::nothing, std::chrono::milliseconds(1500)},
    {"remount", Scope::awayAndBack, Needs::root, std::chrono::milliseconds(1500)},
    // remove-return while the inotify instances of tandrel-serve's user are used up; given
    // back 2.5 s after the library is back.
    {"inotify-full", Scope::awayAndBack, Needs::namespaced, std::chrono::milliseconds(3000)},
    // A journal save during which one read of tandrel-serve's fails with EIO.
    {"eio-once", Scope::event},
    {"damage", Scope::event},
    {"kill-super", Scope::event},
    {"log-history", Scope::event},
    {"exchange", Scope::event},
    {"remount-ramfs", Scope::awayAndBack, Needs::root, std::chrono::milliseconds(1500)},
};

// How long a check looks for the right snapshot once the first look found another.
constexpr std::chrono::seconds lateBound{6};

std::optional<long> setting(const char *name) {
    const char *value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::stol(value);
}

std::optional<json> readJson(const fs::path &file) {
    std::ifstream in(file);
    if (!in) {
        return std::nullopt;
    }
    try {
        return json::parse(in);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The versions a snapshot shows: "Day 1 at 2, Selects at 0" from the takes of "Arrival" and
// "Memory 2", with its timeline and entry count.
std::string described(const std::optional<json> &snapshot) {
    if (!snapshot) {
        return "nothing";
    }
    static const std::regex take(R"(^(Arrival|Memory 2)( \(take (\d)\))?$)");
    std::set<std::string> shown;
    for (const json &entry : snapshot->value("entries", json::array())) {
        const std::string name =
            entry.value("metadata", json::object()).value("sourceClipName", "");
        std::smatch match;
        if (std::regex_match(name, match, take)) {
            shown.insert((match[1] == "Arrival" ? "Day 1 at " : "Selects at ") +
                         (match[3].matched ? match[3].str() : std::string("0")));
        }
    }
    std::string text = "'" + snapshot->value("timelineName", std::string("?")) + "', " +
                       std::to_string(snapshot->value("entries", json::array()).size()) +
                       " entries";
    for (const std::string &version : shown) {
        text += ", " + version;
    }
    return text;
}

// Where two snapshots differ, as the first few changes that turn one into the other.
std::string differences(const json &expected, const json &served) {
    std::string text;
    int shown = 0;
    for (const json &change : json::diff(expected, served)) {
        if (++shown > 5) {
            text += "\n      ...";
            break;
        }
        std::string value = change.contains("value") ? change["value"].dump() : "";
        if (value.size() > 120) {
            value = value.substr(0, 117) + "...";
        }
        text += "\n      " + change.value("op", std::string()) + " " +
                change.value("path", std::string()) + " " + value;
    }
    return text;
}

// One line of what a process holds of a folder: a descriptor or a mapping.
std::vector<std::string> heldFiles(pid_t pid, const fs::path &library,
                                   const std::set<dev_t> &devices) {
    std::vector<std::string> held;
    const std::string under = library.string() + "/";
    const auto ofLibrary = [&](const std::string &path, std::optional<dev_t> device) {
        return path == library.string() || path.starts_with(under) ||
               (device && devices.contains(*device));
    };
    const fs::path process = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(process / "fd", error)) {
        std::error_code unreadable;
        const std::string target = fs::read_symlink(entry.path(), unreadable).string();
        struct stat status {};
        const bool known = ::stat(entry.path().c_str(), &status) == 0;
        if (!unreadable && ofLibrary(target, known ? std::optional(status.st_dev) : std::nullopt)) {
            held.push_back("descriptor " + entry.path().filename().string() + " of " + target);
        }
    }
    std::ifstream maps(process / "maps");
    for (std::string line; std::getline(maps, line);) {
        // address perms offset major:minor inode path
        std::istringstream fields(line);
        std::string address, permissions, offset, device, inode, path;
        fields >> address >> permissions >> offset >> device >> inode;
        std::getline(fields >> std::ws, path);
        unsigned major = 0, minor = 0;
        const bool parsed = std::sscanf(device.c_str(), "%x:%x", &major, &minor) == 2;
        if (inode != "0" &&
            ofLibrary(path, parsed ? std::optional(makedev(major, minor)) : std::nullopt)) {
            held.push_back("mapping " + address + " of " + path);
        }
    }
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    return held;
}

// What a check found wrong.
struct Faults {
    std::string snapshot;
    // The right snapshot was served, this long after the check's first look.
    std::optional<std::chrono::milliseconds> late;
    // The snapshot is gone.
    bool nothingServed = false;
    std::vector<std::string> held;
    // How the library's changes are followed.
    std::string watching;
    bool any() const { return !snapshot.empty() || !held.empty() || !watching.empty(); }
};

// The saves of one kind, and how the checks after them went.
struct Tally {
    int saves = 0;
    int failedSaves = 0;
    // Checks whose served snapshot was the copy's; was, found late (and the latest by how
    // much); was not, where the check before found it right; was not, as the check before had
    // found too.
    int snapshotRight = 0;
    int snapshotLate = 0;
    std::chrono::milliseconds latest{0};
    int snapshotWrong = 0;
    int snapshotStillWrong = 0;
    // Checks that found files of the library held.
    int held = 0;
};

class SaveTorture {
public:
    SaveTorture() {
        seed_ = static_cast<uint64_t>(
            setting("TANDREL_TORTURE_SEED").value_or(std::random_device()() & 0x7fffffff));
        random_.seed(seed_);
        std::cout << "[torture] seed " << seed_ << " (TANDREL_TORTURE_SEED=" << seed_
                  << " replays it)" << std::endl;
        disk_ = scratch_ / "disk";
        fs::create_directories(disk_);
        onTmpfs_ = mountPrivateTmpfs();
        library_ = sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), disk_);
        noteDevice();
        std::vector<std::string> arguments = {library_.string(), (scratch_ / "versions").string()};
        if (onTmpfs_) {
            arguments.insert(arguments.end(), {"--mount", disk_.string()});
        }
        saver_ =
            std::make_unique<RunningProgram>(LIBRARY_SAVER, arguments, scratch_ / "saver", true);
        EXPECT_EQ(saver_->lineStartingWith("ready"), "ready") << saver_->seen;
        // As root, in a user namespace of its own (whose users are the system's), whose limits
        // a test may lower without touching those of the machine.
        std::vector<std::string> serve = {TANDREL_SERVE, "--timeline", "Sample",
                                          "--preset",    "Conform",    library_.string()};
        namespaced_ = ::geteuid() == 0;
        if (namespaced_) {
            serve.insert(serve.begin(), "--in-user-namespace");
        }
        // A layer under its reads, which a signal tells to fail one of them.
        const char *sanitizerOptions = std::getenv("ASAN_OPTIONS");
        const std::vector<std::string> failingReads = {
            "LD_PRELOAD=" + std::string(TANDREL_FAILING_READS),
            "TANDREL_FAIL_READS_ON_SIGNAL=1",
            "TANDREL_FAIL_READS_UNDER=" + disk_.string(),
            "ASAN_OPTIONS=" + std::string(sanitizerOptions ? sanitizerOptions : "") +
                ":verify_asan_link_order=0",
        };
        serve_ = std::make_unique<RunningProgram>(
            namespaced_ ? LIBRARY_SAVER : TANDREL_SERVE,
            std::vector<std::string>(serve.begin() + (namespaced_ ? 0 : 1), serve.end()),
            scratch_ / "data", false, failingReads);
        EXPECT_EQ(serve_->lineStartingWith("status: Serving").substr(0, 26),
                  "status: Serving 'Sample' (");
    }

    ~SaveTorture() {
        if (saver_) {
            saver_->say("quit");
            saver_->exitStatus();
        }
        if (serve_) {
            const int status = serve_->stop(SIGTERM);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "tandrel-serve did not end as asked";
        }
    }

    // Runs the saves and the checks after them; a short run unless minutes are given.
    void run() {
        std::vector<Kind> kinds = chosenKinds();
        ASSERT_FALSE(kinds.empty()) << "no kind to run";
        const int burst = static_cast<int>(setting("TANDREL_TORTURE_BURST").value_or(4));
        std::vector<Kind> pool;
        std::optional<Clock::time_point> until;
        if (const auto minutes = setting("TANDREL_TORTURE_MINUTES")) {
            until = Clock::now() + std::chrono::minutes(*minutes);
        } else {
            for (long round = setting("TANDREL_TORTURE_ROUNDS").value_or(2); round > 0; --round) {
                pool.insert(pool.end(), kinds.begin(), kinds.end());
            }
            std::shuffle(pool.begin(), pool.end(), random_);
        }
        check({});
        while (until ? Clock::now() < *until : !pool.empty()) {
            std::vector<std::string> steps;
            const int saves = std::uniform_int_distribution<int>(1, std::max(1, burst))(random_);
            for (int n = 0; n < saves && (until || !pool.empty()); ++n) {
                Kind kind;
                if (until) {
                    kind =
                        kinds[std::uniform_int_distribution<size_t>(0, kinds.size() - 1)(random_)];
                } else {
                    kind = pool.back();
                    pool.pop_back();
                }
                if (n > 0) {
                    pause(std::uniform_int_distribution<int>(0, 300)(random_));
                }
                steps.push_back(save(kind));
                if (damaged_) {
                    break; // nothing more is saved into a damaged database
                }
            }
            check(steps);
            if (damaged_) {
                // The next save of the event, a good one.
                const std::string event = *std::exchange(damaged_, std::nullopt);
                const Kind rename = allKinds.front();
                steps = {save(rename, event)};
                check(steps);
            }
        }
        report();
    }

private:
    // As root, the library goes on a tmpfs of the test's own.
    bool mountPrivateTmpfs() {
        const std::string unavailable = testing::PrivateTmpfs::unavailable();
        if (unavailable.empty()) {
            tmpfs_.emplace(disk_);
            if (tmpfs_->mounted()) {
                return true;
            }
        }
        std::cout << "[torture] the library stays on the scratch folder's disk, and is never "
                     "unmounted: "
                  << (unavailable.empty() ? tmpfs_->error() : unavailable) << std::endl;
        return false;
    }

    std::vector<Kind> chosenKinds() const {
        std::set<std::string> wanted;
        if (const char *names = std::getenv("TANDREL_TORTURE_KINDS")) {
            std::istringstream list(names);
            for (std::string name; std::getline(list, name, ',');) {
                wanted.insert(name);
            }
        }
        std::vector<Kind> kinds;
        for (const Kind &kind : allKinds) {
            const bool possible = kind.needs == Needs::nothing ||
                                  (kind.needs == Needs::root && onTmpfs_) ||
                                  (kind.needs == Needs::namespaced && namespaced_);
            if ((wanted.empty() || wanted.contains(kind.name)) && possible) {
                kinds.push_back(kind);
            }
        }
        for (const std::string &name : wanted) {
            if (std::none_of(allKinds.begin(), allKinds.end(),
                             [&](const Kind &kind) { return kind.name == name; })) {
                ADD_FAILURE() << "no kind " << name;
            }
        }
        return kinds;
    }

    void pause(int milliseconds) {
        const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < until) {
            // tandrel-serve's output is taken as it comes, so that it never waits for the pipe.
            serveSaid_ += serve_->linesSoFar();
            std::this_thread::sleep_for(
                std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(100)));
        }
    }

    // A version other than the one last saved into the event.
    int otherVersion(const std::string &event) {
        const int last = lastVersion_[event];
        const int version = std::uniform_int_distribution<int>(1, versions - 1)(random_);
        return (last + version) % versions;
    }

    // Carries out one save of the kind (of `into`, for a kind of an event, when given); its
    // command line and how it went.
    std::string save(const Kind &kind, std::optional<std::string> into = std::nullopt) {
        std::string command = kind.name + " ";
        std::string failedRead;
        if (kind.scope == Scope::event) {
            const int pick = std::uniform_int_distribution<int>(0, 7)(random_);
            const std::string &event = into ? *into : events[pick < 4 ? 0 : pick < 6 ? 1 : 2];
            // The last version saved again, to repair a damaged database.
            const int version = into ? lastVersion_[event] : otherVersion(event);
            command += std::to_string(version) + " " + event;
            // A writer killed after its commit went into the log has committed it. A damaged
            // database is no version: the last one stays what is to be served.
            if ((!kind.name.starts_with("kill") || kind.name == "kill-unindexed") &&
                kind.name != "spill-rollback" && kind.name != "damage") {
                lastVersion_[event] = version;
            }
            if (kind.name == "damage") {
                damaged_ = event;
            }
            if (kind.name == "eio-once") {
                // One of the next reads of tandrel-serve's fails, then a journal's commit.
                const int read = std::uniform_int_distribution<int>(1, 40)(random_);
                sigval value{};
                value.sival_int = read;
                ::sigqueue(serve_->pid(), SIGUSR2, value);
                failedRead = "read " + std::to_string(read) + " failed, then ";
                command = "journal" + command.substr(kind.name.size());
                failedReadDue_ = true;
            }
        } else {
            const int version = otherVersion(events[0]);
            const bool padded =
                kind.name != "wal-backup" && std::uniform_int_distribution<int>(0, 1)(random_) == 1;
            command += std::to_string(version) + (padded ? "p" : "");
            if (kind.scope == Scope::awayAndBack) {
                command +=
                    " " + std::to_string(std::uniform_int_distribution<int>(0, 1500)(random_));
            }
            for (const std::string &event : events) {
                lastVersion_[event] = version;
            }
        }
        ++step_;
        Tally &tally = tallies_[kind.name];
        ++tally.saves;
        // Every inotify instance left taken while the library is away and back, and the one
        // tandrel-serve gives up with the folder that went once the holder takes it: then
        // tandrel-serve has to look at the library on a timer until they are given back. (One
        // that tandrel-serve takes again at once, as a stream started anew does, is its own:
        // it hears every change.)
        std::unique_ptr<RunningProgram> holder;
        std::string held;
        if (kind.name == "inotify-full") {
            holder = std::make_unique<RunningProgram>(
                LIBRARY_SAVER,
                std::vector<std::string>{"--hold-inotify-instances", std::to_string(serve_->pid())},
                scratch_ / "holder", true);
            held = holder->lineStartingWith("");
            command = "remove-return" + command.substr(kind.name.size());
        }
        saver_->say(command);
        // Its answer, "done ..." or "failed ...".
        std::string answer =
            failedRead + (holder ? held + ", " : "") + saver_->lineStartingWith("");
        if (holder) {
            pause(2500);
            holder->say("give back");
            const std::string givenBack = holder->lineStartingWith("");
            answer += ", then " + givenBack;
            // "holding N", "given back M"
            const auto count = [](const std::string &line) {
                const size_t digits = line.find_last_of(' ');
                return digits == std::string::npos ? -1 : std::atoi(line.c_str() + digits + 1);
            };
            serveWithoutInstance_ = serveWithoutInstance_ || count(givenBack) > count(held);
            heardAgainDue_ = true;
        }
        lastSave_ = Clock::now();
        servedWithin_ = std::max(servedWithin_, kind.servedWithin);
        noteDevice();
        const std::string line = "step " + std::to_string(step_) + ": " + answer;
        std::cout << "[torture] " << line << std::endl;
        burstKinds_.push_back(kind.name);
        if (answer.find("done " + command) == std::string::npos) {
            ++tally.failedSaves;
            ADD_FAILURE() << "The editor's save failed while tandrel-serve ran, at " << line
                          << "\n  " << replay();
        }
        return line;
    }

    void noteDevice() {
        struct stat status {};
        if (onTmpfs_ && ::stat(disk_.c_str(), &status) == 0) {
            devices_.insert(status.st_dev);
        }
    }

    // What tandrel-cli writes for a private copy of the library, as SQLite recovers the copy;
    // or why there is none.
    std::variant<json, std::string> expectedSnapshot() {
        const fs::path folder = scratch_ / "check";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path copy = folder / library_.filename();
        std::error_code error;
        // The folder the library's path leads to (through a link re-pointed, maybe).
        const fs::path source = fs::canonical(library_, error);
        if (error) {
            return "the library's path leads nowhere: " + error.message();
        }
        fs::copy(source, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                 error);
        if (error) {
            return "the library could not be copied: " + error.message();
        }
        // SQLite's own reading of each database: a hot journal rolled back, a log recovered
        // (without its index, whatever index was copied with it) and folded into the file.
        for (const auto &entry : fs::recursive_directory_iterator(copy)) {
            if (entry.path().filename() == "CurrentVersion.fcpevent") {
                try {
                    sample::EditorSaves::openAndClose(entry.path());
                } catch (const std::exception &error) {
                    return std::string("SQLite cannot read the copy: ") + error.what();
                }
                // A private copy that nobody writes: nothing of a save about it, however new
                // (a file kept in whole chunks, longer than its header says, is read as it is).
                fs::last_write_time(entry.path(),
                                    fs::file_time_type::clock::now() - std::chrono::seconds(10));
            }
        }
        const testing::Finished cli = testing::runToEnd(
            TANDREL_CLI, {"snapshot", copy.string(), "Sample", "--preset", "Conform"},
            folder / "data");
        const std::optional<json> written = readJson(folder / "data/Tandrel/current.json");
        if (cli.status != 0 || !written) {
            return "tandrel-cli wrote no snapshot of the copy: " + cli.output;
        }
        return testing::comparableSnapshot(*written, copy);
    }

    // The snapshot of the library with "Day 1" at version `day1` and "Day 1/Selects" at
    // `selects` (from the saver's versions), as tandrel-cli writes it: a state the library was in
    // when a snapshot shows those versions.
    std::optional<json> snapshotOfVersions(int day1, int selects) {
        const auto key = std::pair(day1, selects);
        if (const auto known = states_.find(key); known != states_.end()) {
            return known->second;
        }
        const fs::path folder =
            scratch_ / "states" / (std::to_string(day1) + "-" + std::to_string(selects));
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path versions = scratch_ / "versions";
        const fs::path copy = folder / library_.filename();
        fs::copy(versions / std::to_string(day1) / library_.filename(), copy,
                 fs::copy_options::recursive);
        const fs::path selectsFile = "Day 1/Selects/CurrentVersion.fcpevent";
        fs::copy_file(versions / std::to_string(selects) / library_.filename() / selectsFile,
                      copy / selectsFile, fs::copy_options::overwrite_existing);
        const testing::Finished cli = testing::runToEnd(
            TANDREL_CLI, {"snapshot", copy.string(), "Sample", "--preset", "Conform"},
            folder / "data");
        const std::optional<json> written = readJson(folder / "data/Tandrel/current.json");
        std::optional<json> state;
        if (cli.status == 0 && written) {
            state = testing::comparableSnapshot(*written, copy);
        }
        states_[key] = state;
        return state;
    }

    // Whether a snapshot (as `comparable` makes it) is one of a state the library was in: the
    // versions its names show, each event's as the saver wrote it.
    bool wasAState(const json &shown) {
        static const std::regex take(R"(^(Arrival|Memory 2)( \(take (\d)\))?$)");
        std::optional<int> day1;
        std::optional<int> selects;
        for (const json &entry : shown.value("entries", json::array())) {
            const std::string name =
                entry.value("metadata", json::object()).value("sourceClipName", "");
            std::smatch match;
            if (std::regex_match(name, match, take)) {
                (match[1] == "Arrival" ? day1 : selects) =
                    match[3].matched ? std::stoi(match[3].str()) : 0;
            }
        }
        if (!day1 || !selects) {
            return false;
        }
        const std::optional<json> state = snapshotOfVersions(*day1, *selects);
        return state && *state == shown;
    }

    // Once the last save must be served: the served snapshot against the copy's (looked at
    // again while it is a state the library was in, until it is the copy's or a few seconds
    // passed), and what tandrel-serve holds of the library.
    void check(const std::vector<std::string> &steps) {
        pause(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   lastSave_ + servedWithin_ - Clock::now())
                                   .count()));
        ++checks_;
        serveSaid_ += serve_->linesSoFar();
        Faults faults;
        const size_t limited = serveSaid_.find("limit of inotify instances is reached");
        if (serveWithoutInstance_ && limited == std::string::npos) {
            faults.watching = "tandrel-serve never said that its inotify instances were used up";
        } else if (heardAgainDue_ && limited != std::string::npos &&
                   serveSaid_.find("every change is heard again", limited) == std::string::npos) {
            faults.watching = "tandrel-serve never said that every change is heard again once "
                              "the inotify instances were given back";
        }
        heardAgainDue_ = false;
        serveWithoutInstance_ = false;
        std::variant<json, std::string> expected = expectedSnapshot();
        // SQLite's own reader refuses a damaged database: the last snapshot served stays (a
        // state the library was in before, the last one the host read, which may be one of a
        // save before the damage or not), and tandrel-serve says why.
        const bool refused = std::holds_alternative<std::string>(expected) && damaged_;
        if (refused) {
            const std::string database =
                (library_ / *damaged_ / "CurrentVersion.fcpevent").string();
            const auto said = [&] {
                return serveSaid_.find(database + " cannot be read") != std::string::npos ||
                       serveSaid_.find("malformed") != std::string::npos;
            };
            for (int look = 0; look < 30 && !said(); ++look) {
                pause(100);
            }
            if (!said()) {
                faults.snapshot = "tandrel-serve never said why " + database + " is not read";
            }
        }
        if (std::exchange(failedReadDue_, false)) {
            // The read that failed was said (and the reading it was of thrown away). The layer
            // under tandrel-serve's reads says when it made one fail: one that tandrel-serve
            // never came to is no fault of its, and is called off.
            const auto said = [&] {
                serveSaid_ += serve_->linesSoFar();
                return serveSaid_.find("Input/output error") != std::string::npos;
            };
            for (int look = 0; look < 30 && !said(); ++look) {
                pause(100);
            }
            if (serveSaid_.find("failing reads: read") == std::string::npos) {
                sigval none{};
                ::sigqueue(serve_->pid(), SIGUSR2, none);
                ++unmadeFailures_;
                std::cout << "[torture] check " << checks_ << ": the read to fail was not made"
                          << std::endl;
            } else if (!said()) {
                faults.snapshot = "tandrel-serve never said that a read failed";
            }
        }
        const Clock::time_point firstLook = Clock::now();
        if (refused) {
            const std::optional<json> served = readJson(scratch_ / "data/Tandrel/current.json");
            if (!served) {
                faults.nothingServed = true;
                faults.snapshot = "tandrel-serve serves nothing for a damaged database";
            } else if (!wasAState(testing::comparableSnapshot(*served, library_))) {
                faults.snapshot = "served: " + described(*served) +
                                  ", a state the library never was in, for a damaged database";
            }
        } else if (const auto *failure = std::get_if<std::string>(&expected)) {
            faults.snapshot = "no snapshot to compare with: " + *failure;
        } else {
            const json &right = std::get<json>(expected);
            for (;;) {
                serveSaid_ += serve_->linesSoFar();
                const std::optional<json> served = readJson(scratch_ / "data/Tandrel/current.json");
                const std::optional<json> shown =
                    served ? std::optional(testing::comparableSnapshot(*served, library_))
                           : std::nullopt;
                if (shown == right) {
                    if (Clock::now() - firstLook > std::chrono::milliseconds(50)) {
                        faults.late = std::chrono::duration_cast<std::chrono::milliseconds>(
                            Clock::now() - firstLook);
                    }
                    break;
                }
                const bool late = Clock::now() - firstLook < lateBound;
                if (!shown) {
                    faults.nothingServed = true;
                    faults.snapshot = "tandrel-serve serves nothing; the copy's snapshot shows " +
                                      described(right);
                } else if (!wasAState(*shown)) {
                    faults.snapshot =
                        "served: " + described(*served) + ", a state the library never was in" +
                        "\n    the copy's: " + described(right) +
                        "\n    differences (copy's to served):" + differences(right, *shown);
                } else if (late) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    continue;
                } else {
                    faults.snapshot = "served: " + described(*served) + ", still after " +
                                      std::to_string(lateBound.count()) +
                                      " s more\n    the copy's: " + described(right);
                }
                break;
            }
        }
        // A reading may be under way just now: only what stays held through a few looks counts.
        // Below the library's disk: its copies a link led to are the library's too.
        std::vector<std::string> held = heldFiles(serve_->pid(), disk_, devices_);
        for (int look = 0; look < 4 && !held.empty(); ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::vector<std::string> again = heldFiles(serve_->pid(), disk_, devices_);
            std::vector<std::string> kept;
            std::set_intersection(held.begin(), held.end(), again.begin(), again.end(),
                                  std::back_inserter(kept));
            held = kept;
        }
        faults.held = held;
        record(steps, faults);
        serveSaid_.clear();
        burstKinds_.clear();
        servedWithin_ = {};
    }

    void record(const std::vector<std::string> &steps, const Faults &faults) {
        // A snapshot that was wrong and is now gone is a fault of its own.
        const bool newSnapshotFault =
            !faults.snapshot.empty() &&
            (lastFaults_.snapshot.empty() || faults.nothingServed != lastFaults_.nothingServed);
        // Files held that the check before did not find held, whatever their descriptors.
        const auto file = [](const std::string &held) {
            return held.substr(0, held.find(' ')) + held.substr(held.find(" of "));
        };
        std::set<std::string> heldBefore;
        for (const std::string &held : lastFaults_.held) {
            heldBefore.insert(file(held));
        }
        std::vector<std::string> newlyHeld;
        for (const std::string &held : faults.held) {
            if (!heldBefore.contains(file(held))) {
                newlyHeld.push_back(held);
            }
        }
        const bool newHeldFault = !newlyHeld.empty();
        for (const std::string &kind : burstKinds_) {
            Tally &tally = tallies_[kind];
            ++(!faults.snapshot.empty()
                   ? (newSnapshotFault ? tally.snapshotWrong : tally.snapshotStillWrong)
               : faults.late ? tally.snapshotLate
                             : tally.snapshotRight);
            if (faults.late) {
                tally.latest = std::max(tally.latest, *faults.late);
            }
            tally.held += faults.held.empty() ? 0 : 1;
        }
        const std::string after = steps.empty()
                                      ? "at the start"
                                      : "after steps " + std::to_string(step_ - steps.size() + 1) +
                                            "-" + std::to_string(step_);
        std::string verdict = faults.any() ? ""
                              : faults.late
                                  ? "ok, " + std::to_string(faults.late->count()) + " ms late"
                                  : "ok";
        if (!faults.snapshot.empty()) {
            verdict += newSnapshotFault ? "SNAPSHOT WRONG" : "snapshot still wrong";
            verdict += " (" + faults.snapshot.substr(0, faults.snapshot.find('\n')) + ")";
        }
        if (!faults.held.empty()) {
            verdict += std::string(verdict.empty() ? "" : "; ") +
                       (newHeldFault ? "FILES HELD" : "files still held") + " (" +
                       std::to_string(faults.held.size()) + ")";
        }
        if (!faults.watching.empty()) {
            verdict += std::string(verdict.empty() ? "" : "; ") + "NOT HEARD WHOLE AGAIN";
        }
        std::cout << "[torture] check " << checks_ << " " << after << ": " << verdict << std::endl;
        if (newSnapshotFault || newHeldFault || !faults.watching.empty()) {
            std::string message = "Check " + std::to_string(checks_) + ", " + after + ", " +
                                  std::to_string(servedWithin_.count()) +
                                  " ms after the last save:";
            for (const std::string &step : steps) {
                message += "\n  " + step;
            }
            if (newSnapshotFault) {
                message += "\n  the served snapshot is not the copy's:\n    " + faults.snapshot;
            }
            if (!faults.watching.empty()) {
                message += "\n  " + faults.watching;
            }
            if (newHeldFault) {
                message += "\n  tandrel-serve holds files of the library between readings";
                message += newlyHeld.size() < faults.held.size() ? " (new ones only):" : ":";
                for (const std::string &file : newlyHeld) {
                    message += "\n    " + file;
                }
            }
            message += "\n  tandrel-serve said meanwhile:\n" + indented(serveSaid_);
            ADD_FAILURE() << message << "\n  " << replay();
        }
        lastFaults_ = faults;
    }

    static std::string indented(const std::string &lines) {
        std::string text;
        std::istringstream in(lines);
        int count = 0;
        for (std::string line; std::getline(in, line) && ++count <= 30;) {
            text += "    " + line.substr(0, 300) + "\n";
        }
        return text.empty() ? "    (nothing)\n" : text;
    }

    std::string replay() const {
        return "(seed " + std::to_string(seed_) +
               ": TANDREL_TORTURE_SEED=" + std::to_string(seed_) + " replays it)";
    }

    void report() const {
        std::ostringstream table;
        table << "[torture] " << step_ << " saves, " << checks_ << " checks, seed " << seed_
              << (onTmpfs_ ? ", on a tmpfs" : "") << ", " << unmadeFailures_
              << " reads to fail not made\n";
        table << "[torture] after a kind:       saves  failed | snapshot: right  late (latest ms)  "
                 "wrong  still wrong | files held\n";
        for (const Kind &kind : allKinds) {
            const auto found = tallies_.find(kind.name);
            if (found == tallies_.end()) {
                continue;
            }
            const Tally &tally = found->second;
            char row[200];
            std::snprintf(row, sizeof row,
                          "[torture] %-18s %6d  %6d | %15d  %4d (%6lld)  %5d  %11d | %10d\n",
                          kind.name.c_str(), tally.saves, tally.failedSaves, tally.snapshotRight,
                          tally.snapshotLate, static_cast<long long>(tally.latest.count()),
                          tally.snapshotWrong, tally.snapshotStillWrong, tally.held);
            table << row;
        }
        std::cout << table.str() << std::flush;
    }

    ScratchFolder scratch_;
    std::optional<testing::PrivateTmpfs> tmpfs_;
    fs::path disk_;
    fs::path library_;
    bool onTmpfs_ = false;
    std::set<dev_t> devices_;
    std::unique_ptr<RunningProgram> saver_;
    std::unique_ptr<RunningProgram> serve_;
    uint64_t seed_ = 0;
    std::mt19937_64 random_;
    std::map<std::string, int> lastVersion_;
    // The snapshots of the states the library may be in, by the versions of "Day 1" and
    // "Day 1/Selects" (none: tandrel-cli wrote none).
    std::map<std::pair<int, int>, std::optional<json>> states_;
    // The event damaged since the last check, and whether a read of tandrel-serve's was made
    // to fail since.
    std::optional<std::string> damaged_;
    bool failedReadDue_ = false;
    // Reads to fail that tandrel-serve did not come to before the check.
    int unmadeFailures_ = 0;
    std::map<std::string, Tally> tallies_;
    std::vector<std::string> burstKinds_;
    Faults lastFaults_;
    std::string serveSaid_;
    Clock::time_point lastSave_ = Clock::now();
    // How long after the last save of a burst it must be served: the most its kinds allow.
    std::chrono::milliseconds servedWithin_{1000};
    bool namespaced_ = false;
    // The inotify instances were given back since the last check: tandrel-serve must say that
    // it hears every change again, if it said that they were used up.
    bool heardAgainDue_ = false;
    // The holder took tandrel-serve's own instance since the last check: tandrel-serve must
    // have said that they were used up.
    bool serveWithoutInstance_ = false;
    int step_ = 0;
    int checks_ = 0;
};

TEST(SaveTorture, EverySaveIsServedAsSQLiteReadsItAndNoFileOfTheLibraryIsHeldBetweenReadings) {
    SaveTorture torture;
    if (::testing::Test::HasFailure()) {
        return;
    }
    torture.run();
}

} // namespace
} // namespace tandrel
