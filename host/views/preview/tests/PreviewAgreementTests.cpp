// The chips against the plug-in. Both lay out the same elements in a 1920 × 1080 frame: the
// chips as a canvas shows them (the canvas of the layout editor pane and the larger one of the
// preview window), the plug-in through its text resolution on the chips' sample frame, its
// rasteriser and its overlay geometry, down to the quad it draws. The box a chip stands on
// must be the box the plug-in draws, and the chip's left and bottom edges its edges.
//
// The program is built twice: once on the fonts the plug-in's tests pin, once on the machine's
// own font configuration (on a stock desktop, slight hinting), where a measure of the preview's
// own would drift from the plug-in's by a part of a pixel per character.
#include "core/model/BundledPresets.h"
#include "designkit/CorvaneReadingOrder.h"
#include "host/views/common/Preferences.h"
#include "host/views/layout/DisplaySettingsView.h"
#include "host/views/main/ContentView.h"
#include "host/views/main/HostNotifications.h"
#include "host/views/main/LibraryPicker.h"
#include "host/views/main/PluginVersionWarningBanner.h"
#include "host/views/preview/ChipLayout.h"
#include "host/views/preview/ChipSampleFrame.h"
#include "host/views/preview/ChipTexts.h"
#include "host/views/preview/PositionPreviewWindow.h"
#include "host/views/preview/RenderBox.h"
#include "host/views/preview/tests/PreviewFixture.h"
#include "platform/fxplug/FxImageTile.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Surface.h"
#include "platform/runtime/KeyValueStore.h"
#include "platform/runtime/ManualClock.h"
#include "platform/runtime/SerialWorker.h"
#include "plugin/BurnInText.h"
#include "plugin/OverlayGeometry.h"
#include "plugin/OverlayRenderer.h"
#include "plugin/RenderState.h"
#include "plugin/TextPainter.h"
#include "plugin/TextRenderer.h"

#include <gtest/gtest.h>

#ifdef TANDREL_TEST_FONTS_CONF
#define PREVIEW_AGREEMENT PreviewAgreementOnPinnedFonts
#else
#define PREVIEW_AGREEMENT PreviewAgreementOnTheMachinesFonts
#endif

namespace tandrel::testing {
namespace {

constexpr double frameWidth = 1920;
constexpr double frameHeight = 1080;

// The canvas of the layout editor pane at the main window's opening size and the preview
// window's, in points (the canvas's picture is as wide as the window holding it).
constexpr int paneWidth = 523;
constexpr int windowWidth = 1017;

// A box in frame pixels: its lower-left corner measured from the frame's lower-left corner,
// y up, and its size.
struct Box {
    double left;
    double bottom;
    double width;
    double height;
    double centreX() const { return left + width / 2; }
};

BurnInElement sized(MetadataField field, std::string label, double x, double y, double fontSize) {
    BurnInElement element(field);
    element.label = std::move(label);
    element.posX = x;
    element.posY = y;
    element.fontSize = fontSize;
    return element;
}

BurnInElement custom(std::string label, double x, double y, double fontSize) {
    return sized(MetadataField::custom, std::move(label), x, y, fontSize);
}

// The source timecode's label and value, as in the built-in "Colorist" preset.
BurnInElement coloristTimecode() {
    return sized(MetadataField::sourceTC, "TC:", 0.05, 0.05, 32);
}

// A label of `count` characters in words, as a user types one.
std::string words(std::size_t count) {
    std::string text;
    while (text.size() < count) {
        text += text.empty() ? "Watermark" : " for review";
    }
    return text.substr(0, count);
}

class PREVIEW_AGREEMENT : public PreviewTest {
protected:
    // Where the plug-in draws the element's text, on the chips' sample frame.
    Box plugin(const BurnInElement &element, const DisplayOptions &options = {}) {
        const std::optional<std::string> text =
            BurnInText::resolve(element, ChipSampleFrame::metadata(), false, std::nullopt);
        EXPECT_TRUE(text);
        const std::optional<TextRenderer::RenderedText> drawn = renderer.render(
            text.value_or(""), element.id, TextRenderer::elementParams(element), *device);
        EXPECT_TRUE(drawn);
        if (!drawn) {
            return {};
        }
        const OverlayGeometry::Rect visible = OverlayGeometry::visiblePicture(
            static_cast<float>(frameWidth), static_cast<float>(frameHeight),
            options.visiblePictureAspectRatio);
        const OverlayGeometry::Point corner = OverlayGeometry::elementCorner(
            visible, element.posX, element.posY, drawn->width, drawn->height,
            options.constrainToVisiblePicture.value_or(false));
        // The quad as drawn into a tile whose rows run up: far right, far left, near right,
        // near left, in clip space.
        const auto quad = OverlayGeometry::quad(
            corner, drawn->width, drawn->height, static_cast<float>(frameWidth),
            static_cast<float>(frameHeight), platform::FxImageOrigin::bottomLeft);
        return {(quad[3].position[0] + 1) * frameWidth / 2,
                (1 - quad[3].position[1]) * frameHeight / 2, static_cast<double>(drawn->width),
                static_cast<double>(drawn->height)};
    }

    // A canvas of the active preset in a window `width` points wide.
    PositionPreviewCanvas &canvasOf(int width) {
        auto *canvas = new PositionPreviewCanvas(
            state(), [this] { return state().activePresetIndex(); },
            [this](const Uuid &id) { state().removeElement(id); }, options());
        show(canvas, {width, width});
        return *canvas;
    }

    // A rectangle of the canvas in frame pixels.
    static Box inFrame(const PositionPreviewCanvas &canvas, const QRectF &box) {
        const QRectF frame = canvas.canvasArea()->picture().frame;
        const double pixels = frameWidth / frame.width();
        return {(box.left() - frame.left()) * pixels, (frame.bottom() - box.bottom()) * pixels,
                box.width() * pixels, box.height() * pixels};
    }

    // Where the canvas puts the box the element's chip stands on, in frame pixels.
    static Box shown(const PositionPreviewCanvas &canvas, const Uuid &id) {
        return inFrame(canvas, canvas.chip(id)->boxInCanvas());
    }

    std::shared_ptr<platform::Device> device = platform::Device::make({7, "agreement"});
    TextRenderer renderer;
};

TEST_F(PREVIEW_AGREEMENT, BoxesAgreeInsideAtEachEdgeAndCornerAndOverWideInEitherPreview) {
    struct Case {
        const char *name;
        BurnInElement element;
        DisplayOptions options;
    };
    const Case cases[] = {
        {"inside", custom("Scene 12 / Take 3", 0.3, 0.5, 36), {}},
        {"a value the label stands before", coloristTimecode(), {}},
        {"inside a scope crop", custom("QC", 0.85, 0.3, 30), {.visiblePictureAspectRatio = 2.39}},
        // 72-pixel text near the right edge: the plug-in draws it from W − its width.
        {"across the right edge", custom("Property of Ostrevale", 0.9, 0.5, 72), {}},
        {"across the left edge", custom("Reel A001", -0.2, 0.4, 48), {}},
        {"across the top edge", custom("Top", 0.4, 0.98, 60), {}},
        {"across the bottom edge", custom("Bottom", 0.4, -0.15, 60), {}},
        {"in the top right corner", custom("Corner 01:00:00:00", 0.97, 0.99, 44), {}},
        {"in the bottom left corner", custom("Corner", -0.1, -0.1, 44), {}},
        {"wider than the frame on one line",
         custom("Watermark applied by Ostrevale for review only", 0.3, 0.5, 72),
         {}},
        // Wrapped by the plug-in at its frame limit into two lines.
        {"98 characters at 36", custom(words(98), 0.1, 0.5, 36), {}},
        // Cut after 300 characters with "…", then wrapped.
        {"320 characters at 24", custom(words(320), 0.05, 0.9, 24), {}},
        // Kept inside the visible picture of a 2.39 crop, above the letterbox band.
        {"constrained at the crop's top",
         custom("Constrained", 0.5, 0.97, 40),
         {.visiblePictureAspectRatio = 2.39, .constrainToVisiblePicture = true}},
        {"unconstrained in the band",
         custom("Band", 0.5, 1.08, 40),
         {.visiblePictureAspectRatio = 2.39}},
    };
    for (const Case &c : cases) {
        for (const int width : {paneWidth, windowWidth}) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(width));
            usePreset({c.element}, c.options);
            const PositionPreviewCanvas &canvas = canvasOf(width);
            const Box drawn = plugin(c.element, c.options);
            const Box box = shown(canvas, idOf(0));
            EXPECT_NEAR(box.width, drawn.width, 1);
            EXPECT_NEAR(box.height, drawn.height, 1);
            EXPECT_NEAR(box.left, drawn.left, 1);
            EXPECT_NEAR(box.bottom, drawn.bottom, 1);
        }
    }
}

TEST_F(PREVIEW_AGREEMENT, AnOverWideTextWrapsAsThePluginWrapsIt) {
    // 98 characters at 36 are wider than the plug-in's frame limit on one line: two lines, 2
    // pixels apart, none wider than the limit.
    const Box line = plugin(custom("x", 0, 0, 36));
    usePreset({custom(words(98), 0.1, 0.5, 36)});
    const Box box = shown(canvasOf(paneWidth), idOf(0));
    EXPECT_LE(box.width, TextPainter::frameLimit + 16);
    EXPECT_NEAR(box.height - 16, 2 * (line.height - 16) + 2, 1);
}

TEST_F(PREVIEW_AGREEMENT, ACentredElementIsCentredInTheRenderAndBothPreviewsCentreItAlike) {
    const BurnInElement timecode = coloristTimecode();
    std::vector<double> centred;
    for (const int width : {paneWidth, windowWidth}) {
        SCOPED_TRACE(width);
        // The centring button.
        usePreset({timecode});
        PositionPreviewCanvas &canvas = canvasOf(width);
        state().setSelectedElementIDs({idOf(0)});
        state().setSelectedElementID(idOf(0));
        canvas.canvasArea()->centreHorizontallyButton(idOf(0))->click();
        EXPECT_NEAR(plugin(stored(0)).centreX(), frameWidth / 2, 1);
        centred.push_back(stored(0).posX);

        // A drag that ends 3 points short of the centre snaps onto it.
        usePreset({timecode});
        PositionPreviewCanvas &dragged = canvasOf(width);
        const PreviewChipView &chip = *dragged.chip(idOf(0));
        const double frameCentre = dragged.canvasArea()->picture().frame.center().x();
        drag(dragged, idOf(0), {frameCentre - chip.boxInCanvas().center().x() - 3, 0}, 3);
        EXPECT_NEAR(plugin(stored(0)).centreX(), frameWidth / 2, 1);
        EXPECT_DOUBLE_EQ(stored(0).posX, centred.back());
    }
    EXPECT_NEAR(centred[0], centred[1], 1e-9);
}

// Every built-in preset and a crowded preset whose texts overlap, rendered through the
// plug-in's overlay into a 1920 × 1080 frame on the chips' sample frame, against the chips of
// the layout editor pane in a main window at 1024 × 600, 1100 × 700 and its opening size, and
// of the position preview window at those sizes: each chip is the box the plug-in draws its
// element's text in, within 1.1 frame pixels on every edge, and a click at the middle of what
// shows of each text selects the chip drawn on top there.
class PreviewAgreementAtEverySize : public PREVIEW_AGREEMENT {
protected:
    // Where the plug-in's overlay draws the element, read from the frame it renders: the
    // element alone, its background made opaque so that its whole box shows in the pixels,
    // in frame pixels from the frame's lower-left corner.
    Box rendered(const BurnInElement &element, const DisplayOptions &options) {
        RenderState state;
        BurnInElement alone = element;
        alone.showBackground = true;
        alone.bgOpacity = 1;
        // Where the sample frame gives the element no text of its own (a role nobody has
        // chosen), the chip shows its name; the plug-in draws that name the same way.
        if (!BurnInText::resolve(element, ChipSampleFrame::metadata(),
                                 options.showStackedLayers.value_or(false), std::nullopt)) {
            alone.field = MetadataField::custom;
            alone.label = RenderBox::text(element, options.showStackedLayers.value_or(false));
        }
        state.elements = {alone};
        state.visiblePictureAspectRatio = options.visiblePictureAspectRatio;
        state.constrainToVisiblePicture = options.constrainToVisiblePicture.value_or(false);
        state.showRecord(ChipSampleFrame::metadata());
        auto surface =
            platform::Surface::create(static_cast<int>(frameWidth), static_cast<int>(frameHeight),
                                      platform::Surface::formatBGRA);
        const platform::FxImageTile tile(surface, gpu, {0, 0, 1920, 1080}, {0, 0, 1920, 1080},
                                         platform::FxImageOrigin::bottomLeft);
        const platform::FxData data = state.encoded();
        overlay.renderFrame(tile, &data);
        // Rows run up from the frame's foot: the first row with ink is the box's bottom.
        int left = 1920, right = 0, bottom = 1080, top = 0;
        for (int row = 0; row < surface->height(); ++row) {
            const std::byte *line = surface->baseAddress() + row * surface->bytesPerRow();
            for (int x = 0; x < surface->width(); ++x) {
                if (line[4 * x + 3] != std::byte{0}) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    bottom = std::min(bottom, row);
                    top = std::max(top, row + 1);
                }
            }
        }
        EXPECT_LT(left, right) << "nothing drawn for " << element.label;
        return {static_cast<double>(left), static_cast<double>(bottom),
                static_cast<double>(right - left), static_cast<double>(top - bottom)};
    }

    // A preset whose texts collide in the render: "Add Element..."'s stacking at 48 pixels,
    // past the frame's top too, a 36-pixel "Reel: A001" over "Scene 12 / Take 3", a label the
    // plug-in wraps into two lines, centred and right-aligned texts, texts across the edges.
    static DisplayConfig crowded() {
        DisplayConfig preset;
        preset.name = "Crowded";
        preset.elements.clear();
        for (int n = 0; n < 24; ++n) {
            const MetadataField field = MetadataField::allCases()[static_cast<std::size_t>(n) %
                                                                  MetadataField::allCases().size()];
            if (field == MetadataField::stackedLayerReel ||
                field == MetadataField::stackedLayerSlate) {
                continue;
            }
            BurnInElement added = custom("", 0.05, 0.05 * n + 0.05, 48);
            added.field = field;
            added.label = std::string(field.defaultLabel());
            preset.elements.push_back(added);
        }
        preset.elements.push_back(custom("Scene 12 / Take 3", 0.30, 0.50, 36));
        preset.elements.push_back(custom("Reel: A001", 0.32, 0.52, 36));
        preset.elements.push_back(custom(words(98), 0.10, 0.40, 36));
        BurnInElement centred = custom("Centred", 0.45, 0.45, 40);
        centred.textAlignment = BurnInTextAlignment::center;
        BurnInElement right = custom("Right\nAligned", 0.80, 0.20, 30);
        right.textAlignment = BurnInTextAlignment::right;
        preset.elements.push_back(centred);
        preset.elements.push_back(right);
        preset.elements.push_back(custom("Across the right", 0.95, 0.60, 30));
        preset.elements.push_back(custom("Below", 0.40, -0.10, 30));
        return preset;
    }

    // Until every chip's text has come from the worker the pane's canvas draws them on.
    static void drawnAll(const PositionPreviewCanvas &canvas) {
        do {
            ChipTexts::sharedWorker()->waitUntilIdle();
            platform::MainQueue::runPending();
            settle();
        } while (canvas.isDrawingTexts());
    }

    // A point of the box that no chip drawn above it covers, and that the window shows (not
    // scrolled away, clear of the window's edges, where a press moves or resizes it), nearest
    // its middle; nothing where none is.
    static std::optional<QPointF> visibleMiddle(const QRectF &box, const std::vector<QRectF> &above,
                                                const QRectF &shown) {
        std::optional<QPointF> best;
        constexpr int steps = 12;
        for (int i = 0; i <= steps; ++i) {
            for (int j = 0; j <= steps; ++j) {
                const QPointF at(box.left() + box.width() * (0.04 + 0.92 * i / steps),
                                 box.top() + box.height() * (0.04 + 0.92 * j / steps));
                const bool covered =
                    !shown.contains(at) || std::ranges::any_of(above, [&at](const QRectF &over) {
                        return over.left() <= at.x() && at.x() < over.right() &&
                               over.top() <= at.y() && at.y() < over.bottom();
                    });
                const auto distance = [&box](QPointF p) {
                    return std::hypot(p.x() - box.center().x(), p.y() - box.center().y());
                };
                if (!covered && (!best || distance(at) < distance(*best))) {
                    best = at;
                }
            }
        }
        return best;
    }

    // The canvas's chips against the plug-in's boxes; then a click at each text's visible
    // middle, nothing selected before it.
    void check(PositionPreviewCanvas &canvas, const std::vector<BurnInElement> &shown,
               const std::vector<Box> &boxes) {
        const QRectF frame = canvas.canvasArea()->picture().frame;
        const double pixels = frameWidth / frame.width();
        ASSERT_EQ(canvas.chips().size(), shown.size());
        std::vector<QRectF> inCanvas;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(shown[i].label);
            const PreviewCanvasArea &area = *canvas.canvasArea();
            const QRectF box = area.drawnBox(shown[i].id);
            // What of it lies in the frame: the plug-in's pixels end at the frame's edges.
            const Box chip = inFrame(canvas, box.intersected(frame));
            EXPECT_NEAR(chip.left, boxes[i].left, 1.1);
            EXPECT_NEAR(chip.left + chip.width, boxes[i].left + boxes[i].width, 1.1);
            EXPECT_NEAR(chip.bottom, boxes[i].bottom, 1.1);
            EXPECT_NEAR(chip.bottom + chip.height, boxes[i].bottom + boxes[i].height, 1.1);
            inCanvas.push_back(box);
        }
        // What the window shows of the picture: a click lands only there.
        PreviewCanvasArea &area = *canvas.canvasArea();
        corvane::CorvaneReadingOrder::scrollIntoView(&area);
        settle();
        const QRect inWindow = area.window()
                                   ->rect()
                                   .adjusted(edge, edge, -edge, -edge)
                                   .translated(-area.mapTo(area.window(), QPoint(0, 0)));
        const QRectF seen(area.visibleRegion().boundingRect().intersected(inWindow));
        std::size_t clicked = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(shown[i].label);
            state().setSelectedElementIDs({});
            state().setSelectedElementID(std::nullopt);
            settle();
            // Drawn on top of it: the later chips, the render's order.
            const std::vector<QRectF> above(inCanvas.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                            inCanvas.end());
            const std::optional<QPointF> at =
                visibleMiddle(area.drawnBox(shown[i].id), above, seen);
            if (!at) {
                continue;
            }
            clickAt(canvas, *at);
            ++clicked;
            EXPECT_EQ(state().selectedElementIDs(), std::set<Uuid>{shown[i].id})
                << "at " << at->x() << ", " << at->y() << " of a picture " << pixels
                << " frame pixels a point";
        }
        // Most texts show somewhere: covered whole or scrolled away, only a few are not clicked.
        EXPECT_GE(clicked, (shown.size() + 1) / 2);
        state().setSelectedElementIDs({});
        state().setSelectedElementID(std::nullopt);
    }

    // How far in from a frameless window's edges a press is the window's, not its content's.
    static constexpr int edge = 10;
    static constexpr std::uint64_t gpu = 7;
    std::vector<std::shared_ptr<platform::Device>> machine = platform::copyAllDevices();
    std::shared_ptr<platform::Device> overlayDevice = [] {
        auto made = platform::Device::make({gpu, "overlay"});
        platform::setSystemDevices({made});
        return made;
    }();
    MetalDeviceCache cache{TANDREL_PLUGIN_SOURCE_DIR};
    TextRenderer overlayTexts;
    ProbeFlags probes;
    OverlayRenderer overlay{cache, overlayTexts, probes};

    ~PreviewAgreementAtEverySize() override { platform::setSystemDevices(machine); }
};

TEST_F(PreviewAgreementAtEverySize, EveryChipIsItsRenderedBoxAndAClickTakesTheOneOnTop) {
    std::vector<DisplayConfig> presets = BundledPresets::table();
    presets.push_back(crowded());

    // The main window, started (its start sets the presets it finds), then each preset in it.
    auto clock = std::make_shared<platform::ManualClock>();
    Preferences preferences{std::make_shared<platform::MemoryKeyValueStore>()};
    HostNotifications notifications;
    ContentView window(ContentView::Environment{
        .state = &state(),
        .preferences = &preferences,
        .notifications = &notifications,
        .libraryPicker = &LibraryPicker::system(),
        .bannerLinks = PluginVersionWarningBanner::Links::standard(),
        .clock = clock,
        .timers = clock->timers(),
        .fillMenuBar = {},
        .openWindow = [](const QString &) {},
    });
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(ContentView::defaultWidth, ContentView::defaultHeight);
    window.show();
    settle();
    auto *pane = qobject_cast<PositionPreviewCanvas *>(window.displaySettings()->canvas());
    ASSERT_NE(pane, nullptr);
    PositionPreviewWindow previewWindow(state(), options());
    previewWindow.show();

    const std::vector<QSize> mainSizes{
        {1024, 600}, {1100, 700}, {ContentView::defaultWidth, ContentView::defaultHeight}};
    const std::vector<QSize> previewSizes{{1024, 600}, {1100, 700}, {1200, 800}};
    for (const DisplayConfig &made : presets) {
        SCOPED_TRACE(made.name);
        const DisplayOptions &options = made;
        usePreset(made.elements, options);
        std::vector<BurnInElement> shown;
        std::vector<Box> boxes;
        for (const BurnInElement &element : preset().elements) {
            if (element.isEnabled) {
                shown.push_back(element);
                boxes.push_back(rendered(element, options));
            }
        }
        for (std::size_t size = 0; size < mainSizes.size(); ++size) {
            SCOPED_TRACE(std::to_string(mainSizes[size].width()) + " x " +
                         std::to_string(mainSizes[size].height()));
            window.resize(mainSizes[size]);
            drawnAll(*pane);
            {
                SCOPED_TRACE("the layout editor pane");
                check(*pane, shown, boxes);
            }
            previewWindow.resize(previewSizes[size]);
            settle();
            {
                SCOPED_TRACE("the position preview window");
                check(*previewWindow.canvas(), shown, boxes);
            }
        }
    }
}

} // namespace
} // namespace tandrel::testing
