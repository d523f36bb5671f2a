/*
 * Copies a snapshot without its entries, and converts snapshots to and from JSON; both work by
 * walking the member list that forEachMember gives.
 */
#include "core/snapshot/TandrelSnapshot.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

#include <string_view>
#include <type_traits>

namespace tandrel {

TandrelSnapshot withoutEntries(const TandrelSnapshot &document) {
    TandrelSnapshot shell;
    TandrelSnapshot::forEachMember(shell, [&](std::string_view key, auto &target) {
        using Member = std::decay_t<decltype(target)>;
        // The entry vector is skipped, so the shell keeps it empty.
        if constexpr (!std::is_same_v<Member, std::vector<SnapshotEntry>>) {
            TandrelSnapshot::forEachMember(
                document, [&](std::string_view sourceKey, const auto &source) {
                    // Only a member of the same type can be assigned here; the key then picks the
                    // one matching member.
                    if constexpr (std::is_same_v<std::decay_t<decltype(source)>, Member>) {
                        if (sourceKey == key) {
                            target = source;
                        }
                    }
                });
        }
    });
    return shell;
}

void to_json(Json &json, const TandrelSnapshot &snapshot) {
    json = JsonWriter::record(snapshot);
}

void from_json(const Json &json, TandrelSnapshot &snapshot) {
    TandrelSnapshot::forEachMember(snapshot, JsonReader(json, "TandrelSnapshot"));
}

} // namespace tandrel
