// The staged wrapper application run as its users run it, with a private home and data folder.
#include "wrapper/PluginVersionMarker.h"

#include "testing/ChildProcess.h"
#include "testing/PrivateTmpfs.h"
#include "wrapper/tests/WrapperFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include <sys/mount.h>
#include <unistd.h>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using tandrel::testing::ChildProcess;
using testing::TemporaryFolder;

// Gives the child process a home folder and a data folder under the temporary folder, plus a
// minimal PATH. It sets no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM, so unless another entry is
// added the wrapper runs headless and prints its result. The home folder is made here; the data
// folder is left for the wrapper to create.
std::vector<std::string> privateEnvironment(const TemporaryFolder &temp) {
    fs::create_directories(temp.path() / "home");
    return {"HOME=" + (temp.path() / "home").string(),
            "XDG_DATA_HOME=" + (temp.path() / "data").string(),
            "XDG_RUNTIME_DIR=" + temp.path().string(), "PATH=/usr/bin:/bin"};
}

// The staged bundle's path, set at build time.
const fs::path stagedBundle = TANDREL_EMBRIK_BUNDLE;

TEST(Embrik, ASilentInstallationSucceedsQuietlyAndRecordsTheBuild) {
    TemporaryFolder temp;
    auto environment = privateEnvironment(temp);
    // With a platform chosen the wrapper is not headless; a silent success shows no window and
    // quits with 0.
    environment.push_back("QT_QPA_PLATFORM=offscreen");

    const auto result = ChildProcess::run(stagedBundle / "Contents" / "MacOS" / "Embrik",
                                          {"--silent-install"}, &environment);

    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(fs::is_regular_file(temp.path() / "home" /
                                    "Movies/Motion Templates.localized/Effects.localized/"
                                    "Ostrevale/Embrik/Embrik.moef"));
    // The marker lands under XDG_DATA_HOME and holds the project's version and build number as
    // built.
    EXPECT_EQ(PluginVersionMarker::read(temp.path() / "data" / "Tandrel" / "plugin_version.json"),
              (PluginVersionMarker{TANDREL_PROJECT_VERSION, TANDREL_BUILD_NUMBER}));
}

TEST(Embrik, WithoutADisplayPrintsItsFailureAndExitsWithStatusOne) {
    TemporaryFolder temp;
    const fs::path bundle = temp.path() / "Embrik.app";
    // Works on a copy of the bundle without its template, so the staged one stays whole for the
    // other tests.
    fs::copy(stagedBundle, bundle, fs::copy_options::recursive);
    fs::remove(bundle / "Contents/Resources/MotionTemplate/Embrik/Embrik.moef");

    const auto environment = privateEnvironment(temp);
    // No QT_QPA_PLATFORM here, so the wrapper is headless and prints its failure.
    const auto result = ChildProcess::run(bundle / "Contents" / "MacOS" / "Embrik",
                                          {"--silent-install"}, &environment);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Could not install the Motion template.\n\ntemplateNotFound\n");
    // When the template is missing, nothing is made under the home folder and no marker is
    // written.
    EXPECT_FALSE(fs::exists(temp.path() / "home" / "Movies"));
    EXPECT_FALSE(fs::exists(temp.path() / "data" / "Tandrel" / "plugin_version.json"));
}

// A data folder that cannot be written: the template goes in, but the version marker the host
// reads cannot be recorded, which fails the installation with the reason and status 1. Root
// writes into any folder, so as root the data folder is a read-only tmpfs.
TEST(Embrik, AVersionThatCannotBeRecordedFailsTheInstallationSayingWhy) {
    TemporaryFolder temp;
    const fs::path data = temp.path() / "data";
    fs::create_directories(data);
    std::optional<testing::PrivateTmpfs> readOnly;
    // Root ignores permissions, so as root the data folder becomes a private tmpfs remounted
    // read-only; otherwise its write permission is removed.
    if (::geteuid() == 0) {
        if (const std::string why = testing::PrivateTmpfs::unavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        readOnly.emplace(data, "1m");
        ASSERT_TRUE(readOnly->mounted()) << readOnly->error();
        ASSERT_EQ(::mount("tandrel-test", data.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"),
                  0);
    } else {
        // Mode 0500 keeps the folder readable and enterable, so only the creation of Tandrel
        // fails.
        fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const auto environment = privateEnvironment(temp);
    const auto result = ChildProcess::run(stagedBundle / "Contents" / "MacOS" / "Embrik",
                                          {"--silent-install"}, &environment);
    if (!readOnly) {
        // Write permission is given back so the temporary folder can be removed.
        fs::permissions(data, fs::perms::owner_all);
    }
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_EQ(result.output.rfind("Could not install the Motion template.\n\nThe installed version "
                                  "could not be recorded",
                                  0),
              0u)
        << result.output;
    // The reason depends on how the folder was made unwritable: "Read-only file system" as root,
    // "Permission denied" otherwise.
    EXPECT_NE(result.output.find(::geteuid() == 0 ? "Read-only file system" : "Permission denied"),
              std::string::npos)
        << result.output;
    EXPECT_FALSE(fs::exists(data / "Tandrel" / "plugin_version.json"));
}

// On a full disk the installation fails, says why, and leaves no part of the template (nor a
// marker) behind.
TEST(Embrik, OnAFullDiskSaysWhyAndLeavesNoPartOfTheTemplate) {
    if (const std::string why = testing::PrivateTmpfs::unavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    TemporaryFolder temp;
    fs::create_directories(temp.path() / "disk");
    // A 1 MB tmpfs holds both home and data and is filled before the run, so writing runs out of
    // space.
    testing::PrivateTmpfs disk(temp.path() / "disk", "1m");
    ASSERT_TRUE(disk.mounted()) << disk.error();
    fs::create_directories(temp.path() / "disk/home");
    disk.fill();
    const std::vector<std::string> environment = {
        "HOME=" + (temp.path() / "disk/home").string(),
        "XDG_DATA_HOME=" + (temp.path() / "disk/data").string(),
        "XDG_RUNTIME_DIR=" + temp.path().string(), "PATH=/usr/bin:/bin"};
    const auto result = ChildProcess::run(stagedBundle / "Contents" / "MacOS" / "Embrik",
                                          {"--silent-install"}, &environment);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.output.starts_with("Could not install the Motion template.\n\n"))
        << result.output;
    EXPECT_NE(result.output.find("No space left on device"), std::string::npos) << result.output;
    std::vector<std::string> files;
    // Folders are skipped: ones the installer made may remain, but no file may remain besides the
    // filler.
    for (const auto &entry : fs::recursive_directory_iterator(temp.path() / "disk")) {
        if (!entry.is_directory()) {
            files.push_back(entry.path().lexically_relative(temp.path() / "disk").string());
        }
    }
    EXPECT_EQ(files, std::vector<std::string>{"filler"});
}

// The template's installation killed (SIGKILL) at each call, in turn, of each system call by
// which it makes, changes, renames or removes what is under "Movies", strace injecting the
// signal as the call begins: whatever step it dies at, the editor finds the old template or
// the new one, whole, and what the dead installation left beside it is gone after the next,
// which installs as ever.
TEST(Embrik, AnInstallationKilledAtAnyStepLeavesTheOldTemplateOrTheNewAndNothingForGood) {
    // strace injects the signals; without it the test is skipped instead of failed.
    if (ChildProcess::shell("command -v strace").status != 0) {
        GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
    }
    const std::string installed = testing::fileContents(
        stagedBundle / "Contents/Resources/MotionTemplate/Embrik/Embrik.moef");
    const fs::path program = stagedBundle / "Contents" / "MacOS" / "Embrik";
    int killed = 0;
    // Each system call name is tried from its first occurrence upward, and strace kills the
    // wrapper as the nth such call begins.
    for (const char *call : {"mkdir", "write", "fchmod", "chmod", "symlink", "rename", "renameat2",
                             "unlinkat", "rmdir"}) {
        for (int n = 1; n <= 50; ++n) {
            SCOPED_TRACE(std::string(call) + " #" + std::to_string(n));
            TemporaryFolder temp;
            auto environment = privateEnvironment(temp);
            environment.push_back("QT_QPA_PLATFORM=offscreen");
            const fs::path base = temp.path() / "home" /
                                  "Movies/Motion Templates.localized/Effects.localized/Ostrevale";
            fs::create_directories(base / "Embrik" / "Media");
            // An older template with an extra media file stands in place, so the test can tell
            // whether the old folder survived whole.
            std::ofstream(base / "Embrik" / "Embrik.moef") << "old template";
            std::ofstream(base / "Embrik" / "Media" / "old.png") << "old picture";
            const std::string inject =
                std::string("inject=") + call + ":signal=KILL:when=" + std::to_string(n);
            const auto run = ChildProcess::run(
                "/usr/bin/strace",
                {"-f", "-o", "/dev/null", "-e", inject, program.string(), "--silent-install"},
                &environment);
            const std::string now = testing::fileContents(base / "Embrik" / "Embrik.moef");
            const bool oldOne = now == "old template" && fs::exists(base / "Embrik/Media/old.png");
            // Either the old folder is whole, picture included, or the new template is in and the
            // old media folder is gone; any mix of the two fails.
            EXPECT_TRUE(oldOne || (now == installed && !fs::exists(base / "Embrik/Media"))) << now;
            // A second, unhindered run must succeed and leave only the Embrik folder under the
            // base, so every leftover of the killed run must be cleared.
            const auto again = ChildProcess::run(program, {"--silent-install"}, &environment);
            EXPECT_EQ(again.status, 0) << again.output;
            EXPECT_EQ(testing::folderNames(base), std::vector<std::string>{"Embrik"});
            EXPECT_EQ(testing::fileContents(base / "Embrik" / "Embrik.moef"), installed);
            // A run that exited with 0 made fewer than n such calls, so higher counts for this
            // call would reach nothing new.
            if (run.status == 0) {
                break;
            }
            ++killed;
        }
    }
    // At least 8 runs must have been killed, which shows the injections reached the installation's
    // calls.
    EXPECT_GE(killed, 8) << "the installation's steps were not reached";
}

} // namespace
} // namespace tandrel
