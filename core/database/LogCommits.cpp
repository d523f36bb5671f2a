#include "core/database/LogCommits.h"

#include "core/database/LibraryFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <system_error>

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

using Header = LogCommits::Header;
using FrameHeader = LogCommits::FrameHeader;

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

// FNV-1a over the frame headers a look went through: each holds its frame's running checksum,
// so two runs of frames with the same headers hold the same pages.
constexpr uint64_t noHeaders = 14695981039346656037ull;
uint64_t withHeader(uint64_t digest, const unsigned char *header) {
    for (int64_t i = 0; i < frameHeaderSize; ++i) {
        digest = (digest ^ header[i]) * 1099511628211ull;
    }
    return digest;
}

// Whether the bytes are there; a read that fails (not one past the end) fails with
// std::system_error: a log that cannot be read is never one that holds less.
bool readAt(int fd, unsigned char *into, size_t size, int64_t offset) {
    size_t got = 0;
    if (!readLibraryFile(fd, into, size, offset, got)) {
        throw std::system_error(errno, std::generic_category(), "cannot read the log");
    }
    return got == size;
}

int64_t frameSizeOf(const Header &header) {
    return frameHeaderSize + bigEndian(header.data() + 8);
}

// The digest of the headers of the frames in [from, to); nothing when one lies past the log's
// end. Fails with std::system_error when a read fails.
std::optional<uint64_t> headersBetween(int fd, int64_t from, int64_t to, int64_t frameSize) {
    uint64_t digest = noHeaders;
    FrameHeader frame{};
    for (int64_t at = from; at + frameSize <= to; at += frameSize) {
        if (!readAt(fd, frame.data(), frame.size(), at)) {
            return std::nullopt;
        }
        digest = withHeader(digest, frame.data());
    }
    return digest;
}

// The header of the frame at `at`, zeros when there is none (it lies past the log's end). Fails
// with std::system_error when a read fails.
FrameHeader frameHeaderAt(int fd, int64_t at) {
    FrameHeader frame{};
    if (!readAt(fd, frame.data(), frame.size(), at)) {
        frame.fill(0);
    }
    return frame;
}

// How far the frames of one log were found to hold.
struct Look {
    uint64_t device = 0;
    uint64_t inode = 0;
    Header header{};
    // The first frame not found to hold (yet), and the running checksum before it.
    int64_t verified = headerSize;
    Checksum atVerified;
    // The end of the last commit (0 when none), the running checksum at it (the header's when
    // none) and the header of the frame that ends it. Committed frames stay as they are for the
    // rest of the log's round; the frames after them need not: a transaction rolled back leaves
    // its frames for the next one to write over, and one that changes a page twice writes its
    // frame over and rewrites the checksums after it as it commits.
    int64_t committed = 0;
    Checksum atCommitted;
    FrameHeader lastCommitFrame{};
    // The headers of the frames from the last commit's end to `verified`.
    uint64_t verifiedAfterCommit = noHeaders;
    // The frame at `verified` is of this round of the log, and does not hold (yet): a writer
    // is at work on it, or wrote over a frame before it.
    bool frameOfThisRoundAfter = false;
    bool complete = false;

    int64_t commitEnd() const { return committed > 0 ? committed : headerSize; }
    void backToTheLastCommit() {
        verified = commitEnd();
        atVerified = atCommitted;
        verifiedAfterCommit = noHeaders;
    }
};

std::mutex looksMutex;
std::list<Look> looks; // the most recently used first

// Takes the frame at `look.verified` (its header and page, `bytes`) into the look: whether it
// holds, as a frame of the log's round whose running checksum holds. One that does not ends the
// look: the log's commits end before it.
bool takeFrame(Look &look, const unsigned char *bytes) {
    const bool bigEndianWords = (bigEndian(look.header.data()) & 1) != 0;
    const int64_t frameSize = frameSizeOf(look.header);
    Checksum sum = look.atVerified;
    sum.add(bigEndianWords, bytes, 8);
    sum.add(bigEndianWords, bytes + frameHeaderSize,
            static_cast<size_t>(frameSize - frameHeaderSize));
    const bool ofThisRound = std::memcmp(bytes + 8, look.header.data() + 16, 8) == 0;
    if (!ofThisRound || bigEndian(bytes) == 0 || !sum.matches(bytes + 16)) {
        look.frameOfThisRoundAfter = ofThisRound;
        look.complete = true;
        return false;
    }
    look.verified += frameSize;
    look.atVerified = sum;
    // A commit's last frame says the database's size in pages after it.
    if (bigEndian(bytes + 4) != 0) {
        look.committed = look.verified;
        look.atCommitted = sum;
        std::memcpy(look.lastCommitFrame.data(), bytes, frameHeaderSize);
        look.verifiedAfterCommit = noHeaders;
    } else {
        look.verifiedAfterCommit = withHeader(look.verifiedAfterCommit, bytes);
    }
    return true;
}

// Goes through the frames of the look's log from where it stopped, reading at most `budget`
// bytes.
void goOn(int fd, Look &look, int64_t size, std::optional<int64_t> budget) {
    const int64_t frameSize = frameSizeOf(look.header);
    const int64_t framesEnd = headerSize + (size - headerSize) / frameSize * frameSize;
    int64_t framesPerChunk = std::max<int64_t>(1, firstChunkSize / frameSize);
    std::string chunk;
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
            if (!takeFrame(look, bytes + frame * frameSize)) {
                return;
            }
        }
    }
    look.complete = true;
}

// The header, when SQLite would recover the log at all.
std::optional<Header> validHeader(const unsigned char *bytes) {
    Header header{};
    std::memcpy(header.data(), bytes, header.size());
    // A log SQLite would not recover is no log to it: it reads the database alone.
    const uint32_t pageSize = bigEndian(header.data() + 8);
    if ((bigEndian(header.data()) & ~1u) != magic || pageSize < 512 || pageSize > 65536 ||
        (pageSize & (pageSize - 1)) != 0) {
        return std::nullopt;
    }
    Checksum sum;
    sum.add((bigEndian(header.data()) & 1) != 0, header.data(), headerSize - 8);
    if (!sum.matches(header.data() + 24)) {
        return std::nullopt;
    }
    return header;
}

// The header of the log at `fd`, when SQLite would recover the log at all.
std::optional<Header> validHeader(int fd, const struct stat &status) {
    Header header{};
    if (status.st_size < headerSize || !readAt(fd, header.data(), header.size(), 0)) {
        return std::nullopt;
    }
    return validHeader(header.data());
}

struct stat statusOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        // A log that cannot be looked at is never one that holds nothing.
        throw std::system_error(errno, std::generic_category(), "cannot look at the log");
    }
    return status;
}

// A look at the log of `status` with `header` that has gone through no frame yet.
Look firstLook(const struct stat &status, const Header &header) {
    Look look;
    look.device = status.st_dev;
    look.inode = status.st_ino;
    look.header = header;
    look.atVerified.add((bigEndian(header.data()) & 1) != 0, header.data(), headerSize - 8);
    look.atCommitted = look.atVerified;
    return look;
}

// What SQLite makes of a log of a format it does not know: it refuses to open the database with
// it, so it is shown whole, for SQLite to say so.
LogCommits ofUnknownFormat(const Header &header, int64_t size) {
    LogCommits::Version version;
    version.header = header;
    version.committedSize = size;
    version.framesEnd = size;
    return {size, false, true, version};
}

// What the look found, `next` being the header of the frame at its end (zeros where there is
// none): a commit to come is written from there on.
LogCommits foundBy(const Look &look, const FrameHeader &next) {
    LogCommits found;
    found.committedSize = look.committed;
    found.endsWithACommit =
        look.committed > 0 && look.committed == look.verified && !look.frameOfThisRoundAfter;
    found.complete = look.complete;
    found.version.header = look.header;
    found.version.committedSize = look.committed;
    found.version.lastCommitFrame = look.lastCommitFrame;
    found.version.framesEnd = look.verified;
    found.version.framesAfterCommit = withHeader(look.verifiedAfterCommit, next.data());
    return found;
}

// Keeps the look for the next look at its file. A look taken meanwhile by another thread is
// replaced by this one: either is right for the file it saw, and the next look at a file that
// changed again looks on.
void keep(Look look) {
    const std::lock_guard guard(looksMutex);
    std::erase_if(looks, [&](const Look &known) {
        return known.device == look.device && known.inode == look.inode;
    });
    looks.push_front(std::move(look));
    if (looks.size() > keptLogs) {
        looks.pop_back();
    }
}

} // namespace

LogCommits LogCommits::of(int fd, std::optional<int64_t> budget) {
    const struct stat status = statusOf(fd);
    const std::optional<Header> header = validHeader(fd, status);
    if (!header) {
        return {};
    }
    if (bigEndian(header->data() + 4) != formatVersion) {
        return ofUnknownFormat(*header, status.st_size);
    }

    Look look = firstLook(status, *header);
    std::optional<Look> kept;
    {
        const std::lock_guard guard(looksMutex);
        const auto found = std::find_if(looks.begin(), looks.end(), [&](const Look &known) {
            return known.device == look.device && known.inode == look.inode;
        });
        if (found != looks.end()) {
            kept = *found;
            looks.erase(found);
        }
    }
    // The look before goes on only where the log is still what it found: the same round, the
    // same last commit, the same frames after it, all still within the file (a log cut short in
    // place may keep a frame's header and lose its page). Another history of the same round (a
    // copy of the library that went its own way, brought back over the file) is looked at anew.
    const int64_t frameSize = frameSizeOf(*header);
    if (kept && kept->header == *header && kept->verified <= status.st_size &&
        (kept->committed == 0 ||
         frameHeaderAt(fd, kept->committed - frameSize) == kept->lastCommitFrame)) {
        look = *kept;
        if (headersBetween(fd, look.commitEnd(), look.verified, frameSize) !=
            look.verifiedAfterCommit) {
            look.backToTheLastCommit();
        }
    }
    goOn(fd, look, status.st_size, budget);
    LogCommits found = foundBy(look, frameHeaderAt(fd, look.verified));
    keep(std::move(look));
    return found;
}

struct LogCommits::Pass::Followed {
    int fd = -1;
    struct stat status {};
    // How long the reader was shown the log, last.
    std::optional<int64_t> shown;
    // Its header, as the reader read it, and the look at its frames from there on.
    std::optional<Look> look;
    bool headerRead = false;
    // The reader read the log otherwise than the pass follows.
    bool lost = false;
    // What the pass found, once the reader went through every frame it was shown up to the
    // first that does not hold.
    std::optional<LogCommits> found;

    // Ends the pass at the look's end, the header of the frame there being `next`.
    void end(const FrameHeader &next) {
        look->complete = true;
        found = foundBy(*look, next);
        keep(*look);
    }
    // Ends the pass when the reader was shown no further frame.
    void endAtTheShownEnd() {
        const int64_t frameSize = frameSizeOf(look->header);
        if (!found && shown && look->verified + frameSize > *shown) {
            end(frameHeaderAt(fd, look->verified));
        }
    }
};

LogCommits::Pass::Pass(int fd) : followed_(std::make_unique<Followed>()) {
    followed_->fd = fd;
    followed_->status = statusOf(fd);
}

LogCommits::Pass::~Pass() = default;
LogCommits::Pass::Pass(Pass &&) noexcept = default;
LogCommits::Pass &LogCommits::Pass::operator=(Pass &&) noexcept = default;

void LogCommits::Pass::shown(int64_t size) {
    if (!followed_->headerRead) {
        followed_->shown = size;
    }
}

void LogCommits::Pass::read(const unsigned char *bytes, int64_t size, int64_t offset) {
    Followed &pass = *followed_;
    if (pass.found || pass.lost) {
        return;
    }
    if (!pass.headerRead) {
        if (offset != 0 || size < headerSize) {
            pass.lost = true;
            return;
        }
        pass.headerRead = true;
        const std::optional<Header> header = validHeader(bytes);
        if (!header) {
            pass.found = LogCommits();
        } else if (bigEndian(header->data() + 4) != formatVersion) {
            pass.found = ofUnknownFormat(*header, statusOf(pass.fd).st_size);
        } else {
            pass.look = firstLook(pass.status, *header);
            pass.endAtTheShownEnd();
        }
        return;
    }
    const int64_t frameSize = frameSizeOf(pass.look->header);
    if (offset != pass.look->verified || size <= 0 || size % frameSize != 0) {
        pass.lost = true;
        return;
    }
    for (int64_t at = 0; at < size; at += frameSize) {
        if (!takeFrame(*pass.look, bytes + at)) {
            FrameHeader next{};
            std::memcpy(next.data(), bytes + at, next.size());
            pass.end(next);
            return;
        }
    }
    pass.endAtTheShownEnd();
}

std::optional<LogCommits> LogCommits::Pass::found() {
    Followed &pass = *followed_;
    if (!pass.found && !pass.lost && !pass.headerRead && pass.shown && *pass.shown <= headerSize) {
        // Too short for SQLite to look into: what a look finds of it, as SQLite left it unread.
        pass.found = of(pass.fd);
    }
    return pass.lost ? std::nullopt : pass.found;
}

LogCommits::Version LogCommits::versionLike(int fd, const Version &was) {
    if (fd < 0) {
        return {};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot look at the log");
    }
    const std::optional<Header> header = validHeader(fd, status);
    if (!header) {
        return {};
    }
    Version now;
    now.header = *header;
    if (now.header != was.header || bigEndian(header->data() + 4) != formatVersion) {
        // Another round, or a log SQLite refuses: another version whatever its frames.
        now.framesEnd = status.st_size;
        return now;
    }
    if (status.st_size < was.framesEnd) {
        // Frames `was` found are gone, whatever their headers say.
        now.framesEnd = status.st_size;
        return now;
    }
    const int64_t frameSize = frameSizeOf(*header);
    now.committedSize = was.committedSize;
    if (was.committedSize > 0) {
        now.lastCommitFrame = frameHeaderAt(fd, was.committedSize - frameSize);
    }
    now.framesEnd = was.framesEnd;
    const int64_t commitEnd = was.committedSize > 0 ? was.committedSize : headerSize;
    now.framesAfterCommit =
        withHeader(headersBetween(fd, commitEnd, was.framesEnd, frameSize).value_or(0),
                   frameHeaderAt(fd, was.framesEnd).data());
    return now;
}

} // namespace tandrel
