// The menu of the menu-bar extra: its items for what the host serves and watches, and the
// menu following the state object.
#include "host/views/main/tests/HostViewsFixture.h"

#include "host/views/menubar/MenuBarContent.h"
#include "host/views/menubar/MenuBarView.h"

#include <QAction>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace tandrel {
namespace {

using Kind = MenuBarItem::Kind;
using Tone = MenuBarItem::Tone;
using Command = MenuBarItem::Command;
using MenuBarExtraWidget = testing::HostViewsTest;

// An item as one line: its kind's mark, symbol, text, and tone or shortcut.
std::string line(const MenuBarItem &item) {
    // Dividers become "---", and commands are bracketed with any shortcut after one blank, as in
    // "[Quit Embrik Ctrl+Q]". Labels break out of the switch and are written below.
    switch (item.kind) {
    case Kind::divider:
        return "---";
    case Kind::command:
        return "[" + item.text + (item.shortcut.empty() ? "" : " " + item.shortcut) + "]";
    case Kind::label:
        break;
    }
    // Only labels reach this point. The tone is written as a word so that a test line shows the
    // colour: active gives " (green)", secondary gives " (secondary)", and any other tone adds
    // nothing.
    const char *tone = item.tone == Tone::active      ? " (green)"
                       : item.tone == Tone::secondary ? " (secondary)"
                                                      : "";
    // A symbol is followed by one blank, as in "checkmark.circle Feature". An item without a
    // symbol starts with its text.
    return (item.symbol.empty() ? "" : item.symbol + " ") + item.text + tone;
}

std::vector<std::string> lines(const std::vector<MenuBarItem> &items) {
    std::vector<std::string> lines;
    for (const MenuBarItem &item : items) {
        lines.push_back(line(item));
    }
    return lines;
}

WatchedLibrary library(const char *name, bool loaded, std::optional<std::string> error = {}) {
    // The name becomes a bundle path under "/m/": "Feature" gives "/m/Feature.fcpbundle".
    WatchedLibrary library = WatchedLibrary::forURL(std::string("/m/") + name + ".fcpbundle");
    library.isLoaded = loaded;
    library.errorMessage = std::move(error);
    return library;
}

// A library read before whose folder cannot be found now.
WatchedLibrary gone(const char *name) {
    // It starts out loaded, so it counts as read before. It is then marked missing, with the
    // cannot-be-found message for its own URL, which the cases expect as "Feature — cannot be
    // found".
    WatchedLibrary made = library(name, true);
    made.isMissing = true;
    made.errorMessage = WatchedLibrary::cannotBeFound(made.url);
    return made;
}

TEST(MenuBarExtra, ItemsTellWhatTheHostServesAndWatches) {
    const std::string open = "[Open Embrik Host]";
    const std::string quit = "[Quit Embrik Ctrl+Q]";
    struct Case {
        const char *what;
        MenuBarContent::Inputs inputs;
        std::vector<std::string> lines;
    };
    // Each case is a description, the inputs (status line, active timeline name, whether the
    // snapshot is written, the libraries), and the expected lines. A library not yet loaded shows
    // the clock whether or not it has an error, and a loaded one keeps the check despite an older
    // error.
    const Case cases[] = {
        {"no libraries",
         {"No libraries loaded", std::nullopt, false, {}},
         {"text.viewfinder No libraries loaded", "---", "No libraries loaded (secondary)", "---",
          open, quit}},
        {"a timeline active, its snapshot not written yet: no active line",
         {"Serving Cut", "Cut", false, {library("Feature", true)}},
         {"text.viewfinder Serving Cut", "---", "checkmark.circle Feature", "---", open, quit}},
        {"written: the active line, green",
         {"Serving Cut", "Cut", true, {library("Feature", true)}},
         {"text.viewfinder Serving Cut", "dot.radiowaves.left.and.right Active: Cut (green)", "---",
          "checkmark.circle Feature", "---", open, quit}},
        {"written, no timeline active: no active line",
         {"Ready", std::nullopt, true, {library("Feature", true)}},
         {"text.viewfinder Ready", "---", "checkmark.circle Feature", "---", open, quit}},
        {"being read, and failed, both wait on the clock",
         {"Loading",
          std::nullopt,
          false,
          {library("Reading", false), library("Broken", false, "No database"),
           library("Read", true, "An older error")}},
         {"text.viewfinder Loading", "---", "clock Reading", "clock Broken",
          "checkmark.circle Read", "---", open, quit}},
        {"read, its folder gone now: not the check, but gone",
         {"Watching", std::nullopt, false, {gone("Feature")}},
         {"text.viewfinder Watching", "---",
          "exclamationmark.triangle Feature \u2014 cannot be found", "---", open, quit}},
    };
    for (const Case &c : cases) {
        // The case's description is streamed into the failure message, so a failing case names
        // itself.
        EXPECT_EQ(lines(MenuBarContent::items(c.inputs)), c.lines) << c.what;
    }
}

TEST_F(MenuBarExtraWidget, TheMenuFollowsTheStateAndRunsItsCommands) {
    int opened = 0;
    int quits = 0;
    // Each callback only counts its calls, so the triggers below can be checked by number.
    MenuBarView menu(state(), {.openHost = [&] { ++opened; }, .quit = [&] { ++quits; }});
    int changes = 0;
    // Counts the model's change signal, to show that loading reaches the model before the menu is
    // reopened.
    QObject::connect(&menu.model(), &MenuBarModel::changed, [&] { ++changes; });
    // What the menu shows once opened, as the tray opens it.
    const auto texts = [&] {
        // Popping up makes the menu rebuild from the state as it is now. Hiding it leaves the
        // built actions in place to be read.
        menu.popup(QPoint(0, 0));
        menu.hide();
        std::vector<std::string> texts;
        for (const QAction *action : menu.actions()) {
            texts.push_back(action->isSeparator() ? "---" : action->text().toStdString());
        }
        return texts;
    };
    // With no libraries, the status line and the secondary label carry the same text.
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"No libraries loaded", "---", "No libraries loaded", "---",
                                        "Open Embrik Host", "Quit Embrik"}));
    // Information lines are no commands.
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
    // command() hands back the action itself, so its enabled flag and shortcut can be checked
    // directly.
    EXPECT_TRUE(menu.command(Command::openHost)->isEnabled());
    EXPECT_EQ(menu.command(Command::quit)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    // A library with one timeline: read, served, written.
    loaded({solo_});
    // A positive count shows that the model reported the load.
    EXPECT_GT(changes, 0);
    const std::vector<std::string> now = texts();
    // Seven rows: the status, the active line, a divider, "Solo", a divider, Open and Quit.
    ASSERT_EQ(now.size(), 7u);
    EXPECT_EQ(now[0], state().statusMessage());
    EXPECT_EQ(now[1], "Active: " + *state().activeTimelineName());
    EXPECT_EQ(now[3], "Solo");
    // Index 3 of items() matches action 3, so the items line up one to one with the actions.
    EXPECT_EQ(menu.items()[3].symbol, "checkmark.circle");

    // Triggering runs the callbacks directly, with the menu closed.
    menu.command(Command::openHost)->trigger();
    menu.command(Command::quit)->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quits, 1);
}

// The menu is padded 8 points on every side: its first row 8 under its top, its last ending
// 8 above its bottom, every row within it.
// The tray's icon reads on the desktop's panel whether it is dark or light: over each, a good
// part of it stands out plainly (3:1 at least, as text must).
TEST(MenuBarExtraIcon, ReadsOnADarkPanelAndOnALightOne) {
    const QIcon icon = MenuBarView::trayIcon();
    // Relative luminance as the WCAG contrast rule defines it: each sRGB channel is linearised,
    // then the channels are weighted.
    const auto luminance = [](const QColor &colour) {
        const auto linear = [](double c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    // Two icon sizes, each over two light panels and two dark ones.
    for (const int side : {16, 22}) {
        const QImage drawn = icon.pixmap(side, side).toImage();
        for (const QColor &panel : {QColor(Qt::white), QColor(0xEE, 0xEE, 0xEE), QColor(Qt::black),
                                    QColor(0x30, 0x30, 0x30)}) {
            SCOPED_TRACE(panel.name().toStdString() + " " + std::to_string(side));
            // The icon is drawn over an opaque fill of the panel colour, so its transparent pixels
            // take the panel's colour.
            QImage over(drawn.size(), QImage::Format_RGB32);
            over.fill(panel);
            QPainter painter(&over);
            painter.drawImage(0, 0, drawn);
            painter.end();
            const double background = luminance(panel);
            int standingOut = 0;
            for (int y = 0; y < over.height(); ++y) {
                for (int x = 0; x < over.width(); ++x) {
                    const double ink = luminance(over.pixelColor(x, y));
                    const double contrast =
                        (std::max(ink, background) + 0.05) / (std::min(ink, background) + 0.05);
                    standingOut += contrast >= 3 ? 1 : 0;
                }
            }
            // At least an eighth of the pixels must stand out: 32 of 256 at 16 points.
            EXPECT_GE(standingOut, over.width() * over.height() / 8);
        }
    }
}

TEST_F(MenuBarExtraWidget, TheMenuIsPaddedEightPointsOnEverySide) {
    loaded({solo_});
    MenuBarView menu(state(), {});
    menu.popup(QPoint(0, 0));
    // Delivers the events the popup posted before any geometry is read.
    QCoreApplication::sendPostedEvents();
    const QList<QAction *> actions = menu.actions();
    ASSERT_FALSE(actions.empty());
    const QRect first = menu.actionGeometry(actions.front());
    const QRect last = menu.actionGeometry(actions.back());
    EXPECT_EQ(first.top(), MenuBarView::padding);
    // A QRect's bottom is top + height − 1, so the space under the last row is height − 1 −
    // bottom.
    EXPECT_EQ(menu.height() - 1 - last.bottom(), MenuBarView::padding);
    for (const QAction *action : actions) {
        // actionGeometry takes a non-const pointer, hence the cast.
        EXPECT_TRUE(menu.rect().contains(menu.actionGeometry(const_cast<QAction *>(action))));
    }
}

} // namespace
} // namespace tandrel
