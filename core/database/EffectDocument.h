#pragma once

#include "core/support/XMLStreamParser.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace tandrel {

// An effect document that was not read whole: refused by the entity guard or the parser, not
// UTF-8 text, not well-formed (cut short, a control character), or beyond the parser's memory
// budget. Says which, under the caller's name for the data.
class EffectDocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reading of an effect's parameter document ("channelData"), shared by the effect readers:
// the entity guard under the caller's name for the data, UTF-8 text only, then one pass of the
// hardened parser. A document is read to its end or not at all: what a delegate collected before
// a malformed part is a part of the effect's values, never its values.
struct EffectDocument {
    // Fails with EffectDocumentError when the guard or the parser refuses the document (for an
    // entity, an external DTD, any declaration in its document type, or markup beyond the
    // parser's memory budget), it is not UTF-8 text, or it is not well-formed.
    static void read(std::span<const uint8_t> document, std::string_view guardName,
                     XMLStreamParser::Delegate &delegate);
    // Fails with EffectDocumentError when the entity guard refuses the document.
    static void guard(std::span<const uint8_t> document, std::string_view guardName);
};

} // namespace tandrel
