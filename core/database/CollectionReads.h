#pragma once

#include "core/database/BlobDecoder.h"
#include "core/database/CollectionSource.h"
#include "core/database/FCPDatabaseConnection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tandrel {

// The reads of the walks over an event's collection tree, through the walk's source (a bare
// connection converts to one). A collection without a blob has none; a blob that does not
// decode, like a query that fails, fails the walk (and what it read for: see NotWholeError).
struct CollectionReads {
    // The collection's decoded blob, shared (with the read model's copy, when it keeps one);
    // null when it has none. Fails with NotWholeError when it does not decode.
    static std::shared_ptr<const BlobDecoder::DecodedBlob> blob(const CollectionSource &db,
                                                                int64_t pk);
    // The same as a value of its own.
    static std::optional<BlobDecoder::DecodedBlob> decodedBlob(const CollectionSource &db,
                                                               int64_t pk);
    // The child keys in join-table order.
    static CollectionKeys children(const CollectionSource &db, int64_t pk);
    // Type and name, as the walks compare them for every collection they pass.
    static CollectionKind kind(const CollectionSource &db, int64_t pk);
    // The collection's type; nothing when it has none.
    static std::optional<std::string> type(const CollectionSource &db, int64_t pk);
    // The items of the collection's slot `name`: the children of its child of that name; none
    // when there is no such child.
    static CollectionKeys slotItems(const CollectionSource &db, int64_t pk, std::string_view name);
    // The items of the "containedItems" slot in the editor's order: the order of identifiers
    // that the slot's own blob lists, then the items it does not list by ascending key. Fails
    // with NotWholeError when the slot's blob does not decode.
    static std::vector<int64_t> orderedContainedItems(const CollectionSource &db, int64_t pk);
};

} // namespace tandrel
