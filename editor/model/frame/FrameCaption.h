// A frame's caption: a long list and an optional short one (the form shown
// in a list of figures, and in the frame when the long one does not fit a
// floating frame), read from the caption text "[short]{long}".
#pragma once

#include <cstdint>
#include <memory>

#include "Element.h"
#include "TextString.h"

class ByteBuffer;
class ListNode;
class TextDrawState;

class FrameCaption {
public:
    FrameCaption();
    FrameCaption(const FrameCaption& other, DocumentContext* context);
    ~FrameCaption();
    FrameCaption& operator=(const FrameCaption&) = delete;

    // Reads one caption from text at pos ("[short]" groups, then a "{long}"
    // group which ends the caption); without a "{" group the whole rest is
    // the long list. pos moves behind what was taken.
    void Read(const char* text, int length, int& pos, DocumentContext* context);
    // "[short]" when floating and a short list is there, then "{long}" (the
    // short list when the long one is empty).
    void Write(ByteBuffer& out, bool floating) const;
    // No long list or an empty one (and, with includeShort, the same for
    // the short list).
    bool IsEmpty(bool includeShort) const;
    ListNode* List(bool shortList) const { return shortList ? short_.get() : long_.get(); }
    // Replaces a list with a copy of node (null clears it).
    void SetList(bool shortList, const ListNode* node, DocumentContext* context);
    std::unique_ptr<ListNode> CloneList(bool shortList, DocumentContext* context) const;

    // Measures the caption for a width: the long list, or the short one
    // when the long one is wider and the frame floats. The extent shown.
    Extent Measure(DeviceKey key, TextDrawState* state, std::int32_t width, bool floating);
    bool ShowsShort() const { return showShort_; }
    // The list shown: the one measured last.
    ListNode* Shown() const;
    // Draws the list measured last with its left end on the baseline at pen.
    void Draw(TextDrawState* state, DrawPoint pen) const;

private:
    std::unique_ptr<ListNode> long_;
    std::unique_ptr<ListNode> short_;
    bool showShort_ = false;
};

// The captions group of a frame: "\Qct" caption above, then (optionally
// "\Qcb") caption below. Captions that read empty are not kept.
void ParseCaptions(const TextString& text, DocumentContext* context, std::unique_ptr<FrameCaption>& above,
                   std::unique_ptr<FrameCaption>& below);
