/*
 * Turns a property-list value tree into a keyed archive's flat object list. encode walks the tree
 * depth-first and returns a UID for every value. It reserves each container's slot before encoding
 * its children, so a parent's index comes before theirs. Strings and class records are stored once
 * each, through per-archiver tables. archiveValue uses a fresh archiver on every call, so those
 * tables never carry over between archives, and wrapValue puts the list under the fixed header
 * whose root reference is index 1.
 */
#include "samples/KeyedArchiver.h"

namespace tandrel::sample {

// Appends an empty slot and returns its index, so a container can claim its place before its
// children are appended; the caller must then fill the slot.
size_t KeyedArchiver::reserve() {
    objects_.emplace_back();
    return objects_.size() - 1;
}

// Class records are shared: the first request for a name appends a record listing the name and
// NSObject, and later requests return that record's UID.
PlistValue KeyedArchiver::classReference(const std::string &name) {
    if (auto it = classes_.find(name); it != classes_.end()) {
        return PlistValue::uid(it->second);
    }
    const size_t index = reserve();
    objects_[index] = PlistValue::dictionary(
        {{"$classname", PlistValue::string(name)},
         {"$classes",
          PlistValue::array({PlistValue::string(name), PlistValue::string("NSObject")})}});
    classes_.emplace(name, index);
    return PlistValue::uid(index);
}

PlistValue KeyedArchiver::encode(const PlistValue &value) {
    switch (value.kind()) {
    case PlistValue::Kind::null:
        return PlistValue::uid(0);
    case PlistValue::Kind::uid:
        // A reference made by hand stays as it is.
        return value;
    case PlistValue::Kind::string: {
        // An equal string already archived is referred to again instead of being stored twice.
        if (auto it = strings_.find(*value.asString()); it != strings_.end()) {
            return PlistValue::uid(it->second);
        }
        const size_t index = reserve();
        objects_[index] = value;
        strings_.emplace(*value.asString(), index);
        return PlistValue::uid(index);
    }
    case PlistValue::Kind::array: {
        // For ["x", "x"] the array takes index 1 and "x" index 2, with both items referring to it.
        // The NSArray class record takes index 3, because the class is asked for after the items.
        const size_t index = reserve();
        PlistValue::Array references;
        for (const PlistValue &item : *value.asArray()) {
            references.push_back(encode(item));
        }
        objects_[index] =
            PlistValue::dictionary({{"NS.objects", PlistValue::array(std::move(references))},
                                    {"$class", classReference("NSArray")}});
        return PlistValue::uid(index);
    }
    case PlistValue::Kind::dictionary: {
        const size_t index = reserve();
        const PlistValue *className = value.find("$class");
        PlistValue::Dictionary archived;
        // Only a string "$class" makes an object; a "$class" of any other kind falls to the
        // dictionary branch and is archived as an ordinary key.
        if (className && className->asString()) {
            for (const auto &[key, item] : *value.asDictionary()) {
                if (key != "$class") {
                    archived.emplace(key, encode(item));
                }
            }
            archived.emplace("$class", classReference(*className->asString()));
        } else {
            // Keys and values are encoded in turn, so {"a": "x"} puts the dictionary at 1, "a" at
            // 2, "x" at 3 and the NSDictionary class at 4; keys and objects line up by position.
            PlistValue::Array keys;
            PlistValue::Array values;
            for (const auto &[key, item] : *value.asDictionary()) {
                keys.push_back(encode(PlistValue::string(key)));
                values.push_back(encode(item));
            }
            archived.emplace("NS.keys", PlistValue::array(std::move(keys)));
            archived.emplace("NS.objects", PlistValue::array(std::move(values)));
            archived.emplace("$class", classReference("NSDictionary"));
        }
        objects_[index] = PlistValue::dictionary(std::move(archived));
        return PlistValue::uid(index);
    }
    default: {
        // Numbers, booleans, data and dates are stored inline in the object list.
        const size_t index = reserve();
        objects_[index] = value;
        return PlistValue::uid(index);
    }
    }
}

PlistValue KeyedArchiver::archiveValue(const PlistValue &root) {
    KeyedArchiver archiver;
    archiver.encode(root);
    return wrapValue(std::move(archiver.objects_));
}

Bytes KeyedArchiver::archive(const PlistValue &root, PlistFormat format) {
    return writePlist(archiveValue(root), format);
}

// The root reference is fixed at index 1, which holds when encode reserved the root's slot first,
// as it does for every kind except null and UID.
PlistValue KeyedArchiver::wrapValue(PlistValue::Array objects) {
    return PlistValue::dictionary({{"$archiver", PlistValue::string("NSKeyedArchiver")},
                                   {"$version", PlistValue::integer(100000)},
                                   {"$top", PlistValue::dictionary({{"root", PlistValue::uid(1)}})},
                                   {"$objects", PlistValue::array(std::move(objects))}});
}

Bytes KeyedArchiver::wrap(PlistValue::Array objects, PlistFormat format) {
    return writePlist(wrapValue(std::move(objects)), format);
}

} // namespace tandrel::sample
