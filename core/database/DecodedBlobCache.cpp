/*
 * Keeps decoded values by a hash of their bytes mixed with their decoder's tag, and each entry
 * owns a copy of the bytes that `find` compares exactly. `find` first tries the entry last served
 * at the same place, without hashing, then the entries of the hash bucket. `keep` adds an entry
 * unless its bucket is full. Each `find` hit or `keep` marks the entry with the current reading.
 * `beginReading` drops what was not marked since the last call, with its places first, so that no
 * place points at a freed entry.
 */
#include "core/database/DecodedBlobCache.h"

#include "core/database/PropertyListReader.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tandrel {

namespace {

std::string_view viewOf(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

} // namespace

DecodedBlobCache::DecodedBlobCache(Hash hash) : hash_(std::move(hash)) {
    if (!hash_) {
        // The standard hash's size_t is widened to the 64-bit key.
        hash_ = [](std::string_view bytes) { return std::hash<std::string_view>{}(bytes); };
    }
}

uint64_t DecodedBlobCache::sourceOf(std::string_view name) {
    const auto found = sources_.find(name);
    if (found != sources_.end()) {
        return found->second;
    }
    // The size is taken before the new name goes in: the first name gets 1, the second 2, and 0 is
    // never given out.
    return sources_.emplace(std::string(name), sources_.size() + 1).first->second;
}

std::shared_ptr<const DecodedBlobCache::DecodedBlob>
DecodedBlobCache::decode(std::span<const uint8_t> bytes, std::optional<Place> place) {
    return decode(bytes, &BlobDecoder::decode, place);
}

size_t DecodedBlobCache::PlaceHash::operator()(const PlaceOfDecoder &p) const {
    return std::hash<uint64_t>{}(p.place.source * 0x9E3779B97F4A7C15ull ^
                                 static_cast<uint64_t>(p.place.key)) ^
           std::hash<DecoderTag>{}(p.decoder);
}

uint64_t DecodedBlobCache::keyOf(std::string_view bytes, DecoderTag decoder) const {
    // Different decoders of the same bytes land apart.
    return hash_(bytes) ^ (std::hash<DecoderTag>{}(decoder)*0x9E3779B97F4A7C15ull);
}

DecodedBlobCache::Entry *DecodedBlobCache::use(Entry &entry, DecoderTag decoder,
                                               std::optional<Place> place) {
    // Marking the entry with the current reading is what keeps it through the next `beginReading`.
    entry.lastReading = reading_;
    if (place) {
        // The place now points at this entry, in place of any entry it pointed at before.
        byPlace_[{*place, decoder}] = &entry;
    }
    return &entry;
}

std::shared_ptr<const void> DecodedBlobCache::find(std::span<const uint8_t> bytes,
                                                   DecoderTag decoder, std::optional<Place> place) {
    const std::string_view view = viewOf(bytes);
    if (place) {
        const auto there = byPlace_.find({*place, decoder});
        // When the bytes at the place have changed, the look-up goes on by hash.
        if (there != byPlace_.end() && there->second->view() == view) {
            ++hits_;
            // No place is passed here: it already points at this entry.
            return use(*there->second, decoder, std::nullopt)->value;
        }
    }
    const auto namesakes = byHash_.find(keyOf(view, decoder));
    if (namesakes == byHash_.end()) {
        return nullptr;
    }
    for (const auto &entry : namesakes->second) {
        if (entry->decoder == decoder && entry->view() == view) {
            ++hits_;
            // Passing the place makes it point at this entry, so that the next reading at that
            // place skips the hash.
            return use(*entry, decoder, place)->value;
        }
    }
    return nullptr;
}

std::shared_ptr<const void> DecodedBlobCache::keep(std::span<const uint8_t> bytes,
                                                   DecoderTag decoder, std::optional<Place> place,
                                                   std::shared_ptr<const void> value) {
    auto &namesakes = byHash_[keyOf(viewOf(bytes), decoder)];
    // When the bucket is full, the value is returned but not kept, and the same bytes are decoded
    // again on each read.
    if (namesakes.size() >= maxNamesakes) {
        return value;
    }
    auto entry = std::make_unique<Entry>();
    entry->decoder = decoder;
    // The bytes are left unset and the copy below fills them. Empty bytes are not copied, since
    // their data pointer may be null.
    entry->bytes = std::make_unique_for_overwrite<uint8_t[]>(bytes.size());
    if (!bytes.empty()) {
        std::memcpy(entry->bytes.get(), bytes.data(), bytes.size());
    }
    entry->size = bytes.size();
    entry->value = value;
    use(*entry, decoder, place);
    // The entry lives on the heap, so its address stays the same when the vector grows, and
    // `byPlace_` relies on that.
    namesakes.push_back(std::move(entry));
    ++size_;
    keptBytes_ += bytes.size();
    return value;
}

void DecodedBlobCache::beginReading() {
    const auto unused = [&](const Entry &entry) { return entry.lastReading != reading_; };
    // Places point only at kept entries: the places of those about to go are dropped first.
    std::erase_if(byPlace_, [&](const auto &place) { return unused(*place.second); });
    for (auto it = byHash_.begin(); it != byHash_.end();) {
        auto &namesakes = it->second;
        // The used entries move to the front. For example, with `reading_` at 5, an entry last
        // marked 4 goes.
        const auto gone = std::partition(namesakes.begin(), namesakes.end(),
                                         [&](const auto &entry) { return !unused(*entry); });
        for (auto entry = gone; entry != namesakes.end(); ++entry) {
            --size_;
            keptBytes_ -= (*entry)->size;
        }
        namesakes.erase(gone, namesakes.end());
        it = namesakes.empty() ? byHash_.erase(it) : std::next(it);
    }
    // After this step, each kept entry is one reading behind, and it goes at the next call unless
    // the new reading uses it.
    ++reading_;
}

} // namespace tandrel
