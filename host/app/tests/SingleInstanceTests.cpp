// The one-host socket against another user of the machine and against requests without end.
// The other user is "nobody", acted as through runuser (the tests run as root in CI); without
// root those rows skip, saying why.
#include "host/app/HostRequest.h"
#include "host/app/SingleInstance.h"
#include "host/app/tests/HostProcess.h"

#include "core/tests/LibraryFixture.h"
#include "platform/runtime/LockFile.h"
#include "testing/OtherUser.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::OtherUser;
using testing::quotedWord;

std::string contents(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program of the other user's, running while it lives.
class OtherUsersProgram {
public:
    OtherUsersProgram(const fs::path &peer, const std::string &arguments) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("/usr/sbin/runuser"),
                       {QStringLiteral("-u"), QString::fromUtf8(OtherUser::name),
                        QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                        QString::fromStdString("umask 000; exec " + quotedWord(peer.string()) +
                                               " " + arguments)});
    }
    // runuser passes a termination on to the program; killed, it would leave the program
    // running as the other user.
    ~OtherUsersProgram() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Waits for the line it says once it is ready.
    bool said(const QByteArray &line) {
        while (!output_.contains(line) && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(100);
            output_ += process_.readAll();
        }
        output_ += process_.readAll();
        return output_.contains(line);
    }
    // Everything it said, once it has ended by itself (the event loop runs meanwhile).
    QByteArray finished() {
        (void)QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, 30000);
        return output_ + process_.readAll();
    }

private:
    QProcess process_;
    QByteArray output_;
};

class SingleInstanceAgainstAnotherUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = OtherUser::unavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        shared = OtherUser::sharedFolder(scratch.path());
        // Where the other user can run it from.
        fs::copy_file(TANDREL_SOCKET_PEER, shared / "socket-peer");
        ::chmod((shared / "socket-peer").c_str(), 0755);
        fs::create_directory(home);
        ::chmod(home.c_str(), 0700);
        fs::create_directory(library);
    }

    // A start of the host without XDG_RUNTIME_DIR (as under su, ssh or cron), the shared
    // folder as its temporary folder.
    QProcessEnvironment start(const std::optional<fs::path> &runtime = std::nullopt) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        const auto set = [&](const char *name, const fs::path &value) {
            environment.insert(QString::fromUtf8(name), QString::fromStdString(value.string()));
        };
        set("HOME", home);
        set("TMPDIR", shared);
        set("XDG_DATA_HOME", home / "data");
        set("XDG_CONFIG_HOME", home / "config");
        set("XDG_CACHE_HOME", home / "cache");
        if (runtime) {
            set("XDG_RUNTIME_DIR", *runtime);
        }
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TANDREL_UPDATE_SERVER"), QString());
        return environment;
    }

    testing::ScratchFolder scratch;
    fs::path shared;
    fs::path home = scratch / "home";
    fs::path library = scratch / "Show.fcpbundle";
};

// Whoever listens where a start looks for the host, the start hands nothing over to another
// user's process: it becomes the host itself, in a folder of its own.
TEST_F(SingleInstanceAgainstAnotherUser, AStartHandsNothingToAnotherUsersProcess) {
    const fs::path record = shared / "heard";
    const fs::path peer = shared / "socket-peer";
    const fs::path cacheSocket =
        home / "cache" / "Ostrevale" / "runtime" / SingleInstance::socketName;
    const struct {
        const char *attack;
        std::vector<fs::path> listens; // where he listens
        std::optional<fs::path> runtime;
    } rows[] = {
        {"XDG_RUNTIME_DIR unset: he made runtime-root first and listens in it and in the shared "
         "folder",
         {shared / "runtime-root" / SingleInstance::socketName,
          shared / SingleInstance::socketName},
         std::nullopt},
        {"XDG_RUNTIME_DIR names a folder of his",
         {shared / "his-runtime" / SingleInstance::socketName, shared / SingleInstance::socketName},
         shared / "his-runtime"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.attack);
        fs::remove_all(home / "cache");
        fs::remove(record);
        std::vector<std::unique_ptr<OtherUsersProgram>> listeners;
        for (const fs::path &at : row.listens) {
            ASSERT_EQ(OtherUser::shell("mkdir -p " + quotedWord(at.parent_path().string())).status,
                      0);
            listeners.push_back(std::make_unique<OtherUsersProgram>(
                peer, "listen " + quotedWord(at.string()) + " " + quotedWord(record.string())));
            ASSERT_TRUE(listeners.back()->said("listening"));
        }
        QProcess host;
        host.setProcessEnvironment(start(row.runtime));
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(QStringLiteral(EMBRIK_HOST_PATH),
                   {QStringLiteral("--add-library"), QString::fromStdString(library.string())});
        ASSERT_TRUE(host.waitForStarted());
        // It is the host now, listening in its own folder.
        QByteArray said;
        while (!fs::exists(cacheSocket) && host.state() == QProcess::Running) {
            host.waitForReadyRead(100);
            said += host.readAll();
        }
        EXPECT_TRUE(fs::exists(cacheSocket)) << said.toStdString();
        EXPECT_EQ(host.state(), QProcess::Running) << said.toStdString();
        EXPECT_EQ(contents(record), "");
        struct stat folder {};
        ASSERT_EQ(::stat(cacheSocket.parent_path().c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 07777, 0700u);
        host.terminate();
        host.waitForFinished(30'000);
    }
}

// A socket of another user's in the user's own folder (left from when it was open to others):
// the start hands nothing to it and listens there itself.
TEST_F(SingleInstanceAgainstAnotherUser, AnotherUsersListenerInTheUsersFolderIsNotTheHost) {
    const fs::path folder = scratch / "runtime";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    const fs::path socket = folder / SingleInstance::socketName;
    const fs::path record = shared / "heard";
    OtherUsersProgram his(shared / "socket-peer", "listen " + quotedWord(socket.string()) + " " +
                                                      quotedWord(record.string()));
    ASSERT_TRUE(his.said("listening"));
    ::chmod(folder.c_str(), 0700);

    SingleInstance start(QString::fromStdString(socket.string()));
    EXPECT_EQ(start.claim(HostRequest{{library}}.encode()), SingleInstance::Claim::listening)
        << start.errorString().toStdString();
    EXPECT_EQ(contents(record), "");
}

// The host hears nobody but its own user: another user's connection is closed unread.
TEST_F(SingleInstanceAgainstAnotherUser, TheHostClosesAnotherUsersConnectionUnread) {
    const fs::path socket = shared / "host-socket";
    SingleInstance host(QString::fromStdString(socket.string()));
    ASSERT_EQ(host.claim("{}"), SingleInstance::Claim::listening);
    int heard = 0;
    host.setAnswerer([&](const QByteArray &) {
        ++heard;
        return QByteArray("{}");
    });
    // Reachable for him, as it would be in a folder that is not the user's alone.
    ::chmod(socket.c_str(), 0777);
    OtherUsersProgram his(shared / "socket-peer",
                          "connect " + quotedWord(socket.string()) + " " +
                              quotedWord(HostRequest{{library}}.encode().toStdString()));
    const QByteArray output = his.finished();
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(output.contains("answer: []")) << output.toStdString();
}

// A request is one line of at most maxRequestBytes: one that grows past it, with or without its
// line break, closes the connection unanswered, and the host holds no more of it than that;
// one within it is answered. A start refuses to send a longer one, and stops reading an answer
// that grows past it.
TEST(SingleInstanceRequests, ARequestPastTheLimitClosesTheConnection) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("socket"));
    SingleInstance host(path);
    ASSERT_EQ(host.claim("{}"), SingleInstance::Claim::listening);
    QByteArrayList answered;
    host.setAnswerer([&](const QByteArray &request) {
        answered << request.left(16);
        return QByteArray("{}");
    });
    const qsizetype limit = SingleInstance::maxRequestBytes;
    const struct {
        const char *request;
        QByteArray bytes;
        bool answered;
    } rows[] = {
        {"the longest request a start sends, one line",
         HostRequest{std::vector<fs::path>(HostRequest::maxLibraries,
                                           "/" + std::string(4000, 'a') + ".fcpbundle")}
                 .encode() +
             '\n',
         true},
        {"just within the limit", QByteArray(limit - 1, 'b') + '\n', true},
        {"past the limit, no line break", QByteArray(limit + (1 << 20), 'c'), false},
        {"past the limit, then a line break", QByteArray(limit + 1, 'd') + '\n', false},
        {"64 MiB without a line break", QByteArray(qsizetype{64} << 20, 'e'), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.request);
        answered.clear();
        QLocalSocket start;
        start.connectToServer(path);
        ASSERT_TRUE(start.waitForConnected(5000));
        QByteArray answer;
        qint64 sent = 0;
        QObject::connect(&start, &QLocalSocket::readyRead, [&] { answer += start.readAll(); });
        QObject::connect(&start, &QLocalSocket::bytesWritten, [&](qint64 n) { sent += n; });
        start.write(row.bytes);
        EXPECT_TRUE(QTest::qWaitFor([&] { return start.state() == QLocalSocket::UnconnectedState; },
                                    60'000));
        EXPECT_EQ(!answered.isEmpty(), row.answered);
        EXPECT_EQ(answer, row.answered ? QByteArray("{}\n") : QByteArray());
        // The host stopped reading at the limit: most of a request far beyond it never left.
        if (row.bytes.size() > 2 * limit) {
            EXPECT_LT(sent, 2 * limit) << "the host read all of it";
        }
    }

    SingleInstance tooLong(folder.filePath(QStringLiteral("other")));
    EXPECT_EQ(tooLong.claim(QByteArray(limit, 'x')), SingleInstance::Claim::failed);
    EXPECT_EQ(tooLong.errorString(), "The request is longer than 1 MiB");
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("other"))));
}

// A request comes whole within the time a start takes to send it: a connection that sends
// nothing, or trickles a line without its end, is closed unanswered at that time, and the host
// goes on answering others.
TEST(SingleInstanceRequests, ARequestThatHasNotComeWholeInTimeClosesTheConnection) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("socket"));
    SingleInstance host(path);
    ASSERT_EQ(host.claim("{}"), SingleInstance::Claim::listening);
    host.setConnectionTimeout(std::chrono::milliseconds(300));
    int answered = 0;
    host.setAnswerer([&](const QByteArray &) {
        ++answered;
        return QByteArray("{}");
    });
    const struct {
        const char *what;
        // Sent every 50 ms until the connection closes.
        QByteArray trickle;
    } rows[] = {
        {"nothing", QByteArray()},
        {"a byte at a time, never a line break", QByteArray("x")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QLocalSocket start;
        start.connectToServer(path);
        ASSERT_TRUE(start.waitForConnected(5000));
        QTimer trickle;
        QObject::connect(&trickle, &QTimer::timeout, [&] {
            if (!row.trickle.isEmpty() && start.state() == QLocalSocket::ConnectedState) {
                start.write(row.trickle);
            }
        });
        trickle.start(50);
        EXPECT_TRUE(QTest::qWaitFor([&] { return start.state() == QLocalSocket::UnconnectedState; },
                                    10'000));
        EXPECT_EQ(start.readAll(), QByteArray());
    }
    EXPECT_EQ(answered, 0);

    // A start that sends its line at once is still answered.
    QLocalSocket start;
    start.connectToServer(path);
    ASSERT_TRUE(start.waitForConnected(5000));
    start.write("{}\n");
    QByteArray answer;
    QObject::connect(&start, &QLocalSocket::readyRead, [&] { answer += start.readAll(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.contains('\n'); }, 10'000));
    EXPECT_EQ(answer, "{}\n");
    EXPECT_EQ(answered, 1);
}

// What the user's own processes may ask is bounded in count as well as in size: a hundred
// connections at once, each sending 8 MiB but a byte without a line break, leave the host
// holding at most maxBufferedBytes of them (and what Qt reads ahead for one), and a start that
// comes amid them is answered as ever.
TEST(SingleInstanceRequests, AHundredConnectionsOfEightMiBLeaveTheHostBoundedAndAnswering) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("socket"));
    SingleInstance host(path);
    ASSERT_EQ(host.claim("{}"), SingleInstance::Claim::listening);
    QByteArrayList answered;
    host.setAnswerer([&](const QByteArray &request) {
        answered << request;
        return QByteArray("{}");
    });
    QProcess swarm;
    swarm.setProcessChannelMode(QProcess::MergedChannels);
    swarm.start(QStringLiteral(TANDREL_SOCKET_PEER),
                {QStringLiteral("swarm"), path, QStringLiteral("100"),
                 QString::number((qint64{8} << 20) - 1)});
    QByteArray swarmSaid;
    const auto swarmSays = [&](const QByteArray &line) {
        return QTest::qWaitFor(
                   [&] {
                       swarmSaid += swarm.readAll();
                       return swarmSaid.contains(line) || swarm.state() == QProcess::NotRunning;
                   },
                   60'000) &&
               swarmSaid.contains(line);
    };
    ASSERT_TRUE(swarmSays("connected")) << swarmSaid.toStdString();

    // A start amid them.
    QProcess start;
    start.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer took;
    took.start();
    start.start(QStringLiteral(TANDREL_SOCKET_PEER),
                {QStringLiteral("connect"), path, QStringLiteral(R"({"addLibraries":[]})")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return start.state() == QProcess::NotRunning; }, 60'000));
    GTEST_LOG_(INFO) << "the start amid the swarm was answered after " << took.elapsed() << " ms";
    EXPECT_EQ(start.readAll(), "answer: [{}\n]\n");
    EXPECT_EQ(answered, QByteArrayList{R"({"addLibraries":[]})"});

    EXPECT_TRUE(swarmSays("done: 100 closed")) << swarmSaid.toStdString();
    GTEST_LOG_(INFO) << "the host held at most " << host.mostBufferedBytes()
                     << " bytes of requests at once";
    EXPECT_GT(host.mostBufferedBytes(), 0);
    EXPECT_LE(host.mostBufferedBytes(),
              SingleInstance::maxBufferedBytes + SingleInstance::readChunkBytes);
    swarm.kill();
    swarm.waitForFinished();
}

// A raw connection to the socket at `path` that the host's loop has not taken yet; -1 once the
// system's queue of connections is full.
int queuedConnection(const QString &path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(),
                std::min<size_t>(bytes.size(), sizeof address.sun_path - 1));
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The host holds its lock for its whole life. A start that comes while the host is too busy to
// take its connection (its loop held up, its queue of connections full) says that the host did
// not answer, and never takes the host's place: the socket stays the host's, which answers the
// next start once its loop runs again.
TEST(SingleInstanceRequests, ABusyHostIsNeverTakenForGone) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("socket"));
    SingleInstance host(path);
    ASSERT_EQ(host.claim("{}"), SingleInstance::Claim::listening);
    EXPECT_TRUE(host.holdsLock());
    int answered = 0;
    host.setAnswerer([&](const QByteArray &) {
        ++answered;
        return QByteArray("{}");
    });
    std::vector<int> queued;
    for (int fd; queued.size() < 4096 && (fd = queuedConnection(path)) >= 0;) {
        queued.push_back(fd);
    }
    ASSERT_LT(queued.size(), 4096u) << "the system queued every connection";

    SingleInstance start(path);
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(start.claim(R"({"addLibraries":[]})"), SingleInstance::Claim::hostDidNotAnswer);
    EXPECT_LT(took.elapsed(), 2 * SingleInstance::handOverTimeout.count());
    EXPECT_FALSE(start.holdsLock());

    for (const int fd : queued) {
        ::close(fd);
    }
    QProcess next;
    next.setProcessChannelMode(QProcess::MergedChannels);
    next.start(QStringLiteral(TANDREL_SOCKET_PEER),
               {QStringLiteral("connect"), path, QStringLiteral(R"({"addLibraries":[]})")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return next.state() == QProcess::NotRunning; }, 60'000));
    EXPECT_EQ(next.readAll(), "answer: [{}\n]\n");
    EXPECT_EQ(answered, 1);
}

// What a peer leaves with the host is bounded, answers included: connections that send a whole
// request and never read their answer (almost 2 MiB each) hold at most maxBufferedBytes of
// answers together (the one holding most goes first), and none is held past the connection's
// time: the host closes each, and keeps no answer of it.
TEST(SingleInstanceRequests, AnswersLeftUnreadAreBoundedInBytesAndTime) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("socket"));
    SingleInstance host(path);
    ASSERT_EQ(host.claim("{}"), SingleInstance::Claim::listening);
    host.setConnectionTimeout(std::chrono::milliseconds(500));
    const QByteArray answer((qsizetype{19} << 20) / 10, 'a');
    host.setAnswerer([&](const QByteArray &) { return answer; });
    std::vector<int> peers;
    for (int i = 0; i < 40; ++i) {
        const int fd = queuedConnection(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "{}\n", 3), 3);
        peers.push_back(fd);
        QTest::qWait(5);
    }
    QTest::qWait(200);
    EXPECT_LE(host.mostBufferedBytes(), SingleInstance::maxBufferedBytes + answer.size())
        << "the host held the answers nobody read";
    const auto closedByHost = [&] {
        return std::all_of(peers.begin(), peers.end(), [](int fd) {
            pollfd one{fd, POLLRDHUP, 0};
            return ::poll(&one, 1, 0) > 0 && (one.revents & (POLLHUP | POLLRDHUP));
        });
    };
    EXPECT_TRUE(QTest::qWaitFor(closedByHost, 10'000)) << "a connection was held past its time";
    EXPECT_EQ(host.heldConnections(), 0u);
    for (const int fd : peers) {
        ::close(fd);
    }
}

// A burst of connections from a process of the user (thousands a second, some held open
// without a byte) while a start comes every 2 s: each start hands over or says that the host
// did not answer, and ends; none becomes a host beside the first, which answers a start once
// the burst is over, its memory back within 20 MB of where it was.
TEST(SingleInstanceRequests, ABurstOfConnectionsMakesNoSecondHostAndLeavesNoMemoryBehind) {
    QTemporaryDir home;
    const QProcessEnvironment environment = testing::hostEnvironment(home);
    const QString socket = home.filePath(QStringLiteral("XDG_RUNTIME_DIR/") +
                                         QString::fromUtf8(SingleInstance::socketName));
    QProcess host;
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(QStringLiteral(EMBRIK_HOST_PATH), {});
    ASSERT_TRUE(host.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket); }, 30'000));
    const auto residentKiB = [pid = host.processId()] {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmRSS:")) {
                return std::stol(line.substr(6));
            }
        }
        return -1L;
    };
    QTest::qWait(2000);
    const long before = residentKiB();

    QProcess burst;
    burst.setProcessChannelMode(QProcess::MergedChannels);
    burst.start(QStringLiteral(TANDREL_SOCKET_PEER),
                {QStringLiteral("burst"), socket, QStringLiteral("10"), QStringLiteral("3000"),
                 QStringLiteral("50")});
    ASSERT_TRUE(burst.waitForStarted());
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(2000);
        starts.push_back(std::make_unique<QProcess>());
        starts.back()->setProcessEnvironment(environment);
        starts.back()->start(QStringLiteral(EMBRIK_HOST_PATH), {});
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return burst.state() == QProcess::NotRunning; }, 60'000));
    const QByteArray burstSaid = burst.readAll();
    GTEST_LOG_(INFO) << "burst: " << burstSaid.trimmed().toStdString();
    for (const auto &start : starts) {
        ASSERT_TRUE(start->state() == QProcess::NotRunning || start->waitForFinished(30'000))
            << "a start became a host of its own: " << start->errorString().toStdString() << " "
            << start->readAll().toStdString();
        EXPECT_EQ(start->exitStatus(), QProcess::NormalExit);
        EXPECT_TRUE(start->exitCode() == 0 || start->exitCode() == 1)
            << start->readAllStandardError().toStdString();
    }
    EXPECT_EQ(host.state(), QProcess::Running);

    QProcess after;
    after.setProcessEnvironment(environment);
    after.start(QStringLiteral(EMBRIK_HOST_PATH), {});
    ASSERT_TRUE(after.waitForFinished(30'000));
    EXPECT_EQ(after.exitCode(), 0) << after.readAllStandardError().toStdString();
    QTest::qWait(3000);
    const long afterBurst = residentKiB();
    GTEST_LOG_(INFO) << "the host held " << before / 1024 << " MiB before the burst and "
                     << afterBurst / 1024 << " MiB after it";
    EXPECT_LE(afterBurst, before + 20 * 1024);
    host.terminate();
    EXPECT_TRUE(host.waitForFinished(30'000));
}

TEST(SingleInstanceRequests, AStartStopsReadingAnAnswerThatHasNoEnd) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("socket")).toStdString();
    QProcess flood;
    flood.setProcessChannelMode(QProcess::MergedChannels);
    flood.start(QStringLiteral(TANDREL_SOCKET_PEER),
                {QStringLiteral("flood"), QString::fromStdString(path)});
    ASSERT_TRUE(flood.waitForReadyRead(10'000));
    // As a host does, the flood holds the lock.
    const platform::LockFile held =
        platform::LockFile::tryLock(path + ".lock", std::chrono::milliseconds(0));
    ASSERT_TRUE(held.isLocked());
    SingleInstance start(QString::fromStdString(path));
    EXPECT_EQ(start.claim("{}"), SingleInstance::Claim::handedOver);
    EXPECT_EQ(start.answer(), std::nullopt);
    flood.kill();
    flood.waitForFinished();
}

} // namespace
} // namespace tandrel
