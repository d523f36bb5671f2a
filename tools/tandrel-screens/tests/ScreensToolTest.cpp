#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun screens(const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral(TANDREL_SCREENS_PATH), arguments);
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

TEST(CorvaneScreensTool, WritesEveryListedScreen) {
    const ToolRun list = screens({QStringLiteral("--list")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QStringList names = list.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_TRUE(names.contains(QStringLiteral("kit-chips-styles")));

    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("screens"));
    const ToolRun run = screens({QStringLiteral("--out"), out, QStringLiteral("--home"),
                                 folder.filePath(QStringLiteral("home")), QStringLiteral("--jobs"),
                                 QStringLiteral("2")});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QImage image(QDir(out).filePath(name + QStringLiteral(".png")));
        EXPECT_FALSE(image.isNull());
        // Each screen ran with private folders of its own.
        EXPECT_TRUE(
            QDir(folder.filePath(QStringLiteral("home/") + name + QStringLiteral("/config")))
                .exists());
    }
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), names.size());
}

// Pixels of `image` within `area` that `matches` picks.
int countPixels(const QImage &image, const QRect &area,
                const std::function<bool(const QColor &)> &matches) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += matches(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return count;
}

bool green(const QColor &pixel) {
    return pixel.green() > 150 && pixel.red() < 120 && pixel.blue() < 150;
}

bool red(const QColor &pixel) {
    return pixel.red() > 180 && pixel.green() < 110 && pixel.blue() < 110;
}

// A screen is drawn in the state its libraries come to, also where that state comes from a
// worker after the screen is built: a bookmark that leads nowhere, looked at where libraries
// are read, gives the row its red triangle and its tooltip; a served library whose drive goes
// away is no longer served.
TEST(CorvaneScreensTool, DrawsTheStateWorkersHandBack) {
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("screens"));
    const ToolRun run = screens({QStringLiteral("--out"), out, QStringLiteral("--home"),
                                 folder.filePath(QStringLiteral("home")),
                                 QStringLiteral("host-tooltip-library-missing"),
                                 QStringLiteral("host-main-window-drive-gone")});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();

    const QImage tooltip(QDir(out).filePath(QStringLiteral("host-tooltip-library-missing.png")));
    ASSERT_FALSE(tooltip.isNull());
    // The row's top band holds its red triangle; below it, the tooltip's panel.
    EXPECT_GT(countPixels(tooltip, {0, 0, tooltip.width(), 40}, red), 10);
    const QColor background = tooltip.pixelColor(2, tooltip.height() - 2);
    EXPECT_GT(countPixels(tooltip, {0, 45, tooltip.width(), 50},
                          [&background](const QColor &pixel) { return pixel != background; }),
              tooltip.width() * 50 / 4);

    const QImage window(QDir(out).filePath(QStringLiteral("host-main-window-drive-gone.png")));
    ASSERT_FALSE(window.isNull());
    // The library's row at the sidebar's top, and the status bar's dot at the window's foot.
    const QRect row(0, 50, 300, 40);
    const QRect dot(0, window.height() - 30, 40, 30);
    EXPECT_GT(countPixels(window, row, red), 10);
    EXPECT_EQ(countPixels(window, row, green), 0);
    EXPECT_EQ(countPixels(window, dot, green), 0);
}

TEST(CorvaneScreensTool, RefusesUnknownScreensAndMissingOptions) {
    QTemporaryDir folder;
    EXPECT_EQ(screens({QStringLiteral("--out"), folder.path(), QStringLiteral("no-such-screen")})
                  .exitCode,
              2);
    EXPECT_EQ(screens({QStringLiteral("kit-type-ramp")}).exitCode, 2);
    EXPECT_EQ(screens({QStringLiteral("--out"), folder.path(), QStringLiteral("--library"),
                       folder.filePath(QStringLiteral("missing.fcpbundle"))})
                  .exitCode,
              2);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}
