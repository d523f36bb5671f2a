/*
 * Runs FileManager::standard() and readRegularFile against real entries in a TemporaryFolder: the
 * permission bits of a copied tree, links handled as links, refusals with their errno, and
 * replaceItem leaving either the whole new item or the old one. Failures come from
 * testing::FailingFileManager, which is given an operation, a call number and the errno to fail
 * with. NoSwapFileManager adds a file system that cannot swap, so that replaceItem's rename path
 * runs. The helpers set modes with chmod, read them with lstat and turn a thrown std::system_error
 * into its errno, so each test compares plain numbers.
 */
#include "platform/filemanager/FileManager.h"

#include "core/tests/TemporaryFolder.h"
#include "platform/filemanager/tests/FileFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;
using tandrel::testing::TemporaryFolder;

void writeFile(const fs::path &path, const std::string &content, mode_t mode = 0644) {
    // The mode is set by chmod after the write, so the umask does not cut it and bits such as
    // 04755 can be planted.
    std::ofstream(path, std::ios::binary) << content;
    ::chmod(path.c_str(), mode);
}

mode_t modeOf(const fs::path &path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    // lstat reads a link's own mode. The mask keeps the permission bits plus set-user-ID,
    // set-group-ID and sticky, and drops the file type.
    return status.st_mode & 07777;
}

// Returns 0 when the operation returns normally; an exception other than std::system_error passes
// through.
int errnoOf(const std::function<void()> &operation) {
    try {
        operation();
    } catch (const std::system_error &error) {
        return error.code().value();
    }
    return 0;
}

TEST(FileManager, CopiesATreeWithLinksAsLinksAndPlainPermissions) {
    TemporaryFolder temp;
    const fs::path outside = temp.path() / "outside.txt";
    writeFile(outside, "not to be copied");
    const fs::path from = temp.path() / "from";
    fs::create_directories(from / "Contents" / "MacOS");
    writeFile(from / "Contents" / "MacOS" / "tool", "#!/bin/sh\n", 04755);
    writeFile(from / "Contents" / "data", "bytes", 0600);
    writeFile(from / "Contents" / "open", "anybody's", 0666);
    fs::create_symlink(outside, from / "Contents" / "link");
    ::chmod((from / "Contents").c_str(), 0750);
    ::chmod((from / "Contents" / "MacOS").c_str(), 0777);

    FileManager::standard().copyItem(from, temp.path() / "to");

    // Traced: 04755 loses set-user-ID, 0666 and 0777 lose write for group and others, and 0600 and
    // 0750 already meet the rule, so they stay.
    const fs::path to = temp.path() / "to" / "Contents";
    EXPECT_EQ(modeOf(to / "MacOS" / "tool"), 0755u) << "the set-user-ID bit stays behind";
    EXPECT_EQ(modeOf(to / "data"), 0600u);
    EXPECT_EQ(modeOf(to), 0750u);
    // What is installed is changed by its owner only.
    EXPECT_EQ(modeOf(to / "open"), 0644u);
    EXPECT_EQ(modeOf(to / "MacOS"), 0755u);
    // The link is copied as a link with the same absolute target outside the tree, and outside.txt
    // itself is not copied.
    ASSERT_TRUE(fs::is_symlink(to / "link"));
    EXPECT_EQ(fs::read_symlink(to / "link"), outside);
    EXPECT_EQ(readRegularFile(to / "data", 100), "bytes");
}

TEST(FileManager, RefusesWhatIsNotAFileLinkOrFolderAndAnExistingTarget) {
    TemporaryFolder temp;
    const fs::path pipe = temp.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A pipe is neither a file, a link nor a folder, so copying it fails with EINVAL.
    EXPECT_EQ(errnoOf([&] { FileManager::standard().copyItem(pipe, temp.path() / "p2"); }), EINVAL);

    writeFile(temp.path() / "a", "a");
    writeFile(temp.path() / "b", "b");
    EXPECT_EQ(
        errnoOf([&] { FileManager::standard().copyItem(temp.path() / "a", temp.path() / "b"); }),
        EEXIST);
    EXPECT_EQ(
        errnoOf([&] { FileManager::standard().moveItem(temp.path() / "a", temp.path() / "b"); }),
        EEXIST);
    // Neither refusal touched b.
    EXPECT_EQ(readRegularFile(temp.path() / "b", 10), "b");
}

TEST(FileManager, RemovesALinkAndNeverWhatItPointsTo) {
    TemporaryFolder temp;
    const fs::path kept = temp.path() / "kept";
    fs::create_directories(kept);
    writeFile(kept / "file", "stays");
    fs::create_symlink(kept, temp.path() / "link");

    FileManager::standard().removeItem(temp.path() / "link");
    // A missing path is no error.
    FileManager::standard().removeItem(temp.path() / "nothing-here");

    // symlink_status checks the link itself; exists on the plain path would follow it to kept,
    // which must survive.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp.path() / "link")));
    EXPECT_EQ(readRegularFile(kept / "file", 10), "stays");
}

// A file system that cannot swap two entries in one step.
class NoSwapFileManager : public testing::FailingFileManager {
public:
    using FailingFileManager::FailingFileManager;
    // Failing the swap with EINVAL makes replaceItem fall back to renaming the old item aside and
    // the copy in.
    void exchangeItems(const fs::path &a, const fs::path &b) override {
        throw std::system_error(EINVAL, std::generic_category(),
                                "Cannot swap \"" + a.string() + "\" and \"" + b.string() + "\"");
    }
};

TEST(FileManager, ReplacesAnItemWholeOrNotAtAll) {
    using Operation = testing::FailingFileManager::Operation;
    const struct {
        const char *what;
        Operation operation;
        int failingCall;
        int error;
        // Cases swap unless they say false; those run through NoSwapFileManager.
        bool swaps = true;
    } cases[] = {
        {"success", Operation::copy, 0, 0},
        {"the copy fails", Operation::copy, 1, ENOSPC},
        {"the copy cannot take the old one's place", Operation::exchange, 1, EPERM},
        {"success where nothing swaps", Operation::copy, 0, 0, false},
        {"the old item cannot be moved aside where nothing swaps", Operation::move, 1, EPERM,
         false},
        {"the copy cannot be moved in where nothing swaps", Operation::move, 2, EPERM, false},
    };
    // Each case gets a fresh folder with an old Embrik.app holding file and a new tree holding
    // sub/file, so the result shows which one ended up in place.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder temp;
        fs::create_directories(temp.path() / "new" / "sub");
        writeFile(temp.path() / "new" / "sub" / "file", "new");
        fs::create_directories(temp.path() / "apps" / "Embrik.app");
        writeFile(temp.path() / "apps" / "Embrik.app" / "file", "old");

        testing::FailingFileManager failing(c.operation, c.failingCall, c.error);
        NoSwapFileManager noSwap(c.operation, c.failingCall, c.error);
        FileManager &files = c.swaps ? static_cast<FileManager &>(failing) : noSwap;
        // The injected errno, or 0 for success, is the one thrown, not one raised while undoing.
        EXPECT_EQ(errnoOf([&] {
                      files.replaceItem(temp.path() / "new", temp.path() / "apps" / "Embrik.app");
                  }),
                  c.error);

        const fs::path app = temp.path() / "apps" / "Embrik.app";
        using Text = std::optional<std::string>;
        // Whole or nothing: after success only sub/file with "new" is there, and after any failure
        // only the old file.
        EXPECT_EQ(readRegularFile(app / "file", 10), c.error == 0 ? Text() : Text("old"));
        EXPECT_EQ(readRegularFile(app / "sub" / "file", 10), c.error == 0 ? Text("new") : Text());
        // A single entry in apps means the scratch folder beside the target is gone after success
        // and failure alike.
        EXPECT_EQ(std::distance(fs::directory_iterator(temp.path() / "apps"), {}), 1)
            << "no hidden copy is left beside it";
    }
}

// What a replacement that died left is a staging folder of ours, no longer held: the next
// replacement in the folder takes it away, putting back an old item it had moved aside where
// nothing took its place. One under way (held) stays, and so does everything that is not
// ours: an older release's staging names, the user's own copies, links.
TEST(FileManager, AReplacementClearsWhatOneThatDiedLeftAndNothingElse) {
    TemporaryFolder temp;
    const fs::path apps = temp.path() / "apps";
    const fs::path app = apps / "Embrik.app";
    fs::create_directories(temp.path() / "new");
    writeFile(temp.path() / "new" / "file", "new");
    // Each call gives the same scratch name with its last character replaced, so '1' to '4' name
    // distinct folders of that form.
    const auto staging = [&](char last) {
        std::string name = ".tandrel-scratch-0F6C3B2A-9D41-4E7B-8C55-1A2B3C4D5E6F";
        name.back() = last;
        return apps / name;
    };
    // Died while it copied; died between its two renames, the old item aside and nothing in
    // its place; and one under way, holding its folder locked.
    fs::create_directories(staging('1') / "Embrik.app");
    writeFile(staging('1') / "Embrik.app" / "file", "half a copy");
    fs::create_directories(staging('2') / "old");
    writeFile(staging('2') / "old" / "file", "old");
    fs::create_directories(staging('2') / "Embrik.app");
    fs::create_directories(staging('3') / "Embrik.app");
    // This process holds an exclusive flock on the third folder until the close after the
    // replacements, standing for a replacement still under way.
    const int held = ::open(staging('3').c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Not ours: an older release's names (they could be anybody's), the user's copy, a link.
    const std::string uuid = "0F6C3B2A-9D41-4E7B-8C55-1A2B3C4D5E6F";
    fs::create_directories(apps / (".Embrik.app.old-" + uuid));
    fs::create_directories(apps / (".Embrik.app.new-" + uuid));
    fs::create_directories(apps / "Embrik.app.backup");
    // A link under a scratch name is not one of ours: it must stay, and the folder it points to
    // must keep its content.
    fs::create_directory_symlink(temp.path() / "new", staging('4'));

    // The old item goes back first: where its own copy fails, the old item is what stays.
    testing::FailingFileManager failing(testing::FailingFileManager::Operation::copy, 1, ENOSPC);
    // The cleanup runs before the injected copy failure: staging('2')'s old item is put back where
    // app had nothing, so the failed replacement leaves "old" in place.
    EXPECT_EQ(errnoOf([&] { failing.replaceItem(temp.path() / "new", app); }), ENOSPC);
    EXPECT_EQ(readRegularFile(app / "file", 10), "old");
    // The real replacement then succeeds over that restored item.
    FileManager::standard().replaceItem(temp.path() / "new", app);
    ::close(held);
    EXPECT_EQ(readRegularFile(app / "file", 10), "new");
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(apps)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so both lists are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // Missing from the list: the folders of the replacements that died ('1' and '2') and this
    // replacement's own scratch folder.
    std::vector<std::string> staying{".Embrik.app.new-" + uuid,
                                     ".Embrik.app.old-" + uuid,
                                     staging('3').filename().string(),
                                     staging('4').filename().string(),
                                     "Embrik.app",
                                     "Embrik.app.backup"};
    std::sort(staying.begin(), staying.end());
    EXPECT_EQ(names, staying);
    EXPECT_EQ(readRegularFile(temp.path() / "new" / "file", 10), "new");
}

TEST(FileManager, ReadsOnlySmallRegularFilesWithoutBlocking) {
    TemporaryFolder temp;
    writeFile(temp.path() / "small", "12345");
    ASSERT_EQ(::mkfifo((temp.path() / "pipe").c_str(), 0600), 0);
    fs::create_symlink(temp.path() / "small", temp.path() / "link");
    fs::create_directories(temp.path() / "folder");

    EXPECT_EQ(readRegularFile(temp.path() / "small", 5), "12345");
    // One byte over the limit gives nothing, not a truncated read.
    EXPECT_EQ(readRegularFile(temp.path() / "small", 4), std::nullopt);
    // A pipe with no writer would block an ordinary open; this call returns nothing instead.
    EXPECT_EQ(readRegularFile(temp.path() / "pipe", 5), std::nullopt);
    // The link points at a regular file, yet the last component is not followed.
    EXPECT_EQ(readRegularFile(temp.path() / "link", 5), std::nullopt);
    EXPECT_EQ(readRegularFile(temp.path() / "folder", 5), std::nullopt);
    EXPECT_EQ(readRegularFile(temp.path() / "missing", 5), std::nullopt);
}

} // namespace
} // namespace platform
