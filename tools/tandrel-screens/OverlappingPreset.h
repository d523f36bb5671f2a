#pragma once

#include "core/model/DisplayConfig.h"

#include <string>
#include <utility>
#include <vector>

namespace tandrel::screens {

// An element of a screen's preset: its field, label (the field's own name when empty), place
// and size.
inline BurnInElement presetElement(MetadataField field, std::string label, double x, double y,
                                   double fontSize) {
    BurnInElement made(field);
    if (!label.empty()) {
        made.label = std::move(label);
    }
    made.posX = x;
    made.posY = y;
    made.fontSize = fontSize;
    return made;
}

// Texts that collide in the burn-in: "Add Element..."'s stacking at 48 pixels (past the
// frame's top too), a 36-pixel "Reel: A001" over "Scene 12 / Take 3", a wrapped label and a
// watermark across them.
inline DisplayConfig overlappingPreset() {
    const auto element = &presetElement;
    DisplayConfig preset;
    preset.name = "Overlapping";
    preset.elements.clear();
    for (const auto &[field, n] :
         std::vector<std::pair<MetadataField, int>>{{MetadataField::sourceTC, 0},
                                                    {MetadataField::projectTC, 1},
                                                    {MetadataField::clipName, 2},
                                                    {MetadataField::reel, 3},
                                                    {MetadataField::sceneShot, 4}}) {
        preset.elements.push_back(
            element(field, std::string(field.defaultLabel()), 0.05, 0.05 * n + 0.05, 48));
    }
    preset.elements.push_back(element(MetadataField::custom, "Scene 12 / Take 3", 0.30, 0.50, 36));
    preset.elements.push_back(element(MetadataField::custom, "Reel: A001", 0.32, 0.52, 36));
    BurnInElement watermark =
        element(MetadataField::custom, "Watermark applied by Ostrevale", 0.45, 0.58, 30);
    watermark.showBackground = false;
    watermark.textR = 1;
    watermark.textG = 0.85;
    watermark.textB = 0.2;
    preset.elements.push_back(watermark);
    preset.elements.push_back(element(MetadataField::notes, "Note:", 0.55, 0.97, 40));
    preset.elements.push_back(element(MetadataField::custom, "Top", 0.60, 1.2, 40));
    return preset;
}

} // namespace tandrel::screens
