/*
 * Tests how the role picker reads a role source and how its view turns clicks into the role
 * element's filter. readRoleGroups reads the top-level roles once, then each one's sub-roles. The
 * view is built over a preset holding one role element and updates through the main queue, so
 * tests run it after building and after changes. Rows tick top-level roles and sub-roles
 * separately, groups keep their open state across rebuilds, and a display-mode box sets the
 * element's mode and help line. One test holds the query layer's lock on another thread to show
 * that a rebuild does not wait for it.
 */
#include "host/views/common/tests/ViewTestSupport.h"

#include "core/database/LibraryScanner.h"
#include "core/tests/LibraryFixture.h"
#include "host/query/QueryResolver.h"
#include "host/views/layout/ElementOptions.h"
#include "host/views/layout/RolePickerModel.h"
#include "host/views/layout/RolePickerView.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace tandrel::testing {
namespace {

// Dialogue has two sub-roles and Effects none, so only one group can be expanded.
const std::vector<RoleGroup> groups{
    {{"DIA", "Dialogue"}, {{"DIA-1", "Dialogue-1"}, {"DIA-2", "Dialogue-2"}}},
    {{"FX", "Effects"}, {}},
};

// A table that counts its reads.
class CountingRoles final : public RoleSource {
public:
    // reads is mutable so the const reads can count themselves.
    std::vector<RoleInfo> topLevelRoles() const override {
        ++reads;
        return table.topLevelRoles();
    }
    std::vector<RoleInfo> subRoles(const std::string &ofTopLevel) const override {
        ++reads;
        return table.subRoles(ofTopLevel);
    }
    RoleTable table{groups};
    mutable int reads = 0;
};

TEST(RolePickerModel, ReadsEachTopLevelRoleWithItsSubRoles) {
    const CountingRoles roles;
    EXPECT_EQ(readRoleGroups(roles), groups);
    // One read of the top-level roles plus one sub-role read for each of the two gives 3.
    EXPECT_EQ(roles.reads, 3);
    EXPECT_TRUE(readRoleGroups(RoleTable({})).empty());
}

class RolePickerRows : public ElementTest {
protected:
    // Replaces the preset with a single role element and keeps the view in view_ so the returned
    // reference stays valid; running the main queue lets the first build happen.
    RolePickerView &picker(std::vector<RoleGroup> table = groups) {
        BurnInElement role(MetadataField::roleText);
        usePreset({role});
        view_ = std::make_unique<RolePickerView>(state(), role.id,
                                                 std::make_shared<RoleTable>(std::move(table)));
        view_->resize(320, 400);
        view_->show();
        platform::MainQueue::runPending();
        return *view_;
    }
    std::unique_ptr<RolePickerView> view_;
};

TEST_F(RolePickerRows, TopLevelRolesAndSubRolesAreTickedApart) {
    RolePickerView &view = picker();
    EXPECT_EQ(view.heading()->text(),
              QStringLiteral("Roles (select any that should trigger this element)"));
    // With no role selected, the warning shows.
    EXPECT_FALSE(view.warning()->isHidden());
    EXPECT_EQ(view.warning()->text(),
              QStringLiteral("None selected yet — this element won't show anything until you "
                             "pick one below."));

    view.row("DIA")->click();
    EXPECT_EQ(element(0).roleFilterUIDs, std::set<std::string>{"DIA"});
    EXPECT_TRUE(view.warning()->isHidden());
    EXPECT_TRUE(view.row("DIA")->isTicked());
    EXPECT_FALSE(view.row("DIA-1")->isTicked());

    view.row("DIA-2")->click();
    // Ticking DIA-2 and then unticking DIA leaves only DIA-2: parent and sub-role are separate
    // entries.
    view.row("DIA")->click();
    EXPECT_EQ(element(0).roleFilterUIDs, std::set<std::string>{"DIA-2"});
    view.row("DIA-2")->click();
    EXPECT_TRUE(element(0).roleFilterUIDs.empty());
    EXPECT_FALSE(view.warning()->isHidden());
    // Four clicks, four preset writes.
    EXPECT_EQ(presetWrites, 4);
}

TEST_F(RolePickerRows, TheWholeRowTakesTheClick) {
    RolePickerView &view = picker();
    RoleRow *effects = view.row("FX");
    // The row is wide, so a click near its right edge lands far from the tick box.
    ASSERT_GT(effects->width(), 200);
    QTest::mouseClick(effects, Qt::LeftButton, {},
                      QPoint(effects->width() - 4, effects->height() / 2));
    platform::MainQueue::runPending();
    EXPECT_EQ(element(0).roleFilterUIDs, std::set<std::string>{"FX"});
    EXPECT_TRUE(view.row("FX")->isTicked());
}

TEST_F(RolePickerRows, GroupsStartCollapsedAndKeepTheirStateAcrossRebuilds) {
    RolePickerView &view = picker();
    ASSERT_NE(view.disclosure("DIA"), nullptr);
    // Only a group with sub-roles gets a disclosure control.
    EXPECT_EQ(view.disclosure("FX"), nullptr);
    EXPECT_FALSE(view.isExpanded("DIA"));
    EXPECT_FALSE(view.row("DIA-1")->isVisibleTo(&view));
    view.disclosure("DIA")->click();
    EXPECT_TRUE(view.row("DIA-1")->isVisibleTo(&view));
    // Opening a group is view state only: no preset write.
    EXPECT_EQ(presetWrites, 0);

    // A change of the element builds the list again; the group stays open.
    view.row("FX")->click();
    platform::MainQueue::runPending();
    EXPECT_TRUE(view.isExpanded("DIA"));
    EXPECT_TRUE(view.row("DIA-1")->isVisibleTo(&view));
}

// setCurrentIndex does not emit activated, which fires only on a user's choice, so the test emits
// it itself after each change of index.
TEST_F(RolePickerRows, DisplayModeAndItsHelpLine) {
    RolePickerView &view = picker();
    QComboBox *mode = view.displayMode();
    ASSERT_EQ(mode->count(), 3);
    EXPECT_EQ(mode->accessibleName(), QStringLiteral("Show"));
    EXPECT_EQ(mode->itemText(0), QStringLiteral("Custom Text"));
    EXPECT_EQ(mode->itemText(1), QStringLiteral("Media Filename"));
    EXPECT_EQ(mode->itemText(2), QStringLiteral("Role Name"));
    EXPECT_EQ(view.help()->text(),
              QString::fromUtf8(ElementOptions::roleHelp(RoleDisplayMode::custom).data()));
    mode->setCurrentIndex(2);
    emit mode->activated(2);
    EXPECT_EQ(element(0).roleDisplayMode, RoleDisplayMode::roleName);
    EXPECT_EQ(view.help()->text(),
              QStringLiteral("Shows the role's own name (e.g. \"Music\", \"Brennisk\")."));
    mode->setCurrentIndex(0);
    emit mode->activated(0);
    EXPECT_EQ(view.help()->text(),
              QStringLiteral("The Label above is shown while a clip with any selected role is "
                             "active."));
}

TEST_F(RolePickerRows, WithoutRolesOnlyTheHintShows) {
    RolePickerView &view = picker({});
    // An empty table shows the hint while the mode box and help line stay visible.
    EXPECT_TRUE(view.noRoles()->isVisibleTo(&view));
    EXPECT_EQ(view.noRoles()->text(),
              QStringLiteral("No roles found — pick a library/timeline first."));
    EXPECT_TRUE(view.displayMode()->isVisibleTo(&view));
    EXPECT_TRUE(view.help()->isVisibleTo(&view));
}

using RolePickerLibraries = ElementTest;

// The picker lists the roles the last reading of the libraries found, and never waits for the
// reading under way: a reload of a large library holds the query layer for seconds.
TEST_F(RolePickerLibraries, ListsTheRolesOfTheLastReadingWithoutWaitingForTheNext) {
    ScratchFolder folder;
    const std::filesystem::path library =
        sample::SampleLibraryWriter::write(sample::standardSampleLibrary(), folder.path());
    // The scanner's result for this library is filled in beforehand, so adding the library reads
    // it.
    scanner.results[library] = LibraryScanner::scan(library);
    BurnInElement role(MetadataField::roleText);
    usePreset({role});
    RolePickerView view(state(), role.id, std::make_shared<StateRoles>(state()));
    platform::MainQueue::runPending();
    EXPECT_TRUE(view.noRoles()->isVisibleTo(&view));

    state().addLibrary(library);
    platform::MainQueue::runPending();
    // The sample library yields four top-level roles, the first Dialogue with two sub-roles.
    ASSERT_EQ(state().libraryRoles().size(), 4U);
    EXPECT_EQ(state().libraryRoles()[0].role.name, "Dialogue");
    EXPECT_EQ(state().libraryRoles()[0].subRoles.size(), 2U);
    const int builds = view.builds();

    // A reading under way on another thread.
    std::promise<void> holding;
    std::promise<void> done;
    // Holds the query layer's lock until told to stop, or for at most 5 seconds.
    std::thread reading([&] {
        const std::lock_guard held(state().queryResolver().lock());
        holding.set_value();
        done.get_future().wait_for(std::chrono::seconds(5));
    });
    // Waits until the lock is really held before timing the rebuild.
    holding.get_future().wait();
    const auto started = std::chrono::steady_clock::now();
    // A change of the presets makes the view build its list again.
    emit state().presetsChanged();
    platform::MainQueue::runPending();
    const auto took = std::chrono::steady_clock::now() - started;
    done.set_value();
    reading.join();

    // The rebuild finishes well under a second while the lock is held, so it does not wait for the
    // reading.
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(view.builds(), builds + 1);
    EXPECT_FALSE(view.noRoles()->isVisibleTo(&view));
    // Each role from the earlier reading has a row.
    for (const char *uid : {sample::roles::dialogue, sample::roles::dialogueBoom,
                            sample::roles::music, sample::roles::video}) {
        EXPECT_NE(view.row(uid), nullptr) << uid;
    }
}

} // namespace
} // namespace tandrel::testing
