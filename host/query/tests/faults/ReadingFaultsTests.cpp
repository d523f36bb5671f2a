// A reading is whole or it is nothing. The sample library is read by tandrel-cli (scan, edl,
// snapshot) and by the host's reading (the library scanned, the query layer reloaded, the
// timeline's snapshot read, tried once more when it was not whole) while one read fails: each
// read it makes, in turn, failing once or for good with EIO; and while one page of a database
// is damaged, each page in turn. Every answer is the whole one (what the library gives with
// nothing wrong) or a refusal that says why; never less with status 0.

#include "core/database/LibraryScanner.h"
#include "core/snapshot/SnapshotWriter.h"
#include "core/tests/LibraryFixture.h"
#include "core/tests/WriterProcess.h"
#include "host/query/QueryResolver.h"
#include "host/query/tests/QueryFixture.h"
#include "samples/EditorSaves.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "testing/ComparableSnapshot.h"
#include "testing/PrivateTmpfs.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
void tandrel_fail_reads(const char *folder, long at, int forGood);
long tandrel_reads_counted();
}

extern char **environ;

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using sample::EditorSaves;
using testing::runSql;
using testing::ScratchFolder;

std::string contentsOf(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a command gave: its exit status, what it printed, and the snapshot it wrote (all but its
// date), if any.
struct Answer {
    int status = -1;
    std::string out;
    std::string err;
    std::optional<json> snapshot;
    // The host's.
    std::optional<TandrelSnapshot> read;
    // What the host's first readings (the scan, the reload, the timeline's) said was not read
    // whole, when they said anything; this answer is then the next readings' (as the host
    // reads again).
    std::optional<std::string> saidFirst;
};

// How reads fail: none, the `at`-th once, or it and every one after it.
struct Fault {
    long at = 0;
    bool forGood = false;
};

class ReadingFaults : public ::testing::Test {
protected:
    ReadingFaults()
        : library_(sample::SampleLibraryWriter::write(sample::standardSampleLibrary(),
                                                      scratch_ / "library")) {}

    // tandrel-cli run to its end with the reads of the library failing as `fault` says; with
    // `counted`, how many reads of the library it made.
    Answer cli(const std::vector<std::string> &arguments, Fault fault,
               long *counted = nullptr) const {
        const fs::path data = scratch_ / "data";
        fs::remove_all(data);
        fs::create_directories(data);
        std::vector<std::string> environment = {
            "XDG_DATA_HOME=" + data.string(),
            "HOME=" + data.string(),
            "LD_PRELOAD=" + std::string(TANDREL_FAILING_READS),
            // The sanitizers' runtime need not come first for a layer under the reads.
            "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
            "TANDREL_FAIL_READS_UNDER=" + library_.parent_path().string(),
            "TANDREL_FAIL_READ=" + std::to_string(fault.at),
            std::string("TANDREL_FAIL_READS=") + (fault.forGood ? "always" : "once"),
            "TANDREL_COUNT_READS_TO=" + (data / "reads").string(),
        };
        std::vector<std::string> words = {TANDREL_CLI};
        words.insert(words.end(), arguments.begin(), arguments.end());
        const fs::path out = data / "out";
        const fs::path err = data / "err";
        const pid_t child = ::fork();
        if (child == 0) {
            std::vector<char *> argv;
            for (const std::string &word : words) {
                argv.push_back(const_cast<char *>(word.c_str()));
            }
            argv.push_back(nullptr);
            std::vector<char *> envp;
            for (const std::string &variable : environment) {
                envp.push_back(const_cast<char *>(variable.c_str()));
            }
            envp.push_back(nullptr);
            const int outFile = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (outFile < 0 || errFile < 0 || ::dup2(outFile, 1) < 0 || ::dup2(errFile, 2) < 0) {
                ::_exit(120);
            }
            ::execve(TANDREL_CLI, argv.data(), envp.data());
            ::_exit(121);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        Answer answer;
        answer.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        answer.out = contentsOf(out);
        answer.err = contentsOf(err);
        if (fs::exists(data / "Tandrel/current.json")) {
            answer.snapshot = testing::comparableSnapshot(
                json::parse(contentsOf(data / "Tandrel/current.json")), library_);
        }
        if (counted) {
            *counted = std::stol("0" + contentsOf(data / "reads"));
        }
        return answer;
    }

    // The host's readings of the timeline: the library scanned, the query layer reloaded, the
    // snapshot read; the snapshot, or why there is none. The reads fail as `fault` says, in
    // the first readings; when any of them said it was not whole, they are tried again (with
    // nothing failing any more, unless for good).
    Answer host(Fault fault, long *counted = nullptr) const {
        tandrel_fail_reads(library_.parent_path().c_str(), fault.at, fault.forGood ? 1 : 0);
        std::string said;
        Answer answer = hostReading(said);
        if (counted) {
            *counted = tandrel_reads_counted();
        }
        if (!said.empty()) {
            tandrel_fail_reads(library_.parent_path().c_str(), fault.forGood ? 1 : 0,
                               fault.forGood ? 1 : 0);
            std::string saidAgain;
            answer = hostReading(saidAgain);
            answer.saidFirst = said;
        }
        tandrel_fail_reads(nullptr, 0, 0);
        return answer;
    }

    // Each read of the host's reading failing once in turn: the reading it fails says so, and
    // the reading tried again serves (`then` checks what).
    template <typename Then> void eachReadFailingOnceIsSaid(long reads, Then then) const {
        for (long at = 1; at <= reads; ++at) {
            const Answer once = host({at, false});
            EXPECT_NE(once.saidFirst.value_or("nothing said").find("Input/output error"),
                      std::string::npos)
                << "read " << at << ": " << once.saidFirst.value_or("nothing said");
            EXPECT_EQ(once.status, 0) << "read " << at << ": " << once.err;
            then(at, once);
        }
    }

    // One round of the host's readings; what any of them said was not read whole goes to `said`.
    Answer hostReading(std::string &said) const {
        Answer answer;
        WatchedLibrary library;
        try {
            const FCPLibrary scanned = LibraryScanner::scanSettled(library_);
            for (const FCPEvent &event : scanned.events) {
                said += event.readFailure.value_or("");
            }
            library = WatchedLibrary::forURL(library_).loadedWith(scanned);
        } catch (const std::exception &error) {
            said += error.what();
            answer.err = error.what();
            return answer;
        }
        QueryResolver resolver(testing::caseInsensitiveOrder);
        resolver.reload({library});
        for (const ReadingRecord::Outcome &outcome : resolver.notRead()) {
            said += outcome.said();
        }
        const auto timelines = resolver.availableTimelines();
        const auto sample =
            std::find_if(timelines.begin(), timelines.end(),
                         [](const TimelineChoice &t) { return t.name == "Sample"; });
        if (sample == timelines.end()) {
            // Its event was not read: the scan or the reload said why.
            answer.err = said + "; no timeline Sample";
            return answer;
        }
        TandrelSnapshot document;
        document.updatedAt = 0;
        const QueryResolver::TimelineReading read = resolver.readTimeline(sample->id, document);
        if (!read.snapshot) {
            answer.err = read.notWhole ? read.notWhole->said() : "no snapshot, and no reason";
            said += answer.err;
            return answer;
        }
        answer.status = 0;
        answer.read = read.snapshot;
        // One preset for all: a new one has an identity of its own.
        static const DisplayConfig preset;
        answer.read->displayConfig = preset;
        return answer;
    }

    // Every answer to every fault: the whole one, or a refusal with a reason.
    void expectWholeOrRefused(const std::string &what, const Answer &answer, const Answer &whole,
                              const std::string &reason) {
        if (answer.status == 0) {
            EXPECT_EQ(answer.out, whole.out) << what << ": less served with status 0";
            EXPECT_TRUE(answer.snapshot == whole.snapshot)
                << what << ": less served with status 0: "
                << (answer.snapshot && whole.snapshot
                        ? json::diff(*whole.snapshot, *answer.snapshot).dump().substr(0, 600)
                        : std::string(answer.snapshot ? "a snapshot" : "none"));
            EXPECT_TRUE(answer.read == whole.read) << what << ": less served with status 0";
        } else {
            EXPECT_FALSE(answer.snapshot) << what << ": a snapshot written by a refusal";
            EXPECT_FALSE(answer.read) << what << ": a snapshot read by a refusal";
            EXPECT_NE(answer.err.find(reason), std::string::npos)
                << what << ": a refusal that does not say why: " << answer.err;
        }
    }

    ScratchFolder scratch_;
    fs::path library_;
};

fs::path day1Taken(const fs::path &folder, int take);

const std::vector<std::vector<std::string>> commands(const fs::path &library) {
    return {{"scan", library.string()},
            {"edl", library.string(), "Sample"},
            {"snapshot", library.string(), "Sample", "--preset", "Conform"}};
}

TEST_F(ReadingFaults, EveryReadFailingOnceOrForGoodGivesTheWholeAnswerOrSaysWhy) {
    for (const std::vector<std::string> &command : commands(library_)) {
        SCOPED_TRACE(command.front());
        long reads = 0;
        const Answer whole = cli(command, {}, &reads);
        ASSERT_EQ(whole.status, 0) << whole.err;
        ASSERT_GT(reads, 10);
        for (long at = 1; at <= reads; ++at) {
            for (const bool forGood : {false, true}) {
                const Answer answer = cli(command, {at, forGood});
                // A read of the reading failed: the listing of every event is not whole; a
                // timeline's answer is whole only when it did not use what the read was of,
                // which is then said all the same.
                if (command.front() == "scan") {
                    EXPECT_NE(answer.status, 0) << "read " << at << ": served as if whole";
                } else if (answer.status == 0) {
                    EXPECT_NE(answer.err.find("Input/output error"), std::string::npos)
                        << "read " << at << ": a read that failed, not said: " << answer.err;
                }
                expectWholeOrRefused("read " + std::to_string(at) + (forGood ? " for good" : ""),
                                     answer, whole, "Input/output error");
            }
        }
    }
    long reads = 0;
    const Answer whole = host({}, &reads);
    ASSERT_EQ(whole.status, 0) << whole.err;
    // Once: the reading it fails says so (and serves nothing of itself), and the readings tried
    // again are whole. For good: refused, and said.
    eachReadFailingOnceIsSaid(reads, [&](long at, const Answer &once) {
        expectWholeOrRefused("host, read " + std::to_string(at), once, whole, "Input/output error");
        expectWholeOrRefused("host, read " + std::to_string(at) + " for good", host({at, true}),
                             whole, "Input/output error");
    });
}

// With a hot journal beside "Day 1" (its writer killed), each read of the host's reading failing
// once, the journal's own included, is said as a failure, and the reading tried again is whole.
// So is one failing once after "Day 1" changed while it was read: a save caught in its middle
// hides no read that failed.
TEST_F(ReadingFaults, AReadFailingOnceIsSaidWhateverElseTheReadingFound) {
    const fs::path database = library_ / "Day 1" / LibraryScanner::eventDatabaseName;
    const fs::path renamed = day1Taken(scratch_ / "take", 1);
    {
        testing::WriterProcess writer(database, [&](sqlite3 *db) {
            runSql(db, "PRAGMA journal_mode=DELETE");
            testing::bigTransaction(db, EditorSaves::changedRows(database, renamed));
        });
        writer.die();
    }
    ASSERT_TRUE(fs::exists(database.string() + "-journal"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    long reads = 0;
    const Answer whole = host({}, &reads);
    ASSERT_EQ(whole.status, 0) << whole.err;
    eachReadFailingOnceIsSaid(reads, [&](long at, const Answer &once) {
        EXPECT_TRUE(once.read == whole.read) << "read " << at;
    });

    fs::remove(database.string() + "-journal");
    LibraryReading reading;
    const auto db = reading.connection(database);
    LibraryScanner::discoverTimelines(*db);
    db->closeFiles();
    EditorSaves::LoggingWriter(database).commit(EditorSaves::changedRows(database, renamed));
    EXPECT_THROW(LibraryScanner::discoverTimelines(*db), FCPDatabaseError);
    ASSERT_TRUE(reading.record().recorded(database.string())->midSave);
    tandrel_fail_reads(library_.parent_path().c_str(), 1, 0);
    EXPECT_THROW(LibraryScanner::discoverTimelines(*db), FCPDatabaseError);
    tandrel_fail_reads(nullptr, 0, 0);
    const auto outcome = reading.judge();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->midSave);
    EXPECT_NE(outcome->why.find("Input/output error"), std::string::npos) << outcome->why;
}

// The pages of each database of the library, in turn, damaged (written over with 0xFF, which no
// page of SQLite's holds throughout): SQLite's own reader of a private copy finds the damage;
// each answer is the whole one, or a refusal that says why.
TEST_F(ReadingFaults, EveryPageDamagedGivesTheWholeAnswerOrSaysWhy) {
    std::map<std::string, Answer> whole;
    for (const std::vector<std::string> &command : commands(library_)) {
        whole[command.front()] = cli(command, {});
        ASSERT_EQ(whole[command.front()].status, 0);
    }
    const Answer wholeOfHost = host({});
    ASSERT_EQ(wholeOfHost.status, 0) << wholeOfHost.err;
    for (const auto &entry : fs::recursive_directory_iterator(library_)) {
        if (entry.path().filename() != LibraryScanner::eventDatabaseName) {
            continue;
        }
        const fs::path database = entry.path();
        const std::string intact = contentsOf(database);
        const size_t pageSize = 4096;
        ASSERT_EQ(intact.size() % pageSize, 0u);
        for (size_t page = 0; page < intact.size() / pageSize; ++page) {
            const std::string what = database.lexically_relative(library_).string() + " page " +
                                     std::to_string(page + 1);
            SCOPED_TRACE(what);
            std::string damaged = intact;
            std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(page * pageSize), pageSize,
                        '\xff');
            testing::writeFile(database, damaged);
            // Long left alone: nothing of a save about it.
            fs::last_write_time(database,
                                fs::file_time_type::clock::now() - std::chrono::seconds(5));
            {
                // SQLite's own reader of a private copy finds what is wrong with it.
                ScratchFolder copy;
                fs::copy_file(database, copy / "db");
                sqlite3 *db = nullptr;
                sqlite3_open((copy / "db").c_str(), &db);
                char *error = nullptr;
                std::string check;
                sqlite3_exec(
                    db, "PRAGMA integrity_check",
                    [](void *into, int, char **values, char **) {
                        static_cast<std::string *>(into)->append(values[0] ? values[0] : "");
                        return 0;
                    },
                    &check, &error);
                if (error) {
                    check = error;
                    sqlite3_free(error);
                }
                sqlite3_close(db);
                EXPECT_NE(check, "ok") << "SQLite's own reader finds nothing wrong";
            }
            for (const std::vector<std::string> &command : commands(library_)) {
                expectWholeOrRefused(command.front(), cli(command, {}), whole[command.front()],
                                     LibraryScanner::eventDatabaseName.data());
            }
            expectWholeOrRefused("host", host({}), wholeOfHost,
                                 LibraryScanner::eventDatabaseName.data());
        }
        testing::writeFile(database, intact);
    }
}

// The database of "Day 1" of the sample library with the "Sample" timeline's clip "Arrival"
// called "Arrival (take N)", written into `folder`.
fs::path day1Taken(const fs::path &folder, int take) {
    sample::LibraryDescription library = sample::standardSampleLibrary();
    for (auto &event : library.events) {
        for (auto &timeline : event.timelines) {
            for (auto &clip : timeline.spine) {
                if (timeline.name == "Sample" && clip.name == "Arrival") {
                    clip.name += " (take " + std::to_string(take) + ")";
                }
            }
        }
    }
    return sample::SampleLibraryWriter::write(library, folder) / "Day 1" /
           LibraryScanner::eventDatabaseName;
}

// A connection of an editor that keeps its log: no checkpoint, none at its close.
sqlite3 *logKeepingEditor(const fs::path &database) {
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    runSql(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0");
    return db;
}

// What a command printed, the library's path taken out, in blocks (the events of a scan, in
// the order of their folders' listing) sorted.
std::vector<std::string> eventsOf(std::string out, const fs::path &library) {
    for (size_t at = out.find(library.string()); at != std::string::npos;
         at = out.find(library.string(), at)) {
        out.replace(at, library.string().size(), "LIBRARY");
    }
    std::vector<std::string> blocks;
    for (size_t at = 0; at < out.size();) {
        const size_t end = std::min(out.find("\n\n", at), out.size());
        blocks.push_back(out.substr(at, end - at));
        at = end + 2;
    }
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

// One commit of the rows on the connection.
void commitOn(sqlite3 *db, const std::vector<EditorSaves::RowChange> &rows) {
    runSql(db, "BEGIN");
    EditorSaves::applyRows(db, rows);
    runSql(db, "COMMIT");
}

// Every state a save leaves "Day 1" in, read by tandrel-cli (scan, edl, snapshot) and by the
// host's reading, each as SQLite's own reader reads a private copy of the library (copied as it
// stands, then opened and closed by SQLite, which rolls a hot journal back and folds a log in):
// the same timelines and entries; never less with status 0. Also on a ramfs, whose clock ticks
// every few milliseconds (as root).
TEST_F(ReadingFaults, EveryStateASaveLeavesIsReadAsSQLitesOwnReaderReadsAPrivateCopy) {
    std::vector<fs::path> takes;
    for (int take = 1; take <= 3; ++take) {
        takes.push_back(day1Taken(scratch_ / ("take " + std::to_string(take)), take));
    }
    fs::path database;
    const auto changes = [&](int take) {
        return EditorSaves::changedRows(database, takes.at(static_cast<size_t>(take - 1)));
    };
    std::unique_ptr<testing::WriterProcess> writer;
    sqlite3 *editor = nullptr;
    // What the host reads between two steps of a row: its reading keeps what it learnt of the
    // files (a log's commits) for the next.
    const auto readMeanwhile = [&] { host({}); };

    // A writer killed in a transaction that outgrew its cache, in the journal mode given.
    const auto killedWriter = [&](const std::string &mode) {
        writer = std::make_unique<testing::WriterProcess>(database, [&](sqlite3 *db) {
            runSql(db, mode);
            testing::bigTransaction(db, changes(1));
        });
        writer->die();
    };

    struct Row {
        const char *what;
        std::function<void()> leave;
    };
    const Row rows[] = {
        {"a hot journal", [&] { killedWriter("PRAGMA journal_mode=DELETE"); }},
        {"a hot journal that rolls back past the database's end",
         [&] {
             killedWriter("PRAGMA journal_mode=DELETE");
             // As a commit that gave pages back leaves it.
             fs::resize_file(database, 4096);
         }},
        {"a hot journal whose super-journal is there",
         [&] {
             const fs::path other = database.parent_path() / "other.sqlite";
             sqlite3 *db = nullptr;
             ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
             runSql(db, "CREATE TABLE t(x)");
             sqlite3_close(db);
             const auto rows = changes(1);
             const pid_t dying = ::fork();
             if (dying == 0) {
                 EditorSaves::commitAndDieAt(database, "-mj", [&](sqlite3 *db) {
                     runSql(db, "PRAGMA journal_mode=DELETE; ATTACH '" + other.string() +
                                    "' AS other; BEGIN");
                     EditorSaves::applyRows(db, rows);
                     runSql(db, "INSERT INTO other.t VALUES (1); COMMIT");
                 });
             }
             int status = 0;
             ::waitpid(dying, &status, 0);
             ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
         }},
        {"a log of frames that no commit ends",
         [&] { killedWriter("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0"); }},
        {"a log with a commit and no index",
         [&] {
             EditorSaves::commitIntoTheLogOnly(database, changes(1));
             fs::remove(database.string() + "-shm");
         }},
        {"a log committed over frames rolled back",
         [&] {
             editor = logKeepingEditor(database);
             runSql(editor, "PRAGMA cache_size=2");
             commitOn(editor, changes(1));
             readMeanwhile();
             // Frames of a transaction that outgrew the cache, rolled back: a commit written
             // over them leaves the log as long as it was.
             runSql(editor, "BEGIN");
             EditorSaves::applyRows(editor, changes(2));
             runSql(editor, "CREATE TABLE junk(x); INSERT INTO junk SELECT randomblob(3000) FROM "
                            "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 200) SELECT i FROM n); ROLLBACK");
             readMeanwhile();
             commitOn(editor, changes(3));
         }},
        {"another history of the log's round copied in place, and a commit after it",
         [&] {
             const fs::path side = scratch_ / "side";
             fs::remove_all(side);
             fs::create_directories(side);
             editor = logKeepingEditor(database);
             commitOn(editor, changes(1));
             sqlite3_close(editor);
             editor = nullptr;
             fs::remove(database.string() + "-shm");
             for (const char *suffix : {"", "-wal"}) {
                 fs::copy_file(database.string() + suffix, side.string() + "/db" + suffix);
             }
             editor = logKeepingEditor(database);
             commitOn(editor, changes(2));
             sqlite3_close(editor);
             readMeanwhile();
             sqlite3 *other = logKeepingEditor(side / "db");
             commitOn(other, changes(3));
             commitOn(other, changes(1));
             sqlite3_close(other);
             fs::remove(database.string() + "-shm");
             // In place: each file keeps its inode.
             for (const char *suffix : {"", "-wal"}) {
                 testing::writeFile(database.string() + suffix,
                                    contentsOf(side.string() + "/db" + suffix));
             }
             readMeanwhile();
             editor = logKeepingEditor(database);
             commitOn(editor, changes(2));
         }},
    };

    const auto readAll = [&](const fs::path library) {
        const fs::path kept = std::exchange(library_, library);
        std::map<std::string, Answer> answers;
        for (const std::vector<std::string> &command : commands(library)) {
            answers[command.front()] = cli(command, {});
        }
        answers["host"] = host({});
        library_ = kept;
        return answers;
    };
    const auto onEveryRow = [&](const fs::path &folder) {
        for (const Row &row : rows) {
            SCOPED_TRACE(row.what);
            fs::remove_all(folder / "library");
            library_ = sample::SampleLibraryWriter::write(sample::standardSampleLibrary(),
                                                          folder / "library");
            database = library_ / "Day 1" / LibraryScanner::eventDatabaseName;
            row.leave();
            // Left alone: nothing of a save under way about it.
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            const std::map<std::string, Answer> answers = readAll(library_);

            const fs::path copy = folder / "copy" / library_.filename();
            fs::remove_all(copy.parent_path());
            fs::create_directories(copy.parent_path());
            fs::copy(library_, copy, fs::copy_options::recursive);
            for (const auto &entry : fs::recursive_directory_iterator(copy)) {
                if (entry.path().filename() == LibraryScanner::eventDatabaseName) {
                    EditorSaves::openAndClose(entry.path());
                    fs::last_write_time(entry.path(), fs::file_time_type::clock::now() -
                                                          std::chrono::seconds(10));
                }
            }
            const std::map<std::string, Answer> expected = readAll(copy);
            for (const auto &[what, answer] : answers) {
                SCOPED_TRACE(what);
                const Answer &own = expected.at(what);
                if (own.status != 0) {
                    // SQLite's own reader refuses it: so does ours, saying why.
                    EXPECT_NE(answer.status, 0) << "served where SQLite reads nothing";
                    EXPECT_FALSE(answer.snapshot || answer.read);
                    EXPECT_NE(answer.err.find(LibraryScanner::eventDatabaseName), std::string::npos)
                        << answer.err;
                    continue;
                }
                EXPECT_EQ(answer.status, 0) << answer.err;
                EXPECT_EQ(eventsOf(answer.out, library_), eventsOf(own.out, copy))
                    << "not what SQLite's own reader reads";
                if (own.snapshot) {
                    EXPECT_TRUE(answer.snapshot && *answer.snapshot == *own.snapshot)
                        << (answer.snapshot
                                ? json::diff(*own.snapshot, *answer.snapshot).dump().substr(0, 600)
                                : std::string("no snapshot"));
                }
                if (own.read) {
                    ASSERT_TRUE(answer.read) << answer.err;
                    EXPECT_EQ(answer.read->entries, own.read->entries);
                }
            }
            if (editor) {
                sqlite3_close(editor);
                editor = nullptr;
            }
            writer.reset();
        }
    };
    const fs::path kept = library_;
    onEveryRow(scratch_ / "states");
    if (const std::string unavailable = testing::PrivateTmpfs::unavailable(); unavailable.empty()) {
        SCOPED_TRACE("on a ramfs");
        const fs::path mount = scratch_ / "ramfs";
        fs::create_directories(mount);
        const testing::PrivateTmpfs ramfs(mount, {}, "ramfs");
        ASSERT_TRUE(ramfs.mounted()) << ramfs.error();
        onEveryRow(mount);
        fs::remove_all(mount / "library");
        fs::remove_all(mount / "copy");
    }
    library_ = kept;
}

} // namespace
} // namespace tandrel
