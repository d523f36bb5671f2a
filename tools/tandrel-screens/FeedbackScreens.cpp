// The feedback sheet as it opens, with a screenshot attached, and after a send that was
// delivered, one that waits for the network, one that no server took and one that this build
// cannot send.
#include "tools/tandrel-screens/KitSheet.h"
#include "tools/tandrel-screens/ScreenRegistry.h"

#include "tools/tandrel-screens/ScreenHover.h"

#include "host/state/AppState.h"
#include "host/views/feedback/FeedbackSheet.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using tandrel::AppState;
using tandrel::FeedbackSheet;
using tandrel::screens::ScreenContext;
using SendResult = FeedbackSheet::SendResult;

// Something to take a picture of: a window of the host's, with its title and a few lines.
QWidget *standInWindow() {
    auto *window = new tandrel::screens::kit::Page(QStringLiteral("Embrik"),
                                                   QStringLiteral("Sample \u00b7 Trailer"));
    // Three text rows go into the section's layout before finish is called.
    auto *rows = window->section<QVBoxLayout>(QStringLiteral("Timelines"));
    for (const char *name : {"Trailer", "Sample", "Cut 3"}) {
        rows->addWidget(
            tandrel::screens::kit::text(QString::fromLatin1(name), corvane::corvaneBody));
    }
    window->finish();
    window->resize(760, 560);
    return window;
}

// A sheet over a stand-in window; `answer`, when given, is what every send gets at once.
// The pause before closing never ends, so the result line stays.
std::unique_ptr<FeedbackSheet> sheet(std::optional<SendResult> answer = std::nullopt) {
    QWidget *window = standInWindow();
    // The AppState gets default services and is later parented to the sheet, so Qt deletes it with
    // the sheet.
    auto *state = new AppState(AppState::Services{});
    FeedbackSheet::Services services = FeedbackSheet::Services::standard(window);
    // Fixed identity values keep every picture of the sheet the same from run to run.
    services.identity = [] {
        return tandrel::FeedbackSheetModel::Identity{
            QStringLiteral("ada"), QStringLiteral("0.1.0 (1)"), QStringLiteral("Linux 6.1.0")};
    };
    // The summary is returned unchanged as the diagnosis.
    services.diagnose = [](const QString &summary) { return summary; };
    services.send = [answer](tandrel::FeedbackPayload, QObject *,
                             std::function<void(const SendResult &)> done) {
        // With an answer, done runs at once inside the send, so the result shows before click
        // returns; without one, done is never called and the sheet stays waiting.
        if (answer) {
            done(*answer);
        }
    };
    services.waitToClose = [](QObject *, std::function<void()>) {};
    auto made = std::make_unique<FeedbackSheet>(
        *state, services, QString::fromLatin1(FeedbackSheet::mainWindowOrigin));
    state->setParent(made.get());
    window->setParent(made.get(), Qt::Window);
    return made;
}

void fill(FeedbackSheet &sheet, const QString &text, const QString &address = {}) {
    // Fields are found by object name, so these names must match those the sheet gives its
    // widgets.
    sheet.findChild<QPlainTextEdit *>(QStringLiteral("feedbackText"))->setPlainText(text);
    sheet.findChild<QLineEdit *>(QStringLiteral("submitterEmail"))->setText(address);
}

std::unique_ptr<QWidget> sent(const SendResult &answer) {
    auto made = sheet(answer);
    fill(*made,
         QStringLiteral("The status bar still shows the old timeline after I switch libraries."),
         QStringLiteral("ada@example.com"));
    // Clicking send runs the stubbed send, which answers synchronously with the given result.
    made->findChild<QAbstractButton *>(QStringLiteral("sendButton"))->click();
    return made;
}

// Each registration pairs a screen name and a size with a factory that returns the widget to
// capture; these factories ignore the ScreenContext.
const tandrel::screens::ScreenRegistration screens{
    {"feedback-sheet-empty",
     {540, 560},
     [](const ScreenContext &) -> std::unique_ptr<QWidget> { return sheet(); }},
    {"feedback-sheet-focus",
     {540, 560},
     [](const ScreenContext &) -> std::unique_ptr<QWidget> {
         auto made = sheet();
         fill(*made, QStringLiteral("The preview canvas flickers while I drag an element."));
         tandrel::screens::focusWhenShown(made.get(), QStringLiteral("Send Feedback"));
         return made;
     }},
    {"feedback-sheet-screenshot",
     {540, 560},
     [](const ScreenContext &) -> std::unique_ptr<QWidget> {
         auto made = sheet();
         fill(*made, QStringLiteral("The preview canvas flickers while I drag an element."));
         // Ticking the box by its object name shows the screenshot option as chosen.
         made->findChild<QCheckBox *>(QStringLiteral("includeScreenshot"))->setChecked(true);
         return made;
     }},
    {"feedback-sheet-sent",
     {540, 560},
     [](const ScreenContext &) {
         // The sending entries differ only in the SendResult handed to sent, which the stubbed
         // send delivers unchanged.
         return sent({QStringLiteral("r8k2m4q9z1x7c3v"), {}, false, false});
     }},
    {"feedback-sheet-offline",
     {540, 560},
     [](const ScreenContext &) {
         return sent({std::nullopt, QStringLiteral("Connection refused"), true, true});
     }},
    {"feedback-sheet-failed",
     {540, 560},
     [](const ScreenContext &) {
         return sent({std::nullopt,
                      QStringLiteral("HTTP 413: {\"code\":413,\"message\":\"The request body is "
                                     "too large for this collection.\",\"data\":{}}"),
                      false, true});
     }},
    {"feedback-sheet-no-server",
     {540, 560},
     [](const ScreenContext &) {
         return sent({std::nullopt,
                      QStringLiteral("No feedback server is configured."),
                      false,
                      true,
                      tandrel::FeedbackService::Server::none,
                      {},
                      true,
                      tandrel::FeedbackService::retryQueueStoreURL()});
     }},
};

} // namespace
