// The menu-bar extra's menu while a timeline is served, when its snapshot could not be
// written, before any library is watched, and after a restart whose chosen timeline waits for
// a library that cannot be found.
#include "tools/tandrel-screens/ScreenRegistry.h"

#include "host/state/AppState.h"
#include "host/views/menubar/MenuBarView.h"
#include "platform/runtime/MainQueue.h"

#include "tools/tandrel-screens/ScreenState.h"

#include <QIcon>
#include <QPainter>

namespace {

using namespace tandrel;
using tandrel::screens::ScreenContext;

// The state object of the screen; made once per screen process, with its snapshot written or
// its writes refused, and kept for the life of the menu.
AppState &screenState(bool snapshotRefused = false) {
    static const std::unique_ptr<AppState> made = [snapshotRefused] {
        AppState::Services services = screens::standInServices();
        if (snapshotRefused) {
            services.writeSnapshot = &screens::refusedSnapshotFolder;
        }
        auto state = std::make_unique<AppState>(std::move(services));
        state->start();
        return state;
    }();
    return *made;
}

// The open menu as it lies on the desktop: at its own size, over a wallpaper, so that its
// edges and padding show. The screen is as large as the menu makes it (names from a library
// widen it), never cutting it.
class MenuOnTheDesktop : public QWidget {
public:
    explicit MenuOnTheDesktop(std::unique_ptr<MenuBarView> menu) : menu_(std::move(menu)) {
        // As it opens.
        emit menu_->aboutToShow();
        menu_->ensurePolished();
        menu_->resize(menu_->sizeHint());
        setProperty(screens::growsToContentProperty, true);
    }

    QSize sizeHint() const override { return menu_->size() + QSize(2 * margin, 2 * margin); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x3a, 0x3f, 0x47));
        painter.drawPixmap(QPoint(margin, margin), menu_->grab());
    }

private:
    static constexpr int margin = 12;
    std::unique_ptr<MenuBarView> menu_;
};

// The sample timeline chosen, its snapshot written or refused.
std::unique_ptr<QWidget> menuServing(const ScreenContext &context, bool snapshotRefused) {
    AppState &state = screenState(snapshotRefused);
    state.addLibrary(screens::sampleLibrary(context));
    screens::settle();
    std::optional<std::string> sample;
    for (const TimelineChoice &timeline : state.availableTimelines()) {
        if (timeline.name == screens::named(context, "Sample")) {
            sample = timeline.id;
        }
    }
    state.setActiveTimeline(sample);
    screens::settle();
    return std::make_unique<MenuOnTheDesktop>(
        std::make_unique<MenuBarView>(state, MenuBarView::Actions{}));
}

// Restarted with the sample, the timeline chosen in the last run in a library whose drive is
// not mounted.
std::unique_ptr<QWidget> menuWaiting(const ScreenContext &context) {
    AppState::Services services = screens::standInServices();
    screens::choiceOnAnUnmountedDrive(context, *services.userDefaults);
    static const std::unique_ptr<AppState> state = std::make_unique<AppState>(services);
    state->start();
    state->addLibrary(screens::sampleLibrary(context));
    screens::settle();
    return std::make_unique<MenuOnTheDesktop>(
        std::make_unique<MenuBarView>(*state, MenuBarView::Actions{}));
}

// The extra's icon in the tray of a light panel and of a dark one, at the sizes trays draw it.
class TrayIcons : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const QIcon icon = MenuBarView::trayIcon();
        const QColor panels[] = {QColor(0xF2, 0xF2, 0xF2), QColor(0xC8, 0xCC, 0xD0),
                                 QColor(0x3A, 0x3F, 0x47), QColor(0x10, 0x10, 0x10)};
        const int band = height() / 4;
        for (int i = 0; i < 4; ++i) {
            painter.fillRect(0, i * band, width(), band, panels[i]);
            int x = 12;
            for (const int side : {16, 22, 24, 32}) {
                icon.paint(&painter, QRect(x, i * band + (band - side) / 2, side, side));
                x += side + 16;
            }
        }
    }
};

// A first start: no library watched yet.
std::unique_ptr<QWidget> menuEmpty(const ScreenContext &) {
    return std::make_unique<MenuOnTheDesktop>(
        std::make_unique<MenuBarView>(screenState(), MenuBarView::Actions{}));
}

const tandrel::screens::ScreenRegistration screens{
    {"host-menu-bar-extra-serving",
     {300, 170},
     [](const ScreenContext &c) { return menuServing(c, false); }},
    // Room for the failure's line, as wide as the menu lets it be.
    {"host-menu-bar-extra-write-failed",
     {560, 150},
     [](const ScreenContext &c) { return menuServing(c, true); }},
    {"host-menu-bar-extra-empty", {300, 150}, menuEmpty},
    {"host-menu-bar-extra-waiting", {560, 170}, menuWaiting},
    {"host-menu-bar-extra-icon",
     {160, 160},
     [](const ScreenContext &) { return std::make_unique<TrayIcons>(); }},
};

} // namespace
