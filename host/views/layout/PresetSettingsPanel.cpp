/*
 * Builds the layout editor's settings panel in three bands: action buttons, then the name field or
 * the built-in caption, then the option rows. It keeps all three in step with the state object.
 * Option controls write through PresetOptions at once and then redraw from the preset. The name
 * field commits only when editing ends, and it writes by preset id. refresh runs after every
 * preset-list or active-id change and after each option write. It first writes any half-typed name
 * to the preset it was typed for, then reads visibility and values from the active preset, with
 * signals blocked so that showing a value never writes it back.
 */
#include "host/views/layout/PresetSettingsPanel.h"

#include "designkit/Color.h"
#include "designkit/CorvaneDivider.h"
#include "designkit/CorvaneScrollArea.h"
#include "designkit/Palette.h"
#include "host/state/AppState.h"
#include "host/views/common/QtText.h"
#include "host/views/layout/AspectRatioPickerView.h"
#include "host/views/layout/EditorControls.h"
#include "host/views/layout/EditorStyle.h"
#include "host/views/layout/PlainButton.h"
#include "host/views/layout/PresetManagement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tandrel {

using corvane::Color;

namespace {

// A checkbox in the editor's toggle style using the caption2 font; the caller connects its clicked
// signal.
QCheckBox *toggle(const char *title) {
    auto *box = new QCheckBox(qtText(title));
    EditorStyle::toggle(box, EditorStyle::caption2());
    return box;
}

// An option: its control row, and its help text under it.
QWidget *optionRow(QLayout *controls, const char *help) {
    // The row widget owns the stack, and the stack takes over the controls layout. The help text
    // sits 2 pixels below the controls, as a wrapping label in the tertiary color.
    auto *row = new QWidget;
    auto *stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addLayout(controls);
    stack->addWidget(
        EditorStyle::wrappingLabel(qtText(help), EditorStyle::caption2(), EditorStyle::tertiary()));
    return row;
}

QHBoxLayout *controlRow() {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    return row;
}

} // namespace

PresetSettingsPanel::PresetSettingsPanel(AppState &state, Actions actions, QWidget *parent)
    : QWidget(parent), state_(state), options_(state) {
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(4, 4, 4, 4);
    stack->setSpacing(4);
    stack->addWidget(makeActionRow(std::move(actions)));
    stack->addWidget(makeNameRow());
    stack->addSpacing(2);
    stack->addWidget(new corvane::CorvaneDivider(0));
    stack->addSpacing(2);
    stack->addWidget(makeOptionRows());
    stack->addStretch(1);

    // Each signal redraws the whole panel. When a second call arrives for the same change,
    // namedPreset_ is already current, so that call only shows the values again.
    connect(&state, &AppState::presetsChanged, this, &PresetSettingsPanel::refresh);
    connect(&state, &AppState::activePresetIDChanged, this, &PresetSettingsPanel::refresh);
    // namedPreset_ starts default-constructed, so this first call takes the active id. The field
    // is not modified yet, so no rename is written.
    refresh();
}

QWidget *PresetSettingsPanel::makeActionRow(Actions actions) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QFont font = EditorStyle::caption();
    duplicate_ = plainButton(QStringLiteral("plus.square.on.square"), QStringLiteral("Duplicate"),
                             font, QStringLiteral("Duplicate preset"), QStringLiteral("Duplicate"));
    export_ = plainButton(QStringLiteral("square.and.arrow.up"), {}, font,
                          QStringLiteral("Export preset as .json — e.g. to ship as a factory "
                                         "default"),
                          QStringLiteral("Export Preset"));
    import_ =
        plainButton(QStringLiteral("square.and.arrow.down"), {}, font,
                    QStringLiteral("Import preset from .json"), QStringLiteral("Import Preset"));
    reset_ = plainButton(QStringLiteral("arrow.counterclockwise"), {}, font,
                         QStringLiteral("Reset to factory default"),
                         QStringLiteral("Reset to Factory Default"));
    delete_ = plainButton(QStringLiteral("trash"), {}, font, QStringLiteral("Delete preset"),
                          QStringLiteral("Delete Preset"));
    // Each button is paired with a pointer into the local actions copy so the loop below can move
    // the callback out. An empty function leaves its button unconnected, but the button is still
    // shown.
    const std::pair<PlainButton *, std::function<void()> *> buttons[] = {
        {duplicate_, &actions.duplicate}, {export_, &actions.exportPreset},
        {import_, &actions.importPreset}, {reset_, &actions.reset},
        {delete_, &actions.remove},
    };
    for (const auto &[button, action] : buttons) {
        // Only the delete button is drawn in red.
        corvane::corvaneForeground(button, button == delete_ ? Color::red() : Color::primary());
        if (*action) {
            // Each callback is moved into its connection exactly once; actions is the
            // constructor's by-value copy.
            connect(button, &QAbstractButton::clicked, this, std::move(*action));
        }
        layout->addWidget(button, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    return row;
}

QWidget *PresetSettingsPanel::makeNameRow() {
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    nameField_ = new QLineEdit;
    EditorStyle::roundedField(nameField_, EditorStyle::caption());
    nameField_->setPlaceholderText(QStringLiteral("Name"));
    nameField_->setAccessibleName(QStringLiteral("Name"));
    // The preset is renamed once the name is typed (Return, or leaving the field), not at
    // every keystroke: each rename is saved, written into the snapshot and published.
    EditorControls::commitWhenDone(
        nameField_, [this](const std::string &name) { rename(namedPreset_, name); },
        [this] { refresh(); });
    layout->addWidget(nameField_);
    // Shown instead of the name field while a built-in preset is active; refresh always makes the
    // two visible in opposite ways.
    builtInCaption_ = EditorStyle::wrappingLabel(qtText(PresetManagement::builtInCaption),
                                                 EditorStyle::caption2(), EditorStyle::tertiary());
    layout->addWidget(builtInCaption_);
    return row;
}

QWidget *PresetSettingsPanel::makeOptionRows() {
    auto *rows = new QWidget;
    // The panel scrolls by the option rows.
    corvane::CorvaneScrollArea::markRowGroup(rows);
    auto *layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    // Each write is followed by a redraw from the preset: a write without an active preset is
    // dropped, and the control must not show a value that was never stored.
    const auto writeThenShow = [this](auto write) {
        return [this, write](auto value) {
            write(value);
            refresh();
        };
    };

    QHBoxLayout *ratio = controlRow();
    ratio->addWidget(EditorStyle::label(qtText(PresetOptions::visiblePictureTitle),
                                        EditorStyle::caption2(), EditorStyle::secondary()));
    // The picker gets getter and setter closures instead of the state object. The panel's refresh
    // redraws it through aspectRatio_->refresh().
    aspectRatio_ = new AspectRatioPickerView(
        [this] { return options_.visiblePictureAspectRatio(); },
        [this](std::optional<double> value) { options_.setVisiblePictureAspectRatio(value); });
    ratio->addWidget(aspectRatio_);
    ratio->addStretch(1);
    layout->addWidget(optionRow(ratio, PresetOptions::visiblePictureHelp));

    // box is a reference to one of the panel's checkbox fields, so the checkbox built here is
    // stored there. set is a pointer to the PresetOptions setter that the toggle calls.
    const auto switchRow = [&](QCheckBox *&box, const char *title, const char *help,
                               void (PresetOptions::*set)(bool)) {
        box = toggle(title);
        // clicked is not emitted by setChecked, so the values refresh shows never reach the
        // setter.
        connect(box, &QCheckBox::clicked, this,
                writeThenShow([this, set](bool on) { (options_.*set)(on); }));
        QHBoxLayout *row = controlRow();
        row->addWidget(box);
        row->addStretch(1);
        layout->addWidget(optionRow(row, help));
    };
    switchRow(constrain_, PresetOptions::constrainTitle, PresetOptions::constrainHelp,
              &PresetOptions::setConstrainToVisiblePicture);
    switchRow(stackedLayers_, PresetOptions::stackedLayersTitle, PresetOptions::stackedLayersHelp,
              &PresetOptions::setShowStackedLayers);

    QHBoxLayout *order = controlRow();
    order->addWidget(EditorStyle::label(qtText(PresetOptions::stackOrderTitle),
                                        EditorStyle::caption2(), EditorStyle::secondary()));
    stackOrder_ = new QComboBox;
    EditorStyle::popUpMenu(stackOrder_, EditorStyle::caption2());
    stackOrder_->setFixedWidth(160);
    stackOrder_->setAccessibleName(qtText(PresetOptions::stackOrderTitle));
    // Items are added in the order of allCases, so a row index is that choice's position in the
    // list.
    for (const StackOrderChoice choice : StackOrderChoice::allCases()) {
        stackOrder_->addItem(qtText(choice.title()));
    }
    connect(stackOrder_, &QComboBox::activated, this, writeThenShow([this](int index) {
                const auto choices = StackOrderChoice::allCases();
                // An index outside the list, such as -1, writes nothing, but the panel is still
                // refreshed.
                if (index >= 0 && index < static_cast<int>(choices.size())) {
                    options_.setStackedLayerOrder(choices[index]);
                }
            }));
    order->addWidget(stackOrder_);
    order->addStretch(1);
    layout->addWidget(optionRow(order, PresetOptions::stackOrderHelp));

    switchRow(hideOnGenerators_, PresetOptions::hideOnGeneratorsTitle,
              PresetOptions::hideOnGeneratorsHelp, &PresetOptions::setHideOnGeneratorClips);
    return rows;
}

void PresetSettingsPanel::focusNameField() {
    // A built-in preset hides the name field, and focus then stays where it was.
    if (!nameField_->isHidden()) {
        nameField_->setFocus(Qt::OtherFocusReason);
    }
}

// Copies the whole list, changes one name and assigns the list back, so the state object handles
// it like any other edit. If the id is no longer in the list, for example because that preset was
// deleted meanwhile, nothing is written.
void PresetSettingsPanel::rename(const Uuid &id, const std::string &name) {
    std::vector<DisplayConfig> presets = state_.presets();
    const auto named = std::ranges::find(presets, id, &DisplayConfig::id);
    if (named == presets.end()) {
        return;
    }
    named->name = name;
    state_.setPresets(std::move(presets));
}

void PresetSettingsPanel::refresh() {
    // Worked: the user types "Wide" for preset A, then preset B becomes active. refresh sees that
    // B differs from A, records B as the named preset, and, because the field is modified, writes
    // "Wide" to A before the field shows B's name.
    if (const Uuid &active = state_.activePresetID(); active != namedPreset_) {
        // Another preset became active while a name was being typed (the editor panel chose
        // it, say): the name is the one typed for the preset that was shown.
        const Uuid typedFor = std::exchange(namedPreset_, active);
        if (nameField_->isModified()) {
            // The flag is cleared before the write, so the refresh that setPresets triggers, and
            // any refresh after it, finds no name waiting to be written.
            nameField_->setModified(false);
            rename(typedFor, storedText(nameField_->text()));
        }
    }
    // One read gives both the actions that apply to the active preset and the name to show.
    const auto [actions, name] = ActivePreset(state_).read([](const DisplayConfig &preset) {
        return std::pair(PresetActions::of(preset), preset.name);
    });
    reset_->setVisible(actions.reset);
    delete_->setVisible(actions.remove);
    nameField_->setVisible(actions.rename);
    builtInCaption_->setVisible(!actions.rename);
    EditorControls::showStored(nameField_, name);

    aspectRatio_->refresh();
    const std::pair<QCheckBox *, bool> switches[] = {
        {constrain_, options_.constrainToVisiblePicture()},
        {stackedLayers_, options_.showStackedLayers()},
        {hideOnGenerators_, options_.hideOnGeneratorClips()},
    };
    // Each box's signals are blocked while it is set, so showing a stored value writes nothing
    // back.
    for (const auto &[box, on] : switches) {
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
    const QSignalBlocker quiet(stackOrder_);
    // The row is selected by casting the choice to int, so each choice's integer value must equal
    // its position in allCases.
    stackOrder_->setCurrentIndex(static_cast<int>(options_.stackedLayerOrder()));
}

} // namespace tandrel
