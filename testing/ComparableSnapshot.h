#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace tandrel::testing {

// What must agree between two snapshots of the same timeline written as JSON: all but when it
// was written, the library's folder in the timeline's id, and the ids each process gives the
// built-in presets afresh.
inline nlohmann::json comparableSnapshot(nlohmann::json snapshot,
                                         const std::filesystem::path &library) {
    snapshot.erase("updatedAt");
    if (snapshot.contains("timelineID") && snapshot["timelineID"].is_string()) {
        std::string id = snapshot["timelineID"];
        if (id.starts_with(library.string())) {
            id.replace(0, library.string().size(), "LIBRARY");
        }
        snapshot["timelineID"] = id;
    }
    const auto dropIds = [](nlohmann::json &value, const auto &self) -> void {
        if (value.is_object()) {
            value.erase("id");
        }
        if (value.is_object() || value.is_array()) {
            for (nlohmann::json &item : value) {
                self(item, self);
            }
        }
    };
    if (snapshot.contains("displayConfig")) {
        dropIds(snapshot["displayConfig"], dropIds);
    }
    return snapshot;
}

} // namespace tandrel::testing
