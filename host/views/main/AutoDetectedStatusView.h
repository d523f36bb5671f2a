#pragma once

#include "host/query/TimelineChoice.h"
#include "host/views/main/TimelineListContent.h"

#include <QWidget>

#include <functional>

namespace tandrel {

class ElidedLabel;

// The sidebar's compact card while a timeline is served and the user has not asked for the
// full lists: the timeline, "burning in" beside it while it is served ("too large" while its
// snapshot is too large for the plug-in), its library and its event, and "Show All
// Libraries". Keeps nothing and changes nothing in the state object.
class AutoDetectedStatusView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *showAllLibrariesTitle = "Show All Libraries";
    static constexpr const char *burningInText = TimelineListContent::burningInText;

    AutoDetectedStatusView(const TimelineChoice &timeline, ServedSnapshot served,
                           std::function<void()> onShowManual, QWidget *parent = nullptr);

    const TimelineChoice &timeline() const { return timeline_; }
    // What it says of the timeline's snapshot: "burning in", or "too large"; null while it
    // says nothing (the snapshot not written).
    QWidget *burningInLabel() const { return burningIn_; }
    // The timeline's, the library's and the event's line, in that order.
    ElidedLabel *line(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *pathRow(const QString &glyph, const QColor &tint, const QString &text, bool isPrimary);

    TimelineChoice timeline_;
    std::vector<ElidedLabel *> lines_;
    QWidget *burningIn_ = nullptr;
};

} // namespace tandrel
