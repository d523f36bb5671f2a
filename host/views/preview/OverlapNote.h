#pragma once

#include <QStringList>
#include <QWidget>

#include <cstddef>

namespace tandrel {

class ElidedLabel;
class WrappingLabel;

// The note under the position preview's picture while texts overlap in the burn-in: what to
// do about them, on a line or two that wrap and are never cut, and which they are, on one line
// that names as many as fit and says how many more (cut short only where not even one name
// fits). The whole note is its tooltip. It keeps its place while hidden: the picture keeps its
// size when overlaps come or go.
class OverlapNote : public QWidget {
    Q_OBJECT

public:
    static const QString instruction;

    explicit OverlapNote(const QFont &font, const QColor &colour, QWidget *parent = nullptr);

    // The texts that overlap: the names of the first of them, in preset order, and how many
    // there are.
    void setOverlapping(QStringList names, std::size_t count);
    // The whole note: the instruction and every name given.
    QString text() const;
    // The line of names, as shown at the present width.
    QString namesShown() const;

    // The line of names with the first `named` of `names` (at least one), and how many more
    // of `count` there are.
    static QString listing(const QStringList &names, std::size_t count, std::size_t named);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The line with as many names as its width holds.
    void fitNames();

    WrappingLabel *instruction_;
    ElidedLabel *names_;
    QStringList given_;
    std::size_t count_ = 0;
};

} // namespace tandrel
