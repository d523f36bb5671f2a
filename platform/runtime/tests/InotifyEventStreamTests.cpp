// The real inotify stream on a scratch folder. Every change is made before the event loop
// runs, and the kernel queues inotify's events as the change is made, so one pass of the loop
// delivers them: nothing here waits.

#include "platform/runtime/InotifyEventStream.h"

#include "core/tests/LibraryFixture.h"
#include "testing/InotifyInstances.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/inotify.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;
using tandrel::testing::ScratchFolder;
using tandrel::testing::writeFile;

struct InotifyStream : ::testing::Test {
    ScratchFolder folder;
    std::vector<std::vector<FileSystemEvent>> deliveries;

    std::unique_ptr<FileSystemEventStream> open() {
        return InotifyEventStream::open(
            folder.path(), [this](const auto &events) { deliveries.push_back(events); });
    }
    // The paths delivered since the last call, relative to the folder, in one set.
    std::set<std::string> delivered() {
        QCoreApplication::processEvents();
        std::set<std::string> paths;
        for (const auto &events : deliveries) {
            for (const FileSystemEvent &event : events) {
                paths.insert((event.overflow ? "overflow:" : "") +
                             event.path.lexically_relative(folder.path()).string());
            }
        }
        deliveries.clear();
        return paths;
    }
};

TEST_F(InotifyStream, ReportsEachChangedFileOnceAndWatchesNewFolders) {
    fs::create_directories(folder / "Day 1/Original Media");
    writeFile(folder / "Day 1/CurrentVersion.fcpevent", "db");
    const auto stream = open();
    ASSERT_TRUE(stream);
    EXPECT_EQ(static_cast<InotifyEventStream &>(*stream).watchedFolders(), 3u);

    // Reading and listing are no changes, nor is a file opened for writing and closed with
    // nothing written, as SQLite opens a write-ahead log to read it.
    std::ifstream(folder / "Day 1/CurrentVersion.fcpevent").get();
    (void)fs::directory_iterator(folder / "Day 1");
    std::fstream(folder / "Day 1/CurrentVersion.fcpevent", std::ios::in | std::ios::out).get();
    EXPECT_EQ(delivered(), std::set<std::string>{});

    // Created, written and closed: one path, once, in one delivery.
    writeFile(folder / "Day 1/CurrentVersion.fcpevent-wal", "log");
    std::ofstream(folder / "Day 1/CurrentVersion.fcpevent", std::ios::app) << "more";
    writeFile(folder / "Day 1/Original Media/A001.mov", "media");
    EXPECT_EQ(delivered(), (std::set<std::string>{"Day 1/CurrentVersion.fcpevent",
                                                  "Day 1/CurrentVersion.fcpevent-wal",
                                                  "Day 1/Original Media/A001.mov"}));

    // A new event folder, written before the stream could watch it: its files are reported
    // with it, and it is watched from then on.
    writeFile(folder / "Day 2/Selects/CurrentVersion.fcpevent", "db");
    EXPECT_EQ(delivered(), (std::set<std::string>{"Day 2", "Day 2/Selects",
                                                  "Day 2/Selects/CurrentVersion.fcpevent"}));
    writeFile(folder / "Day 2/Selects/CurrentVersion.fcpevent-shm", "index");
    EXPECT_EQ(delivered(), std::set<std::string>{"Day 2/Selects/CurrentVersion.fcpevent-shm"});

    // A folder moved in is watched too; removals and renames are changes.
    ScratchFolder outside;
    writeFile(outside / "Moved/CurrentVersion.fcpevent", "db");
    fs::rename(outside / "Moved", folder / "Moved");
    fs::rename(folder / "Day 1/CurrentVersion.fcpevent-wal", folder / "Day 1/old-wal");
    fs::remove(folder / "Day 1/Original Media/A001.mov");
    EXPECT_EQ(delivered(),
              (std::set<std::string>{"Moved", "Moved/CurrentVersion.fcpevent",
                                     "Day 1/CurrentVersion.fcpevent-wal", "Day 1/old-wal",
                                     "Day 1/Original Media/A001.mov"}));
    writeFile(folder / "Moved/CurrentVersion.fcpevent-wal", "log");
    EXPECT_EQ(delivered(), std::set<std::string>{"Moved/CurrentVersion.fcpevent-wal"});
}

TEST_F(InotifyStream, DeliversNothingOnceDestroyedAndRefusesAMissingFolder) {
    auto stream = open();
    writeFile(folder / "CurrentVersion.fcpevent-wal", "log");
    stream.reset();
    EXPECT_EQ(delivered(), std::set<std::string>{});

    EXPECT_EQ(InotifyEventStream::open(folder / "missing", [](const auto &) {}), nullptr);
    writeFile(folder / "file", "");
    EXPECT_EQ(InotifyEventStream::open(folder / "file", [](const auto &) {}), nullptr);
}

// The streams of one factory share one inotify instance, whatever number of folders they watch
// (a user has 128 instances for all programs): each stream hears its own folder's changes, a
// folder watched by two streams is heard by both, and by the one left when the other goes;
// the instance goes with the last stream.
TEST_F(InotifyStream, TheStreamsOfAFactoryShareOneInstance) {
    const int before = tandrel::testing::inotifyInstancesHeld();
    const InotifyEventStream::Factory factory = InotifyEventStream::factory();
    std::map<std::string, std::set<std::string>> heard;
    std::vector<std::unique_ptr<FileSystemEventStream>> streams;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "Library " + std::to_string(i);
        fs::create_directories(folder / name / "Day 1");
        // A folder made on a stream's way just before it opened may be told as a change of its
        // path: the paths alone are asked about here.
        streams.push_back(factory(folder / name, [&heard, name](const auto &events) {
            for (const FileSystemEvent &event : events) {
                if (!event.pathChanged) {
                    heard[name].insert(event.path.filename().string());
                }
            }
        }));
        ASSERT_TRUE(streams.back());
    }
    streams.push_back(factory(folder / "Library 3", [&heard](const auto &events) {
        for (const FileSystemEvent &event : events) {
            if (!event.pathChanged) {
                heard["Library 3, again"].insert(event.path.filename().string());
            }
        }
    }));
    EXPECT_EQ(tandrel::testing::inotifyInstancesHeld(), before + 1);

    writeFile(folder / "Library 3/Day 1/CurrentVersion.fcpevent", "db");
    writeFile(folder / "Library 7/Day 1/CurrentVersion.fcpevent-wal", "log");
    QCoreApplication::processEvents();
    const std::set<std::string> database = {"CurrentVersion.fcpevent"};
    EXPECT_EQ(heard, (std::map<std::string, std::set<std::string>>{
                         {"Library 3", database},
                         {"Library 3, again", database},
                         {"Library 7", {"CurrentVersion.fcpevent-wal"}}}));

    heard.clear();
    streams.at(3).reset();
    writeFile(folder / "Library 3/Day 1/CurrentVersion.fcpevent", "db, saved");
    QCoreApplication::processEvents();
    EXPECT_EQ(heard,
              (std::map<std::string, std::set<std::string>>{{"Library 3, again", database}}));
    streams.clear();
    EXPECT_EQ(tandrel::testing::inotifyInstancesHeld(), before);
}

// Past the system's limits (inotify instances or watches per user, shared by every program of
// the user), a folder is not followed whole: the stream says so, once and for good, and hears
// what it still can; a stream opened later tries again. The limits are met through the calls,
// not by lowering them for the whole machine.
TEST_F(InotifyStream, SaysWhenTheSystemsLimitsLeaveFoldersUnwatched) {
    fs::create_directories(folder / "Day 1");
    fs::create_directories(folder / "Day 2");
    const std::string watches =
        "the system's limit of inotify watches is reached (fs.inotify.max_user_watches)";
    const std::string instances =
        "the system's limit of inotify instances is reached (fs.inotify.max_user_instances)";
    struct Case {
        const char *what;
        bool instanceRefused;
        // How many watches the system grants the folder and those below it before it runs
        // out (those of the folders on its way aside).
        size_t watchesLeft;
        std::optional<std::string> limitation;
        // ...once a folder is made below it.
        std::optional<std::string> limitationAfterANewFolder;
        // Whether a change in the folder itself is heard.
        bool hearsTheFolder;
    };
    const Case cases[] = {
        {"within the limits", false, 100, std::nullopt, std::nullopt, true},
        {"a new folder past the limit", false, 3, std::nullopt, watches, true},
        {"a folder below past the limit", false, 2, watches, watches, true},
        {"the folder itself past the limit", false, 0, watches, watches, false},
        {"no instance left", true, 100, instances, instances, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / "New");
        size_t left = c.watchesLeft;
        InotifyEventStream::Calls calls = InotifyEventStream::Calls::system();
        if (c.instanceRefused) {
            calls.init = [](int) {
                errno = EMFILE;
                return -1;
            };
        }
        calls.addWatch = [&left, this](int descriptor, const char *path, uint32_t mask) {
            const bool onTheWay = !std::string_view(path).starts_with(folder.path().string());
            if (left == 0 && !onTheWay) {
                errno = ENOSPC;
                return -1;
            }
            const int watch = inotify_add_watch(descriptor, path, mask);
            // Watching a folder watched already takes no watch of the system's.
            left -= watch >= 0 && !onTheWay ? 1 : 0;
            return watch;
        };
        const auto stream = InotifyEventStream::factory(calls)(
            folder.path(), [this](const auto &events) { deliveries.push_back(events); });
        ASSERT_TRUE(stream) << "a folder past the limits is still there";
        EXPECT_EQ(stream->limitation(), c.limitation);
        fs::create_directories(folder / "New");
        writeFile(folder / "CurrentVersion.fcpevent-wal", "log");
        EXPECT_EQ(delivered().contains("CurrentVersion.fcpevent-wal"), c.hearsTheFolder);
        EXPECT_EQ(stream->limitation(), c.limitationAfterANewFolder);
    }
}

// The path is watched on its way, as the kernel follows it (links included): a change that may
// make it lead elsewhere is told as the path changed, once the new way is watched, so that a
// change of the new way is told as well; a change beside the way is not. So nobody has to look
// at the path while nothing changes. As the host sets its watches: at once, and on a worker.
TEST_F(InotifyStream, TellsWhenItsPathMayLeadElsewhere) {
    struct Case {
        const char *what;
        // The path watched, relative to the scratch folder, and the change made.
        const char *path;
        std::function<void(const fs::path &)> change;
        bool told;
        // Whether the path leads through the folder copies/B then, whose renaming is told.
        bool throughB = false;
    };
    const auto link = [](const fs::path &from, const fs::path &to) {
        fs::remove(from);
        fs::create_directory_symlink(to, from);
    };
    const Case cases[] = {
        {"a link re-pointed by a rename over it", "drive/Show.fcpbundle",
         [&](const fs::path &at) {
             link(at / "drive/link.new", at / "copies/B/Show.fcpbundle");
             fs::rename(at / "drive/link.new", at / "drive/Show.fcpbundle");
         },
         true, true},
        {"a link removed and made anew", "drive/Show.fcpbundle",
         [&](const fs::path &at) {
             link(at / "drive/Show.fcpbundle", at / "copies/B/Show.fcpbundle");
         },
         true, true},
        {"a folder renamed into the place of a link", "drive/Show.fcpbundle",
         [](const fs::path &at) {
             fs::remove(at / "drive/Show.fcpbundle");
             fs::rename(at / "copies/B/Show.fcpbundle", at / "drive/Show.fcpbundle");
         },
         true},
        {"a folder above the one a link leads to renamed away", "drive/Show.fcpbundle",
         [](const fs::path &at) { fs::rename(at / "copies/A", at / "copies/A.old"); }, true},
        {"a relative link on the way re-pointed", "via/Show.fcpbundle",
         [&](const fs::path &at) { link(at / "via", "copies/B"); }, true, true},
        {"a folder on the way renamed away", "copies/A/Show.fcpbundle",
         [](const fs::path &at) { fs::rename(at / "copies", at / "moved"); }, true},
        {"names beside the way made, renamed and removed", "drive/Show.fcpbundle",
         [](const fs::path &at) {
             fs::create_directories(at / "drive/Other.fcpbundle");
             fs::rename(at / "drive/Other.fcpbundle", at / "drive/Else.fcpbundle");
             fs::remove(at / "drive/Else.fcpbundle");
             writeFile(at / "copies/A/notes.txt", "notes");
             fs::rename(at / "copies/B", at / "copies/C");
         },
         false},
    };
    const InotifyEventStream::Workers workers = [] { return std::make_shared<SerialWorker>(); };
    for (const bool onAWorker : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (onAWorker ? ", on a worker" : ""));
            ScratchFolder at;
            for (const char *copy : {"A", "B"}) {
                writeFile(at / "copies" / copy / "Show.fcpbundle/Day 1/CurrentVersion.fcpevent",
                          copy);
            }
            fs::create_directories(at / "drive");
            link(at / "drive/Show.fcpbundle", at / "copies/A/Show.fcpbundle");
            link(at / "via", "copies/A");
            const fs::path path = at / c.path;
            std::vector<FileSystemEvent> heard;
            const auto stream = InotifyEventStream::factory(InotifyEventStream::Calls::system(),
                                                            onAWorker ? workers : nullptr)(
                path, [&heard](const auto &events) {
                    heard.insert(heard.end(), events.begin(), events.end());
                });
            ASSERT_TRUE(stream);
            while (stream->settingUp()) {
                QCoreApplication::processEvents();
            }
            // Whether the path was told changed since the last call: waited for when it must
            // be; on a worker, a quarter of a second given to what must not be.
            const auto told = [&](bool expected) {
                const auto until =
                    std::chrono::steady_clock::now() + (expected ? std::chrono::milliseconds(10'000)
                                                        : onAWorker ? std::chrono::milliseconds(250)
                                                                    : std::chrono::milliseconds(0));
                const auto tellsIt = [&] {
                    return std::ranges::find(heard, FileSystemEvent{path, false, false, true}) !=
                           heard.end();
                };
                QCoreApplication::processEvents();
                while (!tellsIt() && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    QCoreApplication::processEvents();
                }
                const bool was = tellsIt();
                heard.clear();
                return was;
            };
            EXPECT_FALSE(told(false)) << "nothing changed yet";
            c.change(at.path());
            EXPECT_EQ(told(c.told), c.told);
            if (c.throughB) {
                fs::rename(at / "copies/B", at / "copies/B.old");
                EXPECT_TRUE(told(true)) << "the way the path leads now is watched";
            }
        }
    }
}

// Beside the way, files come and go all the time (a home, /tmp, a drive's top folder): none of
// that may even wake the stream's reader. What the way leads through is watched by itself, so
// the kernel queues nothing for files made, written and removed beside it, for a folder or a
// link made and removed beside it, nor for any of them around a link on the way. A change
// inside the folder is still queued, and a way that changes is still told (above).
TEST_F(InotifyStream, QueuesNothingForFilesMadeAndRemovedBesideTheWay) {
    ScratchFolder at;
    writeFile(at / "home/Show.fcpbundle/Day 1/CurrentVersion.fcpevent", "db");
    writeFile(at / "copies/A/Linked.fcpbundle/Day 1/CurrentVersion.fcpevent", "db");
    fs::create_directories(at / "drive");
    fs::create_directory_symlink(at / "copies/A/Linked.fcpbundle", at / "drive/Linked.fcpbundle");
    int descriptor = -1;
    InotifyEventStream::Calls calls = InotifyEventStream::Calls::system();
    calls.init = [&descriptor](int flags) { return descriptor = ::inotify_init1(flags); };
    const InotifyEventStream::Factory factory = InotifyEventStream::factory(calls);
    const auto record = [this](const auto &events) { deliveries.push_back(events); };
    const auto folderStream = factory(at / "home/Show.fcpbundle", record);
    const auto linkStream = factory(at / "drive/Linked.fcpbundle", record);
    ASSERT_TRUE(folderStream && linkStream);
    const auto queued = [&descriptor] {
        int bytes = -1;
        return ::ioctl(descriptor, FIONREAD, &bytes) == 0 ? bytes : -1;
    };
    ASSERT_EQ(queued(), 0);
    for (const char *beside : {"home", "", "drive", "copies/A", "copies"}) {
        SCOPED_TRACE(std::string("beside the way in \"") + beside + "\"");
        for (int i = 0; i < 20; ++i) {
            const fs::path file = at / beside / ("scratch-" + std::to_string(i) + ".tmp");
            writeFile(file, "written");
            std::ofstream(file, std::ios::app) << "more";
            fs::remove(file);
        }
        fs::create_directory(at / beside / "folder-beside");
        fs::remove(at / beside / "folder-beside");
        fs::create_directory_symlink(at / "copies", at / beside / "link-beside");
        fs::remove(at / beside / "link-beside");
        EXPECT_EQ(queued(), 0);
    }
    EXPECT_EQ(delivered(), std::set<std::string>{});
    writeFile(at / "home/Show.fcpbundle/Day 1/CurrentVersion.fcpevent-wal", "log");
    EXPECT_GT(queued(), 0);
}

// Folders the stream is told to leave out (media, where renders and imports write all the time)
// are not watched, nor anything below them, whether there at the start or moved in later: what
// is written in them queues nothing. The rest is heard as ever.
TEST_F(InotifyStream, LeavesOutTheFoldersItIsToldToAndWhatIsBelowThem) {
    writeFile(folder / "Day 1/CurrentVersion.fcpevent", "db");
    writeFile(folder / "Day 1/Original Media/Clips/A001.mov", "media");
    ScratchFolder outside;
    writeFile(outside / "Day 2/Original Media/A002.mov", "media");
    int descriptor = -1;
    InotifyEventStream::Calls calls = InotifyEventStream::Calls::system();
    calls.init = [&descriptor](int flags) { return descriptor = ::inotify_init1(flags); };
    const auto stream = InotifyEventStream::factory(calls, {}, [](const std::string &name) {
        return name == "Original Media";
    })(folder.path(), [this](const auto &events) { deliveries.push_back(events); });
    ASSERT_TRUE(stream);
    EXPECT_EQ(static_cast<InotifyEventStream &>(*stream).watchedFolders(), 2u);

    fs::rename(outside / "Day 2", folder / "Day 2");
    EXPECT_EQ(delivered(), (std::set<std::string>{"Day 2", "Day 2/Original Media"}));
    EXPECT_EQ(static_cast<InotifyEventStream &>(*stream).watchedFolders(), 3u);
    const auto queued = [&descriptor] {
        int bytes = -1;
        return ::ioctl(descriptor, FIONREAD, &bytes) == 0 ? bytes : -1;
    };
    for (const char *media :
         {"Day 1/Original Media/Clips", "Day 1/Original Media", "Day 2/Original Media"}) {
        writeFile(folder / media / "Render.mov", "frames");
        fs::create_directory(folder / media / "New");
        fs::remove(folder / media / "Render.mov");
    }
    EXPECT_EQ(queued(), 0);
    writeFile(folder / "Day 2/CurrentVersion.fcpevent", "db");
    EXPECT_EQ(delivered(), std::set<std::string>{"Day 2/CurrentVersion.fcpevent"});
}

// A factory whose first stream found no inotify instance left tries again for the next one.
TEST_F(InotifyStream, AFactoryRefusedAnInstanceTriesAgainForItsNextStream) {
    bool refused = true;
    InotifyEventStream::Calls calls = InotifyEventStream::Calls::system();
    calls.init = [&refused](int flags) {
        if (refused) {
            errno = EMFILE;
            return -1;
        }
        return ::inotify_init1(flags);
    };
    const InotifyEventStream::Factory factory = InotifyEventStream::factory(calls);
    const auto record = [this](const auto &events) { deliveries.push_back(events); };
    const auto first = factory(folder.path(), record);
    ASSERT_TRUE(first);
    EXPECT_NE(first->limitation(), std::nullopt);
    refused = false;
    const auto second = factory(folder.path(), record);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->limitation(), std::nullopt);
    writeFile(folder / "CurrentVersion.fcpevent-wal", "log");
    EXPECT_EQ(delivered(), std::set<std::string>{"CurrentVersion.fcpevent-wal"});
}

} // namespace
} // namespace platform
