/*
 * Implements both role sources on shared helpers that work over a list of role groups. StateRoles
 * reads the state object's library roles on every call, and RoleTable reads its own table.
 * readRoleGroups turns any source back into groups by asking for each top-level role's sub-roles.
 */
#include "host/views/layout/RolePickerModel.h"

#include "host/state/AppState.h"

namespace tandrel {
namespace {

std::vector<RoleSource::RoleInfo> topLevelRolesOf(const std::vector<RoleGroup> &groups) {
    std::vector<RoleSource::RoleInfo> roles;
    for (const RoleGroup &group : groups) {
        roles.push_back(group.role);
    }
    return roles;
}

std::vector<RoleSource::RoleInfo> subRolesOf(const std::vector<RoleGroup> &groups,
                                             const std::string &ofTopLevel) {
    for (const RoleGroup &group : groups) {
        // Groups are matched by uuid and the first match wins; an unknown uuid gives no sub-roles.
        if (group.role.uuid == ofTopLevel) {
            return group.subRoles;
        }
    }
    return {};
}

} // namespace

std::vector<RoleSource::RoleInfo> StateRoles::topLevelRoles() const {
    return topLevelRolesOf(state_.libraryRoles());
}

std::vector<RoleSource::RoleInfo> StateRoles::subRoles(const std::string &ofTopLevel) const {
    return subRolesOf(state_.libraryRoles(), ofTopLevel);
}

std::vector<RoleSource::RoleInfo> RoleTable::topLevelRoles() const {
    return topLevelRolesOf(groups_);
}

std::vector<RoleSource::RoleInfo> RoleTable::subRoles(const std::string &ofTopLevel) const {
    return subRolesOf(groups_, ofTopLevel);
}

std::vector<RoleGroup> readRoleGroups(const RoleSource &source) {
    std::vector<RoleGroup> groups;
    // The vector that topLevelRoles() returns lives for the whole loop, so each role can be moved
    // out. Its sub-roles are looked up by role.uuid before the move.
    for (RoleResolver::RoleInfo &role : source.topLevelRoles()) {
        std::vector<RoleResolver::RoleInfo> subRoles = source.subRoles(role.uuid);
        groups.push_back({std::move(role), std::move(subRoles)});
    }
    return groups;
}

} // namespace tandrel
