/*
 * Parses command-line words into GivenArguments or GivenCommand and turns the outcome into an exit
 * status. parseArguments and parseCommand throw ArgumentError; ToolCommandLine::read catches it
 * through readWords and reports it with wrong() (status 2), answers --help or --version with
 * answer() (0 or 1), or gives nothing so the program goes on with `given` filled. The constructor
 * calls watchStandardOutput, which registers the exit check that reports a failed answer() write.
 */
#include "support/ToolCommandLine.h"

#include "core/support/Log.h"
#include "core/support/RegularFile.h"
#include "core/support/UnicodeText.h"
#include "support/StandardOutput.h"

#include <algorithm>
#include <cstdio>

namespace tandrel::tools {

std::string buildVersion() {
    return TANDREL_VERSION " (" TANDREL_BUILD_NUMBER ")";
}

bool GivenArguments::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(),
                       [&](const auto &option) { return option.first == name; });
}

// Searching from the end makes the last occurrence win; a switch that is present gives an empty
// string, which differs from nullopt for an absent option.
std::optional<std::string> GivenArguments::value(std::string_view name) const {
    const auto found = std::find_if(options.rbegin(), options.rend(),
                                    [&](const auto &option) { return option.first == name; });
    return found == options.rend() ? std::nullopt : std::optional(found->second);
}

std::vector<std::string> GivenArguments::values(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto &[given, value] : options) {
        if (given == name) {
            found.push_back(value);
        }
    }
    return found;
}

std::string quotedWord(std::string_view word) {
    // Appended: GCC 12 warns falsely on a chain of + here.
    std::string text = "\"";
    text.append(shownLine(word, shownNameCharacters)).append("\"");
    return text;
}

namespace {

// What every program answers.
Asked askedBy(std::string_view word) {
    return word == "--help" || word == "-h" ? Asked::help
           : word == "--version"            ? Asked::version
                                            : Asked::work;
}

} // namespace

GivenArguments parseArguments(std::span<const std::string> words, std::span<const Option> options) {
    GivenArguments given;
    bool onlyOperands = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string &word = words[i];
        // A lone "-", any word not starting with '-', and every word after "--" are operands.
        if (onlyOperands || word.size() < 2 || word.front() != '-') {
            given.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            onlyOperands = true;
            continue;
        }
        // -h, --help and --version are recognized before the program's options are searched, and
        // reading stops at once, so later words, even wrong ones, are never checked.
        if (const Asked asked = askedBy(word); asked != Asked::work) {
            given.asked = asked;
            return given;
        }
        // Only words starting with "--" are split at '=': "--preset=warm" gives name "--preset"
        // and value "warm", while "-x=1" keeps the whole word as its name and then matches no
        // option.
        const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string::npos;
        const std::string name = word.substr(0, equals);
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&](const Option &known) { return known.name == name; });
        // "--help=x" splits to the name "--help", which askedBy recognizes, so it is refused as
        // taking no value rather than as unknown.
        if (option == options.end() || askedBy(name) != Asked::work) {
            throw ArgumentError(askedBy(name) != Asked::work
                                    ? name + " takes no value"
                                    : "unknown option " + quotedWord(name));
        }
        if (!option->takesValue()) {
            if (equals != std::string::npos) {
                throw ArgumentError(name + " takes no value");
            }
            given.options.emplace_back(name, std::string());
        } else if (equals != std::string::npos) {
            given.options.emplace_back(name, word.substr(equals + 1));
        } else if (i + 1 < words.size()) {
            // The next word is consumed by advancing i, so in "--preset --quiet" the word
            // "--quiet" becomes the preset's value.
            given.options.emplace_back(name, words[++i]);
        } else {
            // option->value is the placeholder text, so a missing value reads "--preset needs
            // NAME".
            throw ArgumentError(name + " needs " + std::string(option->value));
        }
    }
    return given;
}

void requireOperands(const GivenArguments &given, std::string_view command,
                     std::span<const std::string_view> names) {
    // Only the first missing operand name, or the first extra operand, is named in the message.
    if (given.operands.size() < names.size()) {
        throw ArgumentError(std::string(command) + " needs " +
                            std::string(names[given.operands.size()]));
    }
    if (given.operands.size() > names.size()) {
        throw ArgumentError(std::string(command) + " takes no further argument " +
                            quotedWord(given.operands[names.size()]));
    }
}

GivenCommand parseCommand(std::span<const std::string> words, std::span<const CommandForm> forms) {
    // "--" before the command word ends the options, as getopt reads a command line: the next
    // word is the command, whatever it looks like.
    const bool endOfOptions = !words.empty() && words.front() == "--";
    if (endOfOptions) {
        words = words.subspan(1);
    }
    if (words.empty()) {
        std::string names;
        for (std::size_t i = 0; i < forms.size(); ++i) {
            // Separators give "a", "a or b", "a, b or c": " or " before the last name, ", " before
            // the others.
            names.append(i == 0 ? "" : i + 1 == forms.size() ? " or " : ", ").append(forms[i].name);
        }
        throw ArgumentError("no command given: " + names);
    }
    const auto form = std::find_if(forms.begin(), forms.end(), [&](const CommandForm &known) {
        return known.name == words.front();
    });
    if (form == forms.end()) {
        // The single word is parsed with no options, so --help, -h or --version is answered with a
        // null form, and any other dash word throws "unknown option" from parseArguments instead
        // of "unknown command". After a leading "--" this step is skipped.
        if (!endOfOptions && words.front().size() > 1 && words.front().front() == '-') {
            // --help or --version before any command, or a wrong option.
            GivenCommand given;
            given.arguments = parseArguments(words.first(1), {});
            if (given.arguments.asked != Asked::work) {
                return given;
            }
        }
        throw ArgumentError("unknown command " + quotedWord(words.front()));
    }
    // The words after the command are parsed against that command's own options.
    GivenCommand given{&*form, parseArguments(words.subspan(1), form->options)};
    // Operands are checked only when no help or version was asked, since reading stopped early
    // then.
    if (given.arguments.asked == Asked::work) {
        requireOperands(given.arguments, form->name, form->operands);
    }
    return given;
}

std::string readNamedFile(const std::filesystem::path &path, uint64_t maxBytes) {
    RegularFileRead read = readRegularFile(path, maxBytes);
    switch (read.status) {
    case RegularFileRead::Status::read:
        return std::move(read.bytes);
    case RegularFileRead::Status::tooLarge:
        // From 1 MiB up the limit is shown in whole MiB, rounded down by the shift: 268435456
        // gives "256 MiB", while 1000 gives "1000 bytes".
        throw std::runtime_error(quotedWord(path.string()) + " is larger than " +
                                 (maxBytes >= (1u << 20) ? std::to_string(maxBytes >> 20) + " MiB"
                                                         : std::to_string(maxBytes) + " bytes"));
    case RegularFileRead::Status::notReadable:
        break;
    }
    // An invalid_argument error is reported as a non-regular file; any other error is given with
    // its system message.
    if (read.error == std::errc::invalid_argument) {
        throw std::runtime_error(quotedWord(path.string()) + " is no regular file");
    }
    throw std::runtime_error("cannot read " + quotedWord(path.string()) + ": " +
                             read.error.message());
}

ToolCommandLine::ToolCommandLine(std::string_view program, std::string_view help)
    : program_(program), help_(help) {
    watchStandardOutput(program);
}

int ToolCommandLine::answer(Asked asked) const {
    // The help text is printed exactly as given, while the version line gets its newline here.
    const bool written =
        asked == Asked::help
            ? printText(help_)
            : printText(std::string(program_).append(" ").append(buildVersion()).append("\n"));
    // An output that could not be written is said as the program ends.
    return written ? 0 : 1;
}

namespace {

// The words after the program's name read by `parse` into `given`, or the status to end with.
template <typename Given, typename Parse, typename Arguments>
std::optional<int> readWords(const ToolCommandLine &line, int argc, char **argv, Given &given,
                             Parse parse, Arguments arguments) {
    try {
        // wordsOf drops argv[0]; a parse error becomes status 2 through wrong().
        given = parse(ToolCommandLine::wordsOf(argc, argv));
    } catch (const ArgumentError &error) {
        return line.wrong(error.what());
    }
    // `arguments` picks the GivenArguments out of either result type, so one template serves both
    // read overloads.
    if (const Asked asked = arguments(given).asked; asked != Asked::work) {
        return line.answer(asked);
    }
    return std::nullopt;
}

} // namespace

std::optional<int> ToolCommandLine::read(int argc, char **argv, std::span<const Option> options,
                                         GivenArguments &given) const {
    return readWords(
        *this, argc, argv, given,
        [&](std::span<const std::string> words) { return parseArguments(words, options); },
        [](const GivenArguments &read) -> const GivenArguments & { return read; });
}

std::optional<int> ToolCommandLine::read(int argc, char **argv, std::span<const CommandForm> forms,
                                         GivenCommand &given) const {
    return readWords(
        *this, argc, argv, given,
        [&](std::span<const std::string> words) { return parseCommand(words, forms); },
        [](const GivenCommand &read) -> const GivenArguments & { return read.arguments; });
}

int ToolCommandLine::wrong(std::string_view what) const {
    const std::string program(program_);
    // Goes to standard error, not the watched standard output; shownLogLine keeps the message on
    // one bounded line even when it quotes odd words.
    std::fprintf(
        stderr, "%s\n",
        shownLogLine(program + ": " + std::string(what) + " (see " + program + " --help)").c_str());
    return 2;
}

int ToolCommandLine::failed(std::string_view what, int status) const {
    std::fprintf(stderr, "%s\n",
                 shownLogLine(std::string(program_) + ": " + std::string(what)).c_str());
    return status;
}

} // namespace tandrel::tools
