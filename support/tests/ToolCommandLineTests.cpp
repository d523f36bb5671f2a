#include "support/ToolCommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace tandrel::tools {
namespace {

const Option options[] = {{"--preset", "NAME"}, {"--add", "PATH"}, {"--quiet"}};

TEST(ToolCommandLine, ReadsBothFormsOfAValueAndKeepsOperandsInOrder) {
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> operands;
        std::vector<std::pair<std::string, std::string>> options;
    } cases[] = {
        {{"--preset", "Conform", "LIB"}, {"LIB"}, {{"--preset", "Conform"}}},
        {{"LIB", "--preset=Conform"}, {"LIB"}, {{"--preset", "Conform"}}},
        // A value may hold "=" and start with "-", as getopt takes it: an option's value is
        // its value whatever it looks like, --help and --version too. An empty one is a value.
        {{"--preset=a=b", "--add", "--x"}, {}, {{"--preset", "a=b"}, {"--add", "--x"}}},
        {{"--preset="}, {}, {{"--preset", ""}}},
        {{"--preset", "--version", "--add", "-h"},
         {},
         {{"--preset", "--version"}, {"--add", "-h"}}},
        {{"--preset", "--help", "--add=-x"}, {}, {{"--preset", "--help"}, {"--add", "-x"}}},
        // After "--" nothing is an option; a single dash is an operand.
        {{"--quiet", "--", "--preset", "-", "-x", "--help"},
         {"--preset", "-", "-x", "--help"},
         {{"--quiet", ""}}},
        {{"-", "x"}, {"-", "x"}, {}},
    };
    for (const auto &c : cases) {
        const GivenArguments given = parseArguments(c.words, options);
        EXPECT_EQ(given.operands, c.operands) << c.words.front();
        EXPECT_EQ(given.options, c.options) << c.words.front();
    }
    const GivenArguments repeated = parseArguments(
        std::vector<std::string>{"--add", "a", "--preset=x", "--add=b", "--preset", "y"}, options);
    EXPECT_EQ(repeated.values("--add"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(repeated.value("--preset"), "y");
    EXPECT_FALSE(repeated.has("--quiet"));
}

TEST(ToolCommandLine, NamesWhatIsWrongOnOneLine) {
    const struct {
        std::vector<std::string> words;
        const char *message;
    } cases[] = {
        {{"--frob"}, "unknown option \"--frob\""},
        {{"--frob=1"}, "unknown option \"--frob\""},
        // A name from a file or a paste keeps to its line.
        {{"--fr\nob"}, "unknown option \"--fr\\u{0A}ob\""},
        {{"LIB", "--preset"}, "--preset needs NAME"},
        {{"--quiet=yes"}, "--quiet takes no value"},
        {{"--help=yes"}, "--help takes no value"},
        // A word that starts with "-" and is no option is a wrong option, not an operand.
        {{"-x"}, "unknown option \"-x\""},
        {{"LIB", "-5"}, "unknown option \"-5\""},
        {{"-preset", "x"}, "unknown option \"-preset\""},
        // What stands before --help is read, and refused, first.
        {{"--frob", "--help"}, "unknown option \"--frob\""},
    };
    for (const auto &c : cases) {
        try {
            parseArguments(c.words, options);
            ADD_FAILURE() << c.message;
        } catch (const ArgumentError &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(ToolCommandLine, ReadsHelpAndVersionAsOptionsThatEndTheReading) {
    using Words = std::vector<std::string>;
    const struct {
        Words words;
        Asked asked;
    } cases[] = {
        {{"LIB", "--help"}, Asked::help},
        {{"-h"}, Asked::help},
        {{"--preset", "x", "--version"}, Asked::version},
        // Whatever follows is not read: not even a wrong option.
        {{"--version", "--frob", "--help"}, Asked::version},
        {{"--", "--help"}, Asked::work},
        {{"--preset", "--help"}, Asked::work},
        {{"--preset=--version"}, Asked::work},
        {{}, Asked::work},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(parseArguments(c.words, options).asked, c.asked)
            << (c.words.empty() ? "" : c.words.back());
    }
    EXPECT_THROW(parseArguments(Words{"--helpful"}, options), ArgumentError);

    // A command line that starts with a command takes them before it and after it.
    const CommandForm forms[] = {{"scan", {}, {"LIBRARY"}}};
    EXPECT_EQ(parseCommand(Words{"--version"}, forms).arguments.asked, Asked::version);
    EXPECT_EQ(parseCommand(Words{"scan", "-h"}, forms).arguments.asked, Asked::help);
    for (const Words &wrong : {Words{"-x"}, Words{"scan", "-x", "LIB"}, Words{"scan"}}) {
        EXPECT_THROW(parseCommand(wrong, forms), ArgumentError) << wrong.back();
    }
    EXPECT_FALSE(buildVersion().empty());
}

// "--" before the command word ends the options, as getopt-style programs with commands read
// it: the next word is the command, whatever it looks like; with nothing after it, no command
// is given. Every answer names a command or is a wrong line, never no command at all.
TEST(ToolCommandLine, ALeadingDoubleDashEndsTheOptionsBeforeTheCommand) {
    using Words = std::vector<std::string>;
    const CommandForm forms[] = {{"scan", {{"--preset", "NAME"}}, {"LIBRARY"}},
                                 {"probe", {}, {"FILE"}}};
    const struct {
        Words words;
        std::string command;
        Words operands;
    } read[] = {
        {{"--", "scan", "LIB"}, "scan", {"LIB"}},
        {{"--", "probe", "--", "-x"}, "probe", {"-x"}},
        {{"--", "scan", "--preset", "--", "LIB"}, "scan", {"LIB"}},
    };
    for (const auto &c : read) {
        const GivenCommand given = parseCommand(c.words, forms);
        ASSERT_NE(given.form, nullptr) << c.words[1];
        EXPECT_EQ(given.form->name, c.command);
        EXPECT_EQ(given.arguments.operands, c.operands);
    }
    const struct {
        Words words;
        const char *message;
    } wrong[] = {
        {{"--"}, "no command given: scan or probe"},
        {{"--", "--help"}, "unknown command \"--help\""},
        {{"--", "-x"}, "unknown command \"-x\""},
        {{"--", "--", "scan", "LIB"}, "unknown command \"--\""},
        {{"--", "scan"}, "scan needs LIBRARY"},
    };
    for (const auto &c : wrong) {
        try {
            const GivenCommand given = parseCommand(c.words, forms);
            ADD_FAILURE() << c.message << ": read as " << (given.form ? given.form->name : "none");
        } catch (const ArgumentError &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

} // namespace
} // namespace tandrel::tools
