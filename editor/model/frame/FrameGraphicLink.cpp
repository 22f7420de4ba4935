/*
 * Passes a frame's picture requests on to the document's graphics table, adding the link's handle
 * and use context to them. Because a link can outlive its table, the table registers itself in a
 * process-wide set while it exists, and the link looks its pointer up there before using it again.
 * Handle 0 means no picture, and requests then fall back to zero, false or a default size. Saving
 * and reverting switch context_ between 0 and 5, which changes the slot that later calls address.
 */
#include "FrameGraphicLink.h"

#include <cstring>
#include <set>

#include "ByteBuffer.h"

namespace {

// A local static is built on first use, so a table constructed during static initialization
// already finds the set ready.
std::set<const FrameGraphicsTable*>& LiveTables()
{
    static std::set<const FrameGraphicsTable*> tables;
    return tables;
}
}  // namespace

FrameGraphicsTable::FrameGraphicsTable() { LiveTables().insert(this); }
// The base destructor runs last, so the table still counts as live while a derived destructor is
// working.
FrameGraphicsTable::~FrameGraphicsTable() { LiveTables().erase(this); }
// Only the address is compared and the table is not dereferenced, so a pointer to a destroyed
// table can be passed in.
bool FrameGraphicsTable::IsLive(const FrameGraphicsTable* table) { return table && LiveTables().count(table) != 0; }

FrameGraphicsTable* FrameGraphicsOf(DocumentContext* context)
{
    return Services().frameGraphics ? Services().frameGraphics(context) : nullptr;
}

FrameGraphicLink::FrameGraphicLink(FrameGraphicsTable* table) : table_(table)
{
    // The table is read here without the IsLive test, so the caller must pass a live table or
    // null. Only the low half counts: 0xFFFF0005 gives context 5, while other low halves leave 0.
    if (table_ && (table_->ContextWord() & 0xFFFF) == 5) context_ = 5;
}

FrameGraphicLink::FrameGraphicLink(const FrameGraphicLink& source, DocumentContext* context) : table_(source.table_), state_(source.state_)
{
    // When the source's table is gone the copy keeps handle 0 and so holds no picture.
    if (!Table()) return;
    const std::uint32_t word = table_->ContextWord();
    context_ = (word & 0xFFFF) == 5 ? 5 : 0;
    if (source.HoldsObject()) {
        // Each half of the word is reduced to 5 or 0: 0x00050005 stays as it is, and 0xFFFF0000
        // becomes 0.
        const std::uint32_t high = (word >> 16) == 5 ? 5u : 0u;
        const int handle = table_->CloneSlotToNewObject(source.handle_, (high << 16) | context_, context);
        // The failure value 0xFFFF is stored as 0, so the methods that test only for a nonzero
        // handle work too.
        handle_ = handle == 0xFFFF ? 0 : handle;
    }
}

// Destroying the link does not give its slot up; an owner that wants that calls Release or
// ReleaseAndForget first.
FrameGraphicLink::~FrameGraphicLink() = default;

void FrameGraphicLink::Release()
{
    // handle_ is kept, so a second call would ask the table to release the same slot again;
    // ReleaseAndForget prevents that.
    if (Table() && handle_) table_->ReleaseSlot(handle_, Word());
}

void FrameGraphicLink::ReleaseAndForget()
{
    Release();
    handle_ = 0;
}

void FrameGraphicLink::SetFileFromText(const TextString& text, bool alias, bool temporary, DocumentContext* context)
{
    if (!Table()) return;
    if (HoldsObject() && alias) return;
    // A held object keeps its handle and context, and only its file changes.
    if (HoldsObject()) {
        table_->SetFileByHandle(handle_, text, 0, temporary, Word());
        return;
    }
    const TextString none;
    int handle = 0;
    // Both calls take the temporary name first and the file name second; the one not meant is
    // passed empty.
    if (alias) handle = table_->AttachByAliases(temporary ? text : none, temporary ? none : text, Word(), context);
    else handle = table_->CreateObjectFromNamesForDrawing(temporary ? text : none, 0, temporary ? none : text, 0, Word(), context);
    // A failed alias lookup gives 0 and a failed creation 0xFFFF; both end as 0.
    handle_ = handle == 0xFFFF ? 0 : handle;
    // A paragraph read again after its document was saved names a picture
    // the save kept aside (context 5) and gave up in the working context:
    // the frame goes on using the kept one, as the frames that were open.
    if (alias && HoldsObject() && context_ == 0 && table_->GetPictureKind(handle_, Word()) == 0 &&
        table_->GetPictureKind(handle_, 0xFFFF0000u | 5u) != 0)
        context_ = 5;
}

bool FrameGraphicLink::SetFileFromPath(const TextString& path, std::uint32_t word, DocumentContext* context)
{
    if (!Table()) return false;
    // The old slot goes before the new object is made, so a failure leaves the link without a
    // picture and returns false.
    if (HoldsObject()) table_->ReleaseSlot(handle_, Word());
    const int handle = table_->CreateObjectFromNamesForDrawing(TextString(), 0, path, word, Word(), context);
    handle_ = handle == 0xFFFF ? 0 : handle;
    return handle_ != 0;
}

std::uint32_t FrameGraphicLink::ChangeFileProperties(std::uint32_t set, std::uint32_t clear, int which)
{
    if (!Table() || !HoldsObject()) return 0;
    return table_->ChangeFileProperties(handle_, set, clear, which, Word());
}

void FrameGraphicLink::AddFileProperty(std::uint32_t bits)
{
    if (Table() && HoldsObject()) table_->ChangeFileProperties(handle_, bits, 0, 1, Word());
}

std::uint32_t FrameGraphicLink::GetState() const
{
    const std::uint32_t kind = Table() && HoldsObject() ? table_->GetPictureKind(handle_, Word()) : 0;
    // Bits 0x8000 and 0x80 come from the link's own state_, the others from the table: a kind of
    // 0x180 with state_ 0 gives 0x100.
    return (kind & ~0x8080u) | (state_ & 0x8080u);
}

bool FrameGraphicLink::GetFilePath(TextString& out) const { return Table() && HoldsObject() && table_->GetFilePath(handle_, out, Word()); }

void FrameGraphicLink::GetPictureSize(std::int32_t& width, std::int32_t& height) const
{
    width = height = 0;
    if (Table() && HoldsObject()) table_->GetPictureSize(handle_, width, height, Word());
}

void FrameGraphicLink::GetPictureExtent(const PictureViewArea& area, std::uint32_t& flags, bool keepProportions, std::int32_t& width,
                                        std::int32_t& height) const
{
    if (!Table() || !HoldsObject()) {
        width = height = 100;
        flags &= ~0x300u;
        return;
    }
    // Flags are only ever cleared here, never set: 0x305 becomes 0x005. Width and height stay as
    // the table left them, so they may be zero or less.
    if (!table_->GetPictureExtent(handle_, area, keepProportions, width, height, Word()) || width <= 0 || height <= 0) flags &= ~0x300u;
}

bool FrameGraphicLink::DrawStretched(TextDrawState& state, const DrawRect& frame, const DrawRect& picture) const
{
    return Table() && HoldsObject() && table_->DrawStretched(handle_, state, frame, picture, Word());
}

bool FrameGraphicLink::CopyToClipboard(const double crop[4], std::int32_t width, std::int32_t height) const
{
    return Table() && HoldsObject() && table_->CopySlotToClipboard(handle_, crop, width, height, Word());
}

bool FrameGraphicLink::GetPictureFileTime(std::int64_t& time) const
{
    time = 0;
    return Table() && HoldsObject() && table_->GetPictureFileTime(handle_, time, Word());
}

TextString FrameGraphicLink::PropertyLetters(std::uint32_t word)
{
    TextString out;
    if (word & 0x1) out += "X";
    if (word & 0x2) out += "N";
    // One of P and T is always written, so even word 0 gives "T". Word 0x15 gives "XPU"; bit 0x20
    // has no letter and is dropped.
    out += (word & 0x4) ? "P" : "T";
    if (word & 0x8) out += "E";
    if (word & 0x10) out += "U";
    if (word & 0x40) out += "M";
    if (word & 0x80) out += "D";
    if (word & 0x100) out += "R";
    return out;
}

std::uint32_t FrameGraphicLink::ParsePropertyLetters(const char* text)
{
    std::uint32_t bits = 0;
    if (!text) return 0;
    // A T anywhere overrules P whatever the order, so "PT" and "TP" both give 0. Unknown letters
    // and lower case are skipped, and "XPU" gives 0x15 again.
    const bool temporary = std::strchr(text, 'T') != nullptr;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case 'X': bits |= 0x1; break;
        case 'N': bits |= 0x2; break;
        case 'P':
            if (!temporary) bits |= 0x4;
            break;
        case 'E': bits |= 0x8; break;
        case 'U': bits |= 0x10; break;
        case 'M': bits |= 0x40; break;
        case 'D': bits |= 0x80; break;
        case 'R': bits |= 0x100; break;
        default: break;
        }
    }
    return bits;
}

void FrameGraphicLink::KeepWorking()
{
    FrameGraphicsTable* table = Table();
    if (!table || handle_ == 0) return;
    if (table->ContextWord() == 6) {
        // Word() must still carry the old context here, so context_ is changed only after both
        // branches.
        table->ReleaseSlot(handle_, Word());
        handle_ = 0;
    } else {
        table->KeepWorking(handle_);
    }
    context_ = 5;
}

void FrameGraphicLink::RestoreKept()
{
    FrameGraphicsTable* table = Table();
    if (!table || handle_ == 0) return;
    table->RestoreKept(handle_);
    context_ = 0;
}

void FrameGraphicLink::MoveToDocument(DocumentContext* context)
{
    FrameGraphicsTable* table = Table();
    if (!table || handle_ == 0) return;
    // Source and target are the same context: 5 gives 0x50005. The link holds no object afterwards
    // if the table returns 0.
    handle_ = table->MoveToElement(handle_, context, (context_ << 16) | context_);
}

void FrameGraphicLink::WriteFileKeys(ByteBuffer& out) const
{
    if (!Table() || !HoldsObject()) return;
    TextString file, temp;
    std::uint32_t fileWord = 0, tempWord = 0;
    bool aliases = false;
    // A link in context 5 asks with source 5 and target 6; in context 0 the word is 0xFFFF, source
    // 0 and no target.
    const std::uint32_t word = context_ == 5 ? 0x50006u : ((context_ << 16) | 0xFFFFu);
    if (!table_->GetFileTexts(handle_, file, fileWord, temp, tempWord, word, aliases)) return;
    // Aliases are written in double quotes and file names in single quotes, each under its own
    // key, as in file_alias "a"; or filename 'a';
    auto entry = [&out, aliases](const char* aliasKey, const char* nameKey, const TextString& text) {
        out.AppendText(aliases ? aliasKey : nameKey);
        out.AppendText(aliases ? " \"" : " '");
        out.AppendText(text.c_str());
        out.AppendText(aliases ? "\";" : "';");
    };
    if (!file.IsEmpty()) {
        entry("file_alias", "filename", file);
        // A zero word is left out without loss, since its letters would be "T", which reads back
        // as 0.
        if (fileWord) {
            out.AppendText("file-properties \"");
            out.AppendText(PropertyLetters(fileWord).c_str());
            out.AppendText("\";");
        }
    }
    if (!temp.IsEmpty()) {
        entry("temp_alias", "tempfilename", temp);
        if (tempWord) {
            out.AppendText("tempfile-properties \"");
            out.AppendText(PropertyLetters(tempWord).c_str());
            out.AppendText("\";");
        }
    }
}
