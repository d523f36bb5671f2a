// The one clean-up of the suite: what it takes away and, above all, what it leaves.
#include "core/support/ScratchFiles.h"

#include "core/tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

constexpr const char *uuid = "0F6C3B2A-9D41-4E7B-8C55-1A2B3C4D5E6F";

std::string ours(char last = 'F') {
    std::string name = std::string(".tandrel-scratch-") + uuid;
    name.back() = last;
    return name;
}

std::set<std::string> namesIn(const fs::path &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

void writeFile(const fs::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each row plants one thing beside a file we write and says whether a sweep takes it: only
// our own names, this user's files and folders that nobody holds, go; every name another
// program makes, a held one, a link, a pipe, a file with another name and another user's stay.
// What a leftover folder holds goes with it, but nothing a link in it names.
TEST(ScratchFiles, ASweepTakesOnlyWhatIsProvablyOursAndHeldByNobody) {
    TemporaryFolder temp;
    const fs::path folder = temp.path() / "folder";
    const fs::path outside = temp.path() / "outside";
    std::vector<int> held;
    const struct {
        const char *what;
        // Plants it in `folder`; answers its name.
        std::function<std::string()> plant;
        bool taken;
        bool needsRoot = false;
    } rows[] = {
        {"our file, left by a write that died",
         [&] {
             writeFile(folder / ours(), "half a document");
             return ours();
         },
         true},
        {"our folder with a tree in it, left by a download that died",
         [&] {
             fs::create_directories(folder / ours() / "extracted" / "Embrik.app" / "Contents");
             writeFile(folder / ours() / "plugin.zip", "zip");
             // A link inside to what is not ours: removed as a link, never followed.
             fs::create_directory_symlink(outside, folder / ours() / "extracted" / "out");
             return ours();
         },
         true},
        {"our file, held by a write under way",
         [&] {
             writeFile(folder / ours(), "being written");
             held.push_back(::open((folder / ours()).c_str(), O_RDONLY | O_CLOEXEC));
             EXPECT_EQ(::flock(held.back(), LOCK_EX), 0);
             return ours();
         },
         false},
        {"our folder, held by an update under way",
         [&] {
             fs::create_directory(folder / ours());
             held.push_back(::open((folder / ours()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
             EXPECT_EQ(::flock(held.back(), LOCK_EX), 0);
             return ours();
         },
         false},
        {"a link under our name, to a file of the user's",
         [&] {
             fs::create_symlink(outside / "precious", folder / ours());
             return ours();
         },
         false},
        {"a pipe under our name",
         [&] {
             EXPECT_EQ(::mkfifo((folder / ours()).c_str(), 0600), 0);
             return ours();
         },
         false},
        {"a file of the user's with another name too, under our name",
         [&] {
             fs::create_hard_link(outside / "precious", folder / ours());
             return ours();
         },
         false},
        {"another user's file under our name",
         [&] {
             writeFile(folder / ours(), "his");
             EXPECT_EQ(::chown((folder / ours()).c_str(), 65534, 65534), 0);
             return ours();
         },
         false, true},
        {"our prefix with a lower-case identifier",
         [&] {
             std::string name = ours();
             std::transform(name.begin(), name.end(), name.begin(), ::tolower);
             writeFile(folder / name, "x");
             return name;
         },
         false},
        {"our prefix with something after the identifier",
         [&] {
             writeFile(folder / (ours() + ".bak"), "x");
             return ours() + ".bak";
         },
         false},
        // Names any program may make beside a file of its own.
        {"an older release's temporary file",
         [&] {
             writeFile(folder / ".current.json.0A1B2C3D.tmp", "");
             return std::string(".current.json.0A1B2C3D.tmp");
         },
         false},
        {"the user's backup of a movie",
         [&] {
             writeFile(folder / ".fs.mov.backup", "\0\0\0\x18"
                                                  "ftypqt  ");
             return std::string(".fs.mov.backup");
         },
         false},
        {"a running rsync's temporary file",
         [&] {
             writeFile(folder / ".clip.mov.xYqhSO", "");
             return std::string(".clip.mov.xYqhSO");
         },
         false},
        {"an older release's update folder under another prefix",
         [&] {
             fs::create_directory(folder / (std::string("EmbrikPluginUpdate-") + uuid));
             return std::string("EmbrikPluginUpdate-") + uuid;
         },
         false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && ::geteuid() != 0) {
            GTEST_LOG_(INFO) << "skipped (needs root): " << row.what;
            continue;
        }
        fs::remove_all(folder);
        fs::remove_all(outside);
        fs::create_directories(folder);
        fs::create_directories(outside);
        writeFile(outside / "precious", "the user's");
        const std::string name = row.plant();
        const FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ScratchFiles::sweep(opened.get());
        EXPECT_EQ(namesIn(folder).contains(name), !row.taken);
        EXPECT_EQ(namesIn(outside), (std::set<std::string>{"precious"}));
        std::ifstream precious(outside / "precious");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(precious), {}), "the user's");
        for (const int fd : held) {
            ::close(fd);
        }
        held.clear();
    }
}

// A scratch entry is held from before its name can be seen: a sweep in its folder meanwhile
// leaves it. It goes when it is dropped, and stays once renamed to its purpose.
TEST(ScratchFiles, AnEntryIsHeldUntilItIsRenamedOrGone) {
    TemporaryFolder temp;
    const FileDescriptor folder(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    {
        ScratchFiles::Entry file = ScratchFiles::makeFile(folder.get(), 0600);
        ASSERT_EQ(::write(file.descriptor(), "new", 3), 3);
        file.giveName();
        ASSERT_TRUE(ScratchFiles::isName(file.name(), ScratchFiles::Family::hidden));
        ScratchFiles::Entry staging = ScratchFiles::makeFolder(folder.get());
        writeFile(temp.path() / staging.name() / "copy", "half");
        ScratchFiles::sweep(folder.get());
        EXPECT_EQ(namesIn(temp.path()), (std::set<std::string>{file.name(), staging.name()}));
        file.renameTo("current.json");
    }
    EXPECT_EQ(namesIn(temp.path()), (std::set<std::string>{"current.json"}));

    // Let go of without being removed, an entry is the next sweep's.
    ScratchFiles::Entry kept = ScratchFiles::makeFolder(folder.get());
    const std::string name = kept.name();
    kept.letGo();
    EXPECT_TRUE(namesIn(temp.path()).contains(name));
    ScratchFiles::sweep(folder.get());
    EXPECT_EQ(namesIn(temp.path()), (std::set<std::string>{"current.json"}));
}

// Our own names in our own folders (the snapshot, the host's socket) go whoever made them; in
// a folder that others may write nothing is removed, and a folder never.
TEST(ScratchFiles, RemovesANamedEntryOnlyFromAFolderThatIsTheUsersAlone) {
    TemporaryFolder temp;
    const fs::path own = temp.path() / "own";
    fs::create_directory(own);
    ::chmod(own.c_str(), 0700);
    writeFile(own / "current.json", "{}");
    fs::create_directory(own / "folder");
    const FileDescriptor folder(::open(own.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::error_code error;
    EXPECT_TRUE(ScratchFiles::removeFromOwnFolder(folder.get(), "current.json", error));
    EXPECT_TRUE(ScratchFiles::removeFromOwnFolder(folder.get(), "missing", error));
    EXPECT_FALSE(ScratchFiles::removeFromOwnFolder(folder.get(), "folder", error));
    EXPECT_EQ(namesIn(own), (std::set<std::string>{"folder"}));

    writeFile(own / "current.json", "{}");
    ::chmod(own.c_str(), 0777);
    EXPECT_FALSE(ScratchFiles::removeFromOwnFolder(folder.get(), "current.json", error));
    EXPECT_EQ(error, std::errc::operation_not_permitted);
    EXPECT_TRUE(namesIn(own).contains("current.json"));
}

// A folder is reached from the root without following a link: one swapped for a link fails.
TEST(ScratchFiles, OpensAFolderOnlyWithoutALinkOnTheWay) {
    TemporaryFolder temp;
    fs::create_directories(temp.path() / "real" / "inner");
    fs::create_directory_symlink(temp.path() / "real", temp.path() / "link");
    const fs::path real = fs::canonical(temp.path()) / "real" / "inner";
    EXPECT_GE(ScratchFiles::openFolderWithoutLinks(real).get(), 0);
    EXPECT_THROW(
        ScratchFiles::openFolderWithoutLinks(fs::canonical(temp.path()) / "link" / "inner"),
        std::system_error);
}

} // namespace
} // namespace tandrel
