#pragma once

#include "core/database/FCPDatabaseConnection.h"
#include "core/database/LibraryReading.h"
#include "core/database/PlistValue.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tandrel {

// Role names by role UID for all events of the watched libraries, read from the role-set
// archive inside each event's project blob; and the top-level roles and their sub-roles for
// the role picker. Not thread-safe. What it could not read (a database not read whole, a
// project or role-set archive that does not decode) it keeps as unread: a role UID it does not
// know is then no role without a name, and asking for its name fails.
class RoleResolver {
public:
    struct RoleInfo {
        std::string uuid;
        std::string name;
        friend bool operator==(const RoleInfo &, const RoleInfo &) = default;
    };

    // Nesting of references beyond which the role archive walker resolves nothing.
    static constexpr int maxArchiveDepth = 11;

    void clear();
    // Adds the roles of every event database directly inside the bundle, read through
    // `reading`, each database judged whole or kept as unread (and none of its roles taken).
    // Fails with std::filesystem::filesystem_error when the bundle folder cannot be listed.
    void loadAllRoles(const std::filesystem::path &libraryURL, LibraryReading &reading);
    // The same through a reading of its own, judged at its end: fails unless every database
    // was read whole.
    void loadAllRoles(const std::filesystem::path &libraryURL);
    // Fails with `queryFailed` when the project collections cannot be queried. A project or
    // role-set archive that does not decode is kept as unread.
    void loadRoles(FCPDatabaseConnection &db);
    // Adds the role definitions of `other`, which replace those of the same UID, and what it
    // did not read.
    void add(const RoleResolver &other);
    // Adds the role definitions found in one role-set archive's object list.
    void extractRoles(const std::vector<PlistValue> &objects);
    // What was not read: a database that may define roles.
    void notRead(const ReadingRecord::Outcome &outcome) { unread_.add(outcome); }
    const UnreadParts &unread() const { return unread_; }

    // The role's name, its parent's when it has none of its own; nothing when neither has one
    // and everything was read. Fails with NotWholeError when neither has one and something was
    // not read (the definition, or its parent's, may be there).
    std::optional<std::string> resolve(std::string_view roleUID) const;
    // Its parent's UID, else its own when it is defined; nothing when it is neither and
    // everything was read. Fails with NotWholeError when it is neither and something was not
    // read.
    std::optional<std::string> topLevelUID(std::string_view roleUID) const;
    std::vector<RoleInfo> topLevelRoles() const;
    std::vector<RoleInfo> subRoles(std::string_view ofTopLevel) const;

    // Whether a definition exists for the UID, and the UID of the definition listing it as a
    // sub-role.
    bool hasDefinition(std::string_view roleUID) const;
    std::optional<std::string> parentOf(std::string_view roleUID) const;

private:
    struct RoleDef {
        std::string uuid;
        std::optional<std::string> rawName;
        std::vector<std::string> subRoleUIDs;
    };

    void rebuildParents();

    std::unordered_map<std::string, RoleDef> defs_;
    std::unordered_map<std::string, std::string> parentOf_;
    UnreadParts unread_;
};

// One row group of the role picker: a top-level role and its sub-roles (none: a plain row).
struct RoleGroup {
    RoleResolver::RoleInfo role;
    std::vector<RoleResolver::RoleInfo> subRoles;

    friend bool operator==(const RoleGroup &, const RoleGroup &) = default;
};

} // namespace tandrel
