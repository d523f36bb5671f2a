// Element editing on the active preset, and the element pasteboard.

#include "host/state/AppState.h"

#include "core/snapshot/SnapshotTexts.h"
#include "core/support/JsonText.h"
#include "core/support/JsonValue.h"
#include "core/support/Log.h"

#include <algorithm>

namespace tandrel {

namespace {

auto log() {
    return logger("com.ostrevale.tandrel.host", "elements");
}

} // namespace

// Applies `change` to a copy of the whole preset list and hands that list to setPresets. When no
// preset is active, it returns false and `change` is never called.
bool AppState::updateActivePreset(const std::function<void(DisplayConfig &)> &change) {
    const std::optional<size_t> active = activePresetIndex();
    if (!active) {
        return false;
    }
    std::vector<DisplayConfig> presets = presets_;
    change(presets[*active]);
    setPresets(std::move(presets));
    return true;
}

void AppState::setActivePresetElements(std::vector<BurnInElement> elements) {
    // The elements are moved into the active preset. With no active preset, they are dropped and
    // nothing changes.
    updateActivePreset(
        [&elements](DisplayConfig &active) { active.elements = std::move(elements); });
}

// Acts only when `id` was the primary selection. The new primary is the smallest id left in the
// ordered set, or none once the set is empty.
void AppState::replacePrimarySelection(const Uuid &id) {
    if (selectedElementID_ == id) {
        setSelectedElementID(selectedElementIDs_.empty()
                                 ? std::nullopt
                                 : std::optional(*selectedElementIDs_.begin()));
    }
}

// A plain click makes `id` the only selection. An extending click toggles `id` in the set: with
// {A, B} and primary B, extending on B leaves {A} with primary A.
void AppState::selectElement(const Uuid &id, bool extend) {
    if (!extend) {
        // A second plain click on the only selected element deselects it.
        if (selectedElementIDs_ == std::set<Uuid>{id}) {
            setSelectedElementIDs({});
            setSelectedElementID(std::nullopt);
        } else {
            setSelectedElementIDs({id});
            setSelectedElementID(id);
        }
        return;
    }
    std::set<Uuid> selection = selectedElementIDs_;
    if (selection.erase(id) > 0) {
        setSelectedElementIDs(std::move(selection));
        // The set is updated first, so the replacement primary is picked from what remains.
        replacePrimarySelection(id);
    } else {
        selection.insert(id);
        setSelectedElementIDs(std::move(selection));
        setSelectedElementID(id);
    }
}

// Drops the element from the active preset and from the selection. With no active preset, the
// selection is left as it was too.
void AppState::removeElement(const Uuid &id) {
    const std::optional<size_t> active = activePresetIndex();
    if (!active) {
        return;
    }
    std::vector<BurnInElement> elements = presets_[*active].elements;
    std::erase_if(elements, [&](const BurnInElement &element) { return element.id == id; });
    setActivePresetElements(std::move(elements));
    std::set<Uuid> selection = selectedElementIDs_;
    selection.erase(id);
    setSelectedElementIDs(std::move(selection));
    replacePrimarySelection(id);
}

// The erase predicate reads the selection before it is cleared below, so the order of these steps
// matters.
void AppState::deleteSelectedElements() {
    const std::optional<size_t> active = activePresetIndex();
    if (!active || selectedElementIDs_.empty()) {
        return;
    }
    std::vector<BurnInElement> elements = presets_[*active].elements;
    std::erase_if(elements, [&](const BurnInElement &element) {
        return selectedElementIDs_.contains(element.id);
    });
    setActivePresetElements(std::move(elements));
    setSelectedElementIDs({});
    setSelectedElementID(std::nullopt);
}

// If encoding fails, the error is logged and the pasteboard keeps its previous contents. It is
// cleared only once the data is ready.
void AppState::copyElementToPasteboard(const BurnInElement &element) {
    std::string data;
    try {
        data = encodeJsonText(encodeJsonValue(element));
    } catch (const EncodingError &error) {
        log()->error("Element not copied: {}", error.what());
        return;
    }
    services_.pasteboard->clearContents();
    services_.pasteboard->setData(data, elementPasteboardType);
}

bool AppState::pasteboardHasElement() const {
    return services_.pasteboard->data(elementPasteboardType).has_value();
}

// Pastes into the active preset and makes the pasted element the only selection. Returns false
// when no preset is active, the pasteboard has no element, or its data does not decode.
bool AppState::pasteElementFromPasteboard() {
    const std::optional<size_t> active = activePresetIndex();
    if (!active) {
        return false;
    }
    const std::optional<std::string> data = services_.pasteboard->data(elementPasteboardType);
    if (!data) {
        return false;
    }
    // Overwritten by the decoded value; a decoding failure returns before it is used.
    BurnInElement element(MetadataField::custom);
    try {
        element = decodeJsonValue<BurnInElement>(parseJsonText(*data));
    } catch (const DecodingError &error) {
        log()->info("Pasteboard holds no element: {}", error.what());
        return false;
    }
    // A fresh id each time, so pasting the same data twice yields two distinct elements, neither
    // sharing the copied element's id.
    element.id = Uuid::random();
    // Copied from anywhere: its texts as far as the plug-in draws them (as an imported preset's).
    SnapshotTexts::boundAll(element);
    const Uuid id = element.id;
    std::vector<BurnInElement> elements = presets_[*active].elements;
    elements.push_back(std::move(element));
    setActivePresetElements(std::move(elements));
    setSelectedElementID(id);
    setSelectedElementIDs({id});
    return true;
}

} // namespace tandrel
