/*
 * Implements ActivePreset as thin calls on AppState: index and update go straight to the state
 * object, and the preset is looked up in the state's list on every call, so no pointer is kept
 * across calls.
 */
#include "host/views/layout/ActivePreset.h"

#include "host/state/AppState.h"

namespace tandrel {

std::optional<std::size_t> ActivePreset::index() const {
    return state_.activePresetIndex();
}

const DisplayConfig *ActivePreset::stored() const {
    const std::optional<std::size_t> active = index();
    // nullptr when no preset is active, which sends read to a default preset.
    return active ? &state_.presets()[*active] : nullptr;
}

DisplayConfig ActivePreset::preset() const {
    return read([](const DisplayConfig &preset) { return preset; });
}

std::optional<Uuid> ActivePreset::selectedElement() const {
    const std::optional<Uuid> &selected = state_.selectedElementID();
    const std::optional<std::size_t> active = index();
    if (!selected || !active) {
        return std::nullopt;
    }
    // A linear scan: the selection counts only if an element of the active preset carries its id.
    for (const BurnInElement &element : state_.presets()[*active].elements) {
        if (element.id == *selected) {
            return selected;
        }
    }
    return std::nullopt;
}

bool ActivePreset::set(DisplayConfig preset) {
    // The new preset is moved into the stored slot; with no active preset it is dropped.
    return update([&preset](DisplayConfig &active) { active = std::move(preset); });
}

bool ActivePreset::update(const std::function<void(DisplayConfig &)> &change) {
    return state_.updateActivePreset(change);
}

} // namespace tandrel
