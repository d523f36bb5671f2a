/*
 * Drives ValidationView through the fixture's state, library and fake checks. The view is built
 * lazily, so each test decides whether a timeline is loaded before it exists. checks records each
 * file run and lets a test succeed or fail run n by its index. chosen is what the stub chooser
 * returns. Tests read the view back as its shown texts in reading order, its visible drop targets,
 * and its choose button.
 */
#include "host/views/validation/ValidationView.h"

#include "designkit/CorvaneDivider.h"
#include "designkit/CorvaneFocusRing.h"
#include "designkit/CorvaneSymbolView.h"
#include "host/views/validation/ValidationHandover.h"
#include "host/views/validation/ValidationTileContent.h"
#include "host/views/validation/tests/ViewFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>

namespace tandrel {
namespace {

using testing::shownTexts;
using Texts = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string title = "Validate Against FCPXML";
const std::string prompt = "Drop an exported .fcpxml / .fcpxmld here";
const std::string choose = "Choose FCPXML...";

class ValidationViewTest : public testing::ViewTest {
protected:
    // The stub chooser checks that it gets the view as its parent, counts each call and returns
    // chosen.
    ValidationView &view() {
        if (!view_) {
            view_ = std::make_unique<ValidationView>(state, checks.runFunction(),
                                                     [this](QWidget *parent) {
                                                         EXPECT_EQ(parent, view_.get());
                                                         ++chooserShown;
                                                         return chosen;
                                                     });
        }
        return *view_;
    }
    // Loading the library selects its timeline, so the view starts with an active timeline.
    ValidationView &viewWithTimeline() {
        library->loadInto(state);
        return view();
    }
    QWidget *dropZone() { return view().findChild<QWidget *>(QStringLiteral("dropZone")); }
    QAbstractButton *chooseButton() {
        return view().findChild<QAbstractButton *>(QStringLiteral("choose"));
    }
    // Whether a widget that shows with the view takes drops.
    std::vector<QString> dropTargets() {
        std::vector<QString> targets;
        for (QWidget *widget : view().findChildren<QWidget *>()) {
            // isVisibleTo the view rather than isVisible, so this works before the view is shown.
            if (widget->acceptDrops() && widget->isVisibleTo(&view())) {
                targets.push_back(widget->objectName());
            }
        }
        return targets;
    }

    int chooserShown = 0;
    std::unique_ptr<ValidationView> view_;
};

TEST_F(ValidationViewTest, ShowsTheNoticeAndTakesNoDropUntilATimelineIsSelected) {
    EXPECT_EQ(shownTexts(&view()),
              (Texts{title, "No timeline selected",
                     "Pick a library and timeline in the main window first, then export that "
                     "same timeline as FCPXML from Final Cut Pro and load it here."}));
    // With only the notice up nothing takes drops, the view itself included.
    EXPECT_TRUE(dropTargets().empty());
    EXPECT_FALSE(view().acceptDrops());

    library->loadInto(state);
    EXPECT_EQ(shownTexts(&view()), (Texts{title, "Comparing timeline: Main Edit", prompt, choose}));
    EXPECT_EQ(dropTargets(), std::vector<QString>{"dropZone"});

    // A selected timeline that no library names: the header has no second line.
    state.setActiveTimeline("gone");
    EXPECT_EQ(shownTexts(&view()), (Texts{title, prompt, choose}));
}

TEST_F(ValidationViewTest, ShowsEachStateOfACheckUnderTheDropZone) {
    viewWithTimeline().run("/exports/Main Edit.fcpxml");
    // While running, "Comparing…" shows under the drop zone and the choose button is disabled.
    EXPECT_EQ(shownTexts(&view()),
              (Texts{title, "Comparing timeline: Main Edit", prompt, choose, "Comparing\u2026"}));
    EXPECT_FALSE(chooseButton()->isEnabled());

    // Run 0 succeeds with an empty report: 0 of 0 compared, which still passes.
    checks.succeed(0);
    const Texts done = shownTexts(&view());
    ASSERT_GE(done.size(), 7u);
    EXPECT_EQ(Texts(done.begin() + 2, done.begin() + 7),
              (Texts{prompt, choose, "Main Edit.fcpxml", "PASS \u2014 resolver matches FCPXML",
                     "0/0 exact matches \u2014 0 field mismatches, 0 in FCPXML only, 0 in "
                     "resolver only"}));
    EXPECT_EQ(done.back(), "Every compared clip matched on timeline position, duration, and "
                           "name. No dropped or spurious entries.");
    EXPECT_TRUE(chooseButton()->isEnabled());

    // A failure after the report: the error line alone.
    view().run("/exports/cut.fcpxml");
    // Run 1 is the second check; its failure replaces the report views with the error line.
    checks.fail(1, "FCPXML file not found: /exports/cut.fcpxml");
    EXPECT_EQ(shownTexts(&view()),
              (Texts{title, "Comparing timeline: Main Edit", prompt, choose, "cut.fcpxml",
                     "FCPXML file not found: /exports/cut.fcpxml"}));
    const auto *error = view().findChild<QWidget *>(QStringLiteral("error"));
    EXPECT_EQ(error->findChild<corvane::CorvaneSymbolView *>()->symbol(),
              "exclamationmark.triangle.fill");
}

TEST_F(ValidationViewTest, ChecksThePendingExportOnOpeningAndOnEachChange) {
    viewWithTimeline();
    // Not yet on screen: left pending.
    state.setPendingXMLDropURL(fs::path("/drops/drop-1.fcpxml"));
    // Not yet on screen, so it is left pending and unchecked.
    EXPECT_EQ(checks.count(), 0u);

    // Showing the view takes the pending export and clears it from the state.
    view().show();
    EXPECT_EQ(checks.files, std::vector<fs::path>{"/drops/drop-1.fcpxml"});
    EXPECT_EQ(state.pendingXMLDropURL(), std::nullopt);

    state.setPendingXMLDropURL(fs::path("/drops/drop-2.fcpxml"));
    EXPECT_EQ(checks.files,
              (std::vector<fs::path>{"/drops/drop-1.fcpxml", "/drops/drop-2.fcpxml"}));
    EXPECT_EQ(state.pendingXMLDropURL(), std::nullopt);
    // Clearing the pending export fires the same signal, but nothing is pending, so the count
    // stays 2.
    state.setPendingXMLDropURL(std::nullopt);
    EXPECT_EQ(checks.count(), 2u);
    EXPECT_EQ(view().controller().loadedFileName(), "drop-2.fcpxml");
}

// Checked at once, an export without a timeline could only fail, behind the notice, and be
// spent: it waits for the timeline instead.
TEST_F(ValidationViewTest, KeepsAPendingExportUntilATimelineIsSelected) {
    view().show();
    state.setPendingXMLDropURL(fs::path("/drops/drop-1.fcpxml"));
    EXPECT_EQ(checks.count(), 0u);
    EXPECT_EQ(state.pendingXMLDropURL(), fs::path("/drops/drop-1.fcpxml"));
    // Three texts: the title and the notice's two lines.
    EXPECT_EQ(shownTexts(&view()).size(), 3u) << "the notice only";

    // Loading selects a timeline; that change takes the pending export at once.
    library->loadInto(state);
    EXPECT_EQ(checks.files, std::vector<fs::path>{"/drops/drop-1.fcpxml"});
    EXPECT_EQ(state.pendingXMLDropURL(), std::nullopt);
    checks.succeed(0);
    EXPECT_EQ(view().controller().loadedFileName(), "drop-1.fcpxml");
    EXPECT_EQ(view().controller().errorMessage(), std::nullopt);
}

TEST_F(ValidationViewTest, TakesFilesDroppedOnItsDropZone) {
    viewWithTimeline();
    const auto data = testing::dropOf({QUrl::fromLocalFile(QStringLiteral("/exports/a.fcpxml")),
                                       QUrl::fromLocalFile(QStringLiteral("/exports/b.xml")),
                                       QUrl::fromLocalFile(QStringLiteral("/exports/c.fcpxmld"))});
    EXPECT_TRUE(testing::dragAndDrop(dropZone(), *data));
    // b.xml is skipped: only .fcpxml files and .fcpxmld bundles are checked, in drop order.
    EXPECT_EQ(checks.files, (std::vector<fs::path>{"/exports/a.fcpxml", "/exports/c.fcpxmld"}));

    // A drag of text is not taken.
    QMimeData text;
    text.setText(QStringLiteral("/exports/a.fcpxml"));
    // A text drag is refused, so the drop reports false.
    EXPECT_FALSE(testing::dragAndDrop(dropZone(), text));
}

TEST_F(ValidationViewTest, ChecksTheFileChosenAndNothingWhenTheChooserIsCancelled) {
    viewWithTimeline();
    // chosen starts empty, so this click is a cancelled chooser.
    chooseButton()->click();
    EXPECT_EQ(chooserShown, 1);
    EXPECT_EQ(checks.count(), 0u);

    chosen = "/exports/Main Edit.fcpxmld";
    chooseButton()->click();
    EXPECT_EQ(checks.files, std::vector<fs::path>{"/exports/Main Edit.fcpxmld"});
    // Running: the button does nothing.
    chooseButton()->click();
    // The third click showed no chooser, because the button is disabled while running.
    EXPECT_EQ(chooserShown, 2);
}

// The "Validate" panel's expand button opens the window on the panel's check: its report, its
// failure, or, still running, a check of the same file; a panel without a file leaves the
// window as it is.
TEST_F(ValidationViewTest, ShowsTheCheckThePanelHandsOver) {
    library->loadInto(state);
    ValidationTileContent tile(state, checks.runFunction());
    // With no file yet, this handover offers nothing.
    tile.handOver();
    tile.run("/exports/Main Edit.fcpxml");
    checks.succeed(0);
    tile.handOver();

    view().show();
    // One check in all: the handed-over report is adopted, not run again.
    EXPECT_EQ(checks.count(), 1u) << "the report is shown, not checked again";
    EXPECT_EQ(view().controller().loadedFileName(), "Main Edit.fcpxml");
    ASSERT_NE(view().controller().report(), nullptr);
    EXPECT_EQ(view().controller().report()->sequenceName, "Main Edit");
    const Texts shown = shownTexts(&view());
    ASSERT_GE(shown.size(), 6u);
    EXPECT_EQ(Texts(shown.begin() + 4, shown.begin() + 6),
              (Texts{"Main Edit.fcpxml", "PASS \u2014 resolver matches FCPXML"}));
    EXPECT_NE(view().findChild<QWidget *>(QStringLiteral("reportDetails")), nullptr);
    // Taken once: a window opened later starts empty.
    EXPECT_EQ(ValidationHandover::of(state).take(), std::nullopt);

    // Open already, it takes the next one at once.
    tile.run("/exports/gone.fcpxml");
    checks.fail(1, "FCPXML file not found: /exports/gone.fcpxml");
    // Already shown, the view takes this handover at once through the offered signal.
    tile.handOver();
    EXPECT_EQ(shownTexts(&view()),
              (Texts{title, "Comparing timeline: Main Edit", prompt, choose, "gone.fcpxml",
                     "FCPXML file not found: /exports/gone.fcpxml"}));

    tile.run("/exports/Main Edit 2.fcpxml");
    tile.handOver();
    EXPECT_EQ(checks.files.back(), fs::path("/exports/Main Edit 2.fcpxml"));
    // Runs 0 to 2 are the panel's; run 3 is the view's own check of the handed-over running file.
    ASSERT_EQ(checks.count(), 4u);
    EXPECT_TRUE(view().controller().isRunning());
    checks.fail(3, "not parsable");
    EXPECT_EQ(view().controller().errorMessage(), "not parsable");
    EXPECT_TRUE(tile.controller().isRunning()) << "each view follows its own check";

    // A panel with no file hands over nothing, so the view keeps its failure.
    ValidationTileContent(state, checks.runFunction()).handOver();
    EXPECT_EQ(view().controller().errorMessage(), "not parsable");
}

TEST_F(ValidationViewTest, OpensAtItsIdealSizeAndGoesNoSmallerThanItsMinimum) {
    EXPECT_EQ(view().minimumSize(), QSize(520, 460));
    EXPECT_EQ(view().sizeHint(), QSize(720, 680));
}

TEST_F(ValidationViewTest, DrawsTheHeaderDividerFromEdgeToEdge) {
    view().resize(ValidationView::idealContentSize);
    view().show();
    auto *divider = view().findChild<corvane::CorvaneDivider *>();
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->width(), view().width());
    // The first, middle and last pixels of the line's top row must be the same colour, so it spans
    // the whole width.
    const QImage line = divider->grab().toImage();
    const QRgb middle = line.pixel(line.width() / 2, 0);
    EXPECT_EQ(line.pixel(0, 0), middle);
    EXPECT_EQ(line.pixel(line.width() - 1, 0), middle);
}

} // namespace
} // namespace tandrel

namespace tandrel {
namespace {

// The window from the keyboard: Tab reaches "Choose FCPXML...", its one control, and shows its
// ring there, also when the keyboard was on it already.
TEST_F(ValidationViewTest, TabReachesTheChooserAndShowsItsRing) {
    ValidationView &window = viewWithTimeline();
    window.resize(720, 680);
    window.show();
    // An active window is needed for keyboard focus; it is cleared at the end so later tests start
    // without one.
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    QTest::keyClick(&window, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), chooseButton());
    EXPECT_TRUE(corvane::CorvaneFocusRing::isShownAround(chooseButton()));
    QApplication::setActiveWindow(nullptr);
}

} // namespace
} // namespace tandrel
