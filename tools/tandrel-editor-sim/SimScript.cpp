/*
 * Turns the text of a sim script into SimCommand values. parse splits the script into lines,
 * counting them from 1 and dropping a trailing carriage return. It hands each line to words for
 * tokenizing, skips empty and "#" lines, and builds the rest with command, which checks the word
 * count and the form of every argument. Any SimScriptError from either step is rethrown with "line
 * N: " in front, so the first bad line stops parsing and no commands are returned.
 */
#include "tools/tandrel-editor-sim/SimScript.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

namespace tandrel {

namespace {

// Parses the whole text as a decimal integer of the given type. Empty text, trailing characters, a
// leading "+" or a value out of range all give nullopt. For example, "25" gives 25, while "25x"
// and "" give nothing.
template <typename Integer> std::optional<Integer> integer(std::string_view text) {
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// "VALUE/TIMESCALE"; a timescale that is not positive gives an invalid time, as the editor
// may hand one.
std::optional<timecode::MediaTime> time(std::string_view text) {
    // Only the first slash splits. "1/25" gives value 1 and timescale 25, while "1/2/5" fails
    // because "2/5" is not an integer.
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    // The value gets 64 bits and the timescale 32. "0/0" passes here and yields the invalid time
    // that the comment above allows.
    const auto value = integer<int64_t>(text.substr(0, slash));
    const auto timescale = integer<int32_t>(text.substr(slash + 1));
    if (!value || !timescale) {
        return std::nullopt;
    }
    return timecode::MediaTime(*value, *timescale);
}

std::string joined(const std::vector<std::string> &words, size_t from) {
    std::string text;
    for (size_t i = from; i < words.size(); ++i) {
        // Words are rejoined with single spaces, so runs of spaces or tabs collapse: expect
        // sequence R   1 expects "R 1". Spaces inside a quoted word are kept.
        text += (i > from ? " " : "") + words[i];
    }
    return text;
}

SimCommand command(const std::vector<std::string> &words) {
    const std::string &verb = words[0];
    const size_t count = words.size();
    SimCommand made{};
    // fail always throws; its SimCommand return type only lets each branch write return fail(...).
    const auto fail = [&](const std::string &usage) -> SimCommand {
        throw SimScriptError("expected \"" + usage + "\"");
    };
    if (verb == "sequence") {
        made.kind = SimCommand::Kind::sequence;
        // Both parts are read only when there are exactly four words. A wrong count leaves them
        // empty and ends in the usage error. FORMAT is read as a number and cast to the format
        // type.
        const auto frame = count == 4 ? time(words[2]) : std::nullopt;
        const auto format = count == 4 ? integer<int64_t>(words[3]) : std::nullopt;
        if (!frame || !format) {
            return fail("sequence NAME FRAMEDURATION FORMAT");
        }
        made.name = words[1];
        made.time = *frame;
        made.format = static_cast<platform::FCPXSequenceTimecodeFormat>(*format);
    } else if (verb == "no-sequence" || verb == "time-range") {
        made.kind =
            verb == "no-sequence" ? SimCommand::Kind::noSequence : SimCommand::Kind::timeRange;
        // no-sequence and time-range take no arguments; any extra word is an error.
        if (count != 1) {
            return fail(verb);
        }
    } else if (verb == "playhead") {
        made.kind = SimCommand::Kind::playhead;
        const auto playhead = count == 2 ? time(words[1]) : std::nullopt;
        if (!playhead) {
            return fail("playhead VALUE/TIMESCALE");
        }
        made.time = *playhead;
    } else if (verb == "from-thread") {
        made.kind = SimCommand::Kind::fromThread;
        if (count != 2 || (words[1] != "on" && words[1] != "off")) {
            return fail("from-thread on|off");
        }
        made.on = words[1] == "on";
    } else if (verb == "drop") {
        made.kind = SimCommand::Kind::drop;
        if (count != 2) {
            return fail("drop FILE");
        }
        made.file = words[1];
    } else if (verb == "pick" || verb == "wait") {
        made.kind = verb == "pick" ? SimCommand::Kind::pick : SimCommand::Kind::wait;
        // The number is parsed as a long and then bounded. pick needs at least 1, wait at least 0,
        // and both at most INT_MAX, so the later casts to int keep the value; "wait 0" passes and
        // "pick 0" does not.
        const auto number = count == 2 ? integer<long>(words[1]) : std::nullopt;
        if (!number || *number < (verb == "pick" ? 1 : 0) ||
            *number > std::numeric_limits<int>::max()) {
            return fail(verb == "pick" ? "pick N" : "wait MS");
        }
        made.number = *number;
    } else if (verb == "expect") {
        made.kind = SimCommand::Kind::expect;
        // TEXT may be absent: "expect drop-status" expects an empty label.
        if (count < 2 ||
            (words[1] != "sequence" && words[1] != "timecode" && words[1] != "drop-status")) {
            return fail("expect sequence|timecode|drop-status TEXT");
        }
        made.field = words[1];
        made.expected = joined(words, 2);
    } else {
        throw SimScriptError("unknown command \"" + verb + "\"");
    }
    return made;
}

} // namespace

std::vector<std::string> SimScript::words(std::string_view line) {
    std::vector<std::string> found;
    size_t at = 0;
    while (at < line.size()) {
        // Only spaces and tabs separate words; every other character, control characters included,
        // belongs to a word.
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        std::string word;
        if (line[at] == '"') {
            // A quote opens a word that runs to the next quote, with no escapes, and the quotes
            // themselves are dropped, so "" gives an empty word. The closing quote ends the word
            // even with no space after it: "a"b yields a and b.
            const size_t close = line.find('"', at + 1);
            if (close == std::string_view::npos) {
                throw SimScriptError("a double quote is not closed");
            }
            word = line.substr(at + 1, close - at - 1);
            at = close + 1;
        } else {
            // An unquoted word runs to the next space or tab, and a quote inside it is kept: ab"c
            // is one word.
            const size_t end = line.find_first_of(" \t", at);
            word =
                line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
            at = end == std::string_view::npos ? line.size() : end;
        }
        found.push_back(std::move(word));
    }
    return found;
}

std::vector<SimCommand> SimScript::parse(std::string_view script) {
    std::vector<SimCommand> commands;
    int number = 0;
    while (!script.empty()) {
        const size_t end = script.find('\n');
        std::string_view line = script.substr(0, end);
        // The last line may lack a newline. A script ending in a newline adds no empty extra line,
        // because the loop stops once nothing remains.
        script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
        ++number;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        try {
            const std::vector<std::string> found = words(line);
            // A comment needs "#" at the start of the first word: "# x" and "#x" are both skipped,
            // but a "#" later on the line is an ordinary word.
            if (found.empty() || found[0].starts_with('#')) {
                continue;
            }
            SimCommand made = command(found);
            made.line = number;
            // text keeps the line as written, minus any "\r", for error messages.
            made.text = line;
            commands.push_back(std::move(made));
        } catch (const SimScriptError &error) {
            throw SimScriptError("line " + std::to_string(number) + ": " + error.what());
        }
    }
    return commands;
}

} // namespace tandrel
