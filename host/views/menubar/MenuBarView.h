#pragma once

#include "host/views/menubar/MenuBarContent.h"

#include <QMenu>

#include <functional>

namespace tandrel {

class AppState;

// The menu of the menu-bar extra: the status line, the timeline being served, the watched
// libraries, then "Open Embrik Host" and "Quit Embrik". Its information lines are not
// commands. It is built afresh each time it opens, and follows the state object while open.
// Ctrl+Q in the open menu quits, also with every window of the host closed.
class MenuBarView : public QMenu {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openHost;
        std::function<void()> quit;
    };

    // Around its rows, on every side.
    static constexpr int padding = 8;

    MenuBarView(const AppState &state, Actions actions, QWidget *parent = nullptr);

    const MenuBarModel &model() const { return model_; }
    // The item each of the menu's actions shows, as the state is now: a closed menu is brought
    // up to date first (its actions too), as it is when it opens.
    const std::vector<MenuBarItem> &items() const;
    // The action of a command, as the state is now.
    QAction *command(MenuBarItem::Command command) const;

    // The symbol of a menu item as an icon, in one colour, for every state of the item.
    static QIcon symbolIcon(const QString &symbol, const QColor &colour);
    // The extra's own icon in the desktop's tray: the symbol in white over a dark edge of its
    // own, so that it reads on a dark panel and on a light one alike, whichever the desktop
    // has.
    static QIcon trayIcon();

    // The widest an information line's text is drawn, in points: names and the status line
    // are elided in the middle to it, so that the menu, and its Quit with Ctrl+Q, stays on
    // the screen.
    static constexpr double maxTextWidth = 420;
    // An information line's text as its action shows it, in `font`.
    static QString actionText(const std::string &text, const QFont &font);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();

    MenuBarModel model_;
    Actions actions_;
    std::vector<MenuBarItem> items_;
    // What it shows changed since it was built.
    bool stale_ = false;
};

} // namespace tandrel
