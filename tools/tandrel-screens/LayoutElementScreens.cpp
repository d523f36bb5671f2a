// The layout editor's element list and element editor as a user meets them: chips in their
// states, and the editor of a timecode, a marker, a stacked-layer and a role element.
#include "tools/tandrel-screens/ScreenRegistry.h"

#include "tools/tandrel-screens/LayoutScreenWindow.h"

#include "designkit/CorvaneFloatingPanelColumn.h"
#include "host/views/layout/DisplaySettingsView.h"
#include "host/views/layout/ElementEditor.h"
#include "host/views/layout/ElementListView.h"
#include "host/views/layout/PlainButton.h"
#include "host/views/layout/RolePickerView.h"
#include "platform/runtime/MainQueue.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>

namespace {

using namespace tandrel;
using tandrel::screens::ScreenContext;

// The role table the pane's role picker gets unless a scene sets its own: each group pairs a uid
// and a name with its subroles, and "R-FX" and "R-VID" have none.
const std::vector<RoleGroup> roleGroups{
    {{"R-DIA", "Dialogue"}, {{"R-DIA-1", "Dialogue-1"}, {"R-DIA-2", "Dialogue-2"}}},
    {{"R-FX", "Effects"}, {}},
    {{"R-MUS", "Music"}, {{"R-MUS-1", "Score"}, {"R-MUS-2", "Source Music"}}},
    {{"R-VID", "Video"}, {}},
};

// What one screen hands to pane(): `elements` becomes a new preset, and `selected` holds indices
// into `elements`, so each must be below its size because pane() reads them with operator[].
struct Scene {
    std::vector<BurnInElement> elements;
    // Selected, the first one primary.
    std::vector<std::size_t> selected = {};
    // A copy of roleGroups by default; "editor-element-roles-empty" passes an empty list to leave
    // the picker with no roles.
    std::vector<RoleGroup> roles = roleGroups;
    // Runs on the shown pane.
    std::function<void(DisplaySettingsView &)> arrange = {};
};

// Builds an element of `field` at vertical position `y`, then lets `edit` change only what a
// screen needs. For example, element(MetadataField::reel, 0.15, disable) gives a disabled reel
// element with posY 0.15.
BurnInElement element(MetadataField field, double y,
                      const std::function<void(BurnInElement &)> &edit = {}) {
    BurnInElement made(field);
    made.posY = y;
    if (edit) {
        edit(made);
    }
    return made;
}

// A user preset of the scene's elements in the pane, with the "Editor" panel open alone.
std::unique_ptr<QWidget> pane(Scene scene) {
    // The state is already started and settled, so the new preset is appended to the presets it
    // holds rather than replacing them.
    std::unique_ptr<AppState> state = screens::editorScreenState();
    DisplayConfig preset(Uuid::random(), "Dailies", false, scene.elements);
    std::vector<DisplayConfig> presets = state->presets();
    presets.push_back(preset);
    state->setPresets(presets);
    // Making the preset active puts the scene's elements in the list and on the canvas.
    state->setActivePresetID(preset.id);
    // Ids go into a set, so a repeated index selects its element only once.
    std::set<Uuid> selection;
    for (const std::size_t index : scene.selected) {
        selection.insert(scene.elements[index].id);
    }
    state->setSelectedElementIDs(selection);
    // Guarded because front() of an empty vector is undefined; with nothing selected, no element
    // is in the editor.
    if (!scene.selected.empty()) {
        state->setSelectedElementID(scene.elements[scene.selected.front()].id);
    }

    // The window takes ownership of the state, and the view is given that same object through
    // ground->state().
    auto ground = std::make_unique<screens::LayoutScreenWindow>(std::move(state));
    DisplaySettingsView::Services paneServices = DisplaySettingsView::Services::standard();
    // Replaces the standard role table with the scene's, so the role screens control which groups
    // the picker lists.
    paneServices.roles = std::make_shared<RoleTable>(scene.roles);
    auto *view = new DisplaySettingsView(
        ground->state(), false, [](const QString &) {}, paneServices);
    // Each call toggles its panel, so the result depends on which panels the view opens with;
    // LayoutScreens' pane compares activePanels() before toggling instead.
    for (const RightPanel panel : {RightPanel::settings, RightPanel::bulkStyle}) {
        view->togglePanel(panel);
    }
    // Shows the column at once, so nothing is caught sliding in.
    view->panelColumn()->setVisible(true);
    ground->layout()->addWidget(view);
    // Runs before `arrange`, so the callback works on a pane whose pending work has been handled.
    screens::settle();
    if (scene.arrange) {
        scene.arrange(*view);
    }
    return ground;
}

// Finds the pane's role picker and clicks the disclosure of group `uuid`. If the picker or the
// button is absent, it does nothing and the screen shows the group closed rather than failing.
void openRoleGroup(DisplaySettingsView &view, const std::string &uuid) {
    if (auto *picker = view.findChild<RolePickerView *>()) {
        if (QAbstractButton *open = picker->disclosure(uuid)) {
            open->click();
        }
    }
}

// The size of the standalone pane screens, 940 by 780.
const QSize size{940, 780};
// The pane as a main window of the opening size holds it beside the sidebar.
const QSize inMainWindow{924, 760};

// A custom text of 98 characters, as a user types a long one.
const char *longLabel = "Watermark applied by Ostrevale Post for the festival review copy of "
                        "reel five, not for release yet";

// Opens the "Add Element..." menu once the pane is on screen, and shows it where it opens,
// as part of the picture (a menu is a window of its own).
void showAddMenu(DisplaySettingsView &view) {
    // Queued, so the click happens once the pane is on screen. The menu is then photographed,
    // hidden, and replaced by a QLabel child of the window. A child label is part of the window's
    // own picture, where a separate menu window would not be.
    QMetaObject::invokeMethod(
        &view,
        [&view] {
            view.elementList()->addButton()->click();
            QMenu *menu = view.elementList()->addMenu();
            const QPixmap shot = menu->grab();
            // The menu's global position is converted to window coordinates, so the label lands
            // exactly where the menu opened.
            const QPoint at = view.window()->mapFromGlobal(menu->pos());
            menu->hide();
            auto *picture = new QLabel(view.window());
            picture->setPixmap(shot);
            picture->setGeometry(QRect(at, shot.size()));
            picture->show();
            picture->raise();
        },
        Qt::QueuedConnection);
}

// Texts that collide in the burn-in: "Add Element..."'s stacking at 48 pixels and a 36-pixel
// "Reel: A001" over "Scene 12 / Take 3".
std::vector<BurnInElement> overlappingElements() {
    // The first four fields are stacked 0.05 apart at 48 pixels with their default labels.
    std::vector<BurnInElement> elements;
    for (const MetadataField field : {MetadataField::sourceTC, MetadataField::projectTC,
                                      MetadataField::clipName, MetadataField::reel}) {
        // posY is 0.05 times the count so far plus one: 0.05, 0.10, 0.15 and 0.20 for the four
        // fields.
        elements.push_back(element(field, 0.05 * static_cast<double>(elements.size() + 1),
                                   [field](BurnInElement &e) {
                                       e.label = std::string(field.defaultLabel());
                                       e.fontSize = 48;
                                   }));
    }
    // A custom text at (x, y), 36 pixels high.
    const auto text = [](const char *label, double x, double y) {
        return element(MetadataField::custom, y, [label, x](BurnInElement &e) {
            e.label = label;
            e.posX = x;
            e.fontSize = 36;
        });
    };
    // "Scene 12 / Take 3" at (0.30, 0.50) and "Reel: A001" at (0.32, 0.52) are only 0.02 apart on
    // each axis, so the two texts cover each other.
    elements.push_back(text("Scene 12 / Take 3", 0.30, 0.50));
    elements.push_back(text("Reel: A001", 0.32, 0.52));
    // "Watermark" at (0.70, 0.80) is far from both on each axis.
    elements.push_back(text("Watermark", 0.70, 0.80));
    return elements;
}

// Each entry is a name, a size and a builder; the builders here ignore the ScreenContext.
const tandrel::screens::ScreenRegistration screens{
    {"editor-elements-chips", size,
     [](const ScreenContext &) {
         // Eight chips, with reel and speed disabled. The first three are selected, and source TC
         // is primary.
         return pane({.elements = {element(MetadataField::sourceTC, 0.05),
                                   element(MetadataField::clipName, 0.1),
                                   element(MetadataField::reel, 0.15,
                                           [](BurnInElement &e) { e.isEnabled = false; }),
                                   element(MetadataField::roleText, 0.2),
                                   element(MetadataField::projectTC, 0.25),
                                   element(MetadataField::stackedLayerReel, 0.3),
                                   element(MetadataField::markerNameAndNote, 0.35),
                                   element(MetadataField::speed, 0.4,
                                           [](BurnInElement &e) { e.isEnabled = false; })},
                      .selected = {0, 1, 2}});
     }},
    {"editor-elements-long-label", inMainWindow,
     [](const ScreenContext &) {
         return pane({.elements = {element(MetadataField::sourceTC, 0.05),
                                   element(MetadataField::custom, 0.1,
                                           [](BurnInElement &e) { e.label = longLabel; }),
                                   element(MetadataField::clipName, 0.15)},
                      .selected = {1}});
     }},
    // Texts that collide in the burn-in, selected and not: their chips say so in the list, and
    // the canvas hatches where they meet.
    {"editor-elements-overlap", inMainWindow,
     [](const ScreenContext &) {
         // Index 4 is "Scene 12 / Take 3", the first text after the four stacked fields.
         return pane({.elements = overlappingElements(), .selected = {4}});
     }},
    {"editor-elements-overlap-unselected", inMainWindow,
     [](const ScreenContext &) { return pane({.elements = overlappingElements()}); }},
    {"editor-elements-add-menu", inMainWindow,
     [](const ScreenContext &) {
         // Nothing is selected, so the editor stays empty while the menu is shown.
         return pane({.elements = {element(MetadataField::sourceTC, 0.05),
                                   element(MetadataField::clipName, 0.1)},
                      .arrange = showAddMenu});
     }},
    {"editor-element-sourcetc", size,
     [](const ScreenContext &) {
         // A source timecode element at 32 pixels, with text colour components 1, 0.85 and 0.2.
         return pane({.elements = {element(MetadataField::sourceTC, 0.05,
                                           [](BurnInElement &e) {
                                               e.fontSize = 32;
                                               e.textR = 1;
                                               e.textG = 0.85;
                                               e.textB = 0.2;
                                           }),
                                   element(MetadataField::clipName, 0.1)},
                      .selected = {0}});
     }},
    {"editor-element-marker", size,
     [](const ScreenContext &) {
         return pane(
             {.elements = {element(MetadataField::sourceTC, 0.05),
                           element(MetadataField::markerName, 0.1,
                                   [](BurnInElement &e) {
                                       // Two marker types are chosen, so the editor shows more
                                       // than one checked.
                                       e.markerTypes = {MarkerType::chapter, MarkerType::standard};
                                   })},
              .selected = {1}});
     }},
    {"editor-element-stackedreel", size,
     [](const ScreenContext &) {
         return pane({.elements = {element(MetadataField::sourceTC, 0.05),
                                   element(MetadataField::stackedLayerReel, 0.1,
                                           [](BurnInElement &e) {
                                               // Changes both stacked-layer options, so the editor
                                               // shows the values this element sets.
                                               e.stackedLayerPrefixPosition =
                                                   StackedLayerPrefixPosition::afterValue;
                                               e.stackedLayerV1OnTop = false;
                                           })},
                      .selected = {1}});
     }},
    {"editor-element-roles", size,
     [](const ScreenContext &) {
         return pane({.elements = {element(MetadataField::sourceTC, 0.05),
                                   element(MetadataField::roleText, 0.1,
                                           [](BurnInElement &e) {
                                               e.label = "DX";
                                               // The filter mixes a subrole (R-DIA-1) with a whole
                                               // group (R-MUS). Opening "R-DIA" afterwards makes
                                               // the checked subrole inside that group visible.
                                               e.roleFilterUIDs = {"R-DIA-1", "R-MUS"};
                                               e.roleDisplayMode = RoleDisplayMode::roleName;
                                           })},
                      .selected = {1},
                      .arrange = [](DisplaySettingsView &view) { openRoleGroup(view, "R-DIA"); }});
     }},
    {"editor-element-roles-empty", size,
     [](const ScreenContext &) {
         // An empty role table replaces roleGroups, so the role element's editor has no roles to
         // offer.
         return pane(
             {.elements = {element(MetadataField::roleText, 0.05)}, .selected = {0}, .roles = {}});
     }},
};

} // namespace
