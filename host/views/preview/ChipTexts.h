#pragma once

#include "plugin/TextRenderer.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class SerialWorker;
}

namespace tandrel {

// The pictures a canvas draws its chips with: each text drawn by the effect's own rasteriser
// (TextExtent), in the element's look, at the canvas's scale, with the size of the box the
// effect draws it in (frame pixels). A chip is that picture in that box: the same lines, the
// same wrap, the same place.
//
// Drawing a text takes the rasteriser a tenth of a millisecond or more, so a canvas given a
// worker has its texts drawn there, all of a pass's new ones in one go, and draws each chip
// once its picture has come (arrived()); without one they are drawn at once, on the thread
// that asks. A box, once known, stays known at every scale: a canvas that changes size draws
// the picture it has, stretched, until the one at its new scale comes.
//
// Each pass asks for what it shows (want()) and ends (endPass()); what a pass did not ask for
// is let go then, so the pictures kept are those of the texts shown.
class ChipTexts : public QObject {
    Q_OBJECT

public:
    struct Picture {
        // The effect's box in frame pixels; empty where the effect draws nothing.
        QSize box;
        // The scale `image` was drawn at, device pixels a frame pixel.
        double scale = 0;
        // The box drawn at that scale, pre-multiplied.
        QImage image;
    };

    // One worker for every canvas of the process: its texts are drawn one after another. It
    // ends with the application: the application's teardown waits for the text it is laying
    // out and the pictures it was given to compose, and nothing is drawn after it, so that no
    // drawing outlives the fonts.
    static std::shared_ptr<platform::SerialWorker> sharedWorker();

    explicit ChipTexts(std::shared_ptr<platform::SerialWorker> worker, QObject *parent = nullptr);
    ~ChipTexts() override;

    // The picture of `text` in `params` (`key` names them: TextRenderer::cacheKey), wanted at
    // `scale` (device pixels a frame pixel): the one there is (nothing before the first has
    // come), asking for one at this scale when it has none.
    const Picture *want(const std::string &key, const std::string &text,
                        const TextRenderer::DisplayParams &params, double scale);
    // Lets go of what this pass did not want and asks the worker for what it lacks once the
    // event loop has handled what is pending (a canvas resized as its window settles passes
    // again), unless a drawing is on its way: the pass after it has come asks for what is still
    // lacking then, so that a canvas resized step by step has its texts drawn at the size it
    // ends at.
    void endPass();
    // Drawings asked for and not yet come.
    bool isWaiting() const { return drawing_ || !pending_.empty(); }

signals:
    // Pictures have come: the canvas draws again.
    void arrived();

private:
    struct Job {
        std::string key;
        std::string text;
        TextRenderer::DisplayParams params;
        double scale;
    };
    struct Drawn {
        std::string key;
        double scale;
        Picture picture;
    };
    struct Kept {
        Picture picture;
        // The last pass that wanted it.
        unsigned pass = 0;
    };
    static std::vector<Drawn> draw(const std::vector<Job> &jobs);
    void take(std::vector<Drawn> drawn);
    void send();

    std::shared_ptr<platform::SerialWorker> worker_;
    std::unordered_map<std::string, Kept> pictures_;
    unsigned pass_ = 1;
    // What this pass lacks, and what the last pass lacked and is not yet sent.
    std::vector<Job> jobs_;
    std::vector<Job> pending_;
    bool sendScheduled_ = false;
    // Whether a drawing is on its way.
    bool drawing_ = false;
};

} // namespace tandrel
