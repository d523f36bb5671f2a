#include "plugin/TextExtent.h"

#include "core/support/Log.h"
#include "core/tests/HostileTexts.h"
#include "platform/gpu/Device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tandrel {
namespace {

using testing::repeatedText;

// The size a measure gives is the size of the texture the effect draws for an element's text:
// its cut of long texts, its wrap at the frame limit and its padding of 8 included, on texts
// asked one after another, again, and back.
TEST(TextExtent, IsTheSizeOfTheTextureTheEffectDraws) {
    TextExtent extent;
    TextRenderer renderer;
    const std::shared_ptr<platform::Device> device = platform::Device::make({9, "effect"});
    const Uuid element = Uuid::random();
    const std::string texts[] = {
        "TC: 01:00:00:00",
        "Two\nlines",
        repeatedText("Watermark ", 30), // wraps at the frame limit
        repeatedText("x", 301),         // cut after 300 characters
        repeatedText("e\xCC\x81", 450), // cut by user-perceived characters
        "TC: 01:00:00:00",
    };
    for (const double size : {12.0, 36.0, 72.0}) {
        for (const std::string &text : texts) {
            SCOPED_TRACE(text.substr(0, 20) + " at " + std::to_string(size));
            TextRenderer::DisplayParams params;
            params.fontSize = size;
            params.padding = 8;
            params.showBackground = true;
            const auto drawn = renderer.render(text, element, params, *device);
            ASSERT_TRUE(drawn);
            EXPECT_EQ(extent.of(text, size), (TextExtent::Size{drawn->width, drawn->height}));
        }
    }
    // Where the effect draws nothing, there is no size.
    EXPECT_EQ(extent.of("", 24), std::nullopt);
    EXPECT_EQ(extent.of("x", 0), std::nullopt);
    EXPECT_EQ(extent.of("x", 5000), std::nullopt);
}

// The bitmap the effect draws, drawn at a scale: at 1 the effect's own, pixel for pixel; smaller,
// the same box in fewer pixels, with as much ink for its size; its box always the effect's.
TEST(TextExtent, DrawsTheEffectsBitmapAtAScale) {
    TextExtent extent;
    TextPainter painter(logger("com.ostrevale.tandrel.plugin", "text"));
    TextRenderer::DisplayParams params;
    params.fontSize = 36;
    params.padding = TextExtent::elementPadding;
    params.showBackground = true;
    params.bgR = 0.2;
    params.bgOpacity = 0.7;
    const std::string texts[] = {"TC: 01:00:00:00", repeatedText("Watermark ", 30)};
    for (const std::string &text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        const std::optional<TextBitmap> drawn = painter.paint(text, params);
        ASSERT_TRUE(drawn);
        const std::optional<ScaledTextBitmap> whole = extent.scaled(text, params, 1);
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->boxWidth, drawn->width);
        EXPECT_EQ(whole->boxHeight, drawn->height);
        EXPECT_EQ(whole->image.rgba, drawn->rgba);
        EXPECT_EQ(extent.of(text, 36), (TextExtent::Size{drawn->width, drawn->height}));

        const std::optional<ScaledTextBitmap> quarter = extent.scaled(text, params, 0.25);
        ASSERT_TRUE(quarter);
        EXPECT_EQ(quarter->boxWidth, drawn->width);
        EXPECT_EQ(quarter->boxHeight, drawn->height);
        EXPECT_EQ(quarter->image.width, static_cast<int>(std::ceil(drawn->width * 0.25)));
        EXPECT_EQ(quarter->image.height, static_cast<int>(std::ceil(drawn->height * 0.25)));
        const auto ink = [](const TextBitmap &bitmap) {
            double total = 0;
            for (std::size_t i = 3; i < bitmap.rgba.size(); i += 4) {
                total += bitmap.rgba[i];
            }
            return total;
        };
        EXPECT_NEAR(ink(quarter->image) * 16, ink(*drawn), ink(*drawn) * 0.1);
    }
    // Where the effect draws nothing, nothing; no scale above the effect's own.
    EXPECT_EQ(extent.scaled("", params, 0.5), std::nullopt);
    EXPECT_EQ(extent.scaled("x", params, 0), std::nullopt);
    EXPECT_EQ(extent.scaled("x", params, 2), std::nullopt);
}

} // namespace
} // namespace tandrel
