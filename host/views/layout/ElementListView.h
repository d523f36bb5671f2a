#pragma once

#include "core/model/BurnInElement.h"
#include "core/support/Uuid.h"
#include "host/views/common/Confirmation.h"
#include "host/views/layout/FlowLayout.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

class QAbstractScrollArea;
class QMenu;

namespace tandrel {

class AppState;
class ElementChip;
class PlainButton;
struct BulkStyleValues;

// The layout editor's element list: one chip per element of the active preset, in element
// order, then the "Add Element..." menu, wrapping like words (FlowLayout::arrange, spacing 6).
// It keeps nothing of the presets of its own: it follows the presets and the selection of the
// state object, and shows the primary selected element's chip, scrolled into view, however it
// was selected (on the canvas too). A click on a chip's name opens the "Editor" panel; adding
// an element selects it without opening it. A chip's remove button, or Delete on its name,
// asks first (RemovalQuestion); a chip removed from the keyboard hands the keyboard to its
// neighbour. A chip whose element's text overlaps others in the burn-in says so (setOverlaps).
//
// From the keyboard the list is one Tab stop, however many elements it holds: Tab comes in at
// the control it was left on (at first the primary selected element's name, else the first
// element's) and goes on past the list. Within it, Left and Right step through every control
// (each chip's switch and name, then the "Add Element..." menu), Up and Down to the same
// control of the chip before or after (the menu after the last), Home and End to the first and
// the last.
//
// Its cost is what it shows: every chip has its place, worked out from its name's width, but
// only the chips in and around the part of the list that the scroll view around it shows are
// widgets (all of them where nothing scrolls it), made as they scroll into reach, so that a
// preset of thousands of elements costs a screenful of chips and its names' widths.
class ElementListView : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;

    // `bulk` (the pane's bulk style values) seeds new elements; `openEditor` opens the "Editor"
    // panel; `ask` asks before an element is removed.
    ElementListView(AppState &state, const BulkStyleValues &bulk, std::function<void()> openEditor,
                    Confirmation::Ask ask = Confirmation::standard(), QWidget *parent = nullptr);
    ~ElementListView() override;

    // The chips made now (those in reach), in element order.
    std::vector<ElementChip *> chips() const;
    ElementChip *chip(const Uuid &id) const;
    PlainButton *addButton() const { return add_; }
    // Its items are made as it opens: "Paste Element" first while the pasteboard holds an
    // element, then one item per field.
    QMenu *addMenu() const { return menu_; }
    // How many other texts each element's text overlaps in the burn-in (the position
    // preview's); those that overlap none are left out. `named` names them for an element
    // (PositionPreviewCanvas::overlapText), asked for the chips made, and again as the pointer
    // comes to a chip's mark.
    using OverlapNames = std::function<QString(const Uuid &elementID)>;
    void setOverlaps(std::map<Uuid, std::size_t> counts, OverlapNames named = {});

    // The height of `rows` rows of chips, the spacing between them included.
    int heightOfRows(int rows) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A control of the list that the keyboard may be on: an element's switch or name, or, with
    // no element, the "Add Element..." menu.
    struct KeyboardPlace {
        std::optional<Uuid> element;
        bool onSwitch = false;
        friend bool operator==(const KeyboardPlace &, const KeyboardPlace &) = default;
    };
    // One element as listed: its chip's size, and the chip while it is made.
    struct Entry {
        BurnInElement element{MetadataField::custom};
        bool selected = false;
        std::size_t overlaps = 0;
        // Its name's width in the name's font, and the chip's size.
        int nameWidth = 0;
        FlowLayout::Child size;
    };
    struct Measure;

    void refresh();
    // A change of the selection alone: the chips selected or no longer selected, and their
    // sizes.
    void reselect();
    void fillAddMenu();
    // The width of an element's name on its chip, and the size of the chip, without making it.
    int nameWidthOf(const Entry &entry);
    FlowLayout::Child sizeOf(const Entry &entry);
    // Places the chips in reach and the add menu for the present width; makes the chips that
    // came into reach and lets go of those that left it.
    void place();
    // Where the scroll view around the list shows it, and a row above and below, in the list's
    // coordinates; everything where nothing scrolls it.
    QRect reach() const;
    // The chip of element `index`, made when it is not.
    ElementChip *make(std::size_t index);
    // Where the chip of element `index` goes (the add menu's, for the index after the last).
    QRect placeOf(std::size_t index) const;
    // The name of the chip `step` chips away from `from` (the add menu past the last), given
    // the keyboard.
    void stepFocus(const ElementChip *from, int step);
    // The control at `place`; nothing where its chip is not made.
    QWidget *controlAt(const KeyboardPlace &place) const;
    // Where `control` (a chip's switch or name, or the add menu) lies in the list.
    std::optional<KeyboardPlace> placeOfControl(const QObject *control) const;
    // Makes `place` the list's Tab stop, its chip made and kept.
    void setTabStop(const KeyboardPlace &place);
    // Gives the keyboard to the control at `place`, scrolled into view.
    void moveKeyboard(const KeyboardPlace &place);
    // Where an arrow, Home or End takes the keyboard from `from`; nothing for another key.
    std::optional<KeyboardPlace> placeFor(const KeyboardPlace &from, int key) const;
    // The list's Tab stop again after a change: where it was while its element stays, else
    // the primary selected element's name, the first element's, or the add menu; with
    // `toSelection` (the selection changed) the primary selected element's name, unless the
    // list has the keyboard.
    void keepTabStop(bool toSelection);
    // Scrolls the list's own view to the primary selected element's chip.
    void showPrimary();
    // Makes the chip of element `index` and puts it in its place.
    ElementChip *makePlaced(std::size_t index);
    // Shows on a chip made whether, and which, texts its element's overlaps.
    void showOverlapsOn(ElementChip &made, std::size_t count);
    FlowLayout::Arrangement arrangement(std::optional<int> width) const;

    AppState &state_;
    const BulkStyleValues &bulk_;
    std::function<void()> openEditor_;
    Confirmation::Ask ask_;
    std::vector<Entry> entries_;
    std::unordered_map<Uuid, std::size_t> indexOf_;
    std::map<Uuid, std::size_t> overlaps_;
    OverlapNames overlapNames_;
    // The chips made, by element, and what each shows.
    std::map<Uuid, ElementChip *> chips_;
    std::map<Uuid, std::tuple<BurnInElement, bool, std::size_t>> shown_;
    std::unique_ptr<Measure> measure_;
    FlowLayout::Arrangement placed_;
    int placedWidth_ = -1;
    QPointer<QAbstractScrollArea> scroller_;
    PlainButton *add_;
    QWidget *addChip_;
    QMenu *menu_;
    KeyboardPlace tabStop_;
    // Whether the keyboard left the Tab stop where it is (else it is where the list puts it).
    bool tabStopLeftByUser_ = false;
    // Whether the list keeps the primary selected element's chip in view (from its selection,
    // or the list's coming on screen, until the user scrolls the list), and is scrolling to it.
    bool followPrimary_ = false;
    bool scrollingToPrimary_ = false;
};

} // namespace tandrel
