/*
 * Runs one tandrel-cli command line: runCommandLine finds the Command named by the first word,
 * parses the words after it with parseArguments into Arguments, answers help and version itself,
 * and otherwise calls the command's run function, turning what it throws into an exit status. The
 * usage text is built from each command's usage() and summary plus the caller's notes, and handed
 * to ToolCommandLine, which prints wrong-argument messages and the plain --help and --version
 * answers. shownFailure is where an error's text is made fit for stderr before it is printed.
 */
#include "tools/tandrel-cli/CommandLine.h"

#include "core/support/Log.h"
#include "core/support/UnicodeText.h"
#include "support/StandardOutput.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace tandrel::cli {

namespace {

constexpr char program[] = "tandrel-cli";

// Each command gets two lines, its usage and its summary indented under it; the help and version
// lines follow, then a blank line and the notes.
std::string usageOf(std::span<const Command> commands, std::string_view notes) {
    std::string text = "usage:\n";
    for (const Command &command : commands) {
        text.append("  ").append(command.usage()).append("\n      ");
        text.append(command.summary).append("\n");
    }
    text.append("  ").append(program).append(" --help\n      prints this\n");
    text.append("  ").append(program).append(
        " --version\n      prints the version of this build\n\n");
    text.append(notes).append("\n");
    return text;
}

} // namespace

std::optional<std::string> Arguments::option(std::string_view name) const {
    const auto found = options.find(name);
    // An option given with an empty value still yields a value; only an option not given at all
    // yields nullopt.
    return found == options.end() ? std::nullopt : std::optional(found->second);
}

std::string Command::usage() const {
    std::string text(program);
    text.append(" ").append(name);
    for (std::string_view operand : operands) {
        text.append(" ").append(operand);
    }
    // Operands come first in their listed order, then every option in brackets with its value's
    // placeholder.
    for (const Option &option : options) {
        text.append(" [").append(option.name).append(" ").append(option.value).append("]");
    }
    return text;
}

Arguments parseArguments(const Command &command, std::span<const std::string_view> words) {
    tools::GivenArguments given;
    try {
        given = tools::parseArguments(std::vector<std::string>(words.begin(), words.end()),
                                      command.options);
        if (given.asked == tools::Asked::work) {
            tools::requireOperands(given, command.name, command.operands);
        }
    } catch (const tools::ArgumentError &error) {
        // Rethrown as UsageError, so callers catch one type and can answer with status 2 and the
        // command's usage.
        throw UsageError(error.what());
    }
    Arguments arguments;
    arguments.asked = given.asked;
    arguments.operands = std::move(given.operands);
    // The map's transparent comparator lets option() look names up by string_view without building
    // a string.
    for (auto &[name, value] : given.options) {
        arguments.options.insert_or_assign(std::move(name), std::move(value));
    }
    return arguments;
}

std::string shownFailure(const std::exception &error) {
    const std::string_view message = error.what();
    if (dynamic_cast<const ListedFailure *>(&error) == nullptr) {
        return shownLogLine(message);
    }
    std::string shown;
    // Each line is shown on its own and the breaks are put back between them. For "a\nb": from 0,
    // end 1 gives "a"; from 2, end 3 gives "\n" then "b"; from 4 ends the loop. A trailing break,
    // as in "a\n", adds a last empty line, and an empty message gives one empty shown line.
    for (std::size_t from = 0; from <= message.size();) {
        const std::size_t end = std::min(message.find('\n', from), message.size());
        if (from > 0) {
            shown += '\n';
        }
        shown += shownLogLine(message.substr(from, end - from));
        from = end + 1;
    }
    return shown;
}

int runCommandLine(std::span<const Command> commands, std::span<const std::string_view> words,
                   std::string_view notes) {
    const std::string usage = usageOf(commands, notes);
    const tools::ToolCommandLine line(program, usage);
    // "--" before the command word ends the options: the next word is the command.
    const bool endOfOptions = !words.empty() && words.front() == "--";
    if (endOfOptions) {
        words = words.subspan(1);
    }
    const std::vector<std::string> texts(words.begin(), words.end());
    // Lists the names as "a, b or c" for three commands, "a or b" for two, and just "a" for one.
    if (words.empty()) {
        std::string names;
        for (const Command &command : commands) {
            names.append(names.empty()                  ? ""
                         : &command == &commands.back() ? " or "
                                                        : ", ")
                .append(command.name);
        }
        return line.wrong("no command given: " + names);
    }
    const auto command =
        std::find_if(commands.begin(), commands.end(),
                     [&](const Command &candidate) { return candidate.name == words.front(); });
    if (command == commands.end()) {
        // --help or --version on their own (before any "--"), or a word that is no command.
        if (!endOfOptions) {
            tools::GivenArguments given;
            try {
                // Only the first word is parsed, with no options, so a lone --help or --version is
                // answered here; any other first word is reported as an unknown command.
                given = tools::parseArguments(std::span(texts).first(1), {});
            } catch (const tools::ArgumentError &error) {
                return line.wrong(error.what());
            }
            if (given.asked != tools::Asked::work) {
                return line.answer(given.asked);
            }
        }
        // Also reached for --help or --version after "--", since they are then taken as command
        // words.
        return line.wrong("unknown command " + tools::quotedWord(words.front()));
    }
    Arguments arguments;
    try {
        arguments = parseArguments(*command, words.subspan(1));
    } catch (const UsageError &error) {
        // Wrong arguments end with status 2 and the command's usage on the same line.
        return line.failed(std::string(error.what()) + " (usage: " + command->usage() + ")", 2);
    }
    // Help on a command is its usage; help on its own, the whole of it.
    if (arguments.asked == tools::Asked::help) {
        // Help goes to stdout; the status is 1 only when writing it fails.
        return tools::printText("usage: " + command->usage() + "\n      " +
                                std::string(command->summary) + "\n")
                   ? 0
                   : 1;
    }
    if (arguments.asked == tools::Asked::version) {
        return line.answer(arguments.asked);
    }
    try {
        return command->run(arguments);
    } catch (const UsageError &error) {
        // A UsageError thrown by the command itself is answered like one from parsing, status 2
        // with the usage; any other exception gives status 1 with its text through shownFailure.
        return line.failed(std::string(error.what()) + " (usage: " + command->usage() + ")", 2);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: %s\n", program, shownFailure(error).c_str());
        return 1;
    }
}

} // namespace tandrel::cli
