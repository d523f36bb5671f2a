// tandrel-screens: writes one PNG per registered screen (a view in one state, at its size),
// drawn offscreen, for people to look at. Each screen is drawn by a child process of this
// same program (--render), so that every screen starts from a fresh process with its own
// private XDG folders.
#include "tools/tandrel-screens/ScreenRegistry.h"

#include "core/support/FileAccess.h"
#include "core/support/UnicodeText.h"
#include "designkit/CorvaneScrollIndicators.h"
#include "designkit/CorvaneTooltip.h"
#include "designkit/Fonts.h"
#include "designkit/Palette.h"
#include "host/query/WatchedLibrary.h"
#include "host/views/common/ElidedLabel.h"
#include "host/views/preview/ChipTexts.h"
#include "samples/SampleLibraryWriter.h"
#include "support/OutputFile.h"
#include "support/StandardOutput.h"
#include "support/ToolCommandLine.h"
#include "support/WindowSystem.h"
#include "tools/tandrel-screens/ScreenState.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

using tandrel::screens::Screen;
using tandrel::screens::ScreenContext;
using tandrel::screens::ScreenRegistry;

namespace {

constexpr const char *help =
    "usage: tandrel-screens --out DIR [--library LIB] [--home DIR] [--jobs N] [--hostile] "
    "[NAME...]\n"
    "       tandrel-screens --list\n"
    "       tandrel-screens --help | --version\n"
    "Writes DIR/NAME.png for every registered screen, or for the NAMEs given, each drawn\n"
    "offscreen by a process of its own: no display is needed.\n"
    "  --library LIB  the sample library bundle the screens may read\n"
    "  --hostile      also draws each screen from the sample library named by an attacker\n"
    "                 (every name from the table of hostile texts) as DIR/NAME-hostile.png,\n"
    "                 fails a screen that draws a control raw or a name on two lines, and\n"
    "                 prints the main thread's work for each (its CPU time, the least of three\n"
    "                 drawings; the library is read on a worker) against its ordinary one\n"
    "  --home DIR     where each screen's private XDG folders go (DIR/NAME/...), emptied\n"
    "                 before the screen is drawn (a link there goes, never what it leads to);\n"
    "                 a temporary folder when not given. A DIR that another user owns or may\n"
    "                 write, or that lies in such a folder, is refused\n"
    "  --jobs N       screens drawn side by side (default: TANDREL_JOBS, else one per core)\n"
    "  --list         prints the names of the registered screens\n"
    "An option's value follows it as the next word or after \"=\" (--jobs=4).\n"
    "Exit status: 0 every screen written, 1 a screen failed or DIR cannot be made, 2 a wrong\n"
    "command line: an unknown NAME, a LIB that is no library folder, a --home DIR refused.\n";

struct Options {
    QString out;
    QString library;
    QString home;
    int jobs = 0;
    bool list = false;
    bool hostile = false;
    QString render; // the one screen a child process draws
    QStringList names;
    // --help or --version: nothing else is read.
    tandrel::tools::Asked asked = tandrel::tools::Asked::work;
};

// The options of the command line; fails with ArgumentError.
Options parse(const std::vector<std::string> &words) {
    using namespace tandrel::tools;
    // --render NAME is how the tool starts the child that draws one screen.
    static const Option taken[] = {{"--out", "DIR"},    {"--library", "LIB"}, {"--home", "DIR"},
                                   {"--jobs", "N"},     {"--list"},           {"--hostile"},
                                   {"--render", "NAME"}};
    const GivenArguments given = parseArguments(words, taken);
    const auto text = [&](const char *name) {
        return QString::fromLocal8Bit(given.value(name).value_or("").c_str());
    };
    Options options;
    options.asked = given.asked;
    if (options.asked != Asked::work) {
        return options;
    }
    options.out = text("--out");
    options.library = text("--library");
    options.home = text("--home");
    options.render = text("--render");
    options.list = given.has("--list");
    options.hostile = given.has("--hostile");
    if (const auto jobs = given.value("--jobs")) {
        bool ok = false;
        options.jobs = QString::fromStdString(*jobs).toInt(&ok);
        if (!ok || options.jobs < 1) {
            throw ArgumentError("--jobs takes a number above 0, not " + quotedWord(*jobs));
        }
    }
    for (const std::string &name : given.operands) {
        options.names << QString::fromLocal8Bit(name.c_str());
    }
    if (!options.list && options.out.isEmpty()) {
        throw ArgumentError("needs --out DIR");
    }
    return options;
}

// The private folders of a screen, the user's alone whatever the umask (the runtime folder
// holds sockets).
void setPrivateFolders(const QString &home) {
    const QDir root(home);
    const std::pair<const char *, const char *> folders[] = {
        {"XDG_DATA_HOME", "data"},   {"XDG_CONFIG_HOME", "config"},  {"XDG_CACHE_HOME", "cache"},
        {"XDG_STATE_HOME", "state"}, {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto &[variable, folder] : folders) {
        const QString path = root.absoluteFilePath(QLatin1String(folder));
        tandrel::createFolders(QFile::encodeName(path).toStdString(),
                               tandrel::FileAccess::userOnly);
        setenv(variable, QFile::encodeName(path).constData(), 1);
    }
}

// The folder `path` made anew and empty, the user's alone: what a run left there goes first,
// removed without following a link (a link there goes, never what it leads to). Call only in a
// folder no other user may write (homeRefusal). Fails with std::filesystem::filesystem_error.
void makeAnew(const QString &path) {
    const std::filesystem::path folder = QFile::encodeName(path).toStdString();
    std::filesystem::remove_all(folder);
    tandrel::createFolders(folder, tandrel::FileAccess::userOnly);
}

// Why DIR of --home will not do: each screen's folders there are emptied before it is drawn,
// so a folder another user owns or may write (a shared temporary folder's, say), where he could
// put a link in a screen's place, is refused before anything is made or removed.
std::optional<std::string> homeRefusal(const QString &home) {
    if (const std::optional<std::string> why =
            tandrel::othersMayWrite(QFile::encodeName(home).toStdString())) {
        return "--home " + tandrel::tools::quotedWord(home.toStdString()) + " is refused: " + *why;
    }
    return std::nullopt;
}

// How a child says how much work its main thread did to build, show and draw its screen.
constexpr const char *drawnInTag = "drawn in ms:";

// The calling thread's CPU time so far, in milliseconds: the measure of a screen's work. The
// views work on the main thread, the library is read on the reading worker, and a thread's
// time is not stretched by the screens drawn beside it.
double threadWorkMs() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

// Every scroll view shown that would scroll with the desktop's bar and its arrow buttons
// rather than the kit's indicators, named by its class and object names up to its window.
QStringList desktopScrollBars() {
    QStringList found;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        QList<QAbstractScrollArea *> areas = window->findChildren<QAbstractScrollArea *>();
        if (auto *itself = qobject_cast<QAbstractScrollArea *>(window)) {
            areas.push_back(itself);
        }
        for (const QAbstractScrollArea *area : areas) {
            const bool scrolls = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
                                 area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            if (!area->isVisible() || !scrolls || corvane::hasCorvaneScrollIndicators(area)) {
                continue;
            }
            QStringList path;
            for (const QWidget *at = area; at != nullptr; at = at->parentWidget()) {
                path.prepend(QString::fromLatin1(at->metaObject()->className()) +
                             (at->objectName().isEmpty() ? QString() : u'#' + at->objectName()));
            }
            found << path.join(u'/');
        }
    }
    return found;
}

// What every shown widget hands Qt to draw that a hostile name would break: a control drawn
// raw (line breaks of the system's own texts aside), or a name's second line on a line of
// its own. A screen drawn from the hostile library fails with them.
QStringList hostileTextProblems() {
    QStringList problems;
    const auto check = [&](const QObject *where, const QString &text) {
        QString oneLine = text;
        oneLine.remove(QChar(u'\n'));
        const std::string shown = oneLine.toStdString();
        const QString named = QString::fromLatin1(where->metaObject()->className());
        if (tandrel::withStrayControlsShown(shown) != shown) {
            problems << named + QStringLiteral(" draws a control raw: ") +
                            QString::fromStdString(tandrel::shownLine(shown, 80));
        }
        if (text.contains(QStringLiteral("\nServing '")) ||
            text.contains(QStringLiteral("\nPASS"))) {
            problems << named + QStringLiteral(" shows a name on two lines: ") +
                            QString::fromStdString(tandrel::shownLine(shown, 80));
        }
    };
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        QList<QWidget *> widgets = window->findChildren<QWidget *>();
        widgets.prepend(window);
        for (const QWidget *widget : widgets) {
            check(widget, widget->windowTitle());
            check(widget, widget->toolTip());
            check(widget, widget->accessibleName());
            if (const auto *label = qobject_cast<const QLabel *>(widget)) {
                check(widget, label->text());
            } else if (const auto *elided = qobject_cast<const tandrel::ElidedLabel *>(widget)) {
                check(widget, elided->shownText());
            } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
                check(widget, button->text());
            } else if (const auto *field = qobject_cast<const QLineEdit *>(widget)) {
                check(widget, field->text());
            } else if (const auto *popUp = qobject_cast<const QComboBox *>(widget)) {
                for (int i = 0; i < popUp->count(); ++i) {
                    check(widget, popUp->itemText(i));
                }
            }
            for (const QAction *action : widget->actions()) {
                check(widget, action->text());
            }
        }
        for (const auto *tooltip : window->findChildren<corvane::CorvaneTooltipModifier *>()) {
            check(tooltip, tooltip->text());
        }
    }
    return problems;
}

// The picture of a screen in the folder `out`.
QString pictureOf(const QString &out, const QString &name, bool hostile) {
    return QDir(out).absoluteFilePath(name + (hostile ? QStringLiteral("-hostile") : QString()) +
                                      QStringLiteral(".png"));
}

// Child process: builds one screen, shows it offscreen and writes what it draws. A screen
// that shows a scroll view with the desktop's scroll bar fails: every view scrolls with the
// kit's look.
int render(int argc, char **argv, const Options &options) {
    const Screen *screen = ScreenRegistry::shared().find(options.render);
    if (screen == nullptr) {
        std::fprintf(stderr, "no screen named %s\n", qPrintable(options.render));
        return 2;
    }
    std::optional<QTemporaryDir> temporary;
    QString home = options.home;
    if (home.isEmpty()) {
        home = temporary.emplace().path();
    }
    setPrivateFolders(home);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tandrel::tools::quietOffscreenPlatformNotes();
    corvane::installFonts();
    QApplication application(argc, argv);
    corvane::installPalette(application);

    const ScreenContext context{options.library, QDir(home).absolutePath(), options.hostile};
    // The tool's own work, before the screen's: the hostile table and what became of the
    // sample's names, and what the screen prepares.
    tandrel::screens::hostileNaming(context);
    if (screen->prepare) {
        screen->prepare(context);
    }
    const double started = threadWorkMs();
    std::unique_ptr<QWidget> widget;
    try {
        widget = screen->build(context);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    if (!widget) {
        std::fprintf(stderr, "the builder made no widget\n");
        return 1;
    }
    // A menu is as wide as its lines make it, where a screen's size is only what it needs in
    // the ordinary case.
    const bool growsToContent = qobject_cast<QMenu *>(widget.get()) != nullptr ||
                                widget->property(tandrel::screens::growsToContentProperty).toBool();
    widget->resize(growsToContent ? screen->size.expandedTo(widget->sizeHint()) : screen->size);
    widget->show();
    // Layouts, and work the builder posted for the shown window, settle in a few rounds; a
    // reading the builder asked for and did not wait for ends first, to be taken in them, and
    // so do the position preview's texts.
    for (int round = 0; round < 4; ++round) {
        tandrel::screens::waitForReadings();
        tandrel::ChipTexts::sharedWorker()->waitUntilIdle();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    if (const QStringList bars = desktopScrollBars(); !bars.isEmpty()) {
        std::fprintf(stderr, "scrolls with the desktop's scroll bar, not the kit's: %s\n",
                     qPrintable(bars.join(QStringLiteral(", "))));
        return 1;
    }
    if (widget->size() != screen->size && !growsToContent) {
        std::fprintf(stderr, "warning: drawn at %dx%d, not %dx%d: its content needs more room\n",
                     widget->width(), widget->height(), screen->size.width(),
                     screen->size.height());
    }
    if (options.hostile) {
        if (const QStringList problems = hostileTextProblems(); !problems.isEmpty()) {
            for (const QString &problem : problems) {
                std::fprintf(stderr, "%s\n", qPrintable(problem));
            }
            return 1;
        }
    }
    const QImage image = widget->grab().toImage();
    std::fprintf(stderr, "%s %.1f\n", drawnInTag, threadWorkMs() - started);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        std::fprintf(stderr, "cannot make the PNG of %s\n", qPrintable(screen->name));
        return 1;
    }
    try {
        tandrel::tools::writeOutputFile(
            QFile::encodeName(pictureOf(options.out, screen->name, options.hostile)).toStdString(),
            std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

int defaultJobs() {
    bool ok = false;
    const int jobs = qEnvironmentVariableIntValue("TANDREL_JOBS", &ok);
    return ok && jobs > 0 ? jobs : std::max(1, QThread::idealThreadCount());
}

// One drawing of a screen: from the sample, or from the hostile library. With --hostile each
// is drawn in a few rounds and the least work is told, a thread's time varying with what the
// machine does beside it; the first round's picture is the one kept.
struct Drawing {
    const Screen *screen;
    bool hostile;
    int round = 0;
};
constexpr int timingRounds = 3;

// Parent process: draws every selected screen in a child of its own, a few at a time (and,
// with --hostile, each again from the hostile library, then says how long each took).
int renderAll(int argc, char **argv, const Options &options) {
    QCoreApplication application(argc, argv);
    std::vector<const Screen *> selected;
    if (options.names.isEmpty()) {
        selected = ScreenRegistry::shared().screens();
    }
    for (const QString &name : options.names) {
        const Screen *screen = ScreenRegistry::shared().find(name);
        if (screen == nullptr) {
            std::fprintf(stderr, "tandrel-screens: no screen named %s (--list shows them)\n",
                         qPrintable(name));
            return 2;
        }
        selected.push_back(screen);
    }
    if (!options.home.isEmpty()) {
        if (const std::optional<std::string> refusal = homeRefusal(options.home)) {
            std::fprintf(stderr, "tandrel-screens: %s\n", refusal->c_str());
            return 2;
        }
    }
    if (!options.library.isEmpty()) {
        // As the host takes it: "Show.fcpbundle/" (what completion gives) names the library.
        std::error_code error;
        const std::filesystem::path library = tandrel::WatchedLibrary::folderOf(
            std::filesystem::absolute(QFile::encodeName(options.library).toStdString(), error)
                .lexically_normal());
        if (!QFileInfo(options.library).isDir()) {
            std::fprintf(stderr, "tandrel-screens: no library folder at %s\n",
                         qPrintable(options.library));
            return 2;
        }
        if (error || !tandrel::WatchedLibrary::isLibraryFolder(library)) {
            std::fprintf(stderr,
                         "tandrel-screens: %s is no library (a folder whose name ends in "
                         "\".fcpbundle\")\n",
                         qPrintable(options.library));
            return 2;
        }
    }
    const QString out = QDir(options.out).absolutePath();
    try {
        tandrel::createFolders(QFile::encodeName(out).toStdString(), tandrel::FileAccess::standard);
    } catch (const std::filesystem::filesystem_error &error) {
        std::fprintf(stderr, "tandrel-screens: cannot make %s: %s\n", qPrintable(out),
                     error.code().message().c_str());
        return 1;
    }
    // A picture's name taken by what is no file (a pipe, a folder) is said before any drawing.
    for (const Screen *screen : selected) {
        for (const bool hostile : {false, true}) {
            if (hostile && !options.hostile) {
                continue;
            }
            if (const auto refusal = tandrel::tools::outputFileRefusal(
                    QFile::encodeName(pictureOf(out, screen->name, hostile)).toStdString())) {
                std::fprintf(stderr, "tandrel-screens: %s\n", refusal->c_str());
                return 1;
            }
        }
    }
    QTemporaryDir temporary;
    const QString homeRoot =
        QDir(options.home.isEmpty() ? temporary.path() : options.home).absolutePath();
    const QString library =
        options.library.isEmpty() ? QString() : QFileInfo(options.library).absoluteFilePath();
    const QString hostileFolder =
        QDir(homeRoot).absoluteFilePath(QStringLiteral("hostile-library"));
    const QString laterRounds = QDir(homeRoot).absoluteFilePath(QStringLiteral("later-rounds"));
    try {
        tandrel::createFolders(QFile::encodeName(homeRoot).toStdString(),
                               tandrel::FileAccess::userOnly);
        if (options.hostile) {
            makeAnew(hostileFolder);
        }
        tandrel::createFolders(QFile::encodeName(laterRounds).toStdString(),
                               tandrel::FileAccess::userOnly);
    } catch (const std::filesystem::filesystem_error &error) {
        std::fprintf(stderr, "tandrel-screens: %s\n", error.what());
        return 1;
    }
    QString hostileLibrary;
    if (options.hostile) {
        const QString &folder = hostileFolder;
        hostileLibrary = QFile::decodeName(QByteArray::fromStdString(
            tandrel::sample::SampleLibraryWriter::write(
                tandrel::sample::hostileSampleLibrary(tandrel::screens::hostileTextsTable()),
                QFile::encodeName(folder).toStdString())
                .string()));
    }
    std::vector<Drawing> drawings;
    for (int round = 0; round < (options.hostile ? timingRounds : 1); ++round) {
        for (const Screen *screen : selected) {
            drawings.push_back({screen, false, round});
            if (options.hostile) {
                drawings.push_back({screen, true, round});
            }
        }
    }
    const int jobs = options.jobs > 0 ? options.jobs : defaultJobs();

    std::map<std::pair<QString, bool>, double> times;
    size_t next = 0;
    int running = 0;
    int failures = 0;
    QEventLoop loop;
    std::function<void()> startMore = [&] {
        while (running < jobs && next < drawings.size()) {
            const Drawing drawing = drawings[next++];
            const QString name =
                drawing.screen->name + (drawing.hostile ? QStringLiteral("-hostile") : QString());
            QDir home(QDir(homeRoot).absoluteFilePath(
                drawing.round == 0 ? name : name + QStringLiteral("-round-%1").arg(drawing.round)));
            try {
                makeAnew(home.path());
            } catch (const std::filesystem::filesystem_error &error) {
                std::fprintf(stderr, "tandrel-screens: FAILED %s.png: %s\n", qPrintable(name),
                             error.what());
                ++failures;
                continue;
            }
            QStringList arguments{
                QStringLiteral("--render"), drawing.screen->name,
                QStringLiteral("--out"),    drawing.round == 0 ? out : laterRounds,
                QStringLiteral("--home"),   home.path()};
            const QString given = drawing.hostile ? hostileLibrary : library;
            if (!given.isEmpty()) {
                arguments << QStringLiteral("--library") << given;
            }
            if (drawing.hostile) {
                arguments << QStringLiteral("--hostile");
            }
            auto *child = new QProcess(&application);
            QObject::connect(
                child, &QProcess::finished, &application,
                [&, child, drawing, name](int code, QProcess::ExitStatus status) {
                    const QString said =
                        QString::fromLocal8Bit(child->readAllStandardError()).trimmed();
                    const bool ok = status == QProcess::NormalExit && code == 0;
                    QStringList lines;
                    for (const QString &line : said.split(u'\n', Qt::SkipEmptyParts)) {
                        if (line.startsWith(QLatin1String(drawnInTag))) {
                            const double work =
                                line.mid(qsizetype(std::strlen(drawnInTag))).trimmed().toDouble();
                            const auto [told, first] =
                                times.try_emplace({drawing.screen->name, drawing.hostile}, work);
                            told->second = std::min(told->second, work);
                        } else {
                            lines << line;
                        }
                    }
                    if (ok && drawing.round == 0) {
                        tandrel::tools::printFormatted("wrote  %s.png\n", qPrintable(name));
                        for (const QString &line : lines) {
                            tandrel::tools::printFormatted("    %s\n", qPrintable(line));
                        }
                    } else if (!ok) {
                        // A failure goes where failures go, why first.
                        std::fprintf(stderr, "tandrel-screens: FAILED %s.png%s%s\n",
                                     qPrintable(name), lines.isEmpty() ? "" : ": ",
                                     lines.isEmpty() ? "" : qPrintable(lines.front()));
                        for (qsizetype i = 1; i < lines.size(); ++i) {
                            std::fprintf(stderr, "    %s\n", qPrintable(lines[i]));
                        }
                    }
                    failures += ok ? 0 : 1;
                    child->deleteLater();
                    --running;
                    startMore();
                    if (running == 0) {
                        loop.quit();
                    }
                });
            child->start(QCoreApplication::applicationFilePath(), arguments);
            if (!child->waitForStarted()) {
                std::fprintf(stderr, "tandrel-screens: FAILED %s.png: %s\n", qPrintable(name),
                             qPrintable(child->errorString()));
                ++failures;
                delete child;
                continue;
            }
            ++running;
        }
    };
    startMore();
    if (running > 0) {
        loop.exec();
    }
    if (options.hostile) {
        // Each screen's work from the hostile library against its own ordinary one.
        tandrel::tools::printFormatted("\n%-56s %9s %9s %6s\n", "screen", "ordinary", "hostile",
                                       "ratio");
        double worst = 0;
        QString worstName;
        int slower = 0;
        for (const Screen *screen : selected) {
            const auto ordinary = times.find({screen->name, false});
            const auto hostile = times.find({screen->name, true});
            if (ordinary == times.end() || hostile == times.end()) {
                continue;
            }
            const double ratio = hostile->second / std::max(0.1, ordinary->second);
            if (ratio > worst) {
                worst = ratio;
                worstName = screen->name;
            }
            slower += ratio > 2 ? 1 : 0;
            tandrel::tools::printFormatted("%-56s %6.1f ms %6.1f ms %6.2f%s\n",
                                           qPrintable(screen->name), ordinary->second,
                                           hostile->second, ratio, ratio > 2 ? "  SLOW" : "");
        }
        tandrel::tools::printFormatted(
            "worst ratio %.2f (%s); %d of %zu screens over twice their ordinary time\n", worst,
            qPrintable(worstName), slower, selected.size());
    }
    tandrel::tools::printFormatted("%zu screens in %s, %d failed\n",
                                   selected.size() * (options.hostile ? 2 : 1), qPrintable(out),
                                   failures);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    const tandrel::tools::ToolCommandLine line("tandrel-screens", help);
    const std::vector<std::string> words = tandrel::tools::ToolCommandLine::wordsOf(argc, argv);
    Options parsed;
    try {
        parsed = parse(words);
    } catch (const tandrel::tools::ArgumentError &error) {
        return line.wrong(error.what());
    }
    if (parsed.asked != tandrel::tools::Asked::work) {
        return line.answer(parsed.asked);
    }
    const Options *options = &parsed;
    if (options->list) {
        for (const Screen *screen : ScreenRegistry::shared().screens()) {
            tandrel::tools::printFormatted("%s\n", qPrintable(screen->name));
        }
        return 0;
    }
    if (!options->render.isEmpty()) {
        return render(argc, argv, *options);
    }
    return renderAll(argc, argv, *options);
}
