/*
 * Decodes keyed archives stored as property lists: entry 1 of the archive's object list is the
 * root, whose "NS.keys" and "NS.objects" arrays pair keys with values by position, with values
 * often being references (a "CF$UID" dictionary or a UID) into that list. decode resolves each
 * root pair one level, expands a value that is itself an archived dictionary or array one level
 * further, and packs the pairs into a DecodedBlob whose typed getters find keys through a sorted
 * index. orderedChildIdentifiers walks references depth-first from the root's values instead,
 * collecting strings shaped like identifiers in the order met. Both enter through objectList,
 * which throws BlobDecoderError on a malformed archive.
 */
#include "core/database/BlobDecoder.h"

#include "core/database/PropertyListReader.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace tandrel {

namespace {

constexpr std::string_view keysKey = "NS.keys";
constexpr std::string_view objectsKey = "NS.objects";

// The archive's object list, its objects converted as they are read.
std::unique_ptr<PropertyListReader::ListedItems> objectList(std::span<const uint8_t> blob) {
    auto objects = std::make_unique<PropertyListReader::ListedItems>(blob);
    if (!objects->topIsDictionary()) {
        throw BlobDecoderError(BlobDecoderError::Case::invalidPlist);
    }
    if (!objects->list("$objects")) {
        throw BlobDecoderError(BlobDecoderError::Case::missingObjects);
    }
    // At least two objects are needed because the root is read at index 1.
    if (objects->size() < 2) {
        throw BlobDecoderError(BlobDecoderError::Case::emptyBlob);
    }
    return objects;
}

// A value resolved one level: a usable reference becomes its object, an unusable one
// nothing, and a non-reference stays as it is.
template <typename Objects>
std::optional<PlistValue> resolveOnce(const PlistValue &value, const Objects &objects) {
    if (!BlobDecoder::referenceIndex(value)) {
        return value;
    }
    // An index outside the list, such as 7 in a list of 5 objects, gives nothing.
    if (auto index = BlobDecoder::uidIndex(value, objects.size())) {
        return objects[*index];
    }
    return std::nullopt;
}

// Counts characters, not bytes, so that identifiers written in any script are measured as
// text.
size_t characterCount(std::string_view text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "é", bytes C3 A9, counts
    // as one.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool isIdentifier(const PlistValue &value) {
    const std::string *text = value.asString();
    // The shape of a UUID string: 36 characters, four of them hyphens; where the hyphens stand is
    // not checked.
    return text && characterCount(*text) == 36 && std::count(text->begin(), text->end(), '-') == 4;
}

} // namespace

BlobDecoder::DecodedBlob::DecodedBlob(size_t objectCount, std::vector<std::string> rootKeys,
                                      std::vector<PlistValue> rootValues)
    : objectCount_(objectCount), rootKeys_(std::move(rootKeys)),
      rootValues_(std::move(rootValues)) {
    // A root holds a handful of keys: a sorted list of positions finds one faster, and
    // smaller, than a hash map of copies.
    const size_t pairs = std::min(rootKeys_.size(), rootValues_.size());
    // Pairs beyond the shorter of the two lists get no index and cannot be found.
    byKey_.resize(pairs);
    for (size_t i = 0; i < pairs; ++i) {
        byKey_[i] = static_cast<uint32_t>(i);
    }
    // Stable, then the last of each run of equal keys: the later pair wins.
    std::stable_sort(byKey_.begin(), byKey_.end(),
                     [this](uint32_t a, uint32_t b) { return rootKeys_[a] < rootKeys_[b]; });
    // Keys [b, a, b] at positions 0, 1, 2 sort stably to 1, 0, 2; 0 is followed by an equal key
    // and is dropped, leaving 1 and 2, so "b" finds the value at position 2.
    size_t kept = 0;
    for (size_t i = 0; i < byKey_.size(); ++i) {
        if (i + 1 < byKey_.size() && rootKeys_[byKey_[i]] == rootKeys_[byKey_[i + 1]]) {
            continue;
        }
        byKey_[kept++] = byKey_[i];
    }
    byKey_.resize(kept);
}

// One entry per distinct key, with values copied out of the blob.
std::unordered_map<std::string, PlistValue> BlobDecoder::DecodedBlob::keyValueMap() const {
    std::unordered_map<std::string, PlistValue> map;
    for (uint32_t i : byKey_) {
        map.emplace(rootKeys_[i], rootValues_[i]);
    }
    return map;
}

const PlistValue *BlobDecoder::DecodedBlob::value(std::string_view key) const {
    // Binary search relies on byKey_ being sorted by key and free of duplicates, as the
    // constructor leaves it.
    const auto found =
        std::lower_bound(byKey_.begin(), byKey_.end(), key, [this](uint32_t i, std::string_view k) {
            return std::string_view(rootKeys_[i]) < k;
        });
    if (found == byKey_.end() || rootKeys_[*found] != key) {
        return nullptr;
    }
    return &rootValues_[*found];
}

bool BlobDecoder::DecodedBlob::hasKey(std::string_view key) const {
    return value(key);
}

std::optional<std::string> BlobDecoder::DecodedBlob::string(std::string_view key) const {
    const PlistValue *v = value(key);
    // Each typed getter gives nothing for an absent key and otherwise whatever the value's own
    // conversion gives.
    return v ? v->stringValue() : std::nullopt;
}

std::optional<int64_t> BlobDecoder::DecodedBlob::integer(std::string_view key) const {
    const PlistValue *v = value(key);
    return v ? v->integerValue() : std::nullopt;
}

std::optional<bool> BlobDecoder::DecodedBlob::boolean(std::string_view key) const {
    const PlistValue *v = value(key);
    return v ? v->boolValue() : std::nullopt;
}

std::optional<double> BlobDecoder::DecodedBlob::real(std::string_view key) const {
    const PlistValue *v = value(key);
    return v ? v->doubleValue() : std::nullopt;
}

const Bytes *BlobDecoder::DecodedBlob::data(std::string_view key) const {
    const PlistValue *v = value(key);
    return v ? v->asData() : nullptr;
}

const PlistValue::Dictionary *BlobDecoder::DecodedBlob::dictionary(std::string_view key) const {
    const PlistValue *v = value(key);
    return v ? v->asDictionary() : nullptr;
}

const PlistValue::Array *BlobDecoder::DecodedBlob::array(std::string_view key) const {
    const PlistValue *v = value(key);
    return v ? v->asArray() : nullptr;
}

std::optional<int64_t> BlobDecoder::referenceIndex(const PlistValue &value) {
    // The dictionary form of a reference; one whose "CF$UID" is not an integer gives no index.
    if (const PlistValue *uid = value.find("CF$UID")) {
        if (const int64_t *index = uid->asInteger()) {
            return *index;
        }
        return std::nullopt;
    }
    if (auto index = value.asUID()) {
        // Indices beyond the signed range cannot be usable; keep them out of range.
        return *index > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(*index);
    }
    return std::nullopt;
}

std::optional<size_t> BlobDecoder::uidIndex(const PlistValue &value, size_t objectCount) {
    auto index = referenceIndex(value);
    // Negative indices and those at or past the object count are rejected: index 3 with 3 objects
    // gives nothing.
    if (!index || *index < 0 || static_cast<uint64_t>(*index) >= objectCount) {
        return std::nullopt;
    }
    return static_cast<size_t>(*index);
}

namespace {

template <typename Objects>
PlistValue::Dictionary resolvedDictionary(const PlistValue &archived, const Objects &objects) {
    PlistValue::Dictionary result;
    const PlistValue *keys = archived.find(keysKey);
    const PlistValue *values = archived.find(objectsKey);
    // Missing or non-array key or value lists give an empty dictionary rather than an error.
    if (!keys || !values || !keys->asArray() || !values->asArray()) {
        return result;
    }
    const auto &keyList = *keys->asArray();
    const auto &valueList = *values->asArray();
    // Pairs past the shorter list are ignored, a pair whose key or value does not resolve or whose
    // key is not a string is dropped, and a repeated key takes the later value.
    for (size_t i = 0; i < std::min(keyList.size(), valueList.size()); ++i) {
        auto key = resolveOnce(keyList[i], objects);
        auto value = resolveOnce(valueList[i], objects);
        if (!key || !value || !key->asString()) {
            continue;
        }
        result.insert_or_assign(*key->asString(), std::move(*value));
    }
    return result;
}

template <typename Objects>
PlistValue::Array resolvedArray(const PlistValue &archived, const Objects &objects) {
    PlistValue::Array result;
    const PlistValue *items = archived.find(objectsKey);
    if (!items || !items->asArray()) {
        return result;
    }
    result.reserve(items->asArray()->size());
    for (const PlistValue &item : *items->asArray()) {
        // Items that do not resolve are dropped, so the array can come out shorter than the
        // archived one.
        if (auto resolved = resolveOnce(item, objects)) {
            result.push_back(std::move(*resolved));
        }
    }
    return result;
}

} // namespace

BlobDecoder::DecodedBlob BlobDecoder::decode(std::span<const uint8_t> blob) {
    const auto list = objectList(blob);
    const PropertyListReader::ListedItems &objects = *list;
    // Index 1 exists because objectList has checked for at least two objects.
    const PlistValue &root = objects[1];
    const PlistValue *keys = root.find(keysKey);
    const PlistValue *values = root.find(objectsKey);
    if (!root.asDictionary() || !keys || !values || !keys->asArray() || !values->asArray()) {
        throw BlobDecoderError(BlobDecoderError::Case::invalidRoot);
    }
    std::vector<std::string> rootKeys;
    std::vector<PlistValue> rootValues;
    const auto &keyList = *keys->asArray();
    const auto &valueList = *values->asArray();
    rootKeys.reserve(std::min(keyList.size(), valueList.size()));
    rootValues.reserve(rootKeys.capacity());
    for (size_t i = 0; i < std::min(keyList.size(), valueList.size()); ++i) {
        auto key = resolveOnce(keyList[i], objects);
        // Pairs whose key does not resolve to a string are skipped, unlike an unusable value,
        // which keeps its key.
        if (!key || !key->asString()) {
            continue;
        }
        // An unusable value reference keeps its key with the null marker.
        PlistValue value = resolveOnce(valueList[i], objects).value_or(PlistValue());
        // A value carrying "NS.keys" counts as a dictionary even when it also carries
        // "NS.objects".
        if (value.find(keysKey)) {
            value = PlistValue::dictionary(resolvedDictionary(value, objects));
        } else if (value.find(objectsKey)) {
            value = PlistValue::array(resolvedArray(value, objects));
        }
        rootKeys.push_back(*key->asString());
        rootValues.push_back(std::move(value));
    }
    return DecodedBlob(objects.size(), std::move(rootKeys), std::move(rootValues));
}

bool BlobDecoder::isDecodingFailure(const std::exception &error) {
    // Lets callers such as AssetStore::loadAssets record a decoding failure and rethrow anything
    // else.
    return dynamic_cast<const BlobDecoderError *>(&error) ||
           dynamic_cast<const PropertyListError *>(&error);
}

std::vector<std::string> BlobDecoder::orderedChildIdentifiers(std::span<const uint8_t> blob) {
    std::vector<std::string> result;
    const auto list = objectList(blob);
    const PropertyListReader::ListedItems &objects = *list;
    const PlistValue *rootItems = objects[1].find(objectsKey);
    // A root without a value list gives an empty result, whereas a malformed archive has already
    // thrown in objectList.
    if (!rootItems || !rootItems->asArray()) {
        return result;
    }
    // Depth-first over references, each object index once, with an explicit stack so that
    // no archive can exhaust the call stack. A frame walks one list of references.
    std::unordered_set<size_t> visited;
    // Each frame holds a list of references and the position of the next one to read; the lists
    // live inside the archive's objects, which `list` keeps alive for the whole walk.
    std::vector<std::pair<const PlistValue::Array *, size_t>> stack{{rootItems->asArray(), 0}};
    while (!stack.empty()) {
        auto &[list, next] = stack.back();
        if (next == list->size()) {
            stack.pop_back();
            continue;
        }
        const PlistValue &element = (*list)[next++];
        auto index = uidIndex(element, objects.size());
        // visited is shared by the whole walk, so cycles end and an object reached twice adds its
        // identifier only at its first visit.
        if (!index || !visited.insert(*index).second) {
            continue;
        }
        const PlistValue &object = objects[*index];
        // An identifier string is a leaf: it is collected and not walked further.
        if (isIdentifier(object)) {
            result.push_back(*object.asString());
            continue;
        }
        if (!object.asDictionary()) {
            continue;
        }
        // Values come before keys: push keys first so that values are walked first.
        const PlistValue *keys = object.find(keysKey);
        const PlistValue *values = object.find(objectsKey);
        if (keys && keys->asArray()) {
            stack.emplace_back(keys->asArray(), 0);
        }
        if (values && values->asArray()) {
            stack.emplace_back(values->asArray(), 0);
        }
    }
    return result;
}

} // namespace tandrel
