// The README states only what is true of the tree it stands in: every command it shows is a
// program of the build (or a script of scripts/) that takes every option the README names for
// it, every file and folder it names is there, every program of the build it names (the
// benchmarks, the save torture) is one the build makes, and every setting TANDREL_... it names
// is read somewhere.

#include "testing/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tandrel {
namespace {

namespace fs = std::filesystem;

const fs::path source = TANDREL_SOURCE_DIR;

std::string contents(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the README shows as code: its code spans (a span may go on over a line break) and the
// lines of its code blocks, without their comments.
std::vector<std::string> codeOf(const std::string &readme) {
    std::vector<std::string> code;
    for (size_t open = readme.find('`'); open != std::string::npos;) {
        const size_t close = readme.find('`', open + 1);
        if (close == std::string::npos) {
            break;
        }
        std::string span = readme.substr(open + 1, close - open - 1);
        std::replace(span.begin(), span.end(), '\n', ' ');
        code.push_back(span);
        open = readme.find('`', close + 1);
    }
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("    ") && line.find_first_not_of(' ') != std::string::npos) {
            code.push_back(line.substr(0, line.find(" #")));
        }
    }
    return code;
}

std::vector<std::string> wordsOf(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// The program a command of the README starts (after its environment's NAME=value words): a
// program the build makes, or a script of scripts/; nothing for any other command.
std::optional<fs::path> programOf(const std::vector<std::string> &words, size_t &at) {
    static const std::regex setting("[A-Z_]+=.*");
    for (at = 0; at < words.size() && std::regex_match(words[at], setting); ++at) {
    }
    if (at == words.size()) {
        return std::nullopt;
    }
    const std::string &word = words[at];
    if (word.starts_with("scripts/")) {
        return source / word;
    }
    const std::string name = fs::path(word).filename().string();
    if (name == "Embrik") {
        return fs::path(EMBRIK_PATH);
    }
    const fs::path built = fs::path(TANDREL_BIN_DIR) / name;
    if (!name.starts_with("bench_") && !name.ends_with("_tests") && fs::is_regular_file(built)) {
        return built;
    }
    return std::nullopt;
}

TEST(Readme, EveryCommandItShowsTakesTheOptionsItNames) {
    const std::string readme = contents(source / "README.md");
    static const std::regex option("--[a-z][a-z0-9-]*");
    std::map<fs::path, std::string> helps;
    size_t commands = 0;
    for (const std::string &code : codeOf(readme)) {
        const std::vector<std::string> words = wordsOf(code);
        size_t at = 0;
        const std::optional<fs::path> program = programOf(words, at);
        if (!program) {
            continue;
        }
        ++commands;
        SCOPED_TRACE(code);
        std::string known;
        if (program->parent_path() == source / "scripts") {
            // A script reads its options by name, and --help through scripts/options.sh.
            struct stat status {};
            ASSERT_EQ(::stat(program->c_str(), &status), 0) << "no script " << *program;
            EXPECT_TRUE(status.st_mode & S_IXUSR) << *program << " cannot be run";
            known = contents(*program) + contents(source / "scripts/options.sh");
        } else {
            auto [help, first] = helps.try_emplace(*program);
            if (first) {
                // Without a display: the help never needs one.
                const std::vector<std::string> environment{"PATH=/usr/bin:/bin",
                                                           "TANDREL_LOG_LEVEL=off"};
                const testing::ChildProcess run =
                    testing::ChildProcess::run(*program, {"--help"}, &environment);
                EXPECT_EQ(run.status, 0) << run.output;
                help->second = run.output;
            }
            known = help->second;
        }
        for (size_t i = at + 1; i < words.size(); ++i) {
            for (std::sregex_iterator it(words[i].begin(), words[i].end(), option), end; it != end;
                 ++it) {
                EXPECT_NE(known.find(it->str()), std::string::npos)
                    << program->filename() << " does not take " << it->str();
            }
        }
    }
    EXPECT_GT(commands, 40u);
}

TEST(Readme, EveryFileItNamesIsThere) {
    const std::string readme = contents(source / "README.md");
    static const std::regex inTree(
        "(bench|cmake|core|designkit|docs|extension|fuzz|host|platform|plugin|scripts|timecode|"
        "tools|wrapper)/[^ `<{*…]*");
    static const std::regex link("\\]\\(([^)]+)\\)");
    std::set<std::string> named;
    for (const std::string &code : codeOf(readme)) {
        const std::vector<std::string> words = wordsOf(code);
        // A name alone in a span, or a command's first word.
        size_t at = 0;
        programOf(words, at);
        if (at < words.size() && std::regex_match(words[at], inTree)) {
            named.insert(words[at]);
        }
    }
    for (std::sregex_iterator it(readme.begin(), readme.end(), link), end; it != end; ++it) {
        named.insert((*it)[1].str());
    }
    EXPECT_GT(named.size(), 10u);
    for (const std::string &name : named) {
        EXPECT_TRUE(fs::exists(source / name)) << name;
    }
}

// Every CMakeLists.txt of the tree, and what else a setting may be read in.
std::string everySource() {
    std::string text;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(source)) {
        const fs::path &path = entry.path();
        const std::string relative = path.lexically_relative(source).string();
        if (relative.starts_with("build") || relative.starts_with("out") ||
            relative.starts_with(".git") || !entry.is_regular_file() ||
            path.filename() == "README.md") {
            continue;
        }
        const std::string extension = path.extension().string();
        if (extension == ".cpp" || extension == ".h" || extension == ".txt" ||
            extension == ".cmake" || relative.starts_with("scripts/")) {
            text += contents(path);
        }
    }
    return text;
}

TEST(Readme, EveryProgramAndSettingItNamesIsOneOfTheTree) {
    const std::string readme = contents(source / "README.md");
    const std::string tree = everySource();
    static const std::regex built("build/release/bin/([a-z_-]+)");
    static const std::regex setting("TANDREL_[A-Z0-9_]+");
    size_t programs = 0;
    for (std::sregex_iterator it(readme.begin(), readme.end(), built), end; it != end; ++it) {
        const std::string name = (*it)[1].str();
        ++programs;
        bool declared = false;
        for (const char *how : {"add_executable(", "tandrel_add_benchmark(", "tandrel_add_tests(",
                                "tandrel_add_qt_tests("}) {
            for (size_t at = tree.find(how + name); !declared && at != std::string::npos;
                 at = tree.find(how + name, at + 1)) {
                const char after = tree[at + std::strlen(how) + name.size()];
                declared = after == ' ' || after == '\n' || after == ')';
            }
        }
        EXPECT_TRUE(declared) << name << " is no program of the build";
    }
    EXPECT_GT(programs, 5u);
    for (std::sregex_iterator it(readme.begin(), readme.end(), setting), end; it != end; ++it) {
        const std::string name = it->str();
        EXPECT_NE(tree.find(name), std::string::npos) << name << " is read nowhere";
    }
}

} // namespace
} // namespace tandrel
