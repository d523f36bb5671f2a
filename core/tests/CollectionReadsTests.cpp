/*
 * Tests the collection readers over hand-made event databases: contained items come in the order
 * their slot's archive lists them, followed by the items it does not list, and a failing table
 * lookup throws from every reader rather than reading as an empty answer. It also checks that
 * CollectionVisits enters each key once, whether a walk meets a few keys or many.
 */
#include "core/database/CollectionReads.h"
#include "core/database/CollectionVisits.h"
#include "core/tests/ClipFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace tandrel {
namespace {

using P = PlistValue;

std::string identifier(int n) {
    // No padding: only a single-digit n gives a 36-character identifier, such as identifier(3)
    // ending in "000000000003".
    return "00000000-0000-4000-8000-00000000000" + std::to_string(n);
}

TEST(CollectionReads, OrdersContainedItemsAsTheSlotListsThem) {
    testing::HandMadeEvent event;
    auto &writer = event.writer();
    // Makes a collection and its containedItems slot, whose archive lists the given identifiers in
    // order, and returns both keys.
    const auto container = [&](std::vector<int> listed) {
        const int64_t pk = event.add("FFAnchoredCollection", P::Dictionary{});
        P::Array order;
        for (int n : listed) {
            order.push_back(P::string(identifier(n)));
        }
        return std::pair{pk, writer.add({"NSArray", std::nullopt, "containedItems",
                                         sample::KeyedArchiver::archive(P::array(order))},
                                        pk)};
    };
    const auto item = [&](int64_t slot, int n) {
        return writer.add({"FFAnchoredCollection", identifier(n), std::nullopt, std::nullopt},
                          slot);
    };
    // Listed 3, 1; item 2 is not listed, and 9 is listed but not contained.
    const auto [partly, partlySlot] = container({3, 9, 1});
    const int64_t one = item(partlySlot, 1);
    const int64_t two = item(partlySlot, 2);
    const int64_t three = item(partlySlot, 3);
    // Item 9 hangs under a slot of no container, so it is listed in partly's slot but not
    // contained there.
    item(event.add("NSArray", std::nullopt), 9);
    const auto [unlisted, unlistedSlot] = container({});
    const int64_t four = item(unlistedSlot, 4);
    const int64_t five = item(unlistedSlot, 5);
    const int64_t empty = event.add("FFAnchoredCollection", P::Dictionary{});
    event.slot(empty, "containedItems");
    const int64_t none = event.add("FFAnchoredCollection", P::Dictionary{});

    auto &db = event.open();
    // Listed items come first in list order with the uncontained 9 skipped, then the unlisted two;
    // slotItems instead gives all three in the order they were added.
    EXPECT_EQ(CollectionReads::orderedContainedItems(db, partly),
              (std::vector<int64_t>{three, one, two}));
    EXPECT_EQ(CollectionReads::orderedContainedItems(db, unlisted),
              (std::vector<int64_t>{four, five}));
    EXPECT_TRUE(CollectionReads::orderedContainedItems(db, empty).empty());
    EXPECT_TRUE(CollectionReads::orderedContainedItems(db, none).empty());
    EXPECT_EQ(CollectionReads::slotItems(db, partly, "containedItems"),
              (std::vector<int64_t>{one, two, three}));
    EXPECT_TRUE(CollectionReads::slotItems(db, partly, "anchoredItems").empty());
    EXPECT_EQ(CollectionReads::type(db, one), "FFAnchoredCollection");
    // A collection written without a blob decodes to nothing, and a key no row has has no type.
    EXPECT_EQ(CollectionReads::decodedBlob(db, one), std::nullopt);
    EXPECT_EQ(CollectionReads::kind(db, 999).type, std::nullopt);
}

// A lookup that fails fails every reader of it: none takes a failure for "no child", "no
// collection" or "no blob" (a walk would then go on with less, and its reading be taken for
// whole). Here the join table is gone, and the blobs' table.
TEST(CollectionReads, AFailingLookupFailsEveryReaderOfIt) {
    testing::HandMadeEvent event;
    const int64_t sequence = event.add("FFAnchoredSequence", P::Dictionary{});
    const int64_t stack = event.add("FFAnchoredStack", P::Dictionary{});
    // Both tables are dropped before open(), which finishes writing.
    event.writer().execute("DROP TABLE Z_3CHILDCOLLECTIONS");
    event.writer().execute("DROP TABLE ZCOLLECTIONMD");
    FCPDatabaseConnection &db = event.open();
    const CollectionSource source(db);
    const std::vector<std::pair<const char *, std::function<void()>>> readers = {
        {"children", [&] { CollectionReads::children(db, sequence); }},
        {"slot items", [&] { CollectionReads::slotItems(db, sequence, "primaryObject"); }},
        {"contained items", [&] { CollectionReads::orderedContainedItems(db, sequence); }},
        {"blob", [&] { CollectionReads::blob(db, sequence); }},
        {"child by name", [&] { source.childPK(sequence, "primaryObject"); }},
        {"blob lookup", [&] { source.fetchBlob(sequence); }},
        {"active pick", [&] { source.resolveActivePick(stack); }},
    };
    for (const auto &[what, read] : readers) {
        // Each reader must throw FCPDatabaseError rather than return an empty answer.
        EXPECT_THROW(read(), FCPDatabaseError) << what;
    }
    // The failure is also recorded against the database's path.
    EXPECT_TRUE(db.reading().recorded(db.path()));
}

// A walk enters a handful of collections in place and any number beyond them in a set: each
// is entered once either way.
TEST(CollectionVisits, EntersEachCollectionOnceHoweverManyTheWalkMeets) {
    // Counts of 3, 24, 25 and 200 cover walks on both sides of 24 and 25, where the tests's own
    // comment says keys may move from in place to a set.
    for (int64_t count : {3, 24, 25, 200}) {
        SCOPED_TRACE(count);
        CollectionVisits visits;
        for (int64_t pk = 1; pk <= count; ++pk) {
            EXPECT_TRUE(visits.enter(pk * 7));
        }
        for (int64_t pk = count; pk >= 1; --pk) {
            // Every key entered, in any order, is refused the second time, while a key not seen
            // before is accepted.
            EXPECT_FALSE(visits.enter(pk * 7));
        }
        EXPECT_TRUE(visits.enter(-1));
    }
}

} // namespace
} // namespace tandrel
