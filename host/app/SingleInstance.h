#pragma once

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

// One host per user: the first start listens on a local socket in the user's runtime folder;
// a later start hands its request to the running one, waits for its answer and ends. A lock
// file beside the socket keeps two starts from both taking the first place.
//
// Another user of the machine is never talked to: the socket lives in a folder that is the
// user's alone (never a shared one), and each side checks the other's user on the connection
// (SO_PEERCRED) before it hands over or reads anything. What the user's own processes may ask
// is bounded too: a request is one line of at most maxRequestBytes, come whole within
// requestTimeout of the connection; a longer one, or one that has not come by then, closes the
// connection. At most maxConnections wait for their requests at once (a new one closes the one
// that has waited longest), and together they hold at most maxBufferedBytes of requests not
// yet whole (past it, the one holding most is closed), so that a host swamped with requests
// holds at most maxBufferedBytes + readChunkBytes of them, and still answers a start that sends
// its request as it connects.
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
    // A start sends its request as soon as it is connected; the longest one takes milliseconds.
    static constexpr std::chrono::milliseconds requestTimeout{10'000};

    enum class Claim {
        // This process is the host: it listens for later starts.
        listening,
        // A running host took the request: this process should end.
        handedOver,
        // Neither: the socket could not be made (this process may still run on its own).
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
    QString errorString() const { return error_; }
    // After a hand-over: the running host's answer line, absent when it closed without one.
    const std::optional<QByteArray> &answer() const { return answer_; }
    // After a hand-over: the running host kept the connection open past the wait without
    // answering.
    bool answerTimedOut() const { return answerTimedOut_; }

    // While listening: answers each later start's request, once it has arrived whole. Without
    // one, requests are answered with nothing.
    void setAnswerer(Answerer answerer) { answerer_ = std::move(answerer); }
    // Another time for a request to come whole than requestTimeout (tests shorten it).
    void setRequestTimeout(std::chrono::milliseconds timeout) { requestTimeout_ = timeout; }
    // While listening: the most bytes of requests not yet whole held at once so far.
    qsizetype mostBufferedBytes() const { return mostBuffered_; }

private:
    // A connection whose request has not come whole yet.
    struct Waiting {
        QLocalSocket *socket;
        QByteArray received;
    };

    bool handOver(const QByteArray &request);
    bool listen();
    void accept();
    void deliver(QLocalSocket *socket);
    // Closes a waiting connection unanswered, saying why.
    void close(std::list<Waiting>::iterator waiting, const std::string &why);
    void forget(QLocalSocket *socket);

    QString path_;
    QString error_;
    QLocalServer *server_ = nullptr;
    Answerer answerer_;
    std::chrono::milliseconds requestTimeout_ = requestTimeout;
    std::optional<QByteArray> answer_;
    bool answerTimedOut_ = false;
    // Oldest first.
    std::list<Waiting> waiting_;
    qsizetype buffered_ = 0;
    qsizetype mostBuffered_ = 0;
};

} // namespace tandrel
