// A timeline's reading is whole for what it uses. An event of the library that cannot be read
// (garbage, cut short, a named pipe, a device or a folder in its database's place, another
// user's folder or database) beside the timeline's event holds up nothing and is said; the
// same event holding what the timeline uses (a media, a role, a multicam, a compound clip's
// contents) refuses the timeline, naming it; as the timeline's own event, it refuses the
// timeline, saying why. Read by tandrel-cli (edl, snapshot) and by the host's reading.

#include "core/database/LibraryScanner.h"
#include "core/snapshot/TandrelSnapshot.h"
#include "core/tests/LibraryFixture.h"
#include "host/query/QueryResolver.h"
#include "host/query/tests/QueryFixture.h"
#include "samples/SampleLibraryWriter.h"
#include "testing/OtherUser.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using namespace sample;
using testing::OtherUser;
using testing::ScratchFolder;

// The owner of what another user keeps from the reader (who is OtherUser, "nobody").
constexpr uid_t ownerUid = 65533;

std::string contentsOf(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What `run` returned in a child process, run as OtherUser when `asOtherUser`.
std::string inChild(const std::function<std::string()> &run, bool asOtherUser) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string said = "cannot become another user";
        if (!asOtherUser || (::setgroups(0, nullptr) == 0 && ::setgid(OtherUser::uid) == 0 &&
                             ::setuid(OtherUser::uid) == 0)) {
            try {
                said = run();
            } catch (const std::exception &error) {
                said = std::string("failed: ") + error.what();
            }
        }
        for (size_t written = 0; written < said.size();) {
            const ssize_t put = ::write(out[1], said.data() + written, said.size() - written);
            if (put <= 0) {
                break;
            }
            written += static_cast<size_t>(put);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<size_t>(got));
    }
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return said;
}

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
    // The snapshot's entries, when it wrote one.
    std::optional<nlohmann::json> entries;
};

// tandrel-cli run to its end, as OtherUser when `asOtherUser`, its snapshot written below
// `folder` (which it may write).
CliRun runCli(const std::vector<std::string> &arguments, const fs::path &folder,
              bool asOtherUser) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (asOtherUser) {
        EXPECT_EQ(::chown(folder.c_str(), OtherUser::uid, OtherUser::uid), 0);
    }
    const std::string status = inChild(
        [&] {
            const pid_t cli = ::fork();
            if (cli == 0) {
                const std::string data = "XDG_DATA_HOME=" + folder.string();
                const std::string home = "HOME=" + folder.string();
                std::vector<char *> envp{const_cast<char *>(data.c_str()),
                                         const_cast<char *>(home.c_str()), nullptr};
                std::vector<char *> argv{const_cast<char *>(TANDREL_CLI)};
                for (const std::string &argument : arguments) {
                    argv.push_back(const_cast<char *>(argument.c_str()));
                }
                argv.push_back(nullptr);
                const int outFile =
                    ::open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                const int errFile =
                    ::open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (outFile < 0 || errFile < 0 || ::dup2(outFile, 1) < 0 ||
                    ::dup2(errFile, 2) < 0) {
                    ::_exit(120);
                }
                ::execve(TANDREL_CLI, argv.data(), envp.data());
                ::_exit(121);
            }
            int waited = 0;
            ::waitpid(cli, &waited, 0);
            return std::to_string(WIFEXITED(waited) ? WEXITSTATUS(waited) : -1);
        },
        asOtherUser);
    CliRun run;
    run.status = std::stoi(status);
    run.out = contentsOf(folder / "out");
    run.err = contentsOf(folder / "err");
    if (const fs::path written = folder / "Tandrel" / "current.json"; fs::exists(written)) {
        run.entries = nlohmann::json::parse(contentsOf(written))["entries"];
    }
    return run;
}

// The host's reading of the timeline named `name` of a library loaded before (`watched`): the
// library's databases read anew, then the timeline. "served" and its snapshot's entries, or
// "refused: " and why; then a line for each thing the library's reading said it did not read.
std::string hostReading(const WatchedLibrary &watched, const std::string &name,
                        bool asOtherUser) {
    return inChild(
        [&] {
            QueryResolver resolver(testing::caseInsensitiveOrder);
            resolver.reload({watched});
            std::string said;
            for (const TimelineChoice &timeline : resolver.availableTimelines()) {
                if (timeline.name != name) {
                    continue;
                }
                TandrelSnapshot document;
                document.updatedAt = 0;
                const QueryResolver::TimelineReading read =
                    resolver.readTimeline(timeline.id, document);
                if (read.snapshot) {
                    Json json;
                    to_json(json, *read.snapshot);
                    said = "served " + json["entries"].dump() + "\n";
                } else {
                    said = "refused: " + (read.notWhole ? read.notWhole->said() : "no reason") +
                           "\n";
                }
            }
            for (const ReadingRecord::Outcome &outcome : resolver.notRead()) {
                said += "not read: " + outcome.said() + "\n";
            }
            return said;
        },
        asOtherUser);
}

// Day 1 holds five timelines: "Cut" uses only what Day 1 holds; each other one uses one thing
// that only Day 9 holds.
LibraryDescription neighbouredLibrary() {
    const auto media = [](std::string identifier, std::string fileName) {
        return Media{.identifier = std::move(identifier),
                     .fileName = std::move(fileName),
                     .startFrame = 86400,
                     .durationFrames = 2400,
                     .reel = "R1",
                     .scene = "1",
                     .take = "1"};
    };
    const auto timeline = [](std::string name, std::vector<Clip> spine) {
        return Timeline{.name = std::move(name),
                        .identifier = "",
                        .kind = Timeline::Kind::project,
                        .rate = FrameRate::fps24,
                        .startFrame = 86400,
                        .spine = std::move(spine)};
    };
    Event day1;
    day1.folder = "Day 1";
    // Day 1's asset of MEDIA-N is taken out once the library is written (see withoutAsset):
    // its clip names a media that only Day 9 holds.
    day1.media = {media("MEDIA-A", "A.mov"), media("MEDIA-N", "N.mov")};
    day1.roles = {{"ROLE-V", "Video", {}}};
    const Clip shot = Clip::of("Shot A", "MEDIA-A", 0, 48, "ROLE-V");
    day1.timelines = {
        timeline("Cut", {shot.connect(Clip::of("Over", "MEDIA-A", 100, 24, "ROLE-V"), 12, 1)}),
        timeline("Cut with media", {Clip::of("Shot N", "MEDIA-N", 0, 48, "ROLE-V")}),
        timeline("Cut with role",
                 {shot.connect(Clip::of("Voice", "MEDIA-A", 200, 24, "ROLE-N"), 12, -1)}),
        timeline("Cut with multicam", {Clip::multicam("Stage", "MC-N", "ANGLE-1", 0, 48)}),
        timeline("Cut with compound", {Clip::compound("Comp", "SEQ-N", 0, 48)}),
    };
    Event day9;
    day9.folder = "Day 9";
    day9.media = {media("MEDIA-N", "N.mov"), media("MEDIA-A", "A.mov")};
    day9.roles = {{"ROLE-N", "Voice", {}}};
    day9.timelines = {timeline("Other", {Clip::of("Shot N", "MEDIA-N", 0, 24)}),
                      Timeline{.name = "Inner",
                               .identifier = "SEQ-N",
                               .kind = Timeline::Kind::plainSequence,
                               .rate = FrameRate::fps24,
                               .startFrame = 0,
                               .spine = {Clip::of("Inside", "MEDIA-A", 300, 96, "ROLE-V")}}};
    day9.multicams = {{"MC-N",
                       "Stage",
                       FrameRate::fps24,
                       0,
                       {{"ANGLE-1", "Cam 1", {Clip::of("Cam 1", "MEDIA-A", 400, 240)}}}}};
    return {.name = "Neighbours", .events = {day1, day9}};
}

// The database without the asset of the media `identifier`.
void withoutAsset(const fs::path &database, const std::string &identifier) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    const std::string assets =
        "(SELECT Z_PK FROM ZCOLLECTION WHERE ZTYPE = 'FFAsset' AND ZIDENTIFIER = '" + identifier +
        "')";
    EXPECT_EQ(sqlite3_exec(db,
                           ("DELETE FROM ZCOLLECTIONMD WHERE ZCOLLECTION IN " + assets +
                            "; DELETE FROM ZCOLLECTION WHERE Z_PK IN " + assets)
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
}

// A file or folder left alone longer than a save pauses: what it is, not a moment of a save.
void leftAlone(const fs::path &path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(3));
}

struct State {
    const char *what;
    std::function<void(const fs::path &database)> leave;
    // Read as another user, whom the state keeps out.
    bool asOtherUser = false;
};

const std::vector<State> &unreadableStates() {
    static const std::vector<State> states = {
        {"garbage",
         [](const fs::path &database) {
             testing::writeFile(database, std::string(8192, 'x'));
             leftAlone(database);
         }},
        {"cut short",
         [](const fs::path &database) {
             fs::resize_file(database, 4096);
             leftAlone(database);
         }},
        {"a named pipe",
         [](const fs::path &database) {
             fs::remove(database);
             ASSERT_EQ(::mkfifo(database.c_str(), 0600), 0);
         }},
        {"a device",
         [](const fs::path &database) {
             fs::remove(database);
             fs::create_symlink("/dev/zero", database);
         }},
        {"a folder",
         [](const fs::path &database) {
             fs::remove(database);
             fs::create_directory(database);
         }},
        {"another user's folder, 0700",
         [](const fs::path &database) {
             ASSERT_EQ(::chown(database.parent_path().c_str(), ownerUid, ownerUid), 0);
             ASSERT_EQ(::chmod(database.parent_path().c_str(), 0700), 0);
         },
         true},
        {"another user's database, 0600",
         [](const fs::path &database) {
             ASSERT_EQ(::chown(database.c_str(), ownerUid, ownerUid), 0);
             ASSERT_EQ(::chmod(database.c_str(), 0600), 0);
         },
         true},
    };
    return states;
}

const std::vector<std::string> &timelineNames() {
    static const std::vector<std::string> names = {"Cut", "Cut with media", "Cut with role",
                                                   "Cut with multicam", "Cut with compound"};
    return names;
}

class WholeForWhatItUses : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = OtherUser::unavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        // The readers (OtherUser among them) pass through the folders above the libraries.
        shared_ = OtherUser::sharedFolder(scratch_.path());
    }

    // A fresh copy of the library, its database of `event` left as `state` says; and the
    // library as loaded before that (the host's last scan of it).
    struct Copy {
        fs::path bundle;
        WatchedLibrary watched;
    };
    Copy copy(const std::string &name, const std::string &event, const State *state) {
        const fs::path parent = shared_ / name;
        fs::create_directories(parent);
        Copy made;
        made.bundle = SampleLibraryWriter::write(neighbouredLibrary(), parent);
        withoutAsset(made.bundle / "Day 1" / LibraryScanner::eventDatabaseName, "MEDIA-N");
        made.watched = WatchedLibrary::forURL(made.bundle)
                           .loadedWith(LibraryScanner::scan(made.bundle));
        if (state) {
            state->leave(made.bundle / event / LibraryScanner::eventDatabaseName);
        }
        return made;
    }

    ScratchFolder scratch_;
    fs::path shared_;
};

TEST_F(WholeForWhatItUses, AnEventThatCannotBeReadHoldsUpOnlyTheTimelinesThatUseIt) {
    // The answers of the library with nothing wrong.
    const Copy whole = copy("whole", "", nullptr);
    std::map<std::string, CliRun> wholeEdl;
    std::map<std::string, CliRun> wholeSnapshot;
    std::map<std::string, std::string> wholeHost;
    for (const std::string &name : timelineNames()) {
        wholeEdl[name] = runCli({"edl", whole.bundle.string(), name}, shared_ / "run", false);
        ASSERT_EQ(wholeEdl[name].status, 0) << name << ": " << wholeEdl[name].err;
        wholeSnapshot[name] =
            runCli({"snapshot", whole.bundle.string(), name}, shared_ / "run", false);
        ASSERT_TRUE(wholeSnapshot[name].entries) << name << ": " << wholeSnapshot[name].err;
        wholeHost[name] = hostReading(whole.watched, name, false);
        ASSERT_TRUE(wholeHost[name].starts_with("served ")) << name << ": " << wholeHost[name];
        ASSERT_EQ(wholeHost[name].find("not read"), std::string::npos) << wholeHost[name];
    }

    int at = 0;
    for (const State &state : unreadableStates()) {
        for (const std::string event : {"Day 9", "Day 1"}) {
            const Copy read = copy(std::to_string(++at), event, &state);
            const std::string database =
                (read.bundle / event / LibraryScanner::eventDatabaseName).string();
            for (const std::string &name : timelineNames()) {
                SCOPED_TRACE(std::string(state.what) + " in " + event + ", " + name);
                // Day 9 beside a timeline that uses nothing of it holds it up in nothing.
                const bool whole = event == "Day 9" && name == "Cut";
                const fs::path run = shared_ / "run";
                const CliRun edl =
                    runCli({"edl", read.bundle.string(), name}, run, state.asOtherUser);
                const CliRun snapshot =
                    runCli({"snapshot", read.bundle.string(), name}, run, state.asOtherUser);
                const std::string host = hostReading(read.watched, name, state.asOtherUser);
                // Every reading names the event that cannot be read.
                EXPECT_NE(edl.err.find(database), std::string::npos) << edl.err;
                EXPECT_NE(snapshot.err.find(database), std::string::npos) << snapshot.err;
                EXPECT_NE(host.find("not read: " + database), std::string::npos) << host;
                if (whole) {
                    EXPECT_EQ(edl.status, 0) << edl.err;
                    EXPECT_EQ(edl.out, wholeEdl[name].out);
                    EXPECT_EQ(snapshot.status, 0) << snapshot.err;
                    EXPECT_EQ(snapshot.entries, wholeSnapshot[name].entries);
                    EXPECT_EQ(host.substr(0, host.find('\n')),
                              wholeHost[name].substr(0, wholeHost[name].find('\n')));
                } else {
                    // Refused, with the reason naming the event that cannot be read.
                    EXPECT_EQ(edl.status, 1) << edl.err;
                    EXPECT_EQ(edl.out, "");
                    EXPECT_EQ(snapshot.status, 1) << snapshot.err;
                    EXPECT_FALSE(snapshot.entries);
                    EXPECT_TRUE(host.starts_with("refused: " + database)) << host;
                    if (event == "Day 9") {
                        // What it may hold that the timeline looked for and found nowhere.
                        for (const std::string *said : {&edl.err, &snapshot.err, &host}) {
                            EXPECT_NE(said->find("; it may hold "), std::string::npos) << *said;
                        }
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace tandrel
