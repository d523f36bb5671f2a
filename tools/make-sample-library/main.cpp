// make-sample-library: writes the sample library (also the tests' fixtures and the demo's
// input), a large one, the one named by an attacker, or the fuzzers' seed corpora; `help`
// below says how.

#include "core/support/Numeric.h"
#include "core/support/UnicodeText.h"
#include "core/tests/HostileTexts.h"
#include "tools/make-sample-library/EffectDocuments.h"
#include "tools/make-sample-library/HostileLibrary.h"
#include "tools/make-sample-library/KeyedArchiver.h"
#include "tools/make-sample-library/SampleLibrary.h"
#include "tools/make-sample-library/SampleLibraryWriter.h"
#include "tools/support/ToolCommandLine.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tandrel;
using namespace tandrel::sample;

namespace {

constexpr const char *help =
    "usage: make-sample-library DIR\n"
    "       make-sample-library --clips N DIR\n"
    "       make-sample-library --hostile DIR\n"
    "       make-sample-library --blob-corpus DIR\n"
    "       make-sample-library --xml-corpus DIR\n"
    "       make-sample-library --help | --version\n"
    "Writes DIR/Sample.fcpbundle, the sample library, and prints its path; DIR is made when\n"
    "missing, and a library already there is left as it is (status 1).\n"
    "  --clips N      DIR/Large.fcpbundle instead, whose timeline \"Large\" has N spine items\n"
    "                 (1 to 1000000) with connected clips, markers and retimes mixed in\n"
    "  --hostile      the sample library with every name taken from the table of hostile\n"
    "                 texts; its path is printed with its controls shown\n"
    "  --blob-corpus  the sample's blobs and a few malformed archives, one file each, as a\n"
    "                 seed corpus for the blob fuzzer\n"
    "  --xml-corpus   the sample's effect parameter documents and a few hostile ones, one file\n"
    "                 each, as a seed corpus for the effect XML fuzzer\n"
    "Exit status: 0 written, 1 failed (the library is there already, or DIR cannot be made or\n"
    "written: a file in its place, say), 2 a wrong command line.\n";

// DIR is made where it is missing; a file in its place is said before anything is written.
void checkFolder(const fs::path &folder) {
    std::error_code error;
    if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
        throw std::runtime_error(folder.string() + " is no folder");
    }
}

// Archives no archiver writes: reference cycles, broken references, CF$UID references.
std::vector<Bytes> malformedArchives() {
    const auto ref = [](uint64_t i) { return PlistValue::uid(i); };
    const auto cfRef = [](int64_t i) {
        return PlistValue::dictionary({{"CF$UID", PlistValue::integer(i)}});
    };
    const auto archived = [](PlistValue::Array keys, PlistValue::Array objects) {
        return PlistValue::dictionary({{"NS.keys", PlistValue::array(std::move(keys))},
                                       {"NS.objects", PlistValue::array(std::move(objects))}});
    };
    const PlistValue id = PlistValue::string("00000000-0000-4000-8000-000000000001");
    std::vector<Bytes> archives;
    archives.push_back(KeyedArchiver::wrap(
        {PlistValue::string("$null"), archived({ref(2)}, {ref(1)}), PlistValue::string("self")}));
    archives.push_back(KeyedArchiver::wrap(
        {PlistValue::string("$null"), archived({ref(2), ref(99)}, {ref(3), ref(4)}),
         PlistValue::string("key"), archived({ref(2)}, {ref(3)}), id}));
    archives.push_back(KeyedArchiver::wrap(
        {PlistValue::string("$null"), archived({cfRef(2)}, {cfRef(3)}), PlistValue::string("k"),
         PlistValue::dictionary({{"NS.objects", PlistValue::array({cfRef(4), cfRef(3)})}}), id},
        PlistFormat::xml));
    archives.push_back(KeyedArchiver::wrap({PlistValue::string("$null")}));
    return archives;
}

void writeFiles(const fs::path &corpus, const char *prefix, const std::vector<Bytes> &files) {
    fs::create_directories(corpus);
    int n = 0;
    for (const Bytes &file : files) {
        char name[32];
        std::snprintf(name, sizeof name, "%s-%04d", prefix, n++);
        std::ofstream out(corpus / name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(file.data()),
                  static_cast<std::streamsize>(file.size()));
    }
    std::printf("%d files written to %s\n", n, corpus.c_str());
}

// Writes the sample library in both property-list formats into a scratch folder, keeping
// what the writer reports.
void writeSample(std::vector<Bytes> *blobs, std::vector<std::string> *documents) {
    const fs::path scratch =
        fs::temp_directory_path() / ("make-sample-library-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    for (PlistFormat format : {PlistFormat::binary, PlistFormat::xml}) {
        const fs::path folder = scratch / (format == PlistFormat::binary ? "binary" : "xml");
        fs::create_directories(folder);
        SampleLibraryWriter::write(standardSampleLibrary(), folder, {format, blobs, documents});
    }
    fs::remove_all(scratch);
}

void writeBlobCorpus(const fs::path &corpus) {
    std::vector<Bytes> blobs;
    writeSample(&blobs, nullptr);
    for (auto &archive : malformedArchives()) {
        blobs.push_back(std::move(archive));
    }
    writeFiles(corpus, "blob", blobs);
}

void writeXMLCorpus(const fs::path &corpus) {
    std::vector<std::string> documents;
    writeSample(nullptr, &documents);
    for (auto &document : EffectDocuments::hostile()) {
        documents.push_back(std::move(document));
    }
    std::vector<Bytes> files;
    for (const auto &document : documents) {
        Bytes bytes(document.begin(), document.end());
        // The two property-list formats hold the same documents.
        if (std::find(files.begin(), files.end(), bytes) == files.end()) {
            files.push_back(std::move(bytes));
        }
    }
    writeFiles(corpus, "xml", files);
}

} // namespace

int main(int argc, char **argv) {
    const tools::ToolCommandLine line("make-sample-library", help);
    static const tools::Option options[] = {
        {"--clips", "N"}, {"--hostile"}, {"--blob-corpus"}, {"--xml-corpus"}};
    tools::GivenArguments given;
    if (const std::optional<int> status = line.read(argc, argv, options, given)) {
        return *status;
    }
    if (given.options.size() > 1) {
        return line.wrong(given.options[0].first + " and " + given.options[1].first +
                          " cannot go together");
    }
    if (given.operands.size() != 1) {
        return line.wrong(given.operands.empty()
                              ? "needs DIR"
                              : "takes one DIR, not also " + tools::quotedWord(given.operands[1]));
    }
    const fs::path folder = given.operands.front();
    std::optional<int64_t> clips;
    if (const auto count = given.value("--clips")) {
        clips = parseDecimalInt64(*count);
        if (!clips || *clips < 1 || *clips > 1000000) {
            return line.wrong("--clips takes a number from 1 to 1000000, not " +
                              tools::quotedWord(*count));
        }
    }
    try {
        checkFolder(folder);
        if (given.has("--blob-corpus")) {
            writeBlobCorpus(folder);
            return 0;
        }
        if (given.has("--xml-corpus")) {
            writeXMLCorpus(folder);
            return 0;
        }
        fs::create_directories(folder);
        if (clips) {
            const auto bundle =
                SampleLibraryWriter::write(largeSampleLibrary(static_cast<int>(*clips)), folder);
            std::printf("%s\n", bundle.c_str());
            return 0;
        }
        if (given.has("--hostile")) {
            std::vector<std::string> texts;
            for (const auto &hostile : testing::hostileTexts()) {
                texts.push_back(hostile.text);
            }
            const auto bundle = SampleLibraryWriter::write(hostileSampleLibrary(texts), folder);
            std::printf("%s\n", withControlsShown(bundle.string()).c_str());
            return 0;
        }
        const auto bundle = SampleLibraryWriter::write(standardSampleLibrary(), folder);
        std::printf("%s\n", bundle.c_str());
        return 0;
    } catch (const std::exception &error) {
        return line.failed(withControlsShown(error.what()));
    }
}
