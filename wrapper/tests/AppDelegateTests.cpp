/*
 * Drives AppDelegate directly, without an event loop, against a WrapperFixture that holds a
 * bundle, a home folder and a temporary data folder. Each test checks what a launch leaves behind:
 * the exit status passed to terminate, the text in the status window, and the marker file beside
 * the installed template. Launch wires these together. The tests cover silent and shown outcomes,
 * missing bundle information, unwritable markers, file system errors, folder permissions against
 * another user, and the StatusWindow's shape.
 */
#include "wrapper/AppDelegate.h"

#include "wrapper/StatusWindow.h"
#include "wrapper/tests/WrapperFixture.h"

#include <QApplication>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::FailingFileManager;
using testing::WrapperFixture;

// One launch of the wrapper against the fixture, with what it did.
struct Launch {
    WrapperFixture fixture;
    // The marker path the delegate is given; the tests read it back with
    // PluginVersionMarker::read.
    fs::path marker = fixture.temp.path() / "data" / "Tandrel" / "plugin_version.json";
    // Set only when the delegate calls terminate; still empty means the application was left
    // waiting for its window to close.
    std::optional<int> exitStatus;
    // Replaced before run to inject file system failures; run passes whatever this points to.
    platform::FileManager *files = &platform::FileManager::standard();
    std::unique_ptr<AppDelegate> delegate;

    void run(const std::vector<std::string> &arguments) {
        delegate = std::make_unique<AppDelegate>(
            AppDelegate::Environment{platform::Bundle(fixture.bundle), fixture.home, marker,
                                     [this](int status) { exitStatus = status; }, false, files});
        delegate->applicationDidFinishLaunching(arguments);
    }

    std::optional<std::string> shownText() const {
        // No window means none was shown, which is the expected outcome after a silent success.
        if (delegate->window() == nullptr) {
            return std::nullopt;
        }
        // Finds the text box by the object name "statusText", so this must match the name
        // StatusWindow gives it.
        return delegate->window()
            ->findChild<QTextEdit *>("statusText")
            ->toPlainText()
            .toStdString();
    }
};

const std::string installedText = "Embrik plugin installed.\n\nYou can close this window — open "
                                  "Final Cut Pro or Motion and Embrik will be available as a "
                                  "filter.";

TEST(AppDelegate, ASilentSuccessQuitsWithoutAWindowAndRecordsTheVersion) {
    Launch launch;
    // The fixture's bundle reports version 1.4, build 57, and the marker must carry both.
    launch.run({"Embrik", "--silent-install"});
    EXPECT_EQ(launch.exitStatus, 0);
    EXPECT_EQ(launch.shownText(), std::nullopt);
    EXPECT_EQ(PluginVersionMarker::read(launch.marker), (PluginVersionMarker{"1.4", "57"}));
    EXPECT_EQ(testing::fileContents(launch.fixture.templateBase / "Embrik" / "Embrik.moef"),
              "new template");
}

TEST(AppDelegate, ShowsEveryOtherOutcome) {
    const struct {
        const char *what;
        std::vector<std::string> arguments;
        bool removeTemplate;
        std::string text;
        bool marker;
    } cases[] = {
        {"a launch by the user", {"Embrik"}, false, installedText, true},
        {"a launch by the host, after an update", {"/x/Embrik"}, false, installedText, true},
        {"the switch with a value is no switch",
         {"Embrik", "--silent-install=yes"},
         false,
         installedText,
         true},
        {"a failure, silent",
         {"Embrik", "--silent-install"},
         true,
         "Could not install the Motion template.\n\ntemplateNotFound",
         false},
        {"a failure, by the user",
         {"Embrik"},
         true,
         "Could not install the Motion template.\n\ntemplateNotFound",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Launch launch;
        if (c.removeTemplate) {
            // Removing the bundle's template makes the installer fail with templateNotFound, the
            // detail shown after the fixed heading.
            fs::remove(launch.fixture.templateSource() / "Embrik.moef");
        }
        launch.run(c.arguments);
        EXPECT_EQ(launch.shownText(), c.text);
        // In every case the window stays up and terminate is never called, including failures
        // under --silent-install.
        EXPECT_EQ(launch.exitStatus, std::nullopt);
        // A marker exists only when the template went in.
        EXPECT_EQ(fs::exists(launch.marker), c.marker);
    }
    // The switch is matched exactly, anywhere among the arguments: another option before it does
    // not hide it, and a different case does not count.
    EXPECT_TRUE(AppDelegate::isSilentInstall({"Embrik", "-x", "--silent-install"}));
    EXPECT_FALSE(AppDelegate::isSilentInstall({"Embrik", "--SILENT-INSTALL"}));
}

TEST(AppDelegate, RecordsZeroForInformationItLacks) {
    const struct {
        std::string info;
        PluginVersionMarker marker;
    } cases[] = {
        {"<key>CFBundleVersion</key><string>57</string>", {"0", "57"}},
        {"", {"0", "0"}},
        {"<key>CFBundleShortVersionString</key><string>2.0</string>"
         "<key>CFBundleVersion</key><string>1.0.3</string>",
         {"2.0", "1.0.3"}},
        {"<key>CFBundleShortVersionString</key><integer>2</integer>"
         "<key>CFBundleVersion</key><string>58</string>",
         {"0", "58"}},
    };
    for (const auto &c : cases) {
        Launch launch;
        // Each case replaces the bundle's information with the given property list fragment. A
        // missing or non-string CFBundleShortVersionString or CFBundleVersion is recorded as "0",
        // and a dotted build stays as written.
        launch.fixture.writeInfo(c.info);
        launch.run({"Embrik", "--silent-install"});
        EXPECT_EQ(PluginVersionMarker::read(launch.marker), c.marker) << c.info;
    }
}

// Every output is checked: a template installed whose version marker cannot be written is a
// failed installation, shown (also under --silent-install) with the reason, and the host finds
// the older marker.
TEST(AppDelegate, AMarkerThatCannotBeWrittenFailsTheInstallationSayingWhy) {
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "by the user");
        Launch launch;
        // A file stands where the marker's folder would be made.
        fs::create_directories(launch.marker.parent_path().parent_path());
        // A file standing at the Tandrel folder's path makes creating that folder fail with "Not a
        // directory", so the marker write fails after the template is in.
        std::ofstream(launch.marker.parent_path()) << "a file";
        std::vector<std::string> arguments{"Embrik"};
        if (silent) {
            arguments.push_back("--silent-install");
        }
        launch.run(arguments);
        EXPECT_EQ(launch.exitStatus, std::nullopt);
        EXPECT_EQ(launch.shownText(),
                  "Could not install the Motion template.\n\nThe installed version could not be "
                  "recorded in \"" +
                      launch.marker.string() + "\": Not a directory");
    }
    // A second delegate is built by hand with no marker location, as when
    // PluginVersionMarker::location fails for want of a home folder.
    Launch nowhere;
    nowhere.marker.clear();
    nowhere.delegate = std::make_unique<AppDelegate>(AppDelegate::Environment{
        platform::Bundle(nowhere.fixture.bundle), nowhere.fixture.home, std::nullopt,
        [&](int status) { nowhere.exitStatus = status; }, false, nowhere.files});
    nowhere.delegate->applicationDidFinishLaunching({"Embrik", "--silent-install"});
    EXPECT_EQ(nowhere.exitStatus, std::nullopt);
    EXPECT_EQ(nowhere.shownText(), "Could not install the Motion template.\n\nThe installed "
                                   "version could not be recorded: there is no home folder to "
                                   "hold it");
}

TEST(AppDelegate, ShowsAFileSystemFailureInItsOwnWords) {
    Launch launch;
    launch.fixture.writeOldTemplate();
    // Makes createDirectories fail with EACCES, whose system text appears verbatim in the window.
    FailingFileManager files(FailingFileManager::Operation::createDirectories, 1, EACCES);
    launch.files = &files;
    launch.run({"Embrik", "--silent-install"});
    EXPECT_EQ(launch.shownText(), "Could not install the Motion template.\n\nCannot create \"" +
                                      launch.fixture.templateBase.string() +
                                      "\": Permission denied");
    // The failure stops the launch before the marker is written.
    EXPECT_FALSE(fs::exists(launch.marker));
}

// Runs a shell command as nobody; true when it succeeded.
bool nobodyCan(const std::string &command) {
    // Runs under runuser, which needs root; stderr is discarded and only the exit status counts.
    const std::string line = "runuser -u nobody -- sh -c '" + command + "' 2>/dev/null";
    return std::system(line.c_str()) == 0;
}

// Another user of the machine against the folders the template is installed in: each row is
// an attack. Folders an older release left open are narrowed, after which nobody (the user,
// when the tests run as root) can put a template of their own where the editor loads it; a
// folder that stays open to others, or is another user's, is named in the status window, and
// nothing is installed or recorded. Rows that need another user's folder run only as root.
TEST(AppDelegate, NarrowsTheTemplatesFoldersAnOlderReleaseLeftOpenAndRefusesOthersFolders) {
    // Rows that hand a folder to another user, and the access checks run as nobody, need root;
    // without it they are skipped.
    const bool root = ::geteuid() == 0;
    struct Row {
        const char *what;
        std::function<void(const WrapperFixture &)> prepare;
        // The end of the status window's text; empty: installed.
        std::string refusal;
        bool needsRoot = false;
    };
    // The four folders from Movies down to the template base, each of which the installer must
    // leave at 0755.
    const auto levels = [](const WrapperFixture &f) {
        const fs::path movies = f.home / "Movies";
        return std::vector<fs::path>{movies, movies / "Motion Templates.localized",
                                     movies / "Motion Templates.localized" / "Effects.localized",
                                     f.templateBase};
    };
    const Row rows[] = {
        {"every folder of the way left 0777 by an older release",
         [&](const WrapperFixture &f) {
             f.writeOldTemplate();
             for (const fs::path &folder : levels(f)) {
                 // Each level made by writeOldTemplate is opened to everyone before the launch.
                 ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
             }
         },
         ""},
        {"a home folder everybody may write",
         [](const WrapperFixture &f) { ASSERT_EQ(::chmod(f.home.c_str(), 0777), 0); },
         "/home: writable by everybody (permissions 0777), so another user could put a "
         "template of their own where the editor loads it"},
        {"the effects folder another user's, everybody may write it",
         [&](const WrapperFixture &f) {
             f.writeOldTemplate();
             const fs::path effects = levels(f)[2];
             // Hands the effects folder to a user ID other than the test's own, which needs root.
             ASSERT_EQ(::chown(effects.c_str(), 65534, 65534), 0);
             ASSERT_EQ(::chmod(effects.c_str(), 0777), 0);
         },
         "/Effects.localized: belongs to another user (user ID 65534), so another user could "
         "put a template of their own where the editor loads it",
         true},
        {"the movies folder a link to another user's folder",
         [](const WrapperFixture &f) {
             const fs::path theirs = f.temp.path() / "theirs";
             fs::create_directories(theirs);
             ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
             // Movies becomes a symbolic link, and its owner is judged by the folder it points to.
             fs::create_directory_symlink(theirs, f.home / "Movies");
         },
         "/Movies: belongs to another user (user ID 65534), so another user could put a "
         "template of their own where the editor loads it",
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Rows that need root are logged and skipped instead of failed.
        if (row.needsRoot && !root) {
            GTEST_LOG_(INFO) << "skipped (needs root): " << row.what;
            continue;
        }
        Launch launch;
        const WrapperFixture &fixture = launch.fixture;
        // So that nobody reaches the folders: the test's own folder is its alone.
        ASSERT_EQ(::chmod(fixture.temp.path().c_str(), 0755), 0);
        row.prepare(fixture);
        launch.run({"Embrik", "--silent-install"});
        const fs::path installed = fixture.templateBase / "Embrik" / "Embrik.moef";
        // A refusal must start with the fixed heading and end with the folder's reason. It must
        // also leave no marker, no new template, and nothing made in the other user's folder.
        if (!row.refusal.empty()) {
            const std::string shown = launch.shownText().value_or("");
            // rfind from position 0 can only match at 0, which makes this a prefix test.
            EXPECT_EQ(shown.rfind("Could not install the Motion template.\n\n", 0), 0u) << shown;
            EXPECT_TRUE(shown.size() >= row.refusal.size() &&
                        shown.compare(shown.size() - row.refusal.size(), row.refusal.size(),
                                      row.refusal) == 0)
                << shown;
            EXPECT_FALSE(fs::exists(launch.marker));
            EXPECT_NE(testing::fileContents(installed), "new template");
            // Nothing was made in another user's folder.
            const fs::path theirs = fixture.temp.path() / "theirs";
            EXPECT_TRUE(!fs::exists(theirs) || fs::is_empty(theirs));
            continue;
        }
        EXPECT_EQ(launch.exitStatus, 0);
        EXPECT_EQ(testing::fileContents(installed), "new template");
        for (const fs::path &folder : levels(fixture)) {
            // Only the permission bits are compared, and they must be 0755 whatever mode the
            // folder had before.
            EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all,
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec)
                << folder;
        }
        if (root) {
            // The home folder is opened to traversal so nobody's checks can reach the folders
            // below it.
            ASSERT_EQ(::chmod(fixture.home.c_str(), 0755), 0);
            // nobody may read the installed template, but may not add a folder to any level,
            // rename any level, or overwrite the template.
            EXPECT_TRUE(nobodyCan("test -r \"" + installed.string() + "\""));
            for (const fs::path &folder : levels(fixture)) {
                EXPECT_FALSE(nobodyCan("mkdir \"" + folder.string() + "/Evil\"")) << folder;
                EXPECT_FALSE(
                    nobodyCan("mv \"" + folder.string() + "\" \"" + folder.string() + ".away\""))
                    << folder;
            }
            EXPECT_FALSE(nobodyCan("echo evil > \"" + installed.string() + "\""));
        }
    }
}

TEST(StatusWindow, IsASmallClosableWindowWithThePlainResultText) {
    for (const bool installed : {true, false}) {
        // Both the installed and the failed text must keep the fixed 360 by 140 size and a
        // read-only text box no wider than 300.
        const auto window = StatusWindow::make(installed, "templateNotFound");
        EXPECT_EQ(window->windowTitle(), "Embrik");
        EXPECT_EQ(window->size(), QSize(360, 140));
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
        EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
        const auto *label = window->findChild<QTextEdit *>("statusText");
        EXPECT_TRUE(label->isReadOnly());
        EXPECT_LE(label->width(), 300);
        // Screenshots are saved only when TEST_ARTIFACT_DIR is set; the test passes either way.
        if (const char *folder = std::getenv("TEST_ARTIFACT_DIR")) {
            fs::create_directories(folder);
            window->grab().save(QString::fromStdString(std::string(folder) + "/installer-status-" +
                                                       (installed ? "installed" : "failed") +
                                                       ".png"));
        }
    }
    const auto markup = StatusWindow::make(false, "<b>detail</b>");
    // Markup in the detail is shown literally, not rendered.
    EXPECT_TRUE(
        markup->findChild<QTextEdit *>("statusText")->toPlainText().endsWith("<b>detail</b>"))
        << "shown as plain text";
    // With no detail, the failure reads "Unknown error".
    EXPECT_EQ(StatusWindow::text(false, std::nullopt),
              "Could not install the Motion template.\n\nUnknown error");

    // A long detail, a path without spaces too, gets the room it needs instead of being cut.
    const auto tall = StatusWindow::make(
        false, "Cannot create \"/home/" + std::string(300, 'x') +
                   "/Movies/Motion Templates.localized/Effects.localized/Ostrevale\": Permission "
                   "denied");
    // A long detail keeps the width and grows the window's height past 140.
    EXPECT_EQ(tall->width(), 360);
    EXPECT_GT(tall->height(), 140);
    if (const char *folder = std::getenv("TEST_ARTIFACT_DIR")) {
        tall->grab().save(
            QString::fromStdString(std::string(folder) + "/installer-status-failed-long.png"));
    }
}

} // namespace
} // namespace tandrel
