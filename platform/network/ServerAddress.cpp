#include "platform/network/ServerAddress.h"

#include "platform/network/TransportSecurity.h"

#include "core/support/UnicodeText.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The text with its controls shown as every outside text shows them (withControlsShown).
QString escapingControls(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    const std::string shown = tandrel::withControlsShown(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

// The parser's reason without the text it quotes ("Invalid port or port number out of range;
// source was …"), which may hold a password. For the same reason the character it names is
// dropped where the user name or password may hold it (in an address with an "@", a password
// with a "/" reads as a path), and elsewhere shown escaped: the reason goes into one-line status
// texts and the log.
QString reasonOf(const QUrl &url, bool mayHoldUserInformation) {
    QString reason = url.errorString().section(QStringLiteral("; source was"), 0, 0).trimmed();
    if (mayHoldUserInformation ||
        reason.contains(QLatin1String("user name"), Qt::CaseInsensitive) ||
        reason.contains(QLatin1String("password"), Qt::CaseInsensitive)) {
        reason = reason.section(QStringLiteral(" (character"), 0, 0);
    }
    if (!reason.isEmpty()) {
        reason[0] = reason[0].toLower();
    }
    return escapingControls(reason);
}

// One byte of the text as a decoder sees it, and where in the text (a UTF-16 index) the
// characters it was decoded from end.
struct TracedByte {
    unsigned char byte;
    qsizetype end;
};
using Traced = std::vector<TracedByte>;

// Appends the UTF-8 bytes of the code point, each ending where `end` says.
void appendUtf8(char32_t c, qsizetype end, Traced &out) {
    if (c < 0x80) {
        out.push_back({static_cast<unsigned char>(c), end});
        return;
    }
    unsigned char bytes[4];
    int count = 0;
    if (c < 0x800) {
        bytes[count++] = static_cast<unsigned char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        bytes[count++] = static_cast<unsigned char>(0xE0 | (c >> 12));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    } else {
        bytes[count++] = static_cast<unsigned char>(0xF0 | (c >> 18));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    }
    bytes[count++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    for (int i = 0; i < count; ++i) {
        out.push_back({bytes[i], end});
    }
}

// Appends the code point folded as a decoder that normalises its text folds it: its
// compatibility forms taken apart ("％" gives "%", "４" gives "4", "＠" and "﹫" give "@").
void appendFolded(char32_t c, qsizetype end, Traced &out, int depth = 0) {
    const QString parts = c < 0x80 || depth > 8 ? QString() : QChar::decomposition(c);
    if (parts.isEmpty()) {
        appendUtf8(c, end, out);
        return;
    }
    for (const char32_t part : parts.toUcs4()) {
        appendFolded(part, end, out, depth + 1);
    }
}

// The text's characters folded, as UTF-8, each byte with the end of its character.
Traced folded(const QString &text) {
    Traced out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype next = i + 1;
        if (text[i].isHighSurrogate() && next < text.size() && text[next].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[next]);
            ++next;
        }
        appendFolded(c, next, out);
        i = next;
    }
    return out;
}

// The bytes read again as UTF-8 and folded: a byte that starts no valid sequence stays itself.
Traced refolded(const Traced &bytes) {
    Traced out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char lead = bytes[i].byte;
        const std::size_t length = lead < 0x80             ? 1
                                   : (lead & 0xE0) == 0xC0 ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                   : (lead & 0xF8) == 0xF0 ? 4
                                                           : 0;
        bool valid = length > 0 && i + length <= bytes.size();
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k].byte & 0xC0) == 0x80;
            c = (c << 6) | (bytes[i + k].byte & 0x3F);
        }
        if (!valid) {
            out.push_back(bytes[i]);
            ++i;
            continue;
        }
        appendFolded(c, bytes[i + length - 1].end, out);
        i += length;
    }
    return out;
}

int hexValue(unsigned char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// The bytes with each "%" and two hex digits decoded; anything else, a "%" too, stays as it is
// (so "%%340" gives "%40", as a lenient decoder reads it). Nothing when there is no escape.
std::optional<Traced> percentDecoded(const Traced &bytes) {
    Traced out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i].byte == '%' && i + 2 < bytes.size()) {
            const int high = hexValue(bytes[i + 1].byte);
            const int low = hexValue(bytes[i + 2].byte);
            if (high >= 0 && low >= 0) {
                out.push_back({static_cast<unsigned char>(high * 16 + low), bytes[i + 2].end});
                i += 2;
                continue;
            }
        }
        out.push_back(bytes[i]);
    }
    if (out.size() == bytes.size()) {
        return std::nullopt;
    }
    return out;
}

// Where the text's last "@" ends, in whichever form it is written: "@", the full-width "＠"
// and the small "﹫", each written with compatibility forms ("％４０") and percent-encoded
// once or more ("%40", "%2540", "%EF%BC%A0", "%%340"); -1 when there is none. A password shows
// up in any of them, to a decoder that decodes and folds its text up to eight times over. The
// text is decoded whole, each byte knowing where in the text it came from, so that a long run
// of escapes costs no more than a pass over it each time.
qsizetype endOfLastAtSign(const QString &text) {
    qsizetype end = -1;
    const auto lastAtSign = [&end](const Traced &bytes) {
        for (const TracedByte &b : bytes) {
            if (b.byte == '@') {
                end = std::max(end, b.end);
            }
        }
    };
    Traced bytes = folded(text);
    lastAtSign(bytes);
    for (int round = 0; round < 8; ++round) {
        const std::optional<Traced> decoded = percentDecoded(bytes);
        if (!decoded) {
            break; // no escape left: the text is as decoded as it gets
        }
        bytes = refolded(*decoded);
        lastAtSign(bytes);
    }
    return end;
}

} // namespace

ServerAddress::ServerAddress(const QString &text) : text_(text.trimmed()) {
    if (text_.isEmpty()) {
        problem_ = Problem::empty;
        return;
    }
    url_ = QUrl(text_, QUrl::StrictMode);
    // QUrl gives the scheme in lower case.
    const QString scheme = url_.scheme();
    // An "@" anywhere, in any of its forms, may end a user name or password, however the rest
    // reads: in "http://ada:pa/ss@host" the parser takes "ada" for the host and the rest for a
    // path, and in "http://ada:s3cret%40host:8766" for a host and a port.
    const bool mayHoldUserInformation = endOfLastAtSign(text_) >= 0;
    if (!url_.isValid()) {
        problem_ = Problem::invalid;
        parseError_ = reasonOf(url_, mayHoldUserInformation);
    } else if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        problem_ = Problem::scheme;
    } else if (url_.host().isEmpty()) {
        problem_ = Problem::host;
    } else if (!url_.userInfo().isEmpty() || mayHoldUserInformation) {
        problem_ = Problem::userInformation;
    } else if (url_.hasQuery()) {
        problem_ = Problem::query;
    } else if (url_.hasFragment()) {
        problem_ = Problem::fragment;
    } else if (!isSecureOrLoopbackURL(url_)) {
        problem_ = Problem::scheme;
    }
}

QUrl ServerAddress::url(const QString &path) const {
    if (!isAllowed()) {
        return {};
    }
    QUrl url = url_;
    QString base = url.path();
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    url.setPath(base + path);
    return url;
}

QString ServerAddress::shown() const {
    const QString text = withoutUserInformation(text_);
    const QUrl tolerant(text, QUrl::TolerantMode);
    if (tolerant.isValid() && !tolerant.host().isEmpty()) {
        return escapingControls(tolerant.toString(QUrl::RemoveUserInfo));
    }
    return escapingControls(text);
}

QString ServerAddress::withoutUserInformation(const QString &text) {
    // A password may hold "/", "?", "#" and "@" itself, and an address may have lost a slash
    // of its scheme: whatever stands between the scheme (with the slashes after it, however
    // many) and the last "@" of the whole text, in any of its forms, is taken for the user
    // name and password.
    const qsizetype atEnd = endOfLastAtSign(text);
    if (atEnd < 0) {
        return text;
    }
    const qsizetype at = atEnd - 1;
    qsizetype start = 0;
    const qsizetype colon = text.indexOf(u':');
    // "scheme:/…": letters first, then letters, digits, "+", "-" and "."; without a slash after
    // its ":", "ada:pw@host" is a user name and password.
    bool scheme = colon > 0 && colon < at && colon + 1 < text.size() && text[colon + 1] == u'/' &&
                  text[0].isLetter() && text[0].unicode() < 0x80;
    for (qsizetype i = 1; scheme && i < colon; ++i) {
        const char16_t c = text[i].unicode();
        scheme = c < 0x80 && (QChar(c).isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
    }
    if (scheme) {
        start = colon + 1;
        while (start < at && text[start] == u'/') {
            ++start;
        }
    }
    return text.left(start) + text.mid(atEnd);
}

QString ServerAddress::problemText() const {
    switch (problem_) {
    case Problem::none:
        return {};
    case Problem::empty:
        return QStringLiteral("no address is set");
    case Problem::invalid:
        return parseError_.isEmpty()
                   ? QStringLiteral("it is no valid address")
                   : QStringLiteral("it is no valid address (%1)").arg(parseError_);
    case Problem::scheme:
        return QStringLiteral("it must use https, or http to this machine");
    case Problem::host:
        return QStringLiteral("it names no host");
    case Problem::userInformation:
        return QStringLiteral("a user name or password is not allowed in it");
    case Problem::query:
        return QStringLiteral("a query (\u201c?\u2026\u201d) is not allowed in it");
    case Problem::fragment:
        return QStringLiteral("a fragment (\u201c#\u2026\u201d) is not allowed in it");
    }
    return {};
}

QString ServerAddress::refusal(const QString &role) const {
    switch (problem_) {
    case Problem::none:
        return {};
    case Problem::empty:
        return QStringLiteral("No %1 server is configured.").arg(role);
    default:
        return QStringLiteral("The %1 server \"%2\" is refused: %3.")
            .arg(role, shown(), problemText());
    }
}

} // namespace platform
