/*
 * Reads role definitions (UID, name, sub-role UIDs) from the keyed archive held in an event's
 * project blob, merges them across a library's top-level databases and answers name and hierarchy
 * queries. ArchiveWalker turns archive objects into plain values by following references.
 * extractRoles keeps the resolved objects that carry a uuid with a name or sub-roles, and
 * rebuildParents maps each sub-role UID to the role listing it. A database that could not be read
 * or decoded is recorded in `unread_`. A query that finds no answer checks `unread_` through
 * requireNoneFor, so the gap can be traced to that reading.
 */
#include "core/database/RoleResolver.h"

#include "core/database/BlobDecoder.h"
#include "core/database/LibraryScanner.h"
#include "core/database/PropertyListReader.h"
#include "core/support/UnicodeText.h"

#include <algorithm>
#include <system_error>

namespace tandrel {

namespace {

// Resolves the objects of one role-set archive into plain values, following references at
// most `maxArchiveDepth` levels deep. Each index is resolved once; a result of nothing is
// remembered as the null marker, which later look-ups of that index return.
class ArchiveWalker {
public:
    // Holds the objects by reference: the vector must outlive the walker, as it does within
    // extractRoles.
    explicit ArchiveWalker(const std::vector<PlistValue> &objects) : objects_(objects) {}

    // Out-of-range or too-deep look-ups return nothing and are not memoized. A self-referring
    // object recurses only until the depth limit. The memo ignores depth, so whatever an index's
    // first resolution yields is what later look-ups get.
    std::optional<PlistValue> resolve(int64_t index, int depth) {
        if (depth > RoleResolver::maxArchiveDepth || index < 0 ||
            static_cast<uint64_t>(index) >= objects_.size()) {
            return std::nullopt;
        }
        const auto i = static_cast<size_t>(index);
        if (auto it = memo_.find(i); it != memo_.end()) {
            return it->second;
        }
        auto result = build(objects_[i], depth);
        memo_.insert_or_assign(i, result.value_or(PlistValue()));
        return result;
    }

private:
    // A reference resolved one level deeper; other values stay.
    std::optional<PlistValue> follow(const PlistValue &value, int depth) {
        // A value that BlobDecoder::referenceIndex reads as an index is replaced by the object it
        // points at, one level deeper.
        if (auto index = BlobDecoder::referenceIndex(value)) {
            return resolve(*index, depth + 1);
        }
        return value;
    }

    std::optional<PlistValue> build(const PlistValue &object, int depth) {
        const PlistValue::Dictionary *dict = object.asDictionary();
        if (!dict) {
            return object;
        }
        // A string wrapper stands for its string, or for nothing when it does not resolve to text.
        if (const PlistValue *string = object.find("NS.string")) {
            auto text = follow(*string, depth);
            return text && text->asString() ? text : std::nullopt;
        }
        const PlistValue *keys = object.find("NS.keys");
        const PlistValue *values = object.find("NS.objects");
        const bool keyList = keys && keys->asArray();
        const bool valueList = values && values->asArray();
        // A list without keys becomes an array; items that do not resolve become null values, so
        // positions are kept.
        if (valueList && !keys) {
            PlistValue::Array items;
            for (const PlistValue &item : *values->asArray()) {
                items.push_back(follow(item, depth).value_or(PlistValue()));
            }
            return PlistValue::array(std::move(items));
        }
        PlistValue::Dictionary result;
        // Keys and values pair up to the shorter list. A later pair with the same key wins, and
        // one whose value does not resolve removes the earlier entry, e.g. keys [a, a] with values
        // [1, unresolvable] leave no `a`.
        if (keyList && valueList) {
            const auto &k = *keys->asArray();
            const auto &v = *values->asArray();
            for (size_t n = 0; n < std::min(k.size(), v.size()); ++n) {
                auto key = follow(k[n], depth);
                if (!key || !key->asString()) {
                    continue;
                }
                if (auto value = follow(v[n], depth)) {
                    result.insert_or_assign(*key->asString(), std::move(*value));
                } else {
                    result.erase(*key->asString());
                }
            }
            return PlistValue::dictionary(std::move(result));
        }
        // Any other archived object: its references resolved, unresolvable ones removed.
        for (const auto &[key, value] : *dict) {
            if (auto resolved = follow(value, depth)) {
                result.insert_or_assign(key, std::move(*resolved));
            }
        }
        return PlistValue::dictionary(std::move(result));
    }

    const std::vector<PlistValue> &objects_;
    std::unordered_map<size_t, PlistValue> memo_;
};

void sortByName(std::vector<RoleResolver::RoleInfo> &roles) {
    // Roles with equal names keep a fixed order by UID, so the picker does not reshuffle.
    std::sort(roles.begin(), roles.end(), [](const auto &a, const auto &b) {
        // Ties in name fall back to UID, so the comparison stays a strict weak order and equal
        // names sort the same each time.
        if (plainTextLess(a.name, b.name)) {
            return true;
        }
        return !plainTextLess(b.name, a.name) && a.uuid < b.uuid;
    });
}

} // namespace

void RoleResolver::clear() {
    defs_.clear();
    parentOf_.clear();
    unread_.clear();
}

// Each database is read into a fresh resolver, so a failed read is recorded and skipped without
// losing roles already merged from other databases.
void RoleResolver::loadAllRoles(const std::filesystem::path &libraryURL, LibraryReading &reading) {
    for (const auto &database : LibraryScanner::topLevelDatabases(libraryURL)) {
        RoleResolver read;
        if (const auto outcome = reading.readWhole(
                database, [&read](FCPDatabaseConnection &db) { read.loadRoles(db); })) {
            notRead(*outcome);
        } else {
            // Definitions of a UID from a later database replace earlier ones.
            add(read);
        }
    }
}

void RoleResolver::loadAllRoles(const std::filesystem::path &libraryURL) {
    LibraryReading reading;
    loadAllRoles(libraryURL, reading);
    // Checked once, after every database has been tried.
    reading.requireWhole();
}

void RoleResolver::add(const RoleResolver &other) {
    for (const auto &[uuid, def] : other.defs_) {
        defs_.insert_or_assign(uuid, def);
    }
    // rebuildParents adds to `parentOf_` without clearing it, so parent links from earlier merges
    // stay.
    rebuildParents();
    unread_.add(other.unread_);
}

void RoleResolver::loadRoles(FCPDatabaseConnection &db) {
    const auto projects = db.fetchCollections("FFMediaEventProject");
    // Only the first project collection is read; one without a blob yields no roles and is not
    // recorded as unread.
    if (projects.empty() || !projects.front().blob) {
        return;
    }
    const auto &project = projects.front();
    const auto notDecoded = [&](std::string_view what) {
        unread_.add(ReadingRecord::notDecoded(
            db.path(), ReadingRecord::collectionName(project.pk, "FFMediaEventProject"), what));
    };
    std::vector<PlistValue> objects;
    try {
        const auto blob = BlobDecoder::decode(*project.blob);
        const Bytes *roleSet = blob.data("roleSetData");
        if (!roleSet) {
            return; // an event without roles of its own
        }
        const PlistValue archive = PropertyListReader::read(*roleSet);
        const PlistValue *list = archive.find("$objects");
        if (!list || !list->asArray()) {
            // Roles are there, in a form that holds none that can be read.
            notDecoded("its role set has no list of objects");
            return;
        }
        objects = *list->asArray();
    } catch (const std::exception &error) {
        // Only decoding failures are recorded; any other error propagates.
        if (!BlobDecoder::isDecodingFailure(error)) {
            throw;
        }
        notDecoded(error.what());
        return;
    }
    // Runs outside the try, so its errors are not recorded as undecoded data.
    extractRoles(objects);
}

void RoleResolver::extractRoles(const std::vector<PlistValue> &objects) {
    ArchiveWalker walker(objects);
    // Every object is resolved at depth 0, and the memo shares work across roles that reference
    // the same objects.
    for (size_t i = 0; i < objects.size(); ++i) {
        auto resolved = walker.resolve(static_cast<int64_t>(i), 0);
        const PlistValue::Dictionary *dict = resolved ? resolved->asDictionary() : nullptr;
        if (!dict || dict->empty()) {
            continue;
        }
        const PlistValue *uuid = resolved->find("uuid");
        const PlistValue *name = resolved->find("name");
        const PlistValue *subRoles = resolved->find("subRoles");
        // An object needs a text uuid plus a name or a sub-role list to be a role; other archived
        // objects are skipped.
        if (!uuid || !uuid->asString() || (!subRoles && !name)) {
            continue;
        }
        RoleDef def{*uuid->asString(), std::nullopt, {}};
        // The archive's "$null" text counts as no name.
        if (name && name->asString() && *name->asString() != "$null") {
            def.rawName = *name->asString();
        }
        // Sub-roles may be listed as UID strings or as objects that carry a uuid; other elements
        // are dropped.
        if (const PlistValue::Array *list = subRoles ? subRoles->asArray() : nullptr) {
            for (const PlistValue &element : *list) {
                if (const std::string *text = element.asString()) {
                    def.subRoleUIDs.push_back(*text);
                } else if (const PlistValue *sub = element.find("uuid"); sub && sub->asString()) {
                    def.subRoleUIDs.push_back(*sub->asString());
                }
            }
        }
        defs_.insert_or_assign(def.uuid, std::move(def));
    }
    rebuildParents();
}

void RoleResolver::rebuildParents() {
    for (const auto &[uid, def] : defs_) {
        for (const auto &sub : def.subRoleUIDs) {
            // A role listing itself is not its own parent. A sub-role listed by two roles keeps
            // whichever parent is met last.
            if (sub != def.uuid) {
                parentOf_.insert_or_assign(sub, def.uuid);
            }
        }
    }
}

std::optional<std::string> RoleResolver::resolve(std::string_view roleUID) const {
    const std::string key(roleUID);
    // The role's own name comes first; a sub-role without one takes its parent's name.
    if (auto it = defs_.find(key); it != defs_.end() && it->second.rawName) {
        return it->second.rawName;
    }
    if (auto parent = parentOf_.find(key); parent != parentOf_.end()) {
        if (auto it = defs_.find(parent->second); it != defs_.end() && it->second.rawName) {
            return it->second.rawName;
        }
    }
    unread_.requireNoneFor("the name of the role \"" + withControlsShown(roleUID) + "\"");
    return std::nullopt;
}

std::optional<std::string> RoleResolver::topLevelUID(std::string_view roleUID) const {
    // Only one level up is followed; a role with no parent is its own top level if it is defined.
    if (auto parent = parentOf(roleUID)) {
        return parent;
    }
    if (hasDefinition(roleUID)) {
        return std::string(roleUID);
    }
    unread_.requireNoneFor("the role \"" + withControlsShown(roleUID) + "\"");
    return std::nullopt;
}

bool RoleResolver::hasDefinition(std::string_view roleUID) const {
    return defs_.count(std::string(roleUID)) > 0;
}

std::optional<std::string> RoleResolver::parentOf(std::string_view roleUID) const {
    auto it = parentOf_.find(std::string(roleUID));
    return it == parentOf_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::vector<RoleResolver::RoleInfo> RoleResolver::topLevelRoles() const {
    std::vector<RoleInfo> roles;
    for (const auto &[uid, def] : defs_) {
        // Unnamed roles and roles listed as another's sub-role are left out.
        if (def.rawName && !parentOf_.count(uid)) {
            roles.push_back({uid, *def.rawName});
        }
    }
    sortByName(roles);
    return roles;
}

std::vector<RoleResolver::RoleInfo> RoleResolver::subRoles(std::string_view ofTopLevel) const {
    auto it = defs_.find(std::string(ofTopLevel));
    if (it == defs_.end()) {
        return {};
    }
    std::vector<RoleInfo> roles;
    for (const auto &sub : it->second.subRoleUIDs) {
        // Self-listings are skipped, and sub-roles without a definition or a name are omitted.
        if (sub == it->second.uuid) {
            continue;
        }
        if (auto def = defs_.find(sub); def != defs_.end() && def->second.rawName) {
            roles.push_back({sub, *def->second.rawName});
        }
    }
    sortByName(roles);
    return roles;
}

} // namespace tandrel
