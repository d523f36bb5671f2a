#pragma once

// The files a command line names for a program to write (a picture, a frame, a key): refused at
// once, before any work, where no file can be written whole; written whole or not at all.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel::tools {

// Why the output file `path` cannot be written, for one line: something that is no regular
// file stands there (a folder, a named pipe, a device, or a link to one: "\"out.png\" is no
// regular file"), a link there leads to nothing ("\"out.png\" is a link to \"gone.png\", which
// is missing") or leads through a link another user made ("... is refused: it leads through a
// link another user made (user ID 65534)"), the name ends in "/" ("... names a folder"), or its
// folder is missing ("no folder \"shots\" for \"shots/out.png\""); nothing when it can. A link to a
// regular file is written through: the file it leads to is replaced, the link stays. Nothing is
// opened, so nothing is waited on.
std::optional<std::string> outputFileRefusal(const std::filesystem::path &path);

// Writes `bytes` as the whole of the file at `path` (0644, owner-writable only), replacing what
// is there whole (AtomicFileWriter): a write that fails, on a full disk say, leaves the file as
// it was, or missing, and nothing else behind. Fails with std::runtime_error saying why, for one
// line: the refusal above, or "cannot write \"out.png\": No space left on device".
void writeOutputFile(const std::filesystem::path &path, std::string_view bytes);

} // namespace tandrel::tools
