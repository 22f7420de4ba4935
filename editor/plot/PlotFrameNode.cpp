#include "PlotFrameNode.h"

#include <strings.h>

#include <utility>
#include <vector>
#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <string>

#include "ByteBuffer.h"
#include "DateStamp.h"  // MulDivRound
#include "DocumentGraphics.h"
#include "DocumentPlotHandler.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "EnginePlotFrame.h"
#include "EngineWrapper.h"
#include "FrameProperties.h"
#include "MaplePlotCommand.h"
#include "RequestCodes.h"
#include "TagPropertyIds.h"
#include "TextDrawState.h"
#include "TexDimension.h"
#include "RequestRouting.h"
#include "NodeFactory.h"
#include "NumberText.h"
#include "ObjectText.h"
#include "PropList.h"

#include "EditorServices.h"

// Qt last: its keyword macros must not reach our headers.
#include <QCoreApplication>
#include <QImage>

namespace {
constexpr unsigned kAnsiCodePage = 1252;
constexpr std::int32_t kPlotTypeKey = 50;
// How often each document's tags changed while the program runs.
std::vector<std::pair<const TagProperties*, std::uint32_t>> gTagChanges;
std::uint32_t TagChangesOf(const TagProperties* tags)
{
    for (const auto& [changed, count] : gTagChanges)
        if (changed == tags) return count;
    return 0;
}
}  // namespace

void PlotFrameNode::TagsChanged(const TagProperties* tags)
{
    for (auto& [changed, count] : gTagChanges)
        if (changed == tags) {
            ++count;
            return;
        }
    gTagChanges.emplace_back(tags, 1);
}

PlotFrameNode::PlotFrameNode(std::uint16_t style) : FrameNode(kKindGeoSpace, style) { RegisterEnginePlotDrivers(); }

PlotFrameNode::PlotFrameNode(const PlotFrameNode& other, DocumentContext* context)
    : FrameNode(other, context), plot_(other.plot_ ? std::make_unique<PlotObject>(*other.plot_) : nullptr), valid_(other.valid_),
      tagChangesSeen_(other.tagChangesSeen_), unheldFileKeys_(other.unheldFileKeys_)
{
    if (plot_) plot_->ForgetEngine();
}

PlotFrameNode::~PlotFrameNode() = default;

std::unique_ptr<Element> PlotFrameNode::Clone(DocumentContext* context) const { return std::make_unique<PlotFrameNode>(*this, context); }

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
    auto consumer = [](void* self, const PropListValue& value) { return static_cast<PlotFrameNode*>(self)->ApplyPlotProperty(value); };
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
    const bool fileKey = value.id == kValidFile || value.id == kValidFile2 || (value.id >= kFileName && value.id <= kTempFileProperties) ||
                         (value.id >= kFileAlias && value.id <= kTempAlias2);
    if (fileKey) {
        ByteBuffer entry;
        WritePropListEntry(entry, value);
        unheldFileKeys_.append(reinterpret_cast<const char*>(entry.GetData()), entry.GetLength());
    }
    switch (value.id) {
    case 0:
    case kType:
    case kLanguage: return false;
    case kWidth:
    case kHeight:
    case kDepth: {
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
    case kOriginalWidth:
    case kOriginalHeight: return true;
    case kValidFile:
    case kValidFile2:
        if (std::strpbrk(text, "FP")) flags_ |= kFileValid;
        else if (std::strchr(text, 'T')) flags_ |= kTempValid;
        return true;
    case kFitToFrame:
    case kCropLeft:
    case kCropTop:
    case kCropRight:
    case kCropBottom:
    case 109:
    case 110:
    case 111:
    case 112: return true;
    default: break;
    }
    if (value.id >= kDisplay && value.id <= kTempAlias2 && value.id != 102) return ApplyProperty(value);
    return plot_->ApplyProperty(value);
}

void PlotFrameNode::AdoptPlotFile(DocumentContext* context)
{
    // The engine's plot file (a path, or a key of another document) is
    // kept from now on by the store of this document's graphics.
    DocumentPlotHandler* handler = EngineManager::Instance().MapperFor(plotengine::kThird);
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
        DocumentPlotHandler* handler = key.empty() ? nullptr : EngineManager::Instance().MapperFor(plotengine::kThird);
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

namespace {
// "name-2.ext", "name-3.ext" ... beside the path: the first that is not there.
std::string UnusedSiblingPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    std::string stem = path.substr(0, dot);
    const std::string extension = path.substr(dot);
    // A name made here before is counted on, not extended.
    const std::size_t dash = stem.rfind('-');
    if (dash != std::string::npos && dash + 1 < stem.size() && stem.find_first_not_of("0123456789", dash + 1) == std::string::npos &&
        (slash == std::string::npos || dash > slash))
        stem.resize(dash);
    for (int n = 2;; ++n) {
        const std::string candidate = stem + "-" + std::to_string(n) + extension;
        if (!std::filesystem::exists(candidate)) return candidate;
    }
}
// The name the frame writes for its picture file: a picture drawn again
// keeps its form (a name beside the document stays so), with the new
// file's own name at its end.
TextString NameAsWritten(const FrameGraphicLink& link, const TextString& path)
{
    ByteBuffer keys;
    link.WriteFileKeys(keys);
    const std::string text(reinterpret_cast<const char*>(keys.GetData() ? keys.GetData() : ""), keys.GetLength());
    const std::size_t at = text.find("filename '");
    const std::size_t end = at == std::string::npos ? at : text.find('\'', at + 10);
    if (end == std::string::npos) return path;
    const std::string written = text.substr(at + 10, end - at - 10);
    if (written.empty() || written.front() == '/') return path;
    const std::string full = path.str();
    const std::size_t slash = written.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : written.substr(0, slash + 1);
    return TextString((folder + full.substr(full.rfind('/') + 1)).c_str());
}
}  // namespace

bool PlotFrameNode::GetTagPlotFont(TextDrawState& state, PlotFont& out)
{
    TagProperties* tags = state.Tags();
    if (!tags) return false;
    const int context = state.Context();
    // A value the tags in force do not give is the document's.
    const auto readInt = [&](int id, std::int32_t& value) {
        return tags->GetIntForContext(context, id, value, nullptr, 0) ||
               tags->GetIntForContext(context, id, value, nullptr, TagProperties::kReadDefault);
    };
    std::int32_t size = 0, slant = 0, weight = 0, colour = 0;
    if (!readInt(TagProp::kSize, size) || size <= 0) return false;
    readInt(TagProp::kSlant, slant);
    readInt(TagProp::kWeight, weight);
    readInt(TagProp::kTextColour, colour);
    TextString face;
    if (!tags->GetTextForContext(context, TagProp::kFace, face, nullptr, 0))
        tags->GetTextForContext(context, TagProp::kFace, face, nullptr, TagProperties::kReadDefault);
    PlotFont font;
    font.size = size;
    font.style = (slant > 0 ? PlotFont::kItalic : 0u) | (weight >= 600 ? PlotFont::kBold : 0u);
    // The tag keeps its colour as the display does (blue in the high
    // byte); the plot as red, green, blue.
    const auto c = static_cast<std::uint32_t>(colour);
    font.colour = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    font.face = face.c_str();
    font.useDefault = true;
    out = font;
    return true;
}

bool PlotFrameNode::ApplyTagPlotFont(TextDrawState& state)
{
    PlotFont font;
    if (!plot_ || !valid_ || !GetTagPlotFont(state, font) || !plot_->ApplyDefaultFont(font)) return false;
    // The frame keeps its size: only the picture is made again.
    plot_->SetMustRecompute(true);
    return true;
}

void PlotFrameNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                                void* extra)
{
    FrameNode::PlaceOnLine(key, drawState, style, extent, line, extra);
    if (!drawState || !drawState->Tags()) return;
    const std::uint32_t changes = TagChangesOf(drawState->Tags());
    if (!tagFontCheck_ && tagChangesSeen_ >= changes) return;
    tagFontCheck_ = false;
    tagChangesSeen_ = changes;
    // Without a program to send the notice, the plot is drawn again as any
    // plot that must be computed again.
    if (!ApplyTagPlotFont(*drawState) || !Services().redrawTagFontPlots || !QCoreApplication::instance()) return;
    // Drawn again once this layout (perhaps a paint's) is over, by a
    // notice to the open documents; one is asked for however many plots
    // changed.
    tagFontRedraw_ = true;
    static bool asked = false;
    if (asked) return;
    asked = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            asked = false;
            if (Services().redrawTagFontPlots) Services().redrawTagFontPlots();
        },
        Qt::QueuedConnection);
}

void PlotFrameNode::DrawPicture(TextDrawState& state, const DrawRect& box)
{
    // A plot waiting for its tag's font is drawn again after the paint.
    if (!tagFontRedraw_) RecomputeWithEngine();
    // The stored picture in the picture display modes, else (or without
    // one) the frame's placeholder.
    FrameNode::DrawPicture(state, box);
}

bool PlotFrameNode::RecomputeWithEngine(bool newFile)
{
    // Only a plot that must be computed again (its settings changed, or
    // another engine made it), by a running engine that draws plots here.
    EngineManager& manager = EngineManager::Instance();
    const int kind = manager.EngineKind();
    if (!valid_ || !plot_ || !Link() || !manager.CanRedrawPlots()) return false;
    // A snapshot the disk no longer has, or one older than the plot's last
    // change, is made again too; once for an engine that cannot make it.
    std::int64_t taken = 0;
    if (!plot_->CheckEngineChanged(kind) &&
        (plot_->failedEngine == kind || (Link()->GetPictureFileTime(taken) && taken >= plot_->recomputeTime)))
        return false;
    TextString path;
    if (!Link()->GetFilePath(path) || path.GetLength() == 0) return false;
    // The new picture has the old one's size in pixels, at the plot's
    // snapshot resolution (the picture was made at it: at another one the
    // engine draws the plot larger or smaller than its frame and its texts
    // come out scaled); without the old one, the frame's size.
    const int kDpi = plot_->snapshotResolution > 0 ? plot_->snapshotResolution : 150;
    const QImage old(QString::fromUtf8(path.c_str()));
    const double inchesWide = old.isNull() ? DimenFromScaled(kUnitIn, width_.Value()) / 65536.0 : old.width() / double(kDpi);
    const double inchesHigh = old.isNull() ? DimenFromScaled(kUnitIn, height_.Value()) / 65536.0 : old.height() / double(kDpi);
    const std::string width = std::to_string(inchesWide) + "in";
    const std::string height = std::to_string(inchesHigh) + "in";
    // A new file keeps the old picture for the frame an undo brings back.
    const TextString target = newFile ? TextString(UnusedSiblingPath(path.str()).c_str()) : path;
    const bool redrawn = inchesWide > 0 && inchesHigh > 0 &&
                         manager.RedrawPlot(*plot_, PlotPictureTarget{width, height, kDpi, target.str(), 0});
    // Tried once: a plot the engine cannot make keeps its picture and is
    // not tried again at every paint.
    plot_->mustRecompute = false;
    plot_->engineChanged = false;
    if (redrawn) {
        plot_->lastEngine = kind;
        Link()->SetFileFromPath(NameAsWritten(*Link(), target), 0, nullptr);
    } else {
        plot_->failedEngine = kind;
    }
    return redrawn;
}

bool PlotFrameNode::OpenInViewer(DocumentCommandTarget* context)
{
    TextString picture;
    if (!valid_ || !plot_ || !Link() || !Link()->GetFilePath(picture) || picture.GetLength() == 0) return false;
    return EngineManager::Instance().OpenPlotInViewer(*plot_, picture.str(), context);
}

std::uint16_t PlotFrameNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                            DocumentContext* context, TextDrawState* tagState, bool* modified, int a,
                                            AttrChain** outPosition, std::uint32_t* flags)
{
    IdPair pair;
    const bool hasPair = request.GetPair(0, pair);
    if (request.Code() == req::ReqNodeAction121 && where && plot_ && !plot_->viewerFile.empty() &&
        EngineManager::Instance().EngineKind() == plotengine::kThird) {
        // The object acted on (Select Whole Object, a click on it in a
        // document that may not change): a plot of the second engine opens
        // in its viewer. Opened or not (a missing viewer is told), the
        // request is taken: the document stays as it is. Asked only
        // whether something would open, the frame says so without starting
        // the viewer.
        if (RequestProbe::IsProbing()) RouteRequest(request, true);
        else OpenInViewer(request.Context());
        return 1;
    }
    // Properties (and the object acted on when no viewer shows it): the
    // plot's own sheet, whichever engine made the plot.
    const bool properties = request.Code() == req::ReqProperties || request.Code() == req::ReqNodeAction121;
    if (properties && where && plot_ && valid_ && (!hasPair || pair == IdPair(13, 1))) {
        // The plot's own sheet: the frame's block marked as a plot frame,
        // with a copy of the plot for the pages to edit.
        std::unique_ptr<EngineRequest> pages = MakePagesRequest(context, tagState);
        void* made = nullptr;
        if (pages->GetPointer(1, made) && made) static_cast<FrameProperties*>(made)->frameClass = kPlotFrameClass;
        // The copy's texts that follow the default show the font of the
        // frame's tag, as the plot is drawn again when the sheet is taken.
        auto copy = std::make_unique<PlotObject>(*plot_);
        PlotFont tagFont;
        if (tagState && GetTagPlotFont(*tagState, tagFont)) copy->ApplyDefaultFont(tagFont);
        pages->SetOwnedPointer(2, std::move(copy));
        // The size exactly, in twips and the page's unit: the block's
        // device units round it.
        PutExactSize(*pages);
        RouteRequest(*pages, true);
        return 1;
    }
    if (request.Code() == req::ReqModifyObject && where && hasPair && pair == IdPair(16, 1))
        return ApplyPlotSheet(request, tagState, modified);
    if (request.Code() == req::ReqPaste && where == 2) return PasteAsPlotItem(request, context, modified);
    return FrameNode::ApplyRequestAt(request, where, position, style, context, tagState, modified, a, outPosition, flags);
}

std::uint32_t PlotFrameNode::ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                                 TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                                 std::uint32_t* flags)
{
    if (request.Code() == req::ReqProperties || (request.Code() == req::ReqNodeAction121 && plot_))
        return ApplyRequestAt(request, 3, start, style, context, tagState, modified, 0, outPosition, flags) & 0xFFFF;
    return FrameNode::ApplyRequestToRange(request, start, end, style, tagState, context, modified, outPosition, flags);
}

std::uint32_t PlotFrameNode::OnDocumentNotification(std::int32_t code, std::uint32_t* change, DocumentContext* context)
{
    if (code == kNoticeTagFont && plot_ && valid_) {
        // Laid out again with the new tags, the plot reads its tag's font.
        tagFontCheck_ = true;
        SetRecordValueTree(0, 0, true);
    }
    if (code == kNoticeTagFontRedraw && tagFontRedraw_) {
        tagFontRedraw_ = false;
        if (RecomputeWithEngine()) SetRecordValueTree(0, 0, true);
        // Changed even when no engine draws it now: the plot's texts took
        // the font, which the document saves.
        if (change) *change |= 1;
    }
    if (code == kNoticeRecompute && plot_ && valid_) {
        plot_->SetMustRecompute(true);
        if (RecomputeWithEngine()) {
            SetRecordValueTree(0, 0, true);
            if (change) *change |= 1;
        }
    }
    return FrameNode::OnDocumentNotification(code, change, context);
}

TrackRect PlotAreaIn(const PlotObject& plot, const TrackRect& rect, int engineKind)
{
    if (engineKind == 0) return rect;
    std::int32_t margins[4] = {};
    plot.GetDefaultRect(margins, engineKind);
    const std::int32_t width = rect.right - rect.left, height = rect.top - rect.bottom;
    return TrackRect{rect.left + MulDivRound(width, margins[0], 65536), rect.top - MulDivRound(height, margins[1], 65536),
                     rect.right - MulDivRound(width, margins[2], 65536), rect.bottom + MulDivRound(height, margins[3], 65536)};
}

void AppendPlotTrackParams(TrackParam& chain, const PlotObject& plot, const TrackRect& area, int engineKind)
{
    if (engineKind == 0) return;
    auto limit = std::make_unique<TrackParam>(kTrackContentLimit, area, 0x8000, 0, 0);
    chain.Append(limit);
    // The picture moves sideways only when the plot has an x range, up
    // and down only when it has a y view.
    if (plot.plotType != 5) {
        NumberValue xRange;
        const bool horizontal = plot.GetRange(0, 0, xRange, false);
        const bool vertical = (plot.rangeViewFlags & 0x200) != 0;
        const TrackRect locks{horizontal ? INT_MIN : area.left, vertical ? INT_MAX : area.bottom, horizontal ? INT_MAX : area.left,
                              vertical ? INT_MIN : area.bottom};
        chain.SetRect(kTrackContentLimit, locks);
    }
    if (!plot.IsPlane()) {
        auto angles = std::make_unique<TrackParam>(kTrackViewAngles, TrackRect{}, 0x8000, 0, 0);
        angles->theta = plot.GetTheta() * 65536;
        angles->phi = plot.GetPhi() * 65536;
        chain.Append(angles);
    }
}

bool PlotFrameNode::OffersRotation() const { return plot_ && !plot_->IsPlane() && EngineManager::Instance().EngineKind() != 0; }

bool PlotFrameNode::PictureRectIn(const TrackRect& box, TrackRect& out) const
{
    if (!plot_) return FrameNode::PictureRectIn(box, out);
    TrackRect picture = box;
    FrameNode::PictureRectIn(box, picture);
    out = PlotAreaIn(*plot_, picture, EngineManager::Instance().EngineKind());
    return true;
}

bool PlotFrameNode::SetPictureRect(const TrackRect& box, const TrackRect& picture)
{
    TrackRect area, whole = box;
    if (!plot_ || !PictureRectIn(box, area)) return FrameNode::SetPictureRect(box, picture);
    FrameNode::PictureRectIn(box, whole);
    // The mover moves the plot area; the picture around it moves as far.
    const std::int32_t dx = picture.left - area.left, dy = picture.bottom - area.bottom;
    return FrameNode::SetPictureRect(box, TrackRect{whole.left + dx, whole.top + dy, whole.right + dx, whole.bottom + dy});
}

void PlotFrameNode::BuildTrackParams(TrackParam& chain, const TrackRect& box) const
{
    FrameNode::BuildTrackParams(chain, box);
    if (!plot_) return;
    TrackRect area;
    if (TrackParam* content = chain.Find(kTrackContentRect)) {
        content->options = Options();
        area = content->rect;
    } else {
        return;
    }
    AppendPlotTrackParams(chain, *plot_, area, EngineManager::Instance().EngineKind());
}

bool PlotFrameNode::ApplyViewAngles(std::int32_t theta, std::int32_t phi)
{
    if (!plot_) return false;
    const auto degrees = [](std::int32_t fixed) { return static_cast<int>(std::lround(fixed / 65536.0)); };
    if (degrees(theta) == plot_->GetTheta() && degrees(phi) == plot_->GetPhi()) return false;
    plot_->SetTheta(degrees(theta));
    plot_->SetPhi(degrees(phi));
    // Drawn turned at the next paint, by the engine that runs.
    plot_->SetMustRecompute(true);
    SetRecordValueTree(0, 0, true);
    return true;
}

bool PlotFrameNode::ApplyZoom(const TrackRect& box, const TrackRect& shown)
{
    TrackRect area;
    if (!plot_ || !PictureRectIn(box, area)) return false;
    const std::int32_t width = area.right - area.left, height = area.top - area.bottom;
    if (width <= 0 || height <= 0) return false;
    bool changed = false;
    // The view of an axis (its data range when it has no view yet) moved
    // at each end by the part of the area the rectangle's edge moved.
    const auto zoom = [&](int view, std::int32_t lowMove, std::int32_t highMove, std::int32_t length) {
        if (lowMove == 0 && highMove == 0) return;
        const bool log = plot_->IsLogAxisSlot(view);
        NumberValue range;
        if (!plot_->GetRange(view, 0, range, log) && !plot_->GetRange(view - 4, 0, range, log)) return;
        range.ComputeSpan();
        range.Shift(MulDivRound(lowMove, 65536, length), MulDivRound(highMove, 65536, length), 16);
        if (!plot_->SetRange(view, 0, range, log)) return;
        plot_->rangeViewFlags |= 0x100u << (view - 4);
        changed = true;
    };
    zoom(4, shown.left - area.left, shown.right - area.right, width);
    zoom(5, shown.bottom - area.bottom, shown.top - area.top, height);
    if (!changed) return false;
    plot_->SetMustRecompute(true);
    SetRecordValueTree(0, 0, true);
    return true;
}

bool PlotFrameNode::PointText(const TrackRect& box, std::int32_t x, std::int32_t y, std::string& out) const
{
    out.clear();
    if (!plot_ || !valid_ || !plot_->IsPlane() || plot_->lastEngine == plotengine::kNone || !Link() || !Link()->HoldsObject()) return false;
    TrackRect picture = box;
    FrameNode::PictureRectIn(box, picture);
    const double width = picture.right - picture.left, height = picture.top - picture.bottom;
    if (width <= 0 || height <= 0) return false;
    // The running engine reads points of the pictures it drew; a picture
    // another engine drew (kept as a snapshot) is read with that engine's
    // margins.
    EngineManager& manager = EngineManager::Instance();
    const int answer = manager.EngineKind() == plot_->lastEngine
                           ? manager.QueryPlotView(*plot_, x - picture.left, y - picture.bottom, width, height, out, false)
                           : PlotPointText(*plot_, plot_->lastEngine, x - picture.left, y - picture.bottom, width, height, out, false);
    return answer == 0 && !out.empty();
}

bool PlotFrameNode::ReportPoint(DeviceKey key, std::int32_t x, std::int32_t y, bool record, DocumentCommandTarget* context) const
{
    const KeyedRecord* place = FindRecord(key);
    std::string text;
    if (!place || !PointText(TrackRect{0, place->extent.height, place->extent.width, -place->extent.depth}, x, y, text)) return false;
    EngineRequest point(req::ReqPlotPoint, context);
    point.SetInteger(0, record ? 1 : 0);
    point.SetTextString(1, TextString(text.c_str()));
    return RouteRequest(point, true);
}

std::uint16_t PlotFrameNode::PasteAsPlotItem(EngineRequest& request, DocumentContext* context, bool* modified)
{
    void* pointer = nullptr;
    if (!plot_ || !valid_ || !request.GetPointer(0, pointer) || !pointer) return 0;
    const auto* pasted = static_cast<const ByteBuffer*>(pointer);
    std::string text(reinterpret_cast<const char*>(pasted->GetData()), pasted->GetLength());
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    const std::size_t first = text.find_first_not_of(" \t\r\n"), last = text.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) return 0;
    text = text.substr(first, last - first + 1);
    // Only one formula becomes an item: text, or several formulas, are
    // pasted in the plot's place as anywhere else.
    if (text.size() < 3 || text.front() != '$' || text.back() != '$' || text.find('$', 1) != text.size() - 1) return 0;
    const std::string expression = text.substr(1, text.size() - 2);
    if (expression.find_first_not_of(' ') == std::string::npos) return 0;
    auto plot = std::make_unique<PlotObject>(*plot_);
    plot->AddItemFromText(expression, context, nullptr);
    plot->SetMustRecompute(true);
    plot_ = std::move(plot);
    // Drawn now with its new item, into a new file: the old picture stays
    // for the plot an undo brings back.
    RecomputeWithEngine(true);
    SetRecordValueTree(0, 0, true);
    if (modified) *modified = true;
    return 1;
}

std::uint16_t PlotFrameNode::ApplyPlotSheet(EngineRequest& request, TextDrawState* tagState, bool* modified)
{
    void* pointer = nullptr;
    if (!request.GetPointer(1, pointer) || !pointer) return 0;
    auto& block = *static_cast<FrameProperties*>(pointer);
    // A cancelled sheet changes nothing.
    if ((block.changes & FrameProperties::kAccepted) != FrameProperties::kAccepted) return 1;
    bool changed = false;
    void* edited = nullptr;
    if ((block.changes & FrameProperties::kPictureChanged) && request.GetPointer(2, edited) && edited && plot_) {
        auto plot = std::make_unique<PlotObject>(*static_cast<PlotObject*>(edited));
        // The engine draws the picture again from the new settings, its
        // texts that follow the default in the font of the frame's tag.
        plot->SetMustRecompute(true);
        std::unique_ptr<PlotObject> previous = std::move(plot_);
        plot_ = std::move(plot);
        if (tagState) ApplyTagPlotFont(*tagState);
        // Drawn now, not from a paint: the engine's answer may run the
        // event loop.
        const int kind = EngineManager::Instance().EngineKind();
        const bool drawnBefore = kind != plotengine::kNone && previous && previous->lastEngine == kind;
        if (!RecomputeWithEngine(true) && drawnBefore && plot_->failedEngine == kind) {
            // The engine that drew the plot cannot draw it so changed (an
            // expression in a variable the plot has not, say; it has told
            // why): the plot stays as it was, its settings and its picture
            // together. A plot another engine made keeps the change.
            plot_ = std::move(previous);
        } else {
            changed = true;
        }
    }
    std::int32_t width = 0, height = 0, unit = 0, depth = 0;
    const bool sized = (block.changes & FrameProperties::kFrameChanged) && request.GetInteger(3, width) && request.GetInteger(4, height) &&
                       request.GetInteger(5, unit) && width > 0 && height > 0;
    if (sized) {
        // The size as the page gave it (twips, in its unit): kept in that
        // unit exactly, not through the screen's device units.
        request.GetInteger(6, depth);
        SetSizeFromTwips(width, height, unit, depth);
        changed = true;
    }
    if (block.changes & FrameProperties::kFrameChanged) {
        // How the frame is shown: only those bits of the page's flags (the
        // others may have changed with the picture drawn above).
        constexpr std::uint32_t kShown = kDisplayMask | kUseDefaultDisplay;
        const std::uint32_t shown = static_cast<std::uint32_t>(block.displayFlags) & kShown;
        if ((flags_ & kShown) != shown) {
            flags_ = (flags_ & ~kShown) | shown;
            changed = true;
        }
        block.displayFlags = static_cast<std::int32_t>(flags_);
    }
    if (block.changes & (FrameProperties::kFrameChanged | FrameProperties::kCaptionsChanged)) {
        // The key, the name, the captions and the placement; the size only
        // when it was not given exactly above.
        bool applied = false;
        ApplyProperties(block, sized ? nullptr : tagState, applied);
        changed = changed || applied;
    }
    if (changed) {
        SetRecordValueTree(0, 0, true);
        if (modified) *modified = true;
    }
    return 1;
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

void RegisterPlotFrameNodeMaker()
{
    SetNodeMaker(NodeClass::PlotFrame, &MakePlotFrame);
    RegisterEnginePlotDrivers();
}
