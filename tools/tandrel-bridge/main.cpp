// tandrel-bridge: the editor panel's side of the bridge to the host, without the editor
// (`help` below says how). The bridge lives in the app group's folder,
// $XDG_DATA_HOME/group.com.ostrevale.tandrel.

#include "core/support/Log.h"
#include "core/support/Numeric.h"
#include "core/validation/FCPXMLParser.h"
#include "extension/XMLDropFile.h"
#include "host/bridge/ExtensionBridge.h"
#include "platform/notify/DarwinNotifyCenter.h"
#include "support/StandardOutput.h"
#include "support/ToolCommandLine.h"

#include <QCoreApplication>

#include <cstdio>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace {

using namespace tandrel;

// Acts as the editor panel against the bridge to the host, with one of four commands. main parses
// the command form, checks --preset as a UUID and --count as 1 to 1000000, and reads FILE for
// drop. All of this happens before any Qt application exists, so a wrong command line or an
// unusable FILE exits with status 2. It then makes a QCoreApplication and hands off to presets,
// select, drop or watch, whose result is the exit status. watch is the only one that runs the
// event loop: it registers one callback per notification kind and runs until N have been printed,
// output fails, or the process is interrupted.
constexpr const char *help =
    "usage: tandrel-bridge presets\n"
    "       tandrel-bridge select [--sequence NAME] [--preset ID]\n"
    "       tandrel-bridge drop FILE\n"
    "       tandrel-bridge watch [--count N]\n"
    "       tandrel-bridge --help | --version\n"
    "Plays the editor panel's side of the bridge to the host (Embrik Host, or tandrel-serve).\n"
    "  presets  prints the presets the host published, \"*\" on the active one\n"
    "  select   publishes the panel's selection: the open sequence NAME (none: no sequence is\n"
    "           open in the editor) and the preset ID the panel chose\n"
    "  drop     saves FILE as an FCPXML dropped on the panel and prints the panel's status\n"
    "           text (on standard error when the drop was not saved)\n"
    "  watch    prints the name of each notification of the bridge as it arrives; ends after N\n"
    "           of them, else on Ctrl-C (it needs the D-Bus session bus)\n"
    "The bridge lives in the app group's folder, $XDG_DATA_HOME/group.com.ostrevale.tandrel.\n"
    "An option's value follows it as the next word or after \"=\" (--count=2).\n"
    "Exit status: 0 done, 1 failed (the app group's folder cannot be used, no session bus to\n"
    "watch), 2 a wrong command line, or a FILE that is missing, no regular file or too large.\n";

// Prints one line per preset: "* " on the active one and two spaces otherwise, then its UUID, two
// spaces and its name. An empty list prints a hint instead and still exits 0.
int presets() {
    const ExtensionBridge::PublishedPresets published = ExtensionBridge::readPresets();
    if (published.presets.empty()) {
        tools::printLine("No presets (open Embrik)");
    }
    for (const ExtensionBridge::PresetSummary &preset : published.presets) {
        tools::printLine((preset.id == published.activePresetID ? "* " : "  ") +
                         preset.id.uuidString() + "  " + preset.name);
    }
    return 0;
}

// Either value may be absent and is passed on as nullopt; publishActiveSelection returns a reason
// only when it could not store the selection.
int select(const std::optional<std::string> &sequence, const std::optional<Uuid> &preset) {
    if (const std::optional<std::string> why =
            ExtensionBridge::publishActiveSelection(sequence, preset)) {
        std::fprintf(stderr, "%s\n",
                     shownLogLine("tandrel-bridge: the selection was not stored: " + *why).c_str());
        return 1;
    }
    return 0;
}

int drop(const std::string &xml) {
    // An outcome without a file means the drop was not saved; only then does the status text go to
    // standard error, with status 1.
    const XMLDropFile::Outcome outcome = XMLDropFile().save(QString::fromStdString(xml));
    if (!outcome.file) {
        // The panel's text of a drop not saved says why, where failures go.
        std::fprintf(stderr, "%s\n", shownLogLine("tandrel-bridge: " + outcome.statusText).c_str());
        return 1;
    }
    tools::printLine(outcome.statusText);
    return 0;
}

int watch(std::optional<long> count) {
    if (!platform::DarwinNotifyCenter::isAvailable()) {
        std::fputs("tandrel-bridge: there is no D-Bus session bus to watch\n", stderr);
        return 1;
    }
    // These are static so that every notification's callback, which captures only its notification
    // and the count, shares one counter and one lock; the lock keeps the check, the printing and
    // the counting of one callback from interleaving with another's.
    static std::mutex lock;
    static long seen = 0;
    for (const ExtensionBridge::DarwinNotification notification :
         ExtensionBridge::DarwinNotification::allCases()) {
        ExtensionBridge::observeDarwinNotification(notification, [notification, count] {
            std::lock_guard guard(lock);
            // Callbacks arriving after the count is reached but before the loop ends print
            // nothing; with --count 2, a third notification queued behind the quit is dropped.
            if (count && seen >= *count) {
                return;
            }
            if (!tools::printLine(std::string(notification.rawValue()))) {
                // Nobody reads them any more: the watch ends, saying why.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [] { QCoreApplication::exit(1); },
                    Qt::QueuedConnection);
                return;
            }
            // seen counts only notifications that were printed; reaching N makes exec return 0
            // through quit.
            if (count && ++seen == *count) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                          Qt::QueuedConnection);
            }
        });
    }
    // Postings from here on arrive.
    std::fputs("watching\n", stderr);
    // Returns the code the callbacks leave: 1 when output failed, 0 after N notifications.
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv) {
    using namespace tools;
    const ToolCommandLine line("tandrel-bridge", help);
    static const CommandForm forms[] = {
        {"presets", {}, {}},
        {"select", {{"--sequence", "NAME"}, {"--preset", "ID"}}, {}},
        {"drop", {}, {"FILE"}},
        {"watch", {{"--count", "N"}}, {}},
    };
    GivenCommand parsed;
    // read chooses the form by the command word and checks its options and operands against that
    // form.
    if (const std::optional<int> status = line.read(argc, argv, forms, parsed)) {
        return *status;
    }
    const std::string command(parsed.form->name);
    const GivenArguments &given = parsed.arguments;
    std::optional<Uuid> preset;
    if (const auto id = given.value("--preset")) {
        // The assignment stores the parsed id, and a string that is no UUID is a wrong command
        // line.
        if (!(preset = Uuid::fromString(*id))) {
            return line.wrong("not a preset id: " + quotedWord(*id));
        }
    }
    std::optional<long> count;
    if (const auto text = given.value("--count")) {
        const std::optional<int64_t> number = parseDecimalInt64(*text);
        if (!number || *number < 1 || *number > 1'000'000) {
            return line.wrong("--count takes a number from 1 to 1000000, not " + quotedWord(*text));
        }
        // The value is at most 1000000, so it fits in long.
        count = static_cast<long>(*number);
    }
    std::string xml;
    if (command == "drop") {
        try {
            // The file is read before the application is made, so a missing, irregular or too
            // large FILE (over FCPXMLParser::maximumFileSize) exits with status 2.
            xml = readNamedFile(given.operands.front(), FCPXMLParser::maximumFileSize);
        } catch (const std::exception &error) {
            return line.failed(error.what(), 2);
        }
    }

    // One application object serves every command; watch needs it for exec and for the instance
    // its callbacks post to.
    QCoreApplication application(argc, argv);
    if (command == "presets") {
        return presets();
    }
    if (command == "select") {
        return select(given.value("--sequence"), preset);
    }
    if (command == "drop") {
        return drop(xml);
    }
    // read accepts only the four forms, so the one left here is watch.
    return watch(count);
}
