// Graphics frames (\FRAME with a \special group) become img elements whose
// file the editor exports, with an optional caption table, display span,
// size in pixels and anchor name; a copy of the frame's markup stays in an
// HTML comment. A frame of nested paragraphs keeps LaTeX float markup
// around its paragraphs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OutputText.h"

namespace webemit {

// Units of dimensions.
enum DimensionUnit { kPt = 0, kIn = 1, kMm = 2, kPc = 3, kDd = 7, kCm = 8, kBp = 9, kSp = 10 };

struct Dimension {
    double value = 0;
    int unit = kPt;
};

// The number of text read with "%f" and the first unit named in it
// (unit unchanged when none is).
void ParseDimension(std::string_view text, Dimension& dimension);
double UnitToMillimetres(double value, int unit);

struct FrameState {
    bool figure = false, table = false, display = false, floating = false;
    std::string floatPlacement;
    bool plot = false, greyBox = false, postScript = false;
    std::string fileName;
    writerframe::OutputText topLabel, bottomLabel;
    writerframe::OutputText topCaption, topShort, bottomCaption, bottomShort;
    std::string width, height, depth;
    double cropLeft = 0, cropRight = 1, cropTop = 1, cropBottom = 0;
    Dimension naturalWidth, naturalHeight;
    Dimension widthValue, heightValue;
    bool maintainAspectRatio = false;
};

class FrameWriter {
public:
    void BeginFrame();
    void EndFrame();
    void SetTopCaption(const writerframe::OutputText& shortForm, const writerframe::OutputText& caption);
    void SetBottomCaption(const writerframe::OutputText& shortForm, const writerframe::OutputText& caption);
    void SetTopLabel(const writerframe::OutputText& label) { state_.topLabel = label; }
    void SetBottomLabel(const writerframe::OutputText& label) { state_.bottomLabel = label; }
    void ResetSpecialProperties();
    void WriteSpecialItem(const writerframe::OutputText& item);
    void WriteSpecialProperty(std::string_view key, std::string_view value);

    void ParseFrameOptions(std::string_view placement, std::string_view width, std::string_view height, std::string_view depth);
    // Whether the frame is scaled; its height and width in millimetres (the
    // width 0 with maintain-aspect-ratio).
    bool ComputeFrameScale(double& heightMm, double& widthMm) const;

    // The paragraph text and the header's span in it give the host the
    // rendering context.
    void WriteGraphicFrame(const writerframe::OutputText& placement, const writerframe::OutputText& width,
                           const writerframe::OutputText& height, const writerframe::OutputText& depth,
                           const writerframe::OutputText& captions, const writerframe::OutputText& labels,
                           const writerframe::OutputText& name, const writerframe::OutputText& properties, int headerStart, int headerEnd,
                           std::string_view paragraph);
    void WriteTextFrame(const writerframe::OutputText& placement, const writerframe::OutputText& width,
                        const writerframe::OutputText& height, const writerframe::OutputText& depth,
                        const writerframe::OutputText& captions, const writerframe::OutputText& labels, const writerframe::OutputText& name,
                        const writerframe::OutputText& paragraphs, const writerframe::OutputText& leaveOutput, int headerStart,
                        int headerEnd, std::string_view paragraph);

    const FrameState& Frame() const { return state_; }

private:
    std::string RenderFrameThroughHost(std::string_view placement, std::string_view width, std::string_view height, std::string_view depth,
                                       std::string_view name, std::string_view properties, int headerStart, int headerEnd,
                                       std::string_view paragraph);
    FrameState state_;
    std::vector<FrameState> outer_;
};

}  // namespace webemit
