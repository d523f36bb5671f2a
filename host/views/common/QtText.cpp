#include "host/views/common/QtText.h"

#include "core/support/UnicodeText.h"

namespace tandrel {

QString shownText(std::string_view outside) {
    return qtText(shownName(outside, shownNameCharacters));
}

QString editableText(std::string_view stored) {
    return qtText(withControlsShown(stored));
}

std::string storedText(const QString &edited) {
    const std::u32string typed = edited.toStdU32String();
    std::u32string stored;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (typed[i] == U'\\' && i + 1 < typed.size() && typed[i + 1] == U'\\') {
            stored += U'\\';
            ++i;
            continue;
        }
        // "\u{" and one to six hexadecimal digits and "}": the code point they name.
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
            if (hex && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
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
