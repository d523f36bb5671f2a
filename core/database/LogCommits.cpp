#include "core/database/LogCommits.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <string>

namespace tandrel {

namespace {

constexpr int64_t headerSize = 32;
constexpr int64_t frameHeaderSize = 24;
constexpr uint32_t magic = 0x377f0682; // its lowest bit set: checksums of big-endian words
constexpr uint32_t formatVersion = 3007000;
// How much of the log is read at once: little at first (a look often finds its first frame
// is no longer one of the log's), more as the frames hold.
constexpr int64_t firstChunkSize = 64 << 10;
constexpr int64_t chunkSize = 1 << 20;
// Logs whose looks are kept.
constexpr size_t keptLogs = 64;

uint32_t bigEndian(const unsigned char *bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

uint32_t littleEndian(const unsigned char *bytes) {
    return static_cast<uint32_t>(bytes[3]) << 24 | static_cast<uint32_t>(bytes[2]) << 16 |
           static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[0]);
}

struct Checksum {
    uint32_t first = 0;
    uint32_t second = 0;

    // SQLite's running checksum over pairs of 32-bit words of `bytes` (a multiple of 8 long).
    void add(bool bigEndianWords, const unsigned char *bytes, size_t size) {
        const auto word = bigEndianWords ? bigEndian : littleEndian;
        for (size_t at = 0; at + 8 <= size; at += 8) {
            first += word(bytes + at) + second;
            second += word(bytes + at + 4) + first;
        }
    }
    bool matches(const unsigned char *stored) const {
        return first == bigEndian(stored) && second == bigEndian(stored + 4);
    }
};

using Header = std::array<unsigned char, headerSize>;
using FrameHeader = std::array<unsigned char, frameHeaderSize>;

// How far the frames of one log were found to hold.
struct Look {
    uint64_t device = 0;
    uint64_t inode = 0;
    Header header{};
    // The file as it was at the look: a look at an unchanged file reads nothing.
    int64_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    // The first frame not found to hold (yet), and the running checksum before it.
    int64_t verified = headerSize;
    Checksum atVerified;
    // The end of the last commit (0 when none) and the running checksum at it (the header's
    // when none). Committed frames stay as they are for the rest of the log's round; the frames
    // after them need not: a transaction rolled back leaves its frames for the next one to
    // write over, and one that changes a page twice writes its frame over and rewrites the
    // checksums after it as it commits.
    int64_t committed = 0;
    Checksum atCommitted;
    // The header of the first frame after the last commit, while `verified` is past it.
    FrameHeader afterCommit{};
    // The frame at `verified` is of this round of the log, and does not hold (yet): a writer
    // is at work on it, or wrote over a frame before it.
    bool frameOfThisRoundAfter = false;
    bool complete = false;

    int64_t commitEnd() const { return committed > 0 ? committed : headerSize; }
    void backToTheLastCommit() {
        verified = commitEnd();
        atVerified = atCommitted;
    }
    LogCommits result() const {
        return {committed, committed > 0 && committed == verified && !frameOfThisRoundAfter,
                complete};
    }
};

std::mutex looksMutex;
std::list<Look> looks; // the most recently used first

int64_t nanoseconds(const timespec &time) {
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool readAt(int fd, unsigned char *into, size_t size, int64_t offset) {
    size_t got = 0;
    while (got < size) {
        const ssize_t read = ::pread(fd, into + got, size - got,
                                     static_cast<off_t>(offset + static_cast<int64_t>(got)));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            return false;
        }
        got += static_cast<size_t>(read);
    }
    return true;
}

// Goes through the frames of the look's log from where it stopped, reading at most `budget`
// bytes.
void goOn(int fd, Look &look, std::optional<int64_t> budget) {
    const bool bigEndianWords = (bigEndian(look.header.data()) & 1) != 0;
    const int64_t pageSize = bigEndian(look.header.data() + 8);
    const int64_t frameSize = frameHeaderSize + pageSize;
    const int64_t framesEnd = headerSize + (look.size - headerSize) / frameSize * frameSize;
    int64_t framesPerChunk = std::max<int64_t>(1, firstChunkSize / frameSize);
    std::string chunk;
    // Frames after the last commit looked at before: when the first of this look does not
    // hold, one before it was written over, and they are looked at again from the last commit.
    bool fromTheLastCommit = look.verified == look.commitEnd();
    int64_t read = 0;
    look.complete = false;
    look.frameOfThisRoundAfter = false;
    while (look.verified < framesEnd) {
        int64_t frames = std::min(framesPerChunk, (framesEnd - look.verified) / frameSize);
        if (budget) {
            frames = std::min(frames, (*budget - read) / frameSize);
            if (frames <= 0) {
                return;
            }
        }
        chunk.resize(static_cast<size_t>(frames * frameSize));
        auto *bytes = reinterpret_cast<unsigned char *>(chunk.data());
        if (!readAt(fd, bytes, chunk.size(), look.verified)) {
            // Cut short while it was read: what holds, holds.
            look.complete = true;
            return;
        }
        read += frames * frameSize;
        framesPerChunk = std::max<int64_t>(1, std::min(framesPerChunk * 2, chunkSize / frameSize));
        for (int64_t frame = 0; frame < frames; ++frame) {
            const unsigned char *at = bytes + frame * frameSize;
            Checksum sum = look.atVerified;
            sum.add(bigEndianWords, at, 8);
            sum.add(bigEndianWords, at + frameHeaderSize, static_cast<size_t>(pageSize));
            const bool ofThisRound = std::memcmp(at + 8, look.header.data() + 16, 8) == 0;
            if (!ofThisRound || bigEndian(at) == 0 || !sum.matches(at + 16)) {
                if (!fromTheLastCommit) {
                    fromTheLastCommit = true;
                    look.backToTheLastCommit();
                    break;
                }
                look.frameOfThisRoundAfter = ofThisRound;
                look.complete = true;
                return;
            }
            fromTheLastCommit = true;
            if (look.verified == look.commitEnd()) {
                std::memcpy(look.afterCommit.data(), at, frameHeaderSize);
            }
            look.verified += frameSize;
            look.atVerified = sum;
            // A commit's last frame says the database's size in pages after it.
            if (bigEndian(at + 4) != 0) {
                look.committed = look.verified;
                look.atCommitted = sum;
            }
        }
    }
    look.complete = true;
}

// Whether the frames after the last commit that the look went through may have been written
// over since: the log did not grow (only a transaction written over them leaves it as long),
// or the first of them is another.
bool writtenOverSince(int fd, const Look &look, int64_t size) {
    if (look.verified == look.commitEnd()) {
        return false;
    }
    FrameHeader first{};
    return size <= look.size || !readAt(fd, first.data(), first.size(), look.commitEnd()) ||
           first != look.afterCommit;
}

} // namespace

LogCommits LogCommits::of(int fd, std::optional<int64_t> budget) {
    struct stat status {};
    Header header{};
    if (::fstat(fd, &status) != 0 || status.st_size < headerSize ||
        !readAt(fd, header.data(), header.size(), 0)) {
        return {};
    }
    // A log SQLite would not recover is no log to it: it reads the database alone.
    const uint32_t pageSize = bigEndian(header.data() + 8);
    if ((bigEndian(header.data()) & ~1u) != magic || pageSize < 512 || pageSize > 65536 ||
        (pageSize & (pageSize - 1)) != 0) {
        return {};
    }
    Checksum sum;
    sum.add((bigEndian(header.data()) & 1) != 0, header.data(), headerSize - 8);
    if (!sum.matches(header.data() + 24)) {
        return {};
    }
    if (bigEndian(header.data() + 4) != formatVersion) {
        // SQLite refuses to open the database with it: it is shown whole, for SQLite to say so.
        return {status.st_size, false, true};
    }

    Look look;
    look.device = status.st_dev;
    look.inode = status.st_ino;
    look.header = header;
    look.atVerified = sum;
    look.atCommitted = sum;
    {
        const std::lock_guard guard(looksMutex);
        const auto kept = std::find_if(looks.begin(), looks.end(), [&](const Look &known) {
            return known.device == look.device && known.inode == look.inode;
        });
        if (kept != looks.end()) {
            // Another round of the log (its salts changed) or a log cut shorter is looked at
            // from its start.
            if (kept->header == header && status.st_size >= kept->verified) {
                look = *kept;
            }
            looks.erase(kept);
        }
    }
    const bool unchanged = look.size == status.st_size &&
                           look.modified == nanoseconds(status.st_mtim) &&
                           look.changed == nanoseconds(status.st_ctim);
    if (!unchanged && writtenOverSince(fd, look, status.st_size)) {
        look.backToTheLastCommit();
    }
    if (!unchanged || !look.complete) {
        look.size = status.st_size;
        look.modified = nanoseconds(status.st_mtim);
        look.changed = nanoseconds(status.st_ctim);
        goOn(fd, look, budget);
    }
    const LogCommits result = look.result();
    const std::lock_guard guard(looksMutex);
    // A look taken meanwhile by another thread is replaced by this one: either is right for
    // the file it saw, and the next look at a file that changed again looks on.
    std::erase_if(looks, [&](const Look &known) {
        return known.device == look.device && known.inode == look.inode;
    });
    looks.push_front(std::move(look));
    if (looks.size() > keptLogs) {
        looks.pop_back();
    }
    return result;
}

} // namespace tandrel
