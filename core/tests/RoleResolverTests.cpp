/*
 * Tests how RoleResolver reads role sets: from the top-level event databases of a sample library
 * bundle, and from keyed-archive object lists handed straight to extractRoles. The helpers roleSet
 * and role build those lists with the sample KeyedArchiver, so each case can shape names,
 * sub-roles and references by hand. The tests cover how sub-roles borrow a parent's name, the
 * plain byte order of top-level roles, the limit on reference depth, how cycles and broken
 * references end, and the split between a role set that is no archive, which is skipped, and an
 * unreadable database, which throws.
 */
#include "core/database/RoleResolver.h"
#include "core/tests/LibraryFixture.h"
#include "samples/EventDatabaseWriter.h"
#include "samples/KeyedArchiver.h"
#include "samples/SampleLibrary.h"
#include "samples/SampleLibraryWriter.h"

#include <gtest/gtest.h>

namespace tandrel {

// Lets gtest print a RoleInfo as its uuid and quoted name when an expectation on role lists fails.
void PrintTo(const RoleResolver::RoleInfo &role, std::ostream *out) {
    *out << role.uuid << " \"" << role.name << "\"";
}

namespace {

using namespace sample;
using testing::ScratchFolder;
using P = PlistValue;
using RoleInfo = RoleResolver::RoleInfo;

// The object list of a role-set archive holding `root`.
P::Array roleSet(const P &root) {
    // Only the `$objects` list is kept, because extractRoles takes that list directly; the cyclic
    // case below passes such a list built by hand.
    return *KeyedArchiver::archiveValue(root).find("$objects")->asArray();
}

// Builds one FFRole dictionary; subRoles may hold nested role dictionaries or plain strings that
// name a UID without defining it.
P role(const char *uid, std::optional<P> name, P::Array subRoles = {}) {
    P::Dictionary entries{{"$class", P::string("FFRole")},
                          {"uuid", P::string(uid)},
                          {"subRoles", P::array(std::move(subRoles))}};
    // Without a name the key is left out altogether, which differs from the "$null" string used as
    // a name below.
    if (name) {
        entries.emplace("name", *name);
    }
    return P::dictionary(std::move(entries));
}

TEST(RoleResolver, ReadsTheRoleSetsOfALibrarysTopLevelEvents) {
    ScratchFolder folder;
    LibraryDescription description = standardSampleLibrary();
    // A role only the nested event defines is never read.
    description.events[1].roles.push_back({"role.nested.only", "Nested", {}});
    const auto bundle = SampleLibraryWriter::write(description, folder.path());
    // Taken before loading so the final check can show that reading roles changes no file in the
    // library.
    const auto before = testing::snapshotFiles(folder.path());

    RoleResolver roles;
    roles.loadAllRoles(bundle);
    EXPECT_EQ(roles.topLevelRoles(), (std::vector<RoleInfo>{{roles::dialogue, "Dialogue"},
                                                            {roles::effects, "Effects"},
                                                            {roles::music, "Music"},
                                                            {roles::video, "Video"}}));
    EXPECT_EQ(roles.subRoles(roles::dialogue),
              (std::vector<RoleInfo>{{roles::dialogueBoom, "Boom"}, {roles::dialogueLav, "Lav"}}));
    EXPECT_EQ(roles.resolve(roles::dialogueLav), "Lav");
    // A sub-role maps to its parent's UID, a top-level role maps to itself, and an unknown UID
    // maps to nothing.
    EXPECT_EQ(roles.topLevelUID(roles::dialogueLav), roles::dialogue);
    EXPECT_EQ(roles.topLevelUID(roles::music), roles::music);
    EXPECT_EQ(roles.topLevelUID("role.unknown"), std::nullopt);
    EXPECT_EQ(roles.resolve("role.nested.only"), std::nullopt);
    // An unknown parent yields an empty list rather than an error.
    EXPECT_TRUE(roles.subRoles("role.unknown").empty());
    EXPECT_EQ(testing::snapshotFiles(folder.path()), before);

    // After clear, nothing loaded earlier is left.
    roles.clear();
    EXPECT_TRUE(roles.topLevelRoles().empty());
    // A bundle path that does not exist throws instead of quietly loading no roles.
    EXPECT_THROW(roles.loadAllRoles(folder / "missing.fcpbundle"),
                 std::filesystem::filesystem_error);
}

TEST(RoleResolver, NamesSubRolesThroughTheirParentAndSortsPlainly) {
    RoleResolver roles;
    roles.extractRoles(roleSet(P::array({
        role("D", P::string("Dialogue"),
             {role("D1", P::string("Dialogue-1")), role("D2", std::nullopt, {}),
              role("D3", P::string("$null")), P::string("D4"), P::string("D")}),
        role("b", P::string("b")),
        role("B", P::string("B")),
        role("a", P::string("a")),
        role("S", P::string("Self"), {P::string("S")}),
        P::dictionary(
            {{"$class", P::string("FFRole")}, {"uuid", P::string("no name or subroles")}}),
    })));
    EXPECT_EQ(roles.resolve("D1"), "Dialogue-1");
    // D2 has no name key, so it takes its parent's name.
    EXPECT_EQ(roles.resolve("D2"), "Dialogue");
    EXPECT_EQ(roles.resolve("D3"), "Dialogue"); // "$null" is no name
    EXPECT_EQ(roles.resolve("D4"), "Dialogue"); // listed by text, never defined
    // Only D1 is listed: D2 and D3 have no name of their own, D4 is only a string, and D lists
    // itself.
    EXPECT_EQ(roles.subRoles("D"), (std::vector<RoleInfo>{{"D1", "Dialogue-1"}}));
    // Listing itself does not make a role its own parent.
    EXPECT_EQ(roles.topLevelUID("S"), "S");
    // Plain byte order places every upper-case UID before lower-case ones, so "B", "D" and "S"
    // come before "a" and "b".
    EXPECT_EQ(roles.topLevelRoles(),
              (std::vector<RoleInfo>{
                  {"B", "B"}, {"D", "Dialogue"}, {"S", "Self"}, {"a", "a"}, {"b", "b"}}));
    // An entry with neither a name nor sub-roles is not recorded, and it is also missing from the
    // top-level list above.
    EXPECT_FALSE(roles.hasDefinition("no name or subroles"));

    // A later definition of the same UID replaces the earlier one.
    roles.extractRoles(roleSet(role("b", P::string("bee"))));
    EXPECT_EQ(roles.resolve("b"), "bee");
}

TEST(RoleResolver, StopsFollowingReferencesBeyondItsDepthLimit) {
    // The name hangs behind `wrappers` archived strings, each one reference deeper.
    const auto nameBehind = [](int wrappers) {
        P name = P::string("Deep");
        for (int i = 0; i < wrappers; ++i) {
            // Each pass wraps the previous value as the NS.string of a mutable-string object, one
            // reference deeper.
            name = P::dictionary({{"$class", P::string("NSMutableString")}, {"NS.string", name}});
        }
        return name;
    };
    // The role object is reference level 0, its name level 1, each wrapper one more.
    RoleResolver reachable;
    // With maxArchiveDepth - 1 wrappers, "Deep" sits at level maxArchiveDepth, which is still
    // followed.
    reachable.extractRoles(roleSet(role("R", nameBehind(RoleResolver::maxArchiveDepth - 1))));
    EXPECT_EQ(reachable.resolve("R"), "Deep");
    RoleResolver tooDeep;
    // One more wrapper puts the string at level maxArchiveDepth + 1, past the limit.
    tooDeep.extractRoles(roleSet(role("R", nameBehind(RoleResolver::maxArchiveDepth))));
    // The role itself is still recorded, even though its name cannot be reached.
    EXPECT_TRUE(tooDeep.hasDefinition("R"));
    EXPECT_EQ(tooDeep.resolve("R"), std::nullopt);

    // Cycles and broken references end quietly.
    RoleResolver cyclic;
    // Object 1 is the role. Its name points to object 3, whose NS.string points back to object 3
    // itself. Its subRoles point to object 4, which lists the role again and index 99, which does
    // not exist.
    cyclic.extractRoles(
        {P::string("$null"),
         P::dictionary({{"uuid", P::uid(2)}, {"name", P::uid(3)}, {"subRoles", P::uid(4)}}),
         P::string("C"), P::dictionary({{"NS.string", P::uid(3)}}),
         P::dictionary({{"NS.objects", P::array({P::uid(1), P::uid(99)})}})});
    EXPECT_TRUE(cyclic.hasDefinition("C"));
    EXPECT_EQ(cyclic.resolve("C"), std::nullopt);
}

TEST(RoleResolver, ReadsNoRolesFromANonArchiveAndFailsOnADatabaseThatCannotBeRead) {
    ScratchFolder folder;
    const auto bundle = folder / "Broken.fcpbundle";
    // Each folder gets its own CurrentVersion.fcpevent, and loadAllRoles reads all three.
    std::filesystem::create_directories(bundle / "No tables");
    std::filesystem::create_directories(bundle / "Not an archive");
    std::filesystem::create_directories(bundle / "Good");
    {
        EventDatabaseWriter db(bundle / "No tables" / "CurrentVersion.fcpevent");
        // Without this table the query for projects fails.
        db.execute("DROP TABLE ZCOLLECTION");
    }
    {
        EventDatabaseWriter db(bundle / "Not an archive" / "CurrentVersion.fcpevent");
        // Three raw bytes as roleSetData: the column is present but holds no archive.
        db.add({"FFMediaEventProject", "P", std::nullopt,
                KeyedArchiver::archive(P::dictionary({{"roleSetData", P::data({1, 2, 3})}}))});
    }
    {
        EventDatabaseWriter db(bundle / "Good" / "CurrentVersion.fcpevent");
        db.add({"FFMediaEventProject", "P", std::nullopt,
                KeyedArchiver::archive(P::dictionary(
                    {{"roleSetData",
                      P::data(KeyedArchiver::archive(role("G", P::string("Good"))))}}))});
    }
    // A role set that is no archive holds no roles; a database whose project list cannot be
    // queried is no library's: its roles are not known, and the load says so.
    RoleResolver roles;
    FCPDatabaseConnection good((bundle / "Good" / "CurrentVersion.fcpevent").string());
    // Loads add up across calls, so G is still present after the archive-less database adds
    // nothing.
    roles.loadRoles(good);
    FCPDatabaseConnection noArchive(
        (bundle / "Not an archive" / "CurrentVersion.fcpevent").string());
    roles.loadRoles(noArchive);
    EXPECT_EQ(roles.topLevelRoles(), (std::vector<RoleInfo>{{"G", "Good"}}));
    FCPDatabaseConnection noTables((bundle / "No tables" / "CurrentVersion.fcpevent").string());
    // Here the failed query surfaces as FCPDatabaseError instead of an empty result.
    EXPECT_THROW(roles.loadRoles(noTables), FCPDatabaseError);
    try {
        // One unreadable database fails the whole library, even though "Good" alone could be read.
        RoleResolver().loadAllRoles(bundle);
        ADD_FAILURE() << "the roles of a library with a database that cannot be read loaded";
    } catch (const FCPDatabaseError &error) {
        // The message passes through the database's own "no such table" text.
        EXPECT_NE(std::string(error.what()).find("no such table"), std::string::npos)
            << error.what();
    }
}

} // namespace
} // namespace tandrel
