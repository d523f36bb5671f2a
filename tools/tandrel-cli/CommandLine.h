#pragma once

#include "support/ToolCommandLine.h"

#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel::cli {

// What one command was given: its operands in order and the values of its options.
struct Arguments {
    std::vector<std::string> operands;
    std::map<std::string, std::string, std::less<>> options;
    // --help, -h or --version among the options.
    tools::Asked asked = tools::Asked::work;

    std::optional<std::string> option(std::string_view name) const;
};

// An option of a command that takes a value: "--preset NAME" (or "--preset=NAME").
using Option = tools::Option;

// One command of tandrel-cli: what it takes, one line on what it does, and the function that
// does it. The function returns the exit status; it may throw, which ends the program with
// the error's text and status 1.
struct Command {
    std::string_view name;
    std::vector<std::string_view> operands;
    std::vector<Option> options;
    std::string_view summary;
    int (*run)(const Arguments &);

    // "tandrel-cli snapshot LIBRARY TIMELINE [--preset NAME]"
    std::string usage() const;
};

// Wrong arguments for a command: what is wrong ("edl needs TIMELINE").
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure whose message lists what there is, one item a line (a library's timelines, say),
// with every outside text in it shown already: its line breaks are its own.
struct ListedFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An error's message as the terminal gets it: each line bounded with the controls it holds raw
// shown, as a log line shows them (shownLogLine). Only a ListedFailure keeps its line breaks;
// any other message (a path from the environment in a file system's error, say) is one line.
std::string shownFailure(const std::exception &error);

// The arguments after a command's name, checked against what it takes (its operands only when
// the command line asks for no help or version). Fails with UsageError.
Arguments parseArguments(const Command &command, std::span<const std::string_view> words);

// Runs the command that the words name. Exit status: 0 done (also for --help or -h, which
// print the usage on stdout, and --version), 1 failed (the error on stderr), 2 wrong arguments
// (what is wrong, with the command's usage, on one line of stderr).
int runCommandLine(std::span<const Command> commands, std::span<const std::string_view> words,
                   std::string_view notes);

} // namespace tandrel::cli
