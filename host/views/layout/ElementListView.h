#pragma once

#include "core/support/Uuid.h"
#include "host/views/common/Confirmation.h"

#include <QWidget>

#include <functional>
#include <map>

class QMenu;

namespace tandrel {

class AppState;
class ElementChip;
class FlowLayout;
class PlainButton;
struct BulkStyleValues;

// The layout editor's element list: one chip per element of the active preset, in element
// order, then the "Add Element..." menu, wrapping like words (FlowLayout, spacing 6). It keeps
// nothing of its own: it follows the presets and the selection of the state object. A click on
// a chip's name opens the "Editor" panel; adding an element selects it without opening it.
// The arrows step the keyboard from chip to chip, the "Add Element..." menu after the last. A
// chip's remove button, or Delete on its name, asks first (RemovalQuestion); a chip removed
// from the keyboard hands the keyboard to its neighbour.
class ElementListView : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;

    // `bulk` (the pane's bulk style values) seeds new elements; `openEditor` opens the "Editor"
    // panel; `ask` asks before an element is removed.
    ElementListView(AppState &state, const BulkStyleValues &bulk, std::function<void()> openEditor,
                    Confirmation::Ask ask = Confirmation::standard(), QWidget *parent = nullptr);

    // The chips in element order.
    std::vector<ElementChip *> chips() const;
    ElementChip *chip(const Uuid &id) const;
    PlainButton *addButton() const { return add_; }
    // Its items are made as it opens: "Paste Element" first while the pasteboard holds an
    // element, then one item per field.
    QMenu *addMenu() const { return menu_; }

private:
    void refresh();
    void fillAddMenu();
    // The name of the chip `step` chips away from `from` (the add menu past the last), given
    // the keyboard.
    void stepFocus(const ElementChip *from, int step);

    AppState &state_;
    const BulkStyleValues &bulk_;
    std::function<void()> openEditor_;
    Confirmation::Ask ask_;
    FlowLayout *flow_;
    std::map<Uuid, ElementChip *> chips_;
    std::vector<Uuid> order_;
    PlainButton *add_;
    QWidget *addChip_;
    QMenu *menu_;
};

} // namespace tandrel
