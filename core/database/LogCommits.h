#pragma once

#include <cstdint>
#include <optional>

namespace tandrel {

// What SQLite's recovery of a write-ahead log takes of it: the frames of the log's current round
// whose salts and running checksums hold, up to the last one that ends a commit. SQLite reads
// every frame of a log to find that out, at every connection that opens it; here it is worked
// out from the same bytes by the same rules, once per log, and kept by the log file's identity
// (its device and inode): a later look at the same file reads nothing when the file is as it
// was, and only the frames appended since when it grew.
struct LogCommits {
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

    // The log open at `fd`, a regular file. `budget` bounds the bytes this look reads (for a
    // thread that must not wait on a log of gigabytes); without it the whole log is looked at.
    static LogCommits of(int fd, std::optional<int64_t> budget = std::nullopt);
};

} // namespace tandrel
