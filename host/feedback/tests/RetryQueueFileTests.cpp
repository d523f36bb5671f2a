/*
 * Tests the file form of the retry queue. `encode` turns entries into a compact JSON array, and
 * `decode` reads one back, reporting whether the bytes were an entry list and how many elements it
 * skipped. A fixture then drives `load` and `save` of a `RetryQueueFile` in a temporary folder,
 * with an injected clock so the name of a set-aside file is predictable. `storedEntry` produces an
 * entry's JSON with one member changed or removed, so each damage case differs from a valid entry
 * in exactly one place.
 */
#include "host/feedback/FeedbackPayload.h"
#include "host/feedback/RetryQueueFile.h"

#include "core/tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tandrel {
namespace {

using testing::TemporaryFolder;
using Entry = RetryQueueEntry<FeedbackPayload>;

std::string contents(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void put(const std::filesystem::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Sorted, so that comparisons do not depend on the order in which the directory is iterated.
std::vector<std::string> names(const std::filesystem::path &folder) {
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Positional fields, in the order the encoded text shows them: text, userName, appVersion,
// osVersion, appModule, diagnose, then the screenshot and the submitter's address, both left
// unset.
FeedbackPayload payload(std::string text) {
    return {std::move(text),          "ada", "0.1.0 (7)", "Linux 6.1.0",
            "Embrik \u2013 Settings", "d",   {},          {}};
}

// `fromString` is dereferenced unchecked, so only the well-formed id constants below may be
// passed. No dedup key is set.
Entry entry(const char *id, std::string text, int64_t attempts = 0) {
    return Entry{*Uuid::fromString(id), payload(std::move(text)), std::nullopt, attempts};
}

constexpr const char *idA = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
// `idA` is lower case and `idB` upper case; the encoded text has both in upper case, and decoding
// compares them as UUIDs.
constexpr const char *idB = "0B9C3A44-7D1E-4F5A-8C2B-3E4D5F6A7B8C";

// An entry in the file's own words, with `member` replaced (or, with nothing, left out).
std::string storedEntry(const std::string &member = {}, const std::string &value = {}) {
    // The same entry that the damage test expects to survive, so an undamaged copy decodes equal
    // to `entry(idB, "kept", 2)`.
    Json json = Json(entry(idB, "kept", 2));
    if (member.starts_with("operation.")) {
        Json &operation = json["operation"];
        // Strips the ten characters of "operation." to leave the payload member's name.
        const std::string key = member.substr(10);
        // An empty value removes the member; any other value is parsed as JSON, so "\"3\"" becomes
        // a string and "7" a number.
        value.empty() ? (void)operation.erase(key) : (void)(operation[key] = Json::parse(value));
    } else if (!member.empty()) {
        value.empty() ? (void)json.erase(member) : (void)(json[member] = Json::parse(value));
    }
    return json.dump();
}

TEST(RetryQueueFile, WritesACompactArrayWithUpperCaseIdsAndOnlyPresentOptionals) {
    Entry full = entry(idA, "Der Export hängt", 3);
    full.dedupKey = "k";
    full.operation.screenshotPNG = Bytes{0x89, 'P', 'N', 'G'};
    full.operation.submitterEmail = "ada@example.com";
    Entry bare = entry(idB, "");
    bare.operation.screenshotPNG = Bytes{};

    // `full` carries every optional and `bare` none but an empty screenshot. The expected text
    // shows unset optionals left out of the object, while the empty screenshot is written as an
    // empty string.
    const std::string text = RetryQueueFile::encode(std::vector<Entry>{full, bare});
    EXPECT_EQ(text,
              "[{\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\"operation\":{\"text\":\"Der "
              "Export hängt\",\"userName\":\"ada\",\"appVersion\":\"0.1.0 (7)\",\"osVersion\":"
              "\"Linux 6.1.0\",\"appModule\":\"Embrik \u2013 Settings\",\"diagnose\":\"d\","
              "\"screenshotPNG\":\"iVBORw==\",\"submitterEmail\":\"ada@example.com\"},"
              "\"dedupKey\":\"k\",\"attempts\":3},"
              "{\"id\":\"0B9C3A44-7D1E-4F5A-8C2B-3E4D5F6A7B8C\",\"operation\":{\"text\":\"\","
              "\"userName\":\"ada\",\"appVersion\":\"0.1.0 (7)\",\"osVersion\":\"Linux 6.1.0\","
              "\"appModule\":\"Embrik \u2013 Settings\",\"diagnose\":\"d\",\"screenshotPNG\":\"\"},"
              "\"attempts\":0}]");
    EXPECT_EQ(RetryQueueFile::encode(std::vector<Entry>{}), "[]");

    const auto read = RetryQueueFile::decode<FeedbackPayload>(text);
    EXPECT_TRUE(read.isEntryList);
    EXPECT_EQ(read.skipped, 0u);
    // An empty screenshot is still a screenshot: it selects the multipart form when posted.
    EXPECT_EQ(read.entries, (std::vector<Entry>{full, bare}));
}

// Members in another order, a whole number written as 2.0, unknown members at both levels, and
// nulls for the optional members are all accepted.
TEST(RetryQueueFile, ReadsWhatOtherWritersMayLeave) {
    const std::string text =
        std::string("[{\"attempts\":2.0,\"extra\":[1],\"dedupKey\":null,\"id\":\"") + idA +
        "\",\"operation\":{\"text\":\"t\",\"userName\":\"u\",\"appVersion\":\"a\",\"osVersion\":"
        "\"o\",\"appModule\":\"m\",\"diagnose\":\"d\",\"screenshotPNG\":null,\"new\":true}}]";
    const auto read = RetryQueueFile::decode<FeedbackPayload>(text);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].id, *Uuid::fromString(idA));
    EXPECT_EQ(read.entries[0].attempts, 2);
    EXPECT_EQ(read.entries[0].dedupKey, std::nullopt);
    EXPECT_EQ(read.entries[0].operation, (FeedbackPayload{"t", "u", "a", "o", "m", "d", {}, {}}));
}

// One damaged entry costs only itself; the ones around it stay.
TEST(RetryQueueFile, SkipsEachMalformedEntryAndKeepsTheRest) {
    // An empty value means the member is removed. The rows cover wrong types, fractional, negative
    // and oversized attempt counts, and base64 with bad padding or a space.
    const struct {
        const char *member;
        const char *value;
    } damages[] = {
        {"id", ""},
        {"id", "\"not-a-uuid\""},
        {"id", "7"},
        {"attempts", ""},
        {"attempts", "1.5"},
        {"attempts", "\"3\""},
        {"attempts", "1e30"},
        {"attempts", "-1"},
        {"operation", ""},
        {"operation", "[]"},
        {"operation.diagnose", ""},
        {"operation.text", "5"},
        {"operation.screenshotPNG", "\"iVBORw=\""},
        {"operation.screenshotPNG", "\"iVBO Rw==\""},
        {"operation.submitterEmail", "false"},
        {"dedupKey", "5"},
    };
    for (const auto &damage : damages) {
        std::string text = "[";
        // Five elements: a valid entry, the damaged one, a string, a null and another valid entry.
        // So three are skipped and two are kept.
        text.append(storedEntry()).append(",").append(storedEntry(damage.member, damage.value));
        text.append(",\"an entry?\",null,").append(storedEntry()).append("]");
        const auto read = RetryQueueFile::decode<FeedbackPayload>(text);
        EXPECT_TRUE(read.isEntryList);
        EXPECT_EQ(read.skipped, 3u) << damage.member << " " << damage.value;
        EXPECT_EQ(read.entries, (std::vector<Entry>(2, entry(idB, "kept", 2))));
    }
}

TEST(RetryQueueFile, TellsBytesThatAreNoJsonArray) {
    // Covers empty input, non-JSON, an object, scalars, truncated arrays and a leading invalid
    // byte; none of them counts as an entry list.
    for (const char *text : {"", "not json", "{}", "3", "null", "[{", "[1,2", "\xff[]"}) {
        const auto read = RetryQueueFile::decode<FeedbackPayload>(text);
        EXPECT_FALSE(read.isEntryList) << text;
        EXPECT_TRUE(read.entries.empty());
    }
}

class RetryQueueFileOnDisk : public ::testing::Test {
protected:
    // 2026-03-10 14:25:01 UTC.
    static std::chrono::system_clock::time_point fixedNow() {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1773152701));
    }

    TemporaryFolder temp;
    std::filesystem::path folder = temp.path() / "Tandrel";
    std::filesystem::path path = folder / "feedback_retry_queue.json";
    RetryQueueFile file{path, &fixedNow};
    std::vector<Entry> one{entry(idA, "new")};
};

TEST_F(RetryQueueFileOnDisk, AMissingFileIsAnEmptyQueueAndTheFirstWriteMakesItsFolder) {
    EXPECT_TRUE(file.load<FeedbackPayload>().empty());
    // Loading never creates anything: the folder appears only with the first save.
    EXPECT_FALSE(std::filesystem::exists(folder));

    EXPECT_TRUE(file.save(one));
    EXPECT_EQ(RetryQueueFile::decode<FeedbackPayload>(contents(path)).entries, one);
    // Only the queue file remains, so `save` leaves no temporary or set-aside file behind.
    EXPECT_EQ(names(folder), std::vector<std::string>{"feedback_retry_queue.json"});
}

TEST_F(RetryQueueFileOnDisk, AFileWithADamagedEntryIsRewrittenWithTheOthers) {
    std::filesystem::create_directories(folder);
    put(path, "[" + storedEntry() + "," + storedEntry("attempts") + "]");

    std::vector<Entry> entries = file.load<FeedbackPayload>();
    EXPECT_EQ(entries, (std::vector<Entry>{entry(idB, "kept", 2)}));
    entries.push_back(one.front());
    // The file was still an array, so dropping the damaged entry needs no copy kept aside, unlike
    // the file that is no array below.
    EXPECT_TRUE(file.save(entries));
    EXPECT_EQ(RetryQueueFile::decode<FeedbackPayload>(contents(path)).entries, entries);
    EXPECT_EQ(names(folder), std::vector<std::string>{"feedback_retry_queue.json"});
}

// What cannot be taken in is never overwritten: the next write moves it aside first, once.
TEST_F(RetryQueueFileOnDisk, AFileThatIsNoArrayIsKeptAsideAtTheNextWrite) {
    std::filesystem::create_directories(folder);
    put(path, "{\"not\": \"a queue\"}");
    // The set-aside name is the file's name plus ".corrupt-" and the clock's UTC stamp. This one
    // is taken beforehand, so the next one must get "-2".
    const std::string aside = "feedback_retry_queue.json.corrupt-20260310T142501Z";
    put(folder / aside, "an earlier one");

    EXPECT_TRUE(file.load<FeedbackPayload>().empty());
    // A failed `load` leaves the unreadable bytes in place; only a `save` moves them.
    EXPECT_EQ(contents(path), "{\"not\": \"a queue\"}");

    EXPECT_TRUE(file.save(one));
    EXPECT_EQ(names(folder),
              (std::vector<std::string>{"feedback_retry_queue.json", aside, aside + "-2"}));
    EXPECT_EQ(contents(folder / (aside + "-2")), "{\"not\": \"a queue\"}");
    EXPECT_EQ(contents(folder / aside), "an earlier one");
    EXPECT_EQ(RetryQueueFile::decode<FeedbackPayload>(contents(path)).entries, one);

    EXPECT_TRUE(file.save(std::vector<Entry>{}));
    // The file now holds an array, so this `save` sets nothing aside and the folder keeps three
    // names.
    EXPECT_EQ(names(folder).size(), 3u);
    EXPECT_EQ(contents(path), "[]");
}

TEST_F(RetryQueueFileOnDisk, AnUnreadableFileIsKeptAsideToo) {
    // A folder where the file should be: it cannot be read, nor written over.
    std::filesystem::create_directories(path / "inside");

    EXPECT_TRUE(file.load<FeedbackPayload>().empty());
    // The directory in the file's place is renamed aside whole, its contents with it, before the
    // file is written.
    EXPECT_TRUE(file.save(one));
    EXPECT_TRUE(std::filesystem::is_directory(
        folder / "feedback_retry_queue.json.corrupt-20260310T142501Z" / "inside"));
    EXPECT_EQ(RetryQueueFile::decode<FeedbackPayload>(contents(path)).entries, one);
}

// Whatever is written can be read back: entries beyond the reader's limit are not written,
// and the file keeps the entries it held.
TEST_F(RetryQueueFileOnDisk, WritesNothingTheReaderWouldRefuse) {
    const std::string fits = RetryQueueFile::encode(one);
    // The limit is the exact size of `one` encoded, so `one` fits to the byte and any more entries
    // exceed it.
    RetryQueueFile limited{path, &fixedNow, fits.size()};
    EXPECT_TRUE(limited.save(one));
    EXPECT_EQ(limited.load<FeedbackPayload>(), one);

    std::vector<Entry> more = one;
    more.push_back(entry(idB, "x"));
    // Too large: the `save` fails before touching the disk, so the old contents stay and nothing
    // is set aside.
    EXPECT_FALSE(limited.save(more));
    EXPECT_EQ(contents(path), fits);
    EXPECT_EQ(limited.load<FeedbackPayload>(), one);
    EXPECT_EQ(names(folder), std::vector<std::string>{"feedback_retry_queue.json"});
}

TEST_F(RetryQueueFileOnDisk, AFailedWriteSaysSo) {
    // A regular file where the folder should be, so the folder cannot be made and `save` reports
    // failure.
    put(temp.path() / "Tandrel", "a file where the folder should be");
    EXPECT_FALSE(file.save(one));
}

} // namespace
} // namespace tandrel
