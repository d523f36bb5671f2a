#pragma once

#include <QString>

#include <string_view>

namespace tandrel {

// One of our UTF-8 texts (a title of the model's tables, say) as Qt's.
inline QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Outside text (a name from a library or the editor, a path, an error text, a server's
// answer) as every view shows it, alone or within a line of the system's own: one line of at
// most shownNameCharacters characters, elided in the middle with "…", its controls shown and
// never obeyed (a backslash stays one), isolated so that it cannot reorder what stands around
// it (shownName). A name
// of megabytes costs what its ends do.
QString shownText(std::string_view outside);

// Outside text in a field that edits it (a preset's name, an element's label from a preset
// file someone else wrote): every character of it, on one line, its controls shown as escapes
// (withControlsShown: "\u{202E}"), never obeyed, and the rest as it is (a backslash as one).
// storedText takes what the field holds back: each escape of a control as the control it
// shows, everything else as typed ("\\NAS\Dailies" stays "\\NAS\Dailies"), so that a text
// edited there keeps what it had and what the user typed.
QString editableText(std::string_view stored);
std::string storedText(const QString &edited);

} // namespace tandrel
