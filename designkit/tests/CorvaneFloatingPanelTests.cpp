/*
 * Checks the floating panel kit: the header's button sets, a panel's paddings, the column's side
 * padding, how it shares its height, PanelColumnGeometry's least, and the column's slide and
 * per-panel fade animations, ending with the toggle button's tooltip. Geometry checks map children
 * into the panel or column with inPanel, so intermediate widgets do not matter. The animated tests
 * replace the kit's clock with a ManualClock for their scope, so every animation and delay moves
 * only when the test calls clock.advance, and the checks land on exact points in time. Layouts are
 * activated by hand after each step, because geometry otherwise waits for posted events.
 */
#include "designkit/Color.h"
#include "designkit/CorvaneClock.h"
#include "designkit/CorvaneFloatingPanel.h"
#include "designkit/CorvaneFloatingPanelColumn.h"
#include "designkit/CorvaneGlassSection.h"
#include "designkit/CorvanePanelToggleButton.h"
#include "designkit/CorvaneSectionHeader.h"
#include "designkit/CorvaneSymbolButton.h"
#include "designkit/CorvaneSymbolView.h"
#include "designkit/CorvaneTooltip.h"
#include "designkit/FloatingPanelHeader.h"
#include "designkit/Palette.h"
#include "designkit/PanelColumnGeometry.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

using Role = PanelHeaderButton::Role;

// Drops symbols and labels so the case table compares only which buttons exist and their order.
std::vector<Role> roles(const std::vector<PanelHeaderButton> &buttons) {
    std::vector<Role> result;
    for (const auto &button : buttons) {
        result.push_back(button.role);
    }
    return result;
}

// QRect bottom and right are inclusive, which is why callers add 1 before adding a gap.
QRect inPanel(const QWidget &panel, const QWidget *child) {
    return QRect(child->mapTo(&panel, QPoint(0, 0)), child->size());
}

// Shown before activation so the layout sets real geometry now; without activate() the sizes would
// still be pending in posted events when the checks run.
void layOut(QWidget &widget, QSize size) {
    widget.resize(size);
    widget.show();
    widget.layout()->activate();
}

} // namespace

// Every combination of the two actions; when both are given, expand always comes before close.
TEST(CorvaneFloatingPanelHeader, ButtonsForEachCombinationOfActions) {
    struct Case {
        bool expand;
        bool close;
        std::vector<Role> roles;
    };
    const std::vector<Case> cases = {
        {false, false, {}},
        {true, false, {Role::expand}},
        {false, true, {Role::close}},
        {true, true, {Role::expand, Role::close}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "expand " << c.expand << ", close " << c.close);
        EXPECT_EQ(roles(FloatingPanelHeader::buttons(c.expand, c.close)), c.roles);
    }
    // Full equality also pins each button's symbol name and its label, which becomes the tooltip
    // text.
    EXPECT_EQ(FloatingPanelHeader::buttons(true, true),
              (std::vector<PanelHeaderButton>{
                  {Role::expand, QStringLiteral("arrow.up.left.and.arrow.down.right"),
                   QStringLiteral("Expand")},
                  {Role::close, QStringLiteral("xmark"), QStringLiteral("Close")}}));
}

// Closing twice counts twice: the header passes every click through, with no guard against
// repeats.
TEST(CorvaneFloatingPanel, HeaderShowsOnlyTheButtonsOfGivenActionsAndCallsThem) {
    int expanded = 0;
    int closed = 0;
    CorvaneFloatingPanel both({.title = QStringLiteral("Position"),
                               .icon = QStringLiteral("slider.horizontal.3"),
                               .onExpand = [&] { ++expanded; },
                               .onClose = [&] { ++closed; },
                               .content = new QLabel(QStringLiteral("x 0.5"))});
    ASSERT_NE(both.expandButton(), nullptr);
    ASSERT_NE(both.closeButton(), nullptr);
    both.expandButton()->click();
    both.closeButton()->click();
    both.closeButton()->click();
    EXPECT_EQ(expanded, 1);
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(both.closeButton()->symbol(), QStringLiteral("xmark"));
    EXPECT_EQ(foregroundOf(both.closeButton()), Color::corvaneTextTertiary());
    // The buttons carry the kit's tooltip, below them.
    auto *tooltip = both.closeButton()->findChild<CorvaneTooltipModifier *>();
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->text(), QStringLiteral("Close"));
    EXPECT_EQ(tooltip->edge(), Edge::bottom);

    // With only onClose there is no expand button at all, not a hidden one, so one symbol button
    // exists.
    CorvaneFloatingPanel closeOnly({.title = QStringLiteral("Validate"), .onClose = [] {}});
    EXPECT_EQ(closeOnly.expandButton(), nullptr);
    EXPECT_NE(closeOnly.closeButton(), nullptr);
    EXPECT_EQ(closeOnly.findChildren<CorvaneSymbolButton *>().size(), 1);

    // A glass section shows an icon but no action buttons.
    CorvaneGlassSection section(QStringLiteral("Guides"), QStringLiteral("square"), new QLabel);
    EXPECT_EQ(section.findChildren<CorvaneSymbolButton *>().size(), 0);
    EXPECT_NE(section.iconView(), nullptr);
    EXPECT_EQ(section.title(), QStringLiteral("Guides"));
}

TEST(CorvaneFloatingPanel, TitleSitsAtTheLeadingPaddingAndTheContentUnderIt) {
    auto *content = new QLabel(QStringLiteral("Snap to guides"));
    CorvaneFloatingPanel panel({.title = QStringLiteral("Layout"), .content = content});
    layOut(panel, QSize(300, 400));
    EXPECT_EQ(panel.iconView(), nullptr);
    const QRect title = inPanel(panel, panel.titleView());
    EXPECT_EQ(title.left(), 12);
    EXPECT_EQ(title.top(), 12);
    // Content that does not expand sits at the top left of the area under the header.
    const QRect body = inPanel(panel, content);
    EXPECT_EQ(body.left(), 12);
    // Header to content gap: the first row after the title (bottom + 1) plus the 8-point spacing.
    EXPECT_EQ(body.top(), title.bottom() + 1 + 8);
    EXPECT_EQ(body.size(), content->sizeHint());

    // Content that expands across takes the width between the paddings, and its own height.
    auto *wide = new QLabel(QStringLiteral("Drop here"));
    wide->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    CorvaneFloatingPanel widePanel({.title = QStringLiteral("Validate"), .content = wide});
    layOut(widePanel, QSize(300, 400));
    // 300 wide minus 12 padding on each side gives 276.
    EXPECT_EQ(inPanel(widePanel, wide),
              QRect(QPoint(12, body.top()), QSize(300 - 2 * 12, wide->sizeHint().height())));

    // With an icon the title follows it 8 points on; a panel takes all the height offered.
    CorvaneFloatingPanel iconic({.title = QStringLiteral("Layout"),
                                 .icon = QStringLiteral("square"),
                                 .content = new QLabel});
    layOut(iconic, QSize(300, 400));
    EXPECT_EQ(inPanel(iconic, iconic.iconView()).left(), 12);
    EXPECT_EQ(inPanel(iconic, iconic.titleView()).left(),
              inPanel(iconic, iconic.iconView()).right() + 1 + 8);
    EXPECT_EQ(iconic.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

// The column is 248 wide: 240 for panels plus 8 of padding only on the side facing the canvas.
// Trailing sits at x 552 with panels at 0; leading sits at 0 with panels at 8.
TEST(CorvaneFloatingPanel, ColumnPadsOnlyTheSideOfItsEdge) {
    for (const HorizontalEdge edge : {HorizontalEdge::leading, HorizontalEdge::trailing}) {
        const bool trailing = edge == HorizontalEdge::trailing;
        SCOPED_TRACE(trailing ? "trailing" : "leading");
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        auto *column = new CorvaneFloatingPanelColumn(240, edge);
        auto *first = new CorvaneFloatingPanel({.title = QStringLiteral("One")});
        auto *second = new CorvaneFloatingPanel({.title = QStringLiteral("Two")});
        column->addPanel(first);
        column->addPanel(second);
        auto *canvas = new QWidget;
        canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        if (trailing) {
            row->addWidget(canvas);
            row->addWidget(column);
        } else {
            row->addWidget(column);
            row->addWidget(canvas);
        }
        layOut(window, QSize(800, 600));
        EXPECT_EQ(column->width(), 248);
        EXPECT_EQ(column->x(), trailing ? 800 - 248 : 0);
        const QRect one = inPanel(*column, first);
        const QRect two = inPanel(*column, second);
        EXPECT_EQ(one.width(), 240);
        EXPECT_EQ(one.left(), trailing ? 0 : 8);
        EXPECT_EQ(one.top(), 8);
        EXPECT_EQ(two.top(), one.bottom() + 1 + 8);
        // As tall as they ask, not stretched over the column: its glass shows below them.
        EXPECT_EQ(two.height(), second->sizeHint().height());
        // Panels keep their hinted height, so space remains above the column's bottom padding.
        EXPECT_LT(two.bottom() + 1, 600 - 8);
    }
}

// A panel that asks for a height and can give way down to a least.
class AskingPanel : public QWidget {
public:
    // Expanding both ways, so any height beyond `asks` would come from the column stretching it,
    // which the test rules out.
    AskingPanel(int asks, int least) : asks_(asks), least_(least) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return {100, asks_}; }
    QSize minimumSizeHint() const override { return {0, least_}; }

private:
    int asks_;
    int least_;
};

TEST(CorvaneFloatingPanel, ColumnSharesItsHeightByWhatThePanelsHold) {
    using Sizing = CorvaneFloatingPanelColumn::Sizing;
    struct Panel {
        Sizing sizing;
        int asks;
        int least;
    };
    struct Case {
        const char *what;
        int room; // the height of the panels and the gaps between them
        std::vector<Panel> panels;
        std::vector<int> heights;
        // Whether the column scrolls: its panels at their least are taller than it.
        bool scrolls;
    };
    // Four panels as the layout editor has them: a hint, rows that scroll, rows that keep their
    // height, a tile shown whole.
    const std::vector<Panel> four = {{Sizing::scrolls, 60, 40},
                                     {Sizing::scrolls, 300, 40},
                                     {Sizing::fixed, 200, 80},
                                     {Sizing::fixed, 250, 100}};
    // Four panels have three gaps between them.
    const int gaps = 3 * CorvaneFloatingPanelColumn::spacing;
    // Asks sum to 60+300+200+250 = 810. Thirty spare points stay unused; fifty short come off the
    // 300 panel. At 550 the scrolling panel stops at 200 and the total of 710 scrolls. A panel
    // whose own least of 260 exceeds 200 keeps 260, and with 100 and a gap that overflows 300.
    const Case cases[] = {
        {"all fit: each as tall as it asks, none stretched",
         810 + gaps + 30,
         four,
         {60, 300, 200, 250},
         false},
        {"short: the tallest that scrolls gives way first",
         760 + gaps,
         four,
         {60, 250, 200, 250},
         false},
        // Beyond that the column scrolls: a panel that scrolls keeps a few rows to work in
        // (all it asks when less), the whole ones stay whole.
        {"never one that scrolls below a few rows, nor a whole one",
         550 + gaps,
         four,
         {60, CorvaneFloatingPanelColumn::leastScrollingHeight, 200, 250},
         true},
        {"nor below its own least",
         300 + gaps,
         {{Sizing::scrolls, 400, 260}, {Sizing::fixed, 100, 100}},
         {260, 100},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        auto *column = new CorvaneFloatingPanelColumn(240, HorizontalEdge::trailing);
        row->addWidget(column);
        std::vector<QWidget *> panels;
        for (const Panel &panel : c.panels) {
            panels.push_back(new AskingPanel(panel.asks, panel.least));
            column->addPanel(panels.back(), panel.sizing);
        }
        // The room covers panels and gaps, so the window adds the column's padding above and
        // below.
        window.resize(248, c.room + 2 * CorvaneFloatingPanelColumn::padding);
        window.show();
        window.layout()->activate();
        column->layout();
        // Flushes the column's posted relayout so the heights read below are final.
        QCoreApplication::sendPostedEvents();
        std::vector<int> heights;
        // Panels stack from the top padding, each one spacing below the previous.
        int top = CorvaneFloatingPanelColumn::padding;
        for (const QWidget *panel : panels) {
            heights.push_back(panel->height());
            EXPECT_EQ(panel->y(), top);
            top += panel->height() + CorvaneFloatingPanelColumn::spacing;
        }
        EXPECT_EQ(heights, c.heights);
        // The column scrolls exactly when its panels at their least are taller than it.
        const auto *scroll = column->findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        // A scroll range above 0 means the panels' content is taller than the viewport.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, c.scrolls);
    }
}

// Where the column is short, a panel that scrolls keeps a few rows to work in, counted in its
// own rows: a row that begins within its least shows whole, so a tall row near its top (a block
// of check boxes, a list) does not leave it the one or two rows above.
TEST(CorvaneFloatingPanel, APanelThatScrollsKeepsWholeTheRowsThatBeginWithinItsLeast) {
    // With 48 points of chrome, only rows whose top is under 152 count toward the least.
    constexpr int least = PanelColumnGeometry::leastScrollingHeight;
    constexpr int most = PanelColumnGeometry::mostScrollingHeight;
    // A header and margins of 48 points: 152 points of rows within the least.
    constexpr int chrome = 48;
    // Only top and height matter; the width is arbitrary.
    const auto row = [](int top, int height) { return QRect(0, top, 300, height); };
    struct Case {
        const char *what;
        std::vector<QRect> rows;
        int ownLeast;
        int asked;
        int expected;
    };
    // Example: in the third case the rows end at 24, 100, 128 and 156, and the row at 164 starts
    // past 152, so the result is 48 + 156 = 204. In the sixth, 48 + 540 exceeds 400, so the end
    // resets and the result is 200.
    const Case cases[] = {
        {"a view that may cut a row anywhere: the least", {}, 60, 900, least},
        {"rows that end at the least: the least",
         {row(0, 50), row(50, 50), row(100, 52)},
         60,
         900,
         least},
        {"a row across the least: whole, below the rows above it",
         {row(0, 24), row(32, 68), row(108, 20), row(136, 20), row(164, 24)},
         60,
         900,
         chrome + 156},
        {"a tall row beginning within: whole",
         {row(0, 24), row(32, 20), row(56, 27), row(87, 80), row(171, 24)},
         60,
         900,
         chrome + 167},
        {"a row that begins at the least: left out", {row(0, 100), row(152, 60)}, 60, 900, least},
        {"a row that would end beyond the most: the least, the row in part",
         {row(0, 30), row(40, 500)},
         60,
         900,
         least},
        {"up to the most", {row(0, 100), row(110, most - chrome - 110)}, 60, 900, most},
        {"never below the panel's own least", {row(0, 100), row(110, 60)}, 260, 900, 260},
        {"never above what it asks", {row(0, 100), row(110, 60)}, 60, 210, 210},
        {"content shorter than the least: all it asks", {row(0, 40), row(48, 40)}, 60, 150, 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Example: in the case capped by what it asks, the rows end at 170, giving 218, which the
        // asked height of 210 caps.
        EXPECT_EQ(PanelColumnGeometry::leastScrolling(c.rows, chrome, c.ownLeast, c.asked),
                  c.expected);
    }
}

TEST(CorvaneFloatingPanel, ColumnSlidesInFromItsEdgeAndOutToIt) {
    ManualClock clock;
    ScopedClock scoped(clock);
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *canvas = new QWidget;
    canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *column = new CorvaneFloatingPanelColumn(240, HorizontalEdge::trailing);
    auto *panel = new CorvaneFloatingPanel({.title = QStringLiteral("Inspector")});
    column->addPanel(panel);
    row->addWidget(canvas);
    row->addWidget(column);
    // Hidden before the first layout, so the canvas takes the full 800 and the slide starts from
    // nothing.
    column->hide();
    layOut(window, QSize(800, 600));
    EXPECT_EQ(canvas->width(), 800);

    // Visible at once; only its width animates, over 200 ms.
    column->setVisibleAnimated(true);
    EXPECT_TRUE(column->isVisible());
    clock.advance(100ms);
    // The animated width reaches geometry only when the layout runs again.
    window.layout()->activate();
    // Half way: the column's space has grown part of the way and the panels come in through
    // the window's trailing edge at their full width.
    EXPECT_GT(column->width(), 0);
    EXPECT_LT(column->width(), 248);
    EXPECT_EQ(column->x() + column->width(), 800);
    EXPECT_EQ(panel->width(), 240);
    EXPECT_EQ(column->panelsGeometry().left(), 0);
    // The panel keeps its full width, so halfway part of it lies beyond the window's right edge,
    // which clips it.
    EXPECT_GT(panel->mapTo(&window, QPoint(0, 0)).x() + 248, 800);
    clock.advance(100ms);
    window.layout()->activate();
    EXPECT_EQ(column->width(), 248);
    EXPECT_EQ(canvas->width(), 800 - 248);

    column->setVisibleAnimated(false);
    // The column stays visible through the slide out and hides only when it ends at 200 ms.
    clock.advance(150ms);
    EXPECT_TRUE(column->isVisible());
    clock.advance(50ms);
    EXPECT_FALSE(column->isVisible());
    // Shown at once afterwards, it is whole.
    column->show();
    window.layout()->activate();
    EXPECT_EQ(column->width(), 248);
}

TEST(CorvaneFloatingPanel, APanelFadesInAndOutOfTheColumnWhileTheOthersMakeRoom) {
    ManualClock clock;
    ScopedClock scoped(clock);
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto *canvas = new QWidget;
    canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(canvas);
    auto *column = new CorvaneFloatingPanelColumn(240, HorizontalEdge::trailing);
    row->addWidget(column);
    // Fixed heights keep the opening and closing room exact at 100.
    const auto panel = [] {
        auto *made = new QWidget;
        made->setFixedHeight(100);
        return made;
    };
    // No effect counts as fully opaque, which is the state once an animation ends.
    const auto opacity = [](const QWidget *shown) {
        const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(shown->graphicsEffect());
        return effect != nullptr ? effect->opacity() : 1.0;
    };
    QWidget *first = panel();
    QWidget *last = panel();
    column->addPanel(first);
    column->addPanel(last);
    layOut(window, QSize(800, 600));
    const int lastBefore = last->y();

    QWidget *middle = panel();
    // Listed at once in its new place, even though its room is still closed.
    column->insertPanel(1, middle, CorvaneFloatingPanelColumn::Sizing::scrolls, true);
    EXPECT_EQ(column->panels(), (QList<QWidget *>{first, middle, last}));
    EXPECT_TRUE(column->isRearranging());
    // It comes in clear and closed, and the panel below it has not moved yet; half way its
    // room has opened part of the way, and it shows from its top down to what is open.
    const auto shown = [](const QWidget *panel) {
        return panel->mask().isEmpty()
                   ? panel->height()
                   : panel->mask().intersected(panel->rect()).boundingRect().height();
    };
    EXPECT_EQ(opacity(middle), 0);
    EXPECT_EQ(shown(middle), 0);
    EXPECT_EQ(last->y(), lastBefore);
    clock.advance(100ms);
    EXPECT_GT(opacity(middle), 0);
    EXPECT_LT(opacity(middle), 1);
    EXPECT_GT(shown(middle), 0);
    EXPECT_LT(shown(middle), 100);
    const int lastHalfway = last->y();
    // The growing panel never overlaps the one below; that panel moves as the room opens.
    EXPECT_LT(middle->y() + shown(middle), lastHalfway);
    clock.advance(100ms);
    EXPECT_FALSE(column->isRearranging());
    // The finished fade removes its effect and mask, leaving a plain widget.
    EXPECT_EQ(middle->graphicsEffect(), nullptr);
    EXPECT_TRUE(middle->mask().isEmpty());
    const QRect middlePlace = middle->geometry();
    const int lastAfter = last->y();
    EXPECT_GE(lastAfter, middle->geometry().bottom() + 1 + CorvaneFloatingPanelColumn::spacing);
    EXPECT_NE(lastAfter, lastBefore);
    EXPECT_GT(std::abs(lastHalfway - lastBefore), 0);
    // Halfway the panel below has moved part of its final distance, not all of it.
    EXPECT_LT(std::abs(lastHalfway - lastBefore), std::abs(lastAfter - lastBefore));

    // Going: it fades out and its room closes while the panel below moves back; it is
    // deleted after.
    QPointer<QWidget> gone = middle;
    // Removed from panels() now, but the widget stays for the fade; its size stays put while the
    // mask closes its room.
    column->removePanel(middle, true);
    EXPECT_EQ(column->panels(), (QList<QWidget *>{first, last}));
    clock.advance(100ms);
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(gone->isVisible());
    EXPECT_EQ(gone->size(), middlePlace.size());
    EXPECT_LT(opacity(gone), 1);
    EXPECT_GT(shown(gone), 0);
    EXPECT_LT(shown(gone), 100);
    EXPECT_LT(gone->y() + shown(gone), last->y());
    EXPECT_NE(last->y(), lastAfter);
    EXPECT_NE(last->y(), lastBefore);
    clock.advance(100ms);
    EXPECT_FALSE(gone->isVisible());
    // Deletion is deferred, so the QPointer clears only once deferred deletes are processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(last->y(), lastBefore);

    // Hidden, the column changes at once.
    column->hide();
    QWidget *quiet = panel();
    column->insertPanel(0, quiet, CorvaneFloatingPanelColumn::Sizing::scrolls, true);
    EXPECT_FALSE(column->isRearranging());
    EXPECT_EQ(quiet->graphicsEffect(), nullptr);
}

TEST(CorvaneFloatingPanel, ToggleButtonColoursAndKitTooltip) {
    ManualClock clock;
    ScopedClock scoped(clock);
    QWidget window;
    int pressed = 0;
    auto *toggle = new CorvanePanelToggleButton(
        QStringLiteral("slider.horizontal.3"), false, QStringLiteral("Show Inspector"),
        [&] { ++pressed; }, &window);
    window.show();
    EXPECT_EQ(foregroundOf(toggle), Color::corvaneTextSecondary());
    toggle->setActive(true);
    EXPECT_EQ(foregroundOf(toggle), Color::corvaneAccent());
    toggle->click();
    EXPECT_EQ(pressed, 1);
    // The click only calls back; the active state changes only through setActive.
    EXPECT_TRUE(toggle->isActive()); // the caller owns the state

    EXPECT_EQ(toggle->helpText(), QStringLiteral("Show Inspector"));
    // The system tooltip stays empty so only the kit's pill shows.
    EXPECT_TRUE(toggle->toolTip().isEmpty());
    hoverEnter(toggle);
    // The delay is 350 ms on the kit's clock: one millisecond short shows nothing, and exactly 350
    // shows the pill.
    clock.advance(349ms);
    EXPECT_FALSE(toggle->tooltip()->isShown());
    clock.advance(1ms);
    EXPECT_TRUE(toggle->tooltip()->isShown());
}
