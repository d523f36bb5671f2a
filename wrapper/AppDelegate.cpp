/*
 * At launch, installs the motion template, records the bundle's version in a marker, and then
 * either ends quietly (silent install) or reports the outcome. A failure in the install or in
 * writing the marker throws, and applicationDidFinishLaunching catches it and shows a failure
 * status, even for a silent install. The status goes to a window, or, when headless, to stdout or
 * stderr with exit code 0 or 1.
 */
#include "wrapper/AppDelegate.h"

#include "support/StandardOutput.h"
#include "wrapper/StatusWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace tandrel {

bool AppDelegate::isSilentInstall(const std::vector<std::string> &arguments) {
    // Only an argument equal to the whole flag counts; a form such as "--silent-install=1" does
    // not match.
    return std::find(arguments.begin(), arguments.end(), "--silent-install") != arguments.end();
}

void AppDelegate::applicationDidFinishLaunching(const std::vector<std::string> &arguments) {
    const bool silent = isSilentInstall(arguments);
    try {
        installMotionTemplate();
    } catch (const std::exception &error) {
        showStatusWindow(false, error.what());
        // Returning here skips the silent branch, so a failed silent install still reports its
        // error.
        return;
    }
    if (silent) {
        environment_.terminate(0);
    } else {
        showStatusWindow(true, std::nullopt);
    }
}

std::filesystem::path AppDelegate::installMotionTemplate() {
    MotionTemplateInstaller installer(environment_.bundle, environment_.home, *environment_.files);
    const std::filesystem::path installed = installer.install();
    // Only a completed installation updates the marker.
    writeInstalledVersionMarker();
    return installed;
}

void AppDelegate::writeInstalledVersionMarker() {
    // Every output is checked: an installation the host cannot see is no installation, so a
    // marker that is not written fails it, with the reason.
    if (!environment_.markerLocation) {
        throw std::runtime_error(
            "The installed version could not be recorded: there is no home folder to hold it");
    }
    const PluginVersionMarker marker{
        environment_.bundle.infoString("CFBundleShortVersionString").value_or("0"),
        environment_.bundle.infoString("CFBundleVersion").value_or("0")};
    marker.write(*environment_.markerLocation);
}

void AppDelegate::showStatusWindow(bool templateInstalled,
                                   const std::optional<std::string> &errorDetail) {
    if (environment_.headless) {
        const std::string text = StatusWindow::text(templateInstalled, errorDetail) + "\n";
        if (templateInstalled) {
            // An output that could not be written is said as the program ends.
            tools::printText(text);
        } else {
            std::fputs(text.c_str(), stderr);
        }
        // Exit code 0 on success and 1 on failure.
        environment_.terminate(templateInstalled ? 0 : 1);
        return;
    }
    // The window is held in the member so it stays alive after this method returns.
    window_ = StatusWindow::make(templateInstalled, errorDetail);
    // With no primary screen, the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace tandrel
