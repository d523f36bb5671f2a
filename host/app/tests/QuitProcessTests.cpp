// How the host and tandrel-serve end, as a user ends them, while a thread waits on a share
// that has gone deaf (a request it has taken is waited out even by SIGKILL): every quit lets
// go at once of what others wait on (the lock, sockets, pipes) and of every thread it can, so
// that a new start becomes the host; a start that looks at a library on such a share answers
// within a second; and a change the window has shown survives a SIGTERM right after it.
// The host is played by tandrel_host_probe: the host's own entry, driven through its standard
// input. Skipped, saying why, where FUSE cannot be mounted.

#include "host/app/SingleInstance.h"
#include "host/app/tests/HostProcess.h"

#include "core/support/Json.h"
#include "core/support/JsonText.h"
#include "core/tests/LibraryFixture.h"
#include "host/feedback/FeedbackPayload.h"
#include "host/feedback/RetryQueueFile.h"
#include "host/state/AppState.h"
#include "host/state/tests/RemoteLibraryFixture.h"
#include "platform/runtime/LockFile.h"
#include "samples/SampleLibraryWriter.h"
#include "testing/RunningProgram.h"
#include "testing/SilentShare.h"

#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::RunningProgram;

std::vector<std::string> environmentOf(const QProcessEnvironment &environment) {
    std::vector<std::string> variables;
    for (const QString &variable : environment.toStringList()) {
        variables.push_back(variable.toStdString());
    }
    return variables;
}

// The threads of the process, as /proc lists them: their ids and states.
std::vector<std::pair<std::string, char>> threadsOf(pid_t pid) {
    std::vector<std::pair<std::string, char>> threads;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *listing = ::opendir(tasks.c_str());
    if (listing == nullptr) {
        return threads;
    }
    while (const dirent *entry = ::readdir(listing)) {
        const std::string id = entry->d_name;
        if (id == "." || id == "..") {
            continue;
        }
        std::ifstream stat(tasks + "/" + id + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(") ");
        threads.emplace_back(id, close == std::string::npos ? 'X' : line[close + 2]);
    }
    ::closedir(listing);
    return threads;
}

// Its threads that have neither ended nor wait in the kernel where nothing ends them (a
// request of a deaf share, once the process has been told to end).
int runningThreads(pid_t pid) {
    int running = 0;
    for (const auto &[id, state] : threadsOf(pid)) {
        running += state != 'Z' && state != 'X' && state != 'D' ? 1 : 0;
    }
    return running;
}

// Whether one of its threads waits for an answer of a FUSE file system.
bool waitsOnAShare(pid_t pid) {
    for (const auto &[id, state] : threadsOf(pid)) {
        std::ifstream wchan("/proc/" + std::to_string(pid) + "/task/" + id + "/wchan");
        std::string waitsIn;
        std::getline(wchan, waitsIn);
        if (waitsIn == "request_wait_answer") {
            return true;
        }
    }
    return false;
}

// What the process still holds that others may wait on, through the threads it has left: its
// sockets and pipes, and its files in `ours`.
std::set<std::string> heldBy(pid_t pid, const fs::path &ours) {
    std::set<std::string> held;
    for (const auto &[id, state] : threadsOf(pid)) {
        const std::string fds = "/proc/" + std::to_string(pid) + "/task/" + id + "/fd";
        DIR *listing = ::opendir(fds.c_str());
        if (listing == nullptr) {
            continue;
        }
        while (const dirent *entry = ::readdir(listing)) {
            char target[4096];
            const ssize_t length =
                ::readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target);
            const std::string what =
                length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
            if (what.starts_with("socket:") || what.starts_with("pipe:") ||
                what.starts_with(ours.string())) {
                held.insert(what);
            }
        }
        ::closedir(listing);
    }
    return held;
}

bool lockIsHeld(const fs::path &lock) {
    return platform::LockFile::tryLock(lock, 0ms).isHeldByAnother();
}

struct QuitProcesses : testing::RemoteLibraryFixture {
    QuitProcesses() {
        // Shown by the share as the host would read a preset file there.
        std::ofstream(folder / "share" / "Shared.json")
            << *AppState::exportPresetData(AppState::bundledPresets().front());
    }

    std::vector<std::string> environmentIn(const QTemporaryDir &home) const {
        return environmentOf(testing::hostEnvironment(home));
    }
    static fs::path lockIn(const QTemporaryDir &home) {
        return home
            .filePath(QStringLiteral("XDG_RUNTIME_DIR/") +
                      QString::fromUtf8(SingleInstance::socketName) + QStringLiteral(".lock"))
            .toStdString();
    }
    // Until a thread of the process waits on the share: a drive mounted has every library's
    // path looked at, the share's too.
    bool waitsOnTheShare(pid_t pid, bool mountADrive) {
        std::optional<testing::SilentShare> drive;
        if (mountADrive) {
            drive.emplace(TANDREL_SILENT_FS, folder / "local", folder / "drive", 5ms);
        }
        for (const auto until = Clock::now() + 20s; Clock::now() < until;
             std::this_thread::sleep_for(10ms)) {
            if (waitsOnAShare(pid)) {
                return true;
            }
        }
        return false;
    }
    // How long after `since` the process let go of what others wait on and of every thread
    // but those waiting on the share; nothing when it had not after 10 s.
    std::optional<std::chrono::milliseconds> letGoAfter(Clock::time_point since, pid_t pid,
                                                        const QTemporaryDir &home,
                                                        const fs::path &lock) {
        const fs::path ours = home.path().toStdString();
        while (Clock::now() < since + 10s) {
            if ((lock.empty() || !lockIsHeld(lock)) && runningThreads(pid) == 0 &&
                heldBy(pid, ours).empty()) {
                return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
            }
            std::this_thread::sleep_for(2ms);
        }
        for (const std::string &held : heldBy(pid, ours)) {
            ADD_FAILURE() << "still held: " << held;
        }
        ADD_FAILURE() << runningThreads(pid) << " threads run";
        return std::nullopt;
    }

    const fs::path local = sample::SampleLibraryWriter::write(
        testing::describedLibrary("Local", {{"Near", 3}}), folder / "local");
    const fs::path sharedPreset = folder / "mounted" / "Shared.json";
};

// SIGTERM, SIGINT and Ctrl+Q of the host while a reading waits on a deaf share, and Ctrl+Q
// while a preset file is read from it: within a second the host holds no lock, socket or pipe
// and no thread but those in the share's wait, and a new start becomes the host.
TEST_F(QuitProcesses, EveryQuitOfTheHostLetsGoWhileAThreadWaitsOnADeafShare) {
    enum class Way { sigterm, sigint, ctrlQ, ctrlQDuringImport };
    const struct {
        Way way;
        const char *name;
    } cases[] = {{Way::sigterm, "SIGTERM"},
                 {Way::sigint, "SIGINT"},
                 {Way::ctrlQ, "Ctrl+Q"},
                 {Way::ctrlQDuringImport, "Ctrl+Q during an import"}};
    for (const auto &[way, name] : cases) {
        SCOPED_TRACE(name);
        QTemporaryDir home;
        const std::vector<std::string> environment = environmentIn(home);
        const fs::path lock = lockIn(home);
        RunningProgram host(TANDREL_HOST_PROBE,
                            {"--add-library", onShare.string(), "--add-library", local.string()},
                            environment, true);
        ASSERT_EQ(host.lineStartingWith("ready"), "ready");
        // Both libraries read.
        ASSERT_FALSE(
            host.lineStartingWith("status: Select a timeline to start burn-in (2 available)")
                .empty());
        share.silence();
        share.deafen();
        if (way == Way::ctrlQDuringImport) {
            host.say("import " + sharedPreset.string());
        }
        ASSERT_TRUE(waitsOnTheShare(host.pid(), way != Way::ctrlQDuringImport)) << host.seen;

        const auto quitAt = Clock::now();
        if (way == Way::sigterm || way == Way::sigint) {
            ::kill(host.pid(), way == Way::sigterm ? SIGTERM : SIGINT);
        } else {
            host.say("quit");
        }
        const std::optional<std::chrono::milliseconds> after =
            letGoAfter(quitAt, host.pid(), home, lock);
        ASSERT_TRUE(after);
        EXPECT_LT(after->count(), 1000);
        GTEST_LOG_(INFO) << name << ": let go after " << after->count() << " ms";

        RunningProgram next(EMBRIK_HOST_PATH, {}, environment, false);
        for (const auto until = Clock::now() + 60s; !lockIsHeld(lock) && Clock::now() < until;) {
            std::this_thread::sleep_for(10ms);
        }
        RunningProgram another(EMBRIK_HOST_PATH, {}, environment, false);
        EXPECT_EQ(another.endsWithin(60s), 0) << another.output();
        // What waited on the share ends once it answers.
        share.answer();
    }
    // What waits on the share ends with it.
    share.unmount();
}

// SIGTERM of tandrel-serve while a reading waits on a deaf share: within a second it holds
// nothing of ours and no thread but those in the share's wait, and a new run on the same
// settings serves what it served.
TEST_F(QuitProcesses, ASigtermOfServeLetsGoWhileAThreadWaitsOnADeafShare) {
    QTemporaryDir home;
    const std::vector<std::string> environment = environmentIn(home);
    const std::string settings = home.filePath(QStringLiteral("serve.ini")).toStdString();
    RunningProgram serve(
        TANDREL_SERVE,
        {"--timeline", "Near", "--settings", settings, onShare.string(), local.string()},
        environment, false);
    ASSERT_FALSE(serve.lineStartingWith("snapshot: 'Near'", 120s).empty());
    share.silence();
    share.deafen();
    ASSERT_TRUE(waitsOnTheShare(serve.pid(), true)) << serve.seen;

    const auto quitAt = Clock::now();
    ::kill(serve.pid(), SIGTERM);
    const std::optional<std::chrono::milliseconds> after =
        letGoAfter(quitAt, serve.pid(), home, {});
    ASSERT_TRUE(after);
    EXPECT_LT(after->count(), 1000);

    RunningProgram next(TANDREL_SERVE, {"--settings", settings}, environment, false);
    EXPECT_FALSE(next.lineStartingWith("status: Serving 'Near'", 120s).empty());
    share.unmount();
}

// A start of the host, or of tandrel-serve, whose library is on a deaf share answers within a
// second, saying so, and leaves nothing of it waiting: it ends whole.
TEST_F(QuitProcesses, AStartWithALibraryOnADeafShareAnswersWithinASecond) {
    QTemporaryDir home;
    share.silence();
    share.deafen();
    const struct {
        const char *program;
        std::vector<std::string> arguments;
    } starts[] = {{EMBRIK_HOST_PATH, {"--add-library", onShare.string()}},
                  {TANDREL_SERVE, {onShare.string()}}};
    for (const auto &[program, arguments] : starts) {
        SCOPED_TRACE(program);
        const auto startedAt = Clock::now();
        RunningProgram start(program, arguments, environmentIn(home), false);
        const std::optional<int> status = start.endsWithin(10s);
        const auto took = Clock::now() - startedAt;
        ASSERT_TRUE(status) << "the start did not end";
        const std::string said = start.output();
        EXPECT_EQ(*status, 2) << said;
        EXPECT_NE(said.find("did not answer"), std::string::npos) << said;
        EXPECT_LT(took, 1s);
    }
    share.unmount();
}

// A start whose libraries are on a share that answers each request late (150 ms) waits for
// them, however much longer than a second they take together: the share answers, and is not
// said not to. The host becomes the host; tandrel-serve goes on to serve.
TEST_F(QuitProcesses, AStartWithLibrariesOnASlowShareWaitsForThem) {
    for (const char *name : {"Second", "Third"}) {
        sample::SampleLibraryWriter::write(testing::describedLibrary(name, {{"E", 1}}),
                                           folder / "share");
    }
    testing::SilentShare slow(TANDREL_SILENT_FS, folder / "share", folder / "slow", 150ms);
    ASSERT_EQ(slow.refusal(), "");
    std::vector<std::string> libraries;
    std::vector<std::string> added;
    for (const char *name : {"Remote", "Second", "Third"}) {
        libraries.push_back((folder / "slow" / (std::string(name) + ".fcpbundle")).string());
        added.insert(added.end(), {"--add-library", libraries.back()});
    }
    QTemporaryDir home;
    const fs::path lock = lockIn(home);

    RunningProgram serve(TANDREL_SERVE, libraries, environmentIn(home), false);
    EXPECT_EQ(serve.lineStartingWith("status: "), "status: No libraries loaded");
    RunningProgram host(EMBRIK_HOST_PATH, added, environmentIn(home), false);
    for (const auto until = Clock::now() + 60s;
         !lockIsHeld(lock) && !host.endsWithin(10ms) && Clock::now() < until;) {
    }
    EXPECT_TRUE(lockIsHeld(lock)) << host.output();
}

// A library added, a chip moved and a setting changed, each followed by SIGTERM 0, 5 and 20 ms
// after the window showed it: each is in the settings the next start reads.
TEST(QuitKeepsChanges, EveryChangeTheWindowShowedSurvivesASigtermRightAfterIt) {
    testing::ScratchFolder folder;
    QTemporaryDir home;
    const std::vector<std::string> environment = environmentOf(testing::hostEnvironment(home));
    const QString settingsFile =
        home.filePath(QStringLiteral("XDG_CONFIG_HOME/Ostrevale/Embrik Host.conf"));
    std::vector<fs::path> added;
    int moves = 0;
    std::string timecode;
    int change = 0;
    for (const int delay : {0, 5, 20}) {
        for (int round = 0; round < 20; ++round, ++change) {
            SCOPED_TRACE("change " + std::to_string(change) + ", SIGTERM after " +
                         std::to_string(delay) + " ms");
            RunningProgram host(TANDREL_HOST_PROBE, {}, environment, true);
            ASSERT_EQ(host.lineStartingWith("ready"), "ready");
            if (change % 3 == 0) {
                const fs::path library = sample::SampleLibraryWriter::write(
                    testing::describedLibrary("L" + std::to_string(change), {{"E", 1}}),
                    folder / std::to_string(change));
                RunningProgram start(EMBRIK_HOST_PATH, {"--add-library", library.string()},
                                     environment, false);
                ASSERT_EQ(start.endsWithin(60s), 0) << start.output();
                added.push_back(library);
            } else if (change % 3 == 1) {
                host.say("chip");
                ASSERT_EQ(host.lineStartingWith("done "), "done chip");
                ++moves;
            } else {
                timecode = "01:00:00:" + std::to_string(change);
                host.say("timecode " + timecode);
                ASSERT_EQ(host.lineStartingWith("done "), "done timecode " + timecode);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            ::kill(host.pid(), SIGTERM);
            ASSERT_EQ(host.endsWithin(60s), 0) << host.output();

            QSettings settings(settingsFile, QSettings::IniFormat);
            const QVariantMap bookmarks =
                settings.value(QString::fromUtf8(AppState::watchedLibraryBookmarksKey)).toMap();
            for (const fs::path &library : added) {
                EXPECT_TRUE(bookmarks.contains(QString::fromStdString(library.string())))
                    << library;
            }
            EXPECT_EQ(settings.value(QString::fromUtf8(AppState::projectStartTimecodeKey))
                          .toString()
                          .toStdString(),
                      timecode);
            if (moves > 0) {
                const Json presets =
                    parseJsonText(settings.value(QString::fromUtf8(AppState::presetsKey))
                                      .toByteArray()
                                      .toStdString());
                const std::string active =
                    settings.value(QString::fromUtf8(AppState::activePresetIDKey))
                        .toString()
                        .toStdString();
                for (const Json &preset : presets) {
                    if (preset.at("id").get<std::string>() == active) {
                        EXPECT_NEAR(preset.at("elements").at(0).at("posX").get<double>(),
                                    0.03 + 0.01 * moves, 1e-9);
                    }
                }
            }
        }
    }
}

// Feedback sent right before the host ends (SIGTERM or Ctrl+Q), whose post has no answer yet,
// waits in the queue's file for the next start, as the feedback service's own end keeps it.
TEST(QuitKeepsChanges, FeedbackWhosePostHasNoAnswerYetWaitsInTheQueue) {
    for (const bool byCtrlQ : {false, true}) {
        SCOPED_TRACE(byCtrlQ ? "Ctrl+Q" : "SIGTERM");
        // Its connections are taken (by the system) and never answered.
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        QTemporaryDir home;
        QProcessEnvironment environment = testing::hostEnvironment(home);
        environment.insert(QStringLiteral("TANDREL_FEEDBACK_SERVER"),
                           QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        RunningProgram host(TANDREL_HOST_PROBE, {}, environmentOf(environment), true);
        ASSERT_EQ(host.lineStartingWith("ready"), "ready");
        host.say("feedback typed before quitting");
        ASSERT_EQ(host.lineStartingWith("done "), "done feedback typed before quitting");
        if (byCtrlQ) {
            host.say("quit");
        } else {
            ::kill(host.pid(), SIGTERM);
        }
        ASSERT_EQ(host.endsWithin(60s), 0) << host.output();

        std::ifstream queue(
            home.filePath(QStringLiteral("XDG_DATA_HOME/Tandrel/feedback_retry_queue.json"))
                .toStdString(),
            std::ios::binary);
        std::ostringstream text;
        text << queue.rdbuf();
        const auto kept = RetryQueueFile::decode<FeedbackPayload>(text.str()).entries;
        ASSERT_EQ(kept.size(), 1u) << text.str();
        EXPECT_EQ(kept[0].operation.text, "typed before quitting");
    }
}

} // namespace
} // namespace tandrel
