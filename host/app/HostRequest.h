#pragma once

#include "support/ToolCommandLine.h"

#include <QByteArray>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {

// What a start of the host asks of the host: a main window on screen, and the libraries given
// on its command line watched. A later start sends it to the running host as one line of JSON.
// What one process may ask is bounded: at most maxLibraries libraries a request, each an
// absolute path in valid UTF-8 without control characters (NUL among them).
struct HostRequest {
    static constexpr std::size_t maxLibraries = 100;

    // Absolute paths.
    std::vector<std::filesystem::path> libraries;

    QByteArray encode() const;
    // Nothing for bytes that are not such a request: not valid UTF-8, not JSON of its shape.
    static std::optional<HostRequest> decode(const QByteArray &bytes);

    // Why the host takes none of the request: it names more than maxLibraries libraries;
    // nothing when it takes it.
    std::optional<std::string> refusal() const;
    // Why a start does not hand `library` over: its path is no absolute path in valid UTF-8
    // without control characters, nothing is there, or it is no library folder; nothing when
    // it can be watched. Looks at the file system.
    static std::optional<std::string> refusalOf(const std::filesystem::path &library);
    // Why the running host does not watch `library`, by its path alone (the host never waits
    // on a disk to answer a start): no absolute path in valid UTF-8 without control characters,
    // or no library's name. A folder gone since the start looked shows on its row as not found.
    static std::optional<std::string> pathRefusalOf(const std::filesystem::path &library);

    friend bool operator==(const HostRequest &, const HostRequest &) = default;
};

// The running host's answer to a later start's request, one line of JSON back: the libraries
// it refused, each with why, or why it refused the whole request. Hosts that came before it
// answer nothing, which the start takes as all taken.
struct HostAnswer {
    struct Refusal {
        std::filesystem::path library;
        std::string reason;

        friend bool operator==(const Refusal &, const Refusal &) = default;
    };
    std::vector<Refusal> refused;
    // Why none of the request was taken.
    std::optional<std::string> requestRefused{};

    QByteArray encode() const;
    // Nothing for bytes that are not such an answer; members it does not know are skipped.
    static std::optional<HostAnswer> decode(const QByteArray &bytes);

    friend bool operator==(const HostAnswer &, const HostAnswer &) = default;
};

// How a start that handed its request over ends, by what the running host did with it: the
// exit status and what it tells on its standard error, a line each.
struct HandOverOutcome {
    int status = 0;
    std::vector<std::string> messages;

    // `answerTimedOut`: the host kept the connection open past the wait without answering;
    // `answer`: its answer line, absent when it closed without one (as hosts before answers
    // did, which took what they were given).
    static HandOverOutcome of(const HostRequest &request, bool answerTimedOut,
                              const std::optional<QByteArray> &answer);

    friend bool operator==(const HandOverOutcome &, const HandOverOutcome &) = default;
};

// The command line of `embrik-host`: `[--add-library PATH]...` (--help and --version are
// answered before it is read).
struct HostArguments {
    std::vector<std::filesystem::path> libraries;
    // Why the command line was refused.
    std::optional<std::string> error;
    // --help or --version: nothing else is read.
    tools::Asked asked = tools::Asked::work;

    static constexpr const char *usage =
        "usage: embrik-host [--add-library PATH]...\n"
        "       embrik-host --help | --version\n"
        "Opens Embrik Host, or brings the running one forward. It needs a display.\n"
        "  --add-library PATH  watch the editor library PATH (a folder ending in .fcpbundle);\n"
        "                      also --add-library=PATH\n"
        "Exit status: 0 done, 1 the running host did not answer (or no display), 2 a library\n"
        "was refused (nothing is started or handed over then) or the command line is wrong.\n";

    // The arguments after the program's name.
    static HostArguments parse(const std::vector<std::string> &arguments);
};

} // namespace tandrel
