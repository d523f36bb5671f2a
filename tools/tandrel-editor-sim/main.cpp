// tandrel-editor-sim: plays the editor around the editor panel (`help` below says how). The
// editor has its own host with one timeline and shows the panel in a window. Without a script,
// a second window moves the timeline by hand: open or close a sequence, move the playhead,
// change the sequence's length, from the main thread or another. The bridge lives in the app
// group's folder, $XDG_DATA_HOME/group.com.ostrevale.tandrel.

#include "core/support/Log.h"
#include "designkit/Fonts.h"
#include "designkit/Palette.h"
#include "support/OutputFile.h"
#include "support/ToolCommandLine.h"
#include "support/WindowSystem.h"
#include "tools/tandrel-editor-sim/EditorSimulation.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace tandrel;

constexpr const char *help =
    "usage: tandrel-editor-sim [--script FILE] [--screenshot PNG] [--no-editor] [--no-host]\n"
    "       tandrel-editor-sim --help | --version\n"
    "Plays the editor around the editor panel: its own host with one timeline, and the panel in\n"
    "a window. Without a script a second window moves the timeline by hand. What the panel\n"
    "shows is printed as it changes. It needs a display (QT_QPA_PLATFORM=offscreen draws\n"
    "without one, for a script).\n"
    "  --script FILE     runs the script's commands (see tools/tandrel-editor-sim/SimScript.h)\n"
    "                    and ends\n"
    "  --screenshot PNG  writes the panel as a PNG after the script (at once without one, and\n"
    "                    ends)\n"
    "  --no-editor       plays an editor that registers no host\n"
    "  --no-host         never opens the host application beside it (tests always pass it)\n"
    "An option's value follows it as the next word or after \"=\" (--script=run.sim).\n"
    "Exit status: 0 every expectation met, 1 the first unmet one named (or no display, or a\n"
    "PNG that cannot be written: no regular file, its folder missing, a full disk), 2 a wrong\n"
    "command line, or a script that cannot be read or run.\n";

// A script is a few lines; its file is read whole, and never waited on.
constexpr uint64_t maxScriptBytes = 16 << 20;

// The editor's controls, for a person playing it.
class Controls : public QWidget {
public:
    // Each button writes one script line and runs it through the simulation, the same path that a
    // script file's commands take.
    explicit Controls(EditorSimulation &simulation) : simulation_(simulation) {
        setWindowTitle("Editor");
        auto *form = new QFormLayout(this);
        auto *name = new QLineEdit("Sample");
        auto *frameDuration = new QLineEdit("1/25");
        auto *dropFrame = new QCheckBox("Drop frame");
        auto *open = new QPushButton("Open sequence");
        auto *close = new QPushButton("Close sequence");
        auto *playhead = new QLineEdit("90000/25");
        auto *move = new QPushButton("Move playhead");
        auto *range = new QPushButton("Sequence length changed");
        auto *fromThread = new QCheckBox("Call the panel from another thread");
        form->addRow("Sequence", name);
        form->addRow("Frame duration", frameDuration);
        form->addRow("", dropFrame);
        auto *sequenceButtons = new QHBoxLayout;
        sequenceButtons->addWidget(open);
        sequenceButtons->addWidget(close);
        form->addRow("", sequenceButtons);
        form->addRow("Playhead", playhead);
        form->addRow("", move);
        form->addRow("", range);
        form->addRow("", fromThread);
        // The name is quoted so that its spaces survive words(). The check box supplies 1 or 0 as
        // the FORMAT word.
        connect(open, &QPushButton::clicked, this, [=, this] {
            command(
                QString("sequence \"%1\" %2 %3")
                    .arg(name->text(), frameDuration->text(), dropFrame->isChecked() ? "1" : "0"));
        });
        connect(close, &QPushButton::clicked, this, [this] { command("no-sequence"); });
        connect(move, &QPushButton::clicked, this,
                [=, this] { command("playhead " + playhead->text()); });
        connect(range, &QPushButton::clicked, this, [this] { command("time-range"); });
        // The thread choice is set on the simulation directly rather than as a script line, and it
        // applies to the next button press.
        connect(fromThread, &QCheckBox::toggled, this,
                [this](bool on) { simulation_.setFromThread(on); });
    }

private:
    // The control's change as a line of a script, so that it reads the same way.
    void command(const QString &line) {
        try {
            // Each press starts a new run of one command, and the empty callback ignores its
            // status, so a refused command leaves the windows open. Text that does not parse, such
            // as a malformed frame duration, is printed and nothing runs.
            simulation_.run(SimScript::parse(line.toStdString()), [](int) {});
        } catch (const SimScriptError &error) {
            std::fprintf(stderr, "tandrel-editor-sim: %s\n", shownLogLine(error.what()).c_str());
        }
    }

    // A reference: main keeps the simulation alive for as long as Controls exists.
    EditorSimulation &simulation_;
};

} // namespace

int main(int argc, char **argv) {
    using namespace tools;
    const ToolCommandLine line("tandrel-editor-sim", help);
    // Of the four options, only --script and --screenshot take a value.
    static const Option options[] = {
        {"--script", "FILE"}, {"--screenshot", "PNG"}, {"--no-editor"}, {"--no-host"}};
    GivenArguments given;
    if (const std::optional<int> status = line.read(argc, argv, options, given)) {
        return *status;
    }
    if (!given.operands.empty()) {
        // Any plain argument is a wrong command line.
        return line.wrong("takes no argument " + quotedWord(given.operands.front()));
    }
    const std::optional<std::string> script = given.value("--script");
    const std::optional<std::string> screenshot = given.value("--screenshot");
    // Said before the script runs, and never waited on.
    if (const std::optional<std::string> refusal =
            screenshot ? outputFileRefusal(*screenshot) : std::nullopt) {
        return line.failed(*refusal);
    }
    std::vector<SimCommand> commands;
    if (script) {
        try {
            // The script is read and parsed in full before any window exists. A file larger than
            // maxScriptBytes or one that cannot be read ends in another exception, and both
            // failures return 2 before the application starts. SimScriptError is caught first so
            // that its message gets the file name in front.
            commands = SimScript::parse(readNamedFile(*script, maxScriptBytes));
        } catch (const SimScriptError &error) {
            return line.failed(quotedWord(*script) + ": " + error.what(), 2);
        } catch (const std::exception &error) {
            return line.failed(error.what(), 2);
        }
    }

    corvane::installFonts();
    const auto application = applicationWithWindows<QApplication>("tandrel-editor-sim", argc, argv);
    quietOffscreenPlatformNotes();
    // The editor's dark look.
    corvane::installPalette(*application);
    // Each flag is inverted: the first field says whether to register a host, the second whether
    // to launch the host application.
    EditorSimulation simulation({!given.has("--no-editor"), !given.has("--no-host")});
    simulation.window().show();
    // With neither a script nor a screenshot the tool is interactive: the controls window drives
    // the simulation, and exec's own status is returned.
    if (!script && !screenshot) {
        Controls controls(simulation);
        controls.show();
        return QApplication::exec();
    }
    int status = 0;
    // With only --screenshot, the command list is empty, so runNext finishes at once with 0 and
    // the screenshot is taken right away.
    simulation.run(std::move(commands), [&](int finished) {
        status = finished;
        // Only a run that ends with status 0 is captured; a failed run exits with its status and
        // writes no PNG.
        if (status == 0 && screenshot) {
            QByteArray png;
            QBuffer buffer(&png);
            try {
                if (!buffer.open(QIODevice::WriteOnly) ||
                    !simulation.panel().grab().save(&buffer, "PNG")) {
                    throw std::runtime_error("the panel could not be made a PNG");
                }
                writeOutputFile(*screenshot,
                                std::string_view(png.constData(), static_cast<size_t>(png.size())));
            } catch (const std::exception &error) {
                status = line.failed(error.what());
            }
        }
        // exit ends the exec below. status, captured by reference, carries the outcome out, since
        // exec's own return value is not used on this path.
        QApplication::exit(status);
    });
    QApplication::exec();
    return status;
}
