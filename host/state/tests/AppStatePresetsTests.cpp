// The preset store, the built-in presets, and preset files, on stand-ins.

#include "host/state/tests/StateFixture.h"

#include "core/snapshot/SnapshotTexts.h"
#include "core/support/AsciiText.h"
#include "core/support/JsonText.h"
#include "core/support/JsonValue.h"
#include "core/tests/HostileTexts.h"

#include <cmath>

namespace tandrel {
namespace {

using Names = std::vector<std::string>;

// Name order a start gives when nothing is stored; the tests compare whole name lists against it,
// so both order and count matter.
const Names builtInNames{"Netflix QC Layout", "Conform", "Colorist"};

// Reduces presets to their names in list order, so a case checks order and repeats without
// comparing ids or elements.
Names namesOf(const std::vector<DisplayConfig> &presets) {
    Names names;
    for (const DisplayConfig &preset : presets) {
        names.push_back(preset.name);
    }
    return names;
}

// Only the name is set, so a case can pose a user preset whose name does or does not match a
// built-in.
DisplayConfig userPreset(std::string name) {
    DisplayConfig preset;
    preset.name = std::move(name);
    return preset;
}

// The same JSON path the host stores lists through, so bytes written here read back as a previous
// run's list.
std::string encoded(const std::vector<DisplayConfig> &presets) {
    return encodeJsonText(encodeJsonValue(presets));
}

class AppStatePresets : public testing::StateTest {
protected:
    // Called before started(), so the start finds these bytes under presetsKey as if an earlier
    // run had left them.
    void storePresets(const std::vector<DisplayConfig> &presets) {
        defaults->setValue(AppState::presetsKey, QByteArray::fromStdString(encoded(presets)));
    }
    // Parses whatever is under presetsKey now, letting a test compare what was written with what
    // the state holds.
    std::vector<DisplayConfig> storedPresets() const {
        return decodeJsonValue<std::vector<DisplayConfig>>(
            parseJsonText(defaults->data(AppState::presetsKey).value().toStdString()));
    }
    // A fresh run on fresh user defaults.
    void restart() {
        // A new store is needed as well as a new state, or one case's stored list and active id
        // would be read by the next case's start.
        defaults = std::make_shared<testing::WriteCountingStore>();
        state_.reset();
    }
};

TEST_F(AppStatePresets, AtFirstLaunchTheBuiltInPresetsAreStoredAndTheFirstIsActive) {
    started();
    EXPECT_EQ(namesOf(state().presets()), builtInNames);
    EXPECT_EQ(state().activePresetID(), state().presets()[0].id);
    EXPECT_EQ(storedPresets(), state().presets());
    EXPECT_FALSE(defaults->value(AppState::unreadablePresetsKey).isValid());

    // The next run keeps what is stored, ids and choice included.
    state().setActivePresetID(state().presets()[2].id);
    // The next run reads the same defaults, so index 2 shows the third preset's id was stored as
    // the choice.
    const std::unique_ptr<AppState> next = nextRun();
    EXPECT_EQ(next->presets(), state().presets());
    EXPECT_EQ(next->activePresetIndex(), 2u);
}

TEST_F(AppStatePresets, StoredPresetsComeFirstAndOnlyBuiltInNamesTheyLackAreAdded) {
    // Shares the first built-in's name but lacks its last element, so the fourth case can show a
    // stored built-in is kept as stored rather than replaced by the table.
    DisplayConfig editedQC = BundledPresets::table()[0];
    editedQC.elements.pop_back();
    struct Case {
        const char *what;
        std::vector<DisplayConfig> stored;
        Names names;
    };
    const Case cases[] = {
        {"nothing stored but an empty list", {}, builtInNames},
        {"a user preset named Conform",
         {userPreset("Conform")},
         {"Conform", "Netflix QC Layout", "Colorist"}},
        {"names compared exactly",
         {userPreset("conform")},
         {"conform", "Netflix QC Layout", "Conform", "Colorist"}},
        {"a stored built-in kept as stored, a deleted one back",
         {editedQC, BundledPresets::table()[1]},
         builtInNames},
    };
    for (const Case &c : cases) {
        restart();
        storePresets(c.stored);
        started();
        EXPECT_EQ(namesOf(state().presets()), c.names) << c.what;
        // Stored presets keep their ids and contents.
        for (size_t i = 0; i < c.stored.size(); ++i) {
            EXPECT_EQ(state().presets()[i], c.stored[i]) << c.what;
        }
        // The merged list, stored presets first, then the built-ins they lack, is written back in
        // that order.
        EXPECT_EQ(storedPresets(), state().presets()) << c.what;
    }
    // The deleted "Colorist" came back (with the id this run gave the table).
    EXPECT_EQ(state().presets()[2], BundledPresets::table()[2]);
}

// A start that keeps the stored list as it was does not write it again (encoding a crowded
// preset would cost its start as much as reading it); one that adds a built-in to it does.
TEST_F(AppStatePresets, AStartWritesTheListOnlyWhenItAddsToIt) {
    const std::vector<DisplayConfig> &table = BundledPresets::table();
    // A leading space and trailing newline make these bytes unlike any fresh encoding, so their
    // surviving unchanged shows the start did not rewrite them.
    const QByteArray spaced = QByteArray::fromStdString(" " + encoded(table) + "\n");
    defaults->setValue(AppState::presetsKey, spaced);
    started();
    EXPECT_EQ(state().presets(), table);
    EXPECT_EQ(defaults->data(AppState::presetsKey), spaced);

    restart();
    // Colorist is missing, so the start adds it and must write the longer list.
    const QByteArray lacking =
        QByteArray::fromStdString(" " + encoded({table[0], table[1]}) + "\n");
    defaults->setValue(AppState::presetsKey, lacking);
    started();
    EXPECT_EQ(namesOf(state().presets()), builtInNames);
    EXPECT_EQ(storedPresets(), state().presets());
}

TEST_F(AppStatePresets, TheStoredActivePresetIsTakenOnlyWhenItNamesAPreset) {
    const std::vector<DisplayConfig> &table = BundledPresets::table();
    // Cases: an id in its stored case or lowercased picks Conform (index 1); an unknown id, a
    // preset name or nothing falls back to index 0.
    const std::string conform = table[1].id.uuidString();
    const std::string lower = asciiLowercased(conform);
    struct Case {
        std::optional<QString> stored;
        size_t active;
    };
    const Case cases[] = {
        {std::nullopt, 0},
        {QString::fromStdString(conform), 1},
        {QString::fromStdString(lower), 1},
        {QString::fromStdString(Uuid::random().uuidString()), 0},
        {"Conform", 0},
    };
    for (const Case &c : cases) {
        restart();
        storePresets(table);
        if (c.stored) {
            defaults->setValue(AppState::activePresetIDKey, *c.stored);
        }
        started();
        EXPECT_EQ(state().activePresetIndex(), c.active)
            << c.stored.value_or("(none)").toStdString();
    }
}

TEST_F(AppStatePresets, UnreadableStoredPresetsAreKeptAsideBeforeTheBuiltInsReplaceThem) {
    // The user's presets, one of whose elements shows a field of a newer host.
    Json newer =
        encodeJsonValue(std::vector<DisplayConfig>{userPreset("Mine"), userPreset("Ours")});
    // A field value this host cannot decode makes the whole stored list unreadable, not just that
    // element.
    newer[1]["elements"][0]["field"] = "heartRate";
    // Three unreadable forms: JSON from a newer host, text that is not JSON, and a string where
    // bytes are stored.
    const QVariant cases[] = {
        QByteArray::fromStdString(encodeJsonText(newer)),
        QByteArray("{ not json"),
        QString("a value of another kind"),
    };
    for (const QVariant &stored : cases) {
        restart();
        defaults->setValue(AppState::presetsKey, stored);
        started();
        EXPECT_EQ(namesOf(state().presets()), builtInNames);
        EXPECT_EQ(storedPresets(), state().presets());
        // The stored value is kept unchanged under its own key before the built-ins overwrite
        // presetsKey.
        EXPECT_EQ(defaults->value(AppState::unreadablePresetsKey), stored);
    }
}

// A file named after a built-in takes that built-in's place in the list; one with a new name is
// added after the built-ins.
TEST_F(AppStatePresets, ResourcePresetFilesOverlayTheBuiltInsAtStart) {
    DisplayConfig colorist = userPreset("Colorist");
    DisplayConfig dailies = userPreset("Dailies");
    testing::writeFile(presetFiles / "Colorist.json", encodeJsonText(encodeJsonValue(colorist)));
    testing::writeFile(presetFiles / "Dailies.json", encodeJsonText(encodeJsonValue(dailies)));
    started();
    EXPECT_EQ(namesOf(state().presets()),
              (Names{"Netflix QC Layout", "Conform", "Colorist", "Dailies"}));
    // The file's preset was not built-in; being loaded from resources makes it one, so the flag is
    // set before comparing.
    colorist.isBuiltIn = true;
    EXPECT_EQ(state().presets()[2], colorist);
    EXPECT_TRUE(state().presets()[3].isBuiltIn);
    EXPECT_EQ(namesOf(state().factoryPresets()), namesOf(state().presets()));
}

TEST_F(AppStatePresets, AnImportedPresetIsANewUserPresetMadeActiveAndBadBytesChangeNothing) {
    started();
    int presetChanges = 0;
    int activeChanges = 0;
    QObject::connect(&state(), &AppState::presetsChanged, [&] { ++presetChanges; });
    QObject::connect(&state(), &AppState::activePresetIDChanged, [&] { ++activeChanges; });
    const DisplayConfig conform = state().presets()[1];
    // Exporting Conform gives a file whose name is already taken, for the first two cases.
    const std::string conformFile = *AppState::exportPresetData(conform);
    DisplayConfig lowerCase = userPreset("conform");
    // Checked later at index 5 to show fields other than the name come across.
    lowerCase.visiblePictureAspectRatio = 2.39;
    // Removing the key, not emptying the list, is what the import refuses.
    Json noElements = encodeJsonValue(userPreset("Bare"));
    noElements.erase("elements");

    struct Case {
        const char *what;
        std::string file;
        std::optional<std::string> importedName; // nothing: refused
    };
    // Cases run in turn on one state, so the list grows: QC, Conform, Colorist, then Conform
    // (Imported) twice and conform at indexes 3 to 5.
    const Case cases[] = {
        {"a name taken", conformFile, "Conform (Imported)"},
        {"the same file again: one suffix only", conformFile, "Conform (Imported)"},
        {"names compared exactly", *AppState::exportPresetData(lowerCase), "conform"},
        {"empty bytes", "", std::nullopt},
        {"not a preset", "[]", std::nullopt},
        {"a preset without elements", encodeJsonText(noElements), std::nullopt},
    };
    for (const Case &c : cases) {
        const std::vector<DisplayConfig> before = state().presets();
        const Uuid activeBefore = state().activePresetID();
        // Reset per case so each import must raise exactly one signal of each kind, or none when
        // refused.
        presetChanges = activeChanges = 0;
        const bool imported = state().importPreset(c.file);
        EXPECT_EQ(imported, c.importedName.has_value()) << c.what;
        if (!c.importedName) {
            EXPECT_EQ(state().presets(), before) << c.what;
            EXPECT_EQ(state().activePresetID(), activeBefore) << c.what;
            EXPECT_EQ(presetChanges + activeChanges, 0) << c.what;
            continue;
        }
        ASSERT_EQ(state().presets().size(), before.size() + 1) << c.what;
        const DisplayConfig &added = state().presets().back();
        EXPECT_EQ(added.name, *c.importedName) << c.what;
        EXPECT_FALSE(added.isBuiltIn) << c.what;
        EXPECT_EQ(state().activePresetID(), added.id) << c.what;
        for (const DisplayConfig &other : before) {
            EXPECT_NE(added.id, other.id) << c.what;
        }
        EXPECT_EQ(presetChanges, 1) << c.what;
        EXPECT_EQ(activeChanges, 1) << c.what;
    }
    // Everything but id, name and built-in flag came across.
    DisplayConfig imported = state().presets()[3];
    // Id, name and built-in flag are set back to Conform's, so any other difference left fails the
    // comparison.
    imported.id = conform.id;
    imported.name = conform.name;
    imported.isBuiltIn = true;
    EXPECT_EQ(imported, conform);
    EXPECT_EQ(state().presets()[5].visiblePictureAspectRatio, 2.39);
    EXPECT_EQ(storedPresets(), state().presets());
}

// A preset file and a copied element come from anywhere: each of their texts is kept as the
// snapshot keeps it for the plug-in, which draws no more of it, so that no view of the layout
// editor (its fields, chips and preview) is handed a name of megabytes or a character of
// thousands of marks.
TEST_F(AppStatePresets, AnImportedPresetAndAPastedElementKeepTheirTextsAsThePlugInDrawsThem) {
    started();
    for (const auto &hostile : testing::hostileTexts()) {
        DisplayConfig preset = state().presets()[1];
        preset.name = hostile.text;
        preset.elements.at(0).label = hostile.text;
        preset.elements.at(0).secondaryLabel = hostile.text;
        ASSERT_TRUE(state().importPreset(encodeJsonText(encodeJsonValue(preset)))) << hostile.what;
        const DisplayConfig &added = state().presets().back();
        // What the snapshot would hold of this text; the import must cut the preset's texts down
        // to the same.
        const std::string kept = SnapshotTexts::held(hostile.text);
        // (The marks' two names are kept alike: the later takes the suffix of a name taken.)
        EXPECT_TRUE(added.name.starts_with(kept)) << hostile.what;
        // Bounds the name even with the suffix a taken name adds.
        EXPECT_LT(added.name.size(), 40'000u) << hostile.what;
        EXPECT_EQ(added.elements.at(0).label, kept) << hostile.what;
        EXPECT_EQ(added.elements.at(0).secondaryLabel, kept) << hostile.what;

        // A second element, carrying the hostile label, goes through the pasteboard path; it is
        // checked at the end of the last preset, which the import just made active.
        BurnInElement element = preset.elements.at(1);
        element.label = hostile.text;
        pasteboard->setData(encodeJsonText(encodeJsonValue(element)),
                            AppState::elementPasteboardType);
        ASSERT_TRUE(state().pasteElementFromPasteboard()) << hostile.what;
        EXPECT_EQ(state().presets().back().elements.back().label, kept) << hostile.what;
    }
}

TEST_F(AppStatePresets, AnExportedPresetIsPrettyJsonWithSortedKeysThatReadsBackEqual) {
    started();
    const DisplayConfig preset = state().presets()[0];
    const std::optional<std::string> file = AppState::exportPresetData(preset);
    ASSERT_TRUE(file);
    // Built-in presets are written as they are.
    EXPECT_EQ(decodeJsonValue<DisplayConfig>(parseJsonText(*file)), preset);
    // Two-space indentation with each key on its own line is what marks the output as pretty.
    EXPECT_NE(file->find("\n  \"elements\": ["), std::string::npos) << *file;

    // Keys in order at every level, as written.
    const Json written = parseJsonText(*file);
    const auto keys = [](const Json &object) {
        std::vector<std::string> names;
        for (const auto &[key, value] : object.items()) {
            names.push_back(key);
        }
        return names;
    };
    const auto expectSorted = [&](const Json &object) {
        std::vector<std::string> names = keys(object);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        // More than three keys at each level, so sortedness is not met trivially by a tiny object.
        EXPECT_GT(names.size(), 3u);
    };
    expectSorted(written);
    for (const Json &element : written["elements"]) {
        expectSorted(element);
    }

    DisplayConfig broken = preset;
    // JSON has no form for NaN, so a preset holding one exports nothing rather than a file that
    // cannot be read back.
    broken.elements[0].posX = std::nan("");
    EXPECT_EQ(AppState::exportPresetData(broken), std::nullopt);
}

} // namespace
} // namespace tandrel
