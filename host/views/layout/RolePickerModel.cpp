#include "host/views/layout/RolePickerModel.h"

#include "host/state/AppState.h"

namespace tandrel {

std::vector<RoleSource::RoleInfo> StateRoles::topLevelRoles() const {
    return RoleTable(state_.libraryRoles()).topLevelRoles();
}

std::vector<RoleSource::RoleInfo> StateRoles::subRoles(const std::string &ofTopLevel) const {
    return RoleTable(state_.libraryRoles()).subRoles(ofTopLevel);
}

std::vector<RoleSource::RoleInfo> RoleTable::topLevelRoles() const {
    std::vector<RoleInfo> roles;
    for (const RoleGroup &group : groups_) {
        roles.push_back(group.role);
    }
    return roles;
}

std::vector<RoleSource::RoleInfo> RoleTable::subRoles(const std::string &ofTopLevel) const {
    for (const RoleGroup &group : groups_) {
        if (group.role.uuid == ofTopLevel) {
            return group.subRoles;
        }
    }
    return {};
}

std::vector<RoleGroup> readRoleGroups(const RoleSource &source) {
    std::vector<RoleGroup> groups;
    for (RoleResolver::RoleInfo &role : source.topLevelRoles()) {
        std::vector<RoleResolver::RoleInfo> subRoles = source.subRoles(role.uuid);
        groups.push_back({std::move(role), std::move(subRoles)});
    }
    return groups;
}

} // namespace tandrel
