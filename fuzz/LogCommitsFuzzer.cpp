// A write-ahead log made from arbitrary bytes (a header and frames whose salts and running
// checksums hold, as a writer makes them, then bytes of the input written over it here and
// there, and frames appended), looked at as a reading looks at it: nothing may crash; a second
// look at the log unchanged finds what the first found, and so does the look at its version and
// a pass that follows SQLite's recovery of it (its header, then frame after frame up to the first
// that does not hold); what is taken for committed lies within the log and ends at a frame's end.

#include "core/database/LogCommits.h"
#include "fuzz/FuzzInput.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

using namespace tandrel;

namespace {

void put(std::string &bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    }
}

uint32_t wordAt(const std::string &bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
}

// SQLite's running checksum over big-endian words.
void sum(const std::string &bytes, size_t from, size_t size, uint32_t &s1, uint32_t &s2) {
    for (size_t at = from; at + 8 <= from + size; at += 8) {
        s1 += wordAt(bytes, at) + s2;
        s2 += wordAt(bytes, at + 4) + s1;
    }
}

constexpr size_t pageSize = 512;

// A log of the input's frames, its round's salts from the input.
std::string log(FuzzInput &in) {
    std::string bytes(32, '\0');
    put(bytes, 0, 0x377f0683);
    put(bytes, 4, 3007000);
    put(bytes, 8, pageSize);
    put(bytes, 12, in.next());
    put(bytes, 16, in.word());
    put(bytes, 20, in.word());
    uint32_t s1 = 0;
    uint32_t s2 = 0;
    sum(bytes, 0, 24, s1, s2);
    put(bytes, 24, s1);
    put(bytes, 28, s2);
    const int frames = in.next() % 24;
    for (int frame = 0; frame < frames; ++frame) {
        std::string header(24, '\0');
        put(header, 0, 1 + in.next() % 8);
        put(header, 4, in.next() % 3 == 0 ? 8 : 0); // a commit's size in pages
        header.replace(8, 8, bytes, 16, 8);
        std::string page(pageSize, static_cast<char>(in.next()));
        std::string both = header + page;
        sum(both, 0, 8, s1, s2);
        sum(both, 24, pageSize, s1, s2);
        put(both, 16, s1);
        put(both, 20, s2);
        bytes += both;
    }
    return bytes;
}

void write(int fd, const std::string &bytes, size_t at) {
    if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) < 0) {
        __builtin_trap();
    }
}

void expect(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// What a pass finds that reads the log as SQLite's recovery does.
std::optional<LogCommits> followed(int fd) {
    LogCommits::Pass pass(fd);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    pass.shown(size);
    if (size <= 32) {
        return pass.found();
    }
    std::string bytes(32, '\0');
    if (::pread(fd, bytes.data(), 32, 0) != 32) {
        __builtin_trap();
    }
    pass.read(reinterpret_cast<const unsigned char *>(bytes.data()), 32, 0);
    const size_t frameSize = 24 + wordAt(bytes, 8);
    for (off_t at = 32;
         !pass.found() && frameSize <= 65536 + 24 && at + static_cast<off_t>(frameSize) <= size;
         at += static_cast<off_t>(frameSize)) {
        bytes.resize(frameSize);
        if (::pread(fd, bytes.data(), frameSize, at) != static_cast<ssize_t>(frameSize)) {
            __builtin_trap();
        }
        pass.read(reinterpret_cast<const unsigned char *>(bytes.data()),
                  static_cast<int64_t>(frameSize), at);
    }
    return pass.found();
}

// A look at a copy of the log, a file of its own that no look saw before (the copies stay open,
// so that no later one is given the same inode): what a first look at the bytes finds.
LogCommits lookAtACopy(int fd, std::vector<int> &copies) {
    const int copy = ::memfd_create("copy", MFD_CLOEXEC);
    if (copy < 0) {
        __builtin_trap();
    }
    copies.push_back(copy);
    std::string bytes(static_cast<size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        __builtin_trap();
    }
    write(copy, bytes, 0);
    return LogCommits::of(copy);
}

void look(int fd, std::vector<int> &copies) {
    // From the log's bytes alone, as SQLite's recovery reads them: what a first look finds.
    const std::optional<LogCommits> pass = followed(fd);
    const LogCommits firstLook = lookAtACopy(fd, copies);
    expect(pass.has_value());
    expect(pass->committedSize == firstLook.committedSize);
    expect(pass->endsWithACommit == firstLook.endsWithACommit);
    expect(pass->version == firstLook.version);
    const LogCommits first = LogCommits::of(fd);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    expect(first.committedSize <= size);
    expect(first.committedSize == 0 ||
           (first.committedSize - 32) % static_cast<int64_t>(24 + pageSize) == 0 ||
           first.committedSize == size);
    const LogCommits again = LogCommits::of(fd);
    expect(again.committedSize == first.committedSize);
    expect(again.version == first.version);
    expect(LogCommits::versionLike(fd, first.version) == first.version);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    const int fd = ::memfd_create("log", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    std::vector<int> copies;
    try {
        write(fd, log(in), 0);
        look(fd, copies);
        // Bytes of the input written over the log, or frames of another log appended, then
        // looked at again.
        while (in.more()) {
            const off_t end = ::lseek(fd, 0, SEEK_END);
            if (in.next() % 2 == 0) {
                const size_t at = static_cast<size_t>(in.word() % static_cast<uint32_t>(end + 1));
                write(fd, std::string(1 + in.next() % 32, static_cast<char>(in.next())), at);
            } else {
                write(fd, log(in).substr(32), static_cast<size_t>(end));
            }
            if (in.next() % 4 == 0 && ::ftruncate(fd, in.word() % (end + 1)) != 0) {
                break;
            }
            look(fd, copies);
        }
    } catch (const std::system_error &) {
        // A read that failed: said, never taken for less.
    }
    for (const int copy : copies) {
        ::close(copy);
    }
    ::close(fd);
    return 0;
}
