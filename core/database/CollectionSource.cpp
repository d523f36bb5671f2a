/*
 * Routes a walk's lookups through lookups_, which is the read model when `of` is given models and
 * the connection otherwise. childKeys and kind try the model's held views first and fall back to a
 * lookup. Decoding runs through the model, which has its own cache, or straight through
 * BlobDecoder. Any failure that notDecoded judges a decoding failure is recorded in the
 * connection's reading and rethrown as NotWholeError.
 */
#include "core/database/CollectionSource.h"

#include "core/database/EffectDocument.h"

namespace tandrel {

// Without models, lookups_ stays the connection set by the constructor and model_ stays null.
CollectionSource CollectionSource::of(FCPDatabaseConnection &db, CollectionReadModels *models) {
    CollectionSource source(db);
    if (models) {
        source.model_ = &models->of(db);
        source.lookups_ = source.model_;
        source.models_ = models;
    }
    return source;
}

std::optional<Bytes> CollectionSource::fetchBlob(int64_t forCollectionPK) const {
    return lookups_->fetchBlob(forCollectionPK);
}

std::vector<int64_t> CollectionSource::fetchChildPKs(int64_t ofParent) const {
    return lookups_->fetchChildPKs(ofParent);
}

FCPDatabaseConnection::CollectionInfo CollectionSource::fetchCollectionInfo(int64_t pk) const {
    return lookups_->fetchCollectionInfo(pk);
}

CollectionKeys CollectionSource::childKeys(int64_t ofParent) const {
    if (model_) {
        // The model answers nothing when it does not hold the join table; lookups_ (the model)
        // then passes the lookup on to the statement.
        if (const auto held = model_->heldChildPKs(ofParent)) {
            return CollectionKeys(*held);
        }
    }
    return CollectionKeys(lookups_->fetchChildPKs(ofParent));
}

CollectionKind CollectionSource::kind(int64_t pk) const {
    if (model_) {
        if (const auto held = model_->heldKind(pk)) {
            // held stays null: the views point into the model, which outlives the source.
            return {held->type, held->name, nullptr};
        }
    }
    // The info is kept in a shared_ptr so the type and name views point into it and stay valid
    // wherever the kind is moved or copied.
    auto info = std::make_shared<const FCPDatabaseConnection::CollectionInfo>(
        lookups_->fetchCollectionInfo(pk));
    CollectionKind kind{std::nullopt, std::nullopt, info};
    if (info->type) {
        kind.type = *info->type;
    }
    if (info->name) {
        kind.name = *info->name;
    }
    return kind;
}

std::optional<int64_t> CollectionSource::childPK(int64_t ofParent, std::string_view named) const {
    return lookups_->childPK(ofParent, named);
}

std::optional<int64_t> CollectionSource::pkForIdentifier(std::string_view identifier) const {
    return lookups_->pkForIdentifier(identifier);
}

std::optional<int64_t> CollectionSource::resolveActivePick(int64_t ofStackPK) const {
    return lookups_->resolveActivePick(ofStackPK);
}

std::vector<FCPDatabaseConnection::CollectionRow>
CollectionSource::fetchCollections(std::string_view ofType) const {
    // Always the connection, even when a model is held.
    return db_->fetchCollections(ofType);
}

std::shared_ptr<const BlobDecoder::DecodedBlob> CollectionSource::decodedBlob(int64_t pk) const {
    // Both paths sit in the try so that any decode failure reaches notDecoded. That function never
    // returns, so control cannot fall off the end.
    try {
        if (model_) {
            return model_->decodedBlob(pk);
        }
        // Without a model, each call fetches and decodes the bytes anew.
        if (const auto blob = db_->fetchBlob(pk)) {
            return std::make_shared<const BlobDecoder::DecodedBlob>(BlobDecoder::decode(*blob));
        }
        return nullptr;
    } catch (const std::exception &error) {
        notDecoded(pk, error);
    }
}

bool CollectionSource::isDecodingFailure(const std::exception &error) {
    // A failing effect document counts as bytes that do not decode, just like a failure of
    // BlobDecoder.
    return BlobDecoder::isDecodingFailure(error) ||
           dynamic_cast<const EffectDocumentError *>(&error);
}

void CollectionSource::notDecoded(int64_t pk, const std::exception &error) const {
    // A bare throw rethrows the exception currently being handled, with its own type. So
    // notDecoded must only be called inside a catch block, as both of its callers are.
    if (!isDecodingFailure(error)) {
        throw;
    }
    // Reads the type and name, which may run a lookup, so the record can name the collection.
    const CollectionKind kind = this->kind(pk);
    ReadingRecord::Outcome outcome = ReadingRecord::notDecoded(
        path(), ReadingRecord::collectionName(pk, kind.type, kind.name), error.what());
    // The failure is recorded in the reading before NotWholeError is thrown.
    db_->reading().unusable(outcome);
    throw NotWholeError(std::move(outcome));
}

} // namespace tandrel
