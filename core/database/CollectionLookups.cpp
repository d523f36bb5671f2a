/*
 * Finds an audition's active pick through two virtual lookups: the stack's child named
 * "activeVariant", then that variant's first child key.
 */
#include "core/database/CollectionLookups.h"

namespace tandrel {

std::optional<int64_t> CollectionLookups::resolveActivePick(int64_t ofStackPK) {
    const auto variant = childPK(ofStackPK, "activeVariant");
    if (!variant) {
        return std::nullopt;
    }
    const auto picks = fetchChildPKs(*variant);
    return picks.empty() ? std::nullopt : std::optional<int64_t>(picks.front());
}

} // namespace tandrel
