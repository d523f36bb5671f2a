#include "host/query/QueryResolver.h"

#include "core/snapshot/SnapshotEncoder.h"
#include "core/support/JsonText.h"
#include "core/tests/LibraryFixture.h"
#include "host/query/tests/QueryFixture.h"
#include "samples/EditorSaves.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tandrel {
namespace {

using testing::caseInsensitiveOrder;
using testing::loadedLibrary;
using testing::ScratchFolder;

// Renames a clip in an event database as a save of the editor would: every blob that holds
// the name holds the new one. Names of equal length keep the blobs' layout, so the bytes can
// be swapped in place.
void renameInDatabase(const std::filesystem::path &database, const std::string &from,
                      const std::string &to) {
    ASSERT_EQ(from.size(), to.size());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid, ZDICTIONARYDATA FROM ZCOLLECTIONMD", -1, &select,
                       nullptr);
    std::vector<std::pair<int64_t, std::string>> renamed;
    while (sqlite3_step(select) == SQLITE_ROW) {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(select, 1));
        std::string blob(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(select, 1)));
        if (const size_t at = blob.find(from); at != std::string::npos) {
            blob.replace(at, from.size(), to);
            renamed.emplace_back(sqlite3_column_int64(select, 0), std::move(blob));
        }
    }
    sqlite3_finalize(select);
    ASSERT_FALSE(renamed.empty());
    for (const auto &[rowid, blob] : renamed) {
        sqlite3_stmt *update = nullptr;
        sqlite3_prepare_v2(db, "UPDATE ZCOLLECTIONMD SET ZDICTIONARYDATA = ? WHERE rowid = ?", -1,
                           &update, nullptr);
        sqlite3_bind_blob(update, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, rowid);
        ASSERT_EQ(sqlite3_step(update), SQLITE_DONE);
        sqlite3_finalize(update);
    }
    sqlite3_close(db);
}

// A save that the watcher reports reloads the query layer; what it read of the library before
// (its edit lists, and the read models they were read through) goes with the reload, and the
// timeline resolves as saved. Until then no list is made of the library read before: what the
// reading had read is of another version than the database is now, and the reading says so.
TEST(QueryResolverReload, ResolvesAClipRenamedInTheLibraryOnceTheChangeIsReported) {
    ScratchFolder folder;
    const WatchedLibrary library = loadedLibrary(sample::standardSampleLibrary(), folder.path());
    QueryResolver resolver(caseInsensitiveOrder);
    resolver.reload({library});
    const auto timelines = resolver.availableTimelines();
    const auto sample = std::find_if(timelines.begin(), timelines.end(),
                                     [](const TimelineChoice &t) { return t.name == "Sample"; });
    ASSERT_NE(sample, timelines.end());
    const auto clipNames = [&] {
        std::vector<std::string> names;
        const auto snapshot = resolver.completeSnapshot(sample->id, TandrelSnapshot{});
        for (const SnapshotEntry &entry : snapshot.value().entries) {
            names.push_back(entry.metadata.sourceClipName);
        }
        return names;
    };
    const std::vector<std::string> before = clipNames();
    ASSERT_NE(std::find(before.begin(), before.end(), "Kitchen Slow"), before.end());

    const auto event =
        std::find_if(library.events.begin(), library.events.end(),
                     [&](const WatchedEvent &e) { return e.path == sample->eventPath; });
    ASSERT_NE(event, library.events.end());
    renameInDatabase(event->databaseURL, "Kitchen Slow", "Kitchen Fast");
    std::string midSave;
    EXPECT_EQ(resolver.completeSnapshot(sample->id, TandrelSnapshot{}, &midSave), std::nullopt);
    EXPECT_EQ(midSave,
              event->databaseURL.string() + " changed while it was read (its database file)");

    resolver.reload({library});
    std::vector<std::string> expected = before;
    std::replace(expected.begin(), expected.end(), std::string("Kitchen Slow"),
                 std::string("Kitchen Fast"));
    EXPECT_EQ(clipNames(), expected);
}

// A reload after a save reads again only what the save changed: the snapshot of every timeline
// is the one a query resolver that never read the library before gives, written byte for byte
// the same by an encoder that wrote the timeline before the save.
TEST(QueryResolverReload, AReloadAfterASaveGivesWhatAFreshReadingGives) {
    ScratchFolder folder;
    const WatchedLibrary library = loadedLibrary(sample::standardSampleLibrary(), folder.path());
    // One preset for all: a new one has an identity of its own.
    const TandrelSnapshot document;
    QueryResolver reloaded(caseInsensitiveOrder);
    reloaded.reload({library});
    std::map<std::string, SnapshotEncoder> encoders;
    for (const TimelineChoice &timeline : reloaded.availableTimelines()) {
        const auto snapshot = reloaded.completeSnapshot(timeline.id, document);
        ASSERT_TRUE(snapshot) << timeline.name;
        encoders[timeline.id].encode(*snapshot);
    }

    // The clip lives in the event of the timeline "Sample".
    const auto timelinesBefore = reloaded.availableTimelines();
    const auto sample = std::find_if(timelinesBefore.begin(), timelinesBefore.end(),
                                     [](const TimelineChoice &t) { return t.name == "Sample"; });
    ASSERT_NE(sample, timelinesBefore.end());
    for (const WatchedEvent &event : library.events) {
        if (event.path == sample->eventPath) {
            renameInDatabase(event.databaseURL, "Kitchen Slow", "Kitchen Fast");
        }
    }
    reloaded.reload({library});
    QueryResolver fresh(caseInsensitiveOrder);
    fresh.reload({library});
    const auto timelines = fresh.availableTimelines();
    ASSERT_EQ(reloaded.availableTimelines(), timelines);
    bool renamed = false;
    for (const TimelineChoice &timeline : timelines) {
        SCOPED_TRACE(timeline.name);
        const auto expected = fresh.completeSnapshot(timeline.id, document);
        const auto snapshot = reloaded.completeSnapshot(timeline.id, document);
        ASSERT_TRUE(expected && snapshot);
        EXPECT_EQ(*snapshot, *expected);
        EXPECT_EQ(encoders[timeline.id].encode(*snapshot), encodeJsonText(Json(*expected)));
        for (const SnapshotEntry &entry : snapshot->entries) {
            renamed = renamed || entry.metadata.sourceClipName == "Kitchen Fast";
        }
    }
    EXPECT_TRUE(renamed);
}

// A reading that meets half a save (a reload that keeps its readers, which answer from what
// they hold, or a snapshot not read) decodes little or nothing: the decodes kept for the reading
// after the save stay, so that reading decodes only what the save changed, not the library anew.
TEST(QueryResolverReload, DecodesKeptForTheNextReadingOutlastAReadingCutShortByASave) {
    for (const bool beforeTheReload : {true, false}) {
        SCOPED_TRACE(beforeTheReload ? "the commit begun before the reload" : "after it");
        ScratchFolder folder;
        const WatchedLibrary library =
            loadedLibrary(sample::standardSampleLibrary(), folder.path());
        QueryResolver resolver(caseInsensitiveOrder);
        resolver.reload({library});
        for (const TimelineChoice &timeline : resolver.availableTimelines()) {
            ASSERT_TRUE(resolver.completeSnapshot(timeline.id, TandrelSnapshot{}));
        }
        const size_t kept = resolver.keptDecodes();
        ASSERT_GT(kept, 0u);

        // A rewrite in place under way in every database: the new pages are in, the old
        // rest is not cut off yet.
        std::map<std::filesystem::path, uintmax_t> sizes;
        const auto beginCommits = [&] {
            for (const WatchedEvent &event : library.events) {
                sizes[event.databaseURL] = std::filesystem::file_size(event.databaseURL);
                std::ofstream(event.databaseURL, std::ios::binary | std::ios::app)
                    << std::string(8192, 'x');
            }
        };
        if (beforeTheReload) {
            beginCommits();
        }
        resolver.reload({library});
        if (!beforeTheReload) {
            beginCommits();
        }
        for (const TimelineChoice &timeline : resolver.availableTimelines()) {
            std::string midSave;
            EXPECT_FALSE(resolver.completeSnapshot(timeline.id, TandrelSnapshot{}, &midSave));
            EXPECT_FALSE(midSave.empty());
        }
        for (const WatchedEvent &event : library.events) {
            std::filesystem::resize_file(event.databaseURL, sizes.at(event.databaseURL));
        }
        resolver.reload({library});
        EXPECT_EQ(resolver.keptDecodes(), kept);
    }
}

// An event that cannot be read beside the served timeline's holds up none of its readings,
// and no reading keeps what the one before it decoded for ever: with each save of every clip's
// name, what is kept stays within two readings' decodes (the first reading's, and the clips'
// new names once).
TEST(QueryResolverReload, ANeighbourThatCannotBeReadKeepsNoDecodeOfEveryReadingBeforeIt) {
    ScratchFolder folder;
    const auto version = [&](int saved) {
        sample::LibraryDescription description = testing::describedLibrary("Show", {{"Alpha", 60}});
        for (sample::Clip &clip : description.events.at(0).timelines.at(0).spine) {
            clip.name += " v" + std::to_string(saved);
        }
        return sample::SampleLibraryWriter::write(description, folder / std::to_string(saved));
    };
    const std::filesystem::path bundle = version(0);
    const std::filesystem::path day1 = bundle / "Day 1" / "CurrentVersion.fcpevent";
    const std::filesystem::path neighbour = bundle / "Day 9" / "CurrentVersion.fcpevent";
    testing::writeFile(neighbour, std::string(8192, 'x'));
    std::filesystem::last_write_time(neighbour, std::filesystem::file_time_type::clock::now() -
                                                    std::chrono::seconds(3));
    const WatchedLibrary library =
        WatchedLibrary::forURL(bundle).loadedWith(LibraryScanner::scan(bundle));
    QueryResolver resolver(caseInsensitiveOrder);
    resolver.reload({library});
    const std::string id = resolver.availableTimelines().at(0).id;
    ASSERT_TRUE(resolver.completeSnapshot(id, TandrelSnapshot{}));
    ASSERT_EQ(resolver.notRead().size(), 1u);
    const size_t kept = resolver.keptDecodes();
    size_t grown = 0;
    for (int saved = 1; saved <= 4; ++saved) {
        sample::EditorSaves::renameInto(day1, version(saved) / "Day 1" / "CurrentVersion.fcpevent");
        resolver.reloadLibrary(library);
        std::string failure;
        const auto snapshot = resolver.completeSnapshot(id, TandrelSnapshot{}, nullptr, &failure);
        ASSERT_TRUE(snapshot) << failure;
        EXPECT_EQ(snapshot->entries.at(0).metadata.sourceClipName,
                  "Shot 1 v" + std::to_string(saved));
        if (saved == 1) {
            grown = resolver.keptDecodes() - kept;
            ASSERT_GT(grown, 50u);
        }
        EXPECT_LE(resolver.keptDecodes(), kept + grown) << "after save " << saved;
    }
}

// A snapshot comes only from a reading of its timeline that succeeded: a database that no
// longer reads (garbage, or cut short, put at its place after the reload, its timeline's edit
// list not read yet) gives none, and says why, where a reading that lost its way would have
// given a snapshot of no entries.
TEST(QueryResolverReload, ADatabaseThatNoLongerReadsGivesNoSnapshotAndSaysWhy) {
    const struct {
        const char *what;
        std::function<void(const std::filesystem::path &)> leave;
    } cases[] = {
        {"garbage",
         [](const std::filesystem::path &database) {
             testing::writeFile(database, std::string(8192, 'x'));
         }},
        {"cut short for good",
         [](const std::filesystem::path &database) {
             std::filesystem::resize_file(database, 4096);
             std::filesystem::last_write_time(
                 database, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(3));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const WatchedLibrary library =
            loadedLibrary(testing::describedLibrary("Show", {{"Alpha", 3}}), folder.path());
        QueryResolver resolver(caseInsensitiveOrder);
        resolver.reload({library});
        const std::string id = resolver.availableTimelines().at(0).id;
        c.leave(library.events.at(0).databaseURL);
        std::string midSave;
        std::string failure;
        EXPECT_EQ(resolver.completeSnapshot(id, TandrelSnapshot{}, &midSave, &failure),
                  std::nullopt);
        EXPECT_EQ(midSave, "");
        EXPECT_TRUE(failure.starts_with(library.events.at(0).databaseURL.string() + " "))
            << failure;
    }
}

// SQLite reads a committed log whole to recover it. The host's reading of a library (the
// library scanned, the query layer reloaded, the served timeline's snapshot read) opens the
// database three times: the log is read once, by the first recovery (which the file layer
// follows to know its commits), and the index it recovered serves the openings after it, over
// the other files' bytes (all the library's databases, under a MiB). Read again (as after a
// save in another event), the log unchanged, only the pages the reading uses are read.
TEST(QueryResolverReload, ALargeCommittedLogIsReadOnceAReading) {
    ScratchFolder folder;
    const std::filesystem::path bundle =
        sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), folder.path());
    const std::filesystem::path database = bundle / "Day 1" / "CurrentVersion.fcpevent";
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(
            sqlite3_exec(db,
                         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                         "CREATE TABLE junk(x); INSERT INTO junk VALUES (randomblob(32000000))",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    std::filesystem::remove(database.string() + "-shm");
    const auto log = static_cast<int64_t>(std::filesystem::file_size(database.string() + "-wal"));
    ASSERT_GT(log, 30'000'000);
    constexpr int64_t otherFiles = 1 << 20;
    const auto hostReading = [&] {
        const int64_t before = testing::bytesRead();
        const WatchedLibrary library =
            WatchedLibrary::forURL(bundle).loadedWith(LibraryScanner::scanSettled(bundle));
        QueryResolver resolver(caseInsensitiveOrder);
        resolver.reload({library});
        const auto timelines = resolver.availableTimelines();
        const auto sample =
            std::find_if(timelines.begin(), timelines.end(),
                         [](const TimelineChoice &t) { return t.name == "Sample"; });
        EXPECT_NE(sample, timelines.end());
        EXPECT_TRUE(sample != timelines.end() &&
                    resolver.readTimeline(sample->id, TandrelSnapshot{}).snapshot);
        return testing::bytesRead() - before;
    };
    EXPECT_LT(hostReading(), log + otherFiles) << "a log of " << log;
    EXPECT_LT(hostReading(), otherFiles) << "a log of " << log << ", read before";
}

} // namespace
} // namespace tandrel
