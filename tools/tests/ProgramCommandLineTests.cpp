// Every program of ours as a newcomer meets it from a terminal: --help and --version on
// standard output with status 0, without a display; a wrong option or value, a missing file or
// a folder where a file is wanted named in one line on standard error with its status; nothing
// made that was not asked for; no wait on input already found wrong; and for the programs that
// open windows, one line that a display is needed where none can be reached.

#include "core/tests/TemporaryFolder.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "support/ToolCommandLine.h"
#include "tools/tandrel-serve/tests/RunningProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

extern char **environ;

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// What one run of a program did.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
    bool ended = true;
};

// Runs the program with `input` on its standard input (then its end) and the environment
// given, reading its two streams apart. A program still running after a minute is killed:
// it waited on something, which the table says it must not.
Ran run(const fs::path &program, const std::vector<std::string> &arguments,
        const std::vector<std::string> &environment, const std::string &input) {
    int out[2], err[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
        ::pipe2(in, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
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
};

class ProgramCommandLine : public ::testing::Test {
protected:
    ProgramCommandLine() {
        fs::create_directories(home);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        fs::create_directories(aFolder);
        std::ofstream(aFile) << "not what is wanted\n";
        std::ofstream(script) << "";
        ::mkfifo(pipe.c_str(), 0600);
        library = sample::SampleLibraryWriter::write(sample::standardSampleLibrary(),
                                                     scratch.path() / "libraries");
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
                // The session bus, the locale; never a display unless the row names one.
                const std::string setting = *variable;
                if (setting.starts_with("DBUS_SESSION_BUS_ADDRESS=") ||
                    setting.starts_with("LANG=") || setting.starts_with("LC_ALL=")) {
                    environment.push_back(setting);
                }
            }
            environment.insert(environment.end(), row.environment.begin(), row.environment.end());
            const std::set<std::string> before = treeOf(scratch.path());
            const Ran ran = run(program, row.arguments, environment, "");
            ASSERT_TRUE(ran.ended) << "still running after a minute\n" << ran.out << ran.err;
            EXPECT_EQ(ran.status, row.status) << ran.out << ran.err;
            if (row.status == 0) {
                EXPECT_EQ(ran.err, "");
                const bool help = std::find(row.arguments.begin(), row.arguments.end(), "--help") !=
                                  row.arguments.end();
                const bool version = std::find(row.arguments.begin(), row.arguments.end(),
                                               "--version") != row.arguments.end();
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
        }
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
    fs::path library;
};

const std::string noDisplay = "needs a display to open its windows: DISPLAY is not set";
const std::string deadDisplay = "DISPLAY=:99999";
const std::string noServer =
    "needs a display to open its windows: could not connect to display :99999";

TEST_F(ProgramCommandLine, TandrelCli) {
    check(bin("tandrel-cli"),
          {
              {{"--help"}, 0, "tandrel-cli snapshot LIBRARY TIMELINE [--preset NAME]"},
              {{"--version"}, 0, ""},
              {{}, 2, "no command given: scan, edl, snapshot or validate (see tandrel-cli"},
              {{"--frob"}, 2, "unknown option \"--frob\""},
              {{"scan", "--frob", library.string()}, 2, "unknown option \"--frob\" (usage: "},
              {{"snapshot", library.string(), "Sample", "--preset"}, 2, "--preset needs NAME"},
              {{"scan", (missing / "x.fcpbundle").string()}, 1, "is no folder, so no library"},
              {{"scan", aFile.string()}, 1, "is no folder, so no library"},
              {{"validate", library.string(), "Sample", aFolder.string()},
               2,
               "FCPXML file could not be read"},
              {{"validate", library.string(), "Sample", pipe.string()}, 2, "a pipe"},
              {{"edl", library.string(), "NoSuch"}, 1, "no timeline \"NoSuch\"", {}, true},
          });
}

TEST_F(ProgramCommandLine, TandrelFxhost) {
    check(bin("tandrel-fxhost"),
          {
              {{"--help"}, 0, "--times LIST"},
              {{"--version"}, 0, ""},
              {{}, 2, "--out DIR is required (see tandrel-fxhost --help)"},
              {{"--out", aFolder.string(), "--frob"}, 2, "unknown option \"--frob\""},
              {{"--out=" + aFolder.string(), "--rate=x"},
               2,
               "rate numerator \"x\" is not a whole number"},
              {{"--out", aFolder.string(), "frames"}, 2, "takes no argument \"frames\""},
              // The frames' folder is made only for a module that loads.
              {{"--out", (missing / "frames").string(), "--module", (missing / "m.so").string()},
               1,
               "cannot load"},
              {{"--out", aFolder.string(), "--module", aFolder.string()}, 1, "is no module file"},
              {{"--out", aFolder.string(), "--module", pipe.string()}, 1, "is no module file"},
          });
}

TEST_F(ProgramCommandLine, TandrelTimecode) {
    check(bin("tandrel-timecode"),
          {
              {{"--help"}, 0, "--allow-other-rate"},
              {{"--version"}, 0, ""},
              {{}, 2, "no command given: probe or write"},
              {{"probe", "--frob", aFile.string()}, 2, "unknown option \"--frob\""},
              {{"write", aFile.string(), "01:00:00:00"}, 2, "is not START@RATE"},
              {{"write", aFile.string(), "01:00:00:00@25", "--duration"},
               2,
               "--duration needs TIMECODE"},
              {{"probe", missing.string()}, 1, "could not be read"},
              {{"probe", aFolder.string()}, 1, "is no regular file, so no movie"},
              {{"probe", pipe.string()}, 1, "is no regular file, so no movie"},
              {{"write", pipe.string(), "01:00:00:00@25"}, 1, "is no regular file"},
          });
}

TEST_F(ProgramCommandLine, MakeSampleLibrary) {
    check(bin("make-sample-library"),
          {
              {{"--help"}, 0, "--clips N"},
              {{"--version"}, 0, ""},
              {{}, 2, "needs DIR"},
              {{"--frob", aFolder.string()}, 2, "unknown option \"--frob\""},
              {{"--clips=x", aFolder.string()}, 2, "--clips takes a number from 1 to 1000000"},
              {{"--hostile", "--clips", "3", aFolder.string()}, 2, "cannot go together"},
              {{aFile.string()}, 1, "is no folder"},
              {{"--clips=2", (scratch.path() / "large").string()},
               0,
               "Large.fcpbundle",
               {},
               false,
               true},
          });
}

TEST_F(ProgramCommandLine, LibrarySaver) {
    const std::string saves = (scratch.path() / "saves").string();
    check(bin("library-saver"),
          {
              {{"--help"}, 0, "kill-journal"},
              {{"--version"}, 0, ""},
              {{}, 2, "needs LIBRARY and SCRATCH"},
              {{(missing / "Sample.fcpbundle").string()}, 2, "needs SCRATCH"},
              {{library.string(), saves, "--frob"}, 2, "unknown option \"--frob\""},
              // Refused before it says "ready", and before anything is written.
              {{(missing / "Sample.fcpbundle").string(), saves}, 2, "is no sample library"},
              {{aFile.string(), saves}, 2, "is no sample library"},
              {{library.string(), aFile.string()}, 2, "is no folder"},
          });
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

// scripts/demo with a preset that is none stops at its snapshot, saying which presets there
// are, and leaves the last run's video. Run in a tree of its own whose setup and build do
// nothing, over the programs of this build.
TEST_F(ProgramCommandLine, TheDemoChecksItsPresetBeforeItRemovesTheLastVideo) {
    const fs::path tree = scratch.path() / "tree";
    fs::create_directories(tree / "scripts");
    fs::create_directories(tree / "build/release");
    fs::create_directories(tree / "out/demo");
    fs::copy_file(fs::path(TANDREL_SOURCE_DIR) / "scripts/demo", tree / "scripts/demo");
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

#ifdef TANDREL_QT_PROGRAMS

TEST_F(ProgramCommandLine, EmbrikSign) {
    check(bin("embrik-sign"),
          {
              {{"--help"}, 0, "embrik-sign verify --public-key PK --team ID ZIP"},
              {{"--version"}, 0, ""},
              {{}, 2, "no command given: keygen, sign or verify"},
              {{"keygen", "--frob", aFile.string()}, 2, "unknown option \"--frob\""},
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
          });
}

TEST_F(ProgramCommandLine, TandrelServe) {
    const fs::path copy = sample::SampleLibraryWriter::write(sample::standardSampleLibrary(),
                                                             scratch.path() / "copy");
    check(bin("tandrel-serve"),
          {
              {{"--help"}, 0, "--settings FILE"},
              {{"--version"}, 0, ""},
              {{}, 2, "needs LIBRARY, or the --settings FILE of an earlier run"},
              {{"--frob", library.string()}, 2, "unknown option \"--frob\""},
              {{"--timeline"}, 2, "--timeline needs T"},
              {{(missing / "x.fcpbundle").string()}, 2, "is not a library folder (.fcpbundle)"},
              {{aFolder.string()}, 2, "is not a library folder (.fcpbundle)"},
              // Nothing is made for the settings but the file: its folders must be there.
              {{"--settings", (missing / "dir/s.ini").string(), library.string()}, 2, "no folder"},
              {{"--settings", aFolder.string(), library.string()}, 2, "is no regular file"},
              {{"--settings", aFolder.string() + "/", library.string()},
               2,
               "names a folder, not a settings file"},
              {{"--settings", pipe.string(), library.string()}, 2, "is no regular file"},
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
          });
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
    check(bin("tandrel-bridge"),
          {
              {{"--help"}, 0, "tandrel-bridge watch [--count N]"},
              {{"--version"}, 0, ""},
              {{}, 2, "no command given: presets, select, drop or watch"},
              {{"select", "--frob"}, 2, "unknown option \"--frob\""},
              {{"watch", "--count=0"}, 2, "--count takes a number from 1 to 1000000, not \"0\""},
              {{"drop"}, 2, "drop needs FILE"},
              {{"drop", missing.string()}, 2, "cannot read"},
              {{"drop", aFolder.string()}, 2, "is no regular file"},
              {{"drop", pipe.string()}, 2, "is no regular file"},
          });
}

TEST_F(ProgramCommandLine, TandrelFeedback) {
    check(bin("tandrel-feedback"),
          {
              {{"--help"}, 0, "--screenshot PNG"},
              {{"--version"}, 0, ""},
              {{}, 2, "give the feedback as one argument that is not blank"},
              {{"--frob", "Hi"}, 2, "unknown option \"--frob\""},
              {{"--screenshot=" + missing.string(), "Hi"}, 2, "cannot read"},
              {{"--screenshot", aFolder.string(), "Hi"}, 2, "is no regular file"},
              {{"--screenshot", pipe.string(), "Hi"}, 2, "is no regular file"},
          });
}

TEST_F(ProgramCommandLine, TandrelEditorSim) {
    check(bin("tandrel-editor-sim"),
          {
              {{"--help"}, 0, "--script FILE"},
              {{"--version"}, 0, ""},
              {{"--frob"}, 2, "unknown option \"--frob\""},
              {{"--script"}, 2, "--script needs FILE"},
              {{"--script", missing.string()}, 2, "cannot read"},
              {{"--script", aFolder.string()}, 2, "is no regular file"},
              {{"--script", pipe.string()}, 2, "is no regular file"},
              {{}, 1, noDisplay},
              {{"--no-host", "--script=" + script.string()}, 1, noServer, {deadDisplay}},
          });
}

TEST_F(ProgramCommandLine, TandrelScreens) {
    check(
        bin("tandrel-screens"),
        {
            {{"--help"}, 0, "--jobs N"},
            {{"--version"}, 0, ""},
            {{}, 2, "needs --out DIR"},
            {{"--out", aFolder.string(), "--frob"}, 2, "unknown option \"--frob\""},
            {{"--out", aFolder.string(), "--jobs=0"}, 2, "--jobs takes a number above 0"},
            {{"--out", aFolder.string(), "--library", missing.string()}, 2, "no library folder at"},
            {{"--out", aFolder.string(), "--library", aFile.string()}, 2, "no library folder at"},
            {{"--out", aFolder.string(), "no-such-screen"}, 2, "no screen named no-such-screen"},
            // No display is needed: every screen is drawn offscreen.
            {{"--list"}, 0, "kit-"},
        });
}

TEST_F(ProgramCommandLine, TandrelScreenshot) {
    check(
        bin("tandrel-screenshot"),
        {
            {{"--help"}, 0, "OUT.png [X Y WIDTH HEIGHT]"},
            {{"--version"}, 0, ""},
            {{}, 2, "needs OUT.png"},
            {{"--frob"}, 2, "unknown option \"--frob\""},
            {{"out.png", "1"}, 2, "takes OUT.png alone, or with X Y WIDTH HEIGHT, not 1 number"},
            {{"out.png", "0", "0", "0", "10"}, 2, "WIDTH takes a whole number above 0, not \"0\""},
            {{"out.png"}, 1, "DISPLAY names no X display"},
            {{"out.png"}, 1, noServer, {deadDisplay}},
        });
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
    check(EMBRIK_HOST_PATH,
          {
              {{"--help"}, 0, "--add-library PATH"},
              {{"--version"}, 0, ""},
              {{"--frob"}, 2, "unknown option \"--frob\""},
              {{"--add-library"}, 2, "--add-library needs PATH"},
              {{library.string()}, 2, "takes no argument"},
              // Refused before a display is needed, whether a host runs or not.
              {{"--add-library", (missing / "x.fcpbundle").string()}, 2, "no library folder at"},
              {{"--add-library=" + aFolder.string()}, 2, "is no library"},
              {{"--add-library", aFile.string()}, 2, "no library folder at"},
              {tooManyLibraries(), 2, "at most 100 are taken at once"},
              {{}, 1, noDisplay},
              {{"--add-library", library.string() + "/"}, 1, noServer, {deadDisplay}},
          });
}

TEST_F(ProgramCommandLine, Embrik) {
    check(EMBRIK_PATH, {
                           {{"--help"}, 0, "--silent-install"},
                           {{"--version"}, 0, ""},
                           {{"--frob"}, 2, "unknown option \"--frob\""},
                           {{"now"}, 2, "takes no argument \"now\""},
                           {{"--silent-install"}, 1, noServer, {deadDisplay}},
                       });
}

#endif

} // namespace
} // namespace tandrel
