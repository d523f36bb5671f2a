#pragma once

#include "core/model/MarkerInfo.h"
#include "core/snapshot/SnapshotLimits.h"
#include "core/snapshot/SnapshotTexts.h"

#include <string>
#include <vector>

namespace tandrel::testing {

// Markers that make the snapshot entry carrying them larger than the plug-in reads: texts the
// document keeps whole (each as many characters, of as many code points, as it keeps), as
// many as pass the bound, at little cost to make.
inline std::vector<MarkerInfo> markersPastThePlugInsBound() {
    std::string text;
    for (std::size_t i = 0; i < SnapshotTexts::maxCharacters; ++i) {
        text += 'e';
        for (int mark = 0; mark < 30; ++mark) {
            text += "\u0301";
        }
    }
    return std::vector<MarkerInfo>(SnapshotLimits::maxFileBytes / text.size() + 1, {text});
}

} // namespace tandrel::testing
