#include "host/views/common/QtText.h"

#include "core/support/UnicodeText.h"

namespace tandrel {

namespace {

// withControlsShown writes a backslash of the text as two, so that no escape in it passes for
// one it made; a window shows text, not escapes to be read back: one backslash is one. (Its own
// escapes of controls hold one backslash each, followed by "u{".)
std::string withBackslashesAsTyped(std::string shown) {
    std::string result;
    result.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        result += shown[i];
        if (shown[i] == '\\' && i + 1 < shown.size() && shown[i + 1] == '\\') {
            ++i;
        }
    }
    return result;
}

// Whether the window shows the code point as an escape (withControlsShown).
bool shownAsEscape(char32_t code) {
    if (code == U'\\') {
        return false;
    }
    const std::string single = QString::fromStdU32String(std::u32string(1, code)).toStdString();
    return withControlsShown(single) != single;
}

} // namespace

QString shownText(std::string_view outside) {
    return qtText(withBackslashesAsTyped(shownName(outside, shownNameCharacters)));
}

QString editableText(std::string_view stored) {
    return qtText(withBackslashesAsTyped(withControlsShown(stored)));
}

std::string storedText(const QString &edited) {
    const std::u32string typed = edited.toStdU32String();
    std::u32string stored;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        // "\u{" and one to six hexadecimal digits and "}" naming a control: the control the
        // field showed so. Anything else, backslashes too, is stored as typed.
        if (typed[i] == U'\\' && typed.compare(i + 1, 2, U"u{") == 0) {
            const std::size_t close = typed.find(U'}', i + 3);
            const std::size_t digits = close == std::u32string::npos ? 0 : close - (i + 3);
            char32_t code = 0;
            bool hex = digits >= 1 && digits <= 6;
            for (std::size_t d = i + 3; hex && d < close; ++d) {
                const char32_t c = typed[d];
                const int value = c >= U'0' && c <= U'9'   ? int(c - U'0')
                                  : c >= U'A' && c <= U'F' ? int(c - U'A') + 10
                                  : c >= U'a' && c <= U'f' ? int(c - U'a') + 10
                                                           : -1;
                hex = value >= 0;
                code = code * 16 + static_cast<char32_t>(value);
            }
            if (hex && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) &&
                shownAsEscape(code)) {
                stored += code;
                i = close;
                continue;
            }
        }
        stored += typed[i];
    }
    return QString::fromStdU32String(stored).toStdString();
}

} // namespace tandrel
