/*
 * Checks the model without any widgets: the size strings, the summary text, when sending is
 * allowed, the payload built from the form, and how the screenshot switch takes and drops
 * pictures.
 */
#include "host/views/feedback/FeedbackSheetModel.h"

#include "core/model/DisplayConfig.h"
#include "host/query/TimelineChoice.h"

#include <gtest/gtest.h>

namespace tandrel {
namespace {

TEST(FeedbackSheetModel, FormatsSizesInKilobytesBelowOneMegabyte) {
    // 1023 bytes rounds up to "1 KB", and 1,048,575 bytes shows as "1024 KB" because the megabyte
    // switch is decided before rounding.
    const struct {
        qint64 count;
        const char *text;
    } cases[] = {
        {0, "0 KB"},           {1023, "1 KB"},        {1'048'575, "1024 KB"},
        {1'048'576, "1.0 MB"}, {1'572'864, "1.5 MB"}, {52'428'800, "50.0 MB"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FeedbackSheetModel::formatBytes(c.count), QString::fromLatin1(c.text)) << c.count;
    }
}

TEST(FeedbackSheetModel, SummarisesLibrariesTheActiveTimelineAndPreset) {
    const std::vector<TimelineChoice> timelines{
        {"t1", "Cut 3", "Show", "Day 1", "Day 1", 12},
        {"t2", "Cut 4", "Show", "Day 1", "Day 1", 9},
        // The same id again: the first entry is the one.
        {"t1", "Cut 3 (copy)", "Other", "Day 2", "Day 2", 1},
    };
    // Four elements in the first preset and none in the second give the element counts that the
    // expected texts carry.
    const std::vector<DisplayConfig> presets{
        DisplayConfig(Uuid::random(), "Conform", true,
                      std::vector<BurnInElement>(4, BurnInElement(MetadataField::clipName))),
        DisplayConfig(Uuid::random(), "Empty", false, {}),
    };
    // "gone" matches no choice, so its timeline line reads the same as when there is no id at all;
    // without a preset index, the preset line is left out.
    const struct {
        std::size_t libraries;
        std::optional<std::string> activeTimelineID;
        std::optional<std::size_t> activePreset;
        const char *text;
    } cases[] = {
        {1, "t1", std::nullopt, "Geladene Libraries: 1\nAktive Timeline: Cut 3 (Show)"},
        {2, "t2", 0,
         "Geladene Libraries: 2\nAktive Timeline: Cut 4 (Show)\n"
         "Aktives Preset: Conform (4 Elemente)"},
        {1, "gone", std::nullopt, "Geladene Libraries: 1\nAktive Timeline: keine"},
        {0, std::nullopt, 1,
         "Geladene Libraries: 0\nAktive Timeline: keine\n"
         "Aktives Preset: Empty (0 Elemente)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FeedbackSheetModel::summary(c.libraries, timelines, c.activeTimelineID, presets,
                                              c.activePreset)
                      .text(),
                  QString::fromUtf8(c.text));
    }
}

// Non-breaking and em spaces count as blank just like ASCII whitespace, and the title stays
// unchanged until beginSend runs.
TEST(FeedbackSheetModel, SendsOnlyATextWithContentAndOnlyOnce) {
    const struct {
        const char *text;
        bool canSend;
    } cases[] = {
        {"", false}, {" \n\t\r\n ", false},           {"\u00a0\u2003", false},
        {"x", true}, {"\n  Export stalls  \n", true},
    };
    for (const auto &c : cases) {
        FeedbackSheetModel model("Main Window");
        model.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(model.canSend(), c.canSend) << c.text;
        EXPECT_EQ(model.sendButtonTitle(), "Send Feedback");
    }

    FeedbackSheetModel model("Main Window");
    model.setText("Export stalls");
    // beginSend sets the sending flag, which nothing clears, so the model refuses a second send
    // even after a result arrives.
    model.beginSend("diagnose");
    EXPECT_FALSE(model.canSend());
    EXPECT_EQ(model.sendButtonTitle(), "Sending\u2026");
    // The result line shows while the button still reads as sending.
    model.showResult({QStringLiteral("abc"), {}, false, false});
    EXPECT_FALSE(model.canSend());
    EXPECT_EQ(model.status()->text, "Thanks! Feedback received (ID: abc)");
}

// The text reaches the payload exactly as typed, the reply address arrives trimmed, and the origin
// given to the constructor ends up in appModule after the application name.
TEST(FeedbackSheetModel, BuildsTheRecordFromTheForm) {
    FeedbackSheetModel model("Settings");
    model.laden({"ada", "0.1.0 (7)", "Linux 6.1.0"});
    model.setText(" \n Crashes on export \n");
    model.setSubmitterEmail("  ada@example.com \n");
    EXPECT_EQ(model.beginSend("=== Embrik Diagnose ==="),
              (FeedbackPayload{" \n Crashes on export \n", "ada", "0.1.0 (7)", "Linux 6.1.0",
                               "Embrik \u2013 Settings", "=== Embrik Diagnose ===", std::nullopt,
                               "ada@example.com"}));

    // A reply address made only of whitespace leaves the payload with no address at all.
    FeedbackSheetModel blankAddress("Main Window");
    blankAddress.setText("x");
    blankAddress.setSubmitterEmail(" \t\n");
    const FeedbackPayload payload = blankAddress.beginSend({});
    EXPECT_EQ(payload.submitterEmail, std::nullopt);
    EXPECT_EQ(payload.appModule, "Embrik \u2013 Main Window");
}

// Each switch-on takes a new picture; switching off drops it, so it is never sent.
TEST(FeedbackSheetModel, TakesAPictureEachTimeTheSwitchGoesOn) {
    // Counts how often the capture runs, so the test can see which switch changes take a picture.
    int captures = 0;
    std::optional<QByteArray> picture = QByteArray("png-1");
    const FeedbackSheetModel::Capture capture = [&] {
        ++captures;
        return picture;
    };
    FeedbackSheetModel model("Main Window");
    model.setText("x");

    model.setScreenshotMitschicken(true, capture);
    // Switching on twice runs the capture once, because setting an unchanged state returns early.
    model.setScreenshotMitschicken(true, capture);
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(model.screenshotData(), QByteArray("png-1"));

    model.setScreenshotMitschicken(false, capture);
    EXPECT_EQ(model.screenshotData(), std::nullopt);
    EXPECT_EQ(model.beginSend({}).screenshotPNG, std::nullopt);

    FeedbackSheetModel again("Main Window");
    again.setText("x");
    again.setScreenshotMitschicken(true, capture);
    again.setScreenshotMitschicken(false, capture);
    picture = QByteArray("png-2");
    again.setScreenshotMitschicken(true, capture);
    // One capture comes from model and two from again: each off-then-on takes a new picture, here
    // png-2 after picture changed.
    EXPECT_EQ(captures, 3);
    EXPECT_EQ(again.beginSend({}).screenshotPNG, (Bytes{'p', 'n', 'g', '-', '2'}));

    // A capture that fails leaves the record without a screenshot.
    FeedbackSheetModel failed("Main Window");
    failed.setText("x");
    // With the capture now returning none, the switch still reads as on, yet the record goes out
    // without a screenshot.
    picture.reset();
    failed.setScreenshotMitschicken(true, capture);
    EXPECT_TRUE(failed.screenshotMitschicken());
    EXPECT_EQ(failed.beginSend({}).screenshotPNG, std::nullopt);
}

} // namespace
} // namespace tandrel
