// tandrel-feedback while the host runs: the host holds the retry queue's file from its first
// feedback of the run, and from its start when a feedback server is configured; until then the
// tool keeps its record in the file for the host to send.
#include "host/app/tests/HostProcess.h"
#include "host/feedback/FeedbackPayload.h"
#include "host/feedback/RetryQueueFile.h"
#include "host/feedback/tests/LoopbackServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tandrel {
namespace {

TEST(FeedbackToolBesideTheHost, SavesItsRecordUnlessTheHostHoldsTheQueue) {
    const struct {
        bool hostHasServer;
        int status;
        const char *says;
        size_t kept;
    } cases[] = {
        {false, 1, "saved", 1},
        {true, 1, "not saved", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hostHasServer ? "the host has a server" : "the host has none");
        QTemporaryDir home;
        QProcessEnvironment environment = testing::hostEnvironment(home);
        const std::filesystem::path queue =
            home.filePath(QStringLiteral("XDG_DATA_HOME/Tandrel/feedback_retry_queue.json"))
                .toStdString();
        const QString socket = home.filePath(QStringLiteral("XDG_RUNTIME_DIR")) +
                               QStringLiteral("/com.ostrevale.tandrel.host");
        environment.insert(QStringLiteral("TANDREL_FEEDBACK_SERVER"),
                           c.hostHasServer ? testing::LoopbackServer::closedServer() : QString());
        QProcess host;
        host.setProcessEnvironment(environment);
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(QStringLiteral(EMBRIK_HOST_PATH), {});
        ASSERT_TRUE(host.waitForStarted());
        // Up: its socket listens, and (with a server) its queue holds the file's lock.
        const bool up = QTest::qWaitFor(
            [&] {
                return QFile::exists(socket) &&
                       (!c.hostHasServer || std::filesystem::exists(queue.string() + ".lock"));
            },
            60'000);

        QProcess tool;
        environment.insert(QStringLiteral("TANDREL_FEEDBACK_SERVER"),
                           testing::LoopbackServer::closedServer());
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(TANDREL_FEEDBACK), {QStringLiteral("Hello")});
        EXPECT_TRUE(tool.waitForFinished(60'000));
        const QString said =
            QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        host.terminate();
        ASSERT_TRUE(host.waitForFinished(30'000));
        ASSERT_TRUE(up) << host.readAll().toStdString();

        EXPECT_EQ(tool.exitCode(), c.status) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
        std::ifstream in(queue, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        size_t kept = 0;
        for (const auto &entry : RetryQueueFile::decode<FeedbackPayload>(text.str()).entries) {
            kept += entry.operation.text == "Hello" ? 1 : 0;
        }
        EXPECT_EQ(kept, c.kept);
    }
}

} // namespace
} // namespace tandrel
