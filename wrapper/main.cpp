// Embrik: installs the effect's Motion template for the user, records the installed plug-in
// version for the host, shows the result unless a silent installation succeeded, and quits.
#include "support/ToolCommandLine.h"
#include "support/WindowSystem.h"
#include "wrapper/AppDelegate.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdlib>

namespace {

constexpr const char *help =
    "usage: Embrik [--silent-install]\n"
    "       Embrik --help | --version\n"
    "Installs the effect's Motion template for the user, records the installed plug-in version\n"
    "for the host and shows the result in a window; without a display (no DISPLAY, no\n"
    "WAYLAND_DISPLAY, no QT_QPA_PLATFORM) it prints the result instead.\n"
    "  --silent-install  shows nothing after a successful installation\n"
    "Exit status: 0 installed, 1 the installation failed (or DISPLAY names no display), 2 a\n"
    "wrong command line.\n";

// No display and no platform chosen: an unattended installation on a machine without a
// window system. The offscreen platform lets the application start; the result is printed.
bool chooseHeadless() {
    const auto unset = [](const char *name) {
        const char *value = std::getenv(name);
        return value == nullptr || *value == '\0';
    };
    if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM")) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    const tandrel::tools::ToolCommandLine line("Embrik", help);
    static const tandrel::tools::Option options[] = {{"--silent-install"}};
    tandrel::tools::GivenArguments given;
    if (const std::optional<int> status = line.read(argc, argv, options, given)) {
        return *status;
    }
    if (!given.operands.empty()) {
        return line.wrong("takes no argument " + tandrel::tools::quotedWord(given.operands[0]));
    }
    const bool headless = chooseHeadless();
    const auto owned = tandrel::tools::applicationWithWindows<QApplication>("Embrik", argc, argv);
    QApplication &application = *owned;
    application.setQuitOnLastWindowClosed(
        tandrel::AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    std::optional<std::filesystem::path> markerLocation;
    try {
        markerLocation = tandrel::PluginVersionMarker::location();
    } catch (const std::exception &) {
        // No home folder: the installation says so once the template is in place.
    }
    tandrel::AppDelegate delegate({
        platform::Bundle::ofExecutable(QCoreApplication::applicationFilePath().toStdString()),
        QDir::homePath().toStdString(),
        markerLocation,
        [](int status) {
            QMetaObject::invokeMethod(
                qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
        },
        headless,
    });

    std::vector<std::string> arguments;
    for (const QString &argument : QCoreApplication::arguments()) {
        arguments.push_back(argument.toStdString());
    }
    QTimer::singleShot(0, [&] { delegate.applicationDidFinishLaunching(arguments); });
    return application.exec();
}
