#include "designkit/Color.h"
#include "designkit/CorvaneClock.h"
#include "host/views/common/ElidedLabel.h"
#include "host/views/preview/ChipStack.h"
#include "host/views/preview/ChipTexts.h"
#include "host/views/preview/GridStepper.h"
#include "host/views/preview/MoveHistory.h"
#include "host/views/preview/OverlapNote.h"
#include "host/views/preview/tests/PreviewFixture.h"
#include "platform/runtime/SerialWorker.h"
#include "plugin/TextExtent.h"
#include "samples/CrowdedPreset.h"
#include "testing/ChildProcess.h"

#include "core/database/LibraryScanner.h"
#include "designkit/CorvaneFocusRing.h"
#include "host/query/tests/QueryFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tandrel::testing {
namespace {

using PreviewCanvas = PreviewTest;

std::set<Uuid> ids(std::initializer_list<Uuid> list) {
    return list;
}

TEST_F(PreviewCanvas, AMoveUnderTwoPointsIsAClickFromTwoPointsADrag) {
    struct Case {
        QPointF by;
        bool drags;
    };
    // Pointer positions arrive in whole points.
    const Case cases[] = {
        {{1, 0}, false}, {{0, -1}, false}, {{1, 1}, false}, {{-1, 1}, false},
        {{2, 0}, true},  {{0, 2}, true},   {{-2, 0}, true}, {{1, -2}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::make_pair(c.by.x(), c.by.y())));
        usePreset({element(0.3, 0.3)});
        PositionPreviewCanvas &canvas = showCanvas();
        drag(canvas, idOf(0), c.by);
        // Either way the unselected chip is selected.
        EXPECT_EQ(state().selectedElementIDs(), ids({idOf(0)}));
        EXPECT_DOUBLE_EQ(stored(0).posX, c.drags ? 0.3 + c.by.x() / 800 : 0.3);
        EXPECT_DOUBLE_EQ(stored(0).posY, c.drags ? 0.3 - c.by.y() / 450 : 0.3);
    }
}

TEST_F(PreviewCanvas, ClicksSelectAndShiftClicksExtend) {
    usePreset({element(0.1, 0.1), element(0.5, 0.5)});
    PositionPreviewCanvas &canvas = showCanvas();
    click(canvas, idOf(0));
    EXPECT_EQ(state().selectedElementIDs(), ids({idOf(0)}));
    held = Qt::ShiftModifier;
    click(canvas, idOf(1));
    EXPECT_EQ(state().selectedElementIDs(), ids({idOf(0), idOf(1)}));
    EXPECT_TRUE(canvas.chip(idOf(1))->inputs().isSelected);
    // A click where no chip is drawn takes none.
    held = Qt::NoModifier;
    clickAt(canvas, {790, 10});
    EXPECT_EQ(state().selectedElementIDs(), ids({idOf(0), idOf(1)}));
}

TEST_F(PreviewCanvas, ADragSelectsAnUnselectedChipFirstAndMovesAWholeSelection) {
    usePreset({element(0.5, 0.5), element(0.9, 0.2), element(0.1, 0.1)});
    const Uuid a = idOf(0), b = idOf(1), c = idOf(2);
    PositionPreviewCanvas &canvas = showCanvas();
    const auto selectAAndB = [&] {
        state().selectElement(a, false);
        state().selectElement(b, true);
    };

    // An unselected chip takes the selection and moves alone.
    selectAAndB();
    drag(canvas, c, {40, 0}, 3);
    EXPECT_EQ(state().selectedElementIDs(), ids({c}));
    EXPECT_DOUBLE_EQ(stored(2).posX, 0.15);
    EXPECT_EQ(stored(0).posX, 0.5);
    EXPECT_EQ(stored(1).posX, 0.9);

    // A selected chip moves the selection with it; the follower stops at the edge.
    selectAAndB();
    drag(canvas, a, {96, 0}, 3);
    EXPECT_EQ(state().selectedElementIDs(), ids({a, b}));
    EXPECT_DOUBLE_EQ(stored(0).posX, 0.62);
    EXPECT_EQ(stored(1).posX, 1.0);
    EXPECT_DOUBLE_EQ(stored(2).posX, 0.15);

    // With Shift the dragged chip joins the selection, and the move keeps to its long axis.
    held = Qt::ShiftModifier;
    drag(canvas, c, {5, -90}, 3);
    EXPECT_EQ(state().selectedElementIDs(), ids({a, b, c}));
    EXPECT_DOUBLE_EQ(stored(0).posY, 0.7);
    EXPECT_DOUBLE_EQ(stored(1).posY, 0.4);
    EXPECT_DOUBLE_EQ(stored(2).posY, 0.3);
    EXPECT_DOUBLE_EQ(stored(2).posX, 0.15);
}

TEST_F(PreviewCanvas, ADragShowsItsGuidesAndHidesThemWhenItEnds) {
    usePreset({element(0.1, 0.3)});
    PositionPreviewCanvas &canvas = showCanvas();
    PreviewCanvasArea &area = *canvas.canvasArea();
    const QPointF start = grip(canvas, idOf(0));
    mouse(area, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // 77 points left: 3 points from the picture's left edge, which catches the chip.
    mouse(area, QEvent::MouseMove, start + QPointF(-77, 0), Qt::NoButton);
    EXPECT_EQ(canvas.activeGuideX(), 0.0);
    EXPECT_EQ(area.picture().guideX, 0.0);
    EXPECT_EQ(canvas.activeGuideY(), std::nullopt);
    EXPECT_EQ(area.drawnBox(idOf(0)).left(), 0);
    // Option moves freely: no guide.
    held = Qt::AltModifier;
    mouse(area, QEvent::MouseMove, start + QPointF(-76, 0), Qt::NoButton);
    EXPECT_EQ(canvas.activeGuideX(), std::nullopt);
    held = Qt::NoModifier;
    mouse(area, QEvent::MouseMove, start + QPointF(-77, 0), Qt::NoButton);
    mouse(area, QEvent::MouseButtonRelease, start + QPointF(-77, 0), Qt::LeftButton);
    EXPECT_EQ(canvas.activeGuideX(), std::nullopt);
    EXPECT_EQ(stored(0).posX, 0.0);
}

TEST_F(PreviewCanvas, TheCentringButtonsOfASelectedChipCentreItInThePicture) {
    usePreset({element(0.1, 0.1)});
    PositionPreviewCanvas &canvas = showCanvas();
    PreviewCanvasArea &area = *canvas.canvasArea();
    EXPECT_EQ(area.removeButton(idOf(0)), nullptr);
    EXPECT_EQ(area.centreHorizontallyButton(idOf(0)), nullptr);
    state().selectElement(idOf(0), false);
    QAbstractButton *horizontally = area.centreHorizontallyButton(idOf(0));
    ASSERT_NE(horizontally, nullptr);
    EXPECT_TRUE(horizontally->isVisible());
    EXPECT_EQ(area.removeButton(idOf(0))->accessibleName(), "Remove Element");
    EXPECT_EQ(horizontally->toolTip(), "Center horizontally");
    EXPECT_EQ(area.centreVerticallyButton(idOf(0))->toolTip(), "Center vertically");

    horizontally->click();
    EXPECT_NEAR(area.drawnBox(idOf(0)).center().x(), 400, 1e-9);
    EXPECT_EQ(stored(0).posY, 0.1);
    area.centreVerticallyButton(idOf(0))->click();
    EXPECT_NEAR(area.drawnBox(idOf(0)).center().y(), 225, 1e-9);

    area.removeButton(idOf(0))->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, QStringLiteral("Remove \u201CLabel\u201D?"));
    EXPECT_TRUE(preset().elements.empty());
    settle();
    EXPECT_TRUE(canvas.chips().empty());
}

// A chip is the box the effect draws its element's text in, where the effect draws it, with
// that text as the effect's rasteriser draws it: its lines, its wrap, its colours; nothing is
// grown or moved to be read. The pointer resting on it shows its whole text.
TEST_F(PreviewCanvas, AChipIsTheEffectsBoxWithTheEffectsText) {
    BurnInElement reel = element(0.3, 0.5, MetadataField::reel, "Reel:");
    reel.fontSize = 16;
    reel.showBackground = true;
    reel.bgR = 1;
    reel.bgOpacity = 1;
    const std::string words = "Watermark applied by Ostrevale Post for the festival review copy "
                              "of reel five, not for release yet";
    BurnInElement wide = element(0.05, 0.8, MetadataField::custom, words);
    wide.fontSize = 36;
    usePreset({reel, wide});
    PositionPreviewCanvas &canvas = showCanvas();
    const PreviewCanvasArea &area = *canvas.canvasArea();
    const double scale = 800.0 / 1920;
    TextExtent extent;

    const PreviewChipView &chip = *canvas.chip(idOf(0));
    EXPECT_EQ(chip.renderText(), "Reel: A001");
    const TextExtent::Size pixels = extent.of("Reel: A001", 16).value();
    EXPECT_EQ(chip.renderBoxSize(), QSizeF(pixels.width, pixels.height) * scale);
    const QRectF box = area.drawnBox(idOf(0));
    EXPECT_NEAR(box.left(), 0.3 * 800, 1e-9);
    EXPECT_NEAR(box.bottom(), 0.5 * 450, 1e-9);
    // Its picture is the effect's drawing of the text at the canvas's scale: red where the
    // background is, the text in white over it.
    EXPECT_NEAR(chip.image().width(), pixels.width * scale, 1);
    const QImage drawn = canvas.canvasArea()->grab().toImage();
    const QColor inside = drawn.pixelColor(box.topLeft().toPoint() + QPoint(2, 2));
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.green(), 60);

    // 98 characters at 36 pixels: wider than the effect's frame limit, two lines, as the
    // effect wraps them; none ends in "…".
    const PreviewChipView &long_ = *canvas.chip(idOf(1));
    const TextExtent::Size oneLine = extent.of("x", 36).value();
    const TextExtent::Size twoLines = extent.of(words, 36).value();
    EXPECT_EQ(twoLines.height - 16, 2 * (oneLine.height - 16) + 2);
    EXPECT_EQ(long_.renderBoxSize(), QSizeF(twoLines.width, twoLines.height) * scale);

    // The pointer rests on it: after the kit's delay its whole text shows.
    corvane::ManualClock clock;
    corvane::ScopedClock useClock(clock);
    const QPointF middle = area.drawnBox(idOf(1)).center();
    mouse(*canvas.canvasArea(), QEvent::MouseMove, area.mapToGlobal(middle), Qt::NoButton);
    clock.advance(std::chrono::milliseconds(349));
    EXPECT_TRUE(area.hoverPill() == nullptr || area.hoverPill()->isHidden());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_NE(area.hoverPill(), nullptr);
    EXPECT_TRUE(area.hoverPill()->isVisible());
    EXPECT_EQ(area.hoverPill()->text(), QString::fromStdString(words));
}

// Relative luminance of a colour, as the contrast of a mark and its ground is judged.
double luminance(const QColor &colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double contrast(const QColor &a, const QColor &b) {
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// Where two chips meet, the hatch stands out from them by 3:1 at least, whatever their colour:
// on each of the kit's colours, the hatched part of two overlapping chips holds pixels of that
// contrast with the chip around it (their texts in the chips' own colour, so that only the
// hatch differs from the chip).
TEST_F(PreviewCanvas, TheOverlapHatchStandsOutOnEveryChipColour) {
    using corvane::Color;
    const std::pair<const char *, QColor> colours[] = {
        {"orange", Color::orange()},
        {"red", Color::red()},
        {"yellow", Color::yellow()},
        {"green", Color::green()},
        {"white", Color::white()},
        {"black", Color::black()},
        {"primary", Color::primary()},
        {"accent", Color::corvaneAccent()},
        {"cyan electric", Color::cyanElectric()},
        {"timecode blue", Color::timecodeBlue()},
        {"vibrant blue", Color::vibrantBlue()},
        {"deep navy", Color::deepNavy()},
        {"recording", Color::corvaneRecording()},
        {"base", Color::corvaneBase()},
        {"surface", Color::corvaneSurface()},
    };
    for (const auto &[name, colour] : colours) {
        SCOPED_TRACE(name);
        const auto chip = [&colour](double x, double y) {
            BurnInElement made = element(x, y, MetadataField::custom, "Scene 12 / Take 3");
            made.fontSize = 36;
            made.textR = made.bgR = colour.redF();
            made.textG = made.bgG = colour.greenF();
            made.textB = made.bgB = colour.blueF();
            made.bgOpacity = 1;
            return made;
        };
        usePreset({chip(0.30, 0.50), chip(0.32, 0.52)});
        PositionPreviewCanvas &canvas = showCanvas();
        PreviewCanvasArea &area = *canvas.canvasArea();
        const QRectF under = area.drawnBox(idOf(0));
        const QRect both = under.intersected(area.drawnBox(idOf(1))).toAlignedRect();
        const QImage image = area.grab().toImage();
        const QColor ground =
            image.pixelColor(QPointF(under.left() + 2, under.bottom() - 2).toPoint());
        double most = 1;
        for (int y = both.top() + 2; y < both.bottom() - 2; ++y) {
            for (int x = both.left() + 2; x < both.right() - 2; ++x) {
                most = std::max(most, contrast(image.pixelColor(x, y), ground));
            }
        }
        EXPECT_GE(most, 3.0) << "on " << ground.name().toStdString();
    }
}

// Elements whose boxes meet in the render are drawn overlapping, where the effect draws them,
// the later above the earlier, the selected one above all, whole, with its outline; where
// the boxes meet is hatched, the overlap is named below the picture and by the pointer, and a
// click takes the chip drawn on top where it lands.
TEST_F(PreviewCanvas, OverlappingElementsAreDrawnOverlappingInTheRendersOrderAndNamed) {
    BurnInElement scene = element(0.30, 0.50, MetadataField::custom, "Scene 12 / Take 3");
    scene.fontSize = 36;
    BurnInElement reel = element(0.32, 0.52, MetadataField::custom, "Reel: A001");
    reel.fontSize = 36;
    reel.textR = 1;
    reel.textG = 0;
    reel.textB = 0;
    usePreset({scene, reel, element(0.8, 0.1)});
    PositionPreviewCanvas &canvas = showCanvas();
    PreviewCanvasArea &area = *canvas.canvasArea();
    const QRectF under = area.drawnBox(idOf(0));
    const QRectF over = area.drawnBox(idOf(1));
    // Where the effect draws them: not moved apart.
    EXPECT_NEAR(under.left(), 0.30 * 800, 1e-9);
    EXPECT_NEAR(under.bottom(), 0.50 * 450, 1e-9);
    EXPECT_NEAR(over.left(), 0.32 * 800, 1e-9);
    EXPECT_NEAR(over.bottom(), 0.48 * 450, 1e-9);
    ASSERT_TRUE(ChipStack::meet(under, over));
    EXPECT_EQ(canvas.overlapCounts(), (std::map<Uuid, std::size_t>{{idOf(0), 1}, {idOf(1), 1}}));
    EXPECT_TRUE(canvas.overlapNote()->isVisible());
    EXPECT_TRUE(
        canvas.overlapNote()->text().contains(QStringLiteral("\u201CScene 12 / Take 3\u201D")));
    EXPECT_TRUE(canvas.overlapNote()->text().contains(QStringLiteral("\u201CReel: A001\u201D")));
    EXPECT_EQ(area.hoverText(idOf(0)),
              QStringLiteral("Scene 12 / Take 3\nOverlaps \u201CReel: A001\u201D in the burn-in"));

    // Where they meet, hatched in orange; where only one is, not.
    const QRectF both = under.intersected(over);
    QImage image = area.grab().toImage();
    const auto orange = [&image](QPointF at) {
        const QColor pixel = image.pixelColor(at.toPoint());
        return pixel.red() > 120 && pixel.green() > 50 && pixel.blue() < 60;
    };
    // Stripes across it, and its edge.
    int hatched = 0;
    for (int x = static_cast<int>(both.left()) + 1; x < both.right() - 1; ++x) {
        hatched += orange(QPointF(x, both.center().y())) ? 1 : 0;
    }
    EXPECT_GT(hatched, both.width() / 10);
    EXPECT_TRUE(orange(QPointF(both.center().x(), std::round(both.top()))));
    EXPECT_FALSE(orange(QPointF(under.left() + 2, under.bottom() - 2)));

    // A click where they meet takes the later one, drawn on top; selected, the earlier comes
    // on top, and a click there takes it.
    clickAt(canvas, both.center());
    EXPECT_EQ(state().selectedElementIDs(), ids({idOf(1)}));
    state().selectElement(idOf(0), false);
    EXPECT_EQ(area.chipAt(both.center())->elementID(), idOf(0));
    EXPECT_EQ(area.stack().drawingOrder().back(), 0u);
    // Whole: no hatch over it, and its outline around its box.
    image = area.grab().toImage();
    EXPECT_FALSE(orange(both.center()));
    const QColor ring = image.pixelColor(QPointF(under.left() - 1, under.center().y()).toPoint());
    EXPECT_NE(ring, image.pixelColor(QPointF(under.left() - 6, under.center().y()).toPoint()));
    // On screen, where a selection draws only around the chips it changes, as drawn whole.
    expectShownAsDrawnWhole(canvas);
    // The boxes have not moved.
    EXPECT_EQ(area.drawnBox(idOf(0)), under);
    EXPECT_EQ(area.drawnBox(idOf(1)), over);
    state().selectElement(idOf(0), false);
    clickAt(canvas, both.center());
    EXPECT_EQ(state().selectedElementIDs(), ids({idOf(1)}));

    // Moved apart, nothing meets: no note.
    std::vector<DisplayConfig> presets = state().presets();
    presets[0].elements[1].posY = 0.9;
    state().setPresets(presets);
    EXPECT_TRUE(canvas.overlapCounts().empty());
    EXPECT_FALSE(canvas.overlapNote()->isVisible());

    // In a window too low for the whole width, the note's line is kept while none overlap:
    // the picture keeps its size when overlaps come or go, and no chip's text is drawn again
    // for it.
    canvas.window()->resize(canvasWidth, 400);
    settle();
    const QSize picture = area.size();
    ASSERT_LT(picture.width(), canvasWidth - 40);
    presets[0].elements[1].posY = 0.52;
    state().setPresets(presets);
    settle();
    EXPECT_TRUE(canvas.overlapNote()->isVisible());
    EXPECT_EQ(area.size(), picture);
}

// The line of the texts that overlap names as many as its width holds, then how many more; the
// instruction stays whole above it, and the note's tooltip says it all.
TEST(OverlapNote, NamesAsManyTextsAsFitThenHowManyMore) {
    const QStringList names = {QStringLiteral("\u201CTC:\u201D"),
                               QStringLiteral("\u201CReel:\u201D"),
                               QStringLiteral("\u201CScene\u201D")};
    const std::vector<std::tuple<std::size_t, std::size_t, QString>> listings = {
        {3, 3,
         QStringLiteral("Overlapping: \u201CTC:\u201D, \u201CReel:\u201D and \u201CScene\u201D.")},
        {2, 2, QStringLiteral("Overlapping: \u201CTC:\u201D and \u201CReel:\u201D.")},
        {1, 1, QStringLiteral("Overlapping: \u201CTC:\u201D.")},
        {3, 2, QStringLiteral("Overlapping: \u201CTC:\u201D, \u201CReel:\u201D and 1 more.")},
        {40, 1, QStringLiteral("Overlapping: \u201CTC:\u201D and 39 more.")},
        {40, 0, QStringLiteral("Overlapping: \u201CTC:\u201D and 39 more.")},
    };
    for (const auto &[count, named, listing] : listings) {
        EXPECT_EQ(OverlapNote::listing(
                      names.mid(0, static_cast<qsizetype>(std::min<std::size_t>(count, 3))), count,
                      named),
                  listing);
    }

    OverlapNote note(QFont(), Qt::white);
    note.setOverlapping(names, 40);
    note.show();
    EXPECT_EQ(note.text(), OverlapNote::instruction +
                               QStringLiteral(" Overlapping: \u201CTC:\u201D, \u201CReel:\u201D, "
                                              "\u201CScene\u201D and 37 more."));
    const QFontMetrics metrics(note.font());
    for (const QString &fits :
         {OverlapNote::listing(names, 40, 3), OverlapNote::listing(names, 40, 2),
          OverlapNote::listing(names, 40, 1)}) {
        note.resize(metrics.horizontalAdvance(fits) + 2, 80);
        EXPECT_EQ(note.namesShown(), fits);
    }
}

// A role text with no role chosen is never burnt in: its chip stands where it would, marked
// as not drawn (faint, in a dashed outline), the pointer on it says so, and no text of the
// burn-in overlaps it. Once a role is chosen it is drawn as any other, and overlaps.
TEST_F(PreviewCanvas, AChipTheBurnInNeverShowsIsMarkedAndOverlapsNothing) {
    BurnInElement adr = element(0.30, 0.50, MetadataField::roleText, "Temp ADR");
    adr.fontSize = 36;
    BurnInElement reel = element(0.32, 0.52, MetadataField::custom, "Reel: A001");
    reel.fontSize = 36;
    usePreset({adr, reel});
    PositionPreviewCanvas &canvas = showCanvas();
    PreviewCanvasArea &area = *canvas.canvasArea();
    const QRectF box = area.drawnBox(idOf(0));
    ASSERT_FALSE(box.isEmpty());
    ASSERT_TRUE(ChipStack::meet(box, area.drawnBox(idOf(1))));
    EXPECT_TRUE(canvas.overlapCounts().empty());
    EXPECT_FALSE(canvas.overlapNote()->isVisible());
    EXPECT_EQ(area.hoverText(idOf(0)),
              QStringLiteral("Temp ADR\nNot drawn in the burn-in: no roles selected"));
    EXPECT_EQ(area.hoverText(idOf(1)), QStringLiteral("Reel: A001"));
    EXPECT_EQ(area.chipAt(box.topLeft() + QPointF(2, 2))->elementID(), idOf(0));
    // Its outline is dashed: light and dark in turn along its top edge, where a chip drawn as
    // the burn-in has its background.
    const auto lightOnTop = [&area](const QRectF &at) {
        const QImage image = area.grab().toImage();
        int light = 0;
        const int top = static_cast<int>(std::floor(at.top()));
        for (int x = static_cast<int>(at.left()) + 2; x < at.right() - 2; ++x) {
            light += std::max(image.pixelColor(x, top).lightness(),
                              image.pixelColor(x, top + 1).lightness()) > 100
                         ? 1
                         : 0;
        }
        return light;
    };
    const int dashes = lightOnTop(box);
    EXPECT_GT(dashes, box.width() / 5);
    EXPECT_LT(dashes, box.width() * 4 / 5);

    std::vector<DisplayConfig> presets = state().presets();
    presets[0].elements[0].roleFilterUIDs = {"dialogue.dialogue-1"};
    state().setPresets(presets);
    settle();
    EXPECT_EQ(canvas.overlapCounts(), (std::map<Uuid, std::size_t>{{idOf(0), 1}, {idOf(1), 1}}));
    EXPECT_TRUE(canvas.overlapNote()->isVisible());
    EXPECT_FALSE(area.hoverText(idOf(0)).contains(QStringLiteral("Not drawn")));
    // Alone, its top edge is its background's.
    presets = state().presets();
    presets[0].elements[1].posY = 0.1;
    state().setPresets(presets);
    settle();
    const QRectF drawn = area.drawnBox(idOf(0));
    EXPECT_LT(lightOnTop(drawn), drawn.width() / 10);
}

// A drag moves the chip under the pointer, the one drawn on top there, and Ctrl+Z takes it
// back (Ctrl+Shift+Z makes it again), in either window; a text field keeps the keys for its
// own text.
TEST_F(PreviewCanvas, ADragMovesTheChipUnderThePointerAndCtrlZTakesItBack) {
    BurnInElement timecode = element(0.05, 0.30, MetadataField::sourceTC, "TC:");
    BurnInElement project = element(0.05, 0.26, MetadataField::projectTC, "Proj:");
    for (BurnInElement *made : {&timecode, &project}) {
        made->fontSize = 16;
    }
    usePreset({timecode, project});
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *field = new QLineEdit;
    auto *canvas = new PositionPreviewCanvas(
        state(), [this] { return state().activePresetIndex(); },
        [this](const Uuid &id) { state().removeElement(id); }, options());
    layout->addWidget(field);
    layout->addWidget(canvas);
    QWidget &window = show(page);
    QApplication::setActiveWindow(&window);
    field->clearFocus();
    const DisplayConfig before = preset();

    // On "TC:"'s text: "TC:" moves, nothing else. On the way, where the chip and a guide
    // it snaps to are drawn again, the screen shows the picture as drawn whole.
    PreviewCanvasArea &area = *canvas->canvasArea();
    const QRectF onTimecode = area.drawnBox(idOf(0));
    const QPointF from = area.mapToGlobal(onTimecode.center());
    mouse(area, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(area, QEvent::MouseMove, from + QPointF(0, -20), Qt::NoButton);
    expectShownAsDrawnWhole(*canvas);
    EXPECT_TRUE(area.picture().guideX.has_value());
    mouse(area, QEvent::MouseMove, from + QPointF(100, -40), Qt::NoButton);
    expectShownAsDrawnWhole(*canvas);
    mouse(area, QEvent::MouseButtonRelease, from + QPointF(100, -40), Qt::LeftButton);
    expectShownAsDrawnWhole(*canvas);
    EXPECT_EQ(state().selectedElementIDs(), ids({idOf(0)}));
    EXPECT_NE(stored(0).posX, 0.05);
    EXPECT_EQ(stored(1).posX, 0.05);
    EXPECT_EQ(stored(1).posY, 0.26);

    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(preset(), before);
    expectShownAsDrawnWhole(*canvas);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(stored(0).posX, 0.05);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(preset(), before);

    // In a text field Ctrl+Z is the field's.
    dragFrom(*canvas, grip(*canvas, idOf(1)), {0, 30}, 2);
    const double moved = stored(1).posY;
    field->setFocus();
    QTest::keyClicks(field, "abc");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stored(1).posY, moved);
    // An edit since leaves what it changed: the move is taken back where the element still
    // stands where the move left it.
    field->clearFocus();
    std::vector<DisplayConfig> presets = state().presets();
    presets[0].elements[1].posX = 0.5;
    state().setPresets(presets);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stored(1).posX, 0.5);
    EXPECT_EQ(stored(1).posY, moved);
    QApplication::setActiveWindow(nullptr);
}

// Each preset keeps its own moves, and Ctrl+Z and Ctrl+Shift+Z act on those of the preset on
// screen: after a switch to another preset the key takes back none of the first one's moves
// unseen, takes back the shown one's, and the first one's are there again when it is shown.
TEST_F(PreviewCanvas, CtrlZActsOnTheMovesOfThePresetOnScreen) {
    DisplayConfig first(Uuid::random(), "First", false, {element(0.2, 0.2), element(0.6, 0.6)}, {});
    DisplayConfig second(Uuid::random(), "Second", false, {element(0.3, 0.3)}, {});
    state().setPresets({first, second});
    state().setActivePresetID(first.id);
    auto *canvas = new PositionPreviewCanvas(
        state(), [this] { return state().activePresetIndex(); },
        [this](const Uuid &id) { state().removeElement(id); }, options());
    QWidget &window = show(canvas);
    QApplication::setActiveWindow(&window);
    const auto shown = [this](std::size_t index) { return state().presets().at(index); };
    const auto undo = [&window] { QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier); };
    const auto redo = [&window] {
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    };

    dragFrom(*canvas, grip(*canvas, first.elements[0].id), {40, 30}, 2);
    dragFrom(*canvas, grip(*canvas, first.elements[1].id), {-30, 20}, 2);
    const DisplayConfig firstMoved = shown(0);
    ASSERT_NE(firstMoved, first);

    state().setActivePresetID(second.id);
    undo();
    redo();
    EXPECT_EQ(shown(0), firstMoved);
    EXPECT_EQ(shown(1), second);
    dragFrom(*canvas, grip(*canvas, second.elements[0].id), {50, -20}, 2);
    const DisplayConfig secondMoved = shown(1);
    ASSERT_NE(secondMoved, second);
    undo();
    EXPECT_EQ(shown(1), second);
    undo();
    EXPECT_EQ(shown(1), second);
    EXPECT_EQ(shown(0), firstMoved);
    redo();
    EXPECT_EQ(shown(1), secondMoved);

    state().setActivePresetID(first.id);
    undo();
    EXPECT_EQ(shown(0).elements[0], firstMoved.elements[0]);
    EXPECT_EQ(shown(0).elements[1], first.elements[1]);
    undo();
    EXPECT_EQ(shown(0), first);
    redo();
    redo();
    EXPECT_EQ(shown(0), firstMoved);
    EXPECT_EQ(shown(1), secondMoved);
    QApplication::setActiveWindow(nullptr);
}

// Ctrl+Z takes no move back while the picture is out of sight: scrolled away in its column, the
// key does nothing; scrolled back into sight, it takes the move back.
TEST_F(PreviewCanvas, CtrlZTakesNoMoveBackUnseen) {
    usePreset({element(0.2, 0.2), element(0.6, 0.6)});
    auto *column = new QScrollArea;
    column->setWidgetResizable(true);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *above = new QWidget;
    above->setFixedHeight(2000);
    auto *canvas = new PositionPreviewCanvas(
        state(), [this] { return state().activePresetIndex(); },
        [this](const Uuid &id) { state().removeElement(id); }, options());
    canvas->setMinimumHeight(400);
    layout->addWidget(above);
    layout->addWidget(canvas);
    column->setWidget(page);
    QWidget &window = show(column);
    QApplication::setActiveWindow(&window);
    column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const DisplayConfig before = preset();
    dragFrom(*canvas, grip(*canvas, idOf(0)), {40, 30}, 2);
    ASSERT_NE(preset(), before);
    const DisplayConfig moved = preset();

    column->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(canvas->canvasArea()->visibleRegion().isEmpty());
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(preset(), moved);

    column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(preset(), before);
    QApplication::setActiveWindow(nullptr);
}

// The chips' worker, kept beyond the end of the process's objects.
std::shared_ptr<platform::SerialWorker> *keptWorker = nullptr;

// What a process that draws chips does as it ends: the chips' worker is busy with thousands of
// texts as the test (run alone, in a process of its own) returns, and the process ends while it
// is. The worker is let finish what it was given after the process's objects have gone, as an
// end that takes its time (a slow teardown, a loaded machine) lets it.
TEST(ChipTextsProcess, DISABLED_EndsWhileTheWorkerDrawsTexts) {
    // Registered before the chips' drawing is made, so that it runs after its teardown.
    std::atexit([] {
        if (keptWorker != nullptr) {
            (*keptWorker)->waitUntilIdle();
        }
    });
    keptWorker = new std::shared_ptr<platform::SerialWorker>(ChipTexts::sharedWorker());
    ChipTexts texts(ChipTexts::sharedWorker());
    const TextRenderer::DisplayParams params;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = "Chip text number " + std::to_string(i);
        texts.want(text, text, params, 1);
    }
    texts.endPass();
    // The drawing is handed over once the event loop turns.
    QCoreApplication::processEvents();
    ASSERT_TRUE(texts.isWaiting());
}

// A process ends cleanly while the chips' worker lays out texts: the application's teardown
// takes the fonts away only once the worker has stopped, whatever it was given.
TEST(ChipTextsProcess, AProcessEndsCleanlyWhileTheWorkerDrawsTexts) {
    for (int run = 0; run < 3; ++run) {
        const testing::ChildProcess child = testing::ChildProcess::run(
            "/proc/self/exe",
            {"--gtest_also_run_disabled_tests",
             "--gtest_filter=ChipTextsProcess.DISABLED_EndsWhileTheWorkerDrawsTexts"});
        EXPECT_EQ(child.status, 0) << child.output;
        EXPECT_EQ(child.output.find("CRITICAL"), std::string::npos) << child.output;
    }
}

// Texts drawn on a worker: a chip is drawn once its text has come, in its box; until then
// nothing is drawn for it, and nothing takes the click there.
TEST_F(PreviewCanvas, OnAWorkerAChipIsDrawnOnceItsTextHasCome) {
    usePreset({element(0.3, 0.3)});
    auto worker = std::make_shared<platform::SerialWorker>();
    PositionPreviewCanvas &canvas = showCanvas({.textWorker = worker});
    const PreviewChipView &chip = *canvas.chip(idOf(0));
    if (canvas.isDrawingTexts()) {
        EXPECT_FALSE(chip.isDrawn());
        EXPECT_EQ(canvas.canvasArea()->chipAt(QPointF(0.3 * 800 + 2, 0.7 * 450 - 2)), nullptr);
    }
    worker->waitUntilIdle();
    platform::MainQueue::runPending();
    settle();
    EXPECT_FALSE(canvas.isDrawingTexts());
    ASSERT_TRUE(chip.isDrawn());
    const QRectF box = canvas.canvasArea()->drawnBox(idOf(0));
    EXPECT_NEAR(box.left(), 0.3 * 800, 1e-9);
    EXPECT_EQ(canvas.canvasArea()->chipAt(box.center()), &chip);

    // A little smaller, the chip is drawn at its new scale once that picture has come: a copy
    // of its pixels, not the old picture stretched.
    canvas.window()->resize(canvas.window()->width() - 40, canvas.window()->height());
    settle();
    worker->waitUntilIdle();
    platform::MainQueue::runPending();
    settle();
    const QRectF smaller = canvas.canvasArea()->drawnBox(idOf(0));
    ASSERT_LT(smaller.width(), box.width() * 0.97);
    const double ratio = canvas.canvasArea()->devicePixelRatioF();
    EXPECT_NEAR(chip.image().width(), smaller.width() * ratio, 1);
    EXPECT_NEAR(chip.image().height(), smaller.height() * ratio, 1);
}

// A crowded canvas on a worker draws the chips below the selection from one picture the
// worker composed of them, and each chip itself only where it changed since: what it shows is
// what drawing every chip shows, once the picture has come and before a new one has (a chip
// selected, another removed).
TEST_F(PreviewCanvas, ACrowdedCanvasOnAWorkerShowsWhatDrawingEveryChipShows) {
    const DisplayConfig crowded = sample::crowdedPreset(300);
    state().setPresets({crowded});
    state().setActivePresetID(crowded.id);
    auto worker = std::make_shared<platform::SerialWorker>();
    PositionPreviewCanvas &composed = showCanvas({.textWorker = worker});
    PositionPreviewCanvas &direct = showCanvas();
    const auto finish = [&] {
        do {
            worker->waitUntilIdle();
            platform::MainQueue::runPending();
            settle();
        } while (composed.isDrawingTexts());
    };
    // Pixel for pixel, but for the rounding of blending a picture of chips rather than each.
    const auto expectAlike = [&](const char *when) {
        SCOPED_TRACE(when);
        const QImage seen = composed.canvasArea()->grab().toImage();
        const QImage drawn = direct.canvasArea()->grab().toImage();
        ASSERT_EQ(seen.size(), drawn.size());
        int worst = 0;
        for (int y = 0; y < seen.height(); ++y) {
            for (int x = 0; x < seen.width(); ++x) {
                const QRgb a = seen.pixel(x, y);
                const QRgb b = drawn.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        }
        EXPECT_LE(worst, 2);
    };
    finish();
    ASSERT_EQ(composed.chips().size(), 300U);
    expectAlike("composed");

    const std::vector<PreviewChipView *> chips = composed.chips();
    const PreviewChipView *middle =
        composed.canvasArea()->chipAt(chips[150]->boxInCanvas().center());
    ASSERT_NE(middle, nullptr);
    state().selectElement(middle->elementID(), false);
    expectAlike("selected, before the new picture");
    // The picture shown was the one before the click: a new one is being drawn.
    EXPECT_TRUE(composed.canvasArea()->isComposing());
    finish();
    expectAlike("selected");

    state().removeElement(chips[40]->elementID());
    expectAlike("removed, before the new picture");
    EXPECT_TRUE(composed.canvasArea()->isComposing());
    finish();
    expectAlike("removed");
}

// A box larger than the frame allows where it is stored is drawn where the effect draws it,
// inside the frame; neither a resize nor a text that grows writes the preset.
TEST_F(PreviewCanvas, AChipOutsideTheFrameIsDrawnWhereTheEffectPlacesItAndNothingIsWritten) {
    BurnInElement timecode = element(0.3, 0.95, MetadataField::sourceTC, "TC:");
    usePreset({timecode, element(0.97, 0.5, MetadataField::custom, "Property of Ostrevale")});
    PositionPreviewCanvas &canvas = showCanvas();
    int writes = 0;
    QObject::connect(&state(), &AppState::presetsChanged, &canvas, [&writes] { ++writes; });
    std::vector<DisplayConfig> presets = state().presets();
    presets[0].showStackedLayers = true;
    state().setPresets(presets);
    canvas.window()->resize(600, 640);
    settle();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(stored(0).posY, 0.95);
    EXPECT_EQ(stored(1).posX, 0.97);
    const QRectF frame = canvas.canvasArea()->picture().frame;
    const QRectF grown = canvas.canvasArea()->drawnBox(idOf(0));
    EXPECT_NEAR(grown.top(), frame.top(), 1e-9);
    EXPECT_NEAR(canvas.canvasArea()->drawnBox(idOf(1)).right(), frame.right(), 1e-9);
    EXPECT_LT(canvas.chip(idOf(1))->placedPosition().first, 0.97);
}

// The brightness of the picture's pixel at (x, y).
int brightness(const QImage &image, int x, int y) {
    return qGray(image.pixel(x, y));
}

// Runs of pixels brighter than the lit picture along a row or a column: the grid's lines.
std::vector<int> brightRuns(const QImage &image, bool alongRow, int at, int from, int to) {
    std::vector<int> runs;
    bool inRun = false;
    int brightest = 0;
    for (int i = from; i < to; ++i) {
        const int value = alongRow ? brightness(image, i, at) : brightness(image, at, i);
        if (value > 24) {
            brightest = inRun ? std::max(brightest, value) : value;
            inRun = true;
        } else if (inRun) {
            runs.push_back(brightest);
            inRun = false;
        }
    }
    return runs;
}

TEST_F(PreviewCanvas, AnIndexOutsideThePresetsShowsTheDefaultPresetAndEditsGoNowhere) {
    usePreset({element(0.3, 0.3)});
    auto *canvas = new PositionPreviewCanvas(
        state(), [] { return std::optional<std::size_t>(5); }, {}, options());
    show(canvas);
    // The default preset: source timecode "TC:" and the clip name, on the sample frame.
    ASSERT_EQ(canvas->chips().size(), 2u);
    EXPECT_EQ(canvas->chips()[0]->renderText(), "TC: 01:00:00:00");
    EXPECT_EQ(canvas->chips()[1]->renderText(), "A001C001_250101_ABCD");
    const std::vector<DisplayConfig> before = state().presets();
    drag(*canvas, canvas->chips()[0]->elementID(), {40, -40});
    canvas->setCropAspectRatio(2.39);
    EXPECT_EQ(state().presets(), before);
    // The same chips stay: the default preset is made once.
    EXPECT_EQ(canvas->chips().size(), 2u);
}

TEST_F(PreviewCanvas, DrawsABlackFrameTheLitPictureItsCropOutlineAndTheGrid) {
    BurnInElement hidden = element(0.5, 0.5);
    hidden.isEnabled = false;
    usePreset({hidden}, {.visiblePictureAspectRatio = 4.0 / 3.0});
    PositionPreviewCanvas &canvas = showCanvas();
    EXPECT_TRUE(canvas.chips().empty());
    ASSERT_EQ(canvas.canvasArea()->size(), QSize(800, 450));

    // 4:3 in 16:9: the picture is 600 wide from x 100, black bars beside it, outlined.
    QImage image = canvas.canvasArea()->grab().toImage();
    EXPECT_EQ(image.pixel(50, 225), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(750, 225), qRgb(0, 0, 0));
    EXPECT_NEAR(brightness(image, 400, 225), 18, 2); // white at 0.07
    EXPECT_GT(brightness(image, 100, 225), brightness(image, 110, 225) + 5);
    EXPECT_GT(brightness(image, 699, 225), brightness(image, 690, 225) + 5);

    // Without a crop the picture is the frame, with no outline.
    canvas.setCropAspectRatio(std::nullopt);
    EXPECT_EQ(preset().visiblePictureAspectRatio, std::nullopt);
    image = canvas.canvasArea()->grab().toImage();
    EXPECT_NEAR(brightness(image, 50, 225), 18, 2);
    EXPECT_EQ(brightness(image, 100, 225), brightness(image, 110, 225));
    EXPECT_EQ(brightness(image, 1, 225), brightness(image, 10, 225));

    // N - 1 lines each way; for an even N the middle one is the brighter centre line.
    canvas.setShowGrid(true);
    for (const int divisions : {2, 3, 4, 8}) {
        SCOPED_TRACE(divisions);
        canvas.setGridDivisions(divisions);
        image = canvas.canvasArea()->grab().toImage();
        const std::vector<int> across = brightRuns(image, true, 20, 3, 797);
        const std::vector<int> down = brightRuns(image, false, 20, 3, 447);
        ASSERT_EQ(across.size(), static_cast<std::size_t>(divisions - 1));
        ASSERT_EQ(down.size(), static_cast<std::size_t>(divisions - 1));
        const bool centred = brightness(image, 400, 20) > 24 || brightness(image, 399, 20) > 24;
        EXPECT_EQ(centred, divisions % 2 == 0);
        if (divisions % 2 == 0) {
            const int middle = divisions / 2 - 1;
            EXPECT_EQ(std::ranges::max(across), across[middle]);
            if (divisions > 2) {
                EXPECT_GT(across[middle], across[0]);
            }
        }
    }
    canvas.setShowGrid(false);
    image = canvas.canvasArea()->grab().toImage();
    EXPECT_TRUE(brightRuns(image, true, 20, 3, 797).empty());
}

TEST_F(PreviewCanvas, ShowsEnabledElementsOnlyAndNotesStackedBlocksEvenDisabled) {
    BurnInElement block = element(0.1, 0.1, MetadataField::stackedLayerReel, "REEL");
    block.isEnabled = false;
    usePreset({element(0.5, 0.5), block});
    PositionPreviewCanvas &canvas = showCanvas();
    ASSERT_EQ(canvas.chips().size(), 1u);
    EXPECT_EQ(canvas.chips()[0]->elementID(), idOf(0));
    EXPECT_TRUE(canvas.stackedLayerNote()->isVisible());
    EXPECT_EQ(canvas.stackedLayerNote()->text(), PositionPreviewCanvas::stackedLayerNoteText);
    EXPECT_TRUE(canvas.hintLabel()->isVisible());
    // A chip is the burn-in's own box: the hint tells of no approximation.
    EXPECT_FALSE(canvas.hintLabel()->text().contains(QStringLiteral("approximate")));

    usePreset({element(0.5, 0.5)});
    EXPECT_FALSE(canvas.stackedLayerNote()->isVisible());
}

// The keys act on the canvas only while it has the keyboard, its ring round the chip they act
// on: Space selects the next chip (Shift: the one before), the arrows move the selection a
// point at a time (ten with Shift), without snapping, written once when the key is let go, and
// Escape selects none.
TEST_F(PreviewCanvas, TheKeyboardOnTheCanvasSelectsAndMoves) {
    usePreset({element(0.5, 0.5), element(0.2, 0.2), element(0.7, 0.7)});
    PositionPreviewCanvas &canvas = showCanvas();
    QApplication::setActiveWindow(canvas.window());
    int writes = 0;
    QObject::connect(&state(), &AppState::presetsChanged, &canvas, [&writes] { ++writes; });
    const auto key = [](QWidget *to, QEvent::Type type, int code, bool repeat,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(type, code, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(to, &event);
    };
    PreviewCanvasArea *area = canvas.canvasArea();
    EXPECT_EQ(area->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    area->setFocus(Qt::TabFocusReason);
    corvane::CorvaneFocusRing::keyboardMovedFocus(canvas.window());
    QTest::keyClick(area, Qt::Key_Space);
    EXPECT_EQ(state().selectedElementIDs(), ids({idOf(0)}));
    QTest::keyClick(area, Qt::Key_Space);
    EXPECT_EQ(state().selectedElementIDs(), ids({idOf(1)}));
    QTest::keyClick(area, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(state().selectedElementIDs(), ids({idOf(0)}));

    // Held down: a press, four repeats, then the key let go.
    key(area, QEvent::KeyPress, Qt::Key_Right, false);
    for (int repeat = 0; repeat < 4; ++repeat) {
        key(area, QEvent::KeyRelease, Qt::Key_Right, true);
        key(area, QEvent::KeyPress, Qt::Key_Right, true);
    }
    const QRectF picture = area->picture().visible;
    EXPECT_EQ(writes, 0);
    EXPECT_DOUBLE_EQ(area->drawnBox(idOf(0)).left(), picture.left() + picture.width() / 2 + 5);
    key(area, QEvent::KeyRelease, Qt::Key_Right, false);
    EXPECT_EQ(writes, 1);
    EXPECT_DOUBLE_EQ(stored(0).posX, 0.5 + 5.0 / picture.width());
    key(area, QEvent::KeyPress, Qt::Key_Down, false, Qt::ShiftModifier);
    key(area, QEvent::KeyRelease, Qt::Key_Down, false, Qt::ShiftModifier);
    EXPECT_EQ(writes, 2);
    EXPECT_DOUBLE_EQ(stored(0).posY, 0.5 - 10.0 / picture.height());
    // Next to a sibling's edge a point's move is a point: nothing snaps.
    usePreset({element(0.5, 0.5), element(0.5 + 4.0 / picture.width(), 0.2)});
    state().selectElement(idOf(0), false);
    key(area, QEvent::KeyPress, Qt::Key_Right, false);
    key(area, QEvent::KeyRelease, Qt::Key_Right, false);
    EXPECT_DOUBLE_EQ(stored(0).posX, 0.5 + 1.0 / picture.width());
    QTest::keyClick(area, Qt::Key_Escape);
    EXPECT_TRUE(state().selectedElementIDs().empty());
    // Nothing selected: an arrow moves nothing.
    key(area, QEvent::KeyPress, Qt::Key_Right, false);
    key(area, QEvent::KeyRelease, Qt::Key_Right, false);
    EXPECT_DOUBLE_EQ(stored(0).posX, 0.5 + 1.0 / picture.width());
    QApplication::setActiveWindow(nullptr);
}

// Delete removes the selection only from the canvas's picture while it shows it has the
// keyboard, and asks first, naming what it removes: never from a text field, a button
// elsewhere, the window with no control that has the keyboard, or the picture given the
// keyboard unseen.
TEST_F(PreviewCanvas, DeleteAsksToRemoveTheSelectionOnlyFromAChipSeenWithTheKeyboard) {
    usePreset({element(0.1, 0.1), element(0.2, 0.2), element(0.3, 0.3), element(0.4, 0.4)});
    state().selectElement(idOf(0), false);
    state().selectElement(idOf(1), true);
    state().selectElement(idOf(3), true);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *field = new QLineEdit;
    auto *button = new QPushButton(QStringLiteral("Elsewhere"));
    auto *canvas = new PositionPreviewCanvas(
        state(), [this] { return state().activePresetIndex(); },
        [this](const Uuid &id) { state().removeElement(id); }, options());
    layout->addWidget(field);
    layout->addWidget(button);
    layout->addWidget(canvas);
    // As every window of the host has it.
    corvane::CorvaneFocusRing::install();
    QWidget &window = show(page);
    QApplication::setActiveWindow(&window);

    // The window with nothing that has the keyboard, a text field, a button: not theirs.
    field->clearFocus();
    QTest::keyClick(&window, Qt::Key_Delete);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Delete);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Delete);
    QTest::keyClick(button, Qt::Key_Backspace);
    // The picture given the keyboard by no key of the user's shows no ring: the key goes
    // nowhere.
    window.setAttribute(Qt::WA_KeyboardFocusChange, false);
    PreviewCanvasArea *area = canvas->canvasArea();
    area->setFocus(Qt::OtherFocusReason);
    ASSERT_FALSE(corvane::CorvaneFocusRing::isShownAround(area));
    QTest::keyClick(area, Qt::Key_Delete);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(preset().elements.size(), 4u);

    // Seen, it asks; cancelled, nothing goes; confirmed, the three go in one write.
    ASSERT_TRUE(corvane::CorvaneFocusRing::isShownAround(area));
    goesAhead = false;
    QTest::keyClick(area, Qt::Key_Delete);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, QStringLiteral("Remove 3 elements?"));
    EXPECT_EQ(preset().elements.size(), 4u);
    goesAhead = true;
    int writes = 0;
    QObject::connect(&state(), &AppState::presetsChanged, canvas, [&writes] { ++writes; });
    QTest::keyClick(area, Qt::Key_Backspace);
    ASSERT_EQ(questions.size(), 2u);
    ASSERT_EQ(preset().elements.size(), 1u);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(stored(0).posX, 0.3);
    EXPECT_TRUE(state().selectedElementIDs().empty());
    // Nothing selected: nothing is asked.
    QTest::keyClick(area, Qt::Key_Delete);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(preset().elements.size(), 1u);
    QApplication::setActiveWindow(nullptr);
}

TEST_F(PreviewCanvas, TheGridStepperStaysWithinTwoToEight) {
    struct Case {
        int start;
        bool up;
        int clicks;
        int result;
    };
    const Case cases[] = {
        {7, true, 3, 8}, {3, false, 3, 2}, {3, true, 2, 5}, {12, false, 0, 8}, {0, true, 0, 2}};
    usePreset({element(0.5, 0.5)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        PositionPreviewCanvas &canvas = showCanvas({.showGrid = true, .gridDivisions = c.start});
        GridStepper &stepper = *canvas.gridStepper();
        for (int i = 0; i < c.clicks; ++i) {
            (c.up ? stepper.incrementButton() : stepper.decrementButton())->click();
        }
        EXPECT_EQ(canvas.gridDivisions(), c.result);
        EXPECT_EQ(stepper.text(), QStringLiteral("%1×%1").arg(c.result));
        EXPECT_EQ(canvas.chip(idOf(0))->inputs().gridDivisions, c.result);
    }
}

TEST_F(PreviewCanvas, TurningTheGridOffKeepsItsSettingsAndSnapStillReachesTheChips) {
    usePreset({element(0.5, 0.5)});
    PositionPreviewCanvas &canvas =
        showCanvas({.showGrid = true, .snapToGrid = true, .gridDivisions = 5});
    EXPECT_TRUE(canvas.snapToggle()->isVisible());
    canvas.gridToggle()->click();
    EXPECT_FALSE(canvas.showGrid());
    EXPECT_FALSE(canvas.snapToggle()->isVisible());
    EXPECT_FALSE(canvas.gridStepper()->isVisible());
    EXPECT_TRUE(canvas.chip(idOf(0))->inputs().snapToGrid);
    EXPECT_EQ(canvas.chip(idOf(0))->inputs().gridDivisions, 5);
    canvas.gridToggle()->click();
    EXPECT_TRUE(static_cast<QAbstractButton *>(canvas.snapToggle())->isChecked());
    EXPECT_EQ(canvas.gridStepper()->value(), 5);
}

// Two timelines of one library: "Wide" at 1920 × 1080 and "Square" at 1080 × 1080.
class PreviewCanvasResolution : public PreviewTest {
protected:
    void SetUp() override {
        sample::LibraryDescription library =
            describedLibrary("Frames", {{"Wide", 1}, {"Square", 1}});
        sample::Timeline &square = library.events.at(0).timelines.at(1);
        square.frameWidth = 1080;
        square.frameHeight = 1080;
        const std::filesystem::path bundle =
            sample::SampleLibraryWriter::write(library, folder.path());
        AppState::Services services = fakeServices();
        services.scanLibrary = &LibraryScanner::scan;
        services.writeSnapshot = [this](const TandrelSnapshot &snapshot) {
            written.push_back(snapshot.displayConfig);
        };
        state_ = std::make_unique<AppState>(services);
        state().addLibrary(bundle);
        platform::MainQueue::runPending();
        for (const TimelineChoice &timeline : state().availableTimelines()) {
            timelines[timeline.name] = timeline.id;
        }
        state().setActiveTimeline(timelines.at("Wide"));
        ASSERT_EQ(state().activeTimelineResolution(), (Size{1920, 1080}));
    }

    ScratchFolder folder;
    std::map<std::string, std::string> timelines;
    // The preset of every snapshot written, in order.
    std::vector<DisplayConfig> written;
};

TEST_F(PreviewCanvasResolution, ANewAspectRescalesAndClampsEachElementOnceInEveryView) {
    // Outside the frame once the square frame makes the chips relatively wider.
    usePreset({element(0.95, 0.5), element(0.5, 0.5)});
    PositionPreviewCanvas &wide = showCanvas();
    PositionPreviewCanvas &narrow = showCanvas();
    narrow.window()->resize(500, 640);
    settle();
    // Shown for the first time, or resized, nothing is pulled in.
    EXPECT_EQ(stored(0).posX, 0.95);
    const double scaleBefore = wide.chip(idOf(0))->inputs().scale;

    state().setActiveTimeline(timelines.at("Square"));
    settle();
    EXPECT_GT(wide.canvasArea()->height(), 450);
    const QRectF frame = wide.canvasArea()->picture().frame;
    EXPECT_NEAR(frame.width(), frame.height(), 1);
    EXPECT_DOUBLE_EQ(wide.chip(idOf(0))->inputs().scale, frame.width() / 1080);
    EXPECT_NE(wide.chip(idOf(0))->inputs().scale, scaleBefore);

    // Both views pulled the element in from the stored position: the result is the tighter
    // of their clamps, not a correction added twice or four times.
    const double inWide = wide.chip(idOf(0))->dragMath().clampToFrame(0.95, 0.5).first;
    const double inNarrow = narrow.chip(idOf(0))->dragMath().clampToFrame(0.95, 0.5).first;
    ASSERT_LT(inWide, 0.95);
    EXPECT_DOUBLE_EQ(stored(0).posX, std::min(inWide, inNarrow));
    EXPECT_EQ(stored(0).posY, 0.5);
    EXPECT_EQ(stored(1).posX, 0.5);

    // A resize alone moves nothing.
    const double clamped = stored(0).posX;
    wide.window()->resize(300, 640);
    settle();
    EXPECT_EQ(stored(0).posX, clamped);
}

} // namespace
} // namespace tandrel::testing
