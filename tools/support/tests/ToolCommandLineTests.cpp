/*
 * Tests parseArguments and ToolCommandLine::answered against tables of command words and expected
 * results: how values and operands are read, which words are rejected and with what one-line
 * message, and where --help and --version are answered.
 */
#include "tools/support/ToolCommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace tandrel::tools {
namespace {

// Two options that take a value and one flag, shared by every test here.
const Option options[] = {{"--preset", "NAME"}, {"--add", "PATH"}, {"--quiet"}};

TEST(ToolCommandLine, ReadsBothFormsOfAValueAndKeepsOperandsInOrder) {
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> operands;
        std::vector<std::pair<std::string, std::string>> options;
    } cases[] = {
        {{"--preset", "Conform", "LIB"}, {"LIB"}, {{"--preset", "Conform"}}},
        {{"LIB", "--preset=Conform"}, {"LIB"}, {{"--preset", "Conform"}}},
        // A value may hold "=" and start with "--"; an empty one is a value.
        {{"--preset=a=b", "--add", "--x"}, {}, {{"--preset", "a=b"}, {"--add", "--x"}}},
        {{"--preset="}, {}, {{"--preset", ""}}},
        // After "--" nothing is an option; a single dash or a negative number is an operand.
        {{"--quiet", "--", "--preset", "-"}, {"--preset", "-"}, {{"--quiet", ""}}},
        {{"-5", "x"}, {"-5", "x"}, {}},
    };
    // Each case is named by its first word when an expectation fails.
    for (const auto &c : cases) {
        const GivenArguments given = parseArguments(c.words, options);
        EXPECT_EQ(given.operands, c.operands) << c.words.front();
        EXPECT_EQ(given.options, c.options) << c.words.front();
    }
    // When an option is repeated, values keeps every value in order and value returns the last
    // one; has stays false for an option never given.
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
    };
    for (const auto &c : cases) {
        try {
            // Each case must throw ArgumentError, and the message must match exactly; reaching the
            // next line means the words were accepted, and the failure names the expected message.
            parseArguments(c.words, options);
            ADD_FAILURE() << c.message;
        } catch (const ArgumentError &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(ToolCommandLine, AnswersHelpAndVersionWhereverTheyStandBeforeTheOperands) {
    const ToolCommandLine line("tool", "usage: tool\n");
    using Words = std::vector<std::string>;
    // Help and version are answered with status 0 even after an operand or an option's value.
    // After "--", for a word that only starts like --help, or with no words, answered gives
    // nullopt.
    EXPECT_EQ(line.answered(Words{"LIB", "--help"}), 0);
    EXPECT_EQ(line.answered(Words{"-h"}), 0);
    EXPECT_EQ(line.answered(Words{"--preset", "x", "--version"}), 0);
    EXPECT_EQ(line.answered(Words{"--", "--help"}), std::nullopt);
    EXPECT_EQ(line.answered(Words{"--helpful"}), std::nullopt);
    EXPECT_EQ(line.answered(Words{}), std::nullopt);
    EXPECT_FALSE(buildVersion().empty());
}

} // namespace
} // namespace tandrel::tools
