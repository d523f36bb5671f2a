/*
 * Builds a preset of count elements that cycles through every metadata field; positions, sizes and
 * backgrounds follow from the index alone, so one count always gives one layout.
 */
#include "samples/CrowdedPreset.h"

#include <string>
#include <utility>

namespace tandrel::sample {

DisplayConfig crowdedPreset(std::size_t count) {
    DisplayConfig preset;
    preset.name = "Crowded";
    preset.elements.clear();
    constexpr auto fields = MetadataField::allCases();
    for (std::size_t i = 0; i < count; ++i) {
        BurnInElement element(fields[i % fields.size()]);
        element.label = "Label ";
        element.label += std::to_string(i);
        if (i % 2 == 0) {
            element.posX = 0.05;
            element.posY = 0.05 * static_cast<double>(i / 2) + 0.05;
        } else {
            // For an odd i, at i = 3: x = 111 % 100 / 100 = 0.11 and y = 159 % 110 / 100 = 0.49. y
            // can reach 1.09.
            element.posX = static_cast<double>((i * 37) % 100) / 100;
            element.posY = static_cast<double>((i * 53) % 110) / 100;
        }
        // Font sizes run from 16 to 55, since (i * 7) % 40 spans 0 to 39.
        element.fontSize = 16 + static_cast<double>((i * 7) % 40);
        element.showBackground = i % 3 != 0;
        preset.elements.push_back(std::move(element));
    }
    return preset;
}

} // namespace tandrel::sample
