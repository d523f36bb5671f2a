/*
 * Drives the editor panel the way an editor would, for scripts and for a person at the controls.
 * The constructor builds a simulated host, optionally registers it, and puts the panel in a
 * window. The panel's displayChanged signal is wired to printChanges, which prints only the lines
 * that differ from the last print. run stores the commands and the callback and steps through them
 * on timers: runNext takes one command, carryOut applies it to the timeline or the panel, and
 * settle flushes queued work before the next command. change runs each timeline edit either on the
 * calling thread or, when fromThread_ is set, on a fresh thread that is joined at once.
 */
#include "tools/tandrel-editor-sim/EditorSimulation.h"

#include "core/support/Log.h"
#include "core/support/UnicodeText.h"

#include "extension/XMLDropZoneView.h"
#include "platform/pasteboard/DragPasteboard.h"
#include "platform/runtime/MainQueue.h"
#include "support/StandardOutput.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <thread>

namespace tandrel {

namespace {

// Handles what the last command set going: work for the main queue, queued calls, layout.
void settle() {
    platform::MainQueue::runPending();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

EditorSimulation::EditorSimulation(Options options)
    : editor_(std::make_shared<platform::SimulatedFCPXHost>()),
      window_(std::make_unique<QWidget>()) {
    // Registering is optional so that the panel can be seen facing an editor with no host; main
    // turns this off for --no-editor.
    if (options.registersHost) {
        platform::ProExtensionRegisterHost(editor_);
    }
    TandrelFCPExtensionViewController::Services services =
        TandrelFCPExtensionViewController::Services::standard();
    // Clearing launchHostApp leaves the panel with no way to open the host application; main does
    // this for --no-host.
    if (!options.launchesHost) {
        services.launchHostApp = nullptr;
    }
    window_->setWindowTitle("TandrelFCPExtension");
    auto *layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel is created without a parent, and addWidget reparents it to window_. The window
    // therefore owns the panel, and destroying the window destroys the panel.
    panel_ = new TandrelFCPExtensionViewController(std::move(services));
    layout->addWidget(panel_);
    connect(panel_, &TandrelFCPExtensionViewController::displayChanged, this,
            &EditorSimulation::printChanges);
    // The first print happens here, before any change, so printed_ starts out holding all four
    // lines and later prints show only differences.
    printChanges();
}

EditorSimulation::~EditorSimulation() {
    // The window and the panel it owns are destroyed while the host is still registered;
    // unregistering with nullptr comes last.
    window_.reset();
    platform::ProExtensionRegisterHost(nullptr);
}

void EditorSimulation::change(const std::function<void(platform::SimulatedTimeline &)> &change) {
    if (!fromThread_) {
        change(timeline());
        return;
    }
    // The thread is joined before change returns, so the edit is synchronous either way and the
    // reference captures stay valid. The only difference is which thread the timeline sees the
    // call come from.
    std::thread editorThread([&] { change(timeline()); });
    editorThread.join();
}

bool EditorSimulation::drop(const QString &xml) {
    XMLDropZoneView &zone = *panel_->dropZone();
    // The pasteboard carries the XML under the drop zone's own pasteboard type, as the editor's
    // drag would.
    const platform::DragPasteboard data({{{XMLDropZoneView::fcpxmlPasteboardType, xml.toUtf8()}}});
    const QPoint middle = zone.rect().center();
    // Enter is sent before the drop so that the zone can accept the drag first. Both events go
    // synchronously to the zone's centre, and the result is whether the drop event was accepted.
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&zone, &enter);
    QDropEvent dropped(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&zone, &dropped);
    return dropped.isAccepted();
}

bool EditorSimulation::pick(int index) {
    QComboBox &popUp = *panel_->presetPopUp();
    // A disabled pop-up or an index outside 0..count-1 is refused without touching the pop-up;
    // carryOut turns this false into exit status 2.
    if (!popUp.isEnabled() || index < 0 || index >= popUp.count()) {
        return false;
    }
    popUp.setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which is Qt's user-choice signal. It is
    // emitted by hand so the panel reacts as it would to a person's pick.
    emit popUp.activated(index);
    return true;
}

QString EditorSimulation::shown(const std::string &field) const {
    if (field == "sequence") {
        return panel_->sequenceLabel()->text();
    }
    if (field == "timecode") {
        return panel_->timecodeLabel()->text();
    }
    // Any field other than sequence or timecode reads the drop-status label; the parser lets
    // expect name only these three fields.
    return panel_->dropStatusLabel()->text();
}

void EditorSimulation::printChanges() {
    const QComboBox &popUp = *panel_->presetPopUp();
    QStringList items;
    for (int i = 0; i < popUp.count(); ++i) {
        // The current item gets a leading "*", but only while the pop-up is enabled. With items A
        // and B, B current and enabled, the line reads "presets: A | *B".
        items << (i == popUp.currentIndex() && popUp.isEnabled() ? "*" : "") + popUp.itemText(i);
    }
    // Each line as the terminal shows it: what the panel shows holds names from outside.
    const auto line = [](const std::string &text) {
        return withStrayControlsShown(elidedLine(text, maxLogLineCharacters));
    };
    const std::vector<std::string> now{
        line("sequence: " + shown("sequence").toStdString()),
        line("timecode: " + shown("timecode").toStdString()),
        line("presets: " + items.join(" | ").toStdString()),
        line("drop-status: " + shown("drop-status").toStdString()),
    };
    for (size_t i = 0; i < now.size(); ++i) {
        // When the number of lines differs from the last print, as it does while printed_ is still
        // empty, every line prints. Otherwise only the changed ones print, so a playhead move that
        // changes just the timecode prints only the "timecode:" line.
        if (printed_.size() != now.size() || printed_[i] != now[i]) {
            tools::printLine(now[i]);
        }
    }
    printed_ = now;
}

void EditorSimulation::run(std::vector<SimCommand> commands,
                           std::function<void(int status)> finished) {
    commands_ = std::move(commands);
    next_ = 0;
    finished_ = std::move(finished);
    // After the panel's own first turn: its connection to the editor.
    QTimer::singleShot(0, this, [this] {
        settle();
        runNext();
    });
}

void EditorSimulation::runNext() {
    // Reaching the end of the list reports 0: every command ran and every expectation held.
    if (next_ == commands_.size()) {
        finished_(0);
        return;
    }
    const SimCommand &command = commands_[next_++];
    // A status from carryOut (1 for an unmet expectation, 2 for a refused command) stops the run
    // at once, and the remaining commands never run.
    if (const std::optional<int> status = carryOut(command)) {
        finished_(*status);
        return;
    }
    if (command.kind == SimCommand::Kind::wait) {
        // A wait hands control back to the event loop for its milliseconds and settles only when
        // the timer fires. Timers and queued work in the panel can run in the meantime.
        QTimer::singleShot(static_cast<int>(command.number), this, [this] {
            settle();
            runNext();
        });
        return;
    }
    settle();
    // Other commands settle now and continue from a zero-delay timer rather than by recursion.
    // This keeps the stack flat over a long script and gives the event loop a turn between
    // commands.
    QTimer::singleShot(0, this, [this] { runNext(); });
}

std::optional<int> EditorSimulation::carryOut(const SimCommand &command) {
    const auto refuse = [&](const std::string &why) {
        std::fprintf(stderr, "tandrel-editor-sim: line %d: %s: %s\n", command.line,
                     shownLine(command.text, shownNameCharacters).c_str(),
                     withStrayControlsShown(why).c_str());
        // Status 2 means the script asked for something that cannot be done, unlike status 1, an
        // unmet expectation.
        return 2;
    };
    using Kind = SimCommand::Kind;
    switch (command.kind) {
    case Kind::sequence: {
        const auto sequence = std::make_shared<platform::SimulatedSequence>(
            command.name, command.time, command.format);
        change(
            [&](platform::SimulatedTimeline &timeline) { timeline.setActiveSequence(sequence); });
        break;
    }
    case Kind::noSequence:
        change([](platform::SimulatedTimeline &timeline) { timeline.setActiveSequence(nullptr); });
        break;
    case Kind::playhead:
        change(
            [&](platform::SimulatedTimeline &timeline) { timeline.setPlayheadTime(command.time); });
        break;
    case Kind::timeRange:
        change([](platform::SimulatedTimeline &timeline) { timeline.changeSequenceTimeRange(); });
        break;
    case Kind::fromThread:
        // from-thread edits no timeline; it only chooses how later edits are delivered by change.
        fromThread_ = command.on;
        break;
    case Kind::drop: {
        QFile file(QString::fromStdString(command.file));
        if (!file.open(QIODevice::ReadOnly)) {
            return refuse("cannot read " + command.file + ": " + file.errorString().toStdString());
        }
        if (!drop(QString::fromUtf8(file.readAll()))) {
            return refuse("the drop zone refused it: the file holds no text");
        }
        break;
    }
    case Kind::pick:
        // Scripts count items from 1 and the pop-up from 0, so "pick 2" selects index 1.
        if (!pick(static_cast<int>(command.number - 1))) {
            return refuse("the pop-up has no item " + std::to_string(command.number) + " to pick");
        }
        break;
    case Kind::expect: {
        const std::string shownText = shown(command.field).toStdString();
        // A trailing "*" turns the rest into a prefix. Expected "00:00*" matches a shown
        // "00:00:03:12", while "00:00" alone needs the exact text.
        const bool prefix = command.expected.ends_with('*');
        const std::string wanted =
            prefix ? command.expected.substr(0, command.expected.size() - 1) : command.expected;
        if (prefix ? !shownText.starts_with(wanted) : shownText != wanted) {
            std::fprintf(
                stderr, "tandrel-editor-sim: line %d: expected %s \"%s\", the panel shows \"%s\"\n",
                command.line, command.field.c_str(),
                shownLine(command.expected, shownNameCharacters).c_str(),
                withStrayControlsShown(elidedLine(shownText, maxLogLineCharacters)).c_str());
            return 1;
        }
        break;
    }
    // The waiting itself happens in runNext, after carryOut returns.
    case Kind::wait:
        break;
    }
    return std::nullopt;
}

} // namespace tandrel
