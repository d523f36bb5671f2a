/*
 * While a WindowSystemCheck lives, Qt messages are held instead of printed, and a fatal message
 * ends the program with status 1 and one line on standard error saying why no display was reached.
 * The destructor restores the earlier handler and replays the held messages in order. The state
 * sits in file-level globals that each constructor resets. quietOffscreenPlatformNotes separately
 * drops one offscreen-plugin note and passes every other message on.
 */
#include "support/WindowSystem.h"

#include "core/support/Log.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tandrel::tools {

namespace {

struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

const char *checkingProgram = nullptr;
QtMessageHandler earlierHandler = nullptr;
std::vector<HeldMessage> heldMessages;

// Why no window system could be reached, in the words of the platform plugin that tried.
std::string whyNoDisplay(const QString &fatal) {
    // With no platform chosen and neither display variable set, the cause is plain without looking
    // at any message.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return "DISPLAY is not set";
    }
    for (const HeldMessage &message : heldMessages) {
        // The first held message from a "qt.qpa" category is taken as the plugin's own
        // explanation; otherwise the fatal text's first line is used.
        if (message.category.starts_with("qt.qpa")) {
            return message.text.trimmed().toStdString();
        }
    }
    return fatal.section(u'\n', 0, 0).trimmed().toStdString();
}

void heldOrFatal(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type != QtFatalMsg) {
        heldMessages.push_back({type, context.category ? context.category : "", text});
        return;
    }
    std::fprintf(stderr, "%s\n",
                 shownLogLine(std::string(checkingProgram) +
                              ": needs a display to open its windows: " + whyNoDisplay(text))
                     .c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

void quietOffscreenPlatformNotes() {
    // Static so the capture-less lambda, which converts to a plain QtMessageHandler, can still
    // reach the handler it replaced.
    static QtMessageHandler passedOn = nullptr;
    passedOn = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (message.contains(QLatin1String("does not support propagateSizeHints"))) {
                return;
            }
            if (passedOn != nullptr) {
                passedOn(type, context, message);
            }
        });
}

WindowSystemCheck::WindowSystemCheck(const char *program) {
    checkingProgram = program;
    heldMessages.clear();
    earlierHandler = qInstallMessageHandler(heldOrFatal);
}

WindowSystemCheck::~WindowSystemCheck() {
    qInstallMessageHandler(earlierHandler);
    for (const HeldMessage &message : heldMessages) {
        // Only the saved category is replayed, not file, line or function; qt_message_output hands
        // each message to the handler just restored.
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
    heldMessages.clear();
}

} // namespace tandrel::tools
