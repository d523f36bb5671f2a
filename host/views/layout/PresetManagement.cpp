/*
 * The layout editor's preset commands: duplicating, deleting and resetting presets, and exporting
 * one to a file or importing one from it. Each change to the list is made on a copy of the state
 * object's presets and handed back in a single setPresets call. Export and import go through the
 * dialogs in Services. The file work runs on the background function when there is one, else at
 * once, and what follows on the main thread goes through MainQueue. Services::standard gives the
 * system dialogs, a warning box and a serial worker of its own.
 */
#include "host/views/layout/PresetManagement.h"

#include "core/support/Log.h"
#include "core/support/RegularFile.h"
#include "host/state/AppState.h"
#include "host/views/common/QtText.h"
#include "host/views/layout/PresetFileDialogs.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/SerialWorker.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>

namespace tandrel {

namespace {

auto log() {
    return logger("com.ostrevale.tandrel.host", "presets");
}

} // namespace

// Built-in presets may only be reset; the user's may be renamed and removed, never reset.
PresetActions PresetActions::of(const DisplayConfig &preset) {
    return {.rename = !preset.isBuiltIn, .remove = !preset.isBuiltIn, .reset = preset.isBuiltIn};
}

PresetManagement::Services PresetManagement::Services::standard() {
    return {
        .dialogs = &PresetFileDialogs::system(),
        .alert =
            [](QWidget *parent, const QString &title, const QString &message) {
                // The box deletes itself when closed, and open() returns at once, so nothing waits
                // on the user's answer.
                auto *box =
                    new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, parent);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            },
        .writeStep = {},
        // A worker of its own that nobody waits for, never the application's thread pool,
        // which its teardown waits for: a file read from a share that does not answer holds
        // up no quit.
        .background = [worker = std::make_shared<platform::SerialWorker>()](
                          std::function<void()> work) { worker->run(std::move(work)); },
    };
}

PresetManagement::PresetManagement(AppState &state, Services services)
    : state_(state), active_(state), services_(std::move(services)) {}

// The copy gets a new id and becomes active in the same setPresets call. It is marked as the
// user's even when made from a built-in preset, so it can be renamed and removed.
void PresetManagement::duplicateActivePreset() {
    DisplayConfig copy = active_.preset();
    copy.id = Uuid::random();
    copy.name += copySuffix;
    copy.isBuiltIn = false;
    const Uuid id = copy.id;
    std::vector<DisplayConfig> presets = state_.presets();
    presets.push_back(std::move(copy));
    state_.setPresets(std::move(presets), id);
}

bool PresetManagement::deleteActivePreset() {
    const std::optional<std::size_t> index = active_.index();
    // With no active preset nothing happens and false comes back.
    return index && deletePreset(state_.presets()[*index].id);
}

bool PresetManagement::canDeleteActivePreset() const {
    // Mirrors deletePreset's rule: the last remaining preset cannot be deleted.
    return active_.index().has_value() && state_.presets().size() >= 2;
}

bool PresetManagement::deletePreset(const Uuid &id) {
    std::vector<DisplayConfig> presets = state_.presets();
    const auto named = std::ranges::find(presets, id, &DisplayConfig::id);
    // An unknown id, or a single preset left, leaves the list as it is.
    if (named == presets.end() || presets.size() < 2) {
        return false;
    }
    presets.erase(named);
    // The first preset, not a neighbour: the list may have been long. One change, so that
    // nothing sees the list without an active preset.
    const Uuid active =
        state_.activePresetID() == id ? presets.front().id : state_.activePresetID();
    state_.setPresets(std::move(presets), active);
    return true;
}

bool PresetManagement::resetActivePresetToFactory() {
    const std::optional<std::size_t> index = active_.index();
    return index && resetPresetToFactory(state_.presets()[*index].id);
}

bool PresetManagement::resetPresetToFactory(const Uuid &id) {
    std::vector<DisplayConfig> presets = state_.presets();
    const auto current = std::ranges::find(presets, id, &DisplayConfig::id);
    if (current == presets.end()) {
        return false;
    }
    std::vector<DisplayConfig> factory = state_.factoryPresets();
    // The factory preset is found by name, not id, so only a preset named like a factory preset
    // can be reset. With two factory presets of one name, the first wins.
    const auto match = std::ranges::find(factory, current->name, &DisplayConfig::name);
    if (match == factory.end()) {
        return false;
    }
    DisplayConfig restored = std::move(*match);
    // It keeps the id and place of the preset it replaces, so whatever refers to that id still
    // reaches it.
    restored.id = id;
    restored.isBuiltIn = true;
    *current = std::move(restored);
    state_.setPresets(std::move(presets));
    return true;
}

void PresetManagement::exportActivePreset(QWidget *parent) {
    const DisplayConfig preset = active_.preset();
    // Taken now: edits made while the panel is open are not in the file.
    const std::optional<std::string> data = AppState::exportPresetData(preset);
    if (!data || services_.dialogs == nullptr) {
        return;
    }
    services_.dialogs->chooseExportFile(
        parent, exportFileName(preset.name),
        [parent = QPointer<QWidget>(parent), bytes = QByteArray::fromStdString(*data),
         alert = services_.alert, step = services_.writeStep,
         background = services_.background](std::optional<std::filesystem::path> file) {
            if (!file) {
                return;
            }
            // Written off the window thread, as an import is read: the chosen folder may be on a
            // share that does not answer. What went wrong is said on the main thread.
            std::function<void()> work = [parent, bytes, alert, step, file = *file,
                                          later = static_cast<bool>(background)] {
                const std::optional<QString> reason = PresetFileWriter::write(file, bytes, step);
                if (!reason || !alert) {
                    return;
                }
                auto say = [parent, alert,
                            message = exportFailedMessage(
                                QFile::decodeName(file.filename().string().c_str()), *reason)] {
                    alert(parent, QString::fromUtf8(exportFailedTitle), message);
                };
                if (later) {
                    platform::MainQueue::async(QCoreApplication::instance(), std::move(say));
                } else {
                    say();
                }
            };
            if (background) {
                background(std::move(work));
            } else {
                work();
            }
        });
}

void PresetManagement::importPresetFromFile(QWidget *parent) {
    if (services_.dialogs == nullptr) {
        return;
    }
    services_.dialogs->chooseImportFile(parent, [state = QPointer<AppState>(&state_),
                                                 background = services_.background](
                                                    std::optional<std::filesystem::path> file) {
        // Nothing is done when the dialog was cancelled or the state object is already gone.
        if (!file || state == nullptr) {
            return;
        }
        std::function<void()> work = [state, file = *file] {
            // A shared file is outside input: a pipe or device behind the name, or a file
            // of no preset's size, must not stall or exhaust the host.
            const RegularFileRead read = readRegularFile(file, maxImportBytes);
            if (read.status != RegularFileRead::Status::read) {
                // A file that cannot be read is only logged. One that reads but holds no preset is
                // dropped without a word below.
                log()->warn("Preset not imported from {}: {}", file.string(), read.error.message());
                return;
            }
            std::optional<DisplayConfig> preset = AppState::presetOfFile(read.bytes);
            if (!preset) {
                return;
            }
            // Dropped when the state object went meanwhile.
            platform::MainQueue::async(
                QCoreApplication::instance(),
                [state, preset = std::make_shared<DisplayConfig>(std::move(*preset))] {
                    if (state != nullptr) {
                        state->importPreset(std::move(*preset));
                    }
                });
        };
        if (background) {
            background(std::move(work));
        } else {
            work();
        }
    });
}

QString PresetManagement::exportFileName(const std::string &presetName) {
    QString name = QString::fromStdString(presetName);
    // A slash would name a folder in the suggested path, so "A/B" becomes "A-B.json".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name + QStringLiteral(".json");
}

QString PresetManagement::exportFailedMessage(const QString &fileName, const QString &reason) {
    // For example, "Could not write “A-B.json”: " followed by the writer's reason, in curly
    // quotes.
    return QStringLiteral("Could not write \u201C") + fileName + QStringLiteral("\u201D: ") +
           reason;
}

QString PresetManagement::deleteConfirmationTitle(const std::string &presetName) {
    return QStringLiteral("Delete \u201C") + shownText(presetName) + QStringLiteral("\u201D?");
}

QString PresetManagement::resetConfirmationTitle(const std::string &presetName) {
    return QStringLiteral("Reset \u201C") + shownText(presetName) +
           QStringLiteral("\u201D to its factory default?");
}

} // namespace tandrel
