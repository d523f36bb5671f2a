#include "host/views/layout/PresetFileWriter.h"

#include "core/support/AtomicFileWriter.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tandrel {

std::optional<QString> PresetFileWriter::write(const std::filesystem::path &file,
                                               const QByteArray &data, const WriteStep &step) {
    // Through a link, the file it leads to is replaced and the link stays, as everywhere in the
    // suite. QSaveFile follows links of its own, every one: where linkedFile stops at a link
    // (another user's, or one of a loop) nothing is written, and a link that leads to nothing
    // makes nothing where it points.
    const std::filesystem::path target = AtomicFileWriter::linkedFile(file);
    struct stat status {};
    if (::lstat(target.c_str(), &status) == 0) {
        if (S_ISLNK(status.st_mode)) {
            return status.st_uid != ::geteuid() && status.st_uid != 0
                       ? QStringLiteral("the link is another user's")
                       : QStringLiteral("the link leads round in a loop");
        }
    } else if (errno == ENOENT && target != file) {
        return QStringLiteral("the link leads to no file");
    }
    QSaveFile out(QFile::decodeName(QByteArray::fromStdString(target.string())));
    if (!out.open(QIODevice::WriteOnly)) {
        return out.errorString();
    }
    // A preset file is a document to hand to others, so they may read it, but the temporary
    // file takes the umask's mode (0666 under umask 000) or the old file's: nobody but its
    // owner may write what the host reads back as a preset.
    if (!out.setPermissions(out.permissions() &
                            ~(QFileDevice::WriteGroup | QFileDevice::WriteOther))) {
        const QString reason = out.errorString();
        out.cancelWriting();
        return reason;
    }
    const bool written = step ? step(out, data) : out.write(data) == data.size();
    if (!written) {
        const QString reason = out.errorString();
        out.cancelWriting();
        return reason;
    }
    if (!out.commit()) {
        return out.errorString();
    }
    return std::nullopt;
}

} // namespace tandrel
