// FrameProperties: the property block of a frame, the one record that
// carries every setting of a graphic or plot frame (placement, size, unit,
// crop, captions, label, name, picture file, contents) between the frame
// node and the property pages that edit it. The frame fills it, the pages
// change it and mark what they changed, and the frame takes it back.
#pragma once

#include <cstdint>
#include <memory>

#include "ByteBuffer.h"
#include "TextString.h"

class DocumentContext;
class FrameCaption;
class ListNode;

class FrameProperties {
public:
    // changes
    static constexpr std::uint16_t kCancelled = 0x1;
    static constexpr std::uint16_t kAccepted = 0x3;
    static constexpr std::uint16_t kFrameChanged = 0x4;
    static constexpr std::uint16_t kPictureChanged = 0x8;
    static constexpr std::uint16_t kCaptionsChanged = 0x20;
    static constexpr std::uint16_t kContentsChanged = 0x40;
    static constexpr std::uint16_t kFileChanged = 0x80;
    static constexpr std::uint16_t kChangeMask = 0x7FFC;
    static constexpr std::int32_t kLimitMax = 31680;  // twips: 22 inches
    static constexpr std::int32_t kLimitMin = 20;  // twips: 1 point

    // frameClass: 1 a frame with a picture, 2 a plot frame, 3 a table-like
    // frame without a picture, 4 any other frame without one.
    FrameProperties(void* owner, std::uint16_t frameClass, DocumentContext* context);
    ~FrameProperties();
    FrameProperties(const FrameProperties&) = delete;
    FrameProperties& operator=(const FrameProperties&) = delete;

    // The caption above (above true) or below.
    FrameCaption* CaptionAt(bool above) const;
    // A copy of that caption's long or short list for the block's context;
    // null without the caption.
    std::unique_ptr<ListNode> CaptionCall(bool above, bool shortList) const;
    // With a source: the caption is made when missing and the list set to
    // a copy of it. Without: the list is cleared, and a caption left empty
    // is dropped.
    void SetCaption(const ListNode* source, bool above, bool shortList);

    // False when the same text is there; an empty text takes defaultText.
    bool SetPlacementText(const char* text, const char* defaultText = "ftbpF");
    const char* PlacementText() const { return placementText_.empty() ? nullptr : placementText_.c_str(); }
    bool IsFloating() const { return placementText_.find('f') != std::string::npos; }
    bool SetLabelIfDifferent(const TextString* text);
    bool SetNameIfDifferent(const TextString* text);
    void SetFileName(const TextString* text);
    TextString GetFileName() const;
    void SetMaxSize(std::int32_t right, std::int32_t top)
    {
        maxWidth = right;
        maxHeight = top;
    }
    void SetMinSize(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    std::int32_t MinWidth() const { return minWidth < kLimitMin ? kLimitMin : minWidth; }
    std::int32_t MinHeight() const { return minHeight < kLimitMin ? kLimitMin : minHeight; }
    std::int32_t MaxWidth() const { return maxWidth > kLimitMax ? kLimitMax : maxWidth; }
    std::int32_t MaxHeight() const { return maxHeight > kLimitMax ? kLimitMax : maxHeight; }
    // left, top, right, bottom (16.16 fractions); true when any differs.
    bool SetCrop(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Keep the picture's full size: the visible fraction follows.
    bool SetPictureWidth(std::int32_t width);
    bool SetPictureHeight(std::int32_t height);
    // The lengths into twips for the pages and back (resolution 16).
    void ScalePointsToTwips();
    void ScaleTwipsToPoints();

    std::uint16_t frameClass;
    std::int32_t width = 0, height = 0, depth = 0;
    std::int32_t pictureWidth = 0, pictureHeight = 0;
    std::int32_t naturalWidth = 0, naturalHeight = 0;
    std::int32_t displayFlags = 0;
    std::uint16_t unit = 0;
    std::uint8_t mayFloat = 0;
    std::int32_t cropLeft = 0, cropTop = 0x10000, cropRight = 0x10000, cropBottom = 0;
    std::int32_t maxWidth = kLimitMax, maxHeight = kLimitMax, minWidth = 0, minHeight = 0;
    TextString captions;  // the captions group as the frame writes it
    std::unique_ptr<FrameCaption> captionBelow;  // copies of the frame's captions
    std::unique_ptr<FrameCaption> captionAbove;
    TextString label;
    TextString name;
    std::unique_ptr<ByteBuffer> extraData;
    std::unique_ptr<TextString> fileBase;
    std::unique_ptr<TextString> fileExtension;
    std::int32_t fileFlags = 0;
    DocumentContext* context;
    std::uint8_t converted = 0;
    std::uint16_t changes = 0;
    // 2 when the pages replace the picture, 0 when they edit it.
    std::uint16_t mode = 0;
    void* owner;

private:
    std::string placementText_;
};
