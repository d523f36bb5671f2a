// The main window from the keyboard: Tab reaches its controls in reading order, and the
// control that has the keyboard is seen, in every appearance, whatever lies behind the glass.
#include "host/views/main/tests/HostViewsFixture.h"

#include "designkit/CorvaneAppearancePreset.h"
#include "designkit/CorvaneClock.h"
#include "designkit/CorvaneFloatingPanelColumn.h"
#include "designkit/CorvaneFocusRing.h"
#include "designkit/CorvaneReadingOrder.h"
#include "host/views/layout/DisplaySettingsView.h"
#include "host/views/layout/ElementChip.h"
#include "host/views/layout/ElementListView.h"
#include "host/views/layout/PlainButton.h"
#include "host/views/layout/PresetPickerRow.h"
#include "host/views/main/LibrariesBar.h"
#include "host/views/main/ProjectStartTCView.h"
#include "host/views/main/SidebarView.h"
#include "host/views/main/StatusBarView.h"
#include "host/views/main/TimelineListContent.h"
#include "host/views/main/TimelineListView.h"
#include "host/views/preview/ChipTexts.h"
#include "host/views/preview/PositionPreviewCanvas.h"
#include "host/views/preview/PreviewCanvasArea.h"
#include "host/views/preview/PreviewChipView.h"
#include "host/views/settings/SettingsContent.h"
#include "samples/CrowdedPreset.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <fstream>
#include <map>

namespace tandrel {
namespace {

using KeyboardFocus = testing::HostViewsTest;

QString describe(const QWidget *widget) {
    QString name = widget->accessibleName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget);
        button != nullptr && name.isEmpty()) {
        name = button->text();
    }
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name);
}

// What the window shows in `area`, seen over a desktop of `backdrop`: its glass lets that
// through.
QImage seen(QWidget &window, const QRect &area, const QColor &backdrop) {
    const QImage drawn = window.grab(area).toImage();
    QImage over(drawn.size(), QImage::Format_RGB32);
    over.fill(backdrop);
    QPainter painter(&over);
    painter.drawImage(0, 0, drawn);
    return over;
}

// The pixels that differ plainly (by a quarter of a channel's range) between two pictures.
int plainlyChanged(const QImage &a, const QImage &b) {
    int changed = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue())}) >= 64) {
                ++changed;
            }
        }
    }
    return changed;
}

// Relative luminance of a colour, as the contrast of text and its ground is judged.
double luminance(const QColor &colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// The pixels that differ by a contrast of 3:1 at least between two pictures: what a ring must
// be to be seen against what it lies on.
int contrastingChanged(const QImage &a, const QImage &b) {
    int changed = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const double p = luminance(a.pixelColor(x, y));
            const double q = luminance(b.pixelColor(x, y));
            if ((std::max(p, q) + 0.05) / (std::min(p, q) + 0.05) >= 3) {
                ++changed;
            }
        }
    }
    return changed;
}

class KeyboardFocusWalk : public KeyboardFocus {
protected:
    // The window as a user who has been at work leaves it: the lists shown with a card open,
    // a timeline served, a preset of their own with an element in the editor, every panel
    // open.
    ContentView &busyWindow(const corvane::CorvaneAppearancePreset &look) {
        SettingsContent::apply(look, preferences);
        loaded({solo_, pair_});
        state().setActiveTimeline(timelineID("Alpha"));
        preferences.setValue(
            QString::fromUtf8(Preferences::expandedEventsKey),
            QString::fromStdString(TimelineListContent::toggledExpanded("", groupKeyOf("Alpha"))));
        DisplayConfig mine;
        mine.name = "Mine";
        std::vector<DisplayConfig> presets = state().presets();
        presets.push_back(mine);
        state().setPresets(presets, mine.id);
        state().selectElement(mine.elements.at(0).id, false);
        ContentView &window = mainWindow();
        window.resize(1280, 820);
        window.sidebar()->setShowManualLibraryPicker(true);
        window.displaySettings()->insertPanel(RightPanel::validate);
        QApplication::setActiveWindow(&window);
        // The panel that came in is in its place.
        kitClock.advance(std::chrono::seconds(1));
        settle();
        return window;
    }

    // The window at its least size, a timeline served.
    ContentView &leastWindowServing() {
        loaded({pair_});
        state().setActiveTimeline(timelineID("Alpha"));
        ContentView &window = mainWindow();
        window.resize(760, 560);
        QApplication::setActiveWindow(&window);
        settle();
        return window;
    }

    corvane::ManualClock kitClock;
    corvane::ScopedClock scopedKitClock{kitClock};

    std::string groupKeyOf(const std::string &timelineName) {
        for (const TimelineChoice &timeline : state().availableTimelines()) {
            if (timeline.name == timelineName) {
                return TimelineListContent::groupKey(timeline);
            }
        }
        ADD_FAILURE() << "no timeline " << timelineName;
        return {};
    }

    void settle() {
        for (int round = 0; round < 3; ++round) {
            platform::MainQueue::runPending();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Where a control lies, as a reader goes: the part of the window, then how far down in
    // what scrolls it there (its middle, as the window first shows, nothing scrolled). The
    // chips on the canvas are read in the preset's order wherever they stand: they have no
    // place of their own.
    struct Place {
        int part;
        const QWidget *scrolledIn = nullptr;
        std::optional<int> middle;
    };
    Place placeOf(ContentView &window, QWidget *control) {
        DisplaySettingsView &pane = *window.displaySettings();
        const auto within = [control](QWidget *part) {
            return part != nullptr && (part == control || part->isAncestorOf(control));
        };
        const auto at = [control](int part, QWidget *partWidget) {
            const QWidget *scrolledIn = partWidget;
            for (QWidget *up = control->parentWidget(); up != nullptr && up != partWidget;
                 up = up->parentWidget()) {
                if (auto *view = qobject_cast<QScrollArea *>(up); view != nullptr) {
                    scrolledIn = view->widget();
                    break;
                }
            }
            return Place{part, scrolledIn,
                         control->mapTo(scrolledIn, QPoint(0, control->height() / 2)).y()};
        };
        if (within(window.headerRow())) {
            return at(0, window.headerRow());
        }
        if (within(window.sidebar())) {
            return at(1, window.sidebar());
        }
        if (within(pane.mainColumn())) {
            const auto *canvas = pane.canvas()->findChild<PreviewCanvasArea *>();
            if (canvas != nullptr && canvas->isAncestorOf(control)) {
                return {2, canvas, std::nullopt};
            }
            return at(2, pane.mainColumn());
        }
        if (within(pane.panelColumn())) {
            return at(3, pane.panelColumn());
        }
        if (within(window.statusBar())) {
            return at(4, window.statusBar());
        }
        ADD_FAILURE() << "a stop outside the window's parts: " << describe(control).toStdString();
        return {5, nullptr, std::nullopt};
    }

    // Walks the window with Tab from its first control round to it again: every stop is
    // reached once, in reading order, and each shows that it has the keyboard over a light
    // desktop and over a dark one.
    void walk(ContentView &window) {
        const std::vector<QWidget *> stops = corvane::CorvaneReadingOrder::tabStops(&window);
        ASSERT_GT(stops.size(), 40U);
        std::map<const QWidget *, Place> places;
        for (QWidget *stop : stops) {
            places.emplace(stop, placeOf(window, stop));
        }
        // The keyboard starts at the first control a reader meets.
        ASSERT_EQ(QApplication::focusWidget(), stops.front());
        std::vector<QWidget *> reached;
        std::optional<Place> last;
        for (std::size_t step = 0; step < stops.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr) << "after " << step << " presses of Tab";
            reached.push_back(focus);
            SCOPED_TRACE(describe(focus).toStdString());

            ASSERT_TRUE(places.contains(focus));
            const Place place = places.at(focus);
            // The last press goes round to the first control.
            const bool wraps = step + 1 == stops.size();
            if (last && !wraps) {
                EXPECT_GE(place.part, last->part) << "Tab went back to an earlier part";
                // Controls of one row may differ a little in height.
                constexpr int sameRow = 6;
                if (place.scrolledIn == last->scrolledIn && place.middle && last->middle) {
                    EXPECT_GE(*place.middle, *last->middle - sameRow)
                        << "Tab went up in the same part";
                }
            }
            last = place;
            expectFocusSeen(window, focus);
        }
        // Round to the first, every stop once on the way.
        EXPECT_EQ(reached.back(), stops.front());
        std::vector<QWidget *> expected(stops.begin() + 1, stops.end());
        expected.push_back(stops.front());
        EXPECT_EQ(reached, expected);
        // Shift+Tab goes back the same way.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), stops.back());
    }

    // The control that has the keyboard looks different from the same control without it:
    // plainly, by a contrast of 3:1 at least, along at least half its outline, over white and
    // over black behind the glass.
    void expectFocusSeen(ContentView &window, QWidget *focus) {
        const QRect edge(focus->mapTo(&window, QPoint(0, 0)), focus->size());
        const QRect area = edge.adjusted(-6, -6, 6, 6) & window.rect();
        const int outline = edge.width() + edge.height();
        for (const QColor &desktop : {QColor(Qt::white), QColor(Qt::black)}) {
            const QImage withFocus = seen(window, area, desktop);
            focus->clearFocus();
            settle();
            const QImage without = seen(window, area, desktop);
            focus->setFocus(Qt::TabFocusReason);
            settle();
            EXPECT_GE(plainlyChanged(withFocus, without), outline)
                << "over " << desktop.name().toStdString();
            EXPECT_GE(contrastingChanged(withFocus, without), outline)
                << "over " << desktop.name().toStdString();
            // The ring lies around a button, never over its letters: what it shows, its round
            // corners aside, is the same with and without the keyboard.
            const QRect inside(edge.topLeft() - area.topLeft(), edge.size());
            // (Qt's own check boxes and push buttons draw a frame of the keyboard of theirs.)
            if (qobject_cast<QAbstractButton *>(focus) == nullptr || focus->inherits("QCheckBox") ||
                focus->inherits("QPushButton")) {
                continue;
            }
            for (const QRect &strip :
                 {inside.adjusted(8, 0, -8, 0), inside.adjusted(0, 8, 0, -8)}) {
                EXPECT_EQ(withFocus.copy(strip), without.copy(strip))
                    << "over " << desktop.name().toStdString();
            }
        }
    }
};

// A row served from the keyboard rebuilds the list, or turns the sidebar into the served
// timeline's card: the keyboard stays on the same row, or goes to the card's control, rather
// than to nowhere (or the end of the window).
TEST_F(KeyboardFocusWalk, TheKeyboardStaysWhereTheSidebarIsBuiltAnew) {
    loaded({pair_});
    preferences.setValue(
        QString::fromUtf8(Preferences::expandedEventsKey),
        QString::fromStdString(TimelineListContent::toggledExpanded("", groupKeyOf("Alpha"))));
    ContentView &window = mainWindow();
    QApplication::setActiveWindow(&window);
    settle();
    const auto row = [&window](const std::string &name) -> TimelineRow * {
        for (TimelineRow *row : window.findChildren<TimelineRow *>()) {
            if (row->isVisible() && row->content().timeline.name == name) {
                return row;
            }
        }
        return nullptr;
    };
    ASSERT_NE(row("Alpha"), nullptr);
    row("Alpha")->setFocus(Qt::TabFocusReason);
    corvane::CorvaneFocusRing::keyboardMovedFocus(&window);
    QTest::keyClick(row("Alpha"), Qt::Key_Space);
    settle();
    EXPECT_EQ(state().activeTimelineID(), timelineID("Alpha"));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(describe(QApplication::focusWidget()),
              QStringLiteral("tandrel::TextButton \"Show All Libraries\""));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    row("Beta")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row("Beta"), Qt::Key_Space);
    settle();
    EXPECT_EQ(state().activeTimelineID(), timelineID("Beta"));
    EXPECT_EQ(QApplication::focusWidget(), row("Beta"));
}

// A dialog that a click opened (the folder dialog of "Add Library...") hands the keyboard back
// to the button clicked, not to wherever it was before.
TEST_F(KeyboardFocus, AfterADialogTheKeyboardIsOnTheButtonThatOpenedIt) {
    ContentView &window = mainWindow();
    QApplication::setActiveWindow(&window);
    picker.showsDialog = true;
    ASSERT_NE(QApplication::focusWidget(), window.addLibraryButton());
    QTest::mouseClick(window.addLibraryButton(), Qt::LeftButton);
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    EXPECT_EQ(picker.asked, 1);
    EXPECT_EQ(QApplication::focusWidget(), window.addLibraryButton());
}

// The canvas's row, as it reads: Grid, the crop picker, then the button at the row's end that
// opens the canvas in a window of its own, then the picture with its chips (one stop).
TEST_F(KeyboardFocusWalk, TheCanvasRowIsReadFromGridToItsWindowButtonBeforeThePicture) {
    ContentView &window = busyWindow(corvane::CorvaneAppearancePreset::soft());
    const std::vector<QWidget *> stops = corvane::CorvaneReadingOrder::tabStops(&window);
    DisplaySettingsView &pane = *window.displaySettings();
    auto *canvas = qobject_cast<PositionPreviewCanvas *>(pane.canvas());
    ASSERT_NE(canvas, nullptr);
    ASSERT_FALSE(canvas->chips().empty());
    const auto at = [&stops](const QWidget *stop) {
        return std::ranges::find(stops, stop) - stops.begin();
    };
    const auto grid = at(canvas->gridToggle());
    const auto button = at(pane.separateWindowButton());
    const auto picture = at(canvas->canvasArea());
    ASSERT_LT(picture, static_cast<std::ptrdiff_t>(stops.size()));
    EXPECT_LT(grid, button);
    EXPECT_EQ(button + 1, picture);
    // The crop picker lies between them.
    EXPECT_GT(button - grid, 1);
}

TEST_F(KeyboardFocusWalk, TabReachesEveryControlInReadingOrderAndShowsItInSoft) {
    walk(busyWindow(corvane::CorvaneAppearancePreset::soft()));
}

TEST_F(KeyboardFocusWalk, TabReachesEveryControlInReadingOrderAndShowsItInDeepBlack) {
    walk(busyWindow(corvane::CorvaneAppearancePreset::deepBlack()));
}

} // namespace
} // namespace tandrel

namespace tandrel {
namespace {

// A click on a disabled field (the start timecode while its library's drive is away) takes
// the keyboard from the control that had it: what is typed then goes nowhere, and a Backspace
// to correct it removes no library.
TEST_F(KeyboardFocusWalk, TypingIntoADisabledFieldGoesNowhere) {
    ContentView &window = busyWindow(corvane::CorvaneAppearancePreset::deepBlack());
    LibraryRow *row = window.findChildren<LibraryRow *>().at(0);
    row->setFocus(Qt::TabFocusReason);
    corvane::CorvaneFocusRing::keyboardMovedFocus(&window);
    ASSERT_TRUE(corvane::CorvaneFocusRing::isShownAround(row));
    QLineEdit *field = window.findChild<ProjectStartTCView *>()->field();
    field->setEnabled(false);
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    const std::size_t libraries = state().watchedLibraries().size();
    QTest::keyClicks(&window, QStringLiteral("0100"));
    QTest::keyClick(&window, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(state().watchedLibraries().size(), libraries);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace tandrel

namespace tandrel {
namespace {

// A click on "Show All Libraries" while the keyboard is in the start timecode field builds the
// lists anew: the keyboard goes to no row the user has not seen it go to. From the keyboard
// (Space on the button) it goes to the first row, its ring shown.
TEST_F(KeyboardFocusWalk, ShowAllLibrariesHandsTheKeyboardToARowOnlyFromTheKeyboard) {
    for (const bool byKeyboard : {false, true}) {
        SCOPED_TRACE(byKeyboard ? "Space" : "a click");
        ContentView &window = busyWindow(corvane::CorvaneAppearancePreset::deepBlack());
        window.sidebar()->setShowManualLibraryPicker(false);
        settle();
        QLineEdit *field = window.findChild<ProjectStartTCView *>()->field();
        window.setAttribute(Qt::WA_KeyboardFocusChange, false);
        field->setFocus(Qt::MouseFocusReason);
        QAbstractButton *showAll = nullptr;
        for (QAbstractButton *button : window.sidebar()->findChildren<QAbstractButton *>()) {
            if (button->text() == QStringLiteral("Show All Libraries")) {
                showAll = button;
            }
        }
        ASSERT_NE(showAll, nullptr);
        if (byKeyboard) {
            showAll->setFocus(Qt::TabFocusReason);
            corvane::CorvaneFocusRing::keyboardMovedFocus(&window);
            QTest::keyClick(showAll, Qt::Key_Space);
        } else {
            QTest::mouseClick(showAll, Qt::LeftButton);
        }
        settle();
        QWidget *focus = QApplication::focusWidget();
        if (byKeyboard) {
            ASSERT_NE(qobject_cast<LibraryRow *>(focus), nullptr);
            EXPECT_TRUE(corvane::CorvaneFocusRing::isShownAround(focus));
        } else {
            EXPECT_EQ(qobject_cast<LibraryRow *>(focus), nullptr);
            EXPECT_TRUE(focus == nullptr || corvane::CorvaneFocusRing::isShownAround(focus));
        }
        windows.clear();
    }
}

} // namespace
} // namespace tandrel

namespace tandrel {
namespace {

// Counts the keys that reach a widget past the application's own filters.
class KeySpy : public QObject {
public:
    explicit KeySpy(QWidget *watched) : QObject(watched) { watched->installEventFilter(this); }
    int keys = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            ++keys;
        }
        return false;
    }
};

// At its least size, with a timeline served, the sidebar floats over the editor. Brought over
// the control that has the keyboard (the preset menu, an element's switch, its name), it takes
// the keyboard from it, as a dialog would: no key reaches the control under the card (Down
// would pick another preset, Space turn the element off, Delete ask to remove it), and no ring
// is drawn for it over the card. Put away again, it hands the keyboard back.
TEST_F(KeyboardFocusWalk, AControlTheFloatingSidebarComesOverTakesNoKey) {
    ContentView &window = leastWindowServing();
    ASSERT_TRUE(window.isSidebarFloating());
    ASSERT_TRUE(window.isSidebarCollapsed());
    DisplaySettingsView &pane = *window.displaySettings();
    ASSERT_FALSE(pane.elementList()->chips().empty());
    ElementChip *chip = pane.elementList()->chips().front();
    const std::vector<std::pair<const char *, QWidget *>> controls = {
        {"the preset menu", pane.presetPicker()->picker()},
        {"an element's switch", chip->enableSwitch()},
        {"an element's name", chip->selectButton()},
    };
    const auto toggleSidebar = [this, &window] {
        QTest::mouseClick(window.sidebarToggle(), Qt::LeftButton);
        kitClock.advance(std::chrono::seconds(1));
        settle();
    };
    for (const auto &[name, control] : controls) {
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Space, Qt::Key_Return, Qt::Key_Delete}) {
            SCOPED_TRACE(std::string(name) + ", key " + std::to_string(key));
            control->setFocus(Qt::TabFocusReason);
            corvane::CorvaneFocusRing::keyboardMovedFocus(&window);
            ASSERT_TRUE(corvane::CorvaneFocusRing::isShownAround(control));
            const std::vector<DisplayConfig> presets = state().presets();
            const Uuid preset = state().activePresetID();

            toggleSidebar();
            ASSERT_FALSE(window.isSidebarCollapsed());
            EXPECT_TRUE(corvane::CorvaneReadingOrder::isCovered(control));
            EXPECT_FALSE(corvane::CorvaneFocusRing::isShownAround(control));
            // The card has the keyboard, as a dialog that opens would; the key goes where the
            // application sends it, to the keyboard's widget.
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_TRUE(window.sidebar()->isAncestorOf(focus)) << describe(focus).toStdString();
            const KeySpy spy(control);
            QTest::keyClick(focus, key);
            settle();
            EXPECT_EQ(spy.keys, 0);
            EXPECT_EQ(state().presets(), presets);
            EXPECT_EQ(state().activePresetID(), preset);
            // What the card's own control asked (to remove its library) is left unanswered.
            if (QWidget *question = QApplication::activeModalWidget()) {
                question->close();
                QApplication::setActiveWindow(&window);
                settle();
            }

            toggleSidebar();
            ASSERT_TRUE(window.isSidebarCollapsed());
            EXPECT_EQ(QApplication::focusWidget(), control);
        }
    }
}

// A key that comes while the keyboard's control lies under something that did not take the
// keyboard as it came (a panel of another kind) goes nowhere, and the keyboard leaves the
// control for the first control of what lies over it.
TEST_F(KeyboardFocusWalk, AKeyForACoveredControlGoesNowhereAndTheKeyboardLeavesIt) {
    ContentView &window = leastWindowServing();
    QComboBox *picker = window.displaySettings()->presetPicker()->picker();
    const Uuid preset = state().activePresetID();
    picker->setFocus(Qt::TabFocusReason);
    corvane::CorvaneFocusRing::keyboardMovedFocus(&window);
    ASSERT_TRUE(corvane::CorvaneFocusRing::isShownAround(picker));
    auto *panel = new QWidget(window.displaySettings());
    auto *button = new QPushButton(QStringLiteral("Close"), panel);
    button->setFocusPolicy(Qt::StrongFocus);
    panel->setGeometry(window.displaySettings()->rect());
    panel->show();
    corvane::CorvaneFocusRing::keyboardMovedFocus(&window);
    ASSERT_TRUE(corvane::CorvaneReadingOrder::isCovered(picker));
    const KeySpy spy(picker);
    // A key sent to the control itself, as it had the keyboard when the key came.
    QTest::keyClick(picker, Qt::Key_Down);
    settle();
    EXPECT_EQ(state().activePresetID(), preset);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, button) << describe(focus).toStdString();
    EXPECT_TRUE(corvane::CorvaneFocusRing::isShownAround(button));
    EXPECT_EQ(spy.keys, 0);
}

// A key that comes while the keyboard's control is scrolled out of sight goes nowhere, and
// the keyboard leaves the control for the window: nothing lies over it to take it.
TEST_F(KeyboardFocusWalk, AKeyForAControlScrolledOutOfSightGoesNowhere) {
    ContentView &window = leastWindowServing();
    DisplaySettingsView &pane = *window.displaySettings();
    QComboBox *picker = pane.presetPicker()->picker();
    const Uuid preset = state().activePresetID();
    picker->setFocus(Qt::TabFocusReason);
    corvane::CorvaneFocusRing::keyboardMovedFocus(&window);
    ASSERT_TRUE(corvane::CorvaneFocusRing::isShownAround(picker));
    QScrollBar &column = *pane.mainColumn()->verticalScrollBar();
    column.setValue(column.maximum());
    settle();
    ASSERT_TRUE(picker->visibleRegion().isEmpty());
    const KeySpy spy(picker);
    QTest::keyClick(picker, Qt::Key_Down);
    settle();
    EXPECT_EQ(spy.keys, 0);
    EXPECT_EQ(state().activePresetID(), preset);
    EXPECT_EQ(QApplication::focusWidget(), &window);
    // Tab goes on from the start, to what can be seen.
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(corvane::CorvaneFocusRing::isShownAround(QApplication::focusWidget()));
}

// The file chooser of the "Validate" panel, opened from the keyboard or by a click, closed
// unanswered or with a file whose check then runs (the button disabled meanwhile), hands the
// keyboard back to "Choose FCPXML...", where the next key acts.
TEST_F(KeyboardFocusWalk, AfterTheValidateChooserTheKeyboardIsOnChooseFCPXML) {
    const std::filesystem::path fcpxml = data.path() / "export.fcpxml";
    std::ofstream(fcpxml) << "<?xml version=\"1.0\"?>\n<fcpxml version=\"1.10\"/>\n";
    for (const bool byKeyboard : {true, false}) {
        for (const bool chosen : {false, true}) {
            SCOPED_TRACE(std::string(byKeyboard ? "Space" : "a click") +
                         (chosen ? ", a file chosen" : ", cancelled"));
            ContentView &window = busyWindow(corvane::CorvaneAppearancePreset::deepBlack());
            QAbstractButton *choose = nullptr;
            for (QAbstractButton *button :
                 window.displaySettings()->validationTile()->findChildren<QAbstractButton *>()) {
                if (button->text() == QStringLiteral("Choose FCPXML...")) {
                    choose = button;
                }
            }
            ASSERT_NE(choose, nullptr);
            ASSERT_TRUE(choose->isEnabled());
            if (byKeyboard) {
                choose->setFocus(Qt::TabFocusReason);
                corvane::CorvaneFocusRing::keyboardMovedFocus(&window);
                QTest::keyClick(choose, Qt::Key_Space);
            } else {
                window.sidebarToggle()->setFocus(Qt::TabFocusReason);
                QTest::mouseClick(choose, Qt::LeftButton);
            }
            settle();
            auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            QApplication::setActiveWindow(chooser);
            settle();
            if (chosen) {
                // Typed into its name field, as a user does.
                auto *name = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                ASSERT_NE(name, nullptr);
                QTest::keyClicks(name, QString::fromStdString(fcpxml.string()));
                QTest::keyClick(name, Qt::Key_Return);
                // The check runs, the button disabled and keeping the window's keyboard; then
                // it ends.
                EXPECT_FALSE(choose->isEnabled());
                EXPECT_EQ(window.focusWidget(), choose)
                    << describe(window.focusWidget()).toStdString();
                state().waitForValidations();
            } else {
                chooser->reject();
            }
            QApplication::setActiveWindow(&window);
            settle();
            EXPECT_TRUE(choose->isEnabled());
            EXPECT_EQ(QApplication::focusWidget(), choose)
                << describe(QApplication::focusWidget()).toStdString();
            windows.clear();
            settle();
        }
    }
}

// A control disabled while it has the keyboard keeps it: Tab goes on from it, no key reaches it
// nor what holds it meanwhile, and once it is enabled again the next key acts on it.
TEST_F(KeyboardFocusWalk, AControlDisabledWhileItHasTheKeyboardKeepsItAndTakesNoKey) {
    ContentView &window = busyWindow(corvane::CorvaneAppearancePreset::deepBlack());
    const std::vector<QWidget *> stops = corvane::CorvaneReadingOrder::tabStops(&window);
    QAbstractButton *button = window.displaySettings()->presetPicker()->newPresetButton();
    const auto at = std::ranges::find(stops, button);
    ASSERT_NE(at, stops.end());
    ASSERT_NE(at + 1, stops.end());
    const std::size_t presets = state().presets().size();
    button->setFocus(Qt::TabFocusReason);
    corvane::CorvaneFocusRing::keyboardMovedFocus(&window);

    button->setEnabled(false);
    EXPECT_EQ(QApplication::focusWidget(), button);
    const KeySpy spy(button->parentWidget());
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(spy.keys, 0);
    EXPECT_EQ(state().presets().size(), presets);
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), *(at + 1));

    button->setFocus(Qt::TabFocusReason);
    button->setEnabled(true);
    QTest::keyClick(button, Qt::Key_Space);
    settle();
    EXPECT_EQ(state().presets().size(), presets + 1);
}

class CrowdedElementList : public KeyboardFocusWalk {
protected:
    ContentView &crowdedWindow() {
        state().importPreset(sample::crowdedPreset(2000));
        state().setActivePresetID(state().presets().back().id);
        ContentView &window = mainWindow();
        window.resize(1100, 700);
        QApplication::setActiveWindow(&window);
        settle();
        return window;
    }
};

// With a crowded preset the element list is one Tab stop, which Tab passes on its way to the
// canvas, and whose arrows move within it.
TEST_F(CrowdedElementList, IsOneTabStopWhoseArrowsMoveWithinIt) {
    ContentView &window = crowdedWindow();
    DisplaySettingsView &pane = *window.displaySettings();
    ElementListView &list = *pane.elementList();
    auto *canvas = qobject_cast<PositionPreviewCanvas *>(pane.canvas());
    ASSERT_NE(canvas, nullptr);
    const std::vector<QWidget *> stops = corvane::CorvaneReadingOrder::tabStops(&window);
    const auto inList = [&list](const QWidget *stop) { return list.isAncestorOf(stop); };
    ASSERT_EQ(std::ranges::count_if(stops, inList), 1);
    const auto entry = std::ranges::find_if(stops, inList);
    ASSERT_NE(entry, stops.begin());
    (*(entry - 1))->setFocus(Qt::TabFocusReason);
    corvane::CorvaneFocusRing::keyboardMovedFocus(&window);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *inside = QApplication::focusWidget();
    EXPECT_EQ(inside, *entry);
    QTest::keyClick(inside, Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QWidget *moved = QApplication::focusWidget();
    EXPECT_TRUE(list.isAncestorOf(moved));
    EXPECT_NE(moved, inside);
    EXPECT_EQ(std::ranges::count_if(corvane::CorvaneReadingOrder::tabStops(&window), inList), 1);
    QTest::keyClick(moved, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), canvas->gridToggle());
}

// A chip selected on the canvas of a crowded preset is scrolled into view in the element list,
// the canvas staying where it is, and Tab comes into the list at it.
TEST_F(CrowdedElementList, ShowsTheChipSelectedOnTheCanvas) {
    ContentView &window = crowdedWindow();
    DisplaySettingsView &pane = *window.displaySettings();
    ElementListView &list = *pane.elementList();
    auto *canvas = qobject_cast<PositionPreviewCanvas *>(pane.canvas());
    ASSERT_NE(canvas, nullptr);
    for (int round = 0; round < 20 && canvas->isDrawingTexts(); ++round) {
        ChipTexts::sharedWorker()->waitUntilIdle();
        settle();
    }
    // A click where one of the last texts is drawn selects the text on top there.
    PreviewCanvasArea &area = *canvas->canvasArea();
    QRectF box;
    const std::vector<PreviewChipView *> chips = canvas->chips();
    for (auto chip = chips.rbegin(); chip != chips.rend() && box.isEmpty(); ++chip) {
        box = area.drawnBox((*chip)->elementID());
    }
    ASSERT_FALSE(box.isEmpty());
    const int column = pane.mainColumn()->verticalScrollBar()->value();
    QTest::mouseClick(&area, Qt::LeftButton, {}, box.center().toPoint());
    settle();
    const std::optional<Uuid> selected = state().selectedElementID();
    ASSERT_TRUE(selected.has_value());
    ElementChip *shown = list.chip(*selected);
    ASSERT_NE(shown, nullptr);
    const QWidget *viewport = pane.elementListScroll()->viewport();
    const QRect inView(shown->mapTo(viewport, QPoint(0, 0)), shown->size());
    EXPECT_TRUE(viewport->rect().contains(inView)) << inView.y() << " in " << viewport->height();
    EXPECT_EQ(pane.mainColumn()->verticalScrollBar()->value(), column);
    const std::vector<QWidget *> stops = corvane::CorvaneReadingOrder::tabStops(&window);
    EXPECT_NE(std::ranges::find(stops, shown->selectButton()), stops.end());
}

} // namespace
} // namespace tandrel
