/*
 * Reads and writes the active preset's five display options through an ActivePreset, turning each
 * optional stored field into what a control shows. A boolean option that was never stored reads as
 * off. The stacking order is three-state: no stored value means the default order, while true and
 * false pick V1 on top or V1 on bottom, as StackOrderChoice maps them. Each setter is a single
 * edit of the active preset through active_.update.
 */
#include "host/views/layout/PresetOptions.h"

namespace tandrel {

// Worked: nullopt gives defaultOrder, true gives v1OnTop and false gives v1OnBottom. stored()
// reverses this, so from(c.stored()) gives back c for each of the three choices.
StackOrderChoice StackOrderChoice::from(std::optional<bool> v1OnTop) {
    if (!v1OnTop) {
        return defaultOrder;
    }
    return *v1OnTop ? StackOrderChoice::v1OnTop : v1OnBottom;
}

std::optional<bool> StackOrderChoice::stored() const {
    switch (value_) {
    case v1OnTop:
        return true;
    case v1OnBottom:
        return false;
    case defaultOrder:
        return std::nullopt;
    }
    // Only a value outside the three cases gets here, and it is stored as unset, the same as the
    // default order.
    return std::nullopt;
}

std::string_view StackOrderChoice::title() const {
    switch (value_) {
    case defaultOrder:
        return "Default";
    case v1OnTop:
        return "V1 on top";
    case v1OnBottom:
        return "V1 on bottom";
    }
    return {};
}

std::optional<double> PresetOptions::visiblePictureAspectRatio() const {
    return active_.read(
        [](const DisplayConfig &preset) { return preset.visiblePictureAspectRatio; });
}

bool PresetOptions::constrainToVisiblePicture() const {
    return active_.read([](const DisplayConfig &preset) {
        // An option the preset never stored reads as off rather than as unknown.
        return preset.constrainToVisiblePicture.value_or(false);
    });
}

bool PresetOptions::showStackedLayers() const {
    return active_.read(
        [](const DisplayConfig &preset) { return preset.showStackedLayers.value_or(false); });
}

StackOrderChoice PresetOptions::stackedLayerOrder() const {
    return active_.read([](const DisplayConfig &preset) {
        return StackOrderChoice::from(preset.stackedLayersV1OnTop);
    });
}

bool PresetOptions::hideOnGeneratorClips() const {
    return active_.read(
        [](const DisplayConfig &preset) { return preset.hideOnGeneratorClips.value_or(false); });
}

void PresetOptions::setVisiblePictureAspectRatio(std::optional<double> ratio) {
    active_.update([ratio](DisplayConfig &preset) { preset.visiblePictureAspectRatio = ratio; });
}

void PresetOptions::setConstrainToVisiblePicture(bool on) {
    active_.update([on](DisplayConfig &preset) { preset.constrainToVisiblePicture = on; });
}

void PresetOptions::setShowStackedLayers(bool on) {
    active_.update([on](DisplayConfig &preset) { preset.showStackedLayers = on; });
}

void PresetOptions::setStackedLayerOrder(StackOrderChoice choice) {
    // The default choice stores nullopt, which clears the field instead of writing true or false.
    active_.update(
        [choice](DisplayConfig &preset) { preset.stackedLayersV1OnTop = choice.stored(); });
}

void PresetOptions::setHideOnGeneratorClips(bool on) {
    active_.update([on](DisplayConfig &preset) { preset.hideOnGeneratorClips = on; });
}

} // namespace tandrel
