// library-saver: an editor in a process of its own, which saves a library in every way a
// library gets saved, for the tests that torture a reader of libraries. `help` below says how
// it is driven, one command a line on standard input.

#include "core/support/FileAccess.h"
#include "core/support/Numeric.h"
#include "samples/EditorSaves.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "support/StandardOutput.h"
#include "support/ToolCommandLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Builds four versions of a sample library in a scratch folder, then saves the given library in
// one of many styles per command read from standard input, for tests of a library reader. Versions
// writes the plain versions, their row differences per event, padded copies, log-only backups and
// tar archives, and it must be complete before Saver is made, since Saver keeps a reference to it.
// Saver keeps one SQLite connection per event across the log kinds and closes and reopens a
// database before any other kind. The kill kinds run this same binary again with
// "--die-in-transaction" as a child writer that says "holding" and is then sent SIGKILL. Two more
// entry points make a user namespace and hold its inotify instances.
extern char **environ;

namespace {

namespace fs = std::filesystem;

constexpr const char *help =
    "usage: library-saver LIBRARY SCRATCH [--mount DIR]\n"
    "       library-saver --help | --version\n"
    "An editor in a process of its own, which saves a library in every way a library gets saved,\n"
    "for the tests that torture a reader of libraries.\n"
    "LIBRARY is the sample library (\"Sample.fcpbundle\", as make-sample-library writes it). The\n"
    "saver first writes versions of it into SCRATCH, which tell apart by names in three events:\n"
    "version N (0 to 3; 0 is the sample itself) calls the \"Sample\" timeline's clip\n"
    "\"Arrival\" (in \"Day 1\"), the compound clip's \"Memory 2\" (in \"Day 1/Selects\") and the\n"
    "\"Interviews\" clip \"Interview A\" (in \"Shoot Days/Day 2\") \"... (take N)\". It says\n"
    "\"ready\", then reads one command a line from standard input and answers each with one\n"
    "line, \"done COMMAND[; what it left]\" or \"failed COMMAND: why\":\n"
    "  KIND V EVENT   saves event folder EVENT (\"Day 1\", \"Day 1/Selects\" or\n"
    "                 \"Shoot Days/Day 2\") of the library as version V, by KIND:\n"
    "    rename          a copy of V's database renamed over it\n"
    "    journal         a commit through a rollback journal\n"
    "    wal             a commit into the write-ahead log of a connection kept open\n"
    "    wal-late        the same, the log's index counting it only 0.2 s after its frames\n"
    "    spill-rollback  on the kept connection, a transaction to V that outgrows the page cache\n"
    "                    (its pages go into the log) and is rolled back\n"
    "    kill-wal        a writer of its own, killed (SIGKILL) in a transaction to V whose pages\n"
    "                    went into the log\n"
    "    kill-unindexed  a writer of its own, killed after its commit of V is in the log but\n"
    "                    before the log's index counts it\n"
    "    kill-journal    a writer of its own in rollback-journal mode, killed in a transaction to\n"
    "                    V whose pages went into the database: a hot journal stays\n"
    "    kill-journal-other  the same, the hot journal then another user's (nobody's), 0600,\n"
    "                    as a writer of another account leaves it (root only)\n"
    "    chunked         a commit on a connection that keeps the file in whole chunks of 1 MiB\n"
    "    rewrite         the file emptied and written anew in pieces, as cp does\n"
    "    grow            V's database with 1 MiB of padding written over it from its start\n"
    "    shrink          V's database without padding written over it from its start, the rest\n"
    "                    cut off last\n"
    "    damage          a copy of V's database with its second page damaged (written over with\n"
    "                    0xFF) renamed over it: a database SQLite's reader refuses\n"
    "    kill-super      a writer of its own in rollback-journal mode, killed as its commit of V\n"
    "                    over the database and another beside it (\"scratch.sqlite\") ends:\n"
    "                    hot journals, and the super-journal that says the commit did not end\n"
    "    log-history     another history of the log's round copied over the database and its log\n"
    "                    in place (as cp, rsync --inplace or tar x on ext4 bring back a copy\n"
    "                    of the library that went its own way): the log made anew and committed\n"
    "                    to, its copy committed V twice, the database committed another version\n"
    "                    meanwhile, then the copy brought back\n"
    "    exchange        the database and its log exchanged with V's and its log, as a pair, back\n"
    "                    and forth (renameat2 RENAME_EXCHANGE) five times over half a second,\n"
    "                    ending on V\n"
    "  KIND V         saves the whole library as version V (Vp: its databases padded as for\n"
    "                 grow):\n"
    "    rsync           rsync -a of V's library over it\n"
    "    rsync-inplace   the same with --inplace\n"
    "    tar             tar x of an archive of V's library over it\n"
    "    wal-backup      rsync -a --delete of a backup of V taken while V's last commits were in\n"
    "                    the log: the log without its index\n"
    "    repoint         a copy of V's library made beside it (in \".copies\" of its folder) and\n"
    "                    the library's path, a link, re-pointed to it (ln -sfn and mv -T, as\n"
    "                    backup tools swap one in); a library that is a folder is moved there\n"
    "                    first and a link put at its place. The copy the link led to before\n"
    "                    stays, older ones go\n"
    "  KIND V MS      takes the library away and brings V back MS milliseconds later:\n"
    "    remove-return   the library's folder removed (with the link to it, when it is\n"
    "                    reached through one), then copied back\n"
    "    remount         (root, --mount) the tmpfs at DIR holding the library unmounted lazily\n"
    "                    (umount -l), and a new one mounted with V's library in it\n"
    "    remount-ramfs   the same with a ramfs, whose file times tick every few milliseconds:\n"
    "                    the saves after it are on it, until a remount\n"
    "  quit           closes the kept connections and ends.\n"
    "The writer keeps one connection per database for the log kinds. Every other kind first\n"
    "closes what it touches and opens it once more, as an editor that quits and starts again:\n"
    "SQLite then rolls back a hot journal and checkpoints the log, so that no file left by a save\n"
    "that went wrong is taken for part of the next one. What is left beside a database once it\n"
    "is closed (a log, its index, a journal) is said after \"done\".\n"
    "SCRATCH is made (the user's alone) when missing; one that holds something, or that\n"
    "another user owns or may write, is refused, and so is a LIBRARY that another user owns or\n"
    "may write, or that lies in such a folder (copies of it are made and removed beside it).\n"
    "Exit status: 0 after \"quit\" or the end of the input, 1 failed (SCRATCH cannot be\n"
    "written), 2 a wrong command line (LIBRARY that is no sample library or refused, SCRATCH no\n"
    "folder or refused).\n"
    "For the save torture, two more uses:\n"
    "  library-saver --in-user-namespace PROGRAM [ARG...]   runs PROGRAM in a user namespace\n"
    "    of its own whose users are the system's (root only), so that a test may lower limits\n"
    "    of that namespace alone (inotify instances, say)\n"
    "  library-saver --hold-inotify-instances PID   in the user namespace of process PID (made\n"
    "    as above), lowers the namespace's limit of inotify instances to a few, takes every one\n"
    "    left (and each given back meanwhile), says \"holding N\", and gives them back and the\n"
    "    limit as it was when a line (or the end) comes on its standard input, saying \"given\n"
    "    back M\" (M those it held then)\n";

using tandrel::sample::EditorSaves;
using Rows = std::vector<EditorSaves::RowChange>;

// Versions are 0 to 3; carryOut reads a version from one character, so this count has to stay at
// ten or below.
constexpr int versionCount = 4;
// Event folders relative to the library; carryOut matches the rest of a command line against these
// exactly, spaces included.
const std::array<std::string, 3> events = {"Day 1", "Day 1/Selects", "Shoot Days/Day 2"};
// Each event's database; the files "-wal", "-shm" and "-journal" beside it are this name with a
// suffix.
constexpr const char *databaseName = "CurrentVersion.fcpevent";
// 1 MiB, the chunk size given to commitInChunks for the "chunked" kind.
constexpr int chunkSize = 1 << 20;
// The other user whose hot journal is left: nobody.
constexpr uid_t otherUser = 65534;

// "Arrival" as version `version` calls it.
std::string taken(const std::string &name, int version) {
    // taken("Arrival", 2) gives "Arrival (take 2)"; version 0 keeps the names, so version 0 is the
    // standard sample unchanged.
    return version == 0 ? name : name + " (take " + std::to_string(version) + ")";
}

// Starts from the standard sample and renames only spine clips whose (timeline, clip) name pair is
// in the map, in any event that holds such a timeline.
tandrel::sample::LibraryDescription describedVersion(int version) {
    tandrel::sample::LibraryDescription library = tandrel::sample::standardSampleLibrary();
    const std::map<std::pair<std::string, std::string>, std::string> renamed = {
        {{"Sample", "Arrival"}, taken("Arrival", version)},
        {{"Flashback", "Memory 2"}, taken("Memory 2", version)},
        {{"Interviews", "Interview A"}, taken("Interview A", version)},
    };
    for (auto &event : library.events) {
        for (auto &timeline : event.timelines) {
            for (auto &clip : timeline.spine) {
                // The key is the pair, so a clip named "Arrival" in a timeline other than "Sample"
                // keeps its name.
                const auto found = renamed.find({timeline.name, clip.name});
                if (found != renamed.end()) {
                    clip.name = found->second;
                }
            }
        }
    }
    return library;
}

// A program started with its standard output and error into a pipe of ours.
struct Started {
    // -1 until posix_spawnp fills it in; waited() and killInTransaction's kill use it.
    pid_t pid = -1;
    // Read end of the pipe; the child's stdout and stderr both go into its write end.
    int output = -1;

    // argv points into the strings of `words`, which outlive the spawn because it happens inside
    // this constructor; posix_spawnp looks the first word up on PATH unless it holds a slash.
    explicit Started(const std::vector<std::string> &words) {
        std::vector<char *> argv;
        for (const std::string &word : words) {
            argv.push_back(const_cast<char *>(word.c_str()));
        }
        argv.push_back(nullptr);
        int out[2];
        // O_CLOEXEC keeps the read end out of the child; the dup2 onto fds 1 and 2 gives the child
        // copies without that flag.
        if (::pipe2(out, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        output = out[0];
        // A throwing constructor runs no destructor, so the read end is closed here by hand.
        if (spawned != 0) {
            ::close(output);
            throw std::runtime_error(words[0] + " did not start");
        }
    }
    // Closes the pipe but never reaps the child; callers call waited() for that.
    ~Started() { ::close(output); }
    Started(const Started &) = delete;
    Started &operator=(const Started &) = delete;

    // What it says, up to its end or (when `untilLine`) its first line's end.
    std::string said(bool untilLine = false) const {
        // Stops at end of file or a read error; with untilLine it stops once any newline has
        // arrived, so the text may run past the first line.
        std::string text;
        char buffer[4096];
        for (ssize_t count; !(untilLine && text.find('\n') != std::string::npos) &&
                            (count = ::read(output, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<size_t>(count));
        }
        return text;
    }
    // Its exit status, or -1 when a signal ended it.
    int waited() const {
        // Blocks until the child ends; an exit through a signal, as after killInTransaction's
        // SIGKILL, gives -1.
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Runs a program to its end; throws with what it said when it fails.
void run(const std::vector<std::string> &words) {
    const Started program(words);
    // All output is read before waiting, so a child that fills the pipe cannot stall while we wait
    // on it.
    const std::string said = program.said();
    if (program.waited() != 0) {
        // For example "rsync failed: " followed by rsync's own messages; a silent failure gives
        // just "rsync failed".
        throw std::runtime_error(words[0] + " failed" + (said.empty() ? "" : ": " + said));
    }
}

// The frames of a write-ahead log past its last commit frame: those of the log's present
// generation (the salts of its header) that no commit frame follows.
int framesPastLastCommit(const fs::path &log) {
    // A missing or short log has no 32-byte header, and the function returns 0 for it.
    std::ifstream in(log, std::ios::binary);
    unsigned char header[32];
    if (!in.read(reinterpret_cast<char *>(header), sizeof header)) {
        return 0;
    }
    // Log headers are big-endian 32-bit words, as SQLite's write-ahead log format stores them.
    const auto word = [](const unsigned char *bytes) {
        return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
               uint32_t{bytes[3]};
    };
    // Header offset 8 holds the page size; each frame is a 24-byte header followed by one page of
    // that size.
    const uint32_t pageSize = word(header + 8);
    int past = 0;
    std::vector<char> page(pageSize);
    for (unsigned char frame[24]; in.read(reinterpret_cast<char *>(frame), sizeof frame) &&
                                  in.read(page.data(), pageSize);) {
        // Frame salts at offset 8 must equal the header's salts at offset 16; the first mismatch
        // marks frames left from an earlier generation of the log, and counting stops there.
        if (std::memcmp(frame + 8, header + 16, 8) != 0) {
            break;
        }
        // A nonzero word at offset 4 marks a commit frame and resets the count; frames C, n, n end
        // with 2.
        past = word(frame + 4) != 0 ? 0 : past + 1;
    }
    return past;
}

// Where version V of the library is written in the scratch folder; FORM "" (plain), "p" (padded)
// or "-log" (the backup whose last commits are in the log).
fs::path versionLibrary(const fs::path &folder, int version, const std::string &form = "") {
    // versionLibrary(f, 2, "p") is f/"2p"/"Sample.fcpbundle".
    return folder / (std::to_string(version) + form) / "Sample.fcpbundle";
}

// The rows of the event's database that differ between any two versions, with version V's
// blobs: their commit turns any version into V.
Rows rowsOf(const fs::path &folder, const std::string &event, int version) {
    // Keyed by row id, so each row appears once and rows come out in ascending order; a later
    // comparison only replaces the blob with the same version's blob.
    std::map<int64_t, tandrel::Bytes> changed;
    // For version 2 this compares 0, 1, 2 (no change) and 3 against 2. A row that any version
    // changes gets version 2's blob, so committing the set turns any version into 2. All four
    // versions must already be written.
    for (int from = 0; from < versionCount; ++from) {
        for (auto &change :
             EditorSaves::changedRows(versionLibrary(folder, from) / event / databaseName,
                                      versionLibrary(folder, version) / event / databaseName)) {
            changed[change.row] = std::move(change.blob);
        }
    }
    Rows rows;
    for (auto &[row, blob] : changed) {
        rows.push_back({row, std::move(blob)});
    }
    return rows;
}

// The versions the saver writes from, in the scratch folder.
struct Versions {
    // The scratch folder: N, Np, N-log folders and the N.tar and Np.tar archives live in it.
    fs::path folder;
    // Event name to the rows per version that rowsOf returns; both Saver and the child writer
    // commit these.
    std::map<std::string, std::array<Rows, versionCount>> rows;

    // Version V's library: plain, padded, or the backup whose last commits are in the log.
    fs::path library(int version, const std::string &form = "") const {
        return versionLibrary(folder, version, form);
    }
    // archive(1, true) is folder/"1p.tar"; tar's -C in the constructor makes "Sample.fcpbundle"
    // the top entry.
    fs::path archive(int version, bool padded) const {
        return folder / (std::to_string(version) + (padded ? "p" : "") + ".tar");
    }

    // The steps run in order: every plain version first (rowsOf reads all four), then rows
    // (writeBackup reads them), then the padded and log forms, then file times, then the archives,
    // so the archives carry the set times.
    explicit Versions(fs::path scratch) : folder(std::move(scratch)) {
        for (int version = 0; version < versionCount; ++version) {
            tandrel::sample::SampleLibraryWriter::write(describedVersion(version),
                                                        folder / std::to_string(version));
        }
        for (const std::string &event : events) {
            for (int version = 0; version < versionCount; ++version) {
                rows[event][version] = rowsOf(folder, event, version);
            }
        }
        for (int version = 0; version < versionCount; ++version) {
            writePadded(version);
            writeBackup(version);
        }
        // Whole seconds apart, so that rsync's quick check never takes one version's file for
        // another's.
        const auto now = fs::file_time_type::clock::now();
        // The scratch folder held nothing but these versions, so only the databases of the version
        // folders match here.
        for (const auto &entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().filename() == databaseName) {
                // The first path component, like "2", "2p" or "2-log"; stoi reads its leading
                // digits. Version 0 gets now minus 100 s, 3 gets now minus 70 s, and every form of
                // a version shares its time.
                const std::string top = entry.path().lexically_relative(folder).begin()->string();
                fs::last_write_time(entry.path(),
                                    now - std::chrono::seconds(100 - 10 * std::stoi(top)));
            }
        }
        for (int version = 0; version < versionCount; ++version) {
            for (const bool padded : {false, true}) {
                // One plain and one padded archive per version, built from the parent folder, so
                // extracting into a folder yields a "Sample.fcpbundle" inside it.
                run({"tar", "-c", "-f", archive(version, padded).string(), "-C",
                     library(version, padded ? "p" : "").parent_path().string(),
                     "Sample.fcpbundle"});
            }
        }
    }

    void writePadded(int version) const {
        // Copies the whole version folder, then pads each of its three event databases, passing 1
        // << 20 to EditorSaves::pad.
        fs::copy(library(version).parent_path(), library(version, "p").parent_path(),
                 fs::copy_options::recursive);
        for (const std::string &event : events) {
            EditorSaves::pad(library(version, "p") / event / databaseName, 1 << 20);
        }
    }

    // The version before V, with V's rows committed into a log that is never checkpointed;
    // the log's index is left out, as a copy or a backup without it leaves it.
    void writeBackup(int version) const {
        // The version just before, wrapping around: version 0 is built from 3 and version 2 from
        // 1.
        const int before = (version + versionCount - 1) % versionCount;
        fs::copy(library(before).parent_path(), library(version, "-log").parent_path(),
                 fs::copy_options::recursive);
        for (const std::string &event : events) {
            const fs::path database = library(version, "-log") / event / databaseName;
            EditorSaves::commitIntoTheLogOnly(database, rows.at(event)[version]);
            // The "-shm" index goes, but the "-wal" log with V's commits stays.
            fs::remove(database.string() + "-shm");
        }
    }
};

class Saver {
public:
    // The library's path is made absolute, without a trailing "/" (as completion gives it): the
    // links put at its place lead to its copies from wherever the command line was given.
    Saver(const fs::path &library, const Versions &versions, std::optional<fs::path> mount)
        : library_(fs::absolute(library).lexically_normal()), versions_(versions),
          mount_(std::move(mount)) {
        // lexically_normal keeps a trailing slash as an empty filename: "/x/Sample.fcpbundle/"
        // becomes "/x/Sample.fcpbundle" here, so that parent_path() and filename() name the
        // library itself.
        if (!library_.has_filename()) {
            library_ = library_.parent_path();
        }
    }

    // Carries out one command line; answers what the save left, for its answer to say.
    std::string carryOut(const std::string &line) {
        // "wal 2 Day 1/Selects" gives kind "wal", version "2" and rest "Day 1/Selects"; getline
        // after ws keeps the spaces inside the event name.
        std::istringstream words(line);
        std::string kind;
        std::string version;
        words >> kind >> version;
        std::string rest;
        std::getline(words >> std::ws, rest);
        // Only the first character is read as the number, and an optional 'p' after it asks for
        // padding: "2p" is version 2 padded. An empty version or a letter falls outside 0 to 3 and
        // is refused.
        const int number = version.empty() ? -1 : version[0] - '0';
        if (number < 0 || number >= versionCount) {
            throw std::runtime_error("no version " + version);
        }
        const bool padded = version.size() > 1 && version[1] == 'p';
        // Notes are per command; the answer gets them joined after "; ".
        notes_.clear();
        // An exact event name makes this an event save, where padding is not used; anything else
        // has to be a pause.
        if (events.end() != std::find(events.begin(), events.end(), rest)) {
            saveEvent(kind, number, rest);
            return notes_.empty() ? std::string() : "; " + notes_;
        }
        // No text means a pause of 0; "remount 1p 250" means padded version 1 after 250 ms.
        // parseDecimalInt64 gives nothing for text that is not a number.
        const std::optional<int64_t> pause =
            rest.empty() ? std::optional<int64_t>(0) : tandrel::parseDecimalInt64(rest);
        if (!pause || *pause < 0 || *pause > 600'000) {
            throw std::runtime_error("no event " + tandrel::tools::quotedWord(rest) +
                                     " (the events are \"" + events[0] + "\", \"" + events[1] +
                                     "\" and \"" + events[2] +
                                     "\"), nor a pause of 0 to 600000 milliseconds");
        }
        // Checked above to be 0 to 600000, so the cast to int cannot overflow.
        saveLibrary(kind, number, padded, static_cast<int>(*pause));
        return notes_.empty() ? std::string() : "; " + notes_;
    }

private:
    // The event's database inside the saved library, not inside a version.
    fs::path database(const std::string &event) const { return library_ / event / databaseName; }

    // Drops all three kept connections and reopens each database, so a whole-library save never
    // replaces files under an open connection.
    void closeAll() {
        for (const std::string &event : events) {
            reopen(event);
        }
    }

    EditorSaves::LoggingWriter &kept(const std::string &event) {
        // Made on first use and kept across commands until reopen() erases it, so successive log
        // kinds share one open connection.
        auto &writer = kept_[event];
        if (!writer) {
            writer = std::make_unique<EditorSaves::LoggingWriter>(database(event));
        }
        return *writer;
    }

    // Closes the database's kept connection and opens it once more: a hot journal is rolled
    // back, the log checkpointed, and (when nothing else holds it) removed by the close.
    void reopen(const std::string &event) {
        // The kept connection is dropped first, so no connection of ours still holds the files
        // when openAndClose opens them.
        kept_.erase(event);
        if (fs::exists(database(event))) {
            EditorSaves::openAndClose(database(event));
            // The other database of a transaction over both, rolled back too: its super-journal
            // goes with it.
            const fs::path scratch = database(event).parent_path() / "scratch.sqlite";
            if (fs::exists(scratch)) {
                EditorSaves::openAndClose(scratch);
            }
            // Whatever remains now is reported, since nothing of ours has the database open any
            // more.
            noteLeftovers(event, "after its last close");
        }
    }

    // Reports each of the three suffix files that exists, with its size, for example "Day 1 has
    // -wal (N bytes), -journal (M bytes) after the writer was killed"; nothing is noted when none
    // exists.
    void noteLeftovers(const std::string &event, const std::string &when) {
        std::string left;
        for (const char *suffix : {"-wal", "-shm", "-journal"}) {
            const fs::path file = database(event).string() + suffix;
            std::error_code error;
            const auto size = fs::file_size(file, error);
            if (!error) {
                left += std::string(left.empty() ? "" : ", ") + suffix + " (" +
                        std::to_string(size) + " bytes)";
            }
        }
        if (!left.empty()) {
            note(event + " has " + left + " " + when);
        }
    }

    // Appends to notes_, separated by "; ", which carryOut returns after "; ".
    void note(const std::string &text) { notes_ += (notes_.empty() ? "" : "; ") + text; }

    const Rows &rows(const std::string &event, int version) const {
        // at() throws for an event not in the map; callers pass only names carryOut matched
        // against `events`.
        return versions_.rows.at(event)[version];
    }

    void saveEvent(const std::string &kind, int version, const std::string &event) {
        // `file` is the saved library's database; `plain` is version V's database in the scratch
        // folder.
        const fs::path file = database(event);
        const fs::path plain = versions_.library(version) / event / databaseName;
        // A 5 ms pause handed to the in-place copies with a 32 KiB piece size, so a reader can
        // meet the file half written; the argument is not used.
        const auto slowly = [](int64_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        // The first three kinds use the kept connection and skip reopen(), so their log and index
        // stay as the connection leaves them.
        if (kind == "wal") {
            kept(event).commit(rows(event, version));
        } else if (kind == "wal-late") {
            // The commit's frames go into the log now; the returned callable makes the index count
            // them, run 200 ms later.
            const auto indexed = kept(event).commitIndexedLate(rows(event, version));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            indexed();
        } else if (kind == "spill-rollback") {
            // Spilled pages stay in the log after the rollback; the note counts the frames past
            // its last commit frame.
            kept(event).spillAndRollBack(rows(event, version));
            note(std::to_string(framesPastLastCommit(file.string() + "-wal")) +
                 " frames past the log's last commit");
        } else {
            // Every other kind begins from a database closed and opened again, as an editor that
            // restarts would find it.
            reopen(event);
            if (kind == "rename") {
                EditorSaves::renameInto(file, plain);
            } else if (kind == "journal") {
                EditorSaves::commitThroughJournal(file, rows(event, version));
            } else if (kind == "chunked") {
                EditorSaves::commitInChunks(file, rows(event, version), chunkSize);
                note("file " + std::to_string(fs::file_size(file)) + " bytes, header " +
                     std::to_string(headerSize(file)));
            } else if (kind == "rewrite") {
                EditorSaves::rewriteInPlace(file, plain, slowly, 32 * 1024);
            } else if (kind == "grow") {
                EditorSaves::overwriteInPlace(
                    file, versions_.library(version, "p") / event / databaseName, slowly,
                    32 * 1024);
            } else if (kind == "shrink") {
                EditorSaves::overwriteInPlace(file, plain, slowly, 32 * 1024);
            } else if (kind == "kill-journal-other") {
                // Leaves a hot journal as "kill-journal" does, then gives it to uid and gid 65534
                // with mode 0600; chown to another user needs root and otherwise throws with
                // errno.
                killInTransaction("kill-journal", version, event);
                const std::string journal = file.string() + "-journal";
                if (::chown(journal.c_str(), otherUser, otherUser) != 0 ||
                    ::chmod(journal.c_str(), 0600) != 0) {
                    throw std::runtime_error("the journal cannot be another user's: " +
                                             std::string(std::strerror(errno)));
                }
                noteLeftovers(event, "after the writer was killed, the journal another user's");
            } else if (kind == "damage") {
                const fs::path damaged = versions_.folder / "damaged.fcpevent";
                // The damage is done on a scratch copy, so version V's own database stays intact.
                fs::copy_file(plain, damaged, fs::copy_options::overwrite_existing);
                {
                    std::fstream out(damaged, std::ios::in | std::ios::out | std::ios::binary);
                    // 4096 bytes of 0xFF from offset 4096: the second page when pages are 4096
                    // bytes. The stream is closed at the block's end, before the rename.
                    out.seekp(4096);
                    const std::string garbage(4096, '\xff');
                    out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
                }
                EditorSaves::renameInto(file, damaged);
                fs::remove(damaged);
            } else if (kind == "kill-super") {
                dieAtTheSuperJournal(version, event);
                noteLeftovers(event, "after the writer was killed");
            } else if (kind == "log-history") {
                // Needs the database in write-ahead log mode with a log beside it, which the
                // commits into the log give it.
                anotherHistory(version, event);
            } else if (kind == "exchange") {
                exchangeBackAndForth(version, event);
            } else if (kind == "kill-wal" || kind == "kill-unindexed" || kind == "kill-journal") {
                killInTransaction(kind, version, event);
                if (kind == "kill-wal") {
                    // Only the log kind reports frames; a journal writer's pages went into the
                    // database.
                    note(std::to_string(framesPastLastCommit(file.string() + "-wal")) +
                         " frames past the log's last commit");
                }
                noteLeftovers(event, "after the writer was killed");
            } else {
                throw std::runtime_error("no kind " + kind + " for an event");
            }
        }
    }

    // The page count of the database's header, in bytes.
    static int64_t headerSize(const fs::path &file) {
        // Reads SQLite's 100-byte header prefix; a missing or short file leaves zeros and gives 0.
        std::ifstream in(file, std::ios::binary);
        unsigned char header[32] = {};
        in.read(reinterpret_cast<char *>(header), sizeof header);
        // Big-endian page size at offset 16, where 1 means 65536; page count big-endian at offset
        // 28. A 4096-byte page size and 250 pages give 1,024,000.
        const int64_t pageSize = header[16] << 8 | header[17];
        const int64_t pages =
            int64_t{header[28]} << 24 | header[29] << 16 | header[30] << 8 | header[31];
        return (pageSize == 1 ? 65536 : pageSize) * pages;
    }

    // A writer of its own (this program) that commits V over the event's database and the
    // scratch database beside it and dies as the commit removes its super-journal.
    void dieAtTheSuperJournal(int version, const std::string &event) {
        // The second database of the commit; it is made here with table t, so the child's ATTACH
        // finds a database with a table.
        const fs::path scratch = database(event).parent_path() / "scratch.sqlite";
        sqlite3 *made = nullptr;
        if (sqlite3_open(scratch.c_str(), &made) != SQLITE_OK ||
            sqlite3_exec(made, "CREATE TABLE IF NOT EXISTS t(x)", nullptr, nullptr, nullptr) !=
                SQLITE_OK) {
            sqlite3_close(made);
            throw std::runtime_error("cannot make " + scratch.string());
        }
        sqlite3_close(made);
        // This same binary, as the writer of kind "kill-super"; dieInTransaction gets kind,
        // database, scratch folder, version and event in that order.
        const Started writer({"/proc/self/exe", "--die-in-transaction", "kill-super",
                              database(event).string(), versions_.folder.string(),
                              std::to_string(version), event});
        const std::string said = writer.said();
        // Success needs exit status 0 and a "-journal" left beside the event's database.
        if (writer.waited() != 0 || !fs::exists(database(event).string() + "-journal")) {
            throw std::runtime_error("the writer did not die at its super-journal: " + said);
        }
    }

    // The log begun anew and committed to; a copy of it committed V twice; the database
    // committed another version meanwhile (and read, for a while); then the copy copied over
    // the database and its log in place.
    void anotherHistory(int version, const std::string &event) {
        const fs::path file = database(event);
        // The version the database matches now; `other` is the next version round from V that is
        // not that one. V 1, last 2: other is 3. V 1, last 0: other is 2.
        const int last = lastVersionOf(event);
        const int other = (version + 1) % versionCount == last ? (version + 2) % versionCount
                                                               : (version + 1) % versionCount;
        // Commits the present version into the log, giving a database and log pair that history/
        // then copies.
        EditorSaves::commitIntoTheLogOnly(file, rows(event, last));
        const fs::path copy = versions_.folder / "history";
        fs::remove_all(copy);
        fs::create_directories(copy);
        for (const char *suffix : {"", "-wal"}) {
            fs::copy_file(file.string() + suffix, copy / (databaseName + std::string(suffix)));
        }
        // The live pair moves on to `other` while the copy is still at `last`.
        EditorSaves::commitIntoTheLogOnly(file, rows(event, other));
        // A pause of 300 ms, so a reader can read the live history before the copy comes back.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const fs::path copied = copy / databaseName;
        EditorSaves::commitIntoTheLogOnly(copied, rows(event, version));
        EditorSaves::commitIntoTheLogOnly(copied, rows(event, version));
        // The live index goes first, so no "-shm" built for the live history stays beside the log
        // copied in.
        fs::remove(file.string() + "-shm");
        for (const char *suffix : {"", "-wal"}) {
            // In one write, the file keeping its inode.
            EditorSaves::rewriteInPlace(file.string() + suffix, copied.string() + suffix, {},
                                        std::numeric_limits<size_t>::max());
        }
        note("the log's round " + std::to_string(framesPastLastCommit(file.string() + "-wal")) +
             " frames past its last commit, the database's other history (" +
             std::to_string(other) + ") left");
    }

    // The database and its log (given one, committed to) exchanged as a pair with V's and its
    // log, five times, some milliseconds apart, ending on V's; the pair put aside goes.
    void exchangeBackAndForth(int version, const std::string &event) {
        const fs::path file = database(event);
        // Gives the live database a log with the present version committed into it, so there is a
        // "-wal" to exchange.
        EditorSaves::commitIntoTheLogOnly(file, rows(event, lastVersionOf(event)));
        const fs::path aside = file.string() + ".other";
        fs::copy_file(versions_.library(version) / event / databaseName, aside,
                      fs::copy_options::overwrite_existing);
        // V's database beside the live one, with V's rows committed into its own log, so both
        // pairs have a database and a log.
        EditorSaves::commitIntoTheLogOnly(aside, rows(event, version));
        fs::remove(aside.string() + "-shm");
        fs::remove(file.string() + "-shm");
        // Five exchanges, an odd number, end with V's pair at the library's paths; the pauses are
        // 10, 30, 50, 10 and 30 ms. RENAME_EXCHANGE needs both paths to exist.
        for (int time = 0; time < 5; ++time) {
            for (const char *suffix : {"", "-wal"}) {
                if (::renameat2(AT_FDCWD, (file.string() + suffix).c_str(), AT_FDCWD,
                                (aside.string() + suffix).c_str(), RENAME_EXCHANGE) != 0) {
                    throw std::runtime_error(std::string("cannot exchange the pair: ") +
                                             std::strerror(errno));
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10 + 20 * (time % 3)));
        }
        // After the last exchange, ".other" holds the pair the library had before; it goes.
        fs::remove(aside);
        fs::remove(aside.string() + "-wal");
    }

    // The version the event's database was last saved as, by the rows that tell versions
    // apart; 0 when none matches.
    int lastVersionOf(const std::string &event) const {
        // The first version whose rows match; 0 both when version 0 matches and when nothing does.
        for (int version = 0; version < versionCount; ++version) {
            if (EditorSaves::changedRows(database(event),
                                         versions_.library(version) / event / databaseName)
                    .empty()) {
                return version;
            }
        }
        return 0;
    }

    // Runs this program as a writer of its own that says "holding" once its transaction is
    // where it should die, and kills it there.
    void killInTransaction(const std::string &kind, int version, const std::string &event) {
        // This binary again, as a separate process with its own connection, so killing it leaves
        // the files as a writer killed mid-transaction leaves them.
        const Started writer({"/proc/self/exe", "--die-in-transaction", kind,
                              database(event).string(), versions_.folder.string(),
                              std::to_string(version), event});
        // Reads only up to the first line, so the kill follows right after "holding"; a child that
        // ends without a line gives whatever it said before end of file.
        const std::string said = writer.said(true);
        ::kill(writer.pid, SIGKILL);
        writer.waited();
        if (!said.starts_with("holding")) {
            throw std::runtime_error("the writer to kill ended by itself: " + said);
        }
    }

    void saveLibrary(const std::string &kind, int version, bool padded, int pause) {
        // closeAll drops the kept connections, so whole-library saves replace files no connection
        // of ours holds open.
        closeAll();
        const std::string form = padded ? "p" : "";
        // The trailing "/" makes rsync copy the folder's contents into library_/ rather than make
        // a folder inside it.
        const std::string source = versions_.library(version, form).string() + "/";
        const auto away = [&] { std::this_thread::sleep_for(std::chrono::milliseconds(pause)); };
        if (kind == "rsync") {
            run({"rsync", "-a", source, library_.string() + "/"});
        } else if (kind == "rsync-inplace") {
            run({"rsync", "-a", "--inplace", source, library_.string() + "/"});
        } else if (kind == "tar") {
            // Extracts "Sample.fcpbundle" into the library's parent folder, over what is there.
            run({"tar", "-x", "-f", versions_.archive(version, padded).string(), "-C",
                 library_.parent_path().string()});
        } else if (kind == "wal-backup") {
            // --delete also removes files absent from the backup, such as a live "-shm", so the
            // log stays without its index.
            run({"rsync", "-a", "--delete", versions_.library(version, "-log").string() + "/",
                 library_.string() + "/"});
        } else if (kind == "repoint") {
            repoint(versions_.library(version, form));
        } else if (kind == "remove-return") {
            // A library that is a link goes with the folder it leads to.
            if (fs::is_symlink(library_)) {
                // canonical follows the link to the folder it leads to, which is removed before
                // the link itself.
                fs::remove_all(fs::canonical(library_));
            }
            fs::remove_all(library_);
            away();
            fs::copy(versions_.library(version, form), library_, fs::copy_options::recursive);
        } else if (kind == "remount" || kind == "remount-ramfs") {
            if (!mount_) {
                throw std::runtime_error(kind + " needs --mount");
            }
            // MNT_DETACH detaches at once; files still open keep the old filesystem until closed.
            if (::umount2(mount_->c_str(), MNT_DETACH) != 0) {
                throw std::runtime_error("umount -l " + mount_->string() + ": " +
                                         std::strerror(errno));
            }
            away();
            const bool ramfs = kind == "remount-ramfs";
            // Mount flags 0; tmpfs is capped at 64 MiB, and ramfs takes no size. The copy that
            // follows assumes the library's path lies under DIR.
            if (::mount("tandrel-library", mount_->c_str(), ramfs ? "ramfs" : "tmpfs", 0,
                        ramfs ? "mode=0755" : "size=64m,mode=0755") != 0) {
                throw std::runtime_error("mount " + mount_->string() + ": " + std::strerror(errno));
            }
            fs::copy(versions_.library(version, form), library_, fs::copy_options::recursive);
        } else {
            throw std::runtime_error("no kind " + kind + " for a library");
        }
    }

    // Makes a copy of `source` beside the library and re-points the library's link to it.
    void repoint(const fs::path &source) {
        // ".copies" beside the library holds numbered folders, each with a library inside under
        // the library's own name.
        const fs::path copies = library_.parent_path() / ".copies";
        // Numbered past the copies an earlier run left (the link may lead to one of them), and
        // only their owner's to change, whatever the umask.
        const auto nextCopy = [&] {
            // symlink_status counts a dangling link as taken, so a number is never reused while
            // any entry holds it.
            fs::path folder;
            do {
                folder = copies / std::to_string(++copies_);
            } while (fs::exists(fs::symlink_status(folder)));
            tandrel::createFolders(folder, tandrel::FileAccess::standard);
            return folder / library_.filename();
        };
        // A library that is a plain folder is first moved into a copy slot and replaced by a link
        // to it, so the swap below always replaces a link.
        if (!fs::is_symlink(library_)) {
            // A folder renamed out of its place, and a link to it put there.
            const fs::path aside = nextCopy();
            fs::rename(library_, aside);
            fs::create_directory_symlink(aside, library_);
        }
        // Kept so that the cleanup below spares the copy readers may still have open through the
        // old link.
        const fs::path before = fs::read_symlink(library_);
        const fs::path fresh = nextCopy();
        fs::copy(source, fresh, fs::copy_options::recursive);
        fs::path link = library_;
        // The new link is made under a temporary name beside the library and renamed over it;
        // rename replaces the link itself, not the folder it leads to, as mv -T does.
        link.replace_filename(".link.new");
        fs::remove(link);
        fs::create_directory_symlink(fresh, link);
        fs::rename(link, library_);
        std::error_code ignored;
        // Comparison is by path, so `before` counts as kept only in the same absolute form the
        // links here are made with; errors are ignored, so a busy copy may stay.
        for (const auto &entry : fs::directory_iterator(copies, ignored)) {
            const fs::path copy = entry.path() / library_.filename();
            if (copy != before && copy != fresh) {
                fs::remove_all(entry.path(), ignored);
            }
        }
        note("the library a link to " + fresh.string());
    }

    // Absolute, with no trailing slash; see the constructor.
    fs::path library_;
    // A reference: the Versions object has to outlive this Saver, as it does in main.
    const Versions &versions_;
    // Last copy number used in this run; nextCopy steps past numbers earlier runs left.
    int copies_ = 0;
    std::optional<fs::path> mount_;
    // Event to kept connection; erased in reopen(), which closes the connection.
    std::map<std::string, std::unique_ptr<EditorSaves::LoggingWriter>> kept_;
    // Notes of the command being carried out, cleared by carryOut.
    std::string notes_;
};

// The writer that killInTransaction kills.
int dieInTransaction(char **argv) {
    // argv is the part after "--die-in-transaction": kind, database, scratch folder, version,
    // event.
    const std::string kind = argv[0];
    const fs::path database = argv[1];
    // Rows are worked out again from the scratch versions, since this is a separate process.
    const Rows rows = rowsOf(argv[2], argv[4], std::stoi(argv[3]));
    const auto holding = [] { tandrel::tools::printText("holding\n"); };
    if (kind == "kill-super") {
        const std::string scratch = (database.parent_path() / "scratch.sqlite").string();
        // The commit spans the event's database and scratch.sqlite in rollback-journal mode, which
        // gives SQLite a super-journal; "-mj" is handed to commitAndDieAt.
        EditorSaves::commitAndDieAt(database, "-mj", [&](sqlite3 *db) {
            if (sqlite3_exec(db,
                             ("PRAGMA journal_mode=DELETE; ATTACH '" + scratch +
                              "' AS scratch; PRAGMA scratch.journal_mode=DELETE; "
                              "CREATE TABLE IF NOT EXISTS scratch.t(x); BEGIN")
                                 .c_str(),
                             nullptr, nullptr, nullptr) != SQLITE_OK) {
                tandrel::tools::printLine(sqlite3_errmsg(db));
                ::_exit(4);
            }
            EditorSaves::applyRows(db, rows);
            sqlite3_exec(db, "INSERT INTO scratch.t VALUES (1); COMMIT", nullptr, nullptr, nullptr);
        });
    }
    // Commits with a late index and never calls the returned callable, so the commit stays in the
    // log unindexed until the kill.
    if (kind == "kill-unindexed") {
        EditorSaves::LoggingWriter writer(database);
        writer.commitIndexedLate(rows);
        holding();
        for (;;) {
            ::pause();
        }
    }
    // kill-wal and kill-journal (kill-journal-other arrives as kill-journal) spill a transaction
    // and call `holding` once it is in place.
    EditorSaves::spillAndHold(database,
                              kind == "kill-journal" ? EditorSaves::JournalMode::rollback
                                                     : EditorSaves::JournalMode::log,
                              rows, holding);
}

// Writes `text` into the file; false when it cannot.
bool writeTo(const std::string &file, const std::string &text) {
    // No O_CREAT: the file must exist already, as the /proc files written here do.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    // Only one write() is tried; a short write counts as failing.
    const bool written =
        ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(descriptor);
    return written;
}

// `--in-user-namespace PROGRAM ARG...`: the namespace is made here, its maps written by a child
// that stays in the namespace this process leaves, and PROGRAM takes this process's place.
int inUserNamespace(char **argv) {
    int ready[2];
    if (::pipe(ready) != 0) {
        throw std::runtime_error("no pipe");
    }
    const pid_t self = ::getpid();
    // The mapper is forked before unshare, so it stays in the original namespace, where writing
    // the new namespace's maps is allowed.
    const pid_t mapper = ::fork();
    if (mapper == 0) {
        char made = 0;
        // Waits on the pipe until the parent has unshared, then maps ids 0 to 4294967294 onto
        // themselves for users and groups.
        const bool mapped =
            ::read(ready[0], &made, 1) == 1 &&
            writeTo("/proc/" + std::to_string(self) + "/uid_map", "0 0 4294967295\n") &&
            writeTo("/proc/" + std::to_string(self) + "/gid_map", "0 0 4294967295\n");
        ::_exit(mapped ? 0 : 1);
    }
    // From here only this process is in the new namespace; the byte on the pipe lets the mapper go
    // on.
    if (::unshare(CLONE_NEWUSER) != 0) {
        throw std::runtime_error(std::string("no user namespace: ") + std::strerror(errno));
    }
    (void)!::write(ready[1], "x", 1);
    int status = 0;
    ::waitpid(mapper, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the user namespace's users could not be mapped");
    }
    ::execv(argv[0], argv);
    throw std::runtime_error(std::string(argv[0]) + " did not start: " + std::strerror(errno));
}

// `--hold-inotify-instances PID`.
int holdInotifyInstances(const char *pid) {
    // setns into PID's user namespace, so the limit written below is that namespace's own.
    const int space = ::open(("/proc/" + std::string(pid) + "/ns/user").c_str(), O_RDONLY);
    if (space < 0 || ::setns(space, CLONE_NEWUSER) != 0) {
        throw std::runtime_error(std::string("not in its user namespace: ") + std::strerror(errno));
    }
    const std::string limit = "/proc/sys/user/max_inotify_instances";
    std::string before;
    // The old limit is read first so it can be written back when the instances are given back.
    std::getline(std::ifstream(limit), before);
    // A few: what the namespace holds counts against its user's instances outside it too.
    if (before.empty() || !writeTo(limit, "4\n")) {
        throw std::runtime_error("the namespace's limit of inotify instances cannot be lowered");
    }
    std::vector<int> held;
    const auto takeWhatIsLeft = [&held] {
        // Takes instances until inotify_init1 fails, normally at the namespace's limit.
        for (int instance; (instance = ::inotify_init1(IN_CLOEXEC)) >= 0;) {
            held.push_back(instance);
        }
    };
    takeWhatIsLeft();
    tandrel::tools::printText("holding " + std::to_string(held.size()) + "\n");
    // Polls standard input every 5 ms; while nothing comes, any instance given back meanwhile is
    // taken again. A line, end of file or a poll error ends the loop.
    for (pollfd input{STDIN_FILENO, POLLIN, 0}; ::poll(&input, 1, 5) == 0;) {
        takeWhatIsLeft();
    }
    for (const int instance : held) {
        ::close(instance);
    }
    // The limit is written back after the instances are closed.
    writeTo(limit, before + "\n");
    tandrel::tools::printText("given back " + std::to_string(held.size()) + "\n");
    return 0;
}

// Why the command line's LIBRARY and SCRATCH will not do, before anything is written: the
// saver saves the sample library's three events, and writes its versions into SCRATCH. It
// writes there only what it makes itself: SCRATCH is a new or empty folder that no other user
// may write (where one could, a link or a pipe put in a version's place would have the saver
// write through it, or wait on it for good). So is the library, and the folder that holds it,
// where the saver puts copies of it and links to them, and removes them.
std::optional<std::string> refusalOf(const fs::path &library, const fs::path &scratch) {
    std::error_code error;
    for (const std::string &event : events) {
        // Each of the three event databases must be a regular file, or LIBRARY is refused.
        if (!fs::is_regular_file(library / event / databaseName, error)) {
            return tandrel::tools::quotedWord(library.string()) +
                   " is no sample library (as make-sample-library writes it): it has no " +
                   tandrel::tools::quotedWord(event + "/" + databaseName);
        }
    }
    if (const std::optional<std::string> why = tandrel::othersMayWrite(library)) {
        return tandrel::tools::quotedWord(library.string()) + " is refused: " + *why;
    }
    // A SCRATCH that does not exist passes these checks; main makes it afterwards.
    if (fs::exists(scratch, error) && !fs::is_directory(scratch, error)) {
        return tandrel::tools::quotedWord(scratch.string()) + " is no folder";
    }
    if (const std::optional<std::string> why = tandrel::othersMayWrite(scratch)) {
        return tandrel::tools::quotedWord(scratch.string()) + " is refused: " + *why;
    }
    // A SCRATCH that exists must be empty, so only what the saver writes is ever in it.
    if (fs::exists(scratch, error) && !fs::is_empty(scratch, error)) {
        return tandrel::tools::quotedWord(scratch.string()) +
               " holds something already: the versions go only into a new or empty folder";
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
    using namespace tandrel::tools;
    const ToolCommandLine line("library-saver", help);
    try {
        // The writer that killInTransaction starts and kills.
        if (argc == 7 && std::strcmp(argv[1], "--die-in-transaction") == 0) {
            return dieInTransaction(argv + 2);
        }
        // The tests' own uses (see `help`).
        if (argc >= 3 && std::strcmp(argv[1], "--in-user-namespace") == 0) {
            return inUserNamespace(argv + 2);
        }
        if (argc == 3 && std::strcmp(argv[1], "--hold-inotify-instances") == 0) {
            return holdInotifyInstances(argv[2]);
        }
        static const Option options[] = {{"--mount", "DIR"}};
        GivenArguments given;
        // A status here means ToolCommandLine ends the run itself, and main returns it.
        if (const std::optional<int> status = line.read(argc, argv, options, given)) {
            return *status;
        }
        if (given.operands.size() != 2) {
            return line.wrong(given.operands.size() < 2
                                  ? std::string(given.operands.empty() ? "needs LIBRARY and SCRATCH"
                                                                       : "needs SCRATCH")
                                  : "takes no further argument " + quotedWord(given.operands[2]));
        }
        const fs::path library = given.operands[0];
        const fs::path scratch = given.operands[1];
        // Refusals come before anything is written, so a refused command line leaves no folder
        // behind.
        if (const std::optional<std::string> refusal = refusalOf(library, scratch)) {
            return line.wrong(*refusal);
        }
        std::optional<fs::path> mount;
        if (const auto dir = given.value("--mount")) {
            mount = *dir;
        }
        // Made for the user alone before Versions fills it.
        tandrel::createFolders(scratch, tandrel::FileAccess::userOnly);
        // Writes every version into SCRATCH before "ready" is said, so the first command already
        // finds them.
        const Versions versions(scratch);
        Saver saver(library, versions, mount);
        // Nobody left to read the answers: the program ends, saying so.
        bool reading = tandrel::tools::printText("ready\n");
        // Inside the loop `line` is the command text, hiding the ToolCommandLine of the same name.
        // The loop ends at "quit", end of input or a failed print.
        for (std::string line; reading && std::getline(std::cin, line) && line != "quit";) {
            std::string answer;
            try {
                // A command's failure becomes its own "failed" answer and the loop goes on; only
                // errors outside the loop reach line.failed.
                answer = "done " + line + saver.carryOut(line);
            } catch (const std::exception &error) {
                answer = "failed " + line + ": " + error.what();
            }
            reading = tandrel::tools::printText(answer + "\n");
        }
        return 0;
    } catch (const std::exception &error) {
        return line.failed(error.what());
    }
}
