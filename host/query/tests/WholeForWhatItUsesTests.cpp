// A timeline's reading is whole for what it uses. An event of the library that cannot be read
// (garbage, cut short, a named pipe, a device or a folder in its database's place, another
// user's folder or database) beside the timeline's event holds up nothing and is said; the
// same event holding what the timeline uses (a media, a role, a multicam, a compound clip's
// contents) refuses the timeline, naming it; as the timeline's own event, it refuses the
// timeline, saying why. Read by tandrel-cli (edl, snapshot) and by the host's reading.

#include "core/database/BlobDecoder.h"
#include "core/database/CollectionReads.h"
#include "core/database/LibraryScanner.h"
#include "core/snapshot/TandrelSnapshot.h"
#include "core/tests/LibraryFixture.h"
#include "host/query/QueryResolver.h"
#include "host/query/tests/QueryFixture.h"
#include "samples/SampleLibraryWriter.h"
#include "testing/ComparableSnapshot.h"
#include "testing/OtherUser.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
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
    // The snapshot but when it was written and the timeline's id (which holds the library's
    // folder), when it wrote one.
    std::optional<nlohmann::json> written;
};

// tandrel-cli run to its end, as OtherUser when `asOtherUser`, its snapshot written below
// `folder` (which it may write).
CliRun runCli(const std::vector<std::string> &arguments, const fs::path &folder, bool asOtherUser) {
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
        run.written = testing::comparableSnapshot(nlohmann::json::parse(contentsOf(written)), "");
        run.written->erase("timelineID");
        run.entries = (*run.written)["entries"];
    }
    return run;
}

// The host's reading of the timeline named `name` of a library loaded before (`watched`): the
// library's databases read anew, then the timeline. "served" and its snapshot's entries, or
// "refused: " and why; then a line for each thing the library's reading said it did not read.
std::string hostReading(const WatchedLibrary &watched, const std::string &name, bool asOtherUser) {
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
                    said =
                        "refused: " + (read.notWhole ? read.notWhole->said() : "no reason") + "\n";
                }
            }
            for (const ReadingRecord::Outcome &outcome : resolver.notRead()) {
                said += "not read: " + outcome.said() + "\n";
            }
            return said;
        },
        asOtherUser);
}

// A 24 fps media of 100 s from 01:00:00:00.
Media media(std::string identifier, std::string fileName) {
    return Media{.identifier = std::move(identifier),
                 .fileName = std::move(fileName),
                 .startFrame = 86400,
                 .durationFrames = 2400,
                 .reel = "R1",
                 .scene = "1",
                 .take = "1"};
}

// Day 1 holds five timelines: "Cut" uses only what Day 1 holds; each other one uses one thing
// that only Day 9 holds.
LibraryDescription neighbouredLibrary() {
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
        made.watched =
            WatchedLibrary::forURL(made.bundle).loadedWith(LibraryScanner::scan(made.bundle));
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

// Day 1 holds "Cut" and "Other", alike and apart: each uses clips of its own (a clip with
// notes long enough to need overflow pages, a retime, a marker, a connected clip with a role),
// its own compound clip's contents and its own media. Day 2 holds media and roles of its own.
LibraryDescription damagedLibrary() {
    const auto sequence = [](std::string name, std::string identifier, Timeline::Kind kind,
                             std::vector<Clip> spine) {
        return Timeline{.name = std::move(name),
                        .identifier = std::move(identifier),
                        .kind = kind,
                        .rate = FrameRate::fps24,
                        .startFrame = kind == Timeline::Kind::project ? 86160 : 0,
                        .spine = std::move(spine)};
    };
    const auto cut = [&](std::string name, std::string media, std::string contents, size_t notes) {
        return sequence(std::move(name), "", Timeline::Kind::project,
                        {Clip::of("Shot", media, 0, 48, "ROLE-V")
                             .withNotes(std::string(notes, 'n'))
                             .atSpeed(50)
                             .marked({"Look", Marker::Kind::standard, 10})
                             .connect(Clip::of("Voice", media, 100, 24, "ROLE-D"), 12, -1),
                         Clip::of("Shot 2", media, 200, 48, "ROLE-V"),
                         Clip::compound("Comp", std::move(contents), 0, 24)});
    };
    Event day1;
    day1.folder = "Day 1";
    day1.media = {media("MEDIA-A", "A.mov"), media("MEDIA-B", "B.mov")};
    day1.roles = {{"ROLE-V", "Video", {}}, {"ROLE-D", "Dialogue", {}}};
    day1.timelines = {
        cut("Cut", "MEDIA-A", "SEQ-C", 10000),
        cut("Other", "MEDIA-B", "SEQ-O", 20000),
        sequence("Inner C", "SEQ-C", Timeline::Kind::plainSequence,
                 {Clip::of("Inside C", "MEDIA-A", 300, 48)}),
        sequence("Inner O", "SEQ-O", Timeline::Kind::plainSequence,
                 {Clip::of("Inside O", "MEDIA-B", 300, 48)}),
    };
    Event day2;
    day2.folder = "Day 2";
    day2.media = {media("MEDIA-E", "E.mov")};
    day2.roles = {{"ROLE-X", "Extra", {}}};
    day2.timelines = {
        sequence("Far", "", Timeline::Kind::project, {Clip::of("Shot E", "MEDIA-E", 0, 24)})};
    return {.name = "Damaged", .events = {day1, day2}};
}

// The collections of an event database, found as the readers find them.
class Collections {
public:
    explicit Collections(const fs::path &database) : db_(database.string()) {}

    int64_t timeline(const std::string &name) {
        for (const FCPTimelineInfo &timeline : LibraryScanner::discoverTimelines(db_)) {
            if (timeline.name == name) {
                return timeline.collectionPK;
            }
        }
        throw std::runtime_error("no timeline " + name);
    }
    int64_t sequence(const std::string &identifier) {
        return only("FFAnchoredSequence", identifier);
    }
    int64_t asset(const std::string &identifier) { return only("FFAsset", identifier); }
    int64_t project() { return db_.fetchCollections("FFMediaEventProject").at(0).pk; }
    int64_t spine(int64_t sequence) {
        return CollectionReads::slotItems(db_, sequence, "primaryObject").at(0);
    }
    int64_t spineItem(int64_t sequence, size_t at) {
        return CollectionReads::orderedContainedItems(db_, spine(sequence)).at(at);
    }
    int64_t order(int64_t sequence) { return *db_.childPK(spine(sequence), "containedItems"); }
    int64_t sequenceInfo(int64_t sequence) {
        return CollectionReads::slotItems(db_, sequence, "sequenceInfo").at(0);
    }
    // The first collection of `type` below `pk`, depth-first.
    int64_t below(int64_t pk, const std::string &type) {
        for (int64_t child : CollectionReads::children(db_, pk)) {
            if (CollectionReads::type(db_, child) == type) {
                return child;
            }
            try {
                return below(child, type);
            } catch (const std::out_of_range &) {
            }
        }
        throw std::out_of_range("no " + type);
    }

private:
    int64_t only(const std::string &type, const std::string &identifier) {
        for (const auto &row : db_.fetchCollections(type)) {
            if (row.identifier == identifier) {
                return row.pk;
            }
        }
        throw std::runtime_error("no " + type + " " + identifier);
    }

    FCPDatabaseConnection db_;
};

// Runs one statement on the database, as its writer does.
void write(const fs::path &database, const std::function<void(sqlite3 *)> &change) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    change(db);
    sqlite3_close(db);
}

Bytes blobOf(const fs::path &database, int64_t pk) {
    FCPDatabaseConnection db(database.string());
    return *db.fetchBlob(pk);
}

// The collection's blob changed in place: the same length, other bytes.
void changeBlob(const fs::path &database, int64_t pk, const std::function<void(Bytes &)> &change) {
    Bytes bytes = blobOf(database, pk);
    const size_t size = bytes.size();
    change(bytes);
    ASSERT_EQ(bytes.size(), size);
    write(database, [&](sqlite3 *db) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "UPDATE ZCOLLECTIONMD SET ZDICTIONARYDATA = ? WHERE ZCOLLECTION = ?",
                           -1, &statement, nullptr);
        sqlite3_bind_blob64(statement, 1, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 2, pk);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    });
}

// The trailer of a binary property list (its last 32 bytes) zeroed.
void zeroTrailer(Bytes &bytes) {
    std::fill(bytes.end() - 32, bytes.end(), 0);
}

// The one place of `from` in the bytes replaced by `to`, of the same length.
std::function<void(Bytes &)> replacing(std::string from, std::string to) {
    return [from = std::move(from), to = std::move(to)](Bytes &bytes) {
        ASSERT_EQ(from.size(), to.size());
        const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
        ASSERT_NE(at, bytes.end()) << from;
        ASSERT_EQ(std::search(at + 1, bytes.end(), from.begin(), from.end()), bytes.end()) << from;
        std::copy(to.begin(), to.end(), at);
    };
}

// The last overflow page of the collection's blob zero-filled in the file, as a copy that left a
// hole would leave it: the page that holds the blob's last bytes after its next-page number.
void zeroLastOverflowPage(const fs::path &database, int64_t pk) {
    const Bytes blob = blobOf(database, pk);
    std::vector<int64_t> overflow;
    int64_t pageSize = 0;
    write(database, [&](sqlite3 *db) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT pageno FROM dbstat WHERE name = 'ZCOLLECTIONMD' AND "
                           "pagetype = 'overflow'",
                           -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            overflow.push_back(sqlite3_column_int64(statement, 0));
        }
        sqlite3_finalize(statement);
        sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr);
        sqlite3_step(statement);
        pageSize = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    });
    std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
    int zeroed = 0;
    for (const int64_t page : overflow) {
        std::string bytes(static_cast<size_t>(pageSize), '\0');
        file.seekg((page - 1) * pageSize);
        file.read(bytes.data(), pageSize);
        // The last page of a chain points nowhere, and holds the blob's last bytes from 4 on
        // (the row's later columns, if any, after them).
        if (bytes.compare(0, 4, std::string(4, '\0')) != 0) {
            continue;
        }
        const std::string last(blob.end() - 8, blob.end());
        for (size_t end = bytes.find(last, 4); end != std::string::npos;
             end = bytes.find(last, end + 1)) {
            const size_t held = end + 8 - 4;
            if (held <= blob.size() &&
                std::memcmp(blob.data() + blob.size() - held, bytes.data() + 4, held) == 0) {
                file.seekp((page - 1) * pageSize);
                file.write(std::string(static_cast<size_t>(pageSize), '\0').data(), pageSize);
                ++zeroed;
                break;
            }
        }
    }
    ASSERT_EQ(zeroed, 1);
}

std::string integrityCheck(const fs::path &database) {
    std::string said;
    write(database, [&](sqlite3 *db) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            said += reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    });
    return said;
}

// Each piece a timeline uses, damaged in place where SQLite reads it whole (its integrity check
// says "ok"), is no smaller, reordered or re-timed truth: the timeline is refused, the reason
// naming the collection. The same damage in a piece of another timeline leaves the asked one
// whole, and what the library's reading met of it is said.
TEST(WholeForWhatItUsesTest, ContentThatDoesNotDecodeRefusesTheTimelineThatUsesIt) {
    ScratchFolder scratch;
    struct Damage {
        const char *what;
        // The collection damaged, of the timeline (or its event) named.
        std::function<int64_t(Collections &day1, Collections &day2, const std::string &timeline)>
            collection;
        std::function<void(const fs::path &database, int64_t pk)> damage;
        // Met by the library's reading of any timeline, and said then.
        bool readByAll = false;
    };
    const auto changing = [](std::function<void(Bytes &)> change) {
        return [change](const fs::path &database, int64_t pk) { changeBlob(database, pk, change); };
    };
    const auto effect = [](Collections &day1, Collections &, const std::string &timeline) {
        return day1.below(day1.spineItem(day1.timeline(timeline), 0), "FFRetimingVideoEffect");
    };
    const std::string speed = R"(<curve type="1" value="50"/>)";
    const std::vector<Damage> damages = {
        {"a clip's archive",
         [](Collections &day1, Collections &, const std::string &timeline) {
             return day1.spineItem(day1.timeline(timeline), 0);
         },
         changing(zeroTrailer)},
        {"a clip's archive, its last overflow page zero-filled",
         [](Collections &day1, Collections &, const std::string &timeline) {
             return day1.spineItem(day1.timeline(timeline), 0);
         },
         zeroLastOverflowPage},
        {"an asset's archive",
         [](Collections &day1, Collections &, const std::string &timeline) {
             return day1.asset(timeline == "Cut" ? "MEDIA-A" : "MEDIA-B");
         },
         changing(zeroTrailer), true},
        {"the order archive",
         [](Collections &day1, Collections &, const std::string &timeline) {
             return day1.order(day1.timeline(timeline));
         },
         changing(zeroTrailer)},
        {"a retime document not UTF-8", effect,
         changing(replacing(speed, R"(<curve type="1" value="5)"
                                   "\xFF"
                                   R"("/>)"))},
        {"a retime document with a control character", effect,
         changing(replacing(speed, R"(<curve type="1" value="5)"
                                   "\x01"
                                   R"("/>)"))},
        {"a retime document cut short", effect,
         changing(replacing("</scene>\n", std::string(9, ' ')))},
        {"the sequence info",
         [](Collections &day1, Collections &, const std::string &timeline) {
             return day1.sequenceInfo(day1.timeline(timeline));
         },
         changing(zeroTrailer)},
        {"the roles archive",
         [](Collections &day1, Collections &day2, const std::string &timeline) {
             return timeline == "Cut" ? day1.project() : day2.project();
         },
         [](const fs::path &database, int64_t pk) {
             // The role set inside the project's archive, its own trailer zeroed: the
             // project's archive decodes, its roles do not.
             changeBlob(database, pk, [](Bytes &bytes) {
                 const Bytes roleSet = *BlobDecoder::decode(bytes).data("roleSetData");
                 const auto at =
                     std::search(bytes.begin(), bytes.end(), roleSet.begin(), roleSet.end());
                 ASSERT_NE(at, bytes.end());
                 std::fill(at + static_cast<ptrdiff_t>(roleSet.size()) - 32,
                           at + static_cast<ptrdiff_t>(roleSet.size()), 0);
             });
         },
         true},
        {"a compound clip's inner collection",
         [](Collections &day1, Collections &, const std::string &timeline) {
             return day1.spineItem(day1.sequence(timeline == "Cut" ? "SEQ-C" : "SEQ-O"), 0);
         },
         changing(zeroTrailer)},
        {"a compound clip's sequence",
         [](Collections &day1, Collections &, const std::string &timeline) {
             return day1.sequence(timeline == "Cut" ? "SEQ-C" : "SEQ-O");
         },
         changing(zeroTrailer), true},
        {"a marker",
         [](Collections &day1, Collections &, const std::string &timeline) {
             return day1.below(day1.spineItem(day1.timeline(timeline), 0), "FFAnchoredTimeMarker");
         },
         changing(zeroTrailer)},
    };

    const fs::path wholeBundle = SampleLibraryWriter::write(damagedLibrary(), scratch / "whole");
    const WatchedLibrary wholeWatched =
        WatchedLibrary::forURL(wholeBundle).loadedWith(LibraryScanner::scan(wholeBundle));
    const CliRun wholeSnapshot =
        runCli({"snapshot", wholeBundle.string(), "Cut"}, scratch / "run", false);
    ASSERT_TRUE(wholeSnapshot.written) << wholeSnapshot.err;
    ASSERT_EQ(wholeSnapshot.err, "");
    const std::string wholeHost = hostReading(wholeWatched, "Cut", false);
    ASSERT_TRUE(wholeHost.starts_with("served ")) << wholeHost;
    ASSERT_EQ(wholeHost.find("not read"), std::string::npos) << wholeHost;

    int at = 0;
    for (const Damage &damage : damages) {
        for (const std::string damaged : {"Cut", "Other"}) {
            SCOPED_TRACE(std::string(damage.what) + " of " + damaged);
            const fs::path bundle =
                SampleLibraryWriter::write(damagedLibrary(), scratch / std::to_string(++at));
            const WatchedLibrary watched =
                WatchedLibrary::forURL(bundle).loadedWith(LibraryScanner::scan(bundle));
            const fs::path day1 = bundle / "Day 1" / LibraryScanner::eventDatabaseName;
            const fs::path day2 = bundle / "Day 2" / LibraryScanner::eventDatabaseName;
            int64_t pk = 0;
            fs::path database;
            {
                Collections first(day1);
                Collections second(day2);
                pk = damage.collection(first, second, damaged);
                database = damage.what == std::string("the roles archive") && damaged == "Other"
                               ? day2
                               : day1;
            }
            damage.damage(database, pk);
            ASSERT_EQ(integrityCheck(database), "ok");
            const std::string named =
                database.string() + ": its collection " + std::to_string(pk) + " ";

            const CliRun snapshot =
                runCli({"snapshot", bundle.string(), "Cut"}, scratch / "run", false);
            const std::string host = hostReading(watched, "Cut", false);
            if (damaged == "Cut") {
                EXPECT_EQ(snapshot.status, 1) << snapshot.err;
                EXPECT_FALSE(snapshot.written) << "less written with status 0";
                EXPECT_NE(snapshot.err.find(named), std::string::npos) << snapshot.err;
                EXPECT_TRUE(host.starts_with("refused: " + named)) << host.substr(0, 400);
            } else {
                EXPECT_EQ(snapshot.status, 0) << snapshot.err;
                EXPECT_TRUE(snapshot.written == wholeSnapshot.written) << "not the whole snapshot";
                EXPECT_TRUE(host.substr(0, host.find('\n')) ==
                            wholeHost.substr(0, wholeHost.find('\n')))
                    << "not the whole snapshot: " << host.substr(0, 400);
                if (damage.readByAll) {
                    EXPECT_NE(snapshot.err.find(named), std::string::npos) << snapshot.err;
                    EXPECT_NE(host.find("not read: " + named), std::string::npos) << host;
                }
            }
        }
    }
}

} // namespace
} // namespace tandrel
