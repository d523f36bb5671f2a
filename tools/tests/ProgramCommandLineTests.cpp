// Every program of ours as a newcomer meets it from a terminal: --help and --version on
// standard output with status 0, without a display; a wrong option or value, a missing file or
// a folder where a file is wanted named in one line on standard error with its status; nothing
// made that was not asked for; no wait on input already found wrong; and for the programs that
// open windows, one line that a display is needed where none can be reached. The command line
// is read as getopt reads it: an option's value is its value, whatever it looks like
// ("--version", "-h", "-x"), a stray "-x" is a wrong option, and a leading "--" ends the options
// (of a program with commands: the next word is the command). No row ends by a signal. Every
// output a program promises is checked: standard output on /dev/full, an output file on a full
// disk (a small tmpfs of the test's own; only root may mount one, so the rows skip elsewhere,
// saying so) and a named pipe in an output's place each end in status 1 and the reason, with no
// file left in part.

#include "core/tests/FileMode.h"
#include "core/tests/TemporaryFolder.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "support/ToolCommandLine.h"
#include "testing/OtherUser.h"
#include "testing/PrivateTmpfs.h"
#include "testing/RunningProgram.h"
#include "timecode/av/tests/MediaFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// What one run of a program did.
struct Ran {
    int status = -1;
    // The signal that ended it (a crash: SIGSEGV, SIGABRT), 0 when it exited.
    int signal = 0;
    std::string out;
    std::string err;
    bool ended = true;
};

// Runs the program with `input` on its standard input (then its end) and the environment
// given, reading its two streams apart, in `folder` when one is given; with `standardOutput`
// ("/dev/full") its standard output goes there instead. A program still running after a
// minute is killed: it waited on something, which the table says it must not.
Ran run(const fs::path &program, const std::vector<std::string> &arguments,
        const std::vector<std::string> &environment, const std::string &input,
        const fs::path &standardOutput = {}, const fs::path &folder = {}) {
    int out[2], err[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
        ::pipe2(in, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe");
    }
    const int outputFile =
        standardOutput.empty() ? -1 : ::open(standardOutput.c_str(), O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputFile >= 0 ? outputFile : out[1],
                                     STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    std::vector<char *> envp;
    for (std::string &variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (outputFile >= 0) {
        ::close(outputFile);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    Ran ran;
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        ran.err = "did not start";
        return ran;
    }
    // Small inputs only: the pipe takes them whole.
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
        ran.err = "input not written";
    }
    ::close(in[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *texts[2] = {&ran.out, &ran.err};
    for (int open = 2; open > 0;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            ran.ended = false;
            break;
        }
        if (::poll(streams, 2, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t count = ::read(streams[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                texts[i]->append(buffer, static_cast<size_t>(count));
            } else {
                streams[i].fd = -1;
                --open;
            }
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return ran;
}

// Every file and folder under `root`, with its kind, to tell what a run made.
std::set<std::string> treeOf(const fs::path &root) {
    std::set<std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        entries.insert(it->path().lexically_relative(root).string() +
                       (it->is_directory(error) ? "/" : ""));
    }
    return entries;
}

// Every regular file under `root` with its size and a hash of its bytes, to tell a file made
// or changed. Locks are left out: a lock stays where it is once made, by design, and holds
// nothing.
std::map<std::string, std::string> filesOf(const fs::path &root) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            it->path().extension() == ".lock") {
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        files[it->path().lexically_relative(root).string()] =
            std::to_string(status.st_size) + " bytes, hash " +
            std::to_string(std::hash<std::string>()(bytes));
    }
    return files;
}

// An X server of the test's own (Xvfb) while the object lives; `display` is empty where Xvfb is
// not installed.
struct XServer {
    XServer() {
        int named[2];
        if (::access("/usr/bin/Xvfb", X_OK) != 0 || ::pipe2(named, O_CLOEXEC) != 0) {
            return;
        }
        // Moved above 3 first: dup2 onto itself would leave it to close at exec.
        const int writeEnd = ::fcntl(named[1], F_DUPFD_CLOEXEC, 10);
        ::close(named[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, writeEnd, 3);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const char *argv[] = {"Xvfb",     "-displayfd", "3",   "-screen", "0",
                              "64x64x24", "-nolisten",  "tcp", nullptr};
        const int spawned = ::posix_spawn(&pid, "/usr/bin/Xvfb", &actions, nullptr,
                                          const_cast<char **>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(writeEnd);
        // The server names its display on that descriptor once it listens, a line it writes in
        // pieces: all of it is read, or the server fails writing the rest.
        std::string number;
        for (char c = 0; spawned == 0 && ::read(named[0], &c, 1) == 1 && c != '\n';) {
            number += c;
        }
        ::close(named[0]);
        if (!number.empty()) {
            display = ":" + number;
        }
    }
    ~XServer() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    pid_t pid = -1;
    std::string display;
};

// One try of a program: its arguments, and what it must answer.
struct Row {
    std::vector<std::string> arguments;
    int status;
    // Standard output for status 0 (with --help: the help, which names this too), else the
    // one line on standard error holds it.
    std::string message;
    // More than the environment of every row: "DISPLAY=:99999", say.
    std::vector<std::string> environment = {};

    // The answer lists what there is, a line each, after the line that holds the message.
    bool listed = false;
    // It does what it was asked to before it fails (or is a run that succeeds): the scratch
    // folder is not held to be left as it was, nor standard output to be empty.
    bool makes = false;
    // Standard output goes to this file ("/dev/full") instead of the test's pipe.
    std::string standardOutput = {};
    // A write that failed leaves no file made, empty or in part, and no file changed (folders
    // may have been made on the way).
    bool noFileLeft = false;
    // It writes to the full disk, which is there only where the test may mount one.
    bool needsFullDisk = false;
};

// A stray word with a dash is a wrong option, not an operand (a folder "-x", feedback "-x").
Row strayDash(std::vector<std::string> before = {}) {
    before.push_back("-x");
    return {before, 2, "unknown option \"-x\""};
}

// The program on standard output that cannot be written: status 1 and why, whatever it did
// besides.
Row fullStandardOutput(std::vector<std::string> arguments, bool makes = false,
                       std::vector<std::string> environment = {}) {
    Row row{std::move(arguments),
            1,
            "standard output could not be written: No space left on device",
            std::move(environment),
            false,
            makes};
    row.standardOutput = "/dev/full";
    return row;
}

// A write of the program's output that fails: status 1 and why, in one line, and nothing of the
// output left.
Row failedWrite(std::vector<std::string> arguments, std::string message,
                std::vector<std::string> environment = {}, bool onFullDisk = true,
                bool makes = false) {
    Row row{std::move(arguments), 1, std::move(message), std::move(environment), false, makes};
    row.noFileLeft = true;
    row.needsFullDisk = onFullDisk;
    return row;
}

// One row for each of the values --version, -h and -x given to an option: each is taken as
// the value, so the run does what it does with a value that is none.
std::vector<Row> oddValues(const std::function<Row(const std::string &)> &row) {
    std::vector<Row> rows;
    for (const char *value : {"--version", "-h", "-x"}) {
        rows.push_back(row(value));
    }
    return rows;
}

std::vector<Row> joined(std::vector<Row> rows, const std::vector<Row> &more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// An output path that is a symbolic link to a file of the user's in another folder, and what
// the program does with it: writes the file the link leads to (the link stays as it was), or
// refuses with the reason, leaving that file as it was (a file for the user alone is never
// written through a link). Never is the link dropped for a file of its own.
struct LinkRow {
    fs::path program;
    std::vector<std::string> arguments;
    // The link the test makes; the file it leads to holds `old` (or a copy of `from`).
    fs::path link;
    bool written;
    // A refusal's line on standard error holds it.
    std::string message = {};
    std::vector<std::string> environment = {};
    std::string old = "old\n";
    fs::path from = {};
    int status = written ? 0 : 1;
};

class ProgramCommandLine : public ::testing::Test {
protected:
    ProgramCommandLine() {
        fs::create_directories(home);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        fs::create_directories(aFolder);
        fs::create_directories(work);
        std::ofstream(aFile) << "not what is wanted\n";
        std::ofstream(script) << "";
        ::mkfifo(pipe.c_str(), 0600);
        library = sample::SampleLibraryWriter::write(sample::standardSampleLibrary(),
                                                     scratch.path() / "libraries");
    }

    // The environment of every run: private folders under `home`, no display; `more` adds to it
    // or takes a variable's place ("DISPLAY=:99999", say).
    std::vector<std::string> environmentWith(const std::vector<std::string> &more) const {
        std::vector<std::string> environment = {
            "PATH=/usr/bin:/bin",
            "HOME=" + home.string(),
            "XDG_DATA_HOME=" + (home / "data").string(),
            "XDG_CONFIG_HOME=" + (home / "config").string(),
            "XDG_CACHE_HOME=" + (home / "cache").string(),
            "XDG_STATE_HOME=" + (home / "state").string(),
            "XDG_RUNTIME_DIR=" + runtime.string(),
            // The log is not the answer: a missing font says so there, for one.
            "TANDREL_LOG_LEVEL=off",
        };
        for (char **variable = environ; *variable != nullptr; ++variable) {
            // The session bus, the locale and the sanitizers' options (their suppressions of
            // what is not ours); never a display unless the row names one.
            const std::string setting = *variable;
            if (setting.starts_with("DBUS_SESSION_BUS_ADDRESS=") || setting.starts_with("LANG=") ||
                setting.starts_with("LC_ALL=") || setting.starts_with("ASAN_OPTIONS=") ||
                setting.starts_with("LSAN_OPTIONS=") || setting.starts_with("UBSAN_OPTIONS=")) {
                environment.push_back(setting);
            }
        }
        for (const std::string &variable : more) {
            // The row's own value of a variable takes the place of the common one.
            const std::string name = variable.substr(0, variable.find('=') + 1);
            std::erase_if(environment,
                          [&](const std::string &common) { return common.starts_with(name); });
            environment.push_back(variable);
        }
        return environment;
    }

    // The rows of one program, each checked as the table's head says.
    void check(const fs::path &program, const std::vector<Row> &rows) {
        const std::string name = program.filename().string();
        for (const Row &row : rows) {
            std::string shown = name;
            for (const std::string &argument : row.arguments) {
                shown += " " + argument;
            }
            SCOPED_TRACE(shown);
            const std::vector<std::string> environment = environmentWith(row.environment);
            if (row.needsFullDisk && !fullDiskUnavailable.empty()) {
                GTEST_LOG_(INFO) << "skipped (" << fullDiskUnavailable << "): " << shown;
                continue;
            }
            const std::set<std::string> before = treeOf(scratch.path());
            const std::map<std::string, std::string> filesBefore = filesOf(scratch.path());
            const Ran ran = run(program, row.arguments, environment, "", row.standardOutput, work);
            ASSERT_TRUE(ran.ended) << "still running after a minute\n" << ran.out << ran.err;
            EXPECT_EQ(ran.signal, 0)
                << "ended by signal " << ran.signal << " (" << strsignal(ran.signal) << ")\n"
                << ran.out << ran.err;
            EXPECT_EQ(ran.status, row.status) << ran.out << ran.err;
            if (row.status == 0) {
                EXPECT_EQ(ran.err, "");
                // Asked for first; elsewhere "--version" may be an option's value.
                const bool help = !row.arguments.empty() && row.arguments.front() == "--help";
                const bool version = !row.arguments.empty() && row.arguments.front() == "--version";
                if (version) {
                    EXPECT_EQ(ran.out, name + " " + tools::buildVersion() + "\n");
                } else if (help) {
                    EXPECT_TRUE(ran.out.starts_with("usage: " + name + " ") ||
                                ran.out.starts_with("usage:\n  " + name + " "))
                        << ran.out;
                    EXPECT_NE(ran.out.find("--version"), std::string::npos) << ran.out;
                }
                EXPECT_NE(ran.out.find(row.message), std::string::npos) << ran.out;
            } else {
                if (!row.makes) {
                    EXPECT_EQ(ran.out, "");
                }
                const std::string first = ran.err.substr(0, ran.err.find('\n') + 1);
                EXPECT_TRUE(first.starts_with(name + ": ")) << ran.err;
                EXPECT_NE(first.find(row.message), std::string::npos) << ran.err;
                if (row.listed) {
                    for (size_t at = first.size(); at < ran.err.size();) {
                        const size_t end = ran.err.find('\n', at);
                        EXPECT_TRUE(ran.err.compare(at, 2, "  ") == 0) << ran.err;
                        at = end == std::string::npos ? ran.err.size() : end + 1;
                    }
                } else {
                    EXPECT_EQ(ran.err, first) << "one line";
                }
            }
            if (!row.makes) {
                EXPECT_EQ(treeOf(scratch.path()), before) << "made or removed something";
            }
            if (row.noFileLeft) {
                EXPECT_EQ(filesOf(scratch.path()), filesBefore) << "a file made or changed";
            }
        }
    }

    // Each row's link made to a file of its own in a folder of the user's alone, the program
    // run, and the link and that file looked at.
    void checkLinks(const std::vector<LinkRow> &rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const LinkRow &row = rows[i];
            std::string shown = row.program.filename().string();
            for (const std::string &argument : row.arguments) {
                shown += " " + argument;
            }
            SCOPED_TRACE(shown);
            const fs::path elsewhere = scratch.path() / "elsewhere" / std::to_string(i);
            fs::create_directories(elsewhere);
            fs::permissions(elsewhere, fs::perms::owner_all);
            const fs::path file = elsewhere / row.link.filename();
            if (row.from.empty()) {
                std::ofstream(file) << row.old;
            } else {
                fs::copy_file(row.from, file);
            }
            const std::string before = contentsOf(file);
            fs::create_directories(row.link.parent_path());
            fs::create_symlink(file, row.link);
            const Ran ran =
                run(row.program, row.arguments, environmentWith(row.environment), "", {}, work);
            ASSERT_TRUE(ran.ended) << ran.out << ran.err;
            EXPECT_EQ(ran.signal, 0) << ran.out << ran.err;
            EXPECT_EQ(ran.status, row.status) << ran.out << ran.err;
            EXPECT_TRUE(fs::is_symlink(row.link)) << "the link was dropped";
            std::error_code error;
            EXPECT_EQ(fs::read_symlink(row.link, error), file);
            EXPECT_TRUE(fs::is_regular_file(file));
            if (row.written) {
                EXPECT_NE(contentsOf(file), before) << "not written where the link leads";
            } else {
                EXPECT_EQ(contentsOf(file), before);
                EXPECT_NE(ran.err.find(row.message), std::string::npos) << ran.err;
            }
            // Its new version was made beside it and took its place: nothing else is there but
            // the file's lock, which stays by design.
            std::set<std::string> left = treeOf(elsewhere);
            left.erase(file.filename().string() + ".lock");
            EXPECT_EQ(left, std::set<std::string>{file.filename().string()});
        }
    }

    static std::string contentsOf(const fs::path &file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A folder of the user's alone, as the suite's data folders are.
    static fs::path privateFolder(const fs::path &folder) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        return folder;
    }

    // A disk of the test's own that is full: a small tmpfs, filled up once the files given
    // (from, name) are on it, with the folders of a data folder there ("data/Tandrel" and the
    // app group's), as a user's are before the disk fills. Where no disk can be mounted the
    // folder is an ordinary one and fullDiskUnavailable says why.
    fs::path fullDisk(const std::vector<std::pair<fs::path, std::string>> &files = {}) {
        const fs::path at = scratch.path() / "full";
        fs::create_directories(at);
        fullDiskUnavailable = testing::PrivateTmpfs::unavailable();
        if (fullDiskUnavailable.empty()) {
            disk.emplace(at, "2m");
            if (!disk->mounted()) {
                fullDiskUnavailable = "no tmpfs: " + disk->error();
            }
        }
        if (!fullDiskUnavailable.empty()) {
            return at;
        }
        for (const char *folder : {"data", "data/Tandrel", "data/group.com.ostrevale.tandrel"}) {
            fs::create_directories(at / folder);
            fs::permissions(at / folder, fs::perms::owner_all);
        }
        for (const auto &[from, name] : files) {
            fs::copy_file(from, at / name);
        }
        disk->fill();
        return at;
    }

    // A data folder with the app group's folder in it that may not be written: on a read-only
    // tmpfs, since root writes anywhere else. Call fullDisk() first: without it, the folder is
    // an ordinary one, for rows that are skipped.
    fs::path readOnlyData() {
        const fs::path data = scratch.path() / "read-only";
        const fs::path group = data / "group.com.ostrevale.tandrel";
        fs::create_directories(data);
        if (fullDiskUnavailable.empty()) {
            readOnly.emplace(data, "1m");
            if (readOnly->mounted()) {
                fs::create_directories(group);
                fs::permissions(group, fs::perms::owner_all);
                ::mount("tandrel-test", data.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m");
            }
        }
        return data;
    }

    static fs::path bin(const char *program) { return fs::path(TANDREL_BIN_DIR) / program; }

    testing::TemporaryFolder scratch;
    const fs::path home = scratch.path() / "home";
    const fs::path runtime = scratch.path() / "runtime";
    const fs::path aFolder = scratch.path() / "a folder";
    const fs::path aFile = scratch.path() / "a file";
    const fs::path script = scratch.path() / "empty.sim";
    const fs::path pipe = scratch.path() / "a pipe";
    const fs::path missing = scratch.path() / "missing";
    // Where every run starts: a relative path a program is given lands in the scratch folder.
    const fs::path work = scratch.path() / "work";
    fs::path library;
    std::optional<testing::PrivateTmpfs> disk;
    std::optional<testing::PrivateTmpfs> readOnly;
    std::string fullDiskUnavailable = "the test has no full disk";
};

const std::string noDisplay = "needs a display to open its windows: DISPLAY is not set";
const std::string deadDisplay = "DISPLAY=:99999";
const std::string noServer =
    "needs a display to open its windows: could not connect to display :99999";

TEST_F(ProgramCommandLine, TandrelCli) {
    const fs::path full = fullDisk();
    fs::create_directories(home / "data/Tandrel");
    ::mkfifo((home / "data/Tandrel/current.json").c_str(), 0600);
    const std::string lib = library.string();
    check(
        bin("tandrel-cli"),
        joined(
            {
                {{"--help"}, 0, "tandrel-cli snapshot LIBRARY TIMELINE [--preset NAME]"},
                {{"--version"}, 0, ""},
                {{}, 2, "no command given: scan, edl, snapshot or validate (see tandrel-cli"},
                {{"--frob"}, 2, "unknown option \"--frob\""},
                strayDash(),
                {{"scan", "-x", lib}, 2, "unknown option \"-x\" (usage: "},
                // "--" ends the options: the word after it is the command, whatever it looks
                // like.
                {{"--"}, 2, "no command given: scan, edl, snapshot or validate"},
                {{"--", "scan", (missing / "x.fcpbundle").string()},
                 1,
                 "is no folder, so no library"},
                {{"--", "--help"}, 2, "unknown command \"--help\""},
                {{"scan", "--frob", lib}, 2, "unknown option \"--frob\" (usage: "},
                {{"snapshot", lib, "Sample", "--preset"}, 2, "--preset needs NAME"},
                {{"scan", (missing / "x.fcpbundle").string()}, 1, "is no folder, so no library"},
                {{"scan", aFile.string()}, 1, "is no folder, so no library"},
                {{"validate", lib, "Sample", aFolder.string()}, 2, "FCPXML file could not be read"},
                {{"validate", lib, "Sample", pipe.string()}, 2, "a pipe"},
                {{"edl", lib, "NoSuch"}, 1, "no timeline \"NoSuch\"", {}, true},
                // What it prints, and what it writes.
                fullStandardOutput({"--help"}),
                fullStandardOutput({"scan", lib}),
                fullStandardOutput({"edl", lib, "Sample"}),
                failedWrite({"snapshot", lib, "Sample"}, "No space left on device",
                            {"XDG_DATA_HOME=" + (full / "data").string()}),
                failedWrite({"snapshot", lib, "Sample"}, "no regular file", {}, false),
            },
            oddValues([&](const std::string &value) {
                return Row{{"snapshot", lib, "Sample", "--preset", value},
                           1,
                           "no built-in preset \"" + value + "\"; there are:",
                           {},
                           true};
            })));
}

TEST_F(ProgramCommandLine, TandrelFxhost) {
    const fs::path full = fullDisk();
    const fs::path frames = scratch.path() / "frames";
    fs::create_directories(frames);
    ::mkfifo((frames / "frame-00001.png").c_str(), 0600);
    const std::string out = aFolder.string();
    const std::string noModule = (missing / "m.so").string();
    std::vector<Row> rows = {
        {{"--help"}, 0, "--times LIST"},
        {{"--version"}, 0, ""},
        {{}, 2, "--out DIR is required (see tandrel-fxhost --help)"},
        {{"--out", out, "--frob"}, 2, "unknown option \"--frob\""},
        strayDash({"--out", out}),
        {{"--out=" + out, "--rate=x"}, 2, "rate numerator \"x\" is not a whole number"},
        {{"--out", out, "frames"}, 2, "takes no argument \"frames\""},
        {{"--", "--out", out}, 2, "takes no argument \"--out\""},
        // The frames' folder is made only for a module that loads.
        {{"--out", (missing / "frames").string(), "--module", noModule}, 1, "cannot load"},
        {{"--out", out, "--module", aFolder.string()}, 1, "is no module file"},
        {{"--out", out, "--module", pipe.string()}, 1, "is no module file"},
        fullStandardOutput({"--help"}),
        fullStandardOutput({"--out", out, "--times", "0"}, true),
        failedWrite({"--out", full.string(), "--times", "0+2", "--quiet"},
                    "cannot write \"" + (full / "frame-00000.png").string() +
                        "\": No space left on device"),
        // A frame's name taken by a pipe is said before any frame is drawn.
        failedWrite({"--out", frames.string(), "--times", "0+2", "--quiet"},
                    "\"" + (frames / "frame-00001.png").string() + "\" is no regular file", {},
                    false),
    };
    for (const char *option :
         {"--rate", "--times", "--size", "--format", "--origin", "--threads"}) {
        rows = joined(rows, oddValues([&](const std::string &value) {
                          // "-x" is a size without its width: either way the value is named.
                          return Row{{"--out", out, option, value}, 2, "\"-"};
                      }));
    }
    for (const char *option : {"--module", "--out"}) {
        rows = joined(rows, oddValues([&](const std::string &value) {
                          const bool module = std::string(option) == "--module";
                          return Row{{"--out", out, "--module", noModule, option, value},
                                     1,
                                     "cannot load " + (module ? value : noModule)};
                      }));
    }
    check(bin("tandrel-fxhost"), rows);
}

TEST_F(ProgramCommandLine, TandrelTimecode) {
    const fs::path full = fullDisk({{timecode::test::fixtures::noTimecode25(), "movie.mov"}});
    const std::string movie = timecode::test::fixtures::noTimecode25().string();
    check(bin("tandrel-timecode"),
          joined(
              {
                  {{"--help"}, 0, "--allow-other-rate"},
                  {{"--version"}, 0, ""},
                  {{}, 2, "no command given: probe or write"},
                  {{"--"}, 2, "no command given: probe or write"},
                  {{"--", "probe", missing.string()}, 1, "could not be read"},
                  {{"--", "-x"}, 2, "unknown command \"-x\""},
                  {{"probe", "--frob", aFile.string()}, 2, "unknown option \"--frob\""},
                  strayDash(),
                  strayDash({"probe"}),
                  {{"write", aFile.string(), "01:00:00:00"}, 2, "is not START@RATE"},
                  {{"write", aFile.string(), "01:00:00:00@25", "--duration"},
                   2,
                   "--duration needs TIMECODE"},
                  {{"probe", missing.string()}, 1, "could not be read"},
                  {{"probe", aFolder.string()}, 1, "is no regular file, so no movie"},
                  {{"probe", pipe.string()}, 1, "is no regular file, so no movie"},
                  {{"write", pipe.string(), "01:00:00:00@25"}, 1, "is no regular file"},
                  fullStandardOutput({"--help"}),
                  fullStandardOutput({"probe", movie}),
                  // The movie on the full disk stays as it was.
                  failedWrite({"write", (full / "movie.mov").string(), "01:00:00:00@25"},
                              "No space left on device"),
              },
              oddValues([&](const std::string &value) {
                  return Row{{"write", aFile.string(), "01:00:00:00@25", "--duration", value},
                             1,
                             "malformed"};
              })));
}

TEST_F(ProgramCommandLine, MakeSampleLibrary) {
    const fs::path full = fullDisk();
    check(bin("make-sample-library"),
          joined(
              {
                  {{"--help"}, 0, "--clips N"},
                  {{"--version"}, 0, ""},
                  {{}, 2, "needs DIR"},
                  {{"--frob", aFolder.string()}, 2, "unknown option \"--frob\""},
                  // Not a folder "-x".
                  strayDash(),
                  {{"--clips=x", aFolder.string()}, 2, "--clips takes a number from 1 to 1000000"},
                  {{"--"}, 2, "needs DIR"},
                  // A folder "-x", where the run starts.
                  {{"--", "-x"}, 0, "-x/Sample.fcpbundle", {}, false, true},
                  {{"--hostile", "--clips", "3", aFolder.string()}, 2, "cannot go together"},
                  {{aFile.string()}, 1, "is no folder"},
                  {{pipe.string()}, 1, "is no folder"},
                  {{"--clips=2", (scratch.path() / "large").string()},
                   0,
                   "Large.fcpbundle",
                   {},
                   false,
                   true},
                  fullStandardOutput({"--help"}),
                  fullStandardOutput({(scratch.path() / "printed").string()}, true),
                  // Nothing of a library that could not be written whole, nor the folder made
                  // for it.
                  failedWrite({(full / "library").string()}, "database or disk is full"),
                  failedWrite({full.string()}, "database or disk is full"),
                  failedWrite({"--blob-corpus", (full / "corpus").string()}, "disk is full"),
              },
              oddValues([&](const std::string &value) {
                  return Row{{"--clips", value, aFolder.string()},
                             2,
                             "--clips takes a number from 1 to 1000000, not \"" + value + "\""};
              })));
}

TEST_F(ProgramCommandLine, LibrarySaver) {
    const std::string saves = (scratch.path() / "saves").string();
    const fs::path shared = scratch.path() / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all);
    const fs::path openLibrary =
        sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), shared);
    check(bin("library-saver"),
          joined(
              {
                  {{"--help"}, 0, "kill-journal"},
                  {{"--version"}, 0, ""},
                  {{}, 2, "needs LIBRARY and SCRATCH"},
                  {{(missing / "Sample.fcpbundle").string()}, 2, "needs SCRATCH"},
                  {{"--", "-x", saves}, 2, "\"-x\" is no sample library"},
                  {{library.string(), saves, "--frob"}, 2, "unknown option \"--frob\""},
                  strayDash({library.string(), saves}),
                  // Refused before it says "ready", and before anything is written.
                  {{(missing / "Sample.fcpbundle").string(), saves}, 2, "is no sample library"},
                  {{aFile.string(), saves}, 2, "is no sample library"},
                  {{library.string(), aFile.string()}, 2, "is no folder"},
                  {{library.string(), pipe.string()}, 2, "is no folder"},
                  // It writes only what it makes, into a folder no other user may write: the
                  // library's too, beside which it makes and removes copies.
                  {{openLibrary.string(), saves},
                   2,
                   "is refused: " + shared.string() + ": writable by everybody (permissions 0777)"},
                  {{library.string(), scratch.path().string()}, 2, "holds something already"},
                  {{library.string(), (shared / "saves").string()},
                   2,
                   "is refused: " + shared.string() + ": writable by everybody (permissions 0777)"},
                  fullStandardOutput({"--help"}),
                  // Nobody can read its answers: it ends, saying so.
                  fullStandardOutput({library.string(), saves + "-printed"}, true),
              },
              oddValues([&](const std::string &value) {
                  return Row{{library.string(), saves + value, "--mount", value},
                             0,
                             "ready",
                             {},
                             false,
                             true};
              })));
    // An event the saver does not know is named, and so is a pause that is no number.
    const Ran ran = run(bin("library-saver"), {library.string(), saves}, {"PATH=/usr/bin:/bin"},
                        "wal 1 No Such\nrsync 1 soon\nquit\n");
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("ready\nfailed wal 1 No Such: no event \"No Such\" (the events are "
                           "\"Day 1\", \"Day 1/Selects\" and \"Shoot Days/Day 2\"), nor a pause"),
              std::string::npos)
        << ran.out;
    EXPECT_NE(ran.out.find("\nfailed rsync 1 soon: no event \"soon\""), std::string::npos)
        << ran.out;
}

// A library re-pointed by one run, then by another: each run's copies are made beside it past
// those an earlier run left (the link leads to one of them), its owner's alone to change under
// any umask, and the link leads to the copy from a LIBRARY named relative to where the saver
// runs.
TEST_F(ProgramCommandLine, LibrarySaverRepointsPastTheCopiesAnEarlierRunLeft) {
    const fs::path copies = library.parent_path() / ".copies";
    for (const int version : {1, 2}) {
        const std::string command = "repoint " + std::to_string(version);
        SCOPED_TRACE(command);
        Ran ran;
        {
            const testing::ScopedUmask open(0);
            ran = run(bin("library-saver"),
                      {library.lexically_relative(scratch.path()).string(),
                       "saves-" + std::to_string(version)},
                      {"PATH=/usr/bin:/bin"}, command + "\nquit\n", {}, scratch.path());
        }
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_NE(ran.out.find("\ndone " + command + "; the library a link to " + copies.string()),
                  std::string::npos)
            << ran.out;
        EXPECT_TRUE(fs::is_symlink(library));
        EXPECT_TRUE(fs::is_regular_file(library / "Day 1" / "CurrentVersion.fcpevent"))
            << "the link leads nowhere";
        EXPECT_EQ(testing::modeOf(copies), 0755u);
        for (const auto &copy : fs::directory_iterator(copies)) {
            EXPECT_EQ(testing::modeOf(copy.path()), 0755u) << copy.path();
        }
    }
}

TEST_F(ProgramCommandLine, AnOutputThatIsALinkIsWrittenWhereItLeads) {
    const fs::path frames = scratch.path() / "linked frames";
    const fs::path corpus = scratch.path() / "linked corpus";
    checkLinks({
        // The snapshot is the user's alone: never written through a link, which stays.
        {bin("tandrel-cli"),
         {"snapshot", library.string(), "Sample"},
         privateFolder(home / "data/Tandrel") / "current.json",
         false,
         "A file for the user alone is never written through a link"},
        {bin("tandrel-fxhost"),
         {"--out", frames.string(), "--times", "0", "--quiet"},
         frames / "frame-00000.png",
         true},
        {bin("tandrel-timecode"),
         {"write", (scratch.path() / "linked.mov").string(), "01:00:00:00@25"},
         scratch.path() / "linked.mov",
         true,
         {},
         {},
         {},
         timecode::test::fixtures::noTimecode25()},
        {bin("make-sample-library"),
         {"--blob-corpus", corpus.string()},
         corpus / "blob-0000",
         true},
    });
}

// Under umask 000 the folders the tools make stay their owner's to change: the frames' folder
// and a library's folders 0755, the saver's scratch folder and the screens' private folders
// 0700 (the suite's own rule).
TEST_F(ProgramCommandLine, UnderAnyUmaskOnlyTheirOwnerMayChangeTheFoldersTheToolsMake) {
    const fs::path made = scratch.path() / "made";
    std::vector<std::pair<std::vector<std::string>, fs::path>> runs = {
        {{bin("tandrel-fxhost"), "--out", (made / "frames/of/the/run").string(), "--times", "0",
          "--quiet"},
         made / "frames"},
        {{bin("make-sample-library"), (made / "libraries/new").string()}, made / "libraries"},
        {{bin("library-saver"), library.string(), (made / "saves").string()}, made / "saves"},
#ifdef TANDREL_QT_PROGRAMS
        {{bin("tandrel-screens"), "--out", (made / "shots/new").string(), "--home",
          (made / "screens-home").string(), "kit-tokens-colours"},
         made / "shots"},
#endif
    };
    const std::set<fs::path> userOnly = {made / "saves", made / "screens-home"};
    fs::create_directories(made);
    for (const auto &[words, folder] : runs) {
        SCOPED_TRACE(words.front());
        Ran ran;
        {
            const testing::ScopedUmask open(0);
            ran = run(words.front(), {words.begin() + 1, words.end()}, environmentWith({}), "", {},
                      work);
        }
        EXPECT_EQ(ran.status, 0) << ran.err;
    }
    for (const fs::path &top : {made / "frames", made / "libraries", made / "saves", made / "shots",
                                made / "screens-home"}) {
        if (!fs::exists(top)) {
            continue;
        }
        const unsigned wanted = userOnly.contains(top) ? 0700u : 0755u;
        EXPECT_EQ(testing::modeOf(top), wanted) << top;
        for (const auto &entry : fs::recursive_directory_iterator(top)) {
            if (entry.is_directory() && !entry.is_symlink()) {
                EXPECT_EQ(testing::modeOf(entry.path()) & 022, 0u) << entry.path();
                // A screen's private folders, each of them.
                if (top == made / "screens-home") {
                    EXPECT_EQ(testing::modeOf(entry.path()), 0700u) << entry.path();
                }
            }
        }
    }
}

// scripts/demo with a preset that is none stops at its snapshot, saying which presets there
// are, and leaves the last run's video. Run in a tree of its own whose setup and build do
// nothing, over the programs of this build.
TEST_F(ProgramCommandLine, TheDemoChecksItsPresetBeforeItRemovesTheLastVideo) {
    const fs::path tree = scratch.path() / "tree";
    fs::create_directories(tree / "scripts");
    fs::create_directories(tree / "build/release");
    fs::create_directories(tree / "out/demo");
    for (const char *script : {"demo", "options.sh"}) {
        fs::copy_file(fs::path(TANDREL_SOURCE_DIR) / "scripts" / script, tree / "scripts" / script);
    }
    for (const char *script : {"setup", "build"}) {
        std::ofstream(tree / "scripts" / script) << "#!/bin/sh\n";
        fs::permissions(tree / "scripts" / script, fs::perms::owner_all);
    }
    fs::create_directory_symlink(TANDREL_BIN_DIR, tree / "build/release/bin");
    std::ofstream(tree / "out/demo/demo.mp4") << "the last run's video";
    const Ran ran =
        run("/bin/bash", {(tree / "scripts/demo").string(), "Nope"},
            {"PATH=/usr/bin:/bin", "HOME=" + home.string(), "TANDREL_LOG_LEVEL=off"}, "");
    EXPECT_NE(ran.status, 0);
    EXPECT_NE(ran.err.find("tandrel-cli: no built-in preset \"Nope\"; there are:\n  Netflix QC "
                           "Layout\n  Conform\n  Colorist\n"),
              std::string::npos)
        << ran.out << ran.err;
    EXPECT_TRUE(fs::exists(tree / "out/demo/demo.mp4"));
}

// Every script answers --help with its usage, and refuses a stray dash word, as the programs
// do, before it builds or installs anything: "scripts/demo --version" is no preset.
TEST_F(ProgramCommandLine, EveryScriptAnswersHelpAndRefusesAStrayDash) {
    std::vector<fs::path> scripts;
    for (const auto &entry : fs::directory_iterator(fs::path(TANDREL_SOURCE_DIR) / "scripts")) {
        if (entry.is_regular_file() && ::access(entry.path().c_str(), X_OK) == 0) {
            scripts.push_back(entry.path());
        }
    }
    ASSERT_GE(scripts.size(), 9u);
    const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + home.string()};
    for (const fs::path &script : scripts) {
        const std::string name = "scripts/" + script.filename().string();
        SCOPED_TRACE(name);
        const Ran help = run("/bin/bash", {script.string(), "--help"}, environment, "");
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_TRUE(help.out.starts_with("usage: " + name)) << help.out;
        EXPECT_EQ(help.err, "");
        for (const char *stray : {"-x", "--version"}) {
            const Ran wrong = run("/bin/bash", {script.string(), stray}, environment, "");
            EXPECT_EQ(wrong.status, 2) << stray << ": " << wrong.out << wrong.err;
            EXPECT_EQ(wrong.err,
                      name + ": unknown option \"" + stray + "\" (see " + name + " --help)\n");
            EXPECT_EQ(wrong.out, "");
        }
    }
}

// The house's own check, run over a tree of its own that holds the README's list of layers
// and sources planted to include every other layer's headers: each include that runs up or
// sideways between two layers is named, and only those; so is a folder on no line.
TEST_F(ProgramCommandLine, TheHouseCheckNamesEveryIncludeThatRunsUpBetweenAnyTwoLayers) {
    // The README's layers from the bottom up; "*/tests/" is every folder's tests.
    const std::string tests = "*/tests/";
    const std::vector<std::vector<std::string>> layers = {
        {"core"},    {"timecode"}, {"platform"},     {"designkit", "plugin", "support"},
        {"wrapper"}, {"host"},     {"extension"},    {"samples", "testing"},
        {tests},     {"tools"},    {"bench", "fuzz"}};
    const fs::path tree = scratch.path() / "house";
    fs::create_directories(tree / "scripts");
    for (const char *file : {"scripts/check-layers", "scripts/options.sh", "README.md"}) {
        fs::copy_file(fs::path(TANDREL_SOURCE_DIR) / file, tree / file);
    }
    // What a file of `folder` (or of a test, where `folder` is the tests' line) includes of
    // `other`'s.
    const auto sourceOf = [](const std::string &folder) {
        return folder == "*/tests/" ? std::string("core/tests") : folder;
    };
    const auto headerOf = [](const std::string &folder) {
        return folder == "*/tests/" ? std::string("core/tests/Helper.h") : folder + "/Header.h";
    };
    const auto shownOf = [](const std::string &folder) {
        return folder == "*/tests/" ? folder : folder + "/";
    };
    std::set<std::string> faults;
    int files = 0;
    const auto plant = [&](const std::string &folder, const std::string &included, bool fault,
                           const std::string &other) {
        const std::string file = sourceOf(folder) + "/Includes" + std::to_string(++files) + ".cpp";
        fs::create_directories(tree / file);
        fs::remove(tree / file);
        std::ofstream(tree / file)
            << "// A planted file.\n#include <vector>\n#include \"gtest/gtest.h\"\n"
            << "#include \"" << headerOf(included) << "\"\n";
        if (fault) {
            faults.insert(file + ":4: " + shownOf(folder) + " includes " + shownOf(included) +
                          " (\"" + headerOf(included) + "\"), " + other);
        }
    };
    for (std::size_t lower = 0; lower < layers.size(); ++lower) {
        for (std::size_t upper = lower; upper < layers.size(); ++upper) {
            for (const std::string &low : layers[lower]) {
                for (const std::string &high : layers[upper]) {
                    if (lower == upper) {
                        // Beside each other: either way a fault, but among the tests.
                        if (low != high) {
                            plant(low, high, true, "which stands beside it");
                        }
                        continue;
                    }
                    plant(low, high, true, "a layer above it");
                    plant(high, low, false, "");
                }
            }
        }
    }
    // Tests use each other's helpers, and what ships its own folder's headers.
    plant(tests, tests, false, "");
    plant("host", "host", false, "");
    // A header of a test is a test's, whatever folder holds it.
    std::ofstream(tree / "host/Shipped.cpp") << "#include \"host/tests/Helper.h\"\n";
    faults.insert("host/Shipped.cpp:1: host/ includes */tests/ (\"host/tests/Helper.h\"), a "
                  "layer above it");
    fs::create_directories(tree / "newfolder");
    std::ofstream(tree / "newfolder/New.cpp") << "#include \"core/Header.h\"\n";
    faults.insert("newfolder/: on no line of the layers of README.md");

    const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + home.string()};
    ASSERT_EQ(run("/usr/bin/git", {"-C", tree.string(), "init", "-q"}, environment, "").status, 0);
    ASSERT_EQ(run("/usr/bin/git", {"-C", tree.string(), "add", "-A"}, environment, "").status, 0);
    const Ran ran = run("/bin/bash", {(tree / "scripts/check-layers").string()}, environment, "");
    EXPECT_EQ(ran.status, 1) << ran.err;
    std::set<std::string> named;
    std::istringstream lines(ran.err);
    for (std::string line; std::getline(lines, line);) {
        named.insert(line);
    }
    EXPECT_EQ(named.erase("layers: " + std::to_string(faults.size()) + " fault(s)"), 1u) << ran.err;
    EXPECT_EQ(named, faults);
    EXPECT_GT(faults.size(), 100u);
}

#ifdef TANDREL_QT_PROGRAMS

TEST_F(ProgramCommandLine, EmbrikSign) {
    const fs::path full = fullDisk();
    // A signing key of the maker's, and the application it signs.
    const Ran made = run(bin("embrik-sign"), {"keygen", (scratch.path() / "key").string()},
                         {"PATH=/usr/bin:/bin"}, "");
    ASSERT_EQ(made.status, 0) << made.err;
    const fs::path app = scratch.path() / "Embrik.app";
    fs::create_directories(app / "Contents/MacOS");
    std::ofstream(app / "Contents/MacOS/Embrik") << "the wrapper";
    const std::string key = (scratch.path() / "key").string();
    const std::vector<std::string> sign = {"sign",   "--key",      key,
                                           "--team", "TEAM123456", app.string()};
    const auto signing = [&](const fs::path &zip) {
        std::vector<std::string> words = sign;
        words.push_back(zip.string());
        return words;
    };
    check(bin("embrik-sign"),
          joined(
              {
                  {{"--help"}, 0, "embrik-sign verify --public-key PK --team ID ZIP"},
                  {{"--version"}, 0, ""},
                  {{}, 2, "no command given: keygen, sign or verify"},
                  {{"--"}, 2, "no command given: keygen, sign or verify"},
                  {{"--", "keygen", aFile.string()}, 1, "cannot create"},
                  {{"keygen", "--frob", aFile.string()}, 2, "unknown option \"--frob\""},
                  strayDash(),
                  strayDash({"keygen"}),
                  {{"sign", "--team=T", "app", "zip"}, 2, "sign needs --key KEY"},
                  {{"keygen", aFile.string()}, 1, "cannot create"},
                  {{"sign", "--key=" + missing.string(), "--team=TEAM123456", aFolder.string(),
                    (missing / "z.zip").string()},
                   1,
                   "holds no signing key"},
                  {{"sign", "--key", pipe.string(), "--team", "TEAM123456", aFolder.string(),
                    (missing / "z.zip").string()},
                   1,
                   "holds no signing key"},
                  {{"sign", "--key", aFolder.string(), "--team", "TEAM123456", aFolder.string(),
                    (missing / "z.zip").string()},
                   1,
                   "holds no signing key"},
                  fullStandardOutput({"--help"}),
                  fullStandardOutput({"keygen", (scratch.path() / "printed").string()}, true),
                  failedWrite({"keygen", (full / "key").string()}, "No space left on device"),
                  {{"keygen", pipe.string()}, 1, "cannot create"},
                  // The archive is never written over what is there (and the application is not
                  // signed for it); on a full disk none is left.
                  failedWrite(signing(pipe), "is there already", {}, false),
                  // The application is signed before it is packed.
                  {signing(full / "Embrik.zip"),
                   1,
                   "No space left on device",
                   {},
                   false,
                   true,
                   {},
                   false,
                   true},
              },
              joined(oddValues([&](const std::string &value) {
                         return Row{{"sign", "--key", value, "--team", "TEAM123456",
                                     aFolder.string(), (missing / "z.zip").string()},
                                    1,
                                    "\"" + value + "\" holds no signing key"};
                     }),
                     oddValues([&](const std::string &value) {
                         return Row{{"verify", "--public-key", value, "--team", "TEAM123456",
                                     (missing / "z.zip").string()},
                                    1,
                                    "not a public key and team: \"" + value + "\""};
                     }))));
}

TEST_F(ProgramCommandLine, TandrelServe) {
    const fs::path copy = sample::SampleLibraryWriter::write(sample::standardSampleLibrary(),
                                                             scratch.path() / "copy");
    // A folder another user may change: the settings are not kept there.
    const fs::path shared = scratch.path() / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all);
    check(bin("tandrel-serve"),
          joined(
              {
                  {{"--help"}, 0, "--settings FILE"},
                  {{"--version"}, 0, ""},
                  {{}, 2, "needs LIBRARY, or the --settings FILE of an earlier run"},
                  {{"--frob", library.string()}, 2, "unknown option \"--frob\""},
                  strayDash({library.string()}),
                  {{"--timeline"}, 2, "--timeline needs T"},
                  {{"--", "-x"}, 2, "\"-x\" is not a library folder (.fcpbundle)"},
                  {{(missing / "x.fcpbundle").string()}, 2, "is not a library folder (.fcpbundle)"},
                  {{aFolder.string()}, 2, "is not a library folder (.fcpbundle)"},
                  // Nothing is made for the settings but the file: its folders must be there.
                  {{"--settings", (missing / "dir/s.ini").string(), library.string()},
                   2,
                   "no folder"},
                  {{"--settings", aFolder.string(), library.string()}, 2, "is no regular file"},
                  {{"--settings", aFolder.string() + "/", library.string()},
                   2,
                   "names a folder, not a settings file"},
                  {{"--settings", pipe.string(), library.string()}, 2, "is no regular file"},
                  {{"--settings", (shared / "s.ini").string(), library.string()},
                   2,
                   "is refused: " + shared.string() + ": writable by everybody (permissions 0777)"},
                  fullStandardOutput({"--help"}),
                  // Its lines are its output: with nobody to read them it does not serve on.
                  fullStandardOutput({library.string()}, true),
                  {{"--settings", (scratch.path() / "new.ini").string()},
                   2,
                   "of an earlier run to serve from; give LIBRARY"},
                  // Presets are known once the state has started, which publishes them to the
                  // editor panel as the host's start does.
                  {{"--preset=Nothing", library.string()},
                   2,
                   "no preset \"Nothing\"; there are:",
                   {},
                   true,
                   true},
                  // Once the libraries are read whole, a name no timeline has ends the run, saying
                  // what there is; so does a name two timelines share.
                  {{"--timeline", "NoSuch", library.string()},
                   1,
                   "no timeline \"NoSuch\" in the libraries; there are:",
                   {},
                   true,
                   true},
                  {{"--timeline", "sample", library.string(), copy.string()},
                   1,
                   "several timelines are named \"sample\"; name one by its id:",
                   {},
                   true,
                   true},
              },
              joined(oddValues([&](const std::string &value) {
                         return Row{{"--preset", value, library.string()},
                                    2,
                                    "no preset \"" + value + "\"; there are:",
                                    {},
                                    true,
                                    true};
                     }),
                     oddValues([&](const std::string &value) {
                         // The settings named "-x" (and so on) are made where the run starts.
                         return Row{{"--settings", value, "--timeline", value, library.string()},
                                    1,
                                    "no timeline \"" + value + "\" in the libraries; there are:",
                                    {},
                                    true,
                                    true};
                     }))));
}

// A library named as completion gives it ("Sample.fcpbundle/"), "--name=value", and a
// timeline's name matched ignoring case when none has it exactly, as tandrel-cli matches it.
TEST_F(ProgramCommandLine, TandrelServeTakesWhatACommandLineGivesAsTheCliDoes) {
    for (const char *name : {"review copy", "Review Copy"}) {
        testing::RunningProgram serve(bin("tandrel-serve").string(),
                                      {std::string("--timeline=") + name, library.string() + "/"},
                                      home / "data");
        EXPECT_EQ(serve.lineStartingWith("snapshot: "),
                  "snapshot: 'Review Copy' written to " +
                      (home / "data/Tandrel/current.json").string());
        const int status = serve.stop(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << serve.seen;
    }
}

TEST_F(ProgramCommandLine, TandrelBridge) {
    const fs::path full = fullDisk();
    const fs::path readOnlyGroup = readOnlyData();
    // The suite's file taken by a pipe.
    const fs::path piped = scratch.path() / "piped";
    fs::create_directories(piped / "group.com.ostrevale.tandrel");
    fs::permissions(piped / "group.com.ostrevale.tandrel", fs::perms::owner_all);
    ::mkfifo((piped / "group.com.ostrevale.tandrel/group.com.ostrevale.tandrel.ini").c_str(), 0600);
    const std::string fcpxml =
        (fs::path(TANDREL_SOURCE_DIR) / "tools/tandrel-cli/tests/Sample.fcpxml").string();
    check(
        bin("tandrel-bridge"),
        joined(
            {
                {{"--help"}, 0, "tandrel-bridge watch [--count N]"},
                {{"--version"}, 0, ""},
                {{}, 2, "no command given: presets, select, drop or watch"},
                {{"--"}, 2, "no command given: presets, select, drop or watch"},
                {{"--", "drop", missing.string()}, 2, "cannot read"},
                {{"--", "select", "--sequence", "Sample"}, 0, "", {}, false, true},
                {{"select", "--frob"}, 2, "unknown option \"--frob\""},
                strayDash(),
                strayDash({"select"}),
                {{"watch", "--count=0"}, 2, "--count takes a number from 1 to 1000000, not \"0\""},
                {{"drop"}, 2, "drop needs FILE"},
                {{"drop", missing.string()}, 2, "cannot read"},
                {{"drop", aFolder.string()}, 2, "is no regular file"},
                {{"drop", pipe.string()}, 2, "is no regular file"},
                fullStandardOutput({"--help"}),
                // Reading the presets makes the app group's folder.
                fullStandardOutput({"presets"}, true),
                // A selection or a drop that is not stored is said, with why.
                failedWrite({"select", "--sequence", "S"}, "the selection was not stored: ",
                            {"XDG_DATA_HOME=" + readOnlyGroup.string()}),
                failedWrite({"select", "--sequence", "S"}, "the settings file cannot be written",
                            {"XDG_DATA_HOME=" + (full / "data").string()}, true, true),
                failedWrite({"select", "--sequence", "S"}, "is refused: it is no regular file",
                            {"XDG_DATA_HOME=" + piped.string()}, false, true),
                failedWrite({"drop", fcpxml}, "No space left on device",
                            {"XDG_DATA_HOME=" + (full / "data").string()}, true, true),
            },
            joined(oddValues([&](const std::string &value) {
                       return Row{
                           {"select", "--preset", value}, 2, "not a preset id: \"" + value + "\""};
                   }),
                   joined(oddValues([&](const std::string &value) {
                              return Row{{"watch", "--count", value},
                                         2,
                                         "--count takes a number from 1 to 1000000, not \"" +
                                             value + "\""};
                          }),
                          oddValues([&](const std::string &value) {
                              // The open sequence's name, whatever it is.
                              return Row{{"select", "--sequence", value}, 0, "", {}, false, true};
                          })))));
}

TEST_F(ProgramCommandLine, TandrelFeedback) {
    const fs::path full = fullDisk();
    check(bin("tandrel-feedback"),
          joined(
              {
                  {{"--help"}, 0, "--screenshot PNG"},
                  {{"--version"}, 0, ""},
                  {{}, 2, "give the feedback as one argument that is not blank"},
                  {{"--"}, 2, "give the feedback as one argument that is not blank"},
                  {{"--frob", "Hi"}, 2, "unknown option \"--frob\""},
                  // No feedback "-x" is sent or kept.
                  strayDash(),
                  strayDash({"Hi"}),
                  {{"--screenshot=" + missing.string(), "Hi"}, 2, "cannot read"},
                  {{"--screenshot", aFolder.string(), "Hi"}, 2, "is no regular file"},
                  {{"--screenshot", pipe.string(), "Hi"}, 2, "is no regular file"},
                  fullStandardOutput({"--help"}),
                  fullStandardOutput({"Hi"}, true),
                  // No server: the record is kept in the queue's file, which cannot be written.
                  failedWrite({"Hi"},
                              "the feedback was not saved (the retry queue's file could not be "
                              "written: ",
                              {"XDG_DATA_HOME=" + (full / "data").string()}, true, true),
              },
              joined(
                  oddValues([&](const std::string &value) {
                      return Row{{"--screenshot", value, "Hi"}, 2, "cannot read \"" + value + "\""};
                  }),
                  oddValues([&](const std::string &value) {
                      // The reply address, whatever it is: the screenshot is read next.
                      return Row{{"--email", value, "--screenshot", missing.string(), "Hi"},
                                 2,
                                 "cannot read"};
                  }))));
}

TEST_F(ProgramCommandLine, TandrelEditorSim) {
    const fs::path full = fullDisk();
    const fs::path talking = scratch.path() / "sequence.sim";
    std::ofstream(talking) << "sequence \"R 1\" 1/25 0\n";
    const std::string offscreen = "QT_QPA_PLATFORM=offscreen";
    check(bin("tandrel-editor-sim"),
          joined(
              {
                  {{"--help"}, 0, "--script FILE"},
                  {{"--version"}, 0, ""},
                  {{"--frob"}, 2, "unknown option \"--frob\""},
                  strayDash(),
                  {{"--script"}, 2, "--script needs FILE"},
                  {{"--", "--no-host"}, 2, "takes no argument \"--no-host\""},
                  {{"--script", missing.string()}, 2, "cannot read"},
                  {{"--script", aFolder.string()}, 2, "is no regular file"},
                  {{"--script", pipe.string()}, 2, "is no regular file"},
                  {{}, 1, noDisplay},
                  {{"--no-host", "--script=" + script.string()}, 1, noServer, {deadDisplay}},
                  fullStandardOutput({"--help"}),
                  // The panel publishes its size as it opens.
                  fullStandardOutput({"--no-host", "--script", talking.string()}, true,
                                     {offscreen, "XDG_DATA_HOME=" + (full / "data").string()}),
                  // The picture is refused before the script runs, or any display is looked for.
                  failedWrite(
                      {"--no-host", "--script", script.string(), "--screenshot", pipe.string()},
                      "\"" + pipe.string() + "\" is no regular file", {}, false),
                  failedWrite({"--no-host", "--script", script.string(), "--screenshot",
                               (missing / "panel.png").string()},
                              "no folder", {}, false),
                  failedWrite({"--no-host", "--script", script.string(), "--screenshot",
                               (full / "panel.png").string()},
                              "No space left on device",
                              {offscreen, "XDG_DATA_HOME=" + (full / "data").string()}, true, true),
              },
              joined(oddValues([&](const std::string &value) {
                         return Row{{"--script", value}, 2, "cannot read \"" + value + "\""};
                     }),
                     oddValues([&](const std::string &value) {
                         // The picture's name, whatever it is; then a display is needed.
                         return Row{{"--screenshot", value}, 1, noDisplay};
                     }))));
}

TEST_F(ProgramCommandLine, TandrelScreens) {
    const fs::path full = fullDisk();
    const fs::path shots = scratch.path() / "shots";
    fs::create_directories(shots);
    ::mkfifo((shots / "kit-tokens-colours.png").c_str(), 0600);
    const std::string out = aFolder.string();
    check(bin("tandrel-screens"),
          joined(
              {
                  {{"--help"}, 0, "--jobs N"},
                  {{"--version"}, 0, ""},
                  {{}, 2, "needs --out DIR"},
                  {{"--", "--out", out}, 2, "needs --out DIR"},
                  {{"--out", out, "--frob"}, 2, "unknown option \"--frob\""},
                  strayDash({"--out", out}),
                  {{"--out", out, "--jobs=0"}, 2, "--jobs takes a number above 0"},
                  {{"--out", out, "--library", missing.string()}, 2, "no library folder at"},
                  {{"--out", out, "--library", aFile.string()}, 2, "no library folder at"},
                  {{"--out", out, "--library", aFolder.string()}, 2, "is no library"},
                  {{"--out", out, "no-such-screen"}, 2, "no screen named no-such-screen"},
                  // No display is needed: every screen is drawn offscreen.
                  {{"--list"}, 0, "kit-"},
                  fullStandardOutput({"--help"}),
                  fullStandardOutput({"--list"}),
                  failedWrite({"--out", shots.string(), "kit-tokens-colours"},
                              "\"" + (shots / "kit-tokens-colours.png").string() +
                                  "\" is no regular file",
                              {}, false),
                  // The run's summary still goes to standard output.
                  failedWrite({"--out", full.string(), "kit-tokens-colours"},
                              "FAILED kit-tokens-colours.png: cannot write \"" +
                                  (full / "kit-tokens-colours.png").string() +
                                  "\": No space left on device",
                              {}, true, true),
              },
              joined(oddValues([&](const std::string &value) {
                         return Row{{"--out", out, "--jobs", value},
                                    2,
                                    "--jobs takes a number above 0, not \"" + value + "\""};
                     }),
                     joined(oddValues([&](const std::string &value) {
                                return Row{{"--out", out, "--library", value},
                                           2,
                                           "no library folder at " + value};
                            }),
                            oddValues([&](const std::string &value) {
                                // The folder's name, whatever it is: the screen is looked up
                                // first.
                                return Row{{"--out", value, "no-such-screen"},
                                           2,
                                           "no screen named no-such-screen"};
                            })))));
}

TEST_F(ProgramCommandLine, TandrelScreenshot) {
    const fs::path full = fullDisk();
    // A display of the test's own for the picture written on the full disk.
    const XServer server;
    std::vector<Row> rows = {
        {{"--help"}, 0, "OUT.png [X Y WIDTH HEIGHT]"},
        {{"--version"}, 0, ""},
        {{}, 2, "needs OUT.png"},
        {{"--"}, 2, "needs OUT.png"},
        // A picture named "-x.png", which needs a display.
        {{"--", "-x.png"}, 1, "DISPLAY names no X display"},
        {{"--frob"}, 2, "unknown option \"--frob\""},
        strayDash(),
        strayDash({"out.png"}),
        {{"out.png", "1"}, 2, "takes OUT.png alone, or with X Y WIDTH HEIGHT, not 1 number"},
        {{"out.png", "0", "0", "0", "10"}, 2, "WIDTH takes a whole number above 0, not \"0\""},
        {{"out.png"}, 1, "DISPLAY names no X display"},
        {{"out.png"}, 1, noServer, {deadDisplay}},
        fullStandardOutput({"--help"}),
        // Refused before the display is read.
        failedWrite({pipe.string()}, "\"" + pipe.string() + "\" is no regular file", {}, false),
        failedWrite({aFolder.string()}, "is no regular file", {}, false),
        failedWrite({(missing / "out.png").string()}, "no folder", {}, false),
    };
    if (server.display.empty()) {
        GTEST_LOG_(INFO) << "skipped (Xvfb is not installed): a picture on a full disk";
    } else {
        rows.push_back(failedWrite({(full / "shot.png").string()}, "No space left on device",
                                   {"DISPLAY=" + server.display}));
    }
    check(bin("tandrel-screenshot"), rows);
}

TEST_F(ProgramCommandLine, AnOutputThatIsALinkIsWrittenWhereItLeadsOrRefused) {
    const fs::path shots = scratch.path() / "linked shots";
    const fs::path data = home / "data";
    const fs::path group = privateFolder(data / "group.com.ostrevale.tandrel");
    const std::string empty = script.string();
    const std::string offscreen = "QT_QPA_PLATFORM=offscreen";
    const XServer server;
    const fs::path app = scratch.path() / "Embrik.app";
    fs::create_directories(app / "Contents/MacOS");
    std::ofstream(app / "Contents/MacOS/Embrik") << "the wrapper";
    ASSERT_EQ(run(bin("embrik-sign"), {"keygen", (scratch.path() / "key").string()},
                  {"PATH=/usr/bin:/bin"}, "")
                  .status,
              0);
    std::vector<LinkRow> rows = {
        // A key and an archive are written only as new files: refused, the link kept.
        {bin("embrik-sign"),
         {"keygen", (scratch.path() / "key link").string()},
         scratch.path() / "key link",
         false,
         "File exists"},
        {bin("embrik-sign"),
         {"sign", "--key", (scratch.path() / "key").string(), "--team", "TEAM123456", app.string(),
          (scratch.path() / "linked.zip").string()},
         scratch.path() / "linked.zip",
         false,
         "is there already"},
        // Files for the user alone (the suite, the queue, the settings, the marker) are never
        // written through a link, which would narrow the file it names: refused, the link kept.
        {bin("tandrel-bridge"),
         {"select", "--sequence", "S"},
         group / "group.com.ostrevale.tandrel.ini",
         false,
         "it is a symbolic link, and settings are never written through one"},
        {bin("tandrel-feedback"),
         {"Hi"},
         privateFolder(data / "Tandrel") / "feedback_retry_queue.json",
         false,
         "A file for the user alone is never written through a link",
         {},
         "[]"},
        // It ends on the timeline it does not find, its settings not stored.
        {bin("tandrel-serve"),
         {"--settings", (scratch.path() / "linked.ini").string(), "--timeline", "NoSuch",
          library.string()},
         scratch.path() / "linked.ini",
         false,
         "no timeline \"NoSuch\""},
        {EMBRIK_PATH, {}, data / "Tandrel/plugin_version.json", false, "could not be recorded"},
        {bin("tandrel-editor-sim"),
         {"--no-host", "--script", empty, "--screenshot", (scratch.path() / "panel.png").string()},
         scratch.path() / "panel.png",
         true,
         {},
         {offscreen}},
        {bin("tandrel-screens"),
         {"--out", shots.string(), "kit-tokens-colours"},
         shots / "kit-tokens-colours.png",
         true},
    };
    if (server.display.empty()) {
        GTEST_LOG_(INFO) << "skipped (Xvfb is not installed): a picture through a link";
    } else {
        rows.push_back({bin("tandrel-screenshot"),
                        {(scratch.path() / "shot.png").string()},
                        scratch.path() / "shot.png",
                        true,
                        {},
                        {"DISPLAY=" + server.display}});
    }
    checkLinks(rows);
}

// Another user plants, in a folder of the user's that is open to all or in one of his own in
// the shared temporary folder, under the names the tools write, links to the user's documents, a
// link that leads nowhere yet and a named pipe: tandrel-screens --home and library-saver refuse
// such a folder before they make, remove or open anything; no tool writes through his link; and
// nothing of the user's is touched.
TEST_F(ProgramCommandLine, TheToolsRefuseAFolderAnotherUserMayWriteAndFollowNoLinkThere) {
    if (const std::string why = testing::OtherUser::unavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const fs::path shared = testing::OtherUser::sharedFolder(scratch.path());
    const fs::path documents = scratch.path() / "victim/Documents";
    fs::create_directories(documents);
    std::ofstream(documents / "thesis.txt") << "the thesis";
    const auto planted = [&](const std::string &folder) {
        const std::string at = testing::quotedWord((shared / folder).string());
        return "cd " + at + " && ln -s " + testing::quotedWord(documents.string()) +
               " kit-tokens-colours && ln -s " +
               testing::quotedWord((documents / "thesis.txt").string()) + " 0.tar && ln -s " +
               testing::quotedWord((documents / "new.txt").string()) +
               " 1.tar && mkfifo 2.tar && mkdir hostile-library && ln -s " +
               testing::quotedWord((documents / "thesis.txt").string()) + " frame-00000.png";
    };
    // The user's own folder left open to all, and one the other user made.
    fs::create_directory(shared / "open");
    fs::permissions(shared / "open", fs::perms::all);
    ASSERT_EQ(testing::OtherUser::shell(planted("open")).status, 0);
    ASSERT_EQ(testing::OtherUser::shell("mkdir " + testing::quotedWord((shared / "his").string()) +
                                        " && " + planted("his"))
                  .status,
              0);
    const std::string open = (shared / "open").string();
    const std::string his = (shared / "his").string();
    const std::string everybody = open + ": writable by everybody (permissions 0777)";
    const std::string another = his + ": belongs to another user (user ID 65534)";
    const std::string shots = (scratch.path() / "shots").string();
    check(bin("tandrel-screens"),
          {
              {{"--out", shots, "--home", open, "kit-tokens-colours"},
               2,
               "--home \"" + open + "\" is refused: " + everybody},
              {{"--out", shots, "--home", open + "/screens", "kit-tokens-colours"},
               2,
               "is refused: " + everybody},
              {{"--out", shots, "--home", his, "kit-tokens-colours"}, 2, "is refused: " + another},
          });
    check(bin("library-saver"),
          {
              {{library.string(), open}, 2, "is refused: " + everybody},
              {{library.string(), open + "/saves"}, 2, "is refused: " + everybody},
              {{library.string(), his}, 2, "is refused: " + another},
          });
    // Frames go into any folder, but never through another user's link.
    check(bin("tandrel-fxhost"),
          {
              {{"--out", open, "--times", "0", "--quiet"},
               1,
               "\"" + open +
                   "/frame-00000.png\" is refused: it leads through a link another user made "
                   "(user ID 65534)"},
          });
    EXPECT_EQ(filesOf(documents.parent_path()).size(), 1u);
    std::ifstream thesis(documents / "thesis.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(thesis), {}), "the thesis");
    EXPECT_FALSE(fs::exists(documents / "new.txt"));
    for (const fs::path &folder : {shared / "open", shared / "his"}) {
        EXPECT_EQ(treeOf(folder),
                  (std::set<std::string>{"0.tar", "1.tar", "2.tar", "frame-00000.png",
                                         "hostile-library/", "kit-tokens-colours/"}))
            << folder;
    }
}

// A link in a screen's place in the user's own --home folder goes, and what it leads to stays.
TEST_F(ProgramCommandLine, TheScreensHomeRemovesALinkThereWithoutFollowingIt) {
    const fs::path documents = scratch.path() / "Documents";
    fs::create_directories(documents);
    std::ofstream(documents / "thesis.txt") << "the thesis";
    const fs::path own = scratch.path() / "screens-home";
    fs::create_directories(own);
    fs::permissions(own, fs::perms::owner_all);
    fs::create_directory_symlink(documents, own / "kit-tokens-colours");
    const Ran ran = run(bin("tandrel-screens"),
                        {"--out", (scratch.path() / "shots").string(), "--home", own.string(),
                         "kit-tokens-colours"},
                        environmentWith({}), "", {}, work);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(treeOf(documents), std::set<std::string>{"thesis.txt"});
    EXPECT_FALSE(fs::is_symlink(own / "kit-tokens-colours"));
    EXPECT_TRUE(fs::is_directory(own / "kit-tokens-colours/config"));
}

// One more library than a start may ask for, each of them one that would be refused.
std::vector<std::string> tooManyLibraries() {
    std::vector<std::string> words;
    for (int i = 0; i <= 100; ++i) {
        words.insert(words.end(),
                     {"--add-library", "/no/such/" + std::to_string(i) + ".fcpbundle"});
    }
    return words;
}

TEST_F(ProgramCommandLine, EmbrikHost) {
    check(
        EMBRIK_HOST_PATH,
        joined(
            {
                {{"--help"}, 0, "--add-library PATH"},
                {{"--version"}, 0, ""},
                {{"--frob"}, 2, "unknown option \"--frob\""},
                {{"--add-library"}, 2, "--add-library needs PATH"},
                {{library.string()}, 2, "takes no argument"},
                {{"--", "--add-library", library.string()},
                 2,
                 "takes no argument \"--add-library\""},
                // Refused before a display is needed, whether a host runs or not.
                {{"--add-library", (missing / "x.fcpbundle").string()}, 2, "no library folder at"},
                {{"--add-library=" + aFolder.string()}, 2, "is no library"},
                {{"--add-library", aFile.string()}, 2, "no library folder at"},
                {tooManyLibraries(), 2, "at most 100 are taken at once"},
                {{}, 1, noDisplay},
                {{"--add-library", library.string() + "/"}, 1, noServer, {deadDisplay}},
                strayDash(),
                fullStandardOutput({"--help"}),
            },
            oddValues([&](const std::string &value) {
                return Row{{"--add-library", value}, 2, "no library folder at"};
            })));
}

TEST_F(ProgramCommandLine, Embrik) {
    check(EMBRIK_PATH,
          {
              {{"--help"}, 0, "--silent-install"},
              {{"--version"}, 0, ""},
              {{"--frob"}, 2, "unknown option \"--frob\""},
              strayDash(),
              {{"now"}, 2, "takes no argument \"now\""},
              {{"--", "--silent-install"}, 2, "takes no argument \"--silent-install\""},
              {{"--silent-install"}, 1, noServer, {deadDisplay}},
              // Without a display at all it installs, and prints what its window would show.
              {{}, 0, "Embrik plugin installed.", {}, false, true},
              fullStandardOutput({"--help"}),
              fullStandardOutput({}, true),
          });
}

#endif

} // namespace
} // namespace tandrel
