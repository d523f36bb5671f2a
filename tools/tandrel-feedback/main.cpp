// tandrel-feedback: sends one feedback record as the host's feedback form does, from the area
// "Command Line", with the diagnostics of a host that has nothing loaded (`help` below says
// how). A record that did not get through waits in the retry queue's file for the host (the
// tool itself never sends older records, and its status line says so, and where the file is),
// unless the file is held by a running host, is refused (its folder is another user's) or
// cannot be written: then the tool says the record was not saved, and why. The whole exchange
// with the server ends within a minute.
#include "host/feedback/FeedbackDiagnostics.h"
#include "host/feedback/FeedbackDraft.h"
#include "host/feedback/FeedbackService.h"
#include "host/feedback/FeedbackStatus.h"

#include "core/support/Log.h"
#include "support/StandardOutput.h"
#include "support/ToolCommandLine.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace tandrel;

namespace {

// A record with a larger screenshot could not be kept in the retry queue's file, whose
// Base64 text grows it by a third.
constexpr std::size_t maxScreenshotBytes = RetryQueueFile::maxFileBytes / 2;

constexpr const char *help =
    "usage: tandrel-feedback [--email ADDRESS] [--screenshot PNG] TEXT\n"
    "       tandrel-feedback --help | --version\n"
    "Sends TEXT as one feedback record, as the host's feedback form does, to the server that\n"
    "TANDREL_FEEDBACK_SERVER names (https; http only to this machine), and prints the status\n"
    "line. A record that does not get through is saved in the retry queue's file for the\n"
    "host to send, unless a running host holds the file (it does from its first feedback of a\n"
    "run, and from its start when a feedback server is configured): then it is not saved.\n"
    "  --email ADDRESS   the reply address\n"
    "  --screenshot PNG  a picture to attach (a regular file of at most 256 MiB)\n"
    "An option's value follows it as the next word or after \"=\" (--email=a@b.example).\n"
    "Exit status: 0 the server took the record, 1 it did not, 2 a wrong command line, blank\n"
    "TEXT or a PNG that is missing, no regular file or too large.\n";

} // namespace

int main(int argc, char **argv) {
    using namespace tools;
    const ToolCommandLine line("tandrel-feedback", help);
    static const Option options[] = {{"--email", "ADDRESS"}, {"--screenshot", "PNG"}};
    GivenArguments given;
    if (const std::optional<int> status = line.read(argc, argv, options, given)) {
        return *status;
    }
    if (given.operands.size() != 1 ||
        QString::fromStdString(given.operands.front()).trimmed().isEmpty()) {
        return line.wrong("give the feedback as one argument that is not blank");
    }

    FeedbackDraft draft;
    draft.text = QString::fromStdString(given.operands.front());
    draft.submitterEmail = QString::fromStdString(given.value("--email").value_or(""));
    if (const auto screenshot = given.value("--screenshot")) {
        try {
            draft.screenshotPNG =
                QByteArray::fromStdString(readNamedFile(*screenshot, maxScreenshotBytes));
        } catch (const std::exception &error) {
            return line.failed(error.what(), 2);
        }
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tandrel-feedback"));
    FeedbackService::Configuration configuration = FeedbackService::standardConfiguration();
    // Older records are the host's to send; this run only adds its own.
    configuration.drainsRetryQueue = false;
    FeedbackService service(configuration);

    draft.herkunft = QStringLiteral("Command Line");
    draft.userName = FeedbackService::loginName();
    draft.appVersion = FeedbackService::appVersion();
    draft.osVersion = FeedbackService::osVersion();
    draft.diagnose = service.sammeleDiagnose(AppStateSummary{}.text());

    service.send(draft.payload(), &app, [](const FeedbackService::SendResult &result) {
        tools::printLine(FeedbackStatus::of(result).text.toStdString());
        if (!result.delivered() && !result.savedForRetry) {
            std::fprintf(stderr, "%s\n",
                         shownLogLine("tandrel-feedback: the feedback was not saved (" +
                                      (result.notSavedBecause.isEmpty()
                                           ? std::string("the retry queue's file cannot be written")
                                           : "the retry queue's file " +
                                                 result.notSavedBecause.toStdString()) +
                                      "); send it again later")
                             .c_str());
        }
        QCoreApplication::exit(result.delivered() ? 0 : 1);
    });
    return QCoreApplication::exec();
}
