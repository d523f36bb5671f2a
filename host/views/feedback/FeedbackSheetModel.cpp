/*
 * Keeps the feedback form's state without any widgets: the sheet feeds in edits and the screenshot
 * switch, calls beginSend once to turn the form into a payload, then calls showResult with the
 * service's answer. The sending flag that beginSend sets stays set, so a model sends at most once.
 * The static helpers format byte counts and reduce the host's state to a summary; the second
 * overload takes plain values, so tests need no AppState.
 */
#include "host/views/feedback/FeedbackSheetModel.h"

#include "core/model/DisplayConfig.h"
#include "host/feedback/FeedbackDraft.h"
#include "host/query/TimelineChoice.h"
#include "host/state/AppState.h"

#include <algorithm>

namespace tandrel {

FeedbackSheetModel::FeedbackSheetModel(QString herkunft) : herkunft_(std::move(herkunft)) {}

void FeedbackSheetModel::setScreenshotMitschicken(bool on, const Capture &capture) {
    // Returning on an unchanged state keeps a second switch-on from taking another picture.
    if (on == screenshotMitschicken_) {
        return;
    }
    screenshotMitschicken_ = on;
    // Switching on takes a fresh picture, or none when no capture function is given; switching off
    // drops the stored one.
    screenshotData_ = on && capture ? capture() : std::nullopt;
}

bool FeedbackSheetModel::canSend() const {
    // trimmed() treats Unicode spaces as whitespace too, so a text made only of blanks cannot be
    // sent; nothing in this file clears sending_.
    return !sending_ && !text_.trimmed().isEmpty();
}

QString FeedbackSheetModel::sendButtonTitle() const {
    return sending_ ? QStringLiteral("Sending\u2026") : QStringLiteral("Send Feedback");
}

FeedbackPayload FeedbackSheetModel::beginSend(const QString &diagnose) {
    sending_ = true;
    FeedbackDraft draft;
    draft.text = text_;
    draft.submitterEmail = submitterEmail_;
    // A picture taken while the switch was on is not sent once it is off again.
    if (screenshotMitschicken_) {
        draft.screenshotPNG = screenshotData_;
    }
    draft.herkunft = herkunft_;
    draft.userName = identity_.userName;
    draft.appVersion = identity_.appVersion;
    draft.osVersion = identity_.osVersion;
    draft.diagnose = diagnose;
    return draft.payload();
}

void FeedbackSheetModel::showResult(const FeedbackService::SendResult &result) {
    status_ = FeedbackStatus::of(result);
}

QString FeedbackSheetModel::statusSymbol(const FeedbackStatus &status) {
    return status.ok ? QStringLiteral("checkmark.circle.fill")
                     : QStringLiteral("exclamationmark.circle.fill");
}

QString FeedbackSheetModel::formatBytes(qint64 count) {
    // The KB check comes before rounding, so 1,048,575 bytes is 1023.999 KB and shows as "1024
    // KB", while 1,048,576 is exactly 1024 KB and becomes "1.0 MB".
    const double kilobytes = static_cast<double>(count) / 1024.0;
    if (kilobytes < 1024.0) {
        return QString::asprintf("%.0f KB", kilobytes);
    }
    return QString::asprintf("%.1f MB", kilobytes / 1024.0);
}

AppStateSummary FeedbackSheetModel::summary(const AppState &state) {
    return summary(state.watchedLibraries().size(), state.availableTimelines(),
                   state.activeTimelineID(), state.presets(), state.activePresetIndex());
}

AppStateSummary FeedbackSheetModel::summary(std::size_t watchedLibraries,
                                            const std::vector<TimelineChoice> &availableTimelines,
                                            const std::optional<std::string> &activeTimelineID,
                                            const std::vector<DisplayConfig> &presets,
                                            std::optional<std::size_t> activePresetIndex) {
    AppStateSummary summary;
    summary.watchedLibraries = static_cast<qsizetype>(watchedLibraries);
    if (activeTimelineID) {
        // The first choice with the active id wins; an id that no choice has leaves activeTimeline
        // unset.
        const auto active = std::find_if(
            availableTimelines.begin(), availableTimelines.end(),
            [&](const TimelineChoice &choice) { return choice.id == *activeTimelineID; });
        if (active != availableTimelines.end()) {
            summary.activeTimeline = AppStateSummary::Timeline{
                QString::fromStdString(active->name), QString::fromStdString(active->library)};
        }
    }
    // An index past the end of presets counts as no active preset, so it is never used to read the
    // vector.
    if (activePresetIndex && *activePresetIndex < presets.size()) {
        const DisplayConfig &preset = presets[*activePresetIndex];
        summary.activePreset = AppStateSummary::Preset{
            QString::fromStdString(preset.name), static_cast<qsizetype>(preset.elements.size())};
    }
    return summary;
}

} // namespace tandrel
