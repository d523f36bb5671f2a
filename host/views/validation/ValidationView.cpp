/*
 * Builds the validation window's widgets once in the constructor and keeps them matching the run
 * controller and the state object through one refresh method. Each controller change and each
 * change of the active or available timelines calls refresh. Refresh shows either the notice or
 * the drop zone, sets the error line, and rebuilds the report's summary and details when the
 * report or timeline name differs from what they were built from. Exports arrive by run, from a
 * drop or the chooser, by a handover from the panel, and as a pending drop in the state object;
 * the last two are taken only while the view is visible.
 */
#include "host/views/validation/ValidationView.h"

#include "core/validation/ReportTexts.h"
#include "designkit/Color.h"
#include "designkit/CorvaneDivider.h"
#include "designkit/CorvaneFocusRing.h"
#include "designkit/CorvaneReadingOrder.h"
#include "designkit/CorvaneScrollArea.h"
#include "host/state/AppState.h"
#include "host/views/common/PlatformStyle.h"
#include "host/views/common/WrappingLabel.h"
#include "host/views/validation/ReportDetails.h"
#include "host/views/validation/ReportSummary.h"
#include "host/views/validation/SymbolLabel.h"
#include "host/views/validation/ValidationDropZone.h"
#include "host/views/validation/ValidationHandover.h"
#include "host/views/validation/ValidationViewHeaderBar.h"
#include "host/views/validation/ValidationViewNoTimelineNotice.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace tandrel {

using corvane::Color;
using corvane::FontTextStyle;

// The drop zone's callbacks capture this and call back into the view, so a choose or a drop goes
// through the same controller as run.
ValidationView::ValidationView(AppState &state, ValidationRunController::RunFunction run,
                               ValidationFileChooser::Choose chooseFile, QWidget *parent)
    : QWidget(parent), state_(state), chooseFile_(std::move(chooseFile)),
      controller_(new ValidationRunController(std::move(run), this)),
      header_(new HeaderBar(state.activeTimelineName())), notice_(new NoTimelineNotice),
      dropZone_(
          new ValidationDropZone(ValidationDropZone::windowLook(),
                                 {.prompt = qtText(ReportTexts::windowDropPrompt),
                                  .onChoose = [this] { this->chooseFile(); },
                                  .onDrop = [this](const QMimeData &data) { handleDrop(data); }})),
      error_(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), {},
                             textStyleFont(FontTextStyle::caption), Color::red())),
      content_(new QVBoxLayout) {
    corvane::CorvaneFocusRing::install();
    setObjectName(QStringLiteral("validationView"));
    // minimumContentSize is 520 by 460; the window can shrink no further.
    setMinimumSize(minimumContentSize);
    error_->setObjectName(QStringLiteral("error"));

    // The page is the scroll area's content and content_ is its layout, so the notice, drop zone,
    // error line and report views scroll together while the header stays fixed above them.
    auto *page = new QWidget;
    page->setLayout(content_);
    content_->setContentsMargins(defaultPadding, defaultPadding, defaultPadding, defaultPadding);
    content_->setSpacing(12);
    // The order added here is the reading order; refresh finds the report views' place by the
    // error line's index, not by a fixed number.
    content_->addWidget(notice_);
    content_->addWidget(dropZone_);
    content_->addWidget(error_);
    // The report's views go here, above the stretch that keeps everything at the top.
    content_->addStretch(1);

    auto *scroll = new corvane::CorvaneScrollArea(page);
    scroll->setObjectName(QStringLiteral("scroll"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    // The header's divider runs from edge to edge.
    layout->addWidget(new corvane::CorvaneDivider(0));
    // Stretch factor 1 gives the scroll area all the height the header and divider leave.
    layout->addWidget(scroll, 1);

    // The header name, the notice and the report summary all depend on which timeline is active
    // and whether it is still named by a library, so each of these signals refreshes.
    connect(controller_, &ValidationRunController::changed, this, &ValidationView::refresh);
    for (const auto changed :
         {&AppState::activeTimelineIDChanged, &AppState::availableTimelinesChanged}) {
        connect(&state_, changed, this, &ValidationView::refresh);
    }
    // A handover offered while hidden stays in ValidationHandover; showEvent takes it when the
    // view comes on screen.
    connect(&ValidationHandover::of(state_), &ValidationHandover::offered, this, [this] {
        if (isVisible()) {
            takeHandover();
        }
    });
    // A pending export is taken while the view is shown, as soon as there is a timeline to
    // check it against.
    for (const auto changed :
         {&AppState::pendingXMLDropURLChanged, &AppState::activeTimelineIDChanged}) {
        connect(&state_, changed, this, [this] {
            if (isVisible()) {
                controller_->takePendingDrop(state_);
            }
        });
    }
    // The first refresh makes the first frame match the state: the notice or the drop zone, and no
    // report.
    refresh();
}

void ValidationView::run(const std::filesystem::path &fcpxml) {
    controller_->run(fcpxml);
}

void ValidationView::chooseFile() {
    // The chooser is given this view as its parent; an empty result means it was cancelled, and
    // nothing runs.
    if (const auto chosen = chooseFile_(this)) {
        run(*chosen);
    }
}

bool ValidationView::handleDrop(const QMimeData &data) {
    return controller_->handleDrop(data);
}

void ValidationView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only a show the application causes takes the handover and the pending export; a spontaneous
    // show, sent by the window system, takes neither.
    if (!event->spontaneous()) {
        // The panel's check first: an export the editor panel left is newer than it.
        takeHandover();
        controller_->takePendingDrop(state_);
    }
}

void ValidationView::takeHandover() {
    // take() empties the handover, so only one view adopts a given check, and a window opened
    // later starts empty.
    if (std::optional<ValidationRunController::Handover> handover =
            ValidationHandover::of(state_).take()) {
        controller_->adopt(*handover);
    }
}

void ValidationView::refresh() {
    const ValidationRuns::State runs = controller_->state();
    const bool hasTimeline = state_.activeTimelineID().has_value();
    const std::optional<std::string> timelineName = state_.activeTimelineName();

    header_->setActiveTimelineName(timelineName);
    // Exactly one of the notice and the drop zone is visible.
    notice_->setVisible(!hasTimeline);
    dropZone_->setVisible(hasTimeline);
    dropZone_->setFields(runs.loadedFileName, runs.isRunning);
    error_->label()->setText(QString::fromStdString(runs.errorMessage.value_or(std::string())));
    // An error only shows with a timeline, and its text is cleared rather than kept when the
    // controller has none.
    error_->setVisible(hasTimeline && runs.errorMessage.has_value());

    // The report's views are made anew for another report, and the summary for another name.
    if (runs.report != shownReport_ || (runs.report && timelineName != shownTimelineName_)) {
        // The summary is always rebuilt here because it shows the timeline name. With the same
        // report and a name change from "Main Edit" to "Main Edit 2", only the summary is rebuilt
        // (now with its warning), and the details stay.
        delete summary_;
        summary_ = nullptr;
        if (runs.report != shownReport_) {
            delete details_;
            details_ = nullptr;
        }
        // Right under the error line.
        const int at = content_->indexOf(error_) + 1;
        if (runs.report) {
            summary_ = new ReportSummary(*runs.report, timelineName);
            summary_->setObjectName(QStringLiteral("reportSummary"));
            content_->insertWidget(at, summary_);
            // details_ survives only when the report is unchanged, and the new summary is inserted
            // at `at`, above it.
            if (!details_) {
                details_ = new ReportDetails(*runs.report, displayCap);
                details_->setObjectName(QStringLiteral("reportDetails"));
                content_->insertWidget(at + 1, details_);
            }
        }
        // With no report both pointers stay null and shownReport_ becomes null, so any later
        // report counts as new.
        shownReport_ = runs.report;
        shownTimelineName_ = timelineName;
    }
    // Clearing the timeline hides the report views with the drop zone but keeps them, so they show
    // again when a timeline returns.
    for (QWidget *view : {static_cast<QWidget *>(summary_), static_cast<QWidget *>(details_)}) {
        if (view) {
            view->setVisible(hasTimeline);
        }
    }
}

bool ValidationView::focusNextPrevChild(bool next) {
    // Qt's focus chain follows creation order; CorvaneReadingOrder's answer replaces it, and its
    // result is returned to Qt as whether focus moved.
    return corvane::CorvaneReadingOrder::focusNext(this, next);
}

} // namespace tandrel
