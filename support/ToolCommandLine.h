#pragma once

// The command line as every program of ours reads it and answers it, as getopt_long reads one:
// "--name value" and "--name=value" alike, an option's value taken as its value whatever it
// looks like, a word that starts with "-" and is no option of the program a wrong option, "--"
// before operands that start with "-"; --help (or -h) and --version, options of every program,
// answered on standard output with status 0; and a wrong command line named in one line on
// standard error with status 2. Every program makes its ToolCommandLine first: it also watches
// the program's standard output (see StandardOutput.h).

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tandrel::tools {

// The version of this build, the same for every program: the project's version and the build
// number, "0.1.0 (1)", as the host's feedback gives it.
std::string buildVersion();

// An option a program takes: "--preset" with the value it wants ("NAME"), or, without a
// value, a switch ("--quiet").
struct Option {
    std::string_view name;
    std::string_view value = {};

    bool takesValue() const { return !value.empty(); }
};

// A wrong command line: what is wrong, for one line ("unknown option \"--frob\"").
struct ArgumentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a command line asks of a program besides its work: --help (or -h), or --version.
enum class Asked { work, help, version };

// What a command line gave: its operands in order, and the options with their values in order
// (a switch with an empty value).
struct GivenArguments {
    std::vector<std::string> operands;
    std::vector<std::pair<std::string, std::string>> options;
    // --help, -h or --version, read as options like the others: the first of them ends the
    // reading, so what follows it is neither read nor refused.
    Asked asked = Asked::work;

    bool has(std::string_view name) const;
    // The value given last: a later "--preset" wins over an earlier one.
    std::optional<std::string> value(std::string_view name) const;
    // Every value given, in order, for an option that may stand several times.
    std::vector<std::string> values(std::string_view name) const;
};

// The words after the program's (or its command's) name, read in order against the options it
// takes, --help, -h and --version besides. A word that starts with "-" is an option (the word
// after an option that takes a value is that value, whatever it looks like), up to a word "--",
// after which every word is an operand; a lone "-" and every other word are operands. Fails
// with ArgumentError on an option it does not take ("-x" and "-5" included), a value missing, or
// a value given to a switch.
GivenArguments parseArguments(std::span<const std::string> words, std::span<const Option> options);

// The operands given, as many as the names say: fails with ArgumentError ("edl needs TIMELINE",
// "scan takes no further argument \"x\"") when there are fewer or more. `command` begins
// the message.
void requireOperands(const GivenArguments &given, std::string_view command,
                     std::span<const std::string_view> names);

// One command of a program that takes a command as its first word: its name, the options it
// takes and the names of its operands.
struct CommandForm {
    std::string_view name;
    std::vector<Option> options;
    std::vector<std::string_view> operands;
};

// The command the first word names, and what the words after it gave.
struct GivenCommand {
    // Null only where the command line asks for --help or --version before any command.
    const CommandForm *form = nullptr;
    GivenArguments arguments;
};

// Reads a command line that starts with a command (or with --help, -h or --version); a "--"
// before the command ends the options, so the word after it is the command. Fails with
// ArgumentError when there is none ("no command given: probe or write", also for a "--" with
// nothing after it), when it is unknown, and as parseArguments and requireOperands fail; the
// operands are not required when the command line asks for help or the version.
GivenCommand parseCommand(std::span<const std::string> words, std::span<const CommandForm> forms);

// A word of the command line as a message quotes it: on the message's line, bounded, between
// double quotes.
std::string quotedWord(std::string_view word);

// The file a command line names, read whole: a regular file of at most `maxBytes`. A named
// pipe or a device is refused at once rather than waited on. Fails with std::runtime_error
// saying why, the path quoted: "cannot read \"x.png\": No such file or directory",
// "\"/dev/zero\" is no regular file", "\"huge.png\" is larger than 256 MiB".
std::string readNamedFile(const std::filesystem::path &path, uint64_t maxBytes);

// How a program answers its command line. `help` is its whole help text, usage first.
class ToolCommandLine {
public:
    // Also watches the program's standard output (watchStandardOutput).
    ToolCommandLine(std::string_view program, std::string_view help);

    // The arguments after the program's name as words.
    static std::vector<std::string> wordsOf(int argc, char **argv) {
        return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
    }

    // Prints the help text, or "PROGRAM VERSION", on standard output and gives the status to
    // end with: 0, or 1 where standard output could not be written.
    int answer(Asked asked) const;

    // Reads the words after the program's name into `given`. Gives the status to end with
    // instead when they ask for --help or --version (answered) or are wrong (said, as wrong()
    // says it); nothing when the program goes on.
    std::optional<int> read(int argc, char **argv, std::span<const Option> options,
                            GivenArguments &given) const;
    // The same for a program that takes a command as its first word.
    std::optional<int> read(int argc, char **argv, std::span<const CommandForm> forms,
                            GivenCommand &given) const;

    // A wrong command line: "PROGRAM: WHAT (see PROGRAM --help)" on standard error; gives 2.
    int wrong(std::string_view what) const;
    // A failure: "PROGRAM: WHAT" on standard error; gives `status`.
    int failed(std::string_view what, int status = 1) const;

    std::string_view program() const { return program_; }

private:
    std::string_view program_;
    std::string_view help_;
};

} // namespace tandrel::tools
