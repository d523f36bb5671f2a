#include "core/database/EffectDocument.h"

#include "core/support/UnicodeText.h"
#include "core/support/XMLSecurity.h"

#include <string>

namespace tandrel {

namespace {

[[noreturn]] void refuse(std::string_view guardName, std::string_view why) {
    throw EffectDocumentError(std::string(guardName).append(" was not read: ").append(why));
}

} // namespace

void EffectDocument::guard(std::span<const uint8_t> document, std::string_view guardName) {
    try {
        XMLSecurity::rejectXMLEntityDeclarations(document, guardName);
    } catch (const XMLSecurityError &refused) {
        throw EffectDocumentError(refused.what());
    }
}

void EffectDocument::read(std::span<const uint8_t> document, std::string_view guardName,
                          XMLStreamParser::Delegate &delegate) {
    guard(document, guardName);
    if (!isValidUTF8(
            std::string_view(reinterpret_cast<const char *>(document.data()), document.size()))) {
        refuse(guardName, "it is not UTF-8 text");
    }
    // A declaration the guard could not see, or one it does not look for (an element type,
    // an attribute list with its defaults, an external DTD), is refused by the parser: the
    // same outcome. So is markup that would multiply memory.
    XMLStreamParser::Failure failure;
    switch (XMLStreamParser::parse(document, delegate, &failure)) {
    case XMLStreamParser::Outcome::finished:
        return;
    case XMLStreamParser::Outcome::malformed:
        refuse(guardName,
               "it is not well-formed XML at line " + std::to_string(failure.line) +
                   (failure.description.empty() ? "" : " (" + failure.description + ")"));
    case XMLStreamParser::Outcome::refused:
        refuse(guardName, "its document type declares what is refused, at line " +
                              std::to_string(failure.line));
    case XMLStreamParser::Outcome::exhausted:
        refuse(guardName, "it would hold more memory than its size allows");
    }
    refuse(guardName, "unknown outcome");
}

} // namespace tandrel
