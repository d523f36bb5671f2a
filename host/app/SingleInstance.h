#pragma once

#include "platform/runtime/LockFile.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <list>
#include <optional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace tandrel {

// One host per user: the host is the process that holds the lock beside the socket, a flock
// taken by its first start and held for its whole life: its quit lets go of it, and of the
// socket, before the process ends (platform::Quit), since a process whose thread waits on a
// share that does not answer may linger; the kernel lets go of it with a process that ends
// any other way. A later start finds the lock held and hands its request to the
// running host, waits for its answer and ends; when the host does not take the connection in
// time, the start says so and ends: it never becomes a host of its own (a busy host is no gone
// host). Only a start that takes the lock listens, removing a socket left by a host that died.
//
// Another user of the machine is never talked to: the socket lives in a folder that is the
// user's alone (never a shared one), and each side checks the other's user on the connection
// (SO_PEERCRED) before it hands over or reads anything. What the user's own processes may leave
// with the host is bounded too, answers included: a connection is held from its accept until
// it closes, at most connectionTimeout, in which its request (one line of at most
// maxRequestBytes) must come whole and its answer be taken; a longer request, or one that has
// not come by then, or an answer not taken by then, closes it. At most maxConnections are held
// at once (a new one closes the one held longest), and together they hold at most
// maxBufferedBytes of requests not yet whole and answers not yet taken (past it, the one
// holding most is closed), so that a host swamped with connections holds at most
// maxBufferedBytes + readChunkBytes of them, and still answers a start that sends its request
// as it connects.
//
// On the socket: the start sends its request as one line; the host answers with one line and
// closes. A host that answers nothing and closes (as hosts before answers did) leaves the
// start without an answer; a start that does not wait for one (as starts before answers did)
// is no trouble to the host either.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The host's answer to a later start's request, made on its thread.
    using Answerer = std::function<QByteArray(const QByteArray &request)>;

    static constexpr const char *socketName = "com.ostrevale.tandrel.host";
    // Beyond the most libraries a request may name (HostRequest::maxLibraries paths of the
    // longest a path can be); a request line that grows past it is no request, and its
    // connection is closed.
    static constexpr qsizetype maxRequestBytes = qsizetype{1} << 20;
    // An answer names each library refused, with why: a start reads no more of one than this.
    static constexpr qsizetype maxAnswerBytes = qsizetype{8} << 20;
    static constexpr std::size_t maxConnections = 16;
    static constexpr qsizetype maxBufferedBytes = qsizetype{4} << 20;
    // What Qt reads ahead for one connection.
    static constexpr qsizetype readChunkBytes = qsizetype{64} << 10;
    // A start sends its request as soon as it is connected and reads the answer as it comes;
    // the longest exchange takes milliseconds.
    static constexpr std::chrono::milliseconds connectionTimeout{10'000};
    // How long a start tries to connect to the host that holds the lock.
    static constexpr std::chrono::milliseconds handOverTimeout{2'000};

    enum class Claim {
        // This process is the host: it listens for later starts.
        listening,
        // A running host took the request: this process should end.
        handedOver,
        // A host runs (it holds the lock), and did not take the connection in time: this
        // process should say so and end.
        hostDidNotAnswer,
        // Neither: the lock or the socket could not be had (this process may still run on
        // its own).
        failed,
    };

    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // "com.ostrevale.tandrel.host" in the user's runtime folder: $XDG_RUNTIME_DIR when it is
    // set and the user's alone; else a folder of our own made 0700, "runtime-<user>" in the
    // temporary folder, or, when another user holds that, "Ostrevale/runtime" in the user's
    // cache folder. Empty when none can be had (said in `problem`): the host then runs
    // without the socket rather than in a folder others share.
    static QString standardSocketPath(QString *problem = nullptr);
    // The user of the process at the other end of a connected local socket; nothing when it
    // cannot be told.
    static std::optional<uid_t> peerUser(qintptr socketDescriptor);

    // Hands `request` to a running host, or else becomes the host.
    Claim claim(const QByteArray &request);
    // While listening: whether this process holds the lock, as the host does for its life.
    bool holdsLock() const { return lock_.isLocked(); }
    QString errorString() const { return error_; }
    // After a hand-over: the running host's answer line, absent when it closed without one.
    const std::optional<QByteArray> &answer() const { return answer_; }
    // After a hand-over: the running host kept the connection open past the wait without
    // answering.
    bool answerTimedOut() const { return answerTimedOut_; }

    // While listening: answers each later start's request, once it has arrived whole. Without
    // one, requests are answered with nothing.
    void setAnswerer(Answerer answerer) { answerer_ = std::move(answerer); }
    // Another time than connectionTimeout (tests shorten it).
    void setConnectionTimeout(std::chrono::milliseconds timeout) { connectionTimeout_ = timeout; }
    // While listening: the most bytes of requests and answers held at once so far.
    qsizetype mostBufferedBytes() const { return mostBuffered_; }
    // While listening: the connections held now.
    std::size_t heldConnections() const { return held_.size(); }

private:
    // A connection from its accept until it closes.
    struct Held {
        QLocalSocket *socket;
        // The request as it has come so far, until it is whole.
        QByteArray received;
        bool answered = false;
        // What it holds of the host's memory: its request so far, or its answer not taken.
        qsizetype bytes() const;
    };
    using HeldList = std::list<Held>;

    bool handOver(const QByteArray &request);
    bool listen();
    void accept();
    void deliver(QLocalSocket *socket);
    HeldList::iterator find(QLocalSocket *socket);
    // Keeps what the held connections hold within maxBufferedBytes.
    void bound();
    // Closes a held connection, saying why.
    void close(HeldList::iterator held, const std::string &why);
    void forget(QLocalSocket *socket);

    QString path_;
    QString error_;
    platform::LockFile lock_;
    QLocalServer *server_ = nullptr;
    Answerer answerer_;
    std::chrono::milliseconds connectionTimeout_ = connectionTimeout;
    std::optional<QByteArray> answer_;
    bool answerTimedOut_ = false;
    // Oldest first.
    HeldList held_;
    qsizetype mostBuffered_ = 0;
};

} // namespace tandrel
