// tandrel-screenshot: what an X display shows, as a PNG, for people trying the windows by hand
// (`help` below says how). xwd's reading of the root cannot stand in for it: reading through
// the windows' colormaps, it draws a window that lies over another of the same colormap black,
// and the windows of one Qt process share one (a pop-up over its own tool window, with no
// window manager), though the server shows it whole.

#include "support/OutputFile.h"
#include "support/ToolCommandLine.h"
#include "support/WindowSystem.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr const char *help =
    "usage: tandrel-screenshot OUT.png [X Y WIDTH HEIGHT]\n"
    "       tandrel-screenshot --help | --version\n"
    "Writes what the X display named by $DISPLAY shows, as its server holds it, to OUT.png:\n"
    "the whole screen, or the rectangle at X, Y (from the top left) of WIDTH x HEIGHT pixels.\n"
    "OUT.png is replaced whole, or left as it was when it cannot be written.\n"
    "Exit status: 0 written, 1 the display cannot be read (DISPLAY unset, or naming no\n"
    "server) or OUT.png cannot be written (no regular file, its folder missing, a full disk),\n"
    "2 a wrong command line.\n";

struct Area {
    int x = 0;
    int y = 0;
    int width = -1;
    int height = -1;
};

// The rectangle of the words: none for the whole screen, else X, Y, WIDTH and HEIGHT, whole
// numbers, the size above 0. Fails with ArgumentError naming the word that is not.
Area area(const std::vector<std::string> &words) {
    if (words.empty()) {
        return Area{};
    }
    if (words.size() != 4) {
        throw tandrel::tools::ArgumentError("takes OUT.png alone, or with X Y WIDTH HEIGHT, not " +
                                            std::to_string(words.size()) +
                                            (words.size() == 1 ? " number" : " numbers"));
    }
    const char *names[4] = {"X", "Y", "WIDTH", "HEIGHT"};
    int numbers[4];
    for (size_t i = 0; i < 4; ++i) {
        const std::string &word = words[i];
        const auto [end, error] =
            std::from_chars(word.data(), word.data() + word.size(), numbers[i]);
        if (error != std::errc() || end != word.data() + word.size() || numbers[i] < 0 ||
            (i >= 2 && numbers[i] == 0)) {
            throw tandrel::tools::ArgumentError(std::string(names[i]) + " takes a whole number" +
                                                (i >= 2 ? " above 0" : "") + ", not " +
                                                tandrel::tools::quotedWord(word));
        }
    }
    return Area{numbers[0], numbers[1], numbers[2], numbers[3]};
}

} // namespace

int main(int argc, char **argv) {
    using namespace tandrel::tools;
    const ToolCommandLine line("tandrel-screenshot", help);
    GivenArguments given;
    if (const std::optional<int> status = line.read(argc, argv, {}, given)) {
        return *status;
    }
    if (given.operands.empty()) {
        return line.wrong("needs OUT.png");
    }
    const std::string out = given.operands.front();
    Area wanted;
    try {
        wanted = area({given.operands.begin() + 1, given.operands.end()});
    } catch (const ArgumentError &error) {
        return line.wrong(error.what());
    }
    // Said before the display is read, and never waited on.
    if (const std::optional<std::string> refusal = outputFileRefusal(out)) {
        return line.failed(*refusal);
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return line.failed("DISPLAY names no X display");
    }
    // The X server's own pixels, whatever platform the caller's environment names.
    qputenv("QT_QPA_PLATFORM", "xcb");
    int qtArgc = 1;
    const auto application =
        applicationWithWindows<QGuiApplication>("tandrel-screenshot", qtArgc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return line.failed("the display has no screen");
    }
    const QPixmap shot = screen->grabWindow(0, wanted.x, wanted.y, wanted.width, wanted.height);
    if (shot.isNull()) {
        return line.failed("the screen could not be read");
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !shot.save(&buffer, "PNG")) {
        return line.failed("the screen could not be made a PNG");
    }
    try {
        writeOutputFile(out, std::string_view(png.constData(), static_cast<size_t>(png.size())));
    } catch (const std::exception &error) {
        return line.failed(error.what());
    }
    return 0;
}
