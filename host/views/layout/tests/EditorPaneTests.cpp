// The layout editor pane, offscreen, on the state object with stand-ins: its panels, the
// validation window it opens, the preset row and the "Settings" panel per preset kind, and
// its texts.

#include "designkit/Color.h"
#include "designkit/CorvaneClock.h"
#include "designkit/CorvaneElidingComboBox.h"
#include "designkit/CorvaneFloatingPanel.h"
#include "designkit/CorvaneFloatingPanelColumn.h"
#include "designkit/CorvanePanelToggleButton.h"
#include "designkit/CorvaneSymbolButton.h"
#include "designkit/CorvaneTooltip.h"
#include "designkit/Palette.h"
#include "host/views/common/ElidedLabel.h"
#include "host/views/common/tests/ViewTestSupport.h"
#include "host/views/layout/AspectRatioPickerView.h"
#include "host/views/layout/BulkStylePanel.h"
#include "host/views/layout/DisplaySettingsView.h"
#include "host/views/layout/ElementChip.h"
#include "host/views/layout/ElementEditor.h"
#include "host/views/layout/ElementListView.h"
#include "host/views/layout/PlainButton.h"
#include "host/views/layout/PresetPickerRow.h"
#include "host/views/layout/PresetSettingsPanel.h"
#include "host/views/layout/RolePickerModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace tandrel::testing {
namespace {

using corvane::CorvaneFloatingPanel;
using corvane::CorvaneFloatingPanelColumn;

class EditorPaneTest : public EditorTest {
protected:
    // The pane is destroyed first, and deferred deletions are then flushed so that widgets it
    // queued with deleteLater are gone before EditorTest::TearDown runs. Otherwise they would
    // outlive the test that made them.
    void TearDown() override {
        pane_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EditorTest::TearDown();
    }

    // The pane is built only on the first call and the same one is returned afterwards. A test can
    // therefore set realEditors or change state() before its first call and have that take effect;
    // the dropped-file test relies on this to check that construction opens nothing.
    DisplaySettingsView &pane() {
        if (!pane_) {
            // Each service records what the pane asked for instead of acting on it. The test then
            // plays out the answer at a moment it chooses, which lets it change presets or destroy
            // the pane in between.
            DisplaySettingsView::Services services{
                .makeCanvas = [](AppState &) -> QWidget * { return new QWidget; },
                .makeValidationTile = [this](AppState &) -> QWidget * {
                    // Every tile request is counted, and the label carries the count, so a rebuilt
                    // tile can be told from a reused one: the second tile made reads "tile 2".
                    ++tilesMade;
                    return new QLabel(QStringLiteral("tile %1").arg(tilesMade));
                },
                .makeElementEditor = [this](DisplaySettingsView &pane,
                                            const Uuid &id) -> QWidget * {
                    // With realEditors set, the pane's own makeElementEditor builds a real editor.
                    // Otherwise a label shows the element's UUID string, which is what
                    // editorShows() compares against in the tests that leave realEditors false.
                    if (realEditors) {
                        return pane.makeElementEditor(id);
                    }
                    return new QLabel(QString::fromStdString(id.uuidString()));
                },
                .presetFiles = {},
                .confirm =
                    [this](QWidget *, const DisplaySettingsView::Confirmation &question,
                           std::function<void(bool)> answer) {
                        // The question is recorded and its answer callback kept, not called. Each
                        // new question replaces answerReset, so a test answers through whichever
                        // callback came last and can change state before answering.
                        asked.emplace_back(question.title, question.message);
                        actions.push_back(question.action);
                        answerReset = std::move(answer);
                    },
                .afterRenameDelay =
                    [this](QObject *context, std::function<void()> work) {
                        // The work is stored instead of run after a delay. The test calls
                        // delayed() itself and can also check which object it was tied to.
                        delayedContext = context;
                        delayed = std::move(work);
                    },
                .pickColor =
                    [this](QWidget *parent, const QColor &, ColorWell::Picked answer) {
                        // colourAsker is a QPointer, so it turns null once the well that asked is
                        // destroyed. If whilePicking is set, it runs before this call returns, as
                        // a modal dialog's own event loop would let other events run before the
                        // picker's call ends.
                        colourAsker = parent;
                        answerColour = std::move(answer);
                        if (whilePicking) {
                            whilePicking();
                        }
                    },
            };
            // An empty role table gives the pane roles to work with without any groups in it.
            services.roles = std::make_shared<RoleTable>(std::vector<RoleGroup>{});
            // The callback records each window id the pane asks to open, such as
            // "fcpxmlValidation" or "positionPreview", in the order asked.
            pane_ = std::make_unique<DisplaySettingsView>(
                state(), false, [this](const QString &id) { opened.push_back(id); },
                std::move(services));
            // Every pane starts at 1000 by 800; tests that depend on layout or scrolling resize it
            // again before showing it.
            pane_->resize(1000, 800);
        }
        return *pane_;
    }

    // The open panels, top to bottom in the column.
    std::vector<QString> column() {
        // Each open panel's index in its parent layout is paired with its title. Sorting the pairs
        // orders them by that index, so the result follows the column's on-screen order rather
        // than the order of RightPanel::allCases().
        std::vector<std::pair<int, QString>> placed;
        for (const RightPanel panel : RightPanel::allCases()) {
            // panelView gives null for a panel the pane considers closed, even while its view is
            // still fading out, so only open panels are placed.
            if (CorvaneFloatingPanel *view = pane().panelView(panel)) {
                placed.emplace_back(view->parentWidget()->layout()->indexOf(view),
                                    QString::fromUtf8(panel.title().data()));
            }
        }
        // Pairs sort by index first; the title only decides between equal indexes.
        std::ranges::sort(placed);
        std::vector<QString> titles;
        for (const auto &[index, title] : placed) {
            titles.push_back(title);
        }
        return titles;
    }
    // at() throws for a panel with no switch, so pressing one that is absent fails loudly rather
    // than silently.
    void press(RightPanel panel) { pane().panelSwitches().at(panel)->click(); }
    PresetSettingsPanel &settings() { return *pane().settingsContent(); }
    // A widget without a tooltip modifier child yields an empty string, so comparing against an
    // expected tooltip fails instead of crashing.
    QString tooltip(QWidget *widget) {
        auto *modifier = widget->findChild<corvane::CorvaneTooltipModifier *>();
        return modifier != nullptr ? modifier->text() : QString();
    }
    // The texts of the labels inside a widget.
    QStringList labels(QWidget *within) {
        // findChildren searches recursively, so labels nested anywhere below within count, hidden
        // ones included, in the order Qt returns them.
        QStringList texts;
        for (const QLabel *label : within->findChildren<QLabel *>()) {
            texts << label->text();
        }
        return texts;
    }
    // What the "Editor" panel shows: the element editor's text, or the hint.
    QStringList editorShows() {
        QStringList texts;
        // isHidden checks only the label's own flag. The editor label and the hint are told apart
        // by which of them has been hidden, while a label inside a hidden parent would still
        // count.
        for (const QLabel *label : pane().editorContent()->findChildren<QLabel *>()) {
            if (!label->isHidden()) {
                texts << label->text();
            }
        }
        return texts;
    }

    // Panel transitions run on kitClock, so animations move only when a test calls
    // kitClock.advance. scopedKitClock keeps that clock in use for as long as the fixture lives.
    corvane::ManualClock kitClock;
    corvane::ScopedClock scopedKitClock{kitClock};
    // The pane is owned here. It is reset in TearDown, or mid-test to check that a late answer
    // does nothing once the pane is gone.
    std::unique_ptr<DisplaySettingsView> pane_;
    std::vector<QString> opened;
    // The number of validation tiles made so far. The tile label embeds it.
    int tilesMade = 0;
    // The title and message of each confirmation question, in the order asked. Its size shows
    // whether a second click asked again.
    std::vector<std::pair<QString, QString>> asked;
    // The action each question offered ("Reset", "Delete").
    std::vector<QString> actions;
    // The open question's answer.
    std::function<void(bool reset)> answerReset;
    // The "Editor" panel holds the real element editor, not a label naming the element.
    bool realEditors = false;
    // The open colour picker: the well that asked, its answer, and what happens while it is
    // open (before the picker's call returns, as under a dialog's loop of its own).
    QPointer<QWidget> colourAsker;
    // The colour picker's answer callback. Tests call it after switching presets to show that the
    // colour lands nowhere.
    ColorWell::Picked answerColour;
    std::function<void()> whilePicking;
    // delayedContext is only compared with &pane() and never dereferenced.
    QObject *delayedContext = nullptr;
    std::function<void()> delayed;
};

// The pane opens Editor, Settings and Bulk Style, with Validate closed. Whatever order panels are
// reopened in, the column keeps the fixed order Editor, Settings, Bulk Style, Validate.
TEST_F(EditorPaneTest, ANewPaneOpensThreePanelsAndKeepsTheirOrderWhateverTheOpeningOrder) {
    EXPECT_EQ(column(), (std::vector<QString>{"Editor", "Settings", "Bulk Style"}));
    std::vector<QString> helps;
    // The switches iterate in the order Editor, Settings, Bulk Style, Validate, as the collected
    // help texts show. Each is active except Validate's.
    for (const auto &[panel, toggle] : pane().panelSwitches()) {
        helps.push_back(toggle->helpText());
        EXPECT_EQ(toggle->isActive(), panel != RightPanel::validate);
    }
    EXPECT_EQ(helps, (std::vector<QString>{"Editor", "Settings", "Bulk Style", "Validate"}));

    for (const RightPanel panel :
         {RightPanel::editor, RightPanel::settings, RightPanel::bulkStyle}) {
        press(panel);
    }
    // Advancing one second lets the 0.2 s closing transitions finish before the column's hidden
    // state is checked.
    kitClock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(column().empty());
    EXPECT_TRUE(pane().panelColumn()->isHidden());
    // Closing panels removes no switches: all four remain, each inactive.
    EXPECT_EQ(pane().panelSwitches().size(), 4U);
    for (const auto &[panel, toggle] : pane().panelSwitches()) {
        EXPECT_FALSE(toggle->isActive());
    }

    // Validate is opened before Editor yet still lands after it in the column.
    press(RightPanel::validate);
    press(RightPanel::editor);
    EXPECT_FALSE(pane().panelColumn()->isHidden());
    EXPECT_EQ(column(), (std::vector<QString>{"Editor", "Validate"}));
    press(RightPanel::bulkStyle);
    press(RightPanel::settings);
    EXPECT_EQ(column(), (std::vector<QString>{"Editor", "Settings", "Bulk Style", "Validate"}));

    // A panel's own close button closes it.
    pane().panelView(RightPanel::settings)->closeButton()->click();
    // The panel closed by its own button is deleted later. Flushing the deferred deletions lets
    // the next check see the column without it, and the Settings switch turn inactive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(column(), (std::vector<QString>{"Editor", "Bulk Style", "Validate"}));
    EXPECT_FALSE(pane().panelSwitches().at(RightPanel::settings)->isActive());
}

// Closing removes a panel from the pane's bookkeeping at once, while the column animates on the
// kit clock. The old view stays visible for the 0.2 s transition and is then deleted with
// deleteLater.
TEST_F(EditorPaneTest, ASinglePanelComesAndGoesWithTheTransitionOnTheKitClock) {
    pane().show();
    QCoreApplication::sendPostedEvents();
    corvane::CorvaneFloatingPanelColumn *panels = pane().panelColumn();

    QPointer<CorvaneFloatingPanel> settingsPanel = pane().panelView(RightPanel::settings);
    press(RightPanel::settings);
    // Closed at once for the pane; on screen it fades out over 0.2 s.
    EXPECT_EQ(pane().panelView(RightPanel::settings), nullptr);
    // The pane already reports Settings closed, so column() skips it while its view is still on
    // screen.
    EXPECT_EQ(column(), (std::vector<QString>{"Editor", "Bulk Style"}));
    EXPECT_TRUE(panels->isRearranging());
    // At 199 ms the fading view still exists and is visible. The next millisecond brings it to 200
    // ms and ends the transition.
    kitClock.advance(std::chrono::milliseconds(199));
    ASSERT_NE(settingsPanel, nullptr);
    EXPECT_TRUE(settingsPanel->isVisible());
    kitClock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(panels->isRearranging());
    // Only after the deferred deletions are flushed does the QPointer turn null. This shows the
    // view was deleted rather than kept for reuse.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(settingsPanel, nullptr);

    press(RightPanel::validate);
    EXPECT_EQ(column(), (std::vector<QString>{"Editor", "Bulk Style", "Validate"}));
    EXPECT_TRUE(panels->isRearranging());
    // Advancing by exactly panelTransition ends the opening animation of Validate.
    kitClock.advance(CorvaneFloatingPanelColumn::panelTransition);
    EXPECT_FALSE(panels->isRearranging());

    // Opened and closed by the preset row's buttons, not animated.
    addUserPreset("Mine", {});
    // With Settings closed, the rename button reopens it without starting a transition, so
    // isRearranging stays false.
    pane().presetPicker()->renameButton()->click();
    EXPECT_NE(pane().panelView(RightPanel::settings), nullptr);
    EXPECT_FALSE(panels->isRearranging());
}

TEST_F(EditorPaneTest, ValidateGetsANewTileEachTimeAndItsExpandButtonOpensTheWindow) {
    press(RightPanel::validate);
    EXPECT_EQ(tilesMade, 1);
    // first tracks the first tile. After the panel closes and deletions are flushed, it is null,
    // so each opening builds a new tile and tilesMade reaches 2.
    const QPointer<QWidget> first = pane().validationTile();
    ASSERT_TRUE(first);
    press(RightPanel::validate);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pane().panelView(RightPanel::validate), nullptr);
    EXPECT_FALSE(first);
    press(RightPanel::validate);
    EXPECT_EQ(tilesMade, 2);
    EXPECT_EQ(qobject_cast<QLabel *>(pane().validationTile())->text(), QStringLiteral("tile 2"));

    CorvaneFloatingPanel *validate = pane().panelView(RightPanel::validate);
    ASSERT_NE(validate->expandButton(), nullptr);
    // Expanding asks for the "fcpxmlValidation" window but leaves the panel open: panelView still
    // returns the same view.
    validate->expandButton()->click();
    EXPECT_EQ(opened, std::vector<QString>{"fcpxmlValidation"});
    EXPECT_EQ(pane().panelView(RightPanel::validate), validate);
    for (const RightPanel panel :
         {RightPanel::editor, RightPanel::settings, RightPanel::bulkStyle}) {
        // Only Validate can expand. For the other three panels onExpandAction returns false and
        // their views carry no expand button.
        EXPECT_FALSE(pane().onExpandAction(panel));
        EXPECT_EQ(pane().panelView(panel)->expandButton(), nullptr);
    }
}

// The validation window opens only when the drop path changes to a different one. A path already
// set when the pane is built opens nothing, and so does the same path set again. Clearing to
// nullopt opens nothing, but afterwards the earlier path counts as a change again, so the count
// goes from 1 to 2.
TEST_F(EditorPaneTest, ADroppedFCPXMLOpensTheValidationWindowOnlyOnAChangeToAnotherFile) {
    state().setPendingXMLDropURL(std::filesystem::path("/drops/first.fcpxml"));
    // The pane is built only after the first drop path is set, so that path is its starting value.
    pane();
    EXPECT_TRUE(opened.empty());
    state().setPendingXMLDropURL(std::filesystem::path("/drops/first.fcpxml"));
    EXPECT_TRUE(opened.empty());
    state().setPendingXMLDropURL(std::filesystem::path("/drops/second.fcpxml"));
    EXPECT_EQ(opened, std::vector<QString>{"fcpxmlValidation"});
    // The window takes the file and clears it: that opens nothing.
    state().setPendingXMLDropURL(std::nullopt);
    EXPECT_EQ(opened.size(), 1U);
    state().setPendingXMLDropURL(std::filesystem::path("/drops/second.fcpxml"));
    EXPECT_EQ(opened.size(), 2U);
}

// Conform is built-in: rename, delete and the name field are hidden, while reset and the caption
// show. Its copy, "Conform Copy", is a user preset, and every one of those flips.
TEST_F(EditorPaneTest, ButtonsFollowThePresetsKind) {
    activate("Conform");
    PresetPickerRow &row = *pane().presetPicker();
    EXPECT_EQ(row.picker()->currentText(), QStringLiteral("Conform"));
    EXPECT_TRUE(row.renameButton()->isHidden());
    EXPECT_FALSE(settings().resetButton()->isHidden());
    EXPECT_TRUE(settings().deleteButton()->isHidden());
    EXPECT_TRUE(settings().nameField()->isHidden());
    EXPECT_FALSE(settings().builtInCaption()->isHidden());
    EXPECT_EQ(settings().builtInCaption()->text(),
              QString::fromUtf8("Built-in preset \u2014 edits apply immediately; duplicate to "
                                "rename"));

    // "New Preset" makes a user copy and opens "Settings" for it.
    press(RightPanel::settings);
    // Settings was open by default, so the press above closed it. The settingsContent check below
    // therefore shows that New Preset reopened it.
    row.newPresetButton()->click();
    EXPECT_EQ(active().name, "Conform Copy");
    EXPECT_EQ(row.picker()->currentText(), QStringLiteral("Conform Copy"));
    ASSERT_NE(pane().settingsContent(), nullptr);
    EXPECT_FALSE(row.renameButton()->isHidden());
    EXPECT_TRUE(settings().resetButton()->isHidden());
    EXPECT_FALSE(settings().deleteButton()->isHidden());
    EXPECT_FALSE(settings().nameField()->isHidden());
    EXPECT_TRUE(settings().builtInCaption()->isHidden());

    // An entered name renames the preset, in the picker too.
    enter(settings().nameField(), QStringLiteral("Trailer"));
    // The rename reaches the stored preset and the picker's text alike.
    EXPECT_EQ(active().name, "Trailer");
    EXPECT_EQ(row.picker()->currentText(), QStringLiteral("Trailer"));

    // The picker chooses the active preset.
    emit row.picker()->activated(0);
    // Emitting activated(0) skips the popup; the pane answers the signal by making the first
    // preset in state().presets() active.
    EXPECT_EQ(state().activePresetID(), state().presets().front().id);
}

// A name and a label from a preset file someone else wrote, with an override and a line break
// in them: the fields that edit them show their controls as escapes, as the picker and every
// other view do, never obeyed; and an edit keeps them, adding only what was typed, as typed.
TEST_F(EditorPaneTest, AnImportedNameAndLabelShowTheirControlsInTheirFieldsAndKeepThemWhenEdited) {
    realEditors = true;
    const std::string name = "Mine\u202E(2)\nback\\slash";
    BurnInElement element(MetadataField::custom);
    element.label = "TC\u202E:\n";
    addUserPreset(name, {element});
    state().selectElement(active().elements.at(0).id, false);
    QLineEdit *field = settings().nameField();
    EXPECT_EQ(field->text(), QStringLiteral("Mine\\u{202E}(2)\\u{0A}back\\slash"));
    // Appending " 2" to the shown text stores the original name plus " 2": the control escapes
    // turn back into the characters they stand for, and the plain backslash stays a single
    // backslash.
    enter(field, field->text() + QStringLiteral(" 2"));
    EXPECT_EQ(active().name, name + " 2");
    EXPECT_EQ(field->text(), QStringLiteral("Mine\\u{202E}(2)\\u{0A}back\\slash 2"));

    auto *editor = pane().editorContent()->findChild<ElementEditor *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->labelField()->text(), QStringLiteral("TC\\u{202E}:\\u{0A}"));
    // Only an escape of a control stands for it; any other is text the user typed.
    enter(editor->labelField(), QStringLiteral("TC\\u{202E}:\\u{0A} \\u{41}"));
    EXPECT_EQ(active().elements.at(0).label, "TC\u202E:\n \\u{41}");
}

// Text typed into the Name and Label fields is stored, burnt in and shown back exactly as
// typed, backslashes and all: a share's path is no escape.
TEST_F(EditorPaneTest, ANameAndALabelAreStoredAndShownAsTyped) {
    // In C++ source "\\\\NAS\\Dailies" is the runtime text \\NAS\Dailies. None of its backslashes
    // starts a control escape, so both fields store and show it unchanged.
    realEditors = true;
    addUserPreset("Mine", {BurnInElement(MetadataField::custom)});
    state().selectElement(active().elements.at(0).id, false);
    const QString typed = QStringLiteral("\\\\NAS\\Dailies");
    QLineEdit *name = settings().nameField();
    enter(name, typed);
    EXPECT_EQ(active().name, "\\\\NAS\\Dailies");
    EXPECT_EQ(name->text(), typed);

    auto *editor = pane().editorContent()->findChild<ElementEditor *>();
    ASSERT_NE(editor, nullptr);
    enter(editor->labelField(), typed);
    EXPECT_EQ(active().elements.at(0).label, "\\\\NAS\\Dailies");
    // The element chip's name label shows the same typed text as the label field.
    EXPECT_EQ(editor->labelField()->text(), typed);
    // Its chip shows it so too.
    EXPECT_EQ(pane().elementList()->chips().at(0)->nameLabel()->text(), typed);
}

// The preset row keeps its width whatever the names: the "+" stays where it is as a name
// grows, and a name of 616 characters is cut short with "…", its menu no wider than its bound.
TEST_F(EditorPaneTest, ThePresetPickerKeepsItsPlaceAndCutsLongNames) {
    // The active preset stays "Mine" throughout. Only its name changes, which the final check on
    // activePresetID confirms.
    const Uuid mine = addUserPreset("Mine", {});
    PresetPickerRow &row = *pane().presetPicker();
    pane().resize(1000, 700);
    pane().show();
    QCoreApplication::sendPostedEvents();
    // The "+" button's x position once the pane is shown and laid out serves as the baseline that
    // every rename must keep.
    const int plusAt = row.newPresetButton()->x();
    auto *picker = qobject_cast<corvane::CorvaneElidingComboBox *>(row.picker());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->shownText(), QStringLiteral("Mine"));
    // The two names are 29 and 616 characters long. Only the second goes over the 300-character
    // bound.
    for (const std::string &name :
         {std::string("Mine, renamed for the trailer"), std::string(616, 'M')}) {
        SCOPED_TRACE(name.size());
        ActivePreset(state()).update([&name](DisplayConfig &preset) { preset.name = name; });
        QCoreApplication::sendPostedEvents();
        // Activating the row's layout applies the new name's size now. Otherwise a stale position
        // could be compared with plusAt.
        row.layout()->activate();
        EXPECT_EQ(row.newPresetButton()->x(), plusAt);
        // The name as every view shows it: 300 characters at most, elided in the middle.
        EXPECT_EQ(picker->currentText().toStdString(),
                  name.size() <= 300 ? name
                                     : std::string(150, 'M').append("\u2026").append(149, 'M'));
    }
    // currentText is the name bounded to 300 characters: 150 "M", "…" and 149 "M". shownText is
    // cut further to fit the width, so for the long name it also ends in "…".
    EXPECT_TRUE(picker->shownText().endsWith(QChar(0x2026)));
    // The popup list is kept within maximumPopupWidth even when holding a 300-character name.
    EXPECT_LE(picker->popupWidth(), corvane::CorvaneElidingComboBox::maximumPopupWidth);
    EXPECT_EQ(state().activePresetID(), mine);
}

TEST_F(EditorPaneTest, TheDeleteButtonOfTheOnlyPresetDoesNothing) {
    const Uuid mine = addUserPreset("Mine", {});
    // Setting the presets to just the active one leaves a single preset, which delete must keep.
    state().setPresets({active()});
    state().setActivePresetID(mine);
    PlainButton *remove = settings().deleteButton();
    EXPECT_FALSE(remove->isHidden());
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    // The button is visible and enabled, yet a click neither removes the last preset nor asks
    // anything.
    EXPECT_EQ(presetNames(), std::vector<std::string>{"Mine"});
    // Nothing to lose: nothing asked.
    EXPECT_TRUE(asked.empty());
}

// A user's preset is gone for good once deleted: the button asks first, and a stray key that
// reaches it (Space after a Shift+Tab out of the name field) deletes nothing.
TEST_F(EditorPaneTest, DeleteAsksFirstAndDeletesOnlyThePresetItNamedWhenConfirmed) {
    // The "<b>" in the name checks that the question quotes it as text; the next test shows the
    // box renders such markup literally.
    const Uuid mine = addUserPreset("Mine <b>", {});
    const std::vector<std::string> names = presetNames();
    pane().show();
    // The window must be active for keyboard focus and key events to reach its widgets offscreen.
    QApplication::setActiveWindow(&pane());
    settings().nameField()->setFocus();
    QTest::keyClick(settings().nameField(), Qt::Key_Backtab, Qt::ShiftModifier);
    // Shift+Tab from the name field lands on the delete button. Space on a focused button clicks
    // it, and the check is that this only asks.
    ASSERT_EQ(QApplication::focusWidget(), settings().deleteButton());
    QTest::keyClick(settings().deleteButton(), Qt::Key_Space);
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].first, QString::fromUtf8("Delete \u201CMine <b>\u201D?"));
    EXPECT_EQ(asked[0].second,
              QStringLiteral("The preset and its elements are removed. This can't be undone."));
    EXPECT_EQ(actions[0], QStringLiteral("Delete"));
    // showDeletePresetConfirm stays true while the question is open, and a second click adds no
    // question.
    EXPECT_TRUE(pane().showDeletePresetConfirm());
    EXPECT_EQ(presetNames(), names);
    // One question at a time.
    settings().deleteButton()->click();
    EXPECT_EQ(asked.size(), 1U);
    // std::exchange takes the callback and leaves answerReset empty, so only the next question
    // sets it again. Calling the empty one would throw std::bad_function_call.
    std::exchange(answerReset, nullptr)(false);
    EXPECT_FALSE(pane().showDeletePresetConfirm());
    EXPECT_EQ(presetNames(), names);

    // Asked about "Mine <b>", answered after another preset was chosen: that one stays active.
    settings().deleteButton()->click();
    // The answer arrives after Colorist became active. Confirming removes the "Mine <b>" preset by
    // its id, and Colorist stays active.
    activate("Colorist");
    std::exchange(answerReset, nullptr)(true);
    EXPECT_EQ(std::ranges::count(state().presets(), mine, &DisplayConfig::id), 0);
    EXPECT_EQ(presetNames().size(), names.size() - 1);
    EXPECT_EQ(active().name, "Colorist");
}

// Cancelling the reset leaves Conform's cleared elements as they are. Confirming brings its
// elements back and keeps it built-in.
TEST_F(EditorPaneTest, ResetAsksFirstAndResetsOnlyWhenConfirmed) {
    activate("Conform");
    ActivePreset(state()).update([](DisplayConfig &preset) { preset.elements.clear(); });
    settings().resetButton()->click();
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].first, QString::fromUtf8("Reset \u201C"
                                                "Conform\u201D to its factory default?"));
    EXPECT_EQ(asked[0].second,
              QStringLiteral("This discards any changes you've made to this built-in preset. "
                             "This can't be undone."));
    EXPECT_TRUE(pane().showResetPresetConfirm());
    // One question at a time.
    settings().resetButton()->click();
    // A second click while the question is open asks nothing, so asked keeps one entry.
    EXPECT_EQ(asked.size(), 1U);
    std::exchange(answerReset, nullptr)(false);
    EXPECT_FALSE(pane().showResetPresetConfirm());
    EXPECT_TRUE(active().elements.empty());

    settings().resetButton()->click();
    std::exchange(answerReset, nullptr)(true);
    EXPECT_FALSE(active().elements.empty());
    EXPECT_TRUE(active().isBuiltIn);
}

TEST_F(EditorPaneTest, TheConfirmationSaysItsActionOrCancel) {
    // confirmation() builds the box without showing it, so its texts, buttons and roles can be
    // read directly.
    const std::unique_ptr<QMessageBox> box = DisplaySettingsView::confirmation(
        nullptr, {QStringLiteral("Reset \u201C<b>&\u201D?"), QStringLiteral("Gone."),
                  QStringLiteral("Reset")});
    // The question is the emphasised title, shown as it is written.
    QTextDocument title;
    // The box text is rich text. Read back as plain text, the title shows "<b>&" literally, so the
    // markup in it is escaped, while the title itself is made bold.
    title.setHtml(box->text());
    EXPECT_EQ(title.toPlainText(), QStringLiteral("Reset \u201C<b>&\u201D?"));
    EXPECT_GE(title.begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(box->textFormat(), Qt::RichText);
    EXPECT_EQ(box->informativeText(), QStringLiteral("Gone."));
    QStringList buttons;
    // Each button becomes "text:role". Sorting the list makes the check independent of the order
    // buttons() returns.
    for (QAbstractButton *button : box->buttons()) {
        buttons << button->text() + QLatin1Char(':') + QString::number(box->buttonRole(button));
    }
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Cancel:%1").arg(QMessageBox::RejectRole),
                                    QStringLiteral("Reset:%1").arg(QMessageBox::DestructiveRole)}));
    // Cancel is both default and escape button, so Return and Escape both cancel.
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(box->escapeButton(), box->defaultButton());
    // "Reset" is drawn as what cannot be undone; "Cancel" as any button.
    for (QAbstractButton *button : box->buttons()) {
        // A button's foreground is red exactly when its role is DestructiveRole. With these two
        // buttons, only Reset is red.
        EXPECT_EQ(corvane::foregroundOf(button) == corvane::Color::red(),
                  box->buttonRole(button) == QMessageBox::DestructiveRole)
            << button->text().toStdString();
    }
    // A stray Space in the open question cancels.
    box->open();
    // open() returns at once, so the test can activate the box and send a key while it is open.
    // The focused widget's Space ends up clicking Cancel.
    QApplication::setActiveWindow(box.get());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(box->clickedButton(), box->defaultButton());
}

// The editor panel (through the bridge) chooses another preset while the user is in a
// dialog: the dialog's answer must neither reach a view that is gone nor another preset.
TEST_F(EditorPaneTest, AColourChosenAfterTheEditorWentIsWrittenNowhere) {
    // The loop runs twice: once answering after the picker's call returns, and once from
    // whilePicking inside it. Each round adds a fresh "Mine" preset and its editor.
    realEditors = true;
    for (const bool whileInThePickersCall : {false, true}) {
        SCOPED_TRACE(whileInThePickersCall ? "answered inside the picker's call"
                                           : "answered later");
        addUserPreset("Mine", {BurnInElement(MetadataField::sourceTC)});
        state().selectElement(active().elements.at(0).id, false);
        auto *editor = pane().editorContent()->findChild<ElementEditor *>();
        ASSERT_NE(editor, nullptr);
        // The presets snapshot is compared after the colour answer, to show that no preset
        // changed.
        const std::vector<DisplayConfig> before = state().presets();
        const auto switchElsewhere = [this] {
            activate("Conform");
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The editor, its well and the element it edited are gone from the panel.
            EXPECT_EQ(colourAsker, nullptr);
            // colourAsker is null by now, so the well is gone before the answer is given. exchange
            // empties answerColour, and ASSERT_TRUE in the next round checks that a new request
            // set it.
            std::exchange(answerColour, nullptr)(QColor(Qt::red));
        };
        if (whileInThePickersCall) {
            whilePicking = switchElsewhere;
        }
        editor->textColor()->click();
        if (!whileInThePickersCall) {
            ASSERT_TRUE(answerColour);
            switchElsewhere();
        }
        // whilePicking is cleared so that the next round, or any later picker call, does not rerun
        // the switch.
        whilePicking = nullptr;
        EXPECT_EQ(state().presets(), before);
        EXPECT_EQ(editorShows(), QStringList{QStringLiteral("Select an element to edit it.")});
    }
}

TEST_F(EditorPaneTest, TheResetConfirmationResetsThePresetItNamedOrNothing) {
    // named copies the preset with that name, so each check reads the state as it is after the
    // answer.
    const auto named = [this](const std::string &name) {
        return *std::ranges::find(state().presets(), name, &DisplayConfig::name);
    };
    const auto edit = [this](const std::string &name) {
        activate(name);
        ActivePreset(state()).update([](DisplayConfig &preset) { preset.elements.clear(); });
    };
    edit("Colorist");
    edit("Conform");
    const Uuid conform = named("Conform").id;

    // Asked about "Conform"; "Colorist" is chosen elsewhere before the answer.
    settings().resetButton()->click();
    // The question names Conform, the preset active when reset was clicked.
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked.back().first, QString::fromUtf8("Reset \u201CConform\u201D to its factory "
                                                    "default?"));
    // Colorist becomes active before the answer. Confirming still resets Conform by its identity,
    // which keeps its id, and Colorist keeps its cleared elements.
    activate("Colorist");
    std::exchange(answerReset, nullptr)(true);
    EXPECT_FALSE(named("Conform").elements.empty());
    EXPECT_EQ(named("Conform").id, conform);
    EXPECT_TRUE(named("Colorist").elements.empty());
    EXPECT_EQ(active().name, "Colorist");
    EXPECT_FALSE(pane().showResetPresetConfirm());

    // Asked about "Colorist", which is deleted before the answer: nothing is reset.
    settings().resetButton()->click();
    // This question names Colorist, now active. Colorist is then removed, Conform made active and
    // edited again, so there is nothing to reset and the answer changes no preset.
    std::vector<DisplayConfig> rest = state().presets();
    std::erase_if(rest, [](const DisplayConfig &preset) { return preset.name == "Colorist"; });
    state().setPresets(rest, conform);
    edit("Conform");
    const std::vector<DisplayConfig> before = state().presets();
    std::exchange(answerReset, nullptr)(true);
    EXPECT_EQ(state().presets(), before);

    // The pane went before the answer: nothing happens.
    settings().resetButton()->click();
    // The answer callback outlives the pane. Calling it once the pane is destroyed leaves every
    // preset as it was.
    pane_.reset();
    std::exchange(answerReset, nullptr)(true);
    EXPECT_EQ(state().presets(), before);
}

// A panel that scrolls never shows a row cut by its edge (a line of text cut mid-glyph).
TEST_F(EditorPaneTest, AScrollingPanelShowsWholeRowsOnly) {
    // At 560 pixels high the Settings panel must scroll, which the assertion on the bar's maximum
    // checks before anything else.
    activate("Conform");
    pane().resize(1000, 560);
    pane().show();
    // Posted events are flushed three times in case handling one round posts more layout work.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
    }
    auto *scroll = pane().panelView(RightPanel::settings)->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the panel does not scroll at this size";
    // Four positions are checked: the top, a third, half, and the bottom of the scroll range.
    for (const int value : {0, bar->maximum() / 3, bar->maximum() / 2, bar->maximum()}) {
        SCOPED_TRACE(value);
        bar->setValue(value);
        QCoreApplication::sendPostedEvents();
        QWidget *viewport = scroll->viewport();
        // A mask on the viewport limits what is shown; without one, the whole viewport rectangle
        // counts.
        const QRegion shown =
            viewport->mask().isEmpty() ? QRegion(viewport->rect()) : viewport->mask();
        int whole = 0;
        for (QWidget *part : scroll->widget()->findChildren<QWidget *>()) {
            // Only leaf widgets count. Containers such as group frames may cross the edge, but a
            // label, check box, combo box or line edit may not.
            const bool leaf = qobject_cast<QLabel *>(part) || qobject_cast<QCheckBox *>(part) ||
                              qobject_cast<QComboBox *>(part) || qobject_cast<QLineEdit *>(part);
            if (!leaf || !part->isVisibleTo(scroll->widget())) {
                continue;
            }
            const QRect at(part->mapTo(viewport, QPoint(0, 0)), part->size());
            const QRegion inView = shown.intersected(at);
            // Each leaf is either wholly inside the shown region or wholly outside it. A partial
            // overlap fails, naming the class and its y.
            EXPECT_TRUE(inView.isEmpty() || inView == QRegion(at))
                << part->metaObject()->className() << " at " << at.y();
            whole += inView.isEmpty() ? 0 : 1;
        }
        // At least one whole row is in view at every scroll position.
        EXPECT_GT(whole, 0);
    }
}

// Typing writes nothing. The name is written once, when focus leaves the field, and to the preset
// shown when it was typed.
TEST_F(EditorPaneTest, ANameIsWrittenOnceItIsTypedAndToThePresetItWasTypedFor) {
    const Uuid mine = addUserPreset("Mine", {});
    pane().show();
    QApplication::setActiveWindow(&pane());
    QLineEdit *name = settings().nameField();
    QComboBox *picker = pane().presetPicker()->picker();
    const auto named = [this](const Uuid &id) {
        return std::ranges::find(state().presets(), id, &DisplayConfig::id)->name;
    };

    name->setFocus(Qt::OtherFocusReason);
    name->clear();
    // The counter is zeroed after clear(), so only writes caused by typing and leaving the field
    // are counted.
    presetWrites = 0;
    QTest::keyClicks(name, QStringLiteral("Trailer"));
    EXPECT_EQ(presetWrites, 0);
    EXPECT_EQ(picker->currentText(), QStringLiteral("Mine"));
    // Left with a click elsewhere: written once.
    picker->setFocus(Qt::MouseFocusReason);
    // Focus moving to the picker ends the edit: one write, and the picker shows the new name.
    EXPECT_EQ(named(mine), "Trailer");
    EXPECT_EQ(presetWrites, 1);
    EXPECT_EQ(picker->currentText(), QStringLiteral("Trailer"));

    // Another preset is chosen elsewhere while a name is typed: the name is the one typed for
    // the preset that was shown, and the field shows the new preset's.
    name->setFocus(Qt::OtherFocusReason);
    // Adding "Other" while "Teaser" is being typed writes the pending name to Mine. Other keeps
    // its own name, and the field now shows "Other".
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Teaser"));
    const Uuid other = addUserPreset("Other", {});
    EXPECT_EQ(named(mine), "Teaser");
    EXPECT_EQ(named(other), "Other");
    EXPECT_EQ(name->text(), QStringLiteral("Other"));
    activate("Conform");
    // Activating Conform later writes nothing onto Other, so the field's text was not taken for a
    // new edit.
    EXPECT_EQ(named(other), "Other");
    EXPECT_EQ(active().name, "Conform");
}

TEST_F(EditorPaneTest, RenameOpensSettingsAndMovesIntoTheNameFieldAfterTheDelay) {
    // Settings is closed first, so the rename button has to reopen it.
    addUserPreset("Mine", {});
    press(RightPanel::settings);
    ASSERT_EQ(pane().settingsContent(), nullptr);
    pane().show();
    QApplication::setActiveWindow(&pane());
    pane().presetPicker()->renameButton()->click();
    ASSERT_NE(pane().settingsContent(), nullptr);
    EXPECT_TRUE(pane().panelSwitches().at(RightPanel::settings)->isActive());
    // The name field takes focus only when the delayed work runs. The work is tied to the pane,
    // and running it by hand gives the field focus.
    EXPECT_FALSE(settings().nameField()->hasFocus());
    ASSERT_TRUE(delayed);
    EXPECT_EQ(delayedContext, &pane());
    delayed();
    EXPECT_TRUE(settings().nameField()->hasFocus());
    EXPECT_EQ(DisplaySettingsView::renameFocusDelay, std::chrono::milliseconds(50));
}

// Without an active preset, the canvas's container hides, a label says so and the editor shows its
// hint. activePreset() then gives a "Custom" preset with two elements.
TEST_F(EditorPaneTest, WithoutAnActivePresetTheCanvasAndTheEditorGiveWay) {
    activate("Conform");
    state().selectElement(active().elements.at(0).id, false);
    EXPECT_FALSE(pane().canvas()->parentWidget()->isHidden());
    EXPECT_TRUE(pane().noPresetLabel()->isHidden());
    EXPECT_EQ(editorShows(),
              QStringList{QString::fromStdString(active().elements.at(0).id.uuidString())});

    deactivate();
    EXPECT_TRUE(pane().canvas()->parentWidget()->isHidden());
    EXPECT_FALSE(pane().noPresetLabel()->isHidden());
    EXPECT_EQ(pane().noPresetLabel()->text(), QStringLiteral("No preset selected."));
    EXPECT_EQ(editorShows(), QStringList{QStringLiteral("Select an element to edit it.")});
    EXPECT_EQ(pane().activePreset().name, "Custom");
    EXPECT_EQ(pane().activePreset().elements.size(), 2U);

    // A switch turned on without a preset is off again at once, and nothing is stored.
    const std::vector<DisplayConfig> before = state().presets();
    // A toggle clicked with no preset turns off again at once and stores nothing. The pickers show
    // "Full Frame" and "Default".
    settings().stackedLayersToggle()->click();
    EXPECT_FALSE(settings().stackedLayersToggle()->isChecked());
    EXPECT_EQ(state().presets(), before);
    EXPECT_EQ(settings().aspectRatioPicker()->menu()->currentText(), QStringLiteral("Full Frame"));
    EXPECT_EQ(settings().stackOrderPicker()->currentText(), QStringLiteral("Default"));
}

TEST_F(EditorPaneTest, TheEditorShowsOnlyAnElementOfTheActivePreset) {
    // The selection of a Conform element survives while Colorist is active, where the editor shows
    // its hint. Returning to Conform shows the element again.
    activate("Conform");
    const Uuid element = active().elements.at(0).id;
    state().selectElement(element, false);
    activate("Colorist");
    EXPECT_EQ(editorShows(), QStringList{QStringLiteral("Select an element to edit it.")});
    activate("Conform");
    EXPECT_EQ(editorShows(), QStringList{QString::fromStdString(element.uuidString())});
}

TEST_F(EditorPaneTest, OptionRowsWriteOnceAndFollowThePreset) {
    addUserPreset("Mine", {});
    // Each toggle click is one preset write. Index 1 of the stack order picker sets V1 on top, and
    // index 1 of the aspect menu gives 2.39.
    const int writes = presetWrites;
    settings().stackedLayersToggle()->click();
    EXPECT_EQ(presetWrites, writes + 1);
    EXPECT_EQ(active().showStackedLayers, true);
    settings().stackedLayersToggle()->click();
    EXPECT_EQ(active().showStackedLayers, false);
    emit settings().stackOrderPicker()->activated(1);
    EXPECT_EQ(active().stackedLayersV1OnTop, true);
    emit settings().aspectRatioPicker()->menu()->activated(1);
    EXPECT_EQ(active().visiblePictureAspectRatio, 2.39);

    // Switching to Conform shows Conform's own option values, not those just set on Mine.
    activate("Conform");
    EXPECT_FALSE(settings().stackedLayersToggle()->isChecked());
    EXPECT_EQ(settings().stackOrderPicker()->currentText(), QStringLiteral("Default"));
}

TEST_F(EditorPaneTest, HeaderMovesClearOfTheWindowControlsWhileTheSidebarIsCollapsed) {
    // Collapsing the sidebar gives a 162-pixel inset, applied as the left margin of the header
    // icon's row. Expanding it returns the margin to 0.
    EXPECT_EQ(pane().headerInset(), 0);
    pane().setSidebarCollapsed(true);
    EXPECT_EQ(pane().headerInset(), 162);
    EXPECT_EQ(pane().headerIcon()->parentWidget()->layout()->contentsMargins().left(), 162);
    pane().setSidebarCollapsed(false);
    EXPECT_EQ(pane().headerIcon()->parentWidget()->layout()->contentsMargins().left(), 0);
}

TEST_F(EditorPaneTest, TextsTooltipsAndAccessibleNames) {
    activate("Conform");
    EXPECT_TRUE(labels(&pane()).contains(QStringLiteral("Display Settings")));
    QAbstractButton *separate = pane().separateWindowButton();
    EXPECT_EQ(tooltip(separate), QStringLiteral("Open as a separate, freely-movable window"));
    EXPECT_EQ(separate->accessibleName(), QStringLiteral("Open in Separate Window"));
    // The separate-window button asks for the "positionPreview" window through the open callback.
    separate->click();
    EXPECT_EQ(opened, std::vector<QString>{"positionPreview"});

    // Each row gives a button, its tooltip and its accessible name. The loop checks both texts for
    // every row under its name.
    const struct {
        QWidget *button;
        const char *tooltip;
        const char *name;
    } buttons[] = {
        {pane().presetPicker()->newPresetButton(), "New preset (duplicates the current one)",
         "New Preset"},
        {pane().presetPicker()->renameButton(), "Rename preset", "Rename Preset"},
        {settings().duplicateButton(), "Duplicate preset", "Duplicate"},
        {settings().exportButton(),
         "Export preset as .json \u2014 e.g. to ship as a factory default", "Export Preset"},
        {settings().importButton(), "Import preset from .json", "Import Preset"},
        {settings().resetButton(), "Reset to factory default", "Reset to Factory Default"},
        {settings().deleteButton(), "Delete preset", "Delete Preset"},
    };
    for (const auto &[button, tip, name] : buttons) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tooltip(button), QString::fromUtf8(tip));
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(name));
    }
    EXPECT_EQ(settings().duplicateButton()->text(), QStringLiteral("Duplicate"));

    // Labels are collected recursively from the Settings content, so the helper texts are found
    // wherever they are nested.
    const QStringList shown = labels(&settings());
    for (const char *text : {
             "Visible Picture",
             "a visual reference line in the Position Preview \u2014 positioning stays free "
             "unless \"Constrain\" below is on",
             "off by default \u2014 lets you deliberately place titles in the letterbox/pillarbox "
             "bars",
             "adds Source TC/Frame/Reel/Scene-Shot/Source File for every stacked layer, directly "
             "below",
             "Stack order",
             "only affects the Stacked Layers \u2014 Reel/File and \u2014 Slate/TC composite "
             "elements",
             "off by default \u2014 when on, hides all burn-in elements while the playhead is "
             "over a title/generator placeholder (e.g. a black FILLER slate) with no real source "
             "clip",
         }) {
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
    }
    EXPECT_EQ(settings().constrainToggle()->text(), QStringLiteral("Constrain to visible picture"));
    EXPECT_EQ(settings().stackedLayersToggle()->text(),
              QString::fromUtf8("Show stacked video layers (V2, V3, \u2026)"));
    EXPECT_EQ(settings().hideOnGeneratorsToggle()->text(),
              QStringLiteral("Hide on generator/filler clips"));
    QStringList orders;
    for (int i = 0; i < settings().stackOrderPicker()->count(); ++i) {
        orders << settings().stackOrderPicker()->itemText(i);
    }
    EXPECT_EQ(orders, (QStringList{"Default", "V1 on top", "V1 on bottom"}));
    // The stack order picker's width is capped at 160 pixels.
    EXPECT_EQ(settings().stackOrderPicker()->maximumWidth(), 160);

    // The Bulk Style panel's labels include each section title listed.
    const QStringList bulk = labels(pane().bulkStyleContent());
    for (const char *title :
         {"Font Size", "Text Alignment", "Text Color", "Font Opacity", "Background Color"}) {
        EXPECT_TRUE(bulk.contains(QString::fromUtf8(title))) << title;
    }
}

} // namespace
} // namespace tandrel::testing
