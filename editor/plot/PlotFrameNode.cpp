#include "PlotFrameNode.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "ByteBuffer.h"
#include "DocumentGraphics.h"
#include "DocumentPlotHandler.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "EnginePlotFrame.h"
#include "EngineWrapper.h"
#include "NodeFactory.h"
#include "ObjectText.h"
#include "PropList.h"

// Qt last: its keyword macros must not reach our headers.
#include <QImage>

namespace {
constexpr unsigned kAnsiCodePage = 1252;
constexpr std::int32_t kPlotTypeKey = 50;
}  // namespace

PlotFrameNode::PlotFrameNode(std::uint16_t style) : FrameNode(kKindGeoSpace, style) {}

PlotFrameNode::PlotFrameNode(const PlotFrameNode& other, DocumentContext* context)
    : FrameNode(other, context), plot_(other.plot_ ? std::make_unique<PlotObject>(*other.plot_) : nullptr),
      valid_(other.valid_), unheldFileKeys_(other.unheldFileKeys_)
{
    if (plot_) plot_->ForgetEngine();
}

PlotFrameNode::~PlotFrameNode() = default;

std::unique_ptr<Element> PlotFrameNode::Clone(DocumentContext* context) const
{
    return std::make_unique<PlotFrameNode>(*this, context);
}

std::uint16_t PlotFrameNode::ReadProperties(DocumentContext* context, const TextString& argument)
{
    // The block is the argument of a \special when there is one, else the
    // whole group.
    const char* text = argument.c_str();
    const int length = argument.GetLength();
    int at = 0;
    while (at < length && static_cast<unsigned char>(text[at]) <= ' ') ++at;
    TextString block = argument;
    if (at + 8 <= length && text[at] == '\\' && strncasecmp(text + at + 1, "special", 7) == 0) {
        int p = at + 8;
        TextString inner;
        if (objtext::ReadBracedArgument(text, length, p, inner, false)) block = inner;
    }
    plot_.reset();
    rawArgument_.reset();
    unheldFileKeys_.clear();
    if (block.IsEmpty()) {
        // The frame keeps no plot content.
        if (link_) link_->Release();
        link_.reset();
        valid_ = true;
        return 0;
    }
    plot_ = std::make_unique<PlotObject>();
    const TextString full = TextString("{") + block + "}";
    readContext_ = context;
    auto consumer = [](void* self, const PropListValue& value) {
        return static_cast<PlotFrameNode*>(self)->ApplyPlotProperty(value);
    };
    PropListParser parser(full.c_str(), full.GetLength(), 0, 0, this, consumer, kAnsiCodePage);
    // The type first: keys read before "plottype" may depend on it.
    PropListValue type;
    if (parser.FindKey(kPlotTypeKey, type, false)) plot_->plotType = type.Number();
    parser.Reset();
    // Only the block's own key keeps snapshots.
    flags_ &= ~kSnapshots;
    // Variable nodes read from the block are made in the document; the
    // plot keeps no context beyond the read (copies of the frame can
    // outlive the document).
    plot_->context = context;
    const int result = parser.Parse();
    plot_->context = nullptr;
    readContext_ = nullptr;
    if (link_ && link_->HoldsObject()) unheldFileKeys_.clear();
    valid_ = (result & 0xFFFF) == 0;
    // The frame has no document's own lists at hand: the settings give
    // the colours of stored shading codes.
    if (valid_) plot_->ConvertShadingCodes(nullptr);
    if (valid_) AdoptPlotFile(context);
    if (valid_) SetRecordValueTree(0, 0, true);
    return static_cast<std::uint16_t>(result);
}

bool PlotFrameNode::ApplyPlotProperty(const PropListValue& value)
{
    using namespace propkey;
    const char* text = value.Text() ? value.Text() : "";
    const bool fileKey = value.id == kValidFile || value.id == kValidFile2 ||
                         (value.id >= kFileName && value.id <= kTempFileProperties) ||
                         (value.id >= kFileAlias && value.id <= kTempAlias2);
    if (fileKey) {
        ByteBuffer entry;
        WritePropListEntry(entry, value);
        unheldFileKeys_.append(reinterpret_cast<const char*>(entry.GetData()), entry.GetLength());
    }
    switch (value.id) {
    case 0: case kType: case kLanguage: return false;
    case kWidth: case kHeight: case kDepth: {
        // The block's sizes, read after the frame head's, are the frame's.
        const int slot = value.id - kWidth;
        TextString* texts[3] = {&widthText_, &heightText_, &depthText_};
        DimenValue* values[3] = {&width_, &height_, &depth_};
        if (value.Dimension() && !value.Dimension()->IsEmpty()) {
            *texts[slot] = *value.Dimension();
            *values[slot] = DimenValue(*value.Dimension(), 0);
            emptySizes_ = static_cast<std::uint8_t>(emptySizes_ & ~(1u << slot));
        }
        return true;
    }
    // The original size is the picture's, which the plot does not keep.
    case kOriginalWidth: case kOriginalHeight: return true;
    case kValidFile: case kValidFile2:
        if (std::strpbrk(text, "FP")) flags_ |= kFileValid;
        else if (std::strchr(text, 'T')) flags_ |= kTempValid;
        return true;
    case kFitToFrame: case kCropLeft: case kCropTop: case kCropRight: case kCropBottom:
    case 109: case 110: case 111: case 112:
        return true;
    default: break;
    }
    if (value.id >= kDisplay && value.id <= kTempAlias2 && value.id != 102) return ApplyProperty(value);
    return plot_->ApplyProperty(value);
}

void PlotFrameNode::AdoptPlotFile(DocumentContext* context)
{
    // The engine's plot file (a path, or a key of another document) is
    // kept from now on by the store of this document's graphics.
    DocumentPlotHandler* handler = GetDocumentPlotHandler(plotengine::kThird);
    auto* table = dynamic_cast<DocumentGraphics*>(FrameGraphicsOf(context));
    if (!handler || !table || plot_->viewerFile.empty()) return;
    std::string key = plot_->viewerFile;
    if (handler->ResolvePlotKey(plotengine::kThird, key, plot_->viewerFileIsAlias, table)) {
        plot_->SetEngineEntryText(plotengine::kThird, key);
        if (plot_->viewerFileIsAlias) plot_->viewerFile = key;
    }
}

void PlotFrameNode::WriteProperties(ByteBuffer& out) const
{
    if (!plot_ && !link_) return;
    out.AppendText("\\special{language \"Lumenwrite\";type \"MAPLEPLOT\";");
    AppendDimensionKey(out, "width", widthText_, width_);
    AppendDimensionKey(out, "height", heightText_, height_);
    AppendDimensionKey(out, "depth", depthText_, depth_);
    AppendDisplayKey(out);
    if (flags_ & kKeepAspect) out.AppendText("maintain-aspect-ratio TRUE;");
    out.AppendText(flags_ & kSnapshots ? "plot_snapshots TRUE;" : "plot_snapshots FALSE;");
    if (plot_) {
        // The plot file as the document names it now (a redraw may have
        // given the plot another file).
        const std::string key = plot_->GetEngineEntryText(plotengine::kThird);
        DocumentPlotHandler* handler = key.empty() ? nullptr : GetDocumentPlotHandler(plotengine::kThird);
        if (const std::string path = handler ? handler->DocumentPathText(key) : std::string(); !path.empty()) {
            plot_->viewerFile = path;
            plot_->viewerFileIsAlias = false;
        }
        std::string keys;
        plot_->WriteProperties(keys);
        out.Append(keys.data(), static_cast<std::uint32_t>(keys.size()));
    }
    if (link_ && link_->HoldsObject()) {
        if (flags_ & kTempValid) out.AppendText("valid_file \"T\";");
        else if (flags_ & kFileValid) out.AppendText("valid_file \"P\";");
        link_->WriteFileKeys(out);
    } else if (!unheldFileKeys_.empty()) {
        out.Append(unheldFileKeys_.data(), static_cast<std::uint32_t>(unheldFileKeys_.size()));
    }
    out.AppendText("}");
}

void PlotFrameNode::DrawPicture(TextDrawState& state, const DrawRect& box)
{
    RecomputeWithEngine();
    // The stored picture in the picture display modes, else (or without
    // one) the frame's placeholder.
    FrameNode::DrawPicture(state, box);
}

bool PlotFrameNode::RecomputeWithEngine()
{
    // Only a plot that must be computed again (its settings changed, or
    // another engine made it) and the Maple engine that draws plots here.
    EngineManager& manager = EngineManager::Instance();
    EngineWrapper* wrapper = manager.CurrentWrapper();
    EngineBase* engine = wrapper ? wrapper->Engine() : nullptr;
    const int kind = manager.EngineKind();
    if (!valid_ || !plot_ || !Link() || !engine || (kind != plotengine::kFirst && kind != plotengine::kThird) ||
        (kind == plotengine::kThird && !CanRedrawMupadPlots(*engine)) || !plot_->CheckEngineChanged(kind))
        return false;
    TextString path;
    if (!Link()->GetFilePath(path) || path.GetLength() == 0) return false;
    // The new picture has the old one's size in pixels, at the snapshot
    // resolution.
    constexpr int kDpi = 150;
    const QImage old(QString::fromUtf8(path.c_str()));
    const std::string width = std::to_string(old.width() / double(kDpi)) + "in";
    const std::string height = std::to_string(old.height() / double(kDpi)) + "in";
    const bool redrawn =
        !old.isNull() && (kind == plotengine::kThird ? RedrawMupadPlot(*engine, *plot_, width, height, kDpi, path.str(), 0)
                                                     : RedrawEnginePlot(*engine, *plot_, width, height, kDpi, path.str(), 0));
    // Tried once: a plot the engine cannot make keeps its picture and is
    // not tried again at every paint.
    plot_->mustRecompute = false;
    plot_->engineChanged = false;
    plot_->lastEngine = kind;
    if (redrawn) Link()->SetFileFromPath(path, 0, nullptr);
    return redrawn;
}

bool PlotFrameNode::OpenInViewer(DocumentCommandTarget* context)
{
    EngineManager& manager = EngineManager::Instance();
    EngineWrapper* wrapper = manager.CurrentWrapper();
    EngineBase* engine = wrapper ? wrapper->Engine() : nullptr;
    TextString picture;
    if (!valid_ || !plot_ || !engine || manager.EngineKind() != plotengine::kThird || !Link() ||
        !Link()->GetFilePath(picture) || picture.GetLength() == 0)
        return false;
    return OpenMupadPlotInViewer(*engine, *plot_, picture.str(), context);
}

std::uint16_t PlotFrameNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position,
                                            std::uint16_t style, DocumentContext* context, TextDrawState* tagState,
                                            bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags)
{
    IdPair pair;
    if (request.Code() == 45 && where && !request.GetPair(0, pair) && plot_ && !plot_->viewerFile.empty() &&
        EngineManager::Instance().EngineKind() == plotengine::kThird) {
        // Opened or not (a missing viewer is told), the request is taken:
        // the document stays as it is.
        OpenInViewer(request.Context());
        return 1;
    }
    return FrameNode::ApplyRequestAt(request, where, position, style, context, tagState, modified, a, outPosition,
                                     flags);
}

std::uint32_t PlotFrameNode::ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end,
                                                 std::uint16_t style, TextDrawState* tagState,
                                                 DocumentContext* context, bool* modified, AttrChain** outPosition,
                                                 std::uint32_t* flags)
{
    if (request.Code() == 45)
        return ApplyRequestAt(request, 3, start, style, context, tagState, modified, 0, outPosition, flags) & 0xFFFF;
    return FrameNode::ApplyRequestToRange(request, start, end, style, tagState, context, modified, outPosition, flags);
}

namespace {
std::unique_ptr<Element> MakePlotFrame(NodeSeed& seed)
{
    // A new plot comes from the computation engine's insert, which is not
    // here: a request makes no plot frame.
    if (seed.request) return nullptr;
    return std::make_unique<PlotFrameNode>(seed.style);
}
}  // namespace

void RegisterPlotFrameNodeMaker() { SetNodeMaker(NodeClass::PlotFrame, &MakePlotFrame); }
