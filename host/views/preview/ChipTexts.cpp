#include "host/views/preview/ChipTexts.h"

#include "platform/runtime/MainQueue.h"
#include "platform/runtime/SerialWorker.h"
#include "plugin/TextExtent.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace tandrel {

namespace {

// The effect's rasteriser, and the worker that draws with it: one of each for the process.
// They draw only while the fonts are there: the application's teardown, which takes the fonts
// away, first stops them, and so does the end of a process without one. Stopped, no text is
// laid out any more; the text being laid out then is waited for (a bounded piece of work that
// reads no library), and so is what the worker was given (the chips' pictures composed, each
// bounded), its texts now skipped.
struct Drawing {
    TextExtent extent;
    std::shared_ptr<platform::SerialWorker> worker = std::make_shared<platform::SerialWorker>();
    // Held while a text is laid out; `stopped` is set under it.
    std::mutex laying;
    bool stopped = false;

    Drawing() { qAddPostRoutine(&Drawing::stopShared); }
    ~Drawing() { stop(); }
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;

    void stop() {
        {
            const std::lock_guard hold(laying);
            stopped = true;
        }
        worker->waitUntilIdle();
    }
    static void stopShared();
};

Drawing &drawing() {
    static Drawing made;
    return made;
}

void Drawing::stopShared() {
    drawing().stop();
}

} // namespace

std::shared_ptr<platform::SerialWorker> ChipTexts::sharedWorker() {
    return drawing().worker;
}

ChipTexts::ChipTexts(std::shared_ptr<platform::SerialWorker> worker, QObject *parent)
    : QObject(parent), worker_(std::move(worker)) {}

ChipTexts::~ChipTexts() = default;

const ChipTexts::Picture *ChipTexts::want(const std::string &key, const std::string &text,
                                          const TextRenderer::DisplayParams &params, double scale) {
    auto known = pictures_.find(key);
    if (known != pictures_.end()) {
        known->second.pass = pass_;
        // Drawn at this scale, it is the chip's pixels as they are: a copy on screen, sharp.
        const double drawnAt = known->second.picture.scale;
        if (std::abs(drawnAt - scale) <= 1e-9 * scale) {
            return &known->second.picture;
        }
    }
    Job job{key, text, params, scale};
    if (!worker_) {
        take(draw({job}));
        // Nothing is drawn once the fonts are going.
        const auto drawn = pictures_.find(key);
        if (drawn == pictures_.end()) {
            return nullptr;
        }
        drawn->second.pass = pass_;
        return &drawn->second.picture;
    }
    jobs_.push_back(std::move(job));
    return known == pictures_.end() ? nullptr : &known->second.picture;
}

void ChipTexts::endPass() {
    std::erase_if(pictures_, [this](const auto &entry) { return entry.second.pass != pass_; });
    ++pass_;
    // What this pass lacks, in place of what an earlier one lacked: sent once the passes of
    // this turn of the event loop are done (a canvas resized as its window settles passes
    // again), and not while a drawing is on its way (the pass after it asks again).
    pending_ = std::exchange(jobs_, {});
    if (!pending_.empty() && !sendScheduled_) {
        sendScheduled_ = true;
        QTimer::singleShot(0, this, &ChipTexts::send);
    }
}

void ChipTexts::send() {
    sendScheduled_ = false;
    if (drawing_ || pending_.empty()) {
        return;
    }
    drawing_ = true;
    worker_->run([jobs = std::exchange(pending_, {}), receiver = QPointer<ChipTexts>(this)] {
        std::vector<Drawn> drawn = draw(jobs);
        // The application outlives every canvas; a canvas gone meanwhile takes nothing.
        if (QCoreApplication *application = QCoreApplication::instance()) {
            platform::MainQueue::async(application, [receiver, drawn = std::move(drawn)]() mutable {
                if (receiver) {
                    receiver->drawing_ = false;
                    receiver->take(std::move(drawn));
                    emit receiver->arrived();
                }
            });
        }
    });
}

std::vector<ChipTexts::Drawn> ChipTexts::draw(const std::vector<Job> &jobs) {
    std::vector<Drawn> drawn;
    drawn.reserve(jobs.size());
    Drawing &with = drawing();
    for (const Job &job : jobs) {
        const std::lock_guard hold(with.laying);
        if (with.stopped) {
            break;
        }
        Picture picture;
        picture.scale = job.scale;
        // The rasteriser draws no larger than the effect does.
        const std::optional<ScaledTextBitmap> bitmap =
            with.extent.scaled(job.text, job.params, std::min(job.scale, 1.0));
        if (bitmap) {
            picture.box = QSize(bitmap->boxWidth, bitmap->boxHeight);
            const TextBitmap &image = bitmap->image;
            // In the screen's own format: drawn as a copy of its pixels.
            picture.image = QImage(image.rgba.data(), image.width, image.height, 4 * image.width,
                                   QImage::Format_RGBA8888_Premultiplied)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        drawn.push_back({job.key, job.scale, std::move(picture)});
    }
    return drawn;
}

void ChipTexts::take(std::vector<Drawn> drawn) {
    for (Drawn &one : drawn) {
        // Kept until a pass that does not want it ends.
        Kept &kept = pictures_[one.key];
        kept.picture = std::move(one.picture);
    }
}

} // namespace tandrel
