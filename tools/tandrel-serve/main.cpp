// tandrel-serve: the host's state without windows (`help` below says what it does and how).
//
// It follows the editor panel through the bridge as the host does (tandrel-bridge plays the
// panel): it publishes its presets, serves the timeline of the panel's sequence with the
// panel's preset, and checks each FCPXML dropped on the panel against the active timeline,
// printing the report's verdict and summary, or why there is none, after "validation: ".

#include "core/snapshot/SnapshotWriter.h"
#include "core/support/FileAccess.h"
#include "core/support/Log.h"
#include "core/support/UnicodeText.h"
#include "core/validation/ReportTexts.h"
#include "host/query/WatchedLibrary.h"
#include "host/state/AppState.h"
#include "platform/runtime/KeyValueStore.h"
#include "platform/runtime/LookInChild.h"
#include "platform/runtime/Quit.h"
#include "support/StandardOutput.h"
#include "support/ToolCommandLine.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace tandrel;

constexpr const char *help =
    "usage: tandrel-serve [--timeline T] [--preset NAME] [--settings FILE] LIBRARY...\n"
    "       tandrel-serve [--timeline T] [--preset NAME] --settings FILE\n"
    "       tandrel-serve --help | --version\n"
    "Adds and watches the libraries (folders whose names end in \".fcpbundle\") and serves the\n"
    "timeline T with the preset NAME into $XDG_DATA_HOME/Tandrel/current.json, as the host\n"
    "does. Each change of the status line and of the active preset and each snapshot written\n"
    "is printed as a line of its own. Ends on Ctrl-C or SIGTERM.\n"
    "  --timeline T     a timeline's id, served once its library has been read, or its name:\n"
    "                   matched exactly, else ignoring case, once every library has been read\n"
    "                   (a name that several timelines have, or none, ends the run; none while\n"
    "                   a library holds what it cannot read or decode is waited for, saying\n"
    "                   why). Without it: the timeline served last with these settings, else\n"
    "                   the only timeline of all the libraries\n"
    "  --preset NAME    the preset to serve, matched as T is (without it: the active one)\n"
    "  --settings FILE  keeps the host's user defaults (presets, the active preset, the\n"
    "                   libraries, the served timeline) in the INI file FILE, the user's alone,\n"
    "                   made when missing in a folder that must exist and that no other user\n"
    "                   may change; a later run with the same FILE and no LIBRARY serves what\n"
    "                   this one served. Without it they stay in memory: nothing of the user's\n"
    "                   host settings is read or changed\n"
    "An option's value follows it as the next word or after \"=\" (--timeline=Sample).\n"
    "Exit status: 0 ended by a signal, 1 no timeline or several answer to T, 2 a wrong\n"
    "command line: a LIBRARY that is no library folder, a FILE that is a folder or whose\n"
    "folder is missing or open to other users, a preset NAME that is none, settings that name\n"
    "no library.\n";

// Why FILE cannot keep the settings; nothing when it can. Nothing is made for it but the
// file itself: the folders on its way must be there.
std::optional<std::string> settingsRefusal(const std::filesystem::path &file) {
    std::error_code error;
    if (!file.has_filename()) {
        return tools::quotedWord(file.string()) + " names a folder, not a settings file";
    }
    const std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
    if (error || !std::filesystem::is_directory(folder, error)) {
        return "no folder " + tools::quotedWord(folder.string()) + " for the settings file";
    }
    if (std::filesystem::exists(file, error) && !std::filesystem::is_regular_file(file, error)) {
        return tools::quotedWord(file.string()) + " is no regular file, so no settings file";
    }
    // The settings are the user's alone, as the host's are: a folder another user may change
    // (a shared one, say) is no place for them.
    if (const std::optional<std::string> why = othersMayWrite(folder)) {
        return tools::quotedWord(file.string()) + " is refused: " + *why;
    }
    return std::nullopt;
}

// Those of `candidates` named `wanted`, else those whose name is it ignoring case.
template <typename T, typename Name>
std::vector<const T *> named(const std::vector<T> &candidates, std::string_view wanted, Name name) {
    std::vector<const T *> found;
    for (const bool ignoringCase : {false, true}) {
        for (const T &candidate : candidates) {
            if (ignoringCase ? equalIgnoringCase(name(candidate), wanted)
                             : name(candidate) == wanted) {
                found.push_back(&candidate);
            }
        }
        if (!found.empty()) {
            break;
        }
    }
    return found;
}

struct OfferedTimeline {
    FCPTimelineInfo timeline;
    std::string library;
};

// Every timeline the watched libraries offer, with its library's name.
std::vector<OfferedTimeline> offeredTimelines(const AppState &state) {
    std::vector<OfferedTimeline> offered;
    for (const WatchedLibrary &library : state.watchedLibraries()) {
        for (const WatchedEvent &event : library.events) {
            for (const FCPTimelineInfo &timeline : event.timelines) {
                offered.push_back({timeline, library.name});
            }
        }
    }
    return offered;
}

// Where a timeline that no library lists may be: the first of what each library could not
// read or decode where timelines may be, after the library's name; empty when every library
// lists every timeline it holds.
std::string whereUnlisted(const AppState &state) {
    std::string where;
    for (const WatchedLibrary &library : state.watchedLibraries()) {
        const std::vector<std::string> unlisted = state.mayHoldUnlisted(library.url);
        if (!unlisted.empty()) {
            where.append(where.empty() ? "" : "; ")
                .append("library ")
                .append(tools::quotedWord(library.name))
                .append(" cannot read: ")
                .append(unlisted.front());
        }
    }
    return where;
}

// The timeline the words name once every library has been read: its id, else its name
// exactly, else ignoring case. What does not name one timeline is said, with the timelines
// there are, and ends the run; but no timeline named while a library may hold one it does not
// list (`unlisted`, where) is no answer yet: nothing is said in `why`.
std::optional<std::string> timelineNamed(const std::vector<OfferedTimeline> &offered,
                                         const std::string &wanted, const std::string &unlisted,
                                         std::string &why) {
    for (const OfferedTimeline &candidate : offered) {
        if (candidate.timeline.id == wanted) {
            return candidate.timeline.id;
        }
    }
    const std::vector<const OfferedTimeline *> found =
        named(offered, wanted, [](const OfferedTimeline &candidate) -> std::string_view {
            return candidate.timeline.name;
        });
    if (found.size() == 1) {
        return found.front()->timeline.id;
    }
    if (found.empty() && !unlisted.empty()) {
        return std::nullopt;
    }
    why = found.empty() ? "no timeline " + tools::quotedWord(wanted) + " in the libraries" +
                              (offered.empty() ? "; they have no timelines" : "; there are:")
                        : "several timelines are named " + tools::quotedWord(wanted) +
                              "; name one by its id:";
    std::vector<const OfferedTimeline *> listed = found;
    if (found.empty()) {
        for (const OfferedTimeline &candidate : offered) {
            listed.push_back(&candidate);
        }
    }
    for (const OfferedTimeline *candidate : listed) {
        why.append("\n  ")
            .append(tools::quotedWord(candidate->timeline.name))
            .append(" in library ")
            .append(tools::quotedWord(candidate->library))
            .append(", id ")
            .append(withControlsShown(candidate->timeline.id));
    }
    return std::nullopt;
}

} // namespace

int serve(int argc, char **argv) {
    using namespace tools;
    const ToolCommandLine line("tandrel-serve", help);
    static const Option options[] = {
        {"--timeline", "T"}, {"--preset", "NAME"}, {"--settings", "FILE"}};
    GivenArguments given;
    if (const std::optional<int> status = line.read(argc, argv, options, given)) {
        return *status;
    }
    const std::optional<std::string> timeline = given.value("--timeline");
    const std::optional<std::string> preset = given.value("--preset");
    const std::optional<std::string> settings = given.value("--settings");
    // Without settings there are no bookmarks to serve from.
    if (given.operands.empty() && !settings) {
        return line.wrong("needs LIBRARY, or the --settings FILE of an earlier run");
    }
    std::vector<std::filesystem::path> libraries;
    for (const std::string &operand : given.operands) {
        // As the host takes it: "Show.fcpbundle/" (what completion gives) names the library.
        std::error_code error;
        const std::filesystem::path library =
            WatchedLibrary::folderOf(std::filesystem::absolute(operand, error).lexically_normal());
        if (error || !WatchedLibrary::isLibraryFolder(library)) {
            return line.failed(quotedWord(operand) + " is not a library folder (.fcpbundle)", 2);
        }
        libraries.push_back(library);
    }
    // Looked at in a process of their own, as the host's start looks: a folder on a share
    // that does not answer is said so within a second, and leaves nothing of this run waiting;
    // one on a share that answers slowly is waited for.
    const platform::LookInChild::Outcome folders = platform::LookInChild::run(
        [&libraries](const platform::LookInChild::Tell &tell) {
            for (const std::filesystem::path &library : libraries) {
                std::error_code error;
                tell(std::filesystem::is_directory(library, error) ? "folder" : "");
            }
        },
        platform::LookInChild::startBound);
    for (std::size_t at = 0; at < libraries.size(); ++at) {
        if (at >= folders.told.size() && !folders.finished) {
            return line.failed(quotedWord(given.operands[at]) + " did not answer within " +
                                   std::to_string(platform::LookInChild::startBound.count()) +
                                   " ms (is its share reachable?)",
                               2);
        }
        if (at >= folders.told.size() || folders.told[at].empty()) {
            return line.failed(
                quotedWord(given.operands[at]) + " is not a library folder (.fcpbundle)", 2);
        }
    }
    if (settings) {
        if (const std::optional<std::string> refusal = settingsRefusal(*settings)) {
            return line.failed(*refusal, 2);
        }
        std::error_code error;
        if (libraries.empty() && !std::filesystem::exists(*settings, error)) {
            return line.failed("no settings " + quotedWord(*settings) +
                                   " of an earlier run to serve from; give LIBRARY",
                               2);
        }
    }

    QCoreApplication application(argc, argv);
    AppState::Services services = AppState::Services::standard();
    if (settings) {
        // The host's user defaults, as the host keeps them: the user's alone.
        services.userDefaults = platform::SettingsKeyValueStore::iniFile(
            QString::fromStdString(*settings), FileAccess::userOnly);
    } else {
        services.userDefaults = std::make_shared<platform::MemoryKeyValueStore>();
    }
    AppState state(services);
    // From here every end takes one path: the state's own writes finished, nothing held, no
    // thread waited for (a reading may wait on a share that never answers).
    const platform::Quit quit(
        [&state](std::chrono::steady_clock::time_point deadline) { state.finishWrites(deadline); });
    // The lines are the run's output: once nobody reads them (the reader of a pipe gone), the
    // run ends with status 1, saying why.
    const auto say = [](const std::string &line) {
        if (!tools::printLine(line)) {
            QCoreApplication::exit(1);
        }
    };
    QObject::connect(&state, &AppState::statusMessageChanged,
                     [&] { say("status: " + state.statusMessage()); });
    QObject::connect(&state, &AppState::activePresetIDChanged, [&] {
        if (const std::optional<size_t> index = state.activePresetIndex()) {
            say("preset: " + state.presets()[*index].name);
        }
    });
    QObject::connect(&state, &AppState::lastSnapshotTimeChanged, [&] {
        say("snapshot: '" + state.activeTimelineName().value_or(*state.activeTimelineID()) +
            "' written to " + SnapshotWriter::legacySnapshotURL().string());
    });
    // Once, from the pending field, and at once: unlike the validation window, which keeps a
    // drop until a timeline is active, a scripted run is shown the outcome straight away.
    QObject::connect(&state, &AppState::pendingXMLDropURLChanged, &state, [&] {
        const std::optional<std::filesystem::path> drop = state.pendingXMLDropURL();
        if (!drop) {
            return;
        }
        state.setPendingXMLDropURL(std::nullopt);
        state.validateActiveTimeline(
            *drop, &state, [say](const AppState::ValidationResult &result) {
                if (const auto *report =
                        std::get_if<TimelineValidator::ValidationReport>(&result)) {
                    say("validation: " + std::string(ReportTexts::headline(*report)));
                    say("validation: " + report->summaryLine());
                    return;
                }
                try {
                    std::rethrow_exception(std::get<std::exception_ptr>(result));
                } catch (const std::exception &error) {
                    say("validation: " + std::string(error.what()));
                }
            });
    });
    // A timeline's id is chosen as soon as the library that holds it has been read: no other
    // library is waited for. A name waits until every library has been read whole (any still
    // to be read may hold a timeline of that name too); then the timeline named is chosen, or
    // the run ends saying that no timeline answers to the name, or several do. One that none
    // answers to while a library may hold timelines it could not read is waited for, said once
    // for each change of where it may be. From then on the choice is the user's as in the
    // host: the editor panel's sequence may take its place.
    QTimer look;
    std::string waitingFor;
    if (timeline) {
        const auto choose = [&state, &timeline, &look, &waitingFor] {
            if (!look.isActive() || !state.hasStarted() || state.watchedLibraries().empty()) {
                return;
            }
            const std::vector<TimelineChoice> &offered = state.availableTimelines();
            const bool offersID =
                std::any_of(offered.begin(), offered.end(),
                            [&](const TimelineChoice &choice) { return choice.id == *timeline; });
            if (!offersID && !state.hasReadEveryLibraryWhole()) {
                return;
            }
            std::string why;
            const std::string unlisted = offersID ? "" : whereUnlisted(state);
            const std::optional<std::string> id =
                offersID ? timeline
                         : timelineNamed(offeredTimelines(state), *timeline, unlisted, why);
            if (id) {
                look.stop();
                if (id != state.activeTimelineID()) {
                    state.setActiveTimeline(id);
                }
                return;
            }
            if (why.empty()) {
                if (std::exchange(waitingFor, unlisted) != unlisted) {
                    std::fprintf(stderr, "tandrel-serve: %s\n",
                                 shownLogLine("no timeline " + tools::quotedWord(*timeline) +
                                              " yet: it may be in what " + unlisted)
                                     .c_str());
                }
                return;
            }
            look.stop();
            for (std::size_t from = 0; from <= why.size();) {
                const std::size_t end = std::min(why.find('\n', from), why.size());
                std::fprintf(stderr, "%s%s\n", from == 0 ? "tandrel-serve: " : "",
                             shownLogLine(std::string_view(why).substr(from, end - from)).c_str());
                from = end + 1;
            }
            QCoreApplication::exit(1);
        };
        for (const auto signal :
             {&AppState::watchedLibrariesChanged, &AppState::availableTimelinesChanged}) {
            QObject::connect(&state, signal, &state, choose, Qt::QueuedConnection);
        }
        // A read that is believed at last may change neither: then the look finds it.
        look.callOnTimeout(choose);
        look.start(std::chrono::seconds(1));
    }

    state.start();
    if (libraries.empty() && state.watchedLibraries().empty()) {
        return line.failed(
            "the settings " + quotedWord(*settings) + " name no library to serve; give LIBRARY", 2);
    }
    if (preset) {
        const std::vector<const DisplayConfig *> found =
            named(state.presets(), *preset, [](const DisplayConfig &candidate) -> std::string_view {
                return candidate.name;
            });
        if (found.size() != 1) {
            std::string known;
            for (const DisplayConfig &candidate : state.presets()) {
                known.append("\n  ").append(shownLogLine(candidate.name));
            }
            std::fprintf(stderr, "tandrel-serve: no preset %s; there are:%s\n",
                         quotedWord(*preset).c_str(), known.c_str());
            return 2;
        }
        state.setActivePresetID(found.front()->id);
    }
    if (!tools::printLine("status: " + state.statusMessage())) {
        return 1;
    }
    for (const std::filesystem::path &library : libraries) {
        state.addLibrary(library);
    }
    platform::Quit::now(QCoreApplication::exec());
}

int main(int argc, char **argv) {
    // A run that ends before it serves may leave a reading stuck in a file system that does
    // not answer: it holds up no end either.
    return platform::SerialWorker::leaveProcess(serve(argc, argv));
}
