/*
 * Drives FeedbackSheet through FakeFeedback, a hand-played set of services, so each test decides
 * when a send is answered, what the window capture returns and when the pause before closing ends.
 * The fixture builds and shows the sheet on first use, and tests that loop over cases reset sheet_
 * so the next helper call builds a fresh one. Children are found by object name. The fake keeps
 * every send's context and every wait's context as a QPointer, and answer and endWait call back
 * only while that context lives, so tests can check what a closed or destroyed sheet does with
 * late answers. The two fixture-free tests at the end cover present and captureWindowPNG.
 */
#include "host/views/feedback/FeedbackSheet.h"

#include "designkit/Color.h"
#include "designkit/CorvaneButton.h"
#include "designkit/CorvaneSymbolView.h"
#include "designkit/Palette.h"
#include "host/state/AppState.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace tandrel {
namespace {

using SendResult = FeedbackSheet::SendResult;

// Encodes a filled image of the given size as PNG bytes in memory; QBuffer writes straight into
// the returned array.
QByteArray pngOf(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The feedback service, the window's picture and the pause before closing, played by hand.
// Answers and wakes go only to a sheet that still exists, as the real ones do.
struct FakeFeedback {
    // One recorded call of the send service; the context turns null once the sheet it names is
    // destroyed.
    struct Send {
        FeedbackPayload payload;
        QPointer<QObject> context;
        std::function<void(const SendResult &)> done;
    };

    std::vector<Send> sends;
    std::vector<QString> summaries;
    // Returned by every capture; the pending-line test swaps in bytes that are no PNG, empty bytes
    // and a failed capture (nullopt).
    std::optional<QByteArray> picture = pngOf({64, 40});
    // The screenshot test expects exactly one capture after switching on, switching off and
    // sending.
    int captures = 0;
    // Pending waitToClose requests in the order they were made; endWait finishes the oldest.
    std::deque<std::pair<QPointer<QObject>, std::function<void()>>> waits;

    // The lambdas capture this, so the fake must outlive the sheet; the fixture declares fake
    // before sheet_, so the sheet is destroyed first.
    FeedbackSheet::Services services() {
        return {
            .send =
                [this](FeedbackPayload payload, QObject *context,
                       std::function<void(const SendResult &)> done) {
                    sends.push_back({std::move(payload), context, std::move(done)});
                },
            .diagnose =
                [this](const QString &summary) {
                    summaries.push_back(summary);
                    // A fixed answer, which the payload test expects to find in the sent payload.
                    return QStringLiteral("diagnose");
                },
            .identity =
                [] {
                    // Fixed identity; its strings reappear in the sheet's labels and in the
                    // payload.
                    return FeedbackSheetModel::Identity{"ada", "0.1.0 (7)", "Linux 6.1.0"};
                },
            .captureWindowPNG =
                [this] {
                    ++captures;
                    return picture;
                },
            .waitToClose =
                [this](QObject *context, std::function<void()> then) {
                    // The raw context becomes a QPointer here, so a wait whose sheet is gone is
                    // skipped by endWait.
                    waits.emplace_back(context, then);
                },
        };
    }

    // Answers only the latest send; sends must not be empty, as back() on an empty vector is
    // undefined.
    void answer(const SendResult &result) {
        const Send &send = sends.back();
        // A null context means the sheet was destroyed, and the answer is dropped as a service
        // bound to that context would drop it.
        if (send.context) {
            send.done(result);
        }
    }
    // Needs at least one pending wait; the pair is copied out before pop_front so `then` stays
    // valid while it runs.
    void endWait() {
        auto [context, then] = waits.front();
        waits.pop_front();
        if (context) {
            then();
        }
    }
};

class FeedbackSheetTest : public ::testing::Test {
protected:
    // Built once per test, so `herkunft` counts only on the first call; a test that needs another
    // origin must call this before any helper does.
    FeedbackSheet &sheet(const QString &herkunft = FeedbackSheet::mainWindowOrigin) {
        if (!sheet_) {
            sheet_ = std::make_unique<FeedbackSheet>(state, fake.services(), herkunft);
            sheet_->show();
        }
        return *sheet_;
    }
    // A missing child records a failure carrying its name and returns nullptr.
    template <typename T> T *find(const char *name) {
        T *found = sheet().findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Visibility relative to the sheet, so it holds whether or not the sheet itself is on screen.
    bool shown(const char *name) { return find<QWidget>(name)->isVisibleTo(&sheet()); }
    void type(const QString &text) { find<QPlainTextEdit>("feedbackText")->setPlainText(text); }
    corvane::CorvaneButton *sendButton() { return find<corvane::CorvaneButton>("sendButton"); }
    // Return in the email field is the keyboard path to sending.
    void pressReturn() { QTest::keyClick(find<QLineEdit>("submitterEmail"), Qt::Key_Return); }
    void switchScreenshot(bool on) { find<QCheckBox>("includeScreenshot")->setChecked(on); }

    // An AppState with default services; the state summary expected in the payload test is what
    // this empty state gives.
    AppState state{AppState::Services{}};
    FakeFeedback fake;
    std::unique_ptr<FeedbackSheet> sheet_;
};

TEST_F(FeedbackSheetTest, SendsOnlyANonBlankTextAndOnlyOnce) {
    // A null string and a whitespace-only one: neither enables the button, and neither Return nor
    // a click sends.
    for (const QString &blank : {QString(), QStringLiteral(" \n\t\n ")}) {
        type(blank);
        EXPECT_FALSE(sendButton()->isEnabled());
        pressReturn();
        sendButton()->click();
        EXPECT_TRUE(fake.sends.empty());
    }

    // The text goes out exactly as typed, spaces and newline kept; trimming only decides whether
    // it counts as blank.
    type(QStringLiteral("  Export stalls\n"));
    EXPECT_TRUE(sendButton()->isEnabled());
    EXPECT_EQ(sendButton()->text(), "Send Feedback");
    pressReturn();
    ASSERT_EQ(fake.sends.size(), 1U);
    EXPECT_EQ(fake.sends[0].payload.text, "  Export stalls\n");
    // The button keeps this label and stays disabled until an answer comes.
    EXPECT_EQ(sendButton()->text(), "Sending\u2026");
    EXPECT_FALSE(sendButton()->isEnabled());

    // Neither a second Return nor a click sends it again.
    pressReturn();
    sendButton()->click();
    EXPECT_EQ(fake.sends.size(), 1U);
}

TEST_F(FeedbackSheetTest, SendsTheFormWithTheStateSummaryAndItsOrigin) {
    // Called explicitly first so the sheet is built with the settings origin.
    sheet(FeedbackSheet::settingsOrigin);
    EXPECT_EQ(find<QLabel>("area")->text(), "Settings");
    EXPECT_EQ(find<QLabel>("sender")->text(), "ada");
    EXPECT_EQ(find<QLabel>("osVersion")->text(), "Linux 6.1.0");
    // The row's label names the system its value describes.
    EXPECT_EQ(find<QLabel>("osVersion")->parentWidget()->findChildren<QLabel *>().front()->text(),
              "Linux");
    type(QStringLiteral("Crashes"));
    // The email is trimmed in the payload, unlike the feedback text.
    find<QLineEdit>("submitterEmail")->setText(QStringLiteral(" ada@example.com "));
    sendButton()->click();

    ASSERT_EQ(fake.sends.size(), 1U);
    // diagnose is called once, with the summary of the empty state.
    EXPECT_EQ(fake.summaries,
              (std::vector<QString>{"Geladene Libraries: 0\nAktive Timeline: keine"}));
    EXPECT_EQ(fake.sends[0].payload, (FeedbackPayload{"Crashes", "ada", "0.1.0 (7)", "Linux 6.1.0",
                                                      "Embrik \u2013 Settings", "diagnose",
                                                      std::nullopt, "ada@example.com"}));
    // The sheet itself is the context, so its answer dies with it.
    EXPECT_EQ(fake.sends[0].context, &sheet());
}

TEST_F(FeedbackSheetTest, ShowsTheScreenshotAndSendsItOnlyWhileTheSwitchIsOn) {
    type(QStringLiteral("Look"));
    EXPECT_FALSE(shown("screenshotPreview"));
    EXPECT_FALSE(shown("screenshotPending"));

    switchScreenshot(true);
    EXPECT_TRUE(shown("screenshotPreview"));
    // The small picture from pngOf is shown as 0 KB.
    EXPECT_EQ(find<QLabel>("screenshotSize")->text(), "Size: 0 KB");
    switchScreenshot(false);
    EXPECT_FALSE(shown("screenshotPreview"));
    EXPECT_FALSE(shown("screenshotSize"));
    sendButton()->click();
    ASSERT_EQ(fake.sends.size(), 1U);
    // With the switch off the payload carries no screenshot, and the capture count stays at 1, so
    // sending does not capture again.
    EXPECT_EQ(fake.sends[0].payload.screenshotPNG, std::nullopt);
    EXPECT_EQ(fake.captures, 1);
}

// Bytes that are no picture, and a capture that failed, both wait on the pending line; the
// bytes still go out as they are.
TEST_F(FeedbackSheetTest, ShowsThePendingLineForWhatIsNoPicture) {
    // Each case pairs what the capture returns with what the payload must carry: unreadable bytes
    // go out byte for byte, empty bytes as empty bytes, a failed capture as none.
    const struct {
        std::optional<QByteArray> picture;
        std::optional<Bytes> sent;
    } cases[] = {
        {QByteArray("not a png"), Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}},
        {QByteArray(), Bytes{}},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        // A fresh sheet per case captures the new picture; clearing sends keeps index 0 this
        // case's send.
        sheet_.reset();
        fake.sends.clear();
        fake.picture = c.picture;
        type(QStringLiteral("Look"));
        switchScreenshot(true);
        EXPECT_TRUE(shown("screenshotPending"));
        EXPECT_EQ(find<QLabel>("screenshotPending")->text(), "Generating screenshot\u2026");
        EXPECT_FALSE(shown("screenshotPreview"));
        sendButton()->click();
        ASSERT_EQ(fake.sends.size(), 1U);
        EXPECT_EQ(fake.sends[0].payload.screenshotPNG, c.sent);
    }
}

// A check mark only for delivered records and for records that wait in the queue's file
// after the network failed; any other failure has a warning sign, and says whether the record
// waits in the file all the same.
TEST_F(FeedbackSheetTest, ShowsTheResultLineAndItsSymbolPerOutcome) {
    const QColor green = corvane::Color::green();
    const QColor orange = corvane::Color::orange();
    // Each case pairs an answer with the expected accessible name of the status text, the symbol's
    // name and its colour.
    const struct {
        SendResult result;
        QString text;
        const char *symbol;
        QColor colour;
    } cases[] = {
        {{QStringLiteral("k3x9"), {}, false, false},
         "Thanks! Feedback received (ID: k3x9)",
         "checkmark.circle.fill",
         green},
        {{std::nullopt, "Connection refused", true, true},
         "No network right now \u2014 feedback is saved and will be sent automatically.",
         "checkmark.circle.fill",
         green},
        {{std::nullopt, "Connection refused", true, false},
         "Feedback could not be sent or saved \u2014 it will be tried again while Embrik Host "
         "runs.",
         "exclamationmark.circle.fill",
         orange},
        {{std::nullopt,
          "No feedback server is configured.",
          false,
          true,
          FeedbackService::Server::none,
          {},
          true,
          "/data/Tandrel/feedback_retry_queue.json"},
         "Feedback cannot be sent from this build: no feedback server is configured. It is kept "
         "in /data/Tandrel/feedback_retry_queue.json.",
         "exclamationmark.circle.fill",
         orange},
        // The server's answer is for the log, not for the line.
        {{std::nullopt, "HTTP 413: {\"code\":413," + QString(200, u'x'), false, true},
         "The feedback server did not take the feedback \u2014 it is saved and will be tried "
         "again automatically.",
         "exclamationmark.circle.fill",
         orange},
    };
    // Each case gets a fresh sheet, sends once, then gets its answer.
    for (const auto &c : cases) {
        sheet_.reset();
        type(QStringLiteral("Hello"));
        sendButton()->click();
        // The status section stays hidden until an answer arrives.
        EXPECT_FALSE(shown("statusSection"));
        fake.answer(c.result);
        ASSERT_TRUE(shown("statusSection")) << c.text.toStdString();
        EXPECT_EQ(find<QWidget>("statusText")->accessibleName(), c.text);
        auto *symbol = find<corvane::CorvaneSymbolView>("statusSymbol");
        EXPECT_EQ(symbol->symbol(), c.symbol) << c.text.toStdString();
        EXPECT_EQ(corvane::foregroundOf(symbol), c.colour) << c.text.toStdString();
        // After any answer the button stays disabled with its sending label, so one sheet never
        // sends twice.
        EXPECT_EQ(sendButton()->text(), "Sending\u2026");
        EXPECT_FALSE(sendButton()->isEnabled());
    }
}

// Closing waits on waitToClose, which is requested only after the answer and not at the send.
TEST_F(FeedbackSheetTest, ClosesOnceTheResultHadItsTime) {
    QSignalSpy finished(&sheet(), &QDialog::finished);
    type(QStringLiteral("Hello"));
    sendButton()->click();
    EXPECT_TRUE(fake.waits.empty());
    fake.answer({QStringLiteral("abc"), {}, false, false});
    ASSERT_EQ(fake.waits.size(), 1U);
    EXPECT_TRUE(sheet().isVisible());

    // Ending the pause hides the sheet as accepted, with exactly one finished signal.
    fake.endWait();
    EXPECT_FALSE(sheet().isVisible());
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(sheet().result(), QDialog::Accepted);
}

// Cancel closes at once as rejected, even though the send is still open.
TEST_F(FeedbackSheetTest, CancelDuringASendLetsTheRecordGoAndTheSheetStayClosed) {
    QSignalSpy finished(&sheet(), &QDialog::finished);
    type(QStringLiteral("Hello"));
    sendButton()->click();
    find<corvane::CorvaneButton>("cancelButton")->click();
    EXPECT_FALSE(sheet().isVisible());
    EXPECT_EQ(sheet().result(), QDialog::Rejected);

    // The record went out; its late answer and the pause after it change nothing.
    ASSERT_EQ(fake.sends.size(), 1U);
    // The sheet object still exists, only hidden, so these calls reach it; neither reopens it nor
    // emits finished again.
    fake.answer({std::nullopt, "Connection refused", true, true});
    fake.endWait();
    EXPECT_FALSE(sheet().isVisible());
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(sheet().result(), QDialog::Rejected);
}

// Escape from the text field closes the sheet without sending anything.
TEST_F(FeedbackSheetTest, EscapeClosesTheSheet) {
    type(QStringLiteral("Hello"));
    QTest::keyClick(find<QPlainTextEdit>("feedbackText"), Qt::Key_Escape);
    EXPECT_FALSE(sheet().isVisible());
    EXPECT_TRUE(fake.sends.empty());
}

// Ctrl+W closes it wherever its keyboard is, as it closes every window of the host.
TEST_F(FeedbackSheetTest, CtrlWClosesTheSheet) {
    FeedbackSheet &sheet = this->sheet();
    sheet.show();
    // The window must be active for a window-wide shortcut to fire.
    QApplication::setActiveWindow(&sheet);
    QTest::keyClick(find<QPlainTextEdit>("feedbackText"), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
}

// A sheet presented over a window blocks that window only, and is gone once closed, so an
// answer that comes later finds nobody.
TEST(FeedbackSheet, PresentedOverAWindowAndGoneOnceClosed) {
    AppState state{AppState::Services{}};
    QWidget window;
    window.resize(400, 300);
    window.show();
    // A QPointer so the test can see the sheet being deleted.
    QPointer<FeedbackSheet> sheet = FeedbackSheet::present(&window, state, "Settings");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->size(), QSize(540, 560));
    EXPECT_EQ(sheet->model().herkunft(), "Settings");

    sheet->reject();
    // Flushes deferred deletions; a null pointer afterwards shows that closing deleted the sheet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
}

TEST(FeedbackSheet, CapturesTheWholeWindowAsPNG) {
    QWidget window;
    window.resize(300, 200);
    auto *child = new QWidget(&window);
    child->setGeometry(10, 10, 20, 20);
    // Capturing a 20×20 child gives the whole 300×200 top-level window.
    const std::optional<QByteArray> png = FeedbackSheet::captureWindowPNG(child);
    ASSERT_TRUE(png);
    // Checks the PNG signature bytes.
    EXPECT_TRUE(png->startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(*png).size(), QSize(300, 200));

    // No widget, or a window of zero size, gives no picture.
    EXPECT_EQ(FeedbackSheet::captureWindowPNG(nullptr), std::nullopt);
    QWidget empty;
    empty.resize(0, 0);
    EXPECT_EQ(FeedbackSheet::captureWindowPNG(&empty), std::nullopt);
}

} // namespace
} // namespace tandrel
