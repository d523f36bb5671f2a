#include "host/app/SingleInstance.h"

#include "core/support/ApplicationSupport.h"
#include "core/support/FileAccess.h"
#include "core/support/FileDescriptor.h"
#include "core/support/Log.h"
#include "core/support/ScratchFiles.h"
#include "platform/runtime/LockFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace tandrel {

namespace {

// The host answers from its event loop, which nothing holds up for long.
constexpr int answerTimeoutMilliseconds = 10000;

auto log() {
    return logger("com.ostrevale.tandrel.host", "app");
}

std::string loginName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_name != nullptr && found->pw_name[0] != '\0' &&
        std::string_view(found->pw_name).find('/') == std::string_view::npos) {
        return found->pw_name;
    }
    return std::to_string(::geteuid());
}

// The folder if it is the user's alone (made 0700 first when `make` and it is missing), with
// room in a socket address for the socket's path; why not otherwise.
std::optional<std::string> unusableFolder(const std::filesystem::path &folder, bool make) {
    if (make) {
        try {
            createFolders(folder, FileAccess::userOnly);
        } catch (const std::filesystem::filesystem_error &error) {
            return error.code().message();
        }
    }
    const FileDescriptor fd(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0) {
        return std::error_code(errno, std::generic_category()).message();
    }
    if (const std::optional<std::string> why = whyNotOursAlone(status)) {
        return why;
    }
    const std::string socket = (folder / SingleInstance::socketName).string();
    if (socket.size() + 1 > sizeof(sockaddr_un::sun_path)) {
        return "its path is too long for a socket";
    }
    return std::nullopt;
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), path_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::standardSocketPath(QString *problem) {
    struct Candidate {
        std::filesystem::path folder;
        bool make;
        const char *what;
    };
    std::vector<Candidate> candidates;
    if (const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"); runtime.startsWith('/')) {
        candidates.push_back({runtime.toStdString(), false, "XDG_RUNTIME_DIR"});
    }
    candidates.push_back({std::filesystem::path(QFile::encodeName(QDir::tempPath()).toStdString()) /
                              ("runtime-" + loginName()),
                          true, "the runtime folder"});
    try {
        const QByteArray cache = qgetenv("XDG_CACHE_HOME");
        const std::filesystem::path base = cache.startsWith('/')
                                               ? std::filesystem::path(cache.toStdString())
                                               : homeDirectory() / ".cache";
        if (!base.relative_path().empty()) {
            candidates.push_back(
                {base / "Ostrevale" / "runtime", true, "the cache's runtime folder"});
        }
    } catch (const std::exception &) {
        // No cache folder to fall back on.
    }
    QStringList refused;
    for (const Candidate &candidate : candidates) {
        if (const std::optional<std::string> why =
                unusableFolder(candidate.folder, candidate.make)) {
            refused << QStringLiteral("%1 \"%2\" is not used: %3")
                           .arg(QString::fromUtf8(candidate.what),
                                QFile::decodeName(QByteArray::fromStdString(candidate.folder)),
                                QString::fromStdString(*why));
            continue;
        }
        if (!refused.isEmpty()) {
            log()->warn("{}", refused.join(QStringLiteral("; ")).toStdString());
        }
        return QFile::decodeName(
            QByteArray::fromStdString(candidate.folder / std::string(socketName)));
    }
    if (problem != nullptr) {
        *problem = refused.join(QStringLiteral("; "));
    }
    return {};
}

std::optional<uid_t> SingleInstance::peerUser(qintptr socketDescriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (socketDescriptor < 0 ||
        ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &length) != 0 ||
        length != sizeof credentials) {
        return std::nullopt;
    }
    return credentials.uid;
}

SingleInstance::Claim SingleInstance::claim(const QByteArray &request) {
    if (path_.isEmpty()) {
        error_ = QStringLiteral("No folder of the user's own for the socket");
        return Claim::failed;
    }
    if (request.size() + 1 > maxRequestBytes) {
        error_ = QStringLiteral("The request is longer than %1 MiB").arg(maxRequestBytes >> 20);
        return Claim::failed;
    }
    // Held from here to the end of the process when it is taken: this process is the host.
    platform::LockFile lock = platform::LockFile::tryLock(
        QFile::encodeName(path_ + QStringLiteral(".lock")).toStdString(),
        std::chrono::milliseconds(0));
    if (lock.isLocked()) {
        lock_ = std::move(lock);
        return listen() ? Claim::listening : Claim::failed;
    }
    if (!lock.isHeldByAnother()) {
        error_ = QStringLiteral("Cannot take the lock beside %1: %2")
                     .arg(path_, QString::fromStdString(lock.problem()));
        return Claim::failed;
    }
    return handOver(request) ? Claim::handedOver : Claim::hostDidNotAnswer;
}

bool SingleInstance::handOver(const QByteArray &request) {
    // The host took the lock just before it listens: a start that comes in between tries
    // again, as it does when a host swamped with connections has none to spare.
    QLocalSocket socket;
    QElapsedTimer tried;
    tried.start();
    for (;;) {
        socket.connectToServer(path_);
        const qint64 left = handOverTimeout.count() - tried.elapsed();
        if (left > 0 && socket.waitForConnected(static_cast<int>(left))) {
            break;
        }
        socket.abort();
        if (tried.elapsed() >= handOverTimeout.count()) {
            error_ = QStringLiteral("The running host did not take the connection within %1 ms")
                         .arg(handOverTimeout.count());
            return false;
        }
        QThread::msleep(20);
    }
    // Whoever listens there must be this user: the request would tell another user's process
    // which libraries to open, and its answer would decide how this start ends.
    const std::optional<uid_t> peer = peerUser(socket.socketDescriptor());
    if (peer != ::geteuid()) {
        log()->warn("The process at {} is {}; nothing is handed over to it", path_.toStdString(),
                    peer ? "another user's (uid " + std::to_string(*peer) + ")"
                         : std::string("of a user that cannot be told"));
        socket.abort();
        error_ = QStringLiteral("Another user's process listens at %1").arg(path_);
        return false;
    }
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(static_cast<int>(handOverTimeout.count()))) {
        error_ = QStringLiteral("The running host did not take the request");
        return false;
    }
    // The request is with the host now, whatever follows.
    QByteArray received;
    QElapsedTimer waited;
    waited.start();
    while (!received.contains('\n') && received.size() <= maxAnswerBytes &&
           socket.state() == QLocalSocket::ConnectedState) {
        const qint64 left = answerTimeoutMilliseconds - waited.elapsed();
        if (left <= 0 || (!socket.waitForReadyRead(static_cast<int>(left)) &&
                          socket.error() == QLocalSocket::SocketTimeoutError)) {
            answerTimedOut_ = true;
            break;
        }
        received += socket.read(maxAnswerBytes + 1 - received.size());
    }
    if (received.size() <= maxAnswerBytes) {
        received += socket.read(maxAnswerBytes + 1 - received.size());
    }
    if (const qsizetype end = received.indexOf('\n'); end >= 0) {
        answer_ = received.left(end);
    }
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen() {
    // The lock is this process's: a socket file left there is a crashed host's, or (in a
    // folder that was open to others once) somebody else's. Only in a folder that is the
    // user's alone is it taken away; elsewhere it stays, and the listening fails.
    const std::filesystem::path socket = QFile::encodeName(path_).toStdString();
    const FileDescriptor folder(
        ::open(socket.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::error_code removal;
    if (folder.get() >= 0 &&
        !ScratchFiles::removeFromOwnFolder(folder.get(), socket.filename().string(), removal) &&
        removal != std::errc::operation_not_permitted) {
        error_ = QStringLiteral("Cannot take the place of %1: %2")
                     .arg(path_, QString::fromStdString(removal.message()));
        return false;
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        error_ = server_->errorString();
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

qsizetype SingleInstance::Held::bytes() const {
    return answered ? socket->bytesToWrite() : received.size();
}

SingleInstance::HeldList::iterator SingleInstance::find(QLocalSocket *socket) {
    return std::find_if(held_.begin(), held_.end(),
                        [&](const Held &held) { return held.socket == socket; });
}

void SingleInstance::accept() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        // Only this user's own starts are heard.
        if (const std::optional<uid_t> peer = peerUser(socket->socketDescriptor());
            peer != ::geteuid()) {
            log()->warn("Closed a connection from {}",
                        peer ? "another user (uid " + std::to_string(*peer) + ")"
                             : std::string("a user that cannot be told"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A start sends its request as it connects and reads its answer at once: the
        // connection held longest makes room.
        if (held_.size() >= maxConnections) {
            close(held_.begin(),
                  "more than " + std::to_string(maxConnections) + " connections were held at once");
        }
        // Qt holds no more than this of what has come and is not read yet.
        socket->setReadBufferSize(readChunkBytes);
        held_.push_back({socket, {}});
        // A connection that holds back its request's end, or leaves its answer unread, would
        // be kept for good.
        QTimer::singleShot(connectionTimeout_, socket, [this, socket] {
            if (const auto held = find(socket); held != held_.end()) {
                close(held, std::string(held->answered ? "its answer was not taken"
                                                       : "its request had not come whole") +
                                " within " + std::to_string(connectionTimeout_.count()) + " ms");
            }
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { deliver(socket); });
        // What came with the connection, and a sender that ended without a line break.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            deliver(socket);
            forget(socket);
            socket->deleteLater();
        });
        deliver(socket);
    }
}

void SingleInstance::deliver(QLocalSocket *socket) {
    const auto held = find(socket);
    if (held == held_.end() || held->answered || !socket->isOpen()) {
        return;
    }
    QByteArray &received = held->received;
    // Only what has just come is looked through for the line's end.
    const qsizetype from = received.size();
    received += socket->read(maxRequestBytes + 1 - received.size());
    const qsizetype end = received.indexOf('\n', from);
    if (end < 0) {
        if (received.size() > maxRequestBytes) {
            close(held, "its request grew past " + std::to_string(maxRequestBytes >> 20) + " MiB");
            return;
        }
        bound();
        return;
    }
    const QByteArray request = received.left(end);
    held->received = {};
    held->answered = true;
    // Written before the socket closes; lost, and no harm done, when the start that asked did
    // not wait for it. Until it is taken it counts as held.
    if (answerer_) {
        socket->write(answerer_(request) + '\n');
    }
    socket->disconnectFromServer();
    if (socket->state() == QLocalSocket::UnconnectedState) {
        // Written and closed at once.
        return;
    }
    bound();
}

void SingleInstance::bound() {
    qsizetype buffered = 0;
    for (const Held &held : held_) {
        buffered += held.bytes();
    }
    mostBuffered_ = std::max(mostBuffered_, buffered);
    // Together the connections hold no more than this: the one that holds most goes.
    while (buffered > maxBufferedBytes && !held_.empty()) {
        const auto most =
            std::max_element(held_.begin(), held_.end(),
                             [](const Held &a, const Held &b) { return a.bytes() < b.bytes(); });
        buffered -= most->bytes();
        close(most, "the connections held more than " + std::to_string(maxBufferedBytes >> 20) +
                        " MiB of requests and answers in all");
    }
}

void SingleInstance::close(HeldList::iterator held, const std::string &why) {
    QLocalSocket *socket = held->socket;
    // Said once a second at most: a flood of connections is not a flood of lines.
    static QElapsedTimer lastTold;
    if (!lastTold.isValid() || lastTold.hasExpired(1000)) {
        lastTold.start();
        log()->warn("Closed a connection: {}", why);
    }
    held_.erase(held);
    socket->abort();
}

void SingleInstance::forget(QLocalSocket *socket) {
    if (const auto held = find(socket); held != held_.end()) {
        held_.erase(held);
    }
}

} // namespace tandrel
