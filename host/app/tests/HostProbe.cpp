// tandrel_host_probe: the host as `embrik-host` runs it (runHost, with its one way out), driven
// by the tests of how it ends through lines on its standard input. It says "ready" once its
// window is open, and "status: " and the status line at each of its changes. Each command is
// answered with "done " and the command once it is done (the window has shown it):
//   chip          moves the active preset's first element a hundredth of the frame to the right
//   timecode T    types T as the project start timecode
//   import PATH   imports the preset file PATH as the pane's Import does (read on its worker)
//   feedback T    sends the feedback T as the feedback sheet does (done once it is posted)
//   quit          the host's Quit command, as Ctrl+Q gives it

#include "host/app/HostCommands.h"
#include "host/app/HostMain.h"
#include "host/app/TandrelHostApp.h"
#include "host/feedback/FeedbackService.h"
#include "host/state/AppState.h"
#include "host/views/layout/PresetFileDialogs.h"
#include "host/views/layout/PresetManagement.h"

#include <QAction>
#include <QObject>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

using namespace tandrel;

void say(const std::string &line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

// The open panel, answered with one file at once.
class ChosenFile final : public PresetFileDialogs {
public:
    void chooseExportFile(QWidget *, const QString &, Done done) override { done(std::nullopt); }
    void chooseImportFile(QWidget *, Done done) override { done(file); }

    std::filesystem::path file;
};

void perform(TandrelHostApp &host, const std::string &command) {
    AppState &state = host.appState();
    if (command == "chip") {
        state.updateActivePreset([](DisplayConfig &preset) {
            if (!preset.elements.empty()) {
                preset.elements.front().posX += 0.01;
            }
        });
    } else if (command.starts_with("timecode ")) {
        state.setProjectStartTimecode(command.substr(9));
    } else if (command.starts_with("import ")) {
        static ChosenFile dialogs;
        dialogs.file = command.substr(7);
        PresetManagement::Services services = PresetManagement::Services::standard();
        services.dialogs = &dialogs;
        static PresetManagement presets(state, services);
        presets.importPresetFromFile(nullptr);
    } else if (command.starts_with("feedback ")) {
        FeedbackPayload payload;
        payload.text = command.substr(9);
        FeedbackService::shared().send(std::move(payload), nullptr,
                                       [](const FeedbackService::SendResult &) {});
    } else if (command == "quit") {
        say("done quit");
        host.commands().quit()->trigger();
        return;
    }
    say("done " + command);
}

} // namespace

int main(int argc, char **argv) {
    using namespace tandrel;
    return runHost(argc, argv, [](TandrelHostApp &host) {
        QObject::connect(&host.appState(), &AppState::statusMessageChanged, &host,
                         [&host] { say("status: " + host.appState().statusMessage()); });
        auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &host);
        auto *received = new std::string;
        QObject::connect(input, &QSocketNotifier::activated, &host, [&host, input, received] {
            char buffer[4096];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input->setEnabled(false);
                return;
            }
            received->append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = received->find('\n')) != std::string::npos;) {
                const std::string command = received->substr(0, end);
                received->erase(0, end + 1);
                perform(host, command);
            }
        });
        say("ready");
    });
}
