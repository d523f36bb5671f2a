#include "host/app/HostMain.h"

#include "designkit/Fonts.h"
#include "designkit/Palette.h"
#include "host/app/HostRequest.h"
#include "host/app/PrivateFolders.h"
#include "host/app/SingleInstance.h"
#include "host/app/TandrelHostApp.h"
#include "host/query/WatchedLibrary.h"
#include "platform/runtime/LookInChild.h"
#include "platform/runtime/Quit.h"
#include "support/ToolCommandLine.h"
#include "support/WindowSystem.h"

#include "core/support/Log.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace tandrel {

namespace {

auto log() {
    return logger("com.ostrevale.tandrel.host", "app");
}

// A line for the terminal: whatever a path, or the host that answers the socket, put into
// it stays on its one bounded line, its controls shown rather than obeyed.
void say(const std::string &message) {
    std::fprintf(stderr, "embrik-host: %s\n", shownLogLine(message).c_str());
}

// The libraries of the command line as absolute paths; nothing, and each refusal said, when
// any of them cannot be watched. Their folders are looked at in a process of their own, each
// for LookInChild::startBound at most: a folder on a share that does not answer holds this
// start up no longer, and leaves nothing of it waiting on the share; one on a share that
// answers slowly is waited for.
std::optional<std::vector<std::filesystem::path>>
checkedLibraries(const std::vector<std::filesystem::path> &given) {
    std::vector<std::filesystem::path> libraries;
    for (const std::filesystem::path &path : given) {
        std::error_code error;
        libraries.push_back(
            WatchedLibrary::folderOf(std::filesystem::absolute(path, error).lexically_normal()));
        if (error) {
            libraries.back().clear();
        }
    }
    const platform::LookInChild::Outcome looked = platform::LookInChild::run(
        [&libraries](const platform::LookInChild::Tell &tell) {
            for (const std::filesystem::path &library : libraries) {
                tell(library.empty() ? "no library folder"
                                     : HostRequest::refusalOf(library).value_or(std::string()));
            }
        },
        platform::LookInChild::startBound);
    bool refused = false;
    for (std::size_t at = 0; at < libraries.size(); ++at) {
        std::optional<std::string> refusal;
        if (libraries[at].empty()) {
            refusal = "no library folder at " + given[at].string();
        } else if (at >= looked.told.size()) {
            refusal =
                libraries[at].string() +
                (looked.finished ? " could not be looked at"
                                 : " did not answer within " +
                                       std::to_string(platform::LookInChild::startBound.count()) +
                                       " ms (is its share reachable?)");
        } else if (!looked.told[at].empty()) {
            refusal = looked.told[at];
        }
        if (refusal) {
            say(*refusal);
            refused = true;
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

int runHost(int argc, char **argv, const std::function<void(TandrelHostApp &)> &started) {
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

    // Made before the quit is armed, with the log: an exit() (the toolkit's, when the display
    // goes) tears down what was made after it before the quit finishes the writes, which use
    // these.
    TandrelHostApp::Environment environment = TandrelHostApp::Environment::standard();
    log()->debug("This start is the host");
    // This process is the host from here to its end, which takes one path: the host's own
    // writes finished, the window, the lock and the socket let go, no thread waited for (a
    // reading may wait on a share that never answers).
    TandrelHostApp *running = nullptr;
    const platform::Quit quit([&running](std::chrono::steady_clock::time_point deadline) {
        if (running != nullptr) {
            running->finishWrites(deadline);
        }
    });
    // Before anything is written into them.
    narrowPrivateFolders();
    TandrelHostApp host(std::move(environment));
    running = &host;
    instance.setAnswerer([&host](const QByteArray &bytes) {
        if (const auto later = HostRequest::decode(bytes)) {
            log()->info("Another start asked for a main window");
            return host.handle(*later).encode();
        }
        log()->warn("Ignored a start's request that could not be read");
        return QByteArray();
    });
    host.handle(request);
    if (started) {
        started(host);
    }
    platform::Quit::now(QApplication::exec());
}

} // namespace tandrel
