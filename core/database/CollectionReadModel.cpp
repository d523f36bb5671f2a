/*
 * Holds an event database's collection rows, parent-child links and reachable metadata blobs in
 * memory, each table read once by one statement in rowid order, and answers the
 * `CollectionLookups` queries from them as the connection's per-item statements would. Each table
 * is held only when its load succeeds; a lookup on a table not held, or on a blob that was not
 * kept, goes to the connection. The blob load depends on the two earlier loads, since it walks
 * down from sequence collections through the held children to choose which blobs to keep. Held
 * rows are sorted by unique key, with duplicates reduced to the first row in rowid order, so a
 * lookup finds its row by position or by binary search. Decoded blobs can be kept in a small
 * most-recently-used list and shared through a cache across models.
 */
#include "core/database/CollectionReadModel.h"

#include "core/support/UnicodeText.h"

#include "core/support/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_set>

namespace tandrel {

namespace {

// Builds the logger for the constructor's one message about tables it could not hold.
auto log() {
    return logger("com.ostrevale.tandrel", "database");
}

// Collections of this type are where walks start: the blob load keeps only blobs reachable from
// them.
constexpr std::string_view sequenceType = "FFAnchoredSequence";
// 1 MiB (2^20 = 1,048,576 bytes), the size of each chunk that held blob bytes are copied into,
// unless a single blob is larger.
constexpr size_t chunkSize = size_t{1} << 20;

// Rowid order: the order in which both a scan and a lookup through a one-column index meet
// rows with equal keys, so the first row of each key is the one the lookups answer with.
constexpr const char *collectionsStatement =
    "SELECT Z_PK, ZTYPE, ZIDENTIFIER, ZNAME FROM ZCOLLECTION ORDER BY rowid";
// Rowid order, so that of several rows for one collection the first met is the one kept, as with
// the collections.
constexpr const char *blobsStatement =
    "SELECT ZCOLLECTION, ZDICTIONARYDATA FROM ZCOLLECTIONMD ORDER BY rowid";
// The join table in plain rowid order, used when the per-parent lookup would also meet each
// parent's rows in rowid order.
constexpr const char *childrenInRowOrder =
    "SELECT Z_3PARENTCOLLECTIONS, Z_3CHILDCOLLECTIONS FROM Z_3CHILDCOLLECTIONS ORDER BY rowid";
// The per-parent lookup of the connection, as the planner sees it.
constexpr const char *childrenLookupPlan =
    "EXPLAIN QUERY PLAN SELECT Z_3CHILDCOLLECTIONS FROM Z_3CHILDCOLLECTIONS "
    "WHERE Z_3PARENTCOLLECTIONS = ?";

// One statement stepped to its end; `complete()` tells whether it got there. A step that fails
// is recorded for the connection's reading, as the connection's own statements record it.
//
// A row's columns are read through their values, each taken from the statement once per row:
// the statement's own column calls take the connection's lock every time, which for tables of
// tens of thousands of rows is much of the work. The connection is used by one thread at a
// time, which is what reading the values directly asks for.
class Rows {
public:
    // A statement that fails to prepare leaves the object unprepared; every caller here checks
    // `prepared()` before stepping.
    Rows(sqlite3 *db, std::string_view sql, FCPDatabaseConnection *reading = nullptr)
        : reading_(reading) {
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_,
                               nullptr) != SQLITE_OK) {
            // sqlite3_finalize accepts a null statement, so this is harmless whatever the
            // out-pointer was left holding.
            sqlite3_finalize(statement_);
            statement_ = nullptr;
        }
        if (statement_) {
            // One cached value slot per result column, filled lazily by `value` for the current
            // row.
            values_.resize(static_cast<size_t>(sqlite3_column_count(statement_)));
        }
    }
    ~Rows() { sqlite3_finalize(statement_); }
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;

    bool prepared() const { return statement_ != nullptr; }
    // Values cached for the previous row are cleared first, because they are valid only until the
    // statement steps again.
    bool next() {
        std::fill(values_.begin(), values_.end(), nullptr);
        step_ = sqlite3_step(statement_);
        // Any result other than a row or the end counts as a failure and is reported to the
        // connection, if one was given, with its path, the result's text and the connection's last
        // error message; the plan statements are made without one, so their failures go
        // unrecorded.
        if (step_ != SQLITE_ROW && step_ != SQLITE_DONE && reading_) {
            reading_->reading().failed(
                reading_->path(), "cannot read " + reading_->path() + ": " + sqlite3_errstr(step_) +
                                      " (" + sqlite3_errmsg(sqlite3_db_handle(statement_)) + ")");
        }
        return step_ == SQLITE_ROW;
    }
    // False after an error, and also before the first step, because `step_` starts as SQLITE_OK.
    bool complete() const { return step_ == SQLITE_DONE; }

    int type(int column) const { return sqlite3_value_type(value(column)); }
    int64_t integer(int column) const { return sqlite3_value_int64(value(column)); }
    // Nothing for any non-text value, NULL included, so a number stored in a text column is not
    // read as text.
    std::optional<std::string_view> text(int column) const {
        sqlite3_value *v = value(column);
        if (sqlite3_value_type(v) != SQLITE_TEXT) {
            return std::nullopt;
        }
        const auto *chars = sqlite3_value_text(v);
        if (!chars) {
            return std::nullopt;
        }
        // Cut as the connection cuts a text it reads.
        return utf8Prefix(std::string_view(reinterpret_cast<const char *>(chars),
                                           static_cast<size_t>(sqlite3_value_bytes(v))),
                          maxReadTextBytes);
    }
    // A zero-length blob reads as nothing, as the connection reads it.
    std::span<const uint8_t> blob(int column) const {
        // A value that is not a blob, such as text or NULL, also reads as an empty span.
        sqlite3_value *v = value(column);
        if (sqlite3_value_type(v) != SQLITE_BLOB) {
            return {};
        }
        const auto *bytes = static_cast<const uint8_t *>(sqlite3_value_blob(v));
        // SQLite gives a null pointer for a zero-length blob, which is how an empty blob becomes
        // nothing.
        if (!bytes) {
            return {};
        }
        return {bytes, static_cast<size_t>(sqlite3_value_bytes(v))};
    }
    sqlite3_stmt *statement() const { return statement_; }

private:
    // Takes each column's value from the statement at most once per row and returns the cached
    // pointer after that; `at` throws for a column past the result's width.
    sqlite3_value *value(int column) const {
        sqlite3_value *&v = values_.at(static_cast<size_t>(column));
        if (!v) {
            v = sqlite3_column_value(statement_, column);
        }
        return v;
    }

    // The connection that failed steps are reported to; null for statements whose failures are not
    // recorded.
    FCPDatabaseConnection *reading_;
    sqlite3_stmt *statement_ = nullptr;
    int step_ = SQLITE_OK;
    mutable std::vector<sqlite3_value *> values_;
};

// Double-quotes an SQL identifier, doubling any quote inside it, so that a"b becomes "a""b" and an
// index name can follow INDEXED BY.
std::string quotedName(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

// The whole join table in the order in which the per-parent lookup meets each parent's rows:
// through the index the planner picks for that lookup, by parent; rowid order when the
// lookup scans the table or its index has the parent alone (whose entries of one parent lie
// in rowid order). Nothing when the plan is of another kind.
std::optional<std::string> childrenStatement(sqlite3 *db) {
    // Holds the plan's detail text, the fourth column of the only row EXPLAIN QUERY PLAN may give.
    std::optional<std::string> detail;
    {
        // Scoped so that the plan statement is finalized as soon as its rows are read.
        Rows plan(db, childrenLookupPlan);
        if (!plan.prepared()) {
            return std::nullopt;
        }
        while (plan.next()) {
            if (detail) {
                return std::nullopt; // a plan of several steps is not a simple lookup
            }
            // A NULL detail reads as an empty text, which matches neither an index marker nor
            // "SCAN ".
            detail = plan.text(3).value_or("");
        }
        // An error while stepping, or a plan with no row, gives no order.
        if (!plan.complete() || !detail) {
            return std::nullopt;
        }
    }
    std::optional<std::string_view> index;
    // Example: from "SEARCH Z_3CHILDCOLLECTIONS USING COVERING INDEX idx (Z_3PARENTCOLLECTIONS=?)"
    // the index name is idx, cut at " ("; without " (" the whole rest of the text is taken.
    for (std::string_view marker : {"USING COVERING INDEX ", "USING INDEX "}) {
        if (const size_t at = detail->find(marker); at != std::string::npos) {
            std::string_view rest = std::string_view(*detail).substr(at + marker.size());
            index = rest.substr(0, rest.find(" ("));
            break;
        }
    }
    // No index is named: a full scan meets rows in rowid order, and any other kind of plan is not
    // recognized.
    if (!index) {
        return detail->starts_with("SCAN ") ? std::optional<std::string>(childrenInRowOrder)
                                            : std::nullopt;
    }
    // Counts the index's columns, because an index on the parent alone keeps the entries of one
    // parent in rowid order.
    Rows columns(db, "SELECT count(*) FROM pragma_index_info(?)");
    if (!columns.prepared()) {
        return std::nullopt;
    }
    sqlite3_bind_text(columns.statement(), 1, index->data(), static_cast<int>(index->size()),
                      SQLITE_TRANSIENT);
    // A failing count gives no order, so the children are not held.
    if (!columns.next()) {
        return std::nullopt;
    }
    if (columns.integer(0) == 1) {
        return childrenInRowOrder;
    }
    // For an index of several columns, the table is read through that same index, ordered by
    // parent, so each parent's rows come in that index's order, as the lookup would meet them.
    return "SELECT Z_3PARENTCOLLECTIONS, Z_3CHILDCOLLECTIONS FROM Z_3CHILDCOLLECTIONS INDEXED BY " +
           quotedName(*index) + " ORDER BY Z_3PARENTCOLLECTIONS";
}

// Heap bytes of a vector, counted by its capacity rather than its size.
template <typename T> size_t vectorBytes(const std::vector<T> &v) {
    return v.capacity() * sizeof(T);
}

// Assumes an inline buffer of 15 characters; a longer text adds its heap buffer and terminating
// zero, so a capacity of 20 adds 21 bytes.
size_t stringBytes(const std::string &s) {
    // Short texts live inside the object.
    return sizeof(std::string) + (s.capacity() > 15 ? s.capacity() + 1 : 0);
}

} // namespace

// The load order matters: `loadBlobs` walks the collections and children already held. A shared
// decoded-blob cache, when given, identifies this database by the source number it assigns to the
// path.
CollectionReadModel::CollectionReadModel(FCPDatabaseConnection &db, DecodedBlobCache *decodedBlobs)
    : db_(db), decodedBlobs_(decodedBlobs),
      decodedSource_(decodedBlobs ? decodedBlobs->sourceOf(db.path()) : 0) {
    collectionsHeld_ = loadCollections();
    childrenHeld_ = loadChildren();
    blobsHeld_ = loadBlobs();
    // A table that is not held is answered by the connection's statements for the model's whole
    // life, and this message is the only sign of it.
    if (!collectionsHeld_ || !childrenHeld_ || !blobsHeld_) {
        log()->info("Reading '{}' partly one statement per item (collections {}, children {}, "
                    "blobs {})",
                    db_.path(), collectionsHeld_ ? "held" : "not held",
                    childrenHeld_ ? "held" : "not held", blobsHeld_ ? "held" : "not held");
    }
}

// The statements the loads run, in their order; the children statement is left out when the
// lookup's plan matches no known order. Being static, it needs only a connection, not a model.
std::vector<std::string> CollectionReadModel::loadStatements(FCPDatabaseConnection &db) {
    std::vector<std::string> statements{collectionsStatement};
    if (auto children = childrenStatement(db.db())) {
        statements.push_back(std::move(*children));
    }
    statements.emplace_back(blobsStatement);
    return statements;
}

// Reads every collection row, interning types and names and packing identifiers into one text. A
// non-integer key, a statement error, an identifier text too long to index, or a key met twice
// leaves the table not held.
bool CollectionReadModel::loadCollections() {
    Rows rows(db_.db(), collectionsStatement, &db_);
    if (!rows.prepared()) {
        return false;
    }
    // Types and slot names repeat on every other row: each is kept once.
    std::unordered_map<std::string_view, uint32_t> interned;
    // Gives each distinct text one index into `strings_`, adding the text the first time it is
    // seen.
    const auto intern = [&](std::string_view text) {
        if (const auto found = interned.find(text); found != interned.end()) {
            return found->second;
        }
        const auto index = static_cast<uint32_t>(strings_.size());
        strings_.emplace_back(text);
        interned.emplace(strings_.back(), index);
        return index;
    };
    while (rows.next()) {
        // The lookups bind integer keys; a key of another kind would match differently.
        if (rows.type(0) != SQLITE_INTEGER) {
            return false;
        }
        Collection c{.pk = rows.integer(0)};
        if (const auto type = rows.text(1)) {
            c.type = intern(*type);
        }
        if (const auto name = rows.text(3)) {
            c.name = intern(*name);
        }
        if (const auto identifier = rows.text(2)) {
            // Offsets and lengths must stay below `none`, which marks a missing identifier; an
            // identifier that would reach it stops the load.
            if (identifiers_.size() + identifier->size() >= none) {
                return false;
            }
            // Identifiers sit back to back in `identifiers_`; each collection keeps where its own
            // identifier starts and how long it is.
            c.identifierOffset = static_cast<uint32_t>(identifiers_.size());
            c.identifierLength = static_cast<uint32_t>(identifier->size());
            identifiers_.append(*identifier);
        }
        collections_.push_back(c);
    }
    if (!rows.complete()) {
        return false;
    }
    // In rowid order the first collection of an identifier is the one its lookup finds: a
    // stable sort by identifier keeps it first among its namesakes.
    for (const Collection &c : collections_) {
        if (c.identifierLength != none) {
            byIdentifier_.push_back({c.identifierOffset, c.identifierLength, c.pk});
        }
    }
    // `collections_` is still in rowid order here and is sorted by key only below; building this
    // index before that sort is what makes the first namesake the first row.
    std::stable_sort(byIdentifier_.begin(), byIdentifier_.end(),
                     [this](const Named &a, const Named &b) { return text(a) < text(b); });
    // `unique` keeps the first of each run of equal identifiers, so a duplicated identifier
    // resolves to its earliest row.
    byIdentifier_.erase(
        std::unique(byIdentifier_.begin(), byIdentifier_.end(),
                    [this](const Named &a, const Named &b) { return text(a) == text(b); }),
        byIdentifier_.end());
    byIdentifier_.shrink_to_fit();
    const auto byKey = [](const Collection &a, const Collection &b) { return a.pk < b.pk; };
    // A stable sort keeps rows of one key in rowid order; a table that is already sorted skips it.
    if (!std::is_sorted(collections_.begin(), collections_.end(), byKey)) {
        std::stable_sort(collections_.begin(), collections_.end(), byKey);
    }
    // `rowOf` needs unique keys, so a key met twice leaves the collections not held and their
    // lookups fall back to the connection.
    const auto twice =
        std::adjacent_find(collections_.begin(), collections_.end(),
                           [](const auto &a, const auto &b) { return a.pk == b.pk; });
    return twice == collections_.end();
}

// Reads the join table in the order `childrenStatement` chose and groups it by parent into ranges
// of `childKeys_`. No statement for the plan, a statement error or a non-integer key leaves the
// children not held.
bool CollectionReadModel::loadChildren() {
    const auto statement = childrenStatement(db_.db());
    if (!statement) {
        return false;
    }
    Rows rows(db_.db(), *statement, &db_);
    if (!rows.prepared()) {
        return false;
    }
    std::vector<std::pair<int64_t, int64_t>> links;
    while (rows.next()) {
        const int parentType = rows.type(0);
        const int childType = rows.type(1);
        if (parentType == SQLITE_NULL || childType == SQLITE_NULL) {
            continue; // matched by no lookup
        }
        // Any other storage class, such as text, would compare differently against a bound
        // integer, so the table is left to the statement.
        if (parentType != SQLITE_INTEGER || childType != SQLITE_INTEGER) {
            return false;
        }
        links.emplace_back(rows.integer(0), rows.integer(1));
    }
    if (!rows.complete()) {
        return false;
    }
    const auto byParent = [](const auto &a, const auto &b) { return a.first < b.first; };
    // Stable, so each parent's children keep the order in which the statement read them.
    if (!std::is_sorted(links.begin(), links.end(), byParent)) {
        std::stable_sort(links.begin(), links.end(), byParent);
    }
    childKeys_.reserve(links.size());
    // Example: the links (5,10), (5,11), (7,3) give childKeys_ {10, 11, 3} and parents_ {5: 0..2,
    // 7: 2..3}.
    for (const auto &[parent, child] : links) {
        if (parents_.empty() || parents_.back().parent != parent) {
            parents_.push_back({parent, childKeys_.size(), childKeys_.size()});
        }
        childKeys_.push_back(child);
        parents_.back().end = childKeys_.size();
    }
    parents_.shrink_to_fit();
    // Walks ask for the children of every collection they pass: a table by key answers at once
    // where the keys lie close together, as the editor numbers them.
    if (!parents_.empty() && parents_.size() < UINT32_MAX) {
        // Entries are stored as position plus one in 32 bits, hence the limit on the count.
        // Unsigned subtraction gives the distance between sorted keys even when they are negative.
        const uint64_t span = static_cast<uint64_t>(parents_.back().parent) -
                              static_cast<uint64_t>(parents_.front().parent) + 1;
        // The table is built only when its span is at most four times the larger of the parent and
        // collection counts; parents 5 and 7 give a span of 3 and the table {1, 0, 2}, where 0
        // means no children.
        if (span <= 4 * std::max(parents_.size(), collections_.size())) {
            parentAt_.assign(span, 0);
            for (size_t i = 0; i < parents_.size(); ++i) {
                parentAt_[static_cast<uint64_t>(parents_[i].parent) -
                          static_cast<uint64_t>(parents_.front().parent)] =
                    static_cast<uint32_t>(i + 1);
            }
        }
    }
    return true;
}

// The keys a walk from a sequence can reach: marked by their place among the collections,
// and for the rare child without a collection row, kept apart.
class CollectionReadModel::Reach {
public:
    // One mark per collection, found by its position in the key-sorted `collections_`, so the
    // collections must be held before a walk.
    explicit Reach(const CollectionReadModel &model)
        : model_(&model), marked_(model.collections_.size()) {}

    // True the first time.
    bool mark(int64_t pk) {
        // A key with a collection row is marked by its position; a key without one goes to the
        // set.
        if (const Collection *c = model_->collection(pk)) {
            std::vector<bool>::reference mark =
                marked_[static_cast<size_t>(c - model_->collections_.data())];
            const bool first = !mark;
            mark = true;
            return first;
        }
        return others_.insert(pk).second;
    }
    bool contains(int64_t pk) const {
        if (const Collection *c = model_->collection(pk)) {
            return marked_[static_cast<size_t>(c - model_->collections_.data())];
        }
        return others_.contains(pk);
    }

private:
    const CollectionReadModel *model_;
    std::vector<bool> marked_;
    std::unordered_set<int64_t> others_;
};

// Marks every key reachable from any sequence collection through the held children, following each
// key only once so that cycles end. Gives nothing when either table is not held, and the blob load
// then keeps every blob.
std::optional<CollectionReadModel::Reach> CollectionReadModel::keysBelowSequences() const {
    if (!collectionsHeld_ || !childrenHeld_) {
        return std::nullopt;
    }
    Reach reach(*this);
    std::vector<int64_t> pending;
    for (const Collection &c : collections_) {
        if (c.type != none && strings_[c.type] == sequenceType && reach.mark(c.pk)) {
            pending.push_back(c.pk);
        }
    }
    // Depth-first with an explicit stack; `mark` lets a key onto the stack only the first time it
    // is met.
    while (!pending.empty()) {
        const int64_t pk = pending.back();
        pending.pop_back();
        if (const Children *list = children(pk)) {
            for (size_t i = list->begin; i < list->end; ++i) {
                if (reach.mark(childKeys_[i])) {
                    pending.push_back(childKeys_[i]);
                }
            }
        }
    }
    return reach;
}

// Copies bytes into chunks that are neither moved nor freed while the model lives, so the pointers
// it returns stay valid.
const uint8_t *CollectionReadModel::storeBytes(const uint8_t *bytes, size_t size) {
    // When the blob does not fit in the rest of the current chunk, a new chunk is started and that
    // rest stays unused; with 1,000,000 of 1,048,576 bytes used, a 100,000-byte blob opens a new
    // chunk.
    if (chunks_.empty() || chunkBytes_ - chunkUsed_ < size) {
        // A blob larger than 1 MiB gets a chunk of exactly its own size.
        chunkBytes_ = std::max(chunkSize, size);
        // Left uninitialized, since every byte handed out is written by the copy below.
        chunks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(chunkBytes_));
        chunkUsed_ = 0;
        allocatedChunkBytes_ += chunkBytes_;
    }
    uint8_t *stored = chunks_.back().get() + chunkUsed_;
    std::copy_n(bytes, size, stored);
    chunkUsed_ += size;
    return stored;
}

// Reads the first metadata row of each key and copies the bytes of reachable blobs into chunks. A
// non-integer key or a statement error leaves the blobs not held.
bool CollectionReadModel::loadBlobs() {
    // Only blobs a walk can reach are kept; the others are left to the statement.
    const auto reachable = keysBelowSequences();
    Rows rows(db_.db(), blobsStatement, &db_);
    if (!rows.prepared()) {
        return false;
    }
    while (rows.next()) {
        const int keyType = rows.type(0);
        // A row without a collection key is matched by no lookup.
        if (keyType == SQLITE_NULL) {
            continue;
        }
        if (keyType != SQLITE_INTEGER) {
            return false;
        }
        const int64_t pk = rows.integer(0);
        if (!blobs_.empty() && blobs_.back().pk == pk) {
            continue; // the lookup answers with the first row of a key (others go below)
        }
        Blob entry{.pk = pk};
        // Unreachable blobs are recorded without bytes, so their lookup still goes to the
        // connection.
        if (reachable && !reachable->contains(pk)) {
            entry.state = Blob::State::notKept;
        } else if (const auto bytes = rows.blob(1); !bytes.empty()) {
            entry.state = Blob::State::present;
            entry.bytes = storeBytes(bytes.data(), bytes.size());
            entry.size = bytes.size();
        }
        blobs_.push_back(entry);
    }
    if (!rows.complete()) {
        return false;
    }
    // The sort is stable and `unique` keeps the first, so of the non-adjacent rows of one key the
    // earliest in rowid order stays.
    const auto byKey = [](const Blob &a, const Blob &b) { return a.pk < b.pk; };
    if (!std::is_sorted(blobs_.begin(), blobs_.end(), byKey)) {
        std::stable_sort(blobs_.begin(), blobs_.end(), byKey);
    }
    blobs_.erase(std::unique(blobs_.begin(), blobs_.end(),
                             [](const Blob &a, const Blob &b) { return a.pk == b.pk; }),
                 blobs_.end());
    blobs_.shrink_to_fit();
    return true;
}

namespace {

// The row of `key` in rows sorted by unique keys. The editor numbers its rows from 1 without
// gaps, so the row usually sits where its key says; elsewhere it is searched for.
template <typename Row, typename Key>
const Row *rowOf(const std::vector<Row> &rows, int64_t key, Key keyOf) {
    // Tries the direct position first: with keys 1 to N, key 42 sits at position 41. A key below
    // the first one wraps to a huge unsigned distance and fails the range check.
    if (!rows.empty()) {
        const uint64_t at = static_cast<uint64_t>(key) - static_cast<uint64_t>(keyOf(rows.front()));
        if (at < rows.size() && keyOf(rows[at]) == key) {
            return &rows[at];
        }
    }
    // Otherwise a binary search, which needs the rows sorted by key.
    const auto found = std::lower_bound(rows.begin(), rows.end(), key,
                                        [&](const Row &row, int64_t k) { return keyOf(row) < k; });
    return found != rows.end() && keyOf(*found) == key ? &*found : nullptr;
}

} // namespace

const CollectionReadModel::Collection *CollectionReadModel::collection(int64_t pk) const {
    return rowOf(collections_, pk, [](const Collection &c) { return c.pk; });
}

// When the dense table exists, it alone answers: a key outside its span has no children.
const CollectionReadModel::Children *CollectionReadModel::children(int64_t parent) const {
    if (!parentAt_.empty()) {
        const uint64_t at =
            static_cast<uint64_t>(parent) - static_cast<uint64_t>(parents_.front().parent);
        return at < parentAt_.size() && parentAt_[at] ? &parents_[parentAt_[at] - 1] : nullptr;
    }
    return rowOf(parents_, parent, [](const Children &c) { return c.parent; });
}

const CollectionReadModel::Blob *CollectionReadModel::blob(int64_t pk) const {
    return rowOf(blobs_, pk, [](const Blob &b) { return b.pk; });
}

// Copies an interned text; `none` means the column held no text.
std::optional<std::string> CollectionReadModel::text(uint32_t index) const {
    return index == none ? std::nullopt : std::optional<std::string>(strings_[index]);
}

std::optional<std::string> CollectionReadModel::identifier(const Collection &collection) const {
    if (collection.identifierLength == none) {
        return std::nullopt;
    }
    return identifiers_.substr(collection.identifierOffset, collection.identifierLength);
}

// A key with no metadata row gets nothing without asking the connection, since the held table has
// every row with an integer key.
std::optional<Bytes> CollectionReadModel::fetchBlob(int64_t forCollectionPK) {
    if (!blobsHeld_) {
        return db_.fetchBlob(forCollectionPK);
    }
    const Blob *entry = blob(forCollectionPK);
    if (!entry) {
        return std::nullopt;
    }
    switch (entry->state) {
    case Blob::State::present:
        return Bytes(entry->bytes, entry->bytes + entry->size);
    // Not kept because no walk reaches it, so the connection still reads it.
    case Blob::State::notKept:
        return db_.fetchBlob(forCollectionPK);
    case Blob::State::absent:
        break;
    }
    return std::nullopt;
}

// Nothing means the children are not held and the caller must ask the connection; an empty span
// means the parent has no children. The span points into the model and lasts as long as the model
// does.
std::optional<std::span<const int64_t>> CollectionReadModel::heldChildPKs(int64_t ofParent) const {
    if (!childrenHeld_) {
        return std::nullopt;
    }
    const Children *list = children(ofParent);
    if (!list) {
        return std::span<const int64_t>();
    }
    return std::span<const int64_t>(childKeys_).subspan(list->begin, list->end - list->begin);
}

// Nothing when the collections are not held; a key without a row gives an empty kind.
std::optional<CollectionReadModel::HeldKind> CollectionReadModel::heldKind(int64_t pk) const {
    if (!collectionsHeld_) {
        return std::nullopt;
    }
    HeldKind kind;
    if (const Collection *found = collection(pk)) {
        if (found->type != none) {
            kind.type = strings_[found->type];
        }
        if (found->name != none) {
            kind.name = strings_[found->name];
        }
    }
    return kind;
}

// Copies the parent's range; an unknown parent has no children.
std::vector<int64_t> CollectionReadModel::fetchChildPKs(int64_t ofParent) {
    if (!childrenHeld_) {
        return db_.fetchChildPKs(ofParent);
    }
    const Children *list = children(ofParent);
    if (!list) {
        return {};
    }
    const auto begin = childKeys_.begin() + static_cast<ptrdiff_t>(list->begin);
    return {begin, begin + static_cast<ptrdiff_t>(list->end - list->begin)};
}

// A missing collection gives all three fields empty.
CollectionReadModel::CollectionInfo CollectionReadModel::fetchCollectionInfo(int64_t pk) {
    if (!collectionsHeld_) {
        return db_.fetchCollectionInfo(pk);
    }
    const Collection *found = collection(pk);
    if (!found) {
        return {};
    }
    return {text(found->type), identifier(*found), text(found->name)};
}

// Needs both tables, because it reads the parent's children and the names of their collections.
std::optional<int64_t> CollectionReadModel::childPK(int64_t ofParent, std::string_view named) {
    if (!collectionsHeld_ || !childrenHeld_) {
        return db_.childPK(ofParent, named);
    }
    const Children *list = children(ofParent);
    if (!list) {
        return std::nullopt;
    }
    // The lookup's join meets the parent's rows in this order and keeps those whose
    // collection exists under that name.
    for (size_t i = list->begin; i < list->end; ++i) {
        // Children without a collection row, or without a name, match no name.
        const Collection *child = collection(childKeys_[i]);
        if (child && child->name != none && strings_[child->name] == named) {
            return child->pk;
        }
    }
    return std::nullopt;
}

// Binary search over the identifiers sorted in `loadCollections`; the entry found is the earliest
// row of that identifier.
std::optional<int64_t> CollectionReadModel::pkForIdentifier(std::string_view identifier) {
    if (!collectionsHeld_) {
        return db_.pkForIdentifier(identifier);
    }
    const auto found = std::lower_bound(
        byIdentifier_.begin(), byIdentifier_.end(), identifier,
        [this](const Named &named, std::string_view key) { return text(named) < key; });
    return found != byIdentifier_.end() && text(*found) == identifier ? std::optional(found->pk)
                                                                      : std::nullopt;
}

// Decodes a collection's blob and keeps results in a most-recently-used list while `keepDecoded_`
// is set. A key with no bytes gives a null pointer, which is kept as well, so it is not fetched
// again.
std::shared_ptr<const CollectionReadModel::DecodedBlob>
CollectionReadModel::decodedBlob(int64_t pk) {
    if (keepDecoded_) {
        if (const auto kept = decodedByKey_.find(pk); kept != decodedByKey_.end()) {
            // Moves the hit to the front; list iterators stay valid, so `decodedByKey_` needs no
            // change.
            decoded_.splice(decoded_.begin(), decoded_, kept->second);
            return kept->second->second;
        }
    }
    std::shared_ptr<const DecodedBlob> decoded;
    // Held bytes are decoded without a fetch; a blob that was not kept, or a table that is not
    // held, is read from the connection first.
    const Blob *entry = blobsHeld_ ? blob(pk) : nullptr;
    if (entry && entry->state == Blob::State::present) {
        decoded = decodeBytes({entry->bytes, entry->size}, pk);
    } else if (!blobsHeld_ || (entry && entry->state == Blob::State::notKept)) {
        if (const auto bytes = db_.fetchBlob(pk)) {
            decoded = decodeBytes(*bytes, pk);
        }
    }
    // A decoding that throws leaves the method before this point, so nothing is kept for that key.
    if (keepDecoded_) {
        decoded_.emplace_front(pk, decoded);
        decodedByKey_.emplace(pk, decoded_.begin());
        // Evicts the least recently used entry once the list holds more than `keptDecodedBlobs`.
        if (decoded_.size() > keptDecodedBlobs) {
            decodedByKey_.erase(decoded_.back().first);
            decoded_.pop_back();
        }
    }
    return decoded;
}

// With a shared cache, the decoded blob is found or stored under this database's source and the
// key.
std::shared_ptr<const CollectionReadModel::DecodedBlob>
CollectionReadModel::decodeBytes(std::span<const uint8_t> bytes, int64_t pk) {
    if (decodedBlobs_) {
        return decodedBlobs_->decode(bytes, DecodedBlobCache::Place{decodedSource_, pk});
    }
    return std::make_shared<const DecodedBlob>(BlobDecoder::decode(bytes));
}

// Turning keeping off drops every kept result; pointers that callers still hold stay valid.
void CollectionReadModel::keepDecodedBlobs(bool keep) {
    keepDecoded_ = keep;
    if (!keep) {
        decoded_.clear();
        decodedByKey_.clear();
    }
}

// Estimates the model's memory from capacities and allocated chunks; the decoded-blob list and its
// map are not counted.
size_t CollectionReadModel::memoryBytes() const {
    size_t bytes = sizeof(*this) + vectorBytes(collections_) + identifiers_.capacity() +
                   vectorBytes(byIdentifier_) + vectorBytes(parents_) + vectorBytes(parentAt_) +
                   vectorBytes(childKeys_) + vectorBytes(blobs_) + vectorBytes(chunks_) +
                   allocatedChunkBytes_;
    for (const std::string &s : strings_) {
        bytes += stringBytes(s);
    }
    return bytes;
}

} // namespace tandrel
