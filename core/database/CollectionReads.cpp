/*
 * The static reads pass through to the walk's CollectionSource, which picks the read model or the
 * connection's statements. orderedContainedItems puts two answers together: the children of the
 * "containedItems" slot from the join table, and the order of identifiers that the slot's own blob
 * lists. Identifiers are mapped back to keys, and only keys that are children are kept.
 */
#include "core/database/CollectionReads.h"

#include <algorithm>

namespace tandrel {

std::shared_ptr<const BlobDecoder::DecodedBlob> CollectionReads::blob(const CollectionSource &db,
                                                                      int64_t pk) {
    return db.decodedBlob(pk);
}

std::optional<BlobDecoder::DecodedBlob> CollectionReads::decodedBlob(const CollectionSource &db,
                                                                     int64_t pk) {
    const auto shared = db.decodedBlob(pk);
    // Copies the shared decoded blob into a value of its own; a collection without a blob gives
    // nothing rather than failing.
    return shared ? std::optional(*shared) : std::nullopt;
}

CollectionKeys CollectionReads::children(const CollectionSource &db, int64_t pk) {
    return db.childKeys(pk);
}

CollectionKind CollectionReads::kind(const CollectionSource &db, int64_t pk) {
    return db.kind(pk);
}

std::optional<std::string> CollectionReads::type(const CollectionSource &db, int64_t pk) {
    const CollectionKind found = kind(db, pk);
    return found.type ? std::optional<std::string>(*found.type) : std::nullopt;
}

CollectionKeys CollectionReads::slotItems(const CollectionSource &db, int64_t pk,
                                          std::string_view name) {
    const auto slot = db.childPK(pk, name);
    // A missing slot child gives empty keys, not a failure.
    return slot ? children(db, *slot) : CollectionKeys();
}

std::vector<int64_t> CollectionReads::orderedContainedItems(const CollectionSource &db,
                                                            int64_t pk) {
    const auto slot = db.childPK(pk, "containedItems");
    if (!slot) {
        return {};
    }
    // Sorted key lists rather than trees: a long timeline's slot holds thousands of items.
    std::vector<int64_t> kids = children(db, *slot).toVector();
    std::sort(kids.begin(), kids.end());
    // Sorted and deduplicated, kids is a set that isKid can search and that can be compared with
    // `listed` below.
    kids.erase(std::unique(kids.begin(), kids.end()), kids.end());
    if (kids.empty()) {
        return {};
    }
    const auto isKid = [&](int64_t key) {
        return std::binary_search(kids.begin(), kids.end(), key);
    };
    std::vector<int64_t> ordered;
    // A slot without a blob lists nothing, so every child then follows by ascending key. A listed
    // identifier with no key, or whose key is not a child, is dropped.
    if (const std::optional<Bytes> blob = db.fetchBlob(*slot)) {
        // Decoding goes through the source's decoded, so bytes that do not decode fail the walk
        // with NotWholeError.
        const auto identifiers = db.decoded(*slot, *blob, &BlobDecoder::orderedChildIdentifiers);
        for (const auto &identifier : *identifiers) {
            const auto key = db.pkForIdentifier(identifier);
            if (key && isKid(*key)) {
                ordered.push_back(*key);
            }
        }
    }
    std::vector<int64_t> listed = ordered;
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    // When the blob lists every child, its order stands. Otherwise the unlisted children are
    // appended: for kids {3,5,9} and a blob listing 9 then 3, the result is 9, 3, 5.
    if (listed == kids) {
        return ordered;
    }
    for (int64_t key : kids) { // ascending
        if (!std::binary_search(listed.begin(), listed.end(), key)) {
            ordered.push_back(key);
        }
    }
    return ordered;
}

} // namespace tandrel
