/*
 * Holds the rules for the layout editor's element list. newElement() builds an element styled from
 * the bulk values, and addElement() appends that element to the active preset in one update and
 * then selects it. The other functions produce the texts a chip shows: its name, its remove label,
 * its role warning and its overlap note.
 */
#include "host/views/layout/ElementList.h"

#include "host/state/AppState.h"
#include "host/views/layout/ActivePreset.h"
#include "host/views/layout/BulkStyle.h"
#include "host/views/layout/ElementColor.h"
#include "host/views/preview/ChipLayout.h"

namespace tandrel {

BurnInElement ElementList::newElement(MetadataField field, std::size_t count,
                                      const BulkStyleValues &bulk) {
    BurnInElement element(field);
    element.posX = 0.05;
    // Each element is placed one 0.05 step below the previous count: count 0 gives 0.05, and count
    // 3 gives 0.05 × 3 + 0.05 = 0.2.
    element.posY = 0.05 * static_cast<double>(count) + 0.05;
    element.fontSize = bulk.fontSize;
    // A colour that cannot be read leaves the element's white text and black background.
    ElementColor::apply(element, bulk.textColor, false);
    element.textOpacity = bulk.textOpacity;
    element.showBackground = bulk.showBackground;
    ElementColor::apply(element, bulk.bgColor, true);
    element.bgOpacity = bulk.bgOpacity;
    return element;
}

std::optional<Uuid> ElementList::addElement(AppState &state, MetadataField field,
                                            const BulkStyleValues &bulk) {
    std::optional<Uuid> added;
    // added stays empty if the update does not run the closure, and then the selection is left
    // unchanged.
    ActivePreset(state).update([&](DisplayConfig &preset) {
        BurnInElement element = newElement(field, preset.elements.size(), bulk);
        added = element.id;
        preset.elements.push_back(std::move(element));
    });
    if (added) {
        // Both the primary selection and the whole selection are set to the new id alone.
        state.setSelectedElementID(*added);
        state.setSelectedElementIDs({*added});
    }
    return added;
}

std::string ElementList::chipName(const BurnInElement &element) {
    return ChipLayout::name(element);
}

std::string ElementList::removeLabel(const BurnInElement &element) {
    return "Remove " + chipName(element);
}

bool ElementList::showsRoleWarning(const BurnInElement &element) {
    return element.field == MetadataField::roleText && element.roleFilterUIDs.empty();
}

std::string ElementList::overlapNote(std::size_t count) {
    // Only a count of 1 uses the singular wording. Any other count, including 0, gives for example
    // "Overlaps 3 other texts in the burn-in".
    return count == 1 ? "Overlaps another text in the burn-in"
                      : "Overlaps " + std::to_string(count) + " other texts in the burn-in";
}

} // namespace tandrel
