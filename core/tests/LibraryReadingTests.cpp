// What the library's readers read of an event database that a writer in another process is
// working on, or left behind when it died: always the last commit, without a byte of the
// library written and without a file of it held once the reading is over.

#include "core/database/AssetStore.h"
#include "core/database/DatabaseFileState.h"
#include "core/database/FCPDatabaseConnection.h"
#include "core/database/LibraryScanner.h"
#include "core/database/LibraryVfs.h"
#include "core/database/LogCommits.h"
#include "core/database/RoleResolver.h"
#include "core/resolver/MulticamMediaIndex.h"
#include "core/resolver/TimelineResolver.h"
#include "core/support/JsonText.h"
#include "core/tests/LibraryFixture.h"
#include "core/tests/ScopedEnvironmentVariable.h"
#include "core/tests/WriterProcess.h"
#include "samples/EditorSaves.h"
#include "samples/EventDatabaseWriter.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "testing/PrivateTmpfs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using namespace sample;
using testing::bigTransaction;
using testing::openFilesBelow;
using testing::runSql;
using testing::ScratchFolder;
using testing::snapshotFiles;
using testing::WriterProcess;

// A library of one event "A" with one timeline, written into `folder`.
fs::path oneEventLibrary(const fs::path &folder, const std::string &name,
                         const std::string &timeline = "Edit") {
    LibraryDescription description;
    description.name = name;
    description.events = {testing::eventWithTimeline("A", timeline)};
    return SampleLibraryWriter::write(description, folder);
}

// The database of event "A" in a library made by oneEventLibrary.
fs::path eventDatabase(const fs::path &bundle) {
    return bundle / "A" / "CurrentVersion.fcpevent";
}

// Event "A" as a save leaves it, its timeline renamed "Edit, renamed", written into `folder`.
fs::path renamedEvent(const fs::path &folder) {
    const fs::path renamed = folder / "renamed.fcpevent";
    SampleLibraryWriter::writeEvent(testing::eventWithTimeline("A", "Edit, renamed"), renamed, {});
    return renamed;
}

TEST(LibraryReading, ReadsTheLastCommitWhateverAWriterIsDoingOrLeftBehind) {
    ScratchFolder folder;
    const fs::path renamed = renamedEvent(folder.path());

    struct Case {
        const char *what;
        const char *journalMode;
        std::function<void(sqlite3 *, const std::vector<EditorSaves::RowChange> &)> work;
        // What the writer does after the first read: commit, or die.
        bool commits;
        // Whether the database is then in the middle of its writer's commit, which is waited
        // for (the file's own pages being written), rather than read at once.
        bool committing = false;
        // Whether the writer's pages are in the database itself, its journal rolling them back.
        bool pagesInTheDatabase = false;
    };
    const auto spill = [](sqlite3 *db, const std::vector<EditorSaves::RowChange> &changes) {
        bigTransaction(db, changes);
    };
    const Case cases[] = {
        {"frames spilled into the log, its writer at work", "WAL", spill, true},
        {"frames spilled into the log, its writer dead", "WAL", spill, false},
        {"a spilled transaction rolled back", "WAL",
         [](sqlite3 *db, const std::vector<EditorSaves::RowChange> &changes) {
             bigTransaction(db, changes);
             runSql(db, "ROLLBACK");
             runSql(db, "BEGIN");
         },
         false},
        {"pages spilled into the database, its writer at work", "DELETE", spill, true, true, true},
        {"pages spilled into the database, its writer dead (a hot journal)", "DELETE", spill, false,
         false, true},
        {"a journal being filled, the database as the last commit left it", "DELETE",
         [](sqlite3 *db, const std::vector<EditorSaves::RowChange> &changes) {
             runSql(db, "BEGIN");
             EditorSaves::applyRows(db, changes);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder library;
        const fs::path bundle = oneEventLibrary(library.path(), "Saved");
        const fs::path database = eventDatabase(bundle);
        const auto changes = EditorSaves::changedRows(database, renamed);
        {
            sqlite3 *db = nullptr;
            sqlite3_open(database.c_str(), &db);
            runSql(db, std::string("PRAGMA journal_mode=") + c.journalMode);
            sqlite3_close(db);
        }
        const std::string unchanged = snapshotFiles(bundle).at(database.string());
        const auto nameRead = [&] {
            FCPDatabaseConnection db(database.string());
            return LibraryScanner::discoverTimelines(db).at(0).name;
        };

        WriterProcess writer(database, [&](sqlite3 *db) {
            runSql(db, "PRAGMA wal_autocheckpoint=0");
            c.work(db, changes);
        });
        if (c.pagesInTheDatabase) {
            ASSERT_NE(snapshotFiles(bundle).at(database.string()), unchanged)
                << "the writer's pages are in the database";
        }
        if (!c.commits) {
            writer.die();
        }
        const auto files = snapshotFiles(bundle);
        if (c.committing) {
            // As SQLite's own reader waits for the writer's lock, a reading waits for the commit
            // to end: it refuses the database as in the middle of a save.
            try {
                nameRead();
                ADD_FAILURE() << "read while its commit was written";
            } catch (const FCPDatabaseError &error) {
                EXPECT_TRUE(std::string(error.what()).ends_with("is being committed to"))
                    << error.what();
            }
        } else {
            EXPECT_EQ(nameRead(), "Edit");
        }
        EXPECT_EQ(snapshotFiles(bundle), files) << "the library is read, never written";
        EXPECT_EQ(DatabaseFileState::of(database).inTheMiddleOfASave(),
                  c.committing ? std::optional<std::string>("is being committed to")
                               : std::nullopt);
        EXPECT_TRUE(openFilesBelow(library.path()).empty());
        // The same from the scanner, with the library's other readers, each opening it.
        if (!c.committing) {
            EXPECT_EQ(LibraryScanner::scanSettled(bundle).events.at(0).timelines.at(0).name,
                      "Edit");
            EXPECT_EQ(LibraryScanner::findMediaFilesDatabases(bundle).size(), 0u);
        }
        if (c.commits) {
            writer.commit();
            EXPECT_EQ(nameRead(), "Edit, renamed");
        }
    }
}

// The files below `folder`, links not followed, as the file system stamps them: a file written,
// cut, made, removed or given another owner or mode shows here without its content being read
// (some are gigabytes of holes).
std::map<std::string, std::string> stampsBelow(const fs::path &folder) {
    std::map<std::string, std::string> stamps;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        struct stat status {};
        if (::lstat(entry->path().c_str(), &status) == 0) {
            stamps[entry->path().string()] =
                std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) + " " +
                std::to_string(status.st_size) + " " + std::to_string(status.st_ino) + " " +
                std::to_string(status.st_mtim.tv_sec) + "." +
                std::to_string(status.st_mtim.tv_nsec) + " " +
                std::to_string(status.st_ctim.tv_sec) + "." +
                std::to_string(status.st_ctim.tv_nsec);
        }
    }
    return stamps;
}

std::string contentsOf(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Another user of the machine: root reads every file, so a file of another user's that we may
// not read is read as this one. The files are another's again ("nobody").
constexpr uid_t readerUid = 65533;
constexpr uid_t ownerUid = 65534;

// Becomes `uid` (in a child process); false when that cannot be done.
bool become(uid_t uid) {
    return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

// A figure of this process's memory from /proc/self/status ("VmRSS:", "VmHWM:"), in KiB.
long memoryKilobytes(const std::string &key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key)) {
            return std::stol(line.substr(key.size()));
        }
    }
    return 0;
}

// What a child process that ran `read` (as `uid`, when given) said, and the most memory it held
// while it read, above what it held before (in KiB).
struct ChildReading {
    std::string said;
    long peakKilobytes = 0;
};
ChildReading readInAChild(const std::function<std::string()> &read, std::optional<uid_t> uid) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string said = "cannot become another user";
        long peak = 0;
        if (!uid || become(*uid)) {
            std::ofstream("/proc/self/clear_refs") << "5"; // the peak mark starts from here
            const long before = memoryKilobytes("VmRSS:");
            said = read();
            peak = memoryKilobytes("VmHWM:") - before;
        }
        said = std::to_string(peak) + "\n" + said;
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
    const size_t peakEnd = said.find('\n');
    return {said.substr(peakEnd + 1), std::stol(said.substr(0, peakEnd))};
}

// tandrel-cli run to its end (as `uid`, when given) in the environment given, with its exit
// status, what it wrote and the most memory it held above what this process held when it began
// (in KiB: the system counts a program's memory from the process it replaces).
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
    long peakKilobytes = 0;
};
CliRun runCli(const std::vector<std::string> &arguments,
              const std::vector<std::string> &environment, std::optional<uid_t> uid,
              const fs::path &streams) {
    fs::create_directories(streams);
    const fs::path out = streams / "out";
    const fs::path err = streams / "err";
    std::vector<char *> argv{const_cast<char *>(TANDREL_CLI)};
    for (const std::string &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &variable : environment) {
        envp.push_back(const_cast<char *>(variable.c_str()));
    }
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (outFile < 0 || errFile < 0 || ::dup2(outFile, 1) < 0 || ::dup2(errFile, 2) < 0 ||
            (uid && !become(*uid))) {
            ::_exit(120);
        }
        ::execve(TANDREL_CLI, argv.data(), envp.data());
        ::_exit(121);
    }
    const long resident = memoryKilobytes("VmRSS:");
    CliRun run;
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKilobytes = usage.ru_maxrss - resident;
    run.out = contentsOf(out);
    run.err = contentsOf(err);
    return run;
}

// A library "Large" of two events: "Day 1" with the timeline "Large" (the state under test is
// left on its database) and "Day 2" with a timeline "Other", which reads whatever "Day 1" is in.
LibraryDescription twoEventLibrary(const std::string &firstClip) {
    LibraryDescription library = largeSampleLibrary(20);
    library.events.at(0).timelines.at(0).spine.at(0).name = firstClip;
    library.events.push_back(testing::eventWithTimeline("Day 2", "Other"));
    return library;
}

void toJournalMode(const fs::path &database, const char *mode) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    runSql(db, std::string("PRAGMA journal_mode=") + mode);
    sqlite3_close(db);
}

// Every state a writer, a copy, a disk or another user can leave one event database of a
// library in, read by the library's readers and by tandrel-cli's scan and snapshot: each
// serves what SQLite's own reader would read (where SQLite must write to read it, into the
// reading's own memory), or says why the database cannot be read; the library's other event
// reads whole all the same. Nothing is made or changed in the library, in the cache, runtime
// or temporary folders (the snapshot aside), and no reading holds more than 64 MiB of memory
// at its peak (above what the process held when it began), however large the files' holes.
TEST(LibraryReading, EveryStateOfADatabaseIsReadAsSQLiteReadsItOrSaysWhyAndLeavesNoTrace) {
    ScratchFolder scratch;
    // The other user's reader passes through the folders above the libraries.
    for (fs::path level = scratch.path(); level != level.parent_path();
         level = level.parent_path()) {
        struct stat status {};
        if (::geteuid() == 0 && ::stat(level.c_str(), &status) == 0) {
            ::chmod(level.c_str(), (status.st_mode & 07777) | 0711);
        }
    }
    const fs::path renamedEvent = scratch / "renamed.fcpevent";
    SampleLibraryWriter::writeEvent(twoEventLibrary("Shot 1 (retake)").events.at(0), renamedEvent,
                                    {});
    constexpr int64_t gibibyte = int64_t(1) << 30;
    constexpr long peakBoundKilobytes = 64 << 10;

    fs::path database;
    std::vector<EditorSaves::RowChange> changes;
    std::unique_ptr<WriterProcess> writer;
    const auto hotJournal = [&] {
        writer = std::make_unique<WriterProcess>(database, [&](sqlite3 *db) {
            runSql(db, "PRAGMA journal_mode=DELETE");
            bigTransaction(db, changes);
        });
        writer->die();
        ASSERT_TRUE(DatabaseFileState::of(database).journalHoldsCommit);
    };
    const auto commitIntoALogWithoutIndex = [&] {
        toJournalMode(database, "WAL");
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        runSql(db, "PRAGMA wal_autocheckpoint=0; BEGIN");
        EditorSaves::applyRows(db, changes);
        runSql(db, "COMMIT");
        sqlite3_close(db);
        fs::remove(database.string() + "-shm");
    };
    const auto anotherUsers = [&](const char *companion) {
        const fs::path file = database.string() + companion;
        ASSERT_EQ(::chown(file.c_str(), ownerUid, ownerUid), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    };
    const auto leftAlone = [&] {
        fs::last_write_time(database, fs::file_time_type::clock::now() - std::chrono::seconds(3));
    };

    struct Row {
        const char *what;
        std::function<void()> leave;
        // The first clip of the timeline "Large" as it is served; or, when it cannot be, a
        // piece of the reason given (in the event's failure and on tandrel-cli's stderr).
        std::string served = {};
        std::string reason = {};
        // Read as another user, whom the files left are not readable by.
        bool asAnotherUser = false;
    };
    const Row rows[] = {
        {"a hot journal", hotJournal, "Shot 1"},
        {"a hot journal beside a sparse database of 1 GiB",
         [&] {
             hotJournal();
             fs::resize_file(database, gibibyte);
         },
         "Shot 1"},
        {"a hot journal of 3 GiB, sparse",
         [&] {
             hotJournal();
             fs::resize_file(database.string() + "-journal", 3 * gibibyte);
         },
         "Shot 1"},
        {"a log linked to a sparse file of 10 GB",
         [&] {
             toJournalMode(database, "WAL");
             const fs::path sparse = database.parent_path().parent_path().parent_path() / "10GB";
             std::ofstream(sparse).close();
             fs::resize_file(sparse, 10'000'000'000);
             fs::create_symlink(sparse, database.string() + "-wal");
         },
         "Shot 1"},
        {"a log with a commit and no index", commitIntoALogWithoutIndex, "Shot 1 (retake)"},
        {"a log of frames that no commit ends",
         [&] {
             toJournalMode(database, "WAL");
             writer = std::make_unique<WriterProcess>(database, [&](sqlite3 *db) {
                 runSql(db, "PRAGMA wal_autocheckpoint=0");
                 bigTransaction(db, changes);
             });
             writer->die();
         },
         "Shot 1"},
        {"kept in whole chunks, longer than its header says",
         [&] { std::ofstream(database, std::ios::app) << std::string(65536, '\0'); }, "Shot 1"},
        {"a named pipe in place of its log",
         [&] {
             toJournalMode(database, "WAL");
             ASSERT_EQ(::mkfifo((database.string() + "-wal").c_str(), 0600), 0);
         },
         "Shot 1"},
        {"a hot journal of another user",
         [&] {
             hotJournal();
             anotherUsers("-journal");
         },
         "", "-journal: Permission denied", true},
        {"a log of another user",
         [&] {
             commitIntoALogWithoutIndex();
             anotherUsers("-wal");
         },
         "", "-wal: Permission denied", true},
        {"in a folder of another user that may not be looked into",
         [&] {
             ASSERT_EQ(::chown(database.parent_path().c_str(), ownerUid, ownerUid), 0);
             ASSERT_EQ(::chmod(database.parent_path().c_str(), 0744), 0);
         },
         "", "CurrentVersion.fcpevent: Permission denied", true},
        {"cut short",
         [&] {
             fs::resize_file(database, 4096);
             leftAlone();
         },
         "", "is cut short: 4096 of "},
        {"garbage",
         [&] {
             testing::writeFile(database, std::string(fs::file_size(database), 'x'));
             leftAlone();
         },
         "", "file is not a database"},
        {"a link to a device",
         [&] {
             fs::remove(database);
             fs::create_symlink("/dev/zero", database);
         },
         "", "is a device"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        if (row.asAnotherUser && ::geteuid() != 0) {
            ADD_FAILURE() << "not run: acting as another user needs root";
            continue;
        }
        const fs::path at = scratch / row.what;
        // The folders a reading could make something in, each of its own, empty.
        const fs::path cache = at / "cache";
        const fs::path runtime = at / "runtime";
        const fs::path temporary = at / "tmp";
        const fs::path data = at / "data";
        for (const fs::path &folder : {cache, runtime, temporary, data}) {
            fs::create_directories(folder);
            if (row.asAnotherUser) {
                ASSERT_EQ(::chown(folder.c_str(), readerUid, readerUid), 0);
            }
        }
        const fs::path bundle =
            SampleLibraryWriter::write(twoEventLibrary("Shot 1"), at / "library");
        database = bundle / "Day 1" / "CurrentVersion.fcpevent";
        changes = EditorSaves::changedRows(database, renamedEvent);
        row.leave();
        const auto stamps = stampsBelow(bundle);
        const std::optional<uid_t> reader =
            row.asAnotherUser ? std::optional(readerUid) : std::nullopt;
        const std::vector<std::string> environment = {
            "PATH=/usr/bin:/bin",
            "HOME=" + at.string(),
            "XDG_DATA_HOME=" + data.string(),
            "XDG_CACHE_HOME=" + cache.string(),
            "XDG_RUNTIME_DIR=" + runtime.string(),
            "TMPDIR=" + temporary.string(),
        };

        // The library's readers.
        const ChildReading read = readInAChild(
            [&] {
                for (const std::string &variable : environment) {
                    ::putenv(const_cast<char *>(variable.c_str()));
                }
                try {
                    // The watcher's look at the database, which reads no more than a reading.
                    std::string said =
                        DatabaseFileState::of(database).unreadable.value_or("") + "\n";
                    const FCPLibrary library = LibraryScanner::scanSettled(bundle);
                    for (const FCPEvent &event : library.events) {
                        said += event.name + ": ";
                        if (event.readFailure) {
                            said += "not read: " + *event.readFailure + "\n";
                            continue;
                        }
                        const FCPTimelineInfo &timeline = event.timelines.at(0);
                        auto db =
                            std::make_shared<FCPDatabaseConnection>(event.databaseURL.string());
                        TimelineResolver resolver(db, std::make_shared<AssetStore>(),
                                                  std::make_shared<RoleResolver>(),
                                                  std::make_shared<MulticamMediaIndex>());
                        const auto list = resolver.getEDL(timeline.collectionPK);
                        said += timeline.name + ", " + std::to_string(list->count()) + " entries" +
                                (list->count() > 0 ? ", first " + list->entries().front().clipName
                                                   : std::string()) +
                                "\n";
                    }
                    return said;
                } catch (const std::exception &error) {
                    return std::string("failed: ") + error.what();
                }
            },
            reader);
        EXPECT_NE(read.said.find("Day 2: Other, 0 entries\n"), std::string::npos) << read.said;
        if (row.reason.empty()) {
            EXPECT_NE(read.said.find("Day 1: Large, 19 entries, first " + row.served + "\n"),
                      std::string::npos)
                << read.said;
        } else {
            EXPECT_NE(read.said.find("Day 1: not read: "), std::string::npos) << read.said;
            EXPECT_NE(read.said.find(row.reason), std::string::npos) << read.said;
        }
        // A file of another user's is never taken for absent, by the watcher's look either.
        EXPECT_EQ(read.said.starts_with("cannot read " + database.string()), row.asAnotherUser)
            << read.said;
        if (row.asAnotherUser) {
            EXPECT_NE(read.said.find(row.reason + "\n"), std::string::npos) << read.said;
        }
        EXPECT_LT(read.peakKilobytes, peakBoundKilobytes) << "KiB at the reading's peak";

        // tandrel-cli.
        const CliRun scan = runCli({"scan", bundle.string()}, environment, reader, at / "scan");
        EXPECT_LT(scan.peakKilobytes, peakBoundKilobytes) << "KiB at scan's peak";
        EXPECT_NE(scan.out.find("\"Other\""), std::string::npos) << scan.out;
        const CliRun snapshot =
            runCli({"snapshot", bundle.string(), "Large"}, environment, reader, at / "snapshot");
        EXPECT_LT(snapshot.peakKilobytes, peakBoundKilobytes) << "KiB at snapshot's peak";
        const fs::path written = data / "Tandrel" / "current.json";
        if (row.reason.empty()) {
            EXPECT_EQ(scan.status, 0) << scan.err;
            EXPECT_NE(scan.out.find("\"Large\": 20 edits"), std::string::npos) << scan.out;
            EXPECT_EQ(snapshot.status, 0) << snapshot.err;
            if (fs::exists(written)) {
                const Json document = parseJsonText(contentsOf(written));
                EXPECT_EQ(document["entries"][0]["metadata"]["sourceClipName"], row.served);
            }
        } else {
            EXPECT_NE(scan.err.find(row.reason), std::string::npos) << scan.err;
            EXPECT_NE(snapshot.err.find(row.reason), std::string::npos) << snapshot.err;
            EXPECT_EQ(snapshot.status, 1) << snapshot.err;
            EXPECT_FALSE(fs::exists(written));
            // An event that cannot be read, whatever is in its database's place, is said as
            // one: never taken for no event.
            EXPECT_EQ(scan.status, 1) << scan.err;
            EXPECT_NE(scan.out.find("Event \"Day 1\" [Day 1]: not read"), std::string::npos)
                << scan.out;
        }

        // Nothing made or changed but the snapshot.
        EXPECT_EQ(stampsBelow(bundle), stamps) << "the library is read, never written";
        for (const fs::path &folder : {cache, runtime, temporary}) {
            EXPECT_TRUE(fs::is_empty(folder)) << folder;
        }
        std::vector<std::string> made;
        for (const auto &entry : fs::recursive_directory_iterator(data)) {
            made.push_back(entry.path().lexically_relative(data).string());
        }
        std::sort(made.begin(), made.end());
        const std::vector<std::string> snapshotOnly = {"Tandrel", "Tandrel/current.json"};
        EXPECT_EQ(made, row.reason.empty() ? snapshotOnly : std::vector<std::string>());
        writer.reset();
        fs::remove_all(at);
    }
}

// A writer's locks tell a live one from a dead one, also when the writer is a connection of
// this very process: its journal is its commit under way, not one left behind.
TEST(LibraryReading, AWriterOfThisProcessCountsAsAtWork) {
    ScratchFolder folder;
    const fs::path bundle = oneEventLibrary(folder.path(), "Own");
    const fs::path database = eventDatabase(bundle);
    const fs::path renamed = renamedEvent(folder.path());
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &writer), SQLITE_OK);
    runSql(writer, "PRAGMA journal_mode=DELETE");
    bigTransaction(writer, EditorSaves::changedRows(database, renamed));
    const DatabaseFileState state = DatabaseFileState::of(database);
    EXPECT_TRUE(state.journalHoldsCommit);
    EXPECT_EQ(state.writer, WriterLock::pending);
    EXPECT_EQ(state.inTheMiddleOfASave(), "is being committed to");
    runSql(writer, "ROLLBACK");
    sqlite3_close(writer);
}

// A reader closes its files between readings, and opens them again, as they are then, for the
// next statement; what it read before (a read model, say) stays.
TEST(LibraryReading, HoldsNoFileBetweenReadings) {
    ScratchFolder folder;
    const fs::path bundle = oneEventLibrary(folder.path(), "Held");
    const fs::path database = eventDatabase(bundle);
    const fs::path renamed = renamedEvent(folder.path());

    EditorSaves::LoggingWriter editor(database);
    const auto editorsFiles = openFilesBelow(bundle);
    FCPDatabaseConnection db(database.string());
    EXPECT_EQ(LibraryScanner::discoverTimelines(db).at(0).name, "Edit");
    EXPECT_TRUE(db.holdsFiles());
    db.closeFiles();
    EXPECT_FALSE(db.holdsFiles());
    EXPECT_EQ(openFilesBelow(bundle), editorsFiles);
    // Opened again in its reading, it reads the same version as it started with, or nothing.
    EXPECT_EQ(LibraryScanner::discoverTimelines(db).at(0).name, "Edit");
    db.closeFiles();
    editor.commit(EditorSaves::changedRows(database, renamed));
    EXPECT_THROW(LibraryScanner::discoverTimelines(db), FCPDatabaseError);
    EXPECT_FALSE(db.holdsFiles());
    EXPECT_TRUE(db.reading().recorded(database.string())->midSave);
    // A reading of its own reads the commit.
    FCPDatabaseConnection again(database.string());
    EXPECT_EQ(LibraryScanner::discoverTimelines(again).at(0).name, "Edit, renamed");
}

// A database written in pieces by something else than SQLite (a copy over it, an archive
// unpacked over it) is half written only while it is written: left alone for the longest
// pause of a save, it is read as it stands, and one cut short then cannot be read.
TEST(LibraryReading, AFileWrittenInPiecesIsReadAsItStandsOnceLeftAlone) {
    ScratchFolder folder;
    const fs::path bundle = oneEventLibrary(folder.path(), "Copied");
    const fs::path database = eventDatabase(bundle);
    const std::string whole = snapshotFiles(bundle).at(database.string());
    const auto leftAloneFor = [&](std::chrono::seconds age) {
        fs::last_write_time(database, fs::file_time_type::clock::now() - age);
    };
    const std::string size = std::to_string(whole.size());

    struct Case {
        const char *what;
        std::string bytes;
        std::optional<std::string> whileWritten;
        // Read as it stands: the timeline's name, or why it cannot be read.
        std::string afterwards;
    };
    const Case cases[] = {
        {"half copied", whole.substr(0, 4096), "is being written: 4096 of " + size + " bytes",
         database.string() + " is cut short: 4096 of " + size + " bytes"},
        {"written over, its old rest not cut off yet", whole + std::string(8192, 'x'),
         "is being rewritten: " + std::to_string(whole.size() + 8192) +
             " bytes where its header says " + size,
         "Edit"},
        // SQLite's chunk-size control keeps the file in whole chunks, past its pages.
        {"kept in whole chunks", whole + std::string(65536, '\0'), std::nullopt, "Edit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testing::writeFile(database, c.bytes);
        EXPECT_EQ(DatabaseFileState::of(database).inTheMiddleOfASave(), c.whileWritten);
        leftAloneFor(std::chrono::seconds(3));
        EXPECT_EQ(DatabaseFileState::of(database).inTheMiddleOfASave(), std::nullopt);
        const FCPLibrary read = LibraryScanner::scanSettled(bundle);
        const FCPEvent &event = read.events.at(0);
        const std::string found =
            event.readFailure ? std::string(*event.readFailure) : event.timelines.at(0).name;
        EXPECT_NE(found.find(c.afterwards), std::string::npos) << found;
    }
}

// Libraries come from other people and from shared drives: a named pipe in place of a
// database's companions is neither waited on nor read; it cannot be SQLite's, and the database
// reads as without it.
TEST(LibraryReading, NeverWaitsOnANamedPipeBesideADatabase) {
    ScratchFolder folder;
    const fs::path bundle = oneEventLibrary(folder.path(), "Pipes");
    const fs::path database = eventDatabase(bundle);
    for (const char *companion : {"-journal", "-shm", "-wal"}) {
        ASSERT_EQ(::mkfifo((database.string() + companion).c_str(), 0600), 0);
    }
    const DatabaseFileState state = DatabaseFileState::of(database);
    EXPECT_FALSE(state.journalHoldsCommit);
    EXPECT_EQ(state.unreadable, std::nullopt);
    EXPECT_FALSE(DatabaseFileState::logEndsWithACommit(database));
    const FCPLibrary read = LibraryScanner::scanSettled(bundle);
    EXPECT_EQ(read.events.at(0).readFailure, std::nullopt);
    EXPECT_EQ(read.events.at(0).timelines.at(0).name, "Edit");
}

// A library lies as deep in folders as its user puts it: a database path up to the longest the
// system opens (4,095 bytes) is read, also with a journal beside it whose name is longer than
// that; one longer says so, and is no library without events.
TEST(LibraryReading, ReadsALibraryDeepInFoldersAndSaysWhenAPathIsTooLong) {
    ScratchFolder folder;
    const fs::path renamed = renamedEvent(folder.path());
    const std::string tail = "/Deep.fcpbundle/A/CurrentVersion.fcpevent";
    for (const size_t length : {4087, 4088, 4095, 4096}) {
        SCOPED_TRACE(length);
        // Written where the writer's own SQLite can, then moved down.
        const fs::path written = oneEventLibrary(folder / "written", "Deep");
        const fs::path database = eventDatabase(written);
        if (length == 4095) {
            // The journal's name is 4,103 bytes long.
            WriterProcess writer(database, [&](sqlite3 *db) {
                runSql(db, "PRAGMA journal_mode=DELETE");
                bigTransaction(db, EditorSaves::changedRows(database, renamed));
            });
            writer.die();
        }
        fs::path deep = folder / std::to_string(length);
        while (deep.native().size() + tail.size() + 201 < length) {
            deep /= std::string(200, 'd');
        }
        deep /= std::string(length - tail.size() - deep.native().size() - 1, 'e');
        fs::create_directories(deep);
        const fs::path bundle = deep / written.filename();
        fs::rename(written, bundle);
        ASSERT_EQ(eventDatabase(bundle).native().size(), length);

        const FCPLibrary read = LibraryScanner::scanSettled(bundle);
        ASSERT_EQ(read.events.size(), 1u);
        if (length <= 4095) {
            EXPECT_EQ(read.events.at(0).readFailure, std::nullopt);
            EXPECT_EQ(read.events.at(0).timelines.at(0).name, "Edit");
            EXPECT_EQ(DatabaseFileState::of(eventDatabase(bundle)).journalHoldsCommit,
                      length == 4095);
        } else {
            EXPECT_EQ(read.events.at(0).readFailure,
                      "Failed to open FCP database: its path is too long to open: 4096 bytes, "
                      "where the system opens at most 4095");
        }
    }
}

// What SQLite's own reader makes of a private copy of the database's files (it rolls a hot
// journal back, and may write beside the copy): the name of its timeline, or its error.
std::string readBySQLite(const fs::path &database, const std::vector<std::string> &beside = {}) {
    ScratchFolder copy;
    const fs::path file = copy / "CurrentVersion.fcpevent";
    fs::copy_file(database, file);
    for (const std::string &suffix : {std::string("-journal"), std::string("-wal")}) {
        if (fs::exists(database.string() + suffix)) {
            fs::copy_file(database.string() + suffix, file.string() + suffix);
        }
    }
    for (const std::string &name : beside) {
        fs::copy_file(database.parent_path() / name, copy / name);
    }
    sqlite3 *db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt *statement = nullptr;
    std::string said;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM ZCOLLECTION", -1, &statement, nullptr) !=
            SQLITE_OK ||
        sqlite3_step(statement) != SQLITE_ROW) {
        said = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (said.empty()) {
        FCPDatabaseConnection ours(file.string());
        said = LibraryScanner::discoverTimelines(ours).at(0).name;
    }
    return said;
}

// What our reader makes of the database's files as they stand: the name of its timeline, or why
// it read nothing.
std::string readByUs(const fs::path &database) {
    try {
        FCPDatabaseConnection db(database.string());
        return LibraryScanner::discoverTimelines(db).at(0).name;
    } catch (const FCPDatabaseError &error) {
        return error.what();
    }
}

// A rollback journal's header in a sector of 512 bytes, for pages of 4 KiB: `records` pages
// follow it, and the database had `pages` pages before the transaction; checksums start at 0.
std::string journalHeader(uint32_t records, uint32_t pages) {
    std::string header(512, '\0');
    const auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            header[at + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
        }
    };
    put(0, 0xd9d505f9);
    put(4, 0x20a163d7);
    put(8, records);
    put(16, pages);
    put(20, 512);
    put(24, 4096);
    return header;
}

// Makes `folder` and everything in it another user's, and open to all to read.
void shareWithAll(const fs::path &folder) {
    const auto share = [](const fs::path &path) {
        ::chown(path.c_str(), ownerUid, ownerUid);
        fs::permissions(path, fs::is_directory(path)
                                  ? fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec
                                  : fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::others_read);
    };
    share(folder);
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        share(entry.path());
    }
}

// A folder of the library that its reader may not list (another user's, 0700) may hold events:
// it is an event that cannot be read, and says why, rather than a folder without them; the
// library's other events are read all the same.
TEST(LibraryReading, AFolderThatCannotBeListedIsNoFolderWithoutEvents) {
    ScratchFolder folder;
    LibraryDescription description;
    description.name = "Hidden";
    description.events = {testing::eventWithTimeline("A", "Edit"),
                          testing::eventWithTimeline("A/Inner", "Inner")};
    const fs::path bundle = SampleLibraryWriter::write(description, folder.path());
    // Everything another user's and open to all, but the inner event's folder.
    shareWithAll(folder.path());
    fs::permissions(bundle / "A" / "Inner", fs::perms::owner_all);
    const ChildReading read = readInAChild(
        [&]() -> std::string {
            try {
                std::string said;
                for (const FCPEvent &event : LibraryScanner::scan(bundle).events) {
                    said += event.path + ": ";
                    if (event.readFailure) {
                        said += "not read: " + *event.readFailure;
                    }
                    for (const FCPTimelineInfo &timeline : event.timelines) {
                        said += timeline.name;
                    }
                    said += "\n";
                }
                return said;
            } catch (const std::exception &error) {
                return std::string("failed: ") + error.what();
            }
        },
        readerUid);
    if (read.said == "cannot become another user") {
        GTEST_SKIP() << read.said;
    }
    EXPECT_TRUE(read.said.starts_with("A: Edit\nA / Inner: not read: ")) << read.said;
    EXPECT_NE(read.said.find("Permission denied"), std::string::npos) << read.said;
}

// An event's folder that its reader may not look into (another user's, 0700) may hold its
// database: the library's roles and media cannot be read whole, and say why, rather than be read
// without that event's.
TEST(LibraryReading, RolesAndMediaAreNotReadWithoutAnEventThatCannotBeLookedInto) {
    ScratchFolder folder;
    LibraryDescription description;
    description.name = "Hidden";
    description.events = {testing::eventWithTimeline("A", "Edit"),
                          testing::eventWithTimeline("B", "Other")};
    const fs::path bundle = SampleLibraryWriter::write(description, folder.path());
    shareWithAll(folder.path());
    fs::permissions(bundle / "A", fs::perms::owner_all);
    const ChildReading read = readInAChild(
        [&]() -> std::string {
            std::string said;
            const auto load = [&](const char *what, const std::function<void()> &read) {
                try {
                    read();
                    said += std::string(what) + " read\n";
                } catch (const std::exception &error) {
                    said += std::string(what) + ": " + error.what() + "\n";
                }
            };
            load("roles", [&] { RoleResolver().loadAllRoles(bundle); });
            load("media", [&] { AssetStore().loadAllAssets(bundle); });
            return said;
        },
        readerUid);
    if (read.said == "cannot become another user") {
        GTEST_SKIP() << read.said;
    }
    const std::string unreadable =
        "cannot read " + eventDatabase(bundle).string() + ": Permission denied";
    for (const std::string what : {"roles", "media"}) {
        const size_t line = read.said.find(what + ": ");
        ASSERT_NE(line, std::string::npos) << read.said;
        EXPECT_LT(read.said.find(unreadable, line), read.said.find('\n', line)) << read.said;
    }
}

// A log that is there and not ours to open may hold a commit: a look at it says so by failing,
// never by finding no commit.
TEST(LibraryReading, ALogThatCannotBeOpenedIsNoLogWithoutACommit) {
    ScratchFolder folder;
    const fs::path database = folder / "CurrentVersion.fcpevent";
    sqlite3 *editor = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &editor), SQLITE_OK);
    sqlite3_db_config(editor, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    runSql(editor, "PRAGMA journal_mode=WAL; CREATE TABLE t(x); INSERT INTO t VALUES (1)");
    sqlite3_close(editor);
    fs::remove(database.string() + "-shm");
    shareWithAll(folder.path());
    fs::permissions(database.string() + "-wal", fs::perms::owner_read | fs::perms::owner_write);
    const ChildReading read = readInAChild(
        [&]() -> std::string {
            try {
                return DatabaseFileState::logEndsWithACommit(database) ? "a commit" : "no commit";
            } catch (const std::system_error &error) {
                return error.code().message();
            }
        },
        readerUid);
    if (read.said == "cannot become another user") {
        GTEST_SKIP() << read.said;
    }
    EXPECT_EQ(read.said, "Permission denied");
}

// A journal that rolls back more than a reading keeps in memory is refused before any of it is
// kept; one that rolls back a commit that shrank the database is rolled back to the size the
// journal says the database had, as SQLite's own reader rolls it back.
TEST(LibraryReading, RollsBackAJournalAsSQLitesOwnReaderDoesWithinItsMemory) {
    ScratchFolder folder;
    const fs::path bundle = oneEventLibrary(folder.path(), "Bound");
    const fs::path database = eventDatabase(bundle);
    const auto changes = EditorSaves::changedRows(database, renamedEvent(folder.path()));
    // A writer that died with its transaction's pages in the database, and the file cut short
    // (as a commit that gives pages back cuts it): the journal rolls it back to the size it
    // says the database had, more than the file holds now.
    WriterProcess writer(database, [&](sqlite3 *db) {
        runSql(db, "PRAGMA journal_mode=DELETE");
        bigTransaction(db, changes);
    });
    writer.die();
    fs::resize_file(database, 4096);
    ASSERT_TRUE(fs::exists(database.string() + "-journal"));
    const std::string bySQLite = readBySQLite(database);
    const std::string ours = readByUs(database);
    if (bySQLite == "Edit") {
        EXPECT_EQ(ours, "Edit");
    } else {
        EXPECT_NE(ours.find(bySQLite), std::string::npos)
            << ours << " where SQLite says " << bySQLite;
    }
    EXPECT_EQ(ours.find("in memory"), std::string::npos) << ours;

    // A journal of a commit of more pages than a reading keeps: a header that says so, before
    // holes. It is refused at once, with next to nothing held.
    const std::string journal = database.string() + "-journal";
    constexpr uint32_t pages = 80000;
    // The checksums start at 0: a page of zeros sums to it.
    testing::writeFile(journal, journalHeader(pages, pages + 1));
    fs::resize_file(journal, pages * (4096 + 8) + 512);
    {
        // Each record a page of zeros (a hole) under its page number.
        const int fd = ::open(journal.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (uint32_t page = 0; page < pages; ++page) {
            const uint32_t number = page + 2;
            const unsigned char bytes[4] = {
                static_cast<unsigned char>(number >> 24), static_cast<unsigned char>(number >> 16),
                static_cast<unsigned char>(number >> 8), static_cast<unsigned char>(number)};
            ASSERT_EQ(::pwrite(fd, bytes, 4, 512 + static_cast<off_t>(page) * (4096 + 8)), 4);
        }
        ::close(fd);
    }
    const ChildReading read = readInAChild(
        [&]() -> std::string {
            try {
                FCPDatabaseConnection db(database.string());
                return LibraryScanner::discoverTimelines(db).at(0).name;
            } catch (const std::exception &error) {
                return error.what();
            }
        },
        std::nullopt);
    EXPECT_NE(read.said.find("would keep more than 268435456 bytes in memory: its journal rolls "
                             "back 327680000 bytes of pages"),
              std::string::npos)
        << read.said;
    EXPECT_LT(read.peakKilobytes, 16 * 1024);
}

// A journal of no more than its header (shorter than a 4,096-byte sector) that says the database
// had fewer pages is rolled back as SQLite's own reader rolls it back: to that many pages.
TEST(LibraryReading, RollsBackAJournalOfItsHeaderAloneAsSQLitesOwnReaderDoes) {
    ScratchFolder folder;
    const fs::path bundle = oneEventLibrary(folder.path(), "Short");
    const fs::path database = eventDatabase(bundle);
    const auto pages = [&] { return static_cast<uint32_t>(fs::file_size(database) / 4096); };
    const uint32_t before = pages();
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        runSql(db, "PRAGMA journal_mode=DELETE; CREATE TABLE tail(x); INSERT INTO tail SELECT "
                   "randomblob(3000) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                   "i + 1 FROM n WHERE i < 20) SELECT i FROM n)");
        sqlite3_close(db);
    }
    ASSERT_GT(pages(), before);
    testing::writeFile(database.string() + "-journal", journalHeader(0, before));
    const std::string bySQLite = readBySQLite(database);
    const std::string ours = readByUs(database);
    ASSERT_NE(bySQLite, "Edit") << "SQLite's own reader cut the database to its pages before";
    EXPECT_NE(ours.find(bySQLite), std::string::npos) << ours << " where SQLite says " << bySQLite;
}

// A database cut while a reading reads it: a page read past its new end comes back short, and
// SQLite would take the missing bytes for zeros (the last page of a blob read as nothing, with
// no error). The reading fails instead, and says why.
TEST(LibraryReading, APageThatComesBackShortFailsItsReading) {
    ScratchFolder folder;
    const fs::path database = folder / "CurrentVersion.fcpevent";
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        runSql(db, "PRAGMA journal_mode=DELETE; CREATE TABLE b(x); "
                   "INSERT INTO b VALUES (randomblob(20000))");
        sqlite3_close(db);
    }
    FCPDatabaseConnection db(database.string());
    EXPECT_EQ(std::get<int64_t>(db.query("SELECT count(*) AS n FROM b").at(0).at("n")), 1);
    // Its last page, the blob's last, cut off.
    fs::resize_file(database, fs::file_size(database) - 4096);
    EXPECT_THROW(db.query("SELECT x FROM b"), FCPDatabaseError);
    const auto recorded = db.reading().recorded(database.string());
    ASSERT_TRUE(recorded);
    EXPECT_NE(recorded->why.find("was cut short while it was read"), std::string::npos)
        << recorded->why;
}

// A hot journal of a transaction over several databases names its super-journal: while that is
// there, the transaction did not commit, and SQLite's own reader rolls the journal back. So does
// a reading; once the super-journal is gone (the transaction committed) it keeps the commit.
TEST(LibraryReading, RollsBackAHotJournalWhoseSuperJournalIsThere) {
    ScratchFolder folder;
    const fs::path bundle = oneEventLibrary(folder.path(), "Super");
    const fs::path database = eventDatabase(bundle);
    const auto changes = EditorSaves::changedRows(database, renamedEvent(folder.path()));
    const fs::path other = database.parent_path() / "other.sqlite";
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
        runSql(db, "CREATE TABLE t(x)");
        sqlite3_close(db);
    }
    const pid_t writer = ::fork();
    if (writer == 0) {
        EditorSaves::commitAndDieAt(database, "-mj", [&](sqlite3 *db) {
            runSql(db,
                   "PRAGMA journal_mode=DELETE; ATTACH '" + other.string() + "' AS other; BEGIN");
            EditorSaves::applyRows(db, changes);
            runSql(db, "INSERT INTO other.t VALUES (1); COMMIT");
        });
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<std::string> supers;
    for (const auto &entry : fs::directory_iterator(database.parent_path())) {
        if (entry.path().filename().string().find("-mj") != std::string::npos) {
            supers.push_back(entry.path().filename().string());
        }
    }
    ASSERT_EQ(supers.size(), 1u) << "the super-journal is there";
    const auto files = snapshotFiles(bundle);
    // SQLite's own reader of a copy looks for the super-journal by the name the journal holds:
    // the original's, which is there.
    EXPECT_EQ(readBySQLite(database), "Edit");
    {
        FCPDatabaseConnection db(database.string());
        EXPECT_EQ(LibraryScanner::discoverTimelines(db).at(0).name, "Edit");
    }
    EXPECT_EQ(snapshotFiles(bundle), files) << "the library is read, never written";
    fs::remove(database.parent_path() / supers.front());
    EXPECT_EQ(readBySQLite(database), "Edit, renamed");
    FCPDatabaseConnection db(database.string());
    EXPECT_EQ(LibraryScanner::discoverTimelines(db).at(0).name, "Edit, renamed");
}

// What SQLite's own reader reads of a log is what a reading reads, whatever its frames are: a
// log of several commits, one with frames of a transaction spilled and rolled back after them
// and a commit written over those, and a log begun anew after a checkpoint with the old
// round's frames behind its own. Its own reader reads a copy of the files (it would make an
// index beside them). Also where the file system's clock ticks once in milliseconds (a ramfs,
// as root): a commit written over the rolled-back frames within a tick leaves the log's size and
// times as they were, and is read all the same.
void readsEveryRoundOfALogAsSQLitesOwnReaderDoes(const fs::path &folder) {
    const fs::path database = folder / "CurrentVersion.fcpevent";
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &writer), SQLITE_OK);
    runSql(writer, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=2; "
                   "CREATE TABLE t(x)");
    const auto contents = [](sqlite3 *db) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*), group_concat(x) FROM t WHERE x < 1000", -1,
                           &statement, nullptr);
        std::string text = "?";
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *values = sqlite3_column_text(statement, 1);
            text = std::to_string(sqlite3_column_int64(statement, 0)) + ": " +
                   (values ? reinterpret_cast<const char *>(values) : "");
        }
        sqlite3_finalize(statement);
        return text;
    };
    const auto readsAsSQLite = [&](const char *state, bool endsWithACommit) -> std::string {
        SCOPED_TRACE(state);
        const fs::path copy = folder / "copy";
        fs::remove_all(copy);
        fs::create_directories(copy);
        fs::copy_file(database, copy / "db");
        fs::copy_file(database.string() + "-wal", copy / "db-wal");
        sqlite3 *own = nullptr;
        EXPECT_EQ(sqlite3_open((copy / "db").c_str(), &own), SQLITE_OK);
        const std::string expected = contents(own);
        sqlite3_close(own);
        FCPDatabaseConnection ours(database.string());
        EXPECT_EQ(contents(ours.db()), expected);
        EXPECT_EQ(DatabaseFileState::logEndsWithACommit(database), endsWithACommit);
        return expected;
    };
    // More than the writer's page cache holds: its frames go to the log before it commits.
    const std::string spill = "INSERT INTO t SELECT randomblob(2000) FROM (WITH RECURSIVE n(i) AS "
                              "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) SELECT i "
                              "FROM n)";
    runSql(writer, "INSERT INTO t VALUES (1); INSERT INTO t VALUES (2); INSERT INTO t VALUES (3)");
    EXPECT_EQ(readsAsSQLite("commits", true), "3: 1,2,3");
    runSql(writer, "BEGIN; " + spill);
    EXPECT_EQ(readsAsSQLite("a transaction spilled after them", false), "3: 1,2,3");
    // The frames rolled back after the commit look like a writer's at work: its commit is
    // heard of once the log is left alone.
    runSql(writer, "ROLLBACK; INSERT INTO t VALUES (4)");
    EXPECT_EQ(readsAsSQLite("a commit over the frames rolled back", false), "4: 1,2,3,4");
    runSql(writer, "PRAGMA wal_checkpoint(PASSIVE); INSERT INTO t VALUES (5)");
    EXPECT_EQ(readsAsSQLite("a new round before the old one's frames", true), "5: 1,2,3,4,5");
    runSql(writer, "BEGIN; INSERT INTO t VALUES (6); " + spill);
    EXPECT_EQ(readsAsSQLite("another transaction spilled", false), "5: 1,2,3,4,5");
    runSql(writer, "UPDATE t SET x = randomblob(2000) WHERE typeof(x) = 'blob'");
    EXPECT_EQ(readsAsSQLite("its frames written over", false), "5: 1,2,3,4,5");
    runSql(writer, "COMMIT");
    EXPECT_EQ(readsAsSQLite("and committed", true), "6: 1,2,3,4,5,6");
    sqlite3_close(writer);
}

TEST(LibraryReading, ReadsEveryRoundOfALogAsSQLitesOwnReaderDoes) {
    ScratchFolder folder;
    readsEveryRoundOfALogAsSQLitesOwnReaderDoes(folder.path());
    if (const std::string unavailable = testing::PrivateTmpfs::unavailable();
        !unavailable.empty()) {
        GTEST_SKIP() << "no ramfs: " << unavailable;
    }
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("on a ramfs, round " + std::to_string(round));
        ScratchFolder mount;
        const testing::PrivateTmpfs ramfs(mount.path(), {}, "ramfs");
        ASSERT_TRUE(ramfs.mounted()) << ramfs.error();
        readsEveryRoundOfALogAsSQLitesOwnReaderDoes(mount.path());
    }
}

// Two copies of a library that went their own ways, one brought back over the other in place
// (cp, rsync --inplace, tar x on a file system that gives the inode back): the log holds another
// history of the same round, the same header, and frames of both where they agree. It is read
// as SQLite's own reader reads it, and so are the commits that the editor makes after it.
TEST(LibraryReading, ReadsALogCopiedInPlaceFromAnotherHistoryOfItsRound) {
    ScratchFolder folder;
    const fs::path database = folder / "CurrentVersion.fcpevent";
    const fs::path side = folder / "side";
    fs::create_directories(side);
    const auto open = [](const fs::path &file) {
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        runSql(db, "PRAGMA wal_autocheckpoint=0");
        return db;
    };
    const auto rows = [](sqlite3 *db) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT group_concat(x) FROM t", -1, &statement, nullptr);
        std::string text = "?";
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *values = sqlite3_column_text(statement, 0);
            text = values ? reinterpret_cast<const char *>(values) : "";
        }
        sqlite3_finalize(statement);
        return text;
    };
    const auto copyFiles = [](const fs::path &from, const fs::path &to) {
        for (const char *suffix : {"", "-wal"}) {
            // In place: the file keeps its inode.
            testing::writeFile(to.string() + suffix, contentsOf(from.string() + suffix));
        }
    };
    sqlite3 *editor = open(database);
    runSql(editor, "PRAGMA journal_mode=WAL; CREATE TABLE t(x); INSERT INTO t VALUES (1)");
    copyFiles(database, side / "db");
    // This copy's history: one more commit, read.
    runSql(editor, "INSERT INTO t VALUES (2)");
    const auto ours = [&] {
        FCPDatabaseConnection db(database.string());
        return std::get<std::string>(db.query("SELECT group_concat(x) AS x FROM t").at(0).at("x"));
    };
    EXPECT_EQ(ours(), "1,2");
    sqlite3_close(editor);
    // The other's: a commit of the same size, then another.
    sqlite3 *other = open(side / "db");
    runSql(other, "INSERT INTO t VALUES (3); INSERT INTO t VALUES (4)");
    sqlite3_close(other);
    fs::remove(database.string() + "-shm");
    copyFiles(side / "db", database);
    const auto bySQLite = [&] {
        ScratchFolder copy;
        fs::copy_file(database, copy / "db");
        fs::copy_file(database.string() + "-wal", copy / "db-wal");
        sqlite3 *own = nullptr;
        sqlite3_open((copy / "db").c_str(), &own);
        const std::string text = rows(own);
        sqlite3_close(own);
        return text;
    };
    ASSERT_EQ(bySQLite(), "1,3,4");
    EXPECT_EQ(ours(), "1,3,4");
    // The editor goes on with the history brought back.
    editor = open(database);
    runSql(editor, "INSERT INTO t VALUES (5)");
    EXPECT_EQ(bySQLite(), "1,3,4,5");
    EXPECT_EQ(ours(), "1,3,4,5");
    sqlite3_close(editor);
}

// A log cut short in place (a copy that ended early, a disk that filled): its last commit's
// frame header is still there but not the page after it. What was found of the log before is
// no longer all there: the log is read as SQLite's own reader reads it, without that commit, and
// is taken to end its commits where a first look at it finds they end.
TEST(LibraryReading, ALogCutShortInPlaceIsReadWithoutTheCommitItLost) {
    ScratchFolder folder;
    const fs::path database = folder / "CurrentVersion.fcpevent";
    const std::string log = database.string() + "-wal";
    sqlite3 *editor = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &editor), SQLITE_OK);
    sqlite3_db_config(editor, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    runSql(editor, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t(x); "
                   "INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)");
    sqlite3_close(editor);
    fs::remove(database.string() + "-shm");
    const auto ours = [&] {
        FCPDatabaseConnection db(database.string());
        return std::get<std::string>(db.query("SELECT group_concat(x) AS x FROM t").at(0).at("x"));
    };
    EXPECT_EQ(ours(), "1,2");
    // Into the page of the last frame, past its header.
    fs::resize_file(log, fs::file_size(log) - 100);
    ScratchFolder copy;
    fs::copy_file(database, copy / "db");
    fs::copy_file(log, copy / "db-wal");
    const auto committedSize = [](const fs::path &file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const int64_t size = LogCommits::of(fd).committedSize;
        ::close(fd);
        return size;
    };
    // A copy is another file: looked at anew.
    EXPECT_EQ(committedSize(log), committedSize(copy / "db-wal"));
    sqlite3 *own = nullptr;
    ASSERT_EQ(sqlite3_open((copy / "db").c_str(), &own), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(own, "SELECT group_concat(x) FROM t", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const std::string expected = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(own);
    ASSERT_EQ(expected, "1");
    EXPECT_EQ(ours(), expected);
}

// A database and its log replaced as a pair by another pair, and back, within one reading: what
// the reading opened in between is another version than its start's, whatever the files look
// like at its end (the same inodes, sizes and times as at its start). The reading is not whole,
// and says so; the next one reads what is there.
TEST(LibraryReading, APairExchangedBackAndForthWithinAReadingIsNoReadingOfEither) {
    ScratchFolder folder;
    const fs::path database = folder / "CurrentVersion.fcpevent";
    const fs::path other = folder / "other.fcpevent";
    const auto write = [](const fs::path &file, const std::string &rows) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        runSql(db,
               "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t(x); " + rows);
        sqlite3_close(db);
        fs::remove(file.string() + "-shm");
    };
    write(database, "INSERT INTO t VALUES (1)");
    write(other, "INSERT INTO t VALUES (2)");
    const auto exchange = [&] {
        for (const char *suffix : {"", "-wal"}) {
            ASSERT_EQ(::renameat2(AT_FDCWD, (database.string() + suffix).c_str(), AT_FDCWD,
                                  (other.string() + suffix).c_str(), RENAME_EXCHANGE),
                      0);
        }
    };
    const auto rows = [](FCPDatabaseConnection &db) {
        return std::get<std::string>(db.query("SELECT group_concat(x) AS x FROM t").at(0).at("x"));
    };
    LibraryReading reading;
    const auto db = reading.connection(database);
    EXPECT_EQ(rows(*db), "1");
    db->closeFiles();
    exchange();
    EXPECT_THROW(rows(*db), FCPDatabaseError) << "opened at another version than its start";
    exchange();
    const auto outcome = reading.judge();
    ASSERT_TRUE(outcome) << "a reading of two versions taken for whole";
    EXPECT_TRUE(outcome->midSave);
    EXPECT_EQ(outcome->why,
              database.string() + " changed while it was read (its database file and its log)");
    LibraryReading next;
    EXPECT_EQ(rows(*next.connection(database)), "1");
    EXPECT_FALSE(next.judge());
}

// A log whose frames no commit ends is of no use to a reader: SQLite's recovery reads it
// whole at each connection that opens it, and the query layer opens a database many times
// (its scan, its media, roles, multicams, the timeline's resolver...). It is read once, then
// known by its file; the watcher's look at it reads what the log gained since the last look,
// never more than its bound at once, and nothing when the log is as it was.
TEST(LibraryReading, ALogIsReadOnceHoweverOftenItIsOpenedOrLookedAt) {
    ScratchFolder folder;
    const fs::path bundle = oneEventLibrary(folder.path(), "Logged");
    const fs::path database = eventDatabase(bundle);
    const fs::path log = database.string() + "-wal";
    toJournalMode(database, "WAL");
    // A writer that spills a transaction of 48 MB into the log and dies: a value that takes a
    // page after page, each written once, so that every frame holds.
    const auto leaveAnUncommittedLog = [&] {
        WriterProcess writer(database, [&](sqlite3 *db) {
            runSql(db, "PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=2; BEGIN; "
                       "CREATE TABLE junk(x); INSERT INTO junk VALUES (randomblob(48000000))");
        });
        writer.die();
    };
    leaveAnUncommittedLog();
    const int64_t logSize = static_cast<int64_t>(fs::file_size(log));
    ASSERT_GT(logSize, DatabaseFileState::lookedAtOnce + (4 << 20));

    int64_t before = testing::bytesRead();
    for (int opening = 0; opening < 7; ++opening) {
        FCPDatabaseConnection db(database.string());
        EXPECT_EQ(LibraryScanner::discoverTimelines(db).at(0).name, "Edit");
    }
    EXPECT_LT(testing::bytesRead() - before, logSize + logSize / 2)
        << "read of a log of " << logSize;

    // The watcher's looks at another log of the same kind.
    fs::remove(log);
    leaveAnUncommittedLog();
    const auto look = [&] {
        before = testing::bytesRead();
        const bool endsWithACommit = DatabaseFileState::logEndsWithACommit(database);
        return std::pair(endsWithACommit, testing::bytesRead() - before);
    };
    const auto [first, firstRead] = look();
    EXPECT_FALSE(first);
    EXPECT_LE(firstRead, DatabaseFileState::lookedAtOnce + (1 << 20));
    const auto [second, secondRead] = look();
    EXPECT_FALSE(second);
    EXPECT_LT(firstRead + secondRead, fs::file_size(log) + (2 << 20));
    const auto [third, thirdRead] = look();
    EXPECT_FALSE(third);
    // Only the headers of its frames, which say that it is as it was: never its pages.
    const int64_t frameHeaders = logSize / 4096 * 24;
    EXPECT_LT(thirdRead, frameHeaders + 4096) << "read of a log looked at before, unchanged";

    // A commit after them is read, and only it.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    runSql(db, "PRAGMA wal_autocheckpoint=0; CREATE TABLE later(x)");
    const auto [committed, committedRead] = look();
    EXPECT_TRUE(committed);
    EXPECT_LT(committedRead, 256 << 10);
    sqlite3_close(db);
}

// A text read from a table is kept to its first MiB, as the property lists' texts are.
TEST(LibraryReading, KeepsATextOfTheTablesToItsFirstMebibyte) {
    ScratchFolder folder;
    const fs::path file = folder / "CurrentVersion.fcpevent";
    const std::string identifier = std::string(3 << 20, 'x');
    int64_t pk = 0;
    {
        EventDatabaseWriter writer(file);
        pk = writer.add({"FFAsset", identifier, std::nullopt, std::nullopt});
    }
    FCPDatabaseConnection db(file.string());
    EXPECT_EQ(db.fetchCollectionInfo(pk).identifier->size(), size_t(1) << 20);
    EXPECT_EQ(db.fetchCollections("FFAsset").at(0).identifier->size(), size_t(1) << 20);
}

} // namespace
} // namespace tandrel
