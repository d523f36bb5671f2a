#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace tandrel {

// What SQLite's recovery of a write-ahead log takes of it: the frames of the log's current round
// whose salts and running checksums hold, up to the last one that ends a commit. SQLite reads
// every frame of a log to find that out; here it is worked out from the same bytes by the same
// rules, as SQLite's own pass reads them (Pass) or by a look of its own (`of`), and kept by the
// log file's identity (its device and inode). A later look goes on from where the last one stopped
// only while what it found is still there, byte for byte: the log's header, the frame that ended
// its last commit and the headers of the frames after it (whose checksums cover their pages). Sizes
// and times decide nothing: a file system's clock may tick once in seconds, and a log copied over
// in place keeps its inode.
struct LogCommits {
    using Header = std::array<unsigned char, 32>;
    using FrameHeader = std::array<unsigned char, 24>;

    // What a reader of the log reads, as far as a look at its headers tells: its round (the
    // header, salts included), its last commit (where it ends, and that frame's header, whose
    // checksum covers every committed frame) and what a next commit would be written over (the
    // headers of the frames after it that hold, up to `framesEnd`, and of the frame there). All
    // zero for no log, or one SQLite takes nothing from.
    struct Version {
        Header header{};
        int64_t committedSize = 0;
        FrameHeader lastCommitFrame{};
        int64_t framesEnd = 0;
        uint64_t framesAfterCommit = 0;

        friend bool operator==(const Version &, const Version &) = default;
    };

    // The bytes of the log that its commits take: its header and every frame up to the end of
    // its last commit. 0 when it holds no commit: nothing of it is of use to a reader.
    int64_t committedSize = 0;
    // The log's frames end with a commit: the last of them that holds ends one, and no frame
    // of the log's round follows it (a writer at work on its next transaction, or on a frame
    // written over); frames of an earlier round may.
    bool endsWithACommit = false;
    // Every whole frame was looked at; false when the look ran out of its budget first (the
    // next look goes on from there).
    bool complete = true;
    Version version;

    // The log open at `fd`, a regular file. `budget` bounds the bytes of frames this look reads
    // (for a thread that must not wait on a log of gigabytes); without it the whole log is
    // looked at. Fails with std::system_error when a read of it fails.
    static LogCommits of(int fd, std::optional<int64_t> budget = std::nullopt);

    // The version of the log open at `fd` (none: no log) as `was` saw it, read from no more than
    // the headers and frame headers `was` names: `was` itself when none of them changed. Fails
    // with std::system_error when a read of it fails.
    static Version versionLike(int fd, const Version &was);

    // The look that a reader's own pass over the log takes, so that the log is read once:
    // SQLite's recovery is shown the log's size, reads its header, then each frame in turn up to
    // the first that does not hold or the last it was shown, and the pass goes through the
    // bytes it read as it reads them, by the same rules as `of` (and keeps what it found for
    // the next look at the file, as `of` does).
    class Pass {
    public:
        // Of the log open at `fd`, a regular file, which the pass reads no more of than the
        // header of the frame after the last one the reader read. Fails with std::system_error
        // when it cannot be looked at.
        explicit Pass(int fd);
        ~Pass();
        Pass(Pass &&) noexcept;
        Pass &operator=(Pass &&) noexcept;

        // The reader was shown the log `size` bytes long.
        void shown(int64_t size);
        // The reader read `size` bytes of the log at `offset`, as `bytes` (what it was given).
        // Fails with std::system_error when a read of the log fails.
        void read(const unsigned char *bytes, int64_t size, int64_t offset);
        // What the pass found once the reader went through every frame it was shown, up to the
        // first that does not hold; nothing before that, or when it read the log otherwise
        // than the pass follows (another order, another size). Fails with std::system_error
        // when a read of the log fails.
        std::optional<LogCommits> found();

    private:
        struct Followed;
        std::unique_ptr<Followed> followed_;
    };
};

} // namespace tandrel
