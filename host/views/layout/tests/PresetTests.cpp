// Preset management and the preset's display options, on the state object with stand-ins and
// preset files in a folder of the test's own.

#include "core/tests/FileMode.h"
#include "host/views/common/Preferences.h"
#include "host/views/common/tests/ViewTestSupport.h"
#include "host/views/layout/ActivePreset.h"
#include "host/views/layout/PresetFileDialogs.h"
#include "host/views/layout/PresetManagement.h"
#include "host/views/layout/PresetOptions.h"
#include "platform/runtime/MainQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIODevice>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace tandrel::testing {
namespace {

// The save and open panels, answered by the test: at once, or later when `hold` is set.
class FakeFileDialogs final : public PresetFileDialogs {
public:
    // Notes the proposed file name, in call order, before answering, so a test can check what the
    // save panel was offered.
    void chooseExportFile(QWidget *, const QString &fileName, Done done) override {
        proposed.push_back(fileName);
        answer(std::move(done));
    }
    // Counts every opening, cancelled ones included.
    void chooseImportFile(QWidget *, Done done) override {
        ++opened;
        answer(std::move(done));
    }

    // The answer handed to the callback; an empty optional stands for a cancelled panel.
    std::optional<std::filesystem::path> file;
    // With hold set, the callback is kept in held instead of run, so the test can change state
    // while the panel is "open" and answer afterwards by calling held itself.
    bool hold = false;
    Done held;
    std::vector<QString> proposed;
    int opened = 0;

private:
    // Runs the callback at once, inside the caller's call, unless hold is set.
    void answer(Done done) {
        if (hold) {
            held = std::move(done);
        } else {
            done(file);
        }
    }
};

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string.
std::string contents(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream replaces the file's contents and closes at the end of the statement, so the
// bytes are on disk when the next line runs.
void write(const std::filesystem::path &file, const std::string &bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Each test's presets and settings come from EditorTest; alerts collects every title and message
// instead of showing them.
class PresetManagementTest : public EditorTest {
protected:
    // Builds a new PresetManagement on each call from the fixture's current writeStep, so a
    // writeStep set in the test applies from the next call on; the empty background runs the work
    // at once.
    PresetManagement management() {
        return PresetManagement(
            state(),
            {.dialogs = &dialogs,
             .alert = [this](QWidget *, const QString &title,
                             const QString &message) { alerts.emplace_back(title, message); },
             .writeStep = writeStep,
             .background = {}});
    }
    std::optional<Uuid> selected() { return ActivePreset(state()).selectedElement(); }
    // Imports the file the panel answers with: read and decoded at once here, the preset
    // handed to the main thread's loop.
    void importFile() {
        management().importPresetFromFile(nullptr);
        platform::MainQueue::runPending();
    }

    // dialogs answers both panels; writeStep, when set, replaces the step that writes the bytes;
    // files is the scratch folder the exports and imports use.
    FakeFileDialogs dialogs;
    PresetFileWriter::WriteStep writeStep;
    std::vector<std::pair<QString, QString>> alerts;
    ScratchFolder files;
};

// A user preset offers rename and remove; a built-in one offers only reset, so the two kinds never
// share an action.
TEST_F(PresetManagementTest, ActionsFollowThePresetsKind) {
    DisplayConfig preset;
    EXPECT_EQ(PresetActions::of(preset), (PresetActions{.rename = true, .remove = true}));
    preset.isBuiltIn = true;
    EXPECT_EQ(PresetActions::of(preset), (PresetActions{.reset = true}));
}

// The copy is a user preset that becomes active, gets a new id and the same elements, and keeps
// the element selected in the original selected.
TEST_F(PresetManagementTest, DuplicateMakesAUserCopyThatKeepsTheSelectedElement) {
    activate("Conform");
    const DisplayConfig original = active();
    const Uuid element = original.elements.at(0).id;
    state().selectElement(element, false);
    const std::size_t count = state().presets().size();

    management().duplicateActivePreset();
    ASSERT_EQ(state().presets().size(), count + 1);
    const DisplayConfig &copy = state().presets().back();
    EXPECT_EQ(state().activePresetID(), copy.id);
    EXPECT_NE(copy.id, original.id);
    EXPECT_EQ(copy.name, "Conform Copy");
    EXPECT_FALSE(copy.isBuiltIn);
    EXPECT_EQ(copy.elements, original.elements);
    EXPECT_EQ(selected(), element);
    EXPECT_TRUE(PresetActions::of(copy).rename);

    // Names are not made unique.
    activate("Conform");
    management().duplicateActivePreset();
    EXPECT_EQ(state().presets().back().name, "Conform Copy");
    EXPECT_EQ(std::ranges::count(presetNames(), "Conform Copy"), 2);
}

// With no active preset the duplicate copies the default "Custom" layout, whose two elements start
// with the source timecode.
TEST_F(PresetManagementTest, DuplicateWithoutAnActivePresetCopiesTheDefault) {
    deactivate();
    management().duplicateActivePreset();
    EXPECT_EQ(active().name, "Custom Copy");
    EXPECT_EQ(active().elements.size(), 2U);
    EXPECT_EQ(active().elements.at(0).field, MetadataField::sourceTC);
}

// The snapshot and the editor panel follow every change of the list and of the active id: an
// action that changed them one after the other would publish a state nobody made (a list
// without its active preset, which the plug-in draws as the default "Custom" layout).
TEST_F(PresetManagementTest, EachActionIsOneChangeOfItsEndState) {
    // Mine becomes the active preset and its exported form is the file the import case will read.
    addUserPreset("Mine", {});
    write(files / "Mine.json", *AppState::exportPresetData(active()));
    dialogs.file = files / "Mine.json";
    // Each change signal, with the active preset's name as it is then (none without one).
    using Seen = std::pair<std::string, std::optional<std::string>>;
    std::vector<Seen> seen;
    // Makes a slot that records the signal's name with the active preset's name at the moment it
    // fires, or none when no preset is active.
    const auto note = [&](const char *signal) {
        return [&, signal] {
            const std::optional<std::size_t> index = state().activePresetIndex();
            seen.emplace_back(signal,
                              index ? std::optional(state().presets()[*index].name) : std::nullopt);
        };
    };
    QObject::connect(&state(), &AppState::presetsChanged, note("presets"));
    QObject::connect(&state(), &AppState::activePresetIDChanged, note("active"));
    // The cases run in this order on one state: delete removes Mine and leaves the first preset
    // active, duplicate copies that one, and import then adds Mine under its plain name, since it
    // is no longer in the list.
    const std::string first = state().presets().front().name;

    const struct {
        const char *what;
        std::function<void()> act;
        std::vector<Seen> changes;
    } cases[] = {
        {"delete",
         [&] { management().deleteActivePreset(); },
         {{"presets", first}, {"active", first}}},
        {"duplicate",
         [&] { management().duplicateActivePreset(); },
         {{"presets", first + " Copy"}, {"active", first + " Copy"}}},
        {"import", [&] { importFile(); }, {{"presets", "Mine"}, {"active", "Mine"}}},
    };
    // Each action must fire the list signal, then the active-id signal, and both must already see
    // the end state; a slot that found no active preset would record none.
    for (const auto &[what, act, changes] : cases) {
        SCOPED_TRACE(what);
        seen.clear();
        const int saves = defaults->saves;
        act();
        EXPECT_EQ(seen, changes);
        // The list and the active id, stored in one write of the settings file.
        EXPECT_EQ(defaults->saves - saves, 1);
    }
}

// The fixture's three presets plus the two added here make five.
TEST_F(PresetManagementTest, DeleteMakesTheFirstPresetActiveAndNeverTheLast) {
    addUserPreset("Fourth", {});
    addUserPreset("Fifth", {});
    ASSERT_EQ(state().presets().size(), 5U);
    const Uuid first = state().presets().front().id;
    // The third preset becomes active, so the delete removes one from the middle of the list.
    state().setActivePresetID(state().presets().at(2).id);
    const std::string third = state().presets().at(2).name;

    EXPECT_TRUE(management().deleteActivePreset());
    EXPECT_EQ(state().presets().size(), 4U);
    EXPECT_EQ(std::ranges::count(presetNames(), third), 0);
    // After a delete the first preset becomes active, not the neighbour of the deleted one.
    EXPECT_EQ(state().activePresetID(), first);

    deactivate();
    // With no active preset there is nothing to delete: false, and the list keeps its four.
    EXPECT_FALSE(management().deleteActivePreset());
    EXPECT_EQ(state().presets().size(), 4U);

    // One preset left: it stays.
    state().setPresets({state().presets().back()});
    state().setActivePresetID(state().presets().front().id);
    const int writes = presetWrites;
    EXPECT_FALSE(management().deleteActivePreset());
    EXPECT_EQ(state().presets().size(), 1U);
    EXPECT_EQ(presetWrites, writes);
}

// The factory form is looked up by name; the loop keeps the last factory preset named "Conform".
TEST_F(PresetManagementTest, ResetRestoresTheFactoryFormInPlaceWithItsID) {
    activate("Conform");
    const std::size_t position = *state().activePresetIndex();
    const Uuid id = active().id;
    DisplayConfig factory;
    for (const DisplayConfig &preset : state().factoryPresets()) {
        if (preset.name == "Conform") {
            factory = preset;
        }
    }
    // Changes the elements and two options, so each of them must come back from the factory form.
    ActivePreset(state()).update([](DisplayConfig &preset) {
        preset.elements.clear();
        preset.showStackedLayers = true;
        preset.visiblePictureAspectRatio = 2.39;
    });
    const int writes = presetWrites;

    EXPECT_TRUE(management().resetActivePresetToFactory());
    // One write of the presets for the whole reset.
    EXPECT_EQ(presetWrites, writes + 1);
    // The preset stays at its place in the list with its id; only its contents are replaced.
    EXPECT_EQ(*state().activePresetIndex(), position);
    EXPECT_EQ(active().id, id);
    EXPECT_TRUE(active().isBuiltIn);
    EXPECT_EQ(active().name, "Conform");
    EXPECT_EQ(active().elements, factory.elements);
    EXPECT_EQ(active().showStackedLayers, factory.showStackedLayers);
    EXPECT_EQ(active().visiblePictureAspectRatio, factory.visiblePictureAspectRatio);
}

// The factory preset is found only by an exact name, so a case-only difference finds none: false,
// and the list stays as it was.
TEST_F(PresetManagementTest, ResetWithoutAFactoryPresetOfThatNameChangesNothing) {
    activate("Conform");
    ActivePreset(state()).update([](DisplayConfig &preset) {
        preset.name = "conform"; // the name is compared exactly
        preset.elements.clear();
    });
    const std::vector<DisplayConfig> before = state().presets();
    EXPECT_FALSE(management().resetActivePresetToFactory());
    EXPECT_EQ(state().presets(), before);
    deactivate();
    // Without an active preset there is nothing to reset.
    EXPECT_FALSE(management().resetActivePresetToFactory());
}

TEST_F(PresetManagementTest, ExportWritesTheBytesTakenBeforeThePanelOpened) {
    activate("Conform");
    // The bytes of the preset as it is before the panel opens are what the file must hold.
    const std::string bytes = *AppState::exportPresetData(active());
    dialogs.file = files / "Conform.json";
    dialogs.hold = true;
    management().exportActivePreset(nullptr);
    // The name offered is the preset's name with ".json".
    EXPECT_EQ(dialogs.proposed, std::vector<QString>{QStringLiteral("Conform.json")});
    // An edit while the panel is open is not in the file.
    ActivePreset(state()).update([](DisplayConfig &preset) { preset.name = "Later"; });
    // The held answer comes only after the rename, so the written bytes show the export takes its
    // data before the panel and not on the answer.
    dialogs.held(dialogs.file);
    EXPECT_EQ(contents(files / "Conform.json"), bytes);
    EXPECT_TRUE(alerts.empty());

    // Cancelled: nothing is written.
    dialogs.hold = false;
    dialogs.file.reset();
    management().exportActivePreset(nullptr);
    // The renamed preset is now offered as "Later.json", but the cancelled panel writes nothing
    // and raises no alert.
    EXPECT_EQ(dialogs.proposed.back(), QStringLiteral("Later.json"));
    EXPECT_FALSE(std::filesystem::exists(files / "Later.json"));
    EXPECT_TRUE(alerts.empty());
}

// Whatever the umask, group and others never get write on the exported file: umask 077 gives 0600,
// and an old file at 0666 ends at 0644.
TEST_F(PresetManagementTest, OnlyItsOwnerMayWriteAnExportedFileWhateverTheUmask) {
    activate("Conform");
    const struct {
        mode_t umask;
        unsigned oldMode; // 0: no file there before
        unsigned expected;
    } cases[] = {
        {000, 0, 0644}, {022, 0, 0644}, {077, 0, 0600}, {000, 0666, 0644}, {022, 0600, 0600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "umask " << std::oct << c.umask << " old " << c.oldMode);
        const std::filesystem::path file = files / "Conform.json";
        // Each case starts with no file, or with one made at oldMode, so the export meets either a
        // new path or a file with a known mode.
        std::filesystem::remove(file);
        if (c.oldMode != 0) {
            write(file, "{}");
            ASSERT_EQ(::chmod(file.c_str(), c.oldMode), 0);
        }
        dialogs.file = file;
        {
            // The mask lives only until the block ends, so it covers just this export.
            const ScopedUmask mask(c.umask);
            management().exportActivePreset(nullptr);
        }
        EXPECT_TRUE(alerts.empty());
        EXPECT_EQ(modeOf(file), c.expected);
    }
}

TEST_F(PresetManagementTest, ExportFileNamesAndTexts) {
    EXPECT_EQ(PresetManagement::exportFileName("Netflix QC Layout"),
              QStringLiteral("Netflix QC Layout.json"));
    // Each '/' in the name becomes '-': "A/B 1/2" gives "A-B 1-2.json".
    EXPECT_EQ(PresetManagement::exportFileName("A/B 1/2"), QStringLiteral("A-B 1-2.json"));
    // The message puts the file name in curly quotes, then a colon and the reason.
    EXPECT_EQ(PresetManagement::exportFailedMessage(QStringLiteral("x.json"),
                                                    QStringLiteral("No space left")),
              QString::fromUtf8("Could not write \u201Cx.json\u201D: No space left"));
    // The title quotes the preset name in curly quotes before "to its factory default?".
    EXPECT_EQ(PresetManagement::resetConfirmationTitle("Conform"),
              QString::fromUtf8("Reset \u201C"
                                "Conform\u201D to its factory default?"));
}

TEST_F(PresetManagementTest, AnExportThatCannotBeWrittenSaysSoAndKeepsTheOldFile) {
    activate("Conform");
    // A folder that is not there.
    dialogs.file = files / "missing" / "Conform.json";
    management().exportActivePreset(nullptr);
    ASSERT_EQ(alerts.size(), 1U);
    EXPECT_EQ(alerts[0].first, QStringLiteral("Export Failed"));
    const QString prefix = QString::fromUtf8("Could not write \u201C"
                                             "Conform.json\u201D: ");
    EXPECT_TRUE(alerts[0].second.startsWith(prefix)) << alerts[0].second.toStdString();
    // The message must go on past the prefix, so a reason follows it.
    EXPECT_GT(alerts[0].second.size(), prefix.size());
    EXPECT_FALSE(std::filesystem::exists(files / "missing"));

    // A write that fails halfway over an existing file.
    const std::string old = "{\"name\": \"the old preset\"}\n";
    write(files / "Conform.json", old);
    dialogs.file = files / "Conform.json";
    // Writes half of the bytes and reports failure, as a full disk would.
    writeStep = [](QIODevice &file, const QByteArray &data) {
        file.write(data.left(data.size() / 2));
        return false;
    };
    management().exportActivePreset(nullptr);
    ASSERT_EQ(alerts.size(), 2U);
    EXPECT_EQ(alerts[1].first, QStringLiteral("Export Failed"));
    EXPECT_TRUE(alerts[1].second.startsWith(prefix));
    // The half write never reaches the existing file: it keeps its old bytes.
    EXPECT_EQ(contents(files / "Conform.json"), old);
    // The folder holds only Conform.json, so the failed write leaves no other file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(files.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// An exported file that is a link to the user's file elsewhere: that file is written and the
// link stays. A link that leads to nothing, round in a loop, or through another user's link is
// said, and every link stays as it was, nothing made where it points.
TEST_F(PresetManagementTest, AnExportThroughALinkWritesWhereItLeadsAndKeepsTheLink) {
    namespace fs = std::filesystem;
    activate("Conform");
    const std::string bytes = *AppState::exportPresetData(active());
    fs::create_directory(files / "elsewhere");
    write(files / "elsewhere" / "Conform.json", "{}");
    // A relative link is read against the folder of the link itself.
    fs::create_symlink("elsewhere/Conform.json", files / "relative.json");
    fs::create_symlink(files / "elsewhere" / "Conform.json", files / "absolute.json");
    fs::create_symlink("elsewhere/missing.json", files / "dangling.json");
    // These two links point at each other, so following either never ends.
    fs::create_symlink("loop-back.json", files / "loop.json");
    fs::create_symlink("loop.json", files / "loop-back.json");
    const struct {
        const char *link;
        const char *refusal;
    } cases[] = {
        {"relative.json", nullptr},
        {"absolute.json", nullptr},
        {"dangling.json", ": the link leads to no file"},
        {"loop.json", ": the link leads round in a loop"},
        {"his.json", ": the link is another user's"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        // Giving a link to another user needs root; without it this case is skipped.
        if (std::string(c.link) == "his.json") {
            // Another user's link (as in a shared temporary folder) leads the write nowhere.
            if (::geteuid() != 0) {
                GTEST_LOG_(INFO) << "skipped (needs root to give a link to another user)";
                continue;
            }
            fs::create_symlink(files / "elsewhere" / "Conform.json", files / c.link);
            // lchown changes the owner of the link itself and not of the file it points to.
            ASSERT_EQ(::lchown((files / c.link).c_str(), 65534, 65534), 0);
        }
        // The target is set back to "{}" before each case, so a success shows as new bytes and a
        // refusal as unchanged ones.
        write(files / "elsewhere" / "Conform.json", "{}");
        // The link's target as it was, to check that the export did not replace the link.
        const fs::path leadsTo = fs::read_symlink(files / c.link);
        alerts.clear();
        dialogs.file = files / c.link;
        management().exportActivePreset(nullptr);
        EXPECT_TRUE(fs::is_symlink(files / c.link));
        EXPECT_EQ(fs::read_symlink(files / c.link), leadsTo);
        if (c.refusal != nullptr) {
            ASSERT_EQ(alerts.size(), 1U);
            EXPECT_TRUE(alerts[0].second.endsWith(QString::fromUtf8(c.refusal)))
                << alerts[0].second.toStdString();
            // A refusal makes nothing where the dangling link points and leaves the target's bytes
            // as they were.
            EXPECT_FALSE(fs::exists(files / "elsewhere" / "missing.json"));
            EXPECT_EQ(contents(files / "elsewhere" / "Conform.json"), "{}");
        } else {
            EXPECT_TRUE(alerts.empty());
            EXPECT_EQ(contents(files / "elsewhere" / "Conform.json"), bytes);
        }
        // The second link of the loop is also left a link.
        EXPECT_TRUE(fs::is_symlink(files / "loop-back.json"));
        // The target folder still holds one file only: nothing new sits beside the target.
        EXPECT_EQ(
            std::distance(fs::directory_iterator(files / "elsewhere"), fs::directory_iterator()),
            1);
    }
}

// Uses the real system dialogs, found as children of a window, with the settings file in a
// temporary folder.
TEST_F(PresetManagementTest, TheImportDialogOpensWhereTheLastExportWentAlsoAfterARestart) {
    // The host's user defaults, private to the test.
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    // Points user-scope native settings at the temporary folder, so the stored folder is written
    // there and read back from there.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    const std::unique_ptr<PresetFileDialogs> system = PresetFileDialogs::makeSystem();
    QWidget window;
    const std::filesystem::path folder = files / "exports";
    std::filesystem::create_directories(folder);
    const QString where = QDir(QString::fromStdString(folder.string())).absolutePath();
    // Finds the open file dialog among the window's children; it expects one at a time, so each
    // finished dialog must be gone before the next lookup.
    const auto open = [&window] {
        QFileDialog *dialog = window.findChild<QFileDialog *>();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    };

    std::optional<std::filesystem::path> exported;
    system->chooseExportFile(&window, QStringLiteral("Conform.json"),
                             [&](std::optional<std::filesystem::path> file) { exported = file; });
    QFileDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    // At first, the user's documents (or home) folder, not wherever the host was started.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Before any export, the dialog opens in the documents folder if that is a folder, and in the
    // home folder otherwise.
    EXPECT_EQ(dialog->directory().absolutePath(),
              QDir(QFileInfo(documents).isDir() ? documents : QDir::homePath()).absolutePath());
    dialog->selectFile(where + QStringLiteral("/Conform.json"));
    // As the dialog's own "Save" does.
    static_cast<QDialog *>(dialog)->accept();
    EXPECT_EQ(exported, folder / "Conform.json");
    // Processes pending deferred deletions, so the next lookup does not find the dialog just
    // closed if it was queued for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // An import dialog must open in the folder of the last export; it is then rejected and cleared
    // away like the first.
    const auto importOpensThere = [&](PresetFileDialogs &dialogs) {
        dialogs.chooseImportFile(&window, [](std::optional<std::filesystem::path>) {});
        QFileDialog *opened = open();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->directory().absolutePath(), where);
        opened->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    importOpensThere(*system);
    // The next start's dialogs open there too: the folder is in the user defaults' file.
    EXPECT_EQ(platform::SettingsKeyValueStore::standardUserDefaults()->string(
                  QString::fromUtf8(Preferences::presetFileFolderKey)),
              where);
    // A new dialogs object, as after a restart, finds the folder in the settings file.
    importOpensThere(*PresetFileDialogs::makeSystem());
}

// The file is read and decoded in the background and the preset added on the main thread: a
// slow share, or a preset of thousands of elements, holds no window up.
TEST_F(PresetManagementTest, ImportReadsAndDecodesTheFileInTheBackground) {
    activate("Conform");
    const std::filesystem::path file = files / "Conform.json";
    write(file, *AppState::exportPresetData(active()));
    dialogs.file = file;
    // The background hook only collects the work, so the test decides when and on which thread it
    // runs.
    std::vector<std::function<void()>> held;
    PresetManagement management(state(), {.dialogs = &dialogs,
                                          .alert = {},
                                          .writeStep = {},
                                          .background = [&held](std::function<void()> work) {
                                              held.push_back(std::move(work));
                                          }});
    const std::size_t count = state().presets().size();
    management.importPresetFromFile(nullptr);
    // One piece of work was queued and the file is not read yet.
    ASSERT_EQ(held.size(), 1U);
    // Nothing is read yet: what the file holds when the work runs is what comes.
    DisplayConfig later = active();
    later.name = "Later";
    // The file changes before the work runs; the import must pick up this version.
    write(file, *AppState::exportPresetData(later));
    // Runs the work on another thread and waits for it.
    std::thread([&held] { held.front()(); }).join();
    // The worker does not touch the list: the preset is added only when the main thread's queue
    // runs.
    EXPECT_EQ(state().presets().size(), count);
    platform::MainQueue::runPending();
    ASSERT_EQ(state().presets().size(), count + 1);
    // The name read at run time comes without a suffix, since no preset named "Later" is in the
    // list.
    EXPECT_EQ(state().presets().back().name, "Later");
    EXPECT_EQ(state().activePresetID(), state().presets().back().id);
}

// The file is written in the background, as an import is read: a share that does not answer
// holds no window up. A write that fails is said on the main thread.
TEST_F(PresetManagementTest, ExportWritesTheFileInTheBackground) {
    activate("Conform");
    std::vector<std::function<void()>> held;
    PresetManagement management(
        state(),
        {.dialogs = &dialogs,
         .alert = [this](QWidget *, const QString &title,
                         const QString &message) { alerts.emplace_back(title, message); },
         .writeStep = {},
         .background = [&held](std::function<void()> work) { held.push_back(std::move(work)); }});
    // One writable path and one inside a missing folder, to see both a success and a failure
    // arrive through the main queue.
    for (const std::filesystem::path &file :
         {files / "Conform.json", files / "missing" / "Conform.json"}) {
        SCOPED_TRACE(file.string());
        held.clear();
        dialogs.file = file;
        management.exportActivePreset(nullptr);
        ASSERT_EQ(held.size(), 1U);
        // Nothing is written before the work runs.
        EXPECT_FALSE(std::filesystem::exists(file));
        std::thread([&held] { held.front()(); }).join();
        // A failure found on the worker is not said there; the alert waits for the main queue.
        EXPECT_TRUE(alerts.empty());
        platform::MainQueue::runPending();
        if (file.parent_path() == files.path()) {
            // The file holds the bytes of the active preset, which did not change meanwhile.
            EXPECT_EQ(contents(file), *AppState::exportPresetData(active()));
            EXPECT_TRUE(alerts.empty());
        } else {
            ASSERT_EQ(alerts.size(), 1U);
            EXPECT_EQ(alerts[0].first, QStringLiteral("Export Failed"));
        }
    }
}

TEST_F(PresetManagementTest, ImportAddsWithASuffixOncePerImportAndIgnoresWhatIsNoPreset) {
    activate("Conform");
    write(files / "Conform.json", *AppState::exportPresetData(active()));
    dialogs.file = files / "Conform.json";
    const std::size_t count = state().presets().size();

    // Two imports of the same file each add a preset named "Conform (Imported)", not a doubled
    // suffix, with different ids.
    importFile();
    importFile();
    ASSERT_EQ(state().presets().size(), count + 2);
    for (const std::size_t i : {count, count + 1}) {
        EXPECT_EQ(state().presets()[i].name, "Conform (Imported)");
        EXPECT_FALSE(state().presets()[i].isBuiltIn);
    }
    EXPECT_NE(state().presets()[count].id, state().presets()[count + 1].id);
    EXPECT_EQ(state().activePresetID(), state().presets().back().id);

    // A file that is no preset, one that cannot be read, a pipe (read, it would stall the
    // host), a file larger than any preset, and a cancelled panel.
    write(files / "empty.json", "");
    // A pipe with no writer; opening it to read could wait for ever.
    ASSERT_EQ(::mkfifo((files / "pipe.json").c_str(), 0600), 0);
    // One byte over the largest size an import accepts.
    write(files / "huge.json", std::string(PresetManagement::maxImportBytes + 1, ' '));
    const std::vector<DisplayConfig> before = state().presets();
    const Uuid activeBefore = state().activePresetID();
    for (const std::optional<std::filesystem::path> &file :
         {std::optional(files / "empty.json"), std::optional(files / "gone.json"),
          std::optional(files / "pipe.json"), std::optional(files / "huge.json"),
          std::optional<std::filesystem::path>()}) {
        dialogs.file = file;
        importFile();
    }
    // Seven openings: the two imports above and the five here.
    EXPECT_EQ(dialogs.opened, 7);
    EXPECT_EQ(state().presets(), before);
    EXPECT_EQ(state().activePresetID(), activeBefore);
    // None of these failures raises an alert; the list and the active id stay as they were.
    EXPECT_TRUE(alerts.empty());
}

// Each choice maps to its stored value and back: default has none, "V1 on top" stores true, "V1 on
// bottom" stores false.
TEST(PresetOptions, StackOrderChoicesAndTheirStoredValues) {
    const struct {
        StackOrderChoice choice;
        std::optional<bool> stored;
        const char *title;
    } cases[] = {{StackOrderChoice::defaultOrder, std::nullopt, "Default"},
                 {StackOrderChoice::v1OnTop, true, "V1 on top"},
                 {StackOrderChoice::v1OnBottom, false, "V1 on bottom"}};
    for (const auto &[choice, stored, title] : cases) {
        EXPECT_EQ(choice.stored(), stored);
        EXPECT_EQ(StackOrderChoice::from(stored), choice);
        EXPECT_EQ(choice.title(), title);
    }
}

class PresetOptionsTest : public EditorTest {
protected:
    // The options read and write the active preset of the fixture's state.
    PresetOptions options{state()};
};

// A preset with no options set exports none of their keys, and each option reads as its default.
TEST_F(PresetOptionsTest, APresetWithoutOptionsReadsAsTheDefaults) {
    addUserPreset("Plain", {});
    const Json file = exportedActive();
    for (const char *key :
         {"visiblePictureAspectRatio", "showStackedLayers", "constrainToVisiblePicture",
          "stackedLayersV1OnTop", "hideOnGeneratorClips"}) {
        EXPECT_FALSE(file.contains(key)) << key;
    }
    EXPECT_EQ(options.visiblePictureAspectRatio(), std::nullopt);
    EXPECT_FALSE(options.constrainToVisiblePicture());
    EXPECT_FALSE(options.showStackedLayers());
    EXPECT_EQ(options.stackedLayerOrder(), StackOrderChoice::defaultOrder);
    EXPECT_FALSE(options.hideOnGeneratorClips());
}

// Each setter makes exactly one preset write; false values are stored in the file, while the
// default order and an empty ratio remove the key.
TEST_F(PresetOptionsTest, EachWriteIsOneAssignmentAndTheFileShowsWhatWasStored) {
    addUserPreset("Plain", {});
    const struct {
        const char *key;
        std::function<void()> edit;
        std::optional<Json> inFile; // absent: the key is left out
    } steps[] = {
        {"showStackedLayers", [&] { options.setShowStackedLayers(true); }, Json(true)},
        {"showStackedLayers", [&] { options.setShowStackedLayers(false); }, Json(false)},
        {"constrainToVisiblePicture", [&] { options.setConstrainToVisiblePicture(true); },
         Json(true)},
        {"constrainToVisiblePicture", [&] { options.setConstrainToVisiblePicture(false); },
         Json(false)},
        {"hideOnGeneratorClips", [&] { options.setHideOnGeneratorClips(true); }, Json(true)},
        {"stackedLayersV1OnTop", [&] { options.setStackedLayerOrder(StackOrderChoice::v1OnTop); },
         Json(true)},
        {"stackedLayersV1OnTop",
         [&] { options.setStackedLayerOrder(StackOrderChoice::v1OnBottom); }, Json(false)},
        {"stackedLayersV1OnTop",
         [&] { options.setStackedLayerOrder(StackOrderChoice::defaultOrder); }, std::nullopt},
        {"visiblePictureAspectRatio", [&] { options.setVisiblePictureAspectRatio(2.39); },
         Json(2.39)},
        {"visiblePictureAspectRatio", [&] { options.setVisiblePictureAspectRatio({}); },
         std::nullopt},
    };
    // Steps run in order on one preset, so each sees the state the steps before it left.
    for (const auto &[key, edit, inFile] : steps) {
        SCOPED_TRACE(key);
        const int writes = presetWrites;
        edit();
        EXPECT_EQ(presetWrites, writes + 1);
        const Json file = exportedActive();
        if (inFile) {
            EXPECT_EQ(file.value(key, Json()), *inFile);
        } else {
            EXPECT_FALSE(file.contains(key));
        }
    }
    // After the steps, stacked layers end off and generator clips hidden, as the last steps for
    // each left them.
    EXPECT_TRUE(options.showStackedLayers() == false && options.hideOnGeneratorClips());
}

// With no active preset the setters change no preset and the getters return the defaults.
TEST_F(PresetOptionsTest, WithoutAnActivePresetEditsAreDropped) {
    deactivate();
    const std::vector<DisplayConfig> before = state().presets();
    options.setShowStackedLayers(true);
    options.setStackedLayerOrder(StackOrderChoice::v1OnTop);
    options.setVisiblePictureAspectRatio(2.39);
    EXPECT_EQ(state().presets(), before);
    EXPECT_FALSE(options.showStackedLayers());
    EXPECT_EQ(options.stackedLayerOrder(), StackOrderChoice::defaultOrder);
    EXPECT_EQ(options.visiblePictureAspectRatio(), std::nullopt);
}

} // namespace
} // namespace tandrel::testing
