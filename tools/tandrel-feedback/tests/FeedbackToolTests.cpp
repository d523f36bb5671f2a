#include "host/feedback/FeedbackPayload.h"
#include "host/feedback/PersistentRetryQueue.h"
#include "host/feedback/RetryQueueFile.h"
#include "host/feedback/tests/LoopbackServer.h"

#include "core/tests/LogCapture.h"
#include "core/tests/ScopedEnvironmentVariable.h"
#include "core/tests/TemporaryFolder.h"
#include "testing/KilledAtEveryStep.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

namespace tandrel {
namespace {

using testing::LoopbackServer;
using testing::TemporaryFolder;

struct ToolRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

class FeedbackToolTest : public ::testing::Test {
protected:
    ToolRun run(const QString &server, const QStringList &arguments) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", QString::fromStdString(temp.path().string()));
        environment.insert("TANDREL_FEEDBACK_SERVER", server);
        tool.setProcessEnvironment(environment);
        tool.start(TANDREL_FEEDBACK_TOOL, arguments);
        EXPECT_TRUE(tool.waitForFinished(60000));
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                QString::fromUtf8(tool.readAllStandardOutput()),
                QString::fromUtf8(tool.readAllStandardError())};
    }

    std::vector<RetryQueueEntry<FeedbackPayload>> queued() const {
        std::ifstream in(queueFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return RetryQueueFile::decode<FeedbackPayload>(text.str()).entries;
    }

    TemporaryFolder temp;
    std::filesystem::path queueFile = temp.path() / "Tandrel" / "feedback_retry_queue.json";
};

TEST_F(FeedbackToolTest, SendsTheRecordAsTheFormDoesAndExitsZeroWhenDelivered) {
    LoopbackServer server;
    const QString png = QString::fromStdString((temp.path() / "shot.png").string());
    std::ofstream(png.toStdString(), std::ios::binary) << std::string("\x89PNG\0", 5);

    const ToolRun plain = run(server.server(), {"--email", " ada@example.com ", " Too slow "});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.output, "Thanks! Feedback received (ID: abc)\n");
    const ToolRun withScreenshot = run(server.server(), {"--screenshot", png, "Look"});
    EXPECT_EQ(withScreenshot.exitCode, 0);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const Json body = Json::parse(requests[0].body);
    EXPECT_EQ(body["text"], " Too slow ");
    EXPECT_EQ(body["submitter_email"], "ada@example.com");
    EXPECT_EQ(body["app_module"], "Embrik \u2013 Command Line");
    EXPECT_TRUE(body["diagnose"].get<std::string>().starts_with("=== Embrik Diagnose ===\n"));
    EXPECT_EQ(requests[1].parts.at("screenshot").content, std::string("\x89PNG\0", 5));
    EXPECT_TRUE(queued().empty());
}

// The tool never sends older records, so it promises nothing of its own: it says where the
// record is kept, and that the host sends it, or that this build or address cannot.
TEST_F(FeedbackToolTest, AnUndeliveredRecordWaitsInTheQueueAndTheToolExitsOne) {
    const QString file = QString::fromStdString(queueFile.string());
    // The tool's server comes from the environment; a host of a build without one of its own
    // sends nothing unless it is given one too.
    const QString nextStart =
        platform::ServerAddress(FeedbackService::buildServer()).isAllowed()
            ? QStringLiteral("when it next starts")
            : QStringLiteral("when it next starts with a feedback server configured");
    const struct {
        QString server;
        QString line;
    } cases[] = {
        {LoopbackServer::closedServer(), "No network right now \u2014 feedback is saved in " +
                                             file + "; Embrik Host sends it " + nextStart + ".\n"},
        {QString(), "Feedback cannot be sent from this build: no feedback server is configured. "
                    "It is kept in " +
                        file + ".\n"},
        {"http://ada:secret@127.0.0.1:9",
         "Feedback cannot be sent with this feedback server address: a user name or password is "
         "not allowed in it. It is kept in " +
             file + ".\n"},
    };
    std::size_t expected = 0;
    for (const auto &c : cases) {
        const ToolRun result = run(c.server, {"Hello"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, c.line);
        const auto entries = queued();
        ASSERT_EQ(entries.size(), ++expected);
        EXPECT_EQ(entries.back().operation.text, "Hello");
        // Only the host works the queue off.
        EXPECT_EQ(entries.back().attempts, 0);
    }
}

// What an older release's queue wrote into its lock for this very process: its ID, name and
// machine, as QLockFile writes them. The lock is let go, the words put back.
std::string lockNamingThisProcess(const std::filesystem::path &path) {
    const QString name = QString::fromStdString(path.string());
    QByteArray words;
    {
        QLockFile lock(name);
        EXPECT_TRUE(lock.tryLock(0));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        words = file.readAll();
    }
    return words.toStdString();
}

// The queue's file is kept only under its lock, and only a process that holds the lock keeps it
// from the tool: the host's queue does, and the tool says that its record was not kept, never
// writing its own list over the host's. A lock nobody holds is taken whatever it names (a
// living process of the same name as the one it names, this very test); one that is no regular
// file is refused at once, said why, and never waited on: a pipe there hung the tool.
TEST_F(FeedbackToolTest, KeepsTheRecordOnlyUnderTheQueuesLockAndSaysWhyNot) {
    const std::filesystem::path lock = queueFile.string() + ".lock";
    const std::string refused =
        "the retry queue's file cannot be locked: \"" + lock.string() + "\" is refused: ";
    const struct {
        const char *lock;
        std::function<void()> make;
        // Why the record is not saved; empty when it is.
        std::string notSaved;
    } rows[] = {
        {"held by the host's queue", {}, "the retry queue's file is held by another queue"},
        {"naming a living process of the same name, which does not hold it",
         [&] {
             const std::string words = lockNamingThisProcess(lock);
             std::ofstream(lock, std::ios::binary) << words;
         },
         ""},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
         refused + "it is no regular file"},
        {"a link", [&] { std::filesystem::create_symlink(temp.path() / "elsewhere", lock); },
         refused + "it is a link"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.lock);
        std::filesystem::remove_all(queueFile.parent_path());
        std::filesystem::create_directories(queueFile.parent_path());
        ::chmod(queueFile.parent_path().c_str(), 0700);
        std::optional<PersistentRetryQueue<FeedbackPayload>> host;
        if (row.make) {
            row.make();
        } else {
            host.emplace(queueFile, std::vector<double>{1}, 12);
        }
        const ToolRun result = run(LoopbackServer::closedServer(), {"Hello"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(std::filesystem::exists(queueFile), row.notSaved.empty());
        if (row.notSaved.empty()) {
            EXPECT_TRUE(result.output.contains(QStringLiteral("saved")))
                << result.output.toStdString();
            EXPECT_EQ(queued().size(), 1u);
        } else {
            EXPECT_FALSE(result.output.contains(QStringLiteral("saved")));
            EXPECT_TRUE(result.errors.contains(
                QString::fromStdString("the feedback was not saved (" + row.notSaved + ")")))
                << result.errors.toStdString();
        }
    }
}

TEST_F(FeedbackToolTest, RefusesBlankTextAndScreenshotsThatAreNoSmallRegularFile) {
    EXPECT_EQ(run(QString(), {" \n "}).exitCode, 2);
    EXPECT_EQ(run(QString(), {}).exitCode, 2);

    const std::filesystem::path pipe = temp.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Sparse: its size is refused before a byte is read.
    const std::filesystem::path huge = temp.path() / "huge.png";
    std::ofstream(huge).close();
    std::filesystem::resize_file(huge, RetryQueueFile::maxFileBytes / 2 + 1);
    const struct {
        QString path;
        const char *error;
    } screenshots[] = {
        {"/nonexistent/shot.png", "cannot read \"/nonexistent/shot.png\""},
        {QString::fromStdString(pipe.string()), "is no regular file"},
        {"/dev/zero", "\"/dev/zero\" is no regular file"},
        {QString::fromStdString(huge.string()), "is larger than 256 MiB"},
    };
    for (const auto &s : screenshots) {
        const ToolRun result = run(QString(), {"--screenshot", s.path, "Hi"});
        EXPECT_EQ(result.exitCode, 2) << s.error;
        EXPECT_TRUE(result.errors.contains(QString::fromUtf8(s.error)))
            << result.errors.toStdString();
    }
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "Tandrel"));
}

// The queue's save, killed at every write, rename, flush and removal of the tool's run (strace's
// fault injection): the file is always the old list or the new one, whole, and the next run
// leaves nothing of the killed one behind but the lock file, which nobody holds any more.
TEST_F(FeedbackToolTest, KilledAtAnyStepOfItsSaveTheQueueIsTheOldOrTheNewAndNothingStays) {
    if (const std::string why = testing::KilledAtEveryStep::unavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const QString server = LoopbackServer::closedServer();
    ASSERT_EQ(run(server, {"earlier"}).exitCode, 1);
    std::ifstream in(queueFile, std::ios::binary);
    const std::string old{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(queued().size(), 1u);
    const std::filesystem::path folder = queueFile.parent_path();
    const auto entries = [&] {
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    };

    const int kills = testing::KilledAtEveryStep::run(
        TANDREL_FEEDBACK_TOOL, {"killed"},
        {"XDG_DATA_HOME=" + temp.path().string(),
         "TANDREL_FEEDBACK_SERVER=" + server.toStdString()},
        [&] {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directory(folder);
            ::chmod(folder.c_str(), 0700);
            std::ofstream(queueFile, std::ios::binary) << old;
        },
        [&](const std::string &, int, const std::string &output) {
            std::ifstream left(queueFile, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(left),
                                    std::istreambuf_iterator<char>()};
            if (bytes != old) {
                const auto contents = RetryQueueFile::decode<FeedbackPayload>(bytes);
                EXPECT_TRUE(contents.isEntryList && contents.skipped == 0)
                    << "a part of a list:\n"
                    << bytes.substr(0, 200) << "\n"
                    << output;
                ASSERT_EQ(contents.entries.size(), 2u);
                EXPECT_EQ(contents.entries.back().operation.text, "killed");
            }
            // The lock of the killed run went with it (nobody holds it): the next run keeps
            // its record at once.
            const ToolRun next = run(server, {"next"});
            EXPECT_EQ(next.exitCode, 1);
            EXPECT_FALSE(next.errors.contains(QStringLiteral("not saved")))
                << next.errors.toStdString();
            EXPECT_EQ(entries(), (std::set<std::string>{"feedback_retry_queue.json",
                                                        "feedback_retry_queue.json.lock"}));
            const auto kept = queued();
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(kept.front().operation.text, "earlier");
            EXPECT_EQ(kept.back().operation.text, "next");
        });
    EXPECT_GE(kills, 6);
}

// A password shows nowhere, whatever the address holds: not in what the tool prints, nor in
// the host's warning at its start (its log). Each secret below is one the user typed into the
// address; none of it may come back.
TEST_F(FeedbackToolTest, NeverPrintsAPasswordWhateverTheAddressHolds) {
    const struct {
        const char *address;
        std::vector<const char *> secrets;
    } rows[] = {
        {"http://ada:pa/ss@127.0.0.1:8766", {"pa/ss", "ada"}},
        {"http://ada:pa?ss@127.0.0.1:8766", {"pa?ss", "ada"}},
        {"http://ada:pa#ss@127.0.0.1:8766", {"pa#ss", "ada"}},
        {"http://ada:p@ss@127.0.0.1:8766", {"p@ss", "ada"}},
        {"http:/user:s3cret@127.0.0.1:8766", {"s3cret", "user"}},
        {"https:token:s3cret@feedback.example", {"s3cret", "token"}},
        {"http://ada:pa/s\nss@127.0.0.1:8766", {"pa/s", "ss@", "ada"}},
        {"http://user:s3cret%40127.0.0.1:8766", {"s3cret", "user"}},
        {"http://user:s3cret%2540127.0.0.1:8766", {"s3cret", "user"}},
        {"http://user:s3cret\uFF20127.0.0.1:8766", {"s3cret", "user"}},
        {"https://token:s3cret\uFE6Bfeedback.example", {"s3cret", "token"}},
        // The "@" percent-encoded with the full-width percent sign (and digits), or with an
        // escape inside an escape.
        {"http://user:s3cret\uFF0540127.0.0.1:8766", {"s3cret", "user"}},
        {"http://user:s3cret\uFF05\uFF14\uFF10127.0.0.1:8766", {"s3cret", "user"}},
        {"http://user:s3cret%%340127.0.0.1:8766", {"s3cret", "user"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.address);
        const ToolRun tool = run(QString::fromUtf8(row.address), {"Hello"});
        EXPECT_EQ(tool.exitCode, 1);
        const testing::ScopedEnvironmentVariable server("TANDREL_FEEDBACK_SERVER", row.address);
        const testing::LogCapture log("com.ostrevale.tandrel.host", "feedback");
        EXPECT_FALSE(FeedbackService::drainAtStart());
        const QString said = tool.output + tool.errors + QString::fromStdString(log.text());
        EXPECT_TRUE(said.contains(QStringLiteral("refused")) ||
                    said.contains(QStringLiteral("not allowed")))
            << said.toStdString();
        for (const char *secret : row.secrets) {
            EXPECT_FALSE(said.contains(QString::fromUtf8(secret))) << secret << " in\n"
                                                                   << said.toStdString();
        }
    }
}

} // namespace
} // namespace tandrel
