/*
 * Turns a transform effect's XML parameter document into TransformValues. parse(span) runs the
 * entity guard on the raw channel data first. It then hands the same bytes as text to
 * parse(string_view), which streams them through EffectDocument::read into a
 * TransformDocumentReader. The reader keeps a stack of the open parameter names. Each curve's
 * number lands in the field whose path suffix matches that stack, and fields no curve matches keep
 * their identity defaults.
 */
#include "core/database/TransformParser.h"

#include "core/database/EffectDocument.h"
#include "core/support/Numeric.h"

#include <string>
#include <vector>

namespace tandrel {

namespace {

// The events of one transform document: each curve's value lands in the field that its
// parameter path names.
class TransformDocumentReader : public XMLStreamParser::Delegate {
public:
    TransformParser::TransformValues result;

    void startElement(std::string_view name,
                      const XMLStreamParser::Attributes &attributes) override {
        // A parameter without a "name" attribute adds nothing to the path.
        if (name == "parameter") {
            if (auto parameter = attributes.find("name")) {
                parameterStack_.emplace_back(*parameter);
            }
        } else if (name == "curve") {
            // The curve's "value" is preferred, and "default" is read only when there is no value.
            // Text that does not parse as a finite double sets nothing.
            auto text = attributes.find("value");
            if (!text) {
                text = attributes.find("default");
            }
            if (auto value = text ? parseFiniteDouble(*text) : std::nullopt) {
                apply(*value);
            }
        }
    }

    void characters(std::string_view) override {}

    void endElement(std::string_view name) override {
        if (name == "parameter" && !parameterStack_.empty()) {
            parameterStack_.pop_back();
        }
    }

private:
    void apply(double value) {
        std::string path;
        for (const auto &name : parameterStack_) {
            // Comparing addresses rather than text puts a separator before every name but the
            // first, even when names repeat: the stack Transform, Position, X gives
            // "Transform/Position/X".
            if (&name != &parameterStack_.front()) {
                path += "/";
            }
            path += name;
        }
        const auto endsWith = [&](std::string_view suffix) { return path.ends_with(suffix); };
        // The tests run top to bottom and the first match wins. A path matching none of them is
        // ignored.
        if (endsWith("Position/X")) {
            result.positionX = value;
        } else if (endsWith("Position/Y")) {
            result.positionY = value;
        } else if (endsWith("Position/Z")) {
            result.positionZ = value;
        } else if (endsWith("Rotation/Z") || path == "Transform/Rotation") {
            result.rotation = value;
        } else if (endsWith("Scale/Scale X") || endsWith("Scale X")) {
            result.scaleX = value;
        } else if (endsWith("Scale/Scale Y") || endsWith("Scale Y")) {
            result.scaleY = value;
        } else if (endsWith("Anchor/X")) {
            result.anchorX = value;
        } else if (endsWith("Anchor/Y")) {
            result.anchorY = value;
        }
    }

    std::vector<std::string> parameterStack_;
};

} // namespace

bool TransformParser::TransformValues::isModified() const {
    return *this != TransformValues{};
}

std::string TransformParser::TransformValues::scalePercentage() const {
    // Halving first keeps the mean of two large scales finite.
    const auto percent = roundToInt64((scaleX / 2 + scaleY / 2) * 100);
    // Example: scales 0.75 and 0.75 give (0.375 + 0.375) * 100 = 75, so "75%".
    return percent ? std::to_string(*percent) + "%" : "?%";
}

TransformParser::TransformValues TransformParser::parse(std::span<const uint8_t> channelData) {
    // The string_view below reinterprets the guarded bytes in place rather than copying them.
    EffectDocument::guard(channelData, "FFHeXForm3DEffect channelData");
    return parse(
        std::string_view(reinterpret_cast<const char *>(channelData.data()), channelData.size()));
}

TransformParser::TransformValues TransformParser::parse(std::string_view xmlString) {
    TransformDocumentReader reader;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t *>(xmlString.data()),
                                         xmlString.size());
    EffectDocument::read(bytes, "OZ transform XML", reader);
    return reader.result;
}

} // namespace tandrel
