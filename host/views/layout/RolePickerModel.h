#pragma once

#include "core/database/RoleResolver.h"

#include <memory>
#include <string>
#include <vector>

namespace tandrel {

class AppState;

// Where the role picker reads the roles of the watched libraries: the top-level roles by name,
// and the named sub-roles of one of them by name.
class RoleSource {
public:
    using RoleInfo = RoleResolver::RoleInfo;

    virtual ~RoleSource() = default;
    virtual std::vector<RoleInfo> topLevelRoles() const = 0;
    virtual std::vector<RoleInfo> subRoles(const std::string &ofTopLevel) const = 0;
};

// The watched libraries' roles as the state object last read them: what a reading handed
// over, read on the main thread without waiting for the reading under way.
class StateRoles final : public RoleSource {
public:
    explicit StateRoles(const AppState &state) : state_(state) {}

    std::vector<RoleInfo> topLevelRoles() const override;
    std::vector<RoleInfo> subRoles(const std::string &ofTopLevel) const override;

private:
    const AppState &state_;
};

// Roles given as a table, in its order: for the screens and tests that show the picker
// without libraries.
class RoleTable final : public RoleSource {
public:
    explicit RoleTable(std::vector<RoleGroup> groups) : groups_(std::move(groups)) {}

    std::vector<RoleInfo> topLevelRoles() const override;
    std::vector<RoleInfo> subRoles(const std::string &ofTopLevel) const override;

private:
    std::vector<RoleGroup> groups_;
};

// The role picker's list, read afresh: the top-level roles in the source's order, each with
// its sub-roles. Every read is over before the rows are built from the copy.
std::vector<RoleGroup> readRoleGroups(const RoleSource &source);

} // namespace tandrel
