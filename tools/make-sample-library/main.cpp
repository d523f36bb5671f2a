// make-sample-library: writes the sample library (also the tests' fixtures and the demo's
// input), a large one, the one named by an attacker, or the fuzzers' seed corpora; `help`
// below says how.

#include "core/support/FileAccess.h"
#include "core/support/FileDescriptor.h"
#include "core/support/Numeric.h"
#include "core/support/ScratchFiles.h"
#include "core/support/UnicodeText.h"
#include "core/tests/HostileTexts.h"
#include "samples/EffectDocuments.h"
#include "samples/HostileLibrary.h"
#include "samples/KeyedArchiver.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"
#include "support/OutputFile.h"
#include "support/StandardOutput.h"
#include "support/ToolCommandLine.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tandrel;
using namespace tandrel::sample;

namespace {

// Reads the command line and writes one of five outputs into DIR: the standard sample library, a
// large one, a hostile one, or one of two fuzzer seed corpora. Each library goes through
// writeWhole, which writes into a scratch folder under DIR and renames the finished bundle up into
// DIR, so a library already there is never replaced. Each corpus first goes through writeSample,
// which writes the sample in both property-list formats to collect the blobs or effect documents
// the writer reports. It then adds malformed or hostile inputs and writes each as a numbered file.
// Failures are exceptions caught in main, which removes DIR again if it made it and it is still
// empty.
constexpr const char *help =
    "usage: make-sample-library DIR\n"
    "       make-sample-library --clips N DIR\n"
    "       make-sample-library --hostile DIR\n"
    "       make-sample-library --blob-corpus DIR\n"
    "       make-sample-library --xml-corpus DIR\n"
    "       make-sample-library --help | --version\n"
    "Writes DIR/Sample.fcpbundle, the sample library, and prints its path; DIR is made when\n"
    "missing, and a library already there is left as it is (status 1). A library is written\n"
    "whole or not at all: one that cannot be (a full disk) leaves nothing of it behind. Only\n"
    "its owner may change the folders it makes (0755), whatever the umask.\n"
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
    // The error code keeps both calls from throwing; a path whose status cannot be read counts as
    // missing here.
    std::error_code error;
    if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
        throw std::runtime_error(folder.string() + " is no folder");
    }
}

// Archives no archiver writes: reference cycles, broken references, CF$UID references.
std::vector<Bytes> malformedArchives() {
    // ref makes a real UID reference, while cfRef makes the dictionary form {"CF$UID": i} of one,
    // so the archives test both ways of pointing at an object.
    const auto ref = [](uint64_t i) { return PlistValue::uid(i); };
    const auto cfRef = [](int64_t i) {
        return PlistValue::dictionary({{"CF$UID", PlistValue::integer(i)}});
    };
    // Builds a dictionary-shaped object whose NS.keys and NS.objects arrays pair up by position.
    const auto archived = [](PlistValue::Array keys, PlistValue::Array objects) {
        return PlistValue::dictionary({{"NS.keys", PlistValue::array(std::move(keys))},
                                       {"NS.objects", PlistValue::array(std::move(objects))}});
    };
    // A fixed UUID string that the second and third archives hold as a plain object at index 4.
    const PlistValue id = PlistValue::string("00000000-0000-4000-8000-000000000001");
    std::vector<Bytes> archives;
    // Objects are 0 $null, 1 a dictionary, 2 "self"; the dictionary's key is ref 2 and its value
    // is ref 1, itself, so following values never ends.
    archives.push_back(KeyedArchiver::wrap(
        {PlistValue::string("$null"), archived({ref(2)}, {ref(1)}), PlistValue::string("self")}));
    // Five objects (0 to 4): the key ref 99 points past the table, and object 3 maps key 2 to ref
    // 3, itself, a second cycle reached through object 1.
    archives.push_back(KeyedArchiver::wrap(
        {PlistValue::string("$null"), archived({ref(2), ref(99)}, {ref(3), ref(4)}),
         PlistValue::string("key"), archived({ref(2)}, {ref(3)}), id}));
    // The same shape in XML with CF$UID dictionaries instead of UIDs; object 3 has NS.objects but
    // no NS.keys, and one of its values is cfRef(3), itself.
    archives.push_back(KeyedArchiver::wrap(
        {PlistValue::string("$null"), archived({cfRef(2)}, {cfRef(3)}), PlistValue::string("k"),
         PlistValue::dictionary({{"NS.objects", PlistValue::array({cfRef(4), cfRef(3)})}}), id},
        PlistFormat::xml));
    // An object table holding nothing but the $null placeholder.
    archives.push_back(KeyedArchiver::wrap({PlistValue::string("$null")}));
    return archives;
}

// The folder, opened; fails with std::system_error.
FileDescriptor openFolder(const fs::path &folder) {
    // O_DIRECTORY makes the open fail on anything but a folder, and O_CLOEXEC keeps the descriptor
    // from child processes; the descriptor is the parent for the scratch folder and the rename's
    // target.
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + folder.string());
    }
    return fd;
}

// Names the files prefix plus a zero-padded four-digit index, for example blob-0000 and blob-0001,
// in the order given, and prints how many were written.
void writeFiles(const fs::path &corpus, const char *prefix, const std::vector<Bytes> &files) {
    int n = 0;
    for (const Bytes &file : files) {
        char name[32];
        std::snprintf(name, sizeof name, "%s-%04d", prefix, n++);
        tools::writeOutputFile(
            corpus / name,
            std::string_view(reinterpret_cast<const char *>(file.data()), file.size()));
    }
    tools::printText(std::to_string(n) + " files written to " + corpus.string() + "\n");
}

// Writes the sample library in both property-list formats into a scratch folder of ours in
// `folder`, keeping what the writer reports; the scratch folder goes with it.
void writeSample(const fs::path &folder, std::vector<Bytes> *blobs,
                 std::vector<std::string> *documents) {
    // The library is written twice, into the scratch folder's binary and xml subfolders; only what
    // the writer adds to the two vectors outlives the call.
    const FileDescriptor parent = openFolder(folder);
    const ScratchFiles::Entry scratch = ScratchFiles::makeFolder(parent.get());
    for (PlistFormat format : {PlistFormat::binary, PlistFormat::xml}) {
        const fs::path written =
            folder / scratch.name() / (format == PlistFormat::binary ? "binary" : "xml");
        createFolders(written, FileAccess::standard);
        SampleLibraryWriter::write(standardSampleLibrary(), written, {format, blobs, documents});
    }
}

// Writes the library into `folder` whole or not at all: into a scratch folder of ours there,
// renamed into place once written, so that a write that fails (a full disk) leaves no part
// of a library, and a library already there stays as it is.
fs::path writeWhole(const LibraryDescription &library, const fs::path &folder) {
    // This check only gives an early, clear message before anything is written; a library that
    // appears afterwards is still caught by RENAME_NOREPLACE below.
    if (std::error_code error; fs::exists(folder / (library.name + ".fcpbundle"), error)) {
        throw std::runtime_error("library exists already: " +
                                 (folder / (library.name + ".fcpbundle")).string());
    }
    const FileDescriptor parent = openFolder(folder);
    const ScratchFiles::Entry scratch = ScratchFiles::makeFolder(parent.get());
    // write returns the bundle's path inside the scratch folder; its file name, for example
    // Sample.fcpbundle, is used as-is on both sides of the rename.
    const fs::path written = SampleLibraryWriter::write(library, folder / scratch.name());
    const std::string name = written.filename().string();
    // The rename is made relative to the scratch folder's descriptor and DIR's descriptor, so the
    // bundle moves up one level in a single step; RENAME_NOREPLACE makes it fail with EEXIST
    // rather than replace an existing library.
    if (::renameat2(scratch.descriptor(), name.c_str(), parent.get(), name.c_str(),
                    RENAME_NOREPLACE) != 0) {
        throw std::system_error(errno, std::generic_category(),
                                errno == EEXIST
                                    ? "library exists already: " + (folder / name).string()
                                    : "cannot write " + (folder / name).string());
    }
    return folder / name;
}

// Blobs from both formats are written as they come, so the same blob may appear twice, unlike the
// XML corpus below.
void writeBlobCorpus(const fs::path &corpus) {
    std::vector<Bytes> blobs;
    writeSample(corpus, &blobs, nullptr);
    for (auto &archive : malformedArchives()) {
        blobs.push_back(std::move(archive));
    }
    writeFiles(corpus, "blob", blobs);
}

void writeXMLCorpus(const fs::path &corpus) {
    std::vector<std::string> documents;
    writeSample(corpus, nullptr, &documents);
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

// Only four options are declared; the checks below allow at most one of them and exactly one
// operand, DIR.
int main(int argc, char **argv) {
    const tools::ToolCommandLine line("make-sample-library", help);
    static const tools::Option options[] = {
        {"--clips", "N"}, {"--hostile"}, {"--blob-corpus"}, {"--xml-corpus"}};
    tools::GivenArguments given;
    // read returns a status when it has already answered --help or --version or rejected the
    // words; otherwise it has filled given.
    if (const std::optional<int> status = line.read(argc, argv, options, given)) {
        return *status;
    }
    // Any two options conflict, for example "--hostile --xml-corpus DIR", and the message names
    // the first two given, with status 2.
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
    // "--clips 0" or "--clips 1000001" is a wrong command line; the bound also keeps the count
    // within int for the cast below.
    if (const auto count = given.value("--clips")) {
        clips = parseDecimalInt64(*count);
        if (!clips || *clips < 1 || *clips > 1000000) {
            return line.wrong("--clips takes a number from 1 to 1000000, not " +
                              tools::quotedWord(*count));
        }
    }
    // DIR, made here when missing, goes again when nothing could be written into it.
    bool madeFolder = false;
    try {
        // checkFolder runs first so that a file at DIR fails before any folder is made; madeFolder
        // is set before createFolders so a partly made DIR can still be removed.
        checkFolder(folder);
        std::error_code missing;
        madeFolder = !fs::exists(folder, missing);
        // Others may read what the library's folders hold, whatever the umask.
        createFolders(folder, FileAccess::standard);
        // The corpus options are checked first, but since only one option can be given, the order
        // of these branches never changes which output is written.
        if (given.has("--blob-corpus")) {
            writeBlobCorpus(folder);
            return 0;
        }
        if (given.has("--xml-corpus")) {
            writeXMLCorpus(folder);
            return 0;
        }
        if (clips) {
            tools::printText(
                writeWhole(largeSampleLibrary(static_cast<int>(*clips)), folder).string() + "\n");
            return 0;
        }
        if (given.has("--hostile")) {
            std::vector<std::string> texts;
            // Only each hostile entry's text is used, as a name source for the library.
            for (const auto &hostile : testing::hostileTexts()) {
                texts.push_back(hostile.text);
            }
            tools::printText(
                withControlsShown(writeWhole(hostileSampleLibrary(texts), folder).string()) + "\n");
            return 0;
        }
        tools::printText(writeWhole(standardSampleLibrary(), folder).string() + "\n");
        return 0;
    } catch (const std::exception &error) {
        // fs::remove removes only an empty folder, so anything written stays, and its own error is
        // dropped so the original error is the one reported.
        if (madeFolder) {
            std::error_code notEmpty;
            fs::remove(folder, notEmpty);
        }
        return line.failed(withControlsShown(error.what()));
    }
}
