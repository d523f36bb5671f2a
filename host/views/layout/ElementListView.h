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
// It keeps nothing of its own: it follows the presets and the selection of the state object. A
// click on a chip's name opens the "Editor" panel; adding an element selects it without
// opening it. The arrows step the keyboard from chip to chip, the "Add Element..." menu after
// the last. A chip's remove button, or Delete on its name, asks first (RemovalQuestion); a chip
// removed from the keyboard hands the keyboard to its neighbour. A chip whose element's text
// overlaps others in the burn-in says so (setOverlaps).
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
    // preview's); those that overlap none are left out.
    void setOverlaps(std::map<Uuid, std::size_t> counts);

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
    FlowLayout::Arrangement arrangement(std::optional<int> width) const;

    AppState &state_;
    const BulkStyleValues &bulk_;
    std::function<void()> openEditor_;
    Confirmation::Ask ask_;
    std::vector<Entry> entries_;
    std::unordered_map<Uuid, std::size_t> indexOf_;
    std::map<Uuid, std::size_t> overlaps_;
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
};

} // namespace tandrel
