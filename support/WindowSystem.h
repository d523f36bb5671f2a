#pragma once

#include <memory>

namespace tandrel::tools {

// Held while a program that opens windows makes its application object. Where no window
// system can be reached (no DISPLAY, or one that names no server), Qt would end the process
// with an abort and lines about reinstalling it; instead the program says in one line on
// standard error that it needs a display, and why, and ends with status 1. What Qt says
// meanwhile is held, and passed on once the application stands.
class WindowSystemCheck {
public:
    explicit WindowSystemCheck(const char *program);
    ~WindowSystemCheck();
    WindowSystemCheck(const WindowSystemCheck &) = delete;
    WindowSystemCheck &operator=(const WindowSystemCheck &) = delete;
};

// The application object (QApplication, QGuiApplication) of a program that opens windows,
// made under a WindowSystemCheck: so the command line is read, and --help answered, first.
template <typename Application>
std::unique_ptr<Application> applicationWithWindows(const char *program, int &argc, char **argv) {
    const WindowSystemCheck check(program);
    return std::make_unique<Application>(argc, argv);
}

// Leaves out what the offscreen platform says of every window it shows ("does not support
// propagateSizeHints()"), which nobody needs to read; every other message is passed on.
void quietOffscreenPlatformNotes();

} // namespace tandrel::tools
