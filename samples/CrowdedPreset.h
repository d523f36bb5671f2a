#pragma once

#include "core/model/DisplayConfig.h"

#include <cstddef>

namespace tandrel::sample {

// A user's crowded layout of `count` elements of every field in turn, named "Crowded": half of
// them stacked as "Add Element..." stacks them (0.05 apart from the top, so that most stand at
// the frame's foot), half spread over the frame and past its foot, of several sizes, two in
// three on a background. Most of their texts overlap in the burn-in.
DisplayConfig crowdedPreset(std::size_t count);

} // namespace tandrel::sample
