// The editor panel inside the editor's own process, the sequence named by an attacker: its
// event loop keeps answering, it shows the name on one bounded line, and it writes no suite of
// megabytes for the host.
#include "core/support/UnicodeText.h"
#include "core/tests/HostileTexts.h"
#include "designkit/CorvaneElidingComboBox.h"
#include "extension/tests/PanelFixture.h"
#include "testing/EventLoopWatch.h"

#include <QTimer>

#include <algorithm>

namespace tandrel {
namespace {

using namespace std::chrono_literals;

// As the host's test holds its loop: 100 ms, twice that in the main thread's own time.
constexpr auto answerWithin = 2 * 100ms;
constexpr auto gapWithin = 2s;

using EditorPanelNames = testing::PanelTest;

TEST_F(EditorPanelNames, AHostileSequenceNameNeitherStallsThePanelNorFillsTheSuite) {
    const auto panel = openPanel();
    panel->show();
    testing::EventLoopWatch watch;
    for (const auto &hostile : testing::hostileTexts()) {
        // The editor's own sequence and its name, made by the editor before it tells the panel.
        auto sequence = std::make_shared<platform::SimulatedSequence>(
            hostile.text, timecode::MediaTime(1, 25),
            platform::FCPXSequenceTimecodeFormat::nonDropFrame);
        // The editor at work: the sequence opened, its length changed, the playhead moved. A
        // loaded machine now and then charges a few hundred milliseconds of its own (memory
        // reclaimed, pages faulted) to whichever thread it stops; work of ours on the name
        // costs the same each time, so a case over the bound is held to it once more.
        testing::EventLoopWatch::Duration work = testing::EventLoopWatch::Duration::max();
        for (int attempt = 0; attempt < 2 && work >= answerWithin; ++attempt) {
            if (attempt > 0) {
                // Opened again, from no sequence.
                timeline().setActiveSequence(nullptr);
                watch.runFor(20ms);
            }
            watch.reset();
            QTimer::singleShot(0, panel.get(),
                               [this, sequence] { timeline().setActiveSequence(sequence); });
            QTimer::singleShot(50, panel.get(), [this] { timeline().changeSequenceTimeRange(); });
            for (int frame = 0; frame < 10; ++frame) {
                QTimer::singleShot(60 + 10 * frame, panel.get(), [this, frame] {
                    timeline().setPlayheadTime(timecode::MediaTime(90000 + frame, 25));
                });
            }
            watch.runFor(300ms);
            work = std::min(work, watch.longestWork());
            EXPECT_LT(watch.longestGap(), gapWithin) << hostile.what;
        }
        EXPECT_LT(work, answerWithin) << hostile.what;

        const std::string shown = panel->sequenceLabel()->text().toStdString();
        EXPECT_EQ(withStrayControlsShown(shown), shown) << hostile.what;
        EXPECT_LE(graphemeCount(shown), shownNameCharacters + 2) << hostile.what;
        const std::optional<QByteArray> stored = suite()->data(ExtensionBridge::activeSelectionKey);
        ASSERT_TRUE(stored) << hostile.what;
        EXPECT_LT(stored->size(), 100'000) << hostile.what;
        // What the host reads is the name as the bridge keeps it.
        const auto selection = ExtensionBridge::readActiveSelection();
        ASSERT_TRUE(selection && selection->sequenceName) << hostile.what;
        EXPECT_EQ(*selection->sequenceName, ExtensionBridge::keptName(hostile.text))
            << hostile.what;
    }
}

// A shared folder the panel refuses is named where the drop's outcome shows: its path, which
// the user's environment gives, on one bounded line with its controls shown.
TEST_F(EditorPanelNames, ARefusedSharedFolderIsNamedOnOneLineWithItsControlsShown) {
    const std::filesystem::path home = data / "home\x1B[31m\nFORGED";
    const std::filesystem::path group = home / ExtensionBridge::suiteName;
    std::filesystem::create_directories(group);
    std::filesystem::permissions(group, std::filesystem::perms::all);
    testing::ScopedEnvironmentVariable shared("XDG_DATA_HOME", home.string());
    const auto panel = openPanel();
    const std::string shown = panel->dropStatusLabel()->text().toStdString();
    EXPECT_TRUE(shown.starts_with("Couldn't reach the shared container: ")) << shown;
    EXPECT_NE(shown.find("home\\u{1B}[31m\\u{0A}FORGED/"), std::string::npos) << shown;
    EXPECT_FALSE(testing::holdsControls(shown)) << shown;
}

} // namespace
} // namespace tandrel
