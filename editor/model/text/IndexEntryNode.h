// IndexEntryNode: the inline object of a LaTeX index command: up to three
// levels of entry text, each with an optional printed form, an optional
// cross-reference ("see") and an optional page format, written in the
// makeindex syntax with the double quotation mark as its quote character.
// A TexButtonNode with object code 63147 (kind 4).
#pragma once

#include <cstdint>
#include <memory>

#include "KeptSourceForm.h"
#include "text/TexButtonNode.h"

class IndexEntryNode : public TexButtonNode {
public:
    // The levels' lists: key (sorting form) and display (printed form).
    enum List { kKey1, kDisplay1, kKey2, kDisplay2, kKey3, kDisplay3, kSee, kListCount };

    IndexEntryNode(std::int32_t code, std::uint16_t argument);
    IndexEntryNode(DocumentContext* context, std::uint16_t argument, EngineRequest& request);
    IndexEntryNode(const IndexEntryNode& other);
    ~IndexEntryNode() override;

    Element* ListAt(List which) const { return lists_[which].get(); }
    std::int32_t PageFormat() const { return pageFormat_; }
    void SetEntryFromRequest(DocumentContext* context, EngineRequest& request);

    // makeindex quoting of a list's text form, and its reverse.
    static TextString Quote(const TextString& text);
    static TextString Unquote(const TextString& text);

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    void SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

private:
    Element* EntryList() const { return lists_[kDisplay1] ? lists_[kDisplay1].get() : lists_[kKey1].get(); }
    // The braced entry as the editor writes it.
    void WriteEntry(ByteBuffer& buffer) const;

    std::unique_ptr<Element> lists_[kListCount];
    std::int32_t pageFormat_ = 0;
    // A page format of the entry's own (|seealso{..}, |(, |emph), kept as
    // written after its bar.
    TextString otherFormat_;
    // The entry as written in the document's file, beside the editor's
    // writing of it as read: an entry the editor reads otherwise than the
    // index program does (another quote or actual character of the
    // document's index style) is written back as it stood while unchanged.
    std::shared_ptr<const KeptSourceForm> kept_;
};
