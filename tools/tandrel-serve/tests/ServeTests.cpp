// Runs tandrel-serve on a copy of the sample library, as a user would, and reads its lines.

#include "core/database/LibraryScanner.h"
#include "core/snapshot/TandrelSnapshot.h"
#include "core/support/JsonText.h"
#include "core/tests/LibraryFixture.h"
#include "samples/EditorSaves.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "testing/PrivateTmpfs.h"
#include "testing/RunningProgram.h"
#include "testing/SilentShare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

class Serve : public testing::RunningProgram {
public:
    Serve(const std::vector<std::string> &arguments, const fs::path &dataHome)
        : RunningProgram(TANDREL_SERVE, arguments, dataHome) {}
};

TandrelSnapshot readSnapshot(const fs::path &file) {
    std::ifstream in(file);
    return parseJsonText(std::string(std::istreambuf_iterator<char>(in), {}))
        .get<TandrelSnapshot>();
}

// The sample library with the "Sample" timeline's clip "Arrival" renamed.
sample::LibraryDescription sampleWithArrivalRenamed() {
    sample::LibraryDescription library = sample::standardSampleLibrary();
    for (sample::Event &event : library.events) {
        for (sample::Timeline &timeline : event.timelines) {
            for (sample::Clip &clip : timeline.spine) {
                if (timeline.name == "Sample" && clip.name == "Arrival") {
                    clip.name = "Arrival (retake)";
                }
            }
        }
    }
    return library;
}

bool showsClip(const TandrelSnapshot &snapshot, const std::string &name) {
    return std::any_of(
        snapshot.entries.begin(), snapshot.entries.end(),
        [&](const SnapshotEntry &entry) { return entry.metadata.sourceClipName == name; });
}

TEST(TandrelServe, ServesTheChosenTimelineAndRewritesItsSnapshotWhenTheLibraryIsSaved) {
    ScratchFolder folder;
    const fs::path library =
        sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), folder.path());
    ScratchFolder saved;
    const fs::path savedLibrary =
        sample::SampleLibraryWriter::write(sampleWithArrivalRenamed(), saved.path());
    const fs::path snapshot = folder / "data/Tandrel/current.json";
    Serve serve({"--timeline", "Sample", "--preset", "Conform", library.string()}, folder / "data");

    EXPECT_EQ(serve.lineStartingWith("status: "), "status: No libraries loaded");
    EXPECT_EQ(serve.lineStartingWith("snapshot: "),
              "snapshot: 'Sample' written to " + snapshot.string());
    EXPECT_EQ(serve.lineStartingWith("status: Serving"), "status: Serving 'Sample' (8 timelines)");
    const TandrelSnapshot first = readSnapshot(snapshot);
    EXPECT_EQ(first.timelineName, "Sample");
    EXPECT_EQ(first.displayConfig.name, "Conform");
    EXPECT_EQ(first.timelineStartTimecode, "10:00:00:00");
    EXPECT_EQ(first.timelineDropFrame, false);
    EXPECT_EQ(first.entries.size(), 20u);

    EXPECT_TRUE(showsClip(first, "Arrival"));

    // The editor saves the library with a clip renamed.
    sample::EditorSaves::renameInto(library / "Day 1/CurrentVersion.fcpevent",
                                    savedLibrary / "Day 1/CurrentVersion.fcpevent");
    EXPECT_EQ(serve.lineStartingWith("snapshot: "),
              "snapshot: 'Sample' written to " + snapshot.string());
    const TandrelSnapshot second = readSnapshot(snapshot);
    EXPECT_GT(second.updatedAt, first.updatedAt);
    EXPECT_EQ(second.entries.size(), 20u);
    EXPECT_TRUE(showsClip(second, "Arrival (retake)"));

    const int status = serve.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << serve.seen;
    // The snapshot outlives the program, as the host's does.
    EXPECT_TRUE(fs::exists(snapshot));
}

// An editor with the library's "Day 1" open in write-ahead-log mode, which commits the clip
// "Arrival" renamed while tandrel-serve serves the "Sample" timeline; then `then` runs.
void whileServedAfterALoggedCommit(
    const fs::path &library, const fs::path &folder,
    const std::function<void(Serve &, std::unique_ptr<sample::EditorSaves::LoggingWriter> &)>
        &then) {
    ScratchFolder saved;
    const fs::path database = library / "Day 1/CurrentVersion.fcpevent";
    const auto renamed = sample::EditorSaves::changedRows(
        database, sample::SampleLibraryWriter::write(sampleWithArrivalRenamed(), saved.path()) /
                      "Day 1/CurrentVersion.fcpevent");
    auto editor = std::make_unique<sample::EditorSaves::LoggingWriter>(database);
    Serve serve({"--timeline", "Sample", "--preset", "Conform", library.string()}, folder / "data");
    EXPECT_EQ(serve.lineStartingWith("status: Serving"), "status: Serving 'Sample' (8 timelines)");
    editor->commit(renamed);
    const fs::path snapshot = folder / "data/Tandrel/current.json";
    EXPECT_EQ(serve.lineStartingWith("snapshot: "),
              "snapshot: 'Sample' written to " + snapshot.string());
    EXPECT_TRUE(showsClip(readSnapshot(snapshot), "Arrival (retake)"));
    then(serve, editor);
}

// Before the editor hands its library on (copied, sent, archived), it folds the log into the
// database: while the library is served too, and with nothing left beside the database.
TEST(TandrelServe, TheEditorTakesItsDatabaseOutOfLogModeWhileTheLibraryIsServed) {
    ScratchFolder folder;
    const fs::path library =
        sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), folder.path());
    const std::string database = (library / "Day 1/CurrentVersion.fcpevent").string();
    whileServedAfterALoggedCommit(library, folder.path(), [&](Serve &, auto &editor) {
        try {
            editor->leaveLogMode();
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what();
        }
        editor.reset();
        EXPECT_FALSE(fs::exists(database + "-wal"));
        EXPECT_FALSE(fs::exists(database + "-shm"));
    });
}

// The user quits the editor and ejects the disk holding the library while it is served.
TEST(TandrelServe, TheDiskHoldingTheLibraryUnmountsWhileTheLibraryIsServed) {
    if (const std::string why = testing::PrivateTmpfs::unavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    ScratchFolder folder;
    fs::create_directory(folder / "disk");
    testing::PrivateTmpfs disk(folder / "disk");
    ASSERT_TRUE(disk.mounted()) << disk.error();
    const fs::path library =
        sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), folder / "disk");
    whileServedAfterALoggedCommit(library, folder.path(), [&](Serve &serve, auto &editor) {
        editor.reset();
        const std::string unmounted = disk.unmount();
        EXPECT_EQ(unmounted, "") << "umount of the library's disk";
        // A program that holds the disk's files holds its memory too.
        const int status = serve.stop(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << serve.seen;
    });
}

// A snapshot that cannot be written (the disk is full) is said on the status line, and no file
// is left of it, empty or in part; the run goes on, to write the next one.
TEST(TandrelServe, ASnapshotThatCannotBeWrittenIsSaidAndLeavesNothing) {
    if (const std::string why = testing::PrivateTmpfs::unavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    ScratchFolder folder;
    const fs::path library =
        sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), folder.path());
    fs::create_directory(folder / "disk");
    testing::PrivateTmpfs disk(folder / "disk", "1m");
    ASSERT_TRUE(disk.mounted()) << disk.error();
    const fs::path data = folder / "disk/data";
    fs::create_directories(data / "Tandrel");
    fs::permissions(data, fs::perms::owner_all);
    fs::permissions(data / "Tandrel", fs::perms::owner_all);
    disk.fill();
    Serve serve({"--timeline", "Sample", library.string()}, data);
    EXPECT_EQ(serve.lineStartingWith("status: Snapshot write failed"),
              "status: Snapshot write failed: Cannot write the temporary file beside \"" +
                  (data / "Tandrel/current.json").string() + "\": No space left on device");
    const int status = serve.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << serve.seen;
    EXPECT_TRUE(fs::is_empty(data / "Tandrel"));
}

// The settings' lock may have another name: a file of the user's, shared with the group
// (0664). It is not narrowed, so that file keeps its mode; the settings are not written, which
// the log says, and the timeline is served all the same.
TEST(TandrelServe, ASettingsLockWithAnotherNameIsNeverNarrowed) {
    ScratchFolder folder;
    const fs::path library =
        sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), folder.path());
    const fs::path settings = folder / "serve.ini";
    const fs::path shared = folder / "shared.txt";
    std::ofstream(shared) << "the user's, shared with the group";
    fs::permissions(shared, fs::perms(0664));
    fs::create_hard_link(shared, settings.string() + ".lock");
    Serve serve({"--settings", settings.string(), "--timeline", "Sample", library.string()},
                folder / "data");
    serve.lineStartingWith("snapshot: ");
    const int status = serve.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << serve.seen;
    EXPECT_NE(serve.seen.find("its lock \"serve.ini.lock\" is refused: its group may write it "
                              "(permissions 0664), and it has another name"),
              std::string::npos)
        << serve.seen;
    EXPECT_EQ(fs::status(shared).permissions(), fs::perms(0664));
}

TEST(TandrelServe, ASecondRunOnTheSameSettingsServesTheLibraryAndPresetOfTheFirst) {
    ScratchFolder folder;
    const fs::path library =
        sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), folder.path());
    const fs::path settings = folder / "host.ini";
    const fs::path snapshot = folder / "data/Tandrel/current.json";
    {
        Serve first({"--settings", settings.string(), "--timeline", "Sample", "--preset", "Conform",
                     library.string()},
                    folder / "data");
        EXPECT_EQ(first.lineStartingWith("status: Serving"),
                  "status: Serving 'Sample' (8 timelines)");
        const int status = first.stop(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << first.seen;
    }
    fs::remove(snapshot);

    Serve second({"--settings", settings.string(), "--timeline", "Sample"}, folder / "data");
    EXPECT_EQ(second.lineStartingWith("snapshot: "),
              "snapshot: 'Sample' written to " + snapshot.string());
    const TandrelSnapshot served = readSnapshot(snapshot);
    EXPECT_EQ(served.libraryName, "Sample");
    EXPECT_EQ(served.displayConfig.name, "Conform");
    EXPECT_EQ(second.lineStartingWith("status: Serving"), "status: Serving 'Sample' (8 timelines)");
}

// A second run while the library's drive is not mounted: the snapshot of the first stays as
// it was, the status line says what the choice waits for, and once the library is there it
// is read and served.
TEST(TandrelServe, ASecondRunKeepsTheSnapshotOfTheFirstUntilItsLibraryIsThereAndRead) {
    ScratchFolder folder;
    const fs::path library =
        sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), folder.path());
    const fs::path settings = folder / "host.ini";
    const fs::path snapshot = folder / "data/Tandrel/current.json";
    const auto bytes = [&] {
        std::ifstream in(snapshot, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("(none)");
    };
    {
        Serve first({"--settings", settings.string(), "--timeline", "Sample", library.string()},
                    folder / "data");
        EXPECT_EQ(first.lineStartingWith("status: Serving"),
                  "status: Serving 'Sample' (8 timelines)");
        first.stop(SIGTERM);
    }
    const std::string found = bytes();
    const fs::path away = folder / "unmounted";
    fs::rename(library, away);

    Serve second({"--settings", settings.string()}, folder / "data");
    EXPECT_EQ(second.lineStartingWith("status: "),
              "status: Waiting for library 'Sample' to serve the chosen timeline");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(bytes(), found);
    fs::rename(away, library);
    EXPECT_EQ(second.lineStartingWith("snapshot: "),
              "snapshot: 'Sample' written to " + snapshot.string());
    EXPECT_EQ(second.lineStartingWith("status: "), "status: Serving 'Sample' (8 timelines)");
    EXPECT_EQ(readSnapshot(snapshot).timelineName, "Sample");
    EXPECT_EQ(second.seen.find("status: Select a timeline"), std::string::npos) << second.seen;
}

// A timeline named by its id is served as soon as its own library has been read: a library
// beside it on a share that answers each request after 50 ms (read for seconds) holds it up in
// nothing, and is read meanwhile.
TEST(TandrelServe, ATimelineChosenByItsIdIsServedOnceItsOwnLibraryIsRead) {
    ScratchFolder folder;
    const fs::path library =
        sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), folder / "local");
    sample::SampleLibraryWriter::write(sample::largeSampleLibrary(20), folder / "share");
    testing::SilentShare share(TANDREL_SILENT_FS, folder / "share", folder / "mounted",
                               std::chrono::milliseconds(50));
    if (!share.refusal().empty()) {
        GTEST_SKIP() << share.refusal();
    }
    std::string id;
    for (const FCPEvent &event : LibraryScanner::scan(library).events) {
        for (const FCPTimelineInfo &timeline : event.timelines) {
            id = timeline.name == "Sample" ? timeline.id : id;
        }
    }
    ASSERT_FALSE(id.empty());
    const auto started = std::chrono::steady_clock::now();
    Serve serve({"--timeline", id, (folder / "mounted/Large.fcpbundle").string(), library.string()},
                folder / "data");
    EXPECT_EQ(serve.lineStartingWith("snapshot: "),
              "snapshot: 'Sample' written to " + (folder / "data/Tandrel/current.json").string());
    const auto servedAfter = std::chrono::steady_clock::now() - started;
    GTEST_LOG_(INFO) << "served after "
                     << std::chrono::duration_cast<std::chrono::milliseconds>(servedAfter).count()
                     << " ms";
    // Before the library on the share was read, and then with it.
    EXPECT_EQ(serve.lineStartingWith("status: Serving"), "status: Serving 'Sample' (8 timelines)");
    EXPECT_LT(servedAfter, std::chrono::seconds(5));
    EXPECT_EQ(serve.lineStartingWith("status: Serving"), "status: Serving 'Sample' (9 timelines)");
}

// A name that no timeline of the libraries answers to, while an event of them holds a sequence
// that does not decode, may be that sequence's: the run waits for it, saying why, rather than
// ending as if no timeline had it. A name that a timeline answers to is served beside it.
TEST(TandrelServe, ANameNotFoundWhileASequenceDoesNotDecodeIsWaitedFor) {
    ScratchFolder folder;
    const fs::path library =
        sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), folder.path());
    const fs::path late = library / "Day 9/CurrentVersion.fcpevent";
    fs::create_directories(late.parent_path());
    sample::SampleLibraryWriter::writeEvent(testing::eventWithTimeline("Day 9", "Late"), late, {});
    std::optional<int64_t> sequence;
    for (const FCPEvent &event : LibraryScanner::scan(library).events) {
        for (const FCPTimelineInfo &timeline : event.timelines) {
            sequence = timeline.name == "Late" ? std::optional(timeline.collectionPK) : sequence;
        }
    }
    ASSERT_TRUE(sequence);
    sample::EditorSaves::RowChange damaged = sample::EditorSaves::rowOfCollection(late, *sequence);
    std::fill(damaged.blob.end() - 32, damaged.blob.end(), 0);
    sample::EditorSaves::commitThroughJournal(late, {damaged});

    {
        Serve serve({"--timeline", "Late", library.string()}, folder / "data");
        const std::string said = serve.lineStartingWith("tandrel-serve: ");
        EXPECT_TRUE(said.starts_with("tandrel-serve: no timeline \"Late\" yet: it may be in what "
                                     "library \"Sample\" cannot read: Day 9: "))
            << said;
        EXPECT_NE(said.find("its collection " + std::to_string(*sequence) + " "), std::string::npos)
            << said;
        const int status = serve.stop(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << serve.seen;
    }
    Serve serve({"--timeline", "Sample", library.string()}, folder / "data");
    EXPECT_EQ(serve.lineStartingWith("status: Serving"), "status: Serving 'Sample' (8 timelines)");
}

TEST(TandrelServe, RefusesWhatItCannotServe) {
    ScratchFolder folder;
    const fs::path library =
        sample::SampleLibraryWriter::write(sample::largeSampleLibrary(2), folder.path());
    struct Case {
        std::vector<std::string> arguments;
        const char *message;
    };
    const Case cases[] = {
        {{}, "tandrel-serve: needs LIBRARY, or the --settings FILE of an earlier run"},
        {{"--timeline"}, "tandrel-serve: --timeline needs T"},
        {{"--verbose", library.string()}, "tandrel-serve: unknown option \"--verbose\""},
        {{(folder / "missing.fcpbundle").string()}, "is not a library folder (.fcpbundle)"},
        {{folder.path().string()}, "is not a library folder (.fcpbundle)"},
        {{"--preset", "Nothing", library.string()},
         "no preset \"Nothing\"; there are:\n  Netflix QC Layout\n  Conform\n  Colorist"},
        // Without settings there is nothing to restore.
        {{"--timeline", "Sample"}, "tandrel-serve: needs LIBRARY, or the --settings FILE"},
    };
    for (const Case &c : cases) {
        Serve serve(c.arguments, folder / "data");
        EXPECT_EQ(serve.exitStatus(), 2);
        const std::string output = serve.output();
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

} // namespace
} // namespace tandrel
