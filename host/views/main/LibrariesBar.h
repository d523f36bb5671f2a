#pragma once

#include "host/query/WatchedLibrary.h"
#include "host/views/common/Confirmation.h"
#include "host/views/main/LibrariesBarContent.h"
#include "host/views/main/OncePerTurn.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;

namespace tandrel {

class AppState;
class ElidedLabel;

// One watched library: its badge, its name (shortened in the middle), whether it is read (and
// whether its changes are only looked for on a timer), still being read or failed, and, while
// the pointer is over the row, a button that removes it. From the keyboard the row is a Tab
// stop: it shows the remove button while it has the keyboard, and Delete or Backspace asks to
// remove the library; the button itself is the mouse's, out of a stray Space's reach.
class LibraryRow : public QWidget {
    Q_OBJECT

public:
    // `folderLine`, for a library whose name another has too (LibrariesBarContent), shows
    // under its name.
    LibraryRow(const WatchedLibrary &library, std::function<void()> onRemove,
               std::optional<std::string> folderLine = std::nullopt, QWidget *parent = nullptr);

    const WatchedLibrary &library() const { return library_; }
    // A later reading of the same library: its name and status follow.
    void setLibrary(const WatchedLibrary &library,
                    std::optional<std::string> folderLine = std::nullopt);

    bool isHovering() const { return isHovering_; }
    LibrariesBarContent::Status status() const { return status_; }
    ElidedLabel *nameLabel() const { return name_; }
    // The folder the library is in, shown only while another library has its name.
    ElidedLabel *folderLabel() const { return folder_; }
    QWidget *statusIcon() const { return statusIcon_; }
    QAbstractButton *removeButton() const { return remove_; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovering(bool hovering);
    void showRemoveButton();
    void showFolder(const std::optional<std::string> &folderLine);
    void showStatus();

    WatchedLibrary library_;
    std::function<void()> onRemove_;
    bool isHovering_ = false;
    LibrariesBarContent::Status status_ = LibrariesBarContent::Status::reading;
    QHBoxLayout *layout_;
    ElidedLabel *name_;
    ElidedLabel *folder_;
    QWidget *statusIcon_ = nullptr;
    // What the status icon's tooltip says of a failure, or of how changes are followed; empty
    // for the other rows.
    QString tooltip_;
    QAbstractButton *remove_;
};

// The libraries the host watches, one row each, in the order they were added. A row's remove
// button, or Delete on the row, asks to remove the library it shows (RemovalQuestion), found by
// its id when the user answers. The rows follow the libraries once per turn of the event loop,
// however many changed in it (a thousand added in one request): libraries added after the rows
// get rows of their own, the others keep theirs, and a row is told of its library only when
// what it shows of it changed.
class LibrariesBar : public QWidget {
    Q_OBJECT

public:
    explicit LibrariesBar(AppState &state, Confirmation::Ask ask = Confirmation::standard(),
                          QWidget *parent = nullptr);

    // The rows as the libraries are now (a change not followed yet is followed first).
    std::vector<LibraryRow *> rows() const;

private:
    void refresh();
    void remove(const Uuid &id);

    AppState &state_;
    Confirmation::Ask ask_;
    QVBoxLayout *stack_;
    std::vector<LibraryRow *> rows_;
    mutable OncePerTurn following_{this, [this] { refresh(); }};
};

} // namespace tandrel
