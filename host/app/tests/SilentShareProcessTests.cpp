// The host and tandrel-serve as a user runs them, with a library on a share that stops
// answering beside a local one: while the share is silent a second start of the host is
// answered within a second, and a SIGTERM ends tandrel-serve and embrik-host within a second,
// however many of their readings wait on the share. Skipped, saying why, where FUSE cannot be
// mounted.

#include "host/app/SingleInstance.h"
#include "host/app/tests/HostProcess.h"

#include "core/tests/LibraryFixture.h"
#include "host/query/tests/QueryFixture.h"
#include "testing/SilentShare.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long the process takes to end after SIGTERM, in milliseconds; -1 when it did not within
// 30 s.
qint64 terminate(QProcess &process) {
    QElapsedTimer took;
    took.start();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(30'000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return took.elapsed();
}

TEST(SilentShareProcesses, AStartIsAnsweredAndAQuitEndsWhileAShareIsSilent) {
    testing::ScratchFolder folder;
    const fs::path remote = sample::SampleLibraryWriter::write(
        testing::describedLibrary("Remote", {{"Far", 2}}), folder / "share");
    testing::SilentShare share(TANDREL_SILENT_FS, folder / "share", folder / "mounted", 5ms);
    if (!share.refusal().empty()) {
        GTEST_SKIP() << share.refusal();
    }
    const fs::path onShare = folder / "mounted" / remote.filename();
    const fs::path local = sample::SampleLibraryWriter::write(
        testing::describedLibrary("Local", {{"Near", 3}}), folder / "local");

    QTemporaryDir home;
    const QProcessEnvironment environment = testing::hostEnvironment(home);
    QProcess serve;
    serve.setProcessEnvironment(environment);
    serve.setProcessChannelMode(QProcess::MergedChannels);
    serve.start(QStringLiteral(TANDREL_SERVE),
                {QStringLiteral("--timeline"), QStringLiteral("Near"),
                 QString::fromStdString(onShare.string()), QString::fromStdString(local.string())});
    QByteArray served;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            served += serve.readAll();
            return served.contains("snapshot: 'Near'");
        },
        120'000))
        << served.toStdString();

    QProcess host;
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(QStringLiteral(EMBRIK_HOST_PATH),
               {QStringLiteral("--add-library"), QString::fromStdString(onShare.string()),
                QStringLiteral("--add-library"), QString::fromStdString(local.string())});
    const QString socket = home.filePath(QStringLiteral("XDG_RUNTIME_DIR/") +
                                         QString::fromUtf8(SingleInstance::socketName));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket); }, 30'000));
    // Both have read the share's library, and look at it once a second.
    QTest::qWait(3000);

    share.silence();
    // Long enough for their looks at the share, and a reading, to wait on it.
    QTest::qWait(3000);
    QProcess second;
    second.setProcessEnvironment(environment);
    QElapsedTimer answered;
    answered.start();
    second.start(QStringLiteral(EMBRIK_HOST_PATH), {});
    ASSERT_TRUE(second.waitForFinished(30'000));
    const qint64 answeredAfter = answered.elapsed();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    const qint64 serveQuit = terminate(serve);
    const qint64 hostQuit = terminate(host);
    GTEST_LOG_(INFO) << "a second start was answered after " << answeredAfter
                     << " ms; SIGTERM ended tandrel-serve after " << serveQuit
                     << " ms and embrik-host after " << hostQuit << " ms";
    EXPECT_LT(answeredAfter, 1000);
    EXPECT_GE(serveQuit, 0);
    EXPECT_LT(serveQuit, 1000);
    EXPECT_GE(hostQuit, 0);
    EXPECT_LT(hostQuit, 1000);
}

} // namespace
} // namespace tandrel
