// embrik-host: the host application. One per user: a second start hands its request (a main
// window, the libraries on its command line) to the running host and ends.
#include "designkit/Fonts.h"
#include "designkit/Palette.h"
#include "host/app/HostRequest.h"
#include "host/app/PrivateFolders.h"
#include "host/app/SingleInstance.h"
#include "host/app/TandrelHostApp.h"
#include "host/query/WatchedLibrary.h"
#include "platform/runtime/SerialWorker.h"
#include "support/ToolCommandLine.h"
#include "support/WindowSystem.h"

#include "core/support/Log.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

using namespace tandrel;

auto log() {
    return logger("com.ostrevale.tandrel.host", "app");
}

// A line for the terminal: whatever a path, or the host that answers the socket, put into
// it stays on its one bounded line, its controls shown rather than obeyed.
void say(const std::string &message) {
    std::fprintf(stderr, "embrik-host: %s\n", shownLogLine(message).c_str());
}

// The libraries of the command line as absolute paths; nothing, and each refusal said, when
// any of them cannot be watched.
std::optional<std::vector<std::filesystem::path>>
checkedLibraries(const std::vector<std::filesystem::path> &given) {
    std::vector<std::filesystem::path> libraries;
    bool refused = false;
    for (const std::filesystem::path &path : given) {
        std::error_code error;
        const std::filesystem::path absolute =
            WatchedLibrary::folderOf(std::filesystem::absolute(path, error).lexically_normal());
        const std::optional<std::string> refusal =
            error ? std::optional("no library folder at " + path.string())
                  : HostRequest::refusalOf(absolute);
        if (refusal) {
            say(*refusal);
            refused = true;
        } else {
            libraries.push_back(absolute);
        }
    }
    if (refused) {
        return std::nullopt;
    }
    return libraries;
}

// What the running host said of the request handed to it, as the exit status.
int handedOverStatus(const SingleInstance &instance, const HostRequest &request) {
    const HandOverOutcome outcome =
        HandOverOutcome::of(request, instance.answerTimedOut(), instance.answer());
    for (const std::string &message : outcome.messages) {
        say(message);
    }
    return outcome.status;
}

} // namespace

int run(int argc, char **argv) {
    const tools::ToolCommandLine line("embrik-host", HostArguments::usage);
    const HostArguments arguments =
        HostArguments::parse(tools::ToolCommandLine::wordsOf(argc, argv));
    if (arguments.error) {
        return line.wrong(*arguments.error);
    }
    if (arguments.asked != tools::Asked::work) {
        return line.answer(arguments.asked);
    }
    // Like the other tools: a command line that cannot be done as given is not done in part,
    // and is said so with or without a display, before any path of it is looked up.
    if (const std::optional<std::string> refusal = HostRequest{arguments.libraries}.refusal()) {
        say("the libraries are refused: " + *refusal);
        return 2;
    }
    const std::optional<std::vector<std::filesystem::path>> libraries =
        checkedLibraries(arguments.libraries);
    if (!libraries) {
        return 2;
    }

    corvane::installFonts();
    // The standard user defaults and the application's default settings are one store.
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrevale"));
    QCoreApplication::setApplicationName(QStringLiteral("Embrik Host"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TANDREL_APP_VERSION));
    const auto application = tools::applicationWithWindows<QApplication>("embrik-host", argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Embrik Host"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.ostrevale.tandrel.host"));
    corvane::installPalette(*application);

    const HostRequest request{*libraries};
    QString noSocketFolder;
    SingleInstance instance(SingleInstance::standardSocketPath(&noSocketFolder));
    const SingleInstance::Claim claim = instance.claim(request.encode());
    if (claim == SingleInstance::Claim::handedOver) {
        log()->info("Handed over to the running Embrik Host");
        return handedOverStatus(instance, request);
    }
    if (claim == SingleInstance::Claim::hostDidNotAnswer) {
        // A host runs: this start never becomes another beside it.
        log()->warn("{}", instance.errorString().toStdString());
        say("the running Embrik Host did not answer");
        return 1;
    }
    if (claim == SingleInstance::Claim::failed) {
        log()->warn(
            "Running without the one-host socket: {}{}", instance.errorString().toStdString(),
            noSocketFolder.isEmpty() ? std::string() : " (" + noSocketFolder.toStdString() + ")");
    }

    // Before anything is written into them.
    narrowPrivateFolders();
    TandrelHostApp host;
    instance.setAnswerer([&host](const QByteArray &bytes) {
        if (const auto later = HostRequest::decode(bytes)) {
            log()->info("Another start asked for a main window");
            return host.handle(*later).encode();
        }
        log()->warn("Ignored a start's request that could not be read");
        return QByteArray();
    });
    host.handle(request);
    return QApplication::exec();
}

int main(int argc, char **argv) {
    // A reading left stuck in a file system that does not answer holds up no quit.
    return platform::SerialWorker::leaveProcess(run(argc, argv));
}
