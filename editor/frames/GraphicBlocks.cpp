// Graphic property blocks in frame text: file names of the frames that
// come into the document become aliases of graphics objects, and aliases
// become file names again when text leaves it. One scan of a block records
// the entries that may be rewritten with their spans; the block is then
// written back with only those spans replaced.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DocumentGraphics.h"
#include "ExportGraphicsSettings.h"
#include "FrameGraphicLink.h"
#include "FrameTextScanner.h"
#include "GraphicsService.h"
#include "PropList.h"
#include "TexUnits.h"

namespace {

using namespace propkey;

// A prefix test: "graphics" passes for GRAPHIC, while "graph" fails at its terminator. Setting bit
// 0x20 folds ASCII capitals to small letters.
bool BeginsNoCase(const char* text, const char* word)
{
    for (; *word; ++text, ++word)
        if (!*text || (*text | 0x20) != (*word | 0x20)) return false;
    return true;
}

TextString ForwardSlashes(const TextString& text)
{
    TextString out = text;
    for (int i = 0; i < out.GetLength(); ++i)
        if (out[i] == '\\') out.SetAt(i, '/');
    return out;
}

// A TeX dimension in hundredths of a millimetre (0 when unreadable).
std::int32_t Hundredths(const TextString* text)
{
    // A missing value, unreadable text and a unit that isn't absolute all give 0. For 72.27
    // points, one inch, the result is 2540.
    texunits::Length length;
    if (!text || !texunits::ReadLength(text->c_str(), length) || !texunits::IsAbsolute(length.unit)) return 0;
    // A point is 2540 / 72.27 hundredths of a millimetre.
    return static_cast<std::int32_t>(std::lround(length.value * texunits::Points(length.unit) * (2540.0 / 72.27)));
}

}  // namespace

// The state of one scan of one block.
struct GraphicBlockScan {
    static constexpr int kMaxEntries = 16;
    // A half-open span of the block text. end stays -1 until the next item arrives or the parse
    // finishes. deleted drops the span from the output; otherwise changed puts value in its place.
    struct Entry {
        int start = 0;
        int end = -1;
        PropListValue value;
        bool deleted = false;
        bool changed = false;
    };

    DocumentGraphics* table = nullptr;
    bool valid = true;
    std::vector<Entry> entries;
    bool tempIsValid = false;
    std::uint32_t fileProps = 0;
    std::uint32_t tempProps = 0;
    // Off only for a plot without a true snapshot key. The type switches it off and the key on
    // again, so the result depends on the type coming before the key.
    bool snapshots = true;
    bool isPlot = false;
    // The defaults are the whole picture: 0 to 1 across, and from 1 at the top down to 0 at the
    // bottom.
    double crop[4] = {0, 1, 1, 0};  // left, top, right, bottom
    std::int32_t width = 0, height = 0, originalWidth = 0, originalHeight = 0;
    PropListParser* parser = nullptr;
    // Points into the caller's block, which must stay alive and unchanged until Write has copied
    // from it.
    const char* text = nullptr;
    int length = 0;

    // Indexes by role; -1 when absent.
    int fileName = -1, tempName = -1, fileAlias = -1, tempAlias = -1, fileProperties = -1, tempProperties = -1;

    void Record(const PropListValue& value)
    {
        if (static_cast<int>(entries.size()) >= kMaxEntries) return;
        int start = parser->ItemOffset();
        // The first entry's item starts at the list's brace, which stays.
        if (start < length && text[start] == '{') ++start;
        Entry entry;
        entry.start = start;
        entry.value = PropListValue(value, true);
        entries.push_back(std::move(entry));
    }

    static bool Consume(void* self, const PropListValue& value)
    {
        auto* scan = static_cast<GraphicBlockScan*>(self);
        if (!scan->valid) return false;
        const int at = scan->parser->ItemOffset();
        // The next item closes the open entry whether or not it is recorded itself, so a span also
        // covers whatever stands between the two.
        if (!scan->entries.empty() && scan->entries.back().end < 0) scan->entries.back().end = at;
        const char* text = value.Text() ? value.Text() : "";
        switch (value.id) {
        case kType:
            if (BeginsNoCase(text, "GRAPHIC")) break;
            if (BeginsNoCase(text, "MAPLEPLOT")) {
                scan->snapshots = false;
                scan->isPlot = true;
                break;
            }
            scan->valid = false;
            return false;
        case kLanguage:
            if (!BeginsNoCase(text, "Lumenwrite")) {
                scan->valid = false;
                return false;
            }
            break;
        case kPlotSnapshots:
        case kPlotSnapshots2:
            if (value.Boolean()) scan->snapshots = true;
            break;
        case kWidth: scan->width = Hundredths(value.Dimension()); break;
        case kHeight: scan->height = Hundredths(value.Dimension()); break;
        case kOriginalWidth: scan->originalWidth = Hundredths(value.Dimension()); break;
        case kOriginalHeight: scan->originalHeight = Hundredths(value.Dimension()); break;
        case kCropLeft: scan->crop[0] = std::strtod(text, nullptr); break;
        case kCropTop: scan->crop[1] = std::strtod(text, nullptr); break;
        case kCropRight: scan->crop[2] = std::strtod(text, nullptr); break;
        case kCropBottom: scan->crop[3] = std::strtod(text, nullptr); break;
        case kValidFile:
        case kValidFile2:
            if (std::strchr(text, 'T')) scan->tempIsValid = true;
            break;
        case kFileProperties:
            scan->fileProps = FrameGraphicLink::ParsePropertyLetters(text);
            scan->Record(value);
            break;
        case kTempFileProperties:
            scan->tempProps = FrameGraphicLink::ParsePropertyLetters(text);
            scan->Record(value);
            break;
        case kFileName:
        case kTempFileName:
        case kFileAlias:
        case kFileAlias2:
        case kTempAlias:
        case kTempAlias2: scan->Record(value); break;
        default: break;
        }
        return true;
    }

    void Scan(const char* block, int size, unsigned codePage)
    {
        text = block;
        length = size;
        PropListParser p(block, size, 0, 0, this, &Consume, codePage);
        parser = &p;
        p.Parse();
        if (!entries.empty() && entries.back().end < 0) entries.back().end = p.TokenOffset();
        parser = nullptr;
        // An end before its start would turn into a huge unsigned length in Write; such a span
        // becomes empty.
        for (Entry& e : entries)
            if (e.end < e.start) e.end = e.start;
    }

    // Fills the role indexes; with names and aliases both, one goes.
    void MapKeySlots(bool namesWin)
    {
        for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
            switch (entries[static_cast<std::size_t>(i)].value.id) {
            case kFileName: fileName = i; break;
            case kTempFileName: tempName = i; break;
            case kFileAlias:
            case kFileAlias2: fileAlias = i; break;
            case kTempAlias:
            case kTempAlias2: tempAlias = i; break;
            case kFileProperties: fileProperties = i; break;
            case kTempFileProperties: tempProperties = i; break;
            default: break;
            }
        }
        auto drop = [this](int& name, int& alias, bool names) {
            if (name < 0 || alias < 0) return;
            // A reference to the role index itself: setting it to -1 makes the entry count as
            // absent in later checks, while Write leaves its span out.
            int& gone = names ? alias : name;
            entries[static_cast<std::size_t>(gone)].deleted = true;
            gone = -1;
        };
        drop(fileName, fileAlias, namesWin);
        drop(tempName, tempAlias, namesWin);
    }

    // Replaces key and type along with the text, so a file name entry can become an alias entry in
    // the same place, and the other way round. The exchange in the text happens in Write.
    void Rewrite(int index, std::int32_t id, std::uint16_t type, const TextString& value)
    {
        Entry& e = entries[static_cast<std::size_t>(index)];
        PropListValue fresh(id, type, static_cast<std::uint16_t>(value.GetLength() + 1), 0, 0, true);
        fresh.SetText(value.c_str());
        e.value = fresh;
        e.changed = true;
    }

    // Copies the text between the spans unchanged. For a block of 100 bytes with a changed entry
    // at 10 to 30 and a deleted one at 50 to 60, the output is bytes 0 to 10, the new entry, 30 to
    // 50 and 60 to 100.
    void Write(ByteBuffer& out) const
    {
        int at = 0;
        for (const Entry& e : entries) {
            if (e.start < at) continue;
            out.Append(text + at, static_cast<std::uint32_t>(e.start - at));
            if (!e.deleted) {
                if (e.changed) WritePropListEntry(out, e.value);
                else out.Append(text + e.start, static_cast<std::uint32_t>(e.end - e.start));
            }
            at = e.end;
        }
        out.Append(text + at, static_cast<std::uint32_t>(length - at));
    }

    TextString TextOf(int index) const
    {
        if (index < 0) return TextString();
        const char* t = entries[static_cast<std::size_t>(index)].value.Text();
        return TextString(t ? t : "");
    }
};

// Turns the names of a block into aliases, or gives a block with aliases those of a clone when the
// object isn't used again. False makes the frame keep its text, which covers both failure and
// aliases that can stay as they are.
bool DocumentGraphics::AliasBlock(const char* block, int length, ByteBuffer& out, unsigned codePage)
{
    const std::uint32_t mark = out.GetLength();
    GraphicBlockScan scan;
    scan.table = this;
    scan.Scan(block, length, codePage);
    if (!scan.valid) return false;
    scan.MapKeySlots(true);
    bool rewritten = false;
    const int target = TargetOf(context_, 0);
    if (scan.fileName >= 0 || scan.tempName >= 0) {
        const int handle = CreateObjectFromNamesForDrawing(scan.TextOf(scan.tempName), scan.tempProps, scan.TextOf(scan.fileName),
                                                           scan.fileProps, context_, nullptr, context_ == 0x20001);
        GraphicObject* object = handle != 0xFFFF ? Object(handle) : nullptr;
        if (!object) return false;
        TextString fileAlias, tempAlias;
        std::uint32_t fw = 0, tw = 0;
        object->GetAliases(fileAlias, fw, tempAlias, tw, target);
        if (scan.fileName >= 0 && !fileAlias.IsEmpty()) scan.Rewrite(scan.fileName, kFileAlias2, T_STRING, fileAlias);
        if (scan.tempName >= 0 && !tempAlias.IsEmpty()) scan.Rewrite(scan.tempName, kTempAlias2, T_STRING, tempAlias);
        // context_ holds the source context in its high 16 bits and the target in the low 16:
        // 0x20001 is source 2, target 1. With source 2 the picture goes into slot 2 as well.
        if ((context_ >> 16) == 2) object->CopySlot(target, 2);
        rewritten = true;
    } else if (scan.fileAlias < 0 && scan.tempAlias < 0) {
        rewritten = !scan.snapshots;
    } else {
        // The temp alias comes first only when the block marks its temp file valid; the next line
        // falls back to it regardless of the mark.
        GraphicObject* object = FindByAlias(scan.TextOf(scan.tempIsValid && scan.tempAlias >= 0 ? scan.tempAlias : scan.fileAlias));
        if (!object && scan.tempAlias >= 0) object = FindByAlias(scan.TextOf(scan.tempAlias));
        if (!object) return false;
        int source = static_cast<int>(context_ >> 16);
        // The range test must come first, as the source may be no slot number at all. If the slot
        // has no picture, the lowest-numbered slot that has one is used.
        if (source >= GraphicObject::kContexts || !object->HasPicture(source)) {
            source = -1;
            for (int c = 0; c < GraphicObject::kContexts && source < 0; ++c)
                if (object->HasPicture(c)) source = c;
        }
        if (source < 0) return false;
        // In these three contexts the object itself is used again. Otherwise, or when it belongs
        // to another element than the current one, the block gets a clone with its own aliases.
        bool copy = context_ != 0x20001 && context_ != 0x10000 && context_ != 0x60001;
        const ElementRef* current = currentElement_.get();
        if (object->Element() && current && object->Element()->Compare(*current) != ElementRef::kSame) copy = true;
        if (copy) {
            const int clone = CreateObject(object->Handle(),
                                           (static_cast<std::uint32_t>(source) << 16) | static_cast<std::uint32_t>(target), current,
                                           nullptr, nullptr, false);
            GraphicObject* made = clone ? Object(clone) : nullptr;
            if (!made) return false;
            if (scan.fileAlias >= 0) scan.Rewrite(scan.fileAlias, kFileAlias2, T_STRING, made->FileAlias());
            if (scan.tempAlias >= 0) scan.Rewrite(scan.tempAlias, kTempAlias2, T_STRING, made->TempAlias());
            rewritten = true;
        } else {
            // The aliases still name the same object, so only the picture is put into the target
            // slot; rewritten stays false and the text is left alone.
            object->CopySlot(source, target);
        }
    }
    if (!rewritten) {
        out.SetLength(mark);
        return false;
    }
    scan.Write(out);
    return true;
}

// The way back from AliasBlock: finds the object by its alias, puts its file names into the
// entries and, when an export is set, passes the graphic to it. False leaves the block's text as
// it was.
bool DocumentGraphics::ResolveBlock(const char* block, int length, ByteBuffer& out, unsigned codePage)
{
    const std::uint32_t mark = out.GetLength();
    GraphicBlockScan scan;
    scan.table = this;
    scan.Scan(block, length, codePage);
    if (!scan.valid) return false;
    scan.MapKeySlots(false);
    const bool names = scan.fileName >= 0 || scan.tempName >= 0;
    if (scan.fileAlias < 0 && scan.tempAlias < 0) {
        if (!names && scan.snapshots) return false;
        scan.Write(out);
        return true;
    }
    GraphicObject* object = nullptr;
    if (scan.tempIsValid && scan.tempAlias >= 0) object = FindByAlias(scan.TextOf(scan.tempAlias));
    if (!object && scan.fileAlias >= 0) object = FindByAlias(scan.TextOf(scan.fileAlias));
    if (!object && scan.tempAlias >= 0) object = FindByAlias(scan.TextOf(scan.tempAlias));
    if (!object) return false;
    const int target = static_cast<int>(context_ & 0xFFFF);
    int source = static_cast<int>(context_ >> 16);
    if (source >= GraphicObject::kContexts || !object->HasPicture(source)) {
        source = -1;
        // Looks only at slots 0 to 3, while AliasBlock goes through all contexts.
        for (int c = 0; c <= 3 && source < 0; ++c)
            if (object->HasPicture(c)) source = c;
    }
    if (source < 0) return false;
    FileSpec file, temp;
    std::uint32_t fileWord = 0, tempWord = 0;
    object->GetFileNames(*this, file, fileWord, temp, tempWord, source, target != 4);
    bool any = false;
    const GraphicSlot* slot = object->Slot(source);
    // A remembered name is preferred to the path and gets forward slashes: pics\a.wmf goes out as
    // pics/a.wmf.
    auto name = [&](const FileSpec& path, const std::unique_ptr<FileSpec>& remembered) {
        return remembered ? ForwardSlashes(remembered->GetText()) : PortableName(path);
    };
    if (scan.fileAlias >= 0 && !file.IsEmpty()) {
        scan.Rewrite(scan.fileAlias, kFileName, T_LITERAL, name(file, slot->fileName));
        any = true;
    }
    if (scan.tempAlias >= 0 && !temp.IsEmpty()) {
        scan.Rewrite(scan.tempAlias, kTempFileName, T_LITERAL, name(temp, slot->tempName));
        any = true;
    }
    if (!any) {
        out.SetLength(mark);
        return false;
    }
    // With the document's export: the files the export needs.
    if (export1_ && export1_->kind != 0) {
        const FileSpec& exportFile = scan.tempAlias >= 0 && !temp.IsEmpty() ? temp : file;
        export1_->SetFrameSize(scan.width, true);
        export1_->SetFrameSize(scan.height, false);
        if (export2_) {
            export2_->SetFrameSize(scan.width, true);
            export2_->SetFrameSize(scan.height, false);
        }
        // Without original sizes the frame's own size stands in for them, each dimension by
        // itself.
        ExportFrameGraphics(*export1_, export2_, *object, exportFile, scan.isPlot, scan.crop, scan.width, scan.height,
                            scan.originalWidth ? scan.originalWidth : scan.width, scan.originalHeight ? scan.originalHeight : scan.height);
    }
    // Target 4 only adds a use of the picture and 0xFFFF isn't a slot; neither gets a slot copy.
    // With context_ 0x10002 and a picture in slot 1, CopySlot(1, 2) runs.
    if (target == 4) {
        service_->AddUse(slot->picture, 4);
    } else if (target != 0xFFFF && target < GraphicObject::kContexts && target != source) {
        object->CopySlot(source, target);
    }
    scan.Write(out);
    return true;
}

// Exchanges aliases by the map from old to new without looking up or changing a graphics object.
// An alias that isn't in the map stays.
bool DocumentGraphics::RemapBlock(const char* block, int length, ByteBuffer& out, const AliasMap& aliases, unsigned codePage)
{
    GraphicBlockScan scan;
    scan.table = this;
    scan.Scan(block, length, codePage);
    if (!scan.valid) return false;
    scan.MapKeySlots(false);
    bool rewritten = false;
    const bool hasAliases = scan.fileAlias >= 0 || scan.tempAlias >= 0;
    if (hasAliases) {
        auto mapped = [&aliases](const TextString& alias, TextString& to) {
            const auto it = aliases.find(alias.str());
            if (it == aliases.end()) return false;
            to = TextString(it->second.c_str());
            return true;
        };
        TextString to;
        if (scan.tempIsValid && scan.tempAlias >= 0 && mapped(scan.TextOf(scan.tempAlias), to)) {
            scan.Rewrite(scan.tempAlias, kTempAlias2, T_STRING, to);
            rewritten = true;
        } else if (scan.fileAlias >= 0 && mapped(scan.TextOf(scan.fileAlias), to)) {
            scan.Rewrite(scan.fileAlias, kFileAlias2, T_STRING, to);
            rewritten = true;
        }
    } else {
        rewritten = scan.fileName >= 0 || scan.tempName >= 0 || !scan.snapshots;
    }
    // The block may be written even when the result is false. WalkFrameText then ignores it, since
    // it goes by the return value and gives each block a fresh buffer.
    if (hasAliases || rewritten) scan.Write(out);
    return rewritten;
}

// The result tells that a graphic frame was found, not that an alias changed. With olderForms
// false the older frames are passed over as they stand.
bool DocumentGraphics::RewriteFrameAliases(ByteBuffer& text, const AliasMap& aliases, unsigned codePage)
{
    return WalkFrameText(
        text, codePage, [&](const char* block, int length, ByteBuffer& out) { return RemapBlock(block, length, out, aliases, codePage); },
        false);
}

// Gives a copied element its own graphics: makes new objects for those of the element, notes old
// and new aliases in a map, and then rewrites the text by that map. The pictures aren't
// duplicated; the new objects take added uses of them.
bool DocumentGraphics::CopyElementGraphics(const ElementRef& element, const ElementRef* holder, ByteBuffer& text, bool copyWorking,
                                           unsigned codePage)
{
    const std::uint32_t saved = context_;
    const int target = (context_ & 0xFFFF) == 6 ? 6 : 1;
    AliasMap aliases;
    std::vector<GraphicObject*> objects;
    // Stops at the first object of another element, so it relies on an element's objects standing
    // next to each other in the list.
    for (GraphicObject* object = FindFirstByElement(element, true); object; object = object->Next()) {
        if (!object->Element() || object->Element()->Compare(element) != ElementRef::kSame) break;
        // Gathered first, since the loop below creates and may remove objects while the list would
        // still be walked.
        objects.push_back(object);
    }
    for (GraphicObject* object : objects) {
        const int handle = CreateObject(0, (1u << 16) | static_cast<std::uint32_t>(target), nullptr, nullptr, nullptr, true);
        GraphicObject* made = handle ? Object(handle) : nullptr;
        if (!made) continue;
        if (copyWorking && object->HasPicture(0)) {
            const GraphicSlot* slot = object->Slot(0);
            made->AdoptPicture(0, service_ ? service_->AddUse(slot->picture, 0) : 0);
        }
        if (object->HasPicture(1)) {
            const GraphicSlot* slot = object->Slot(1);
            made->AdoptPicture(target, service_ ? service_->AddUse(slot->picture, target) : 0);
        }
        if (target == 6 && object->HasPicture(5)) {
            bool empty = false;
            object->ReleaseSlot(5, &empty);
            if (object->AllSlotsEmpty()) RemoveObject(object->Handle());
        }
        if (!object->FileAlias().IsEmpty()) aliases[object->FileAlias().str()] = made->FileAlias().str();
        if (!object->TempAlias().IsEmpty()) aliases[object->TempAlias().str()] = made->TempAlias().str();
    }
    bool listened = false;
    const GraphicsTableState state = State();
    // The call stands before the || so that a listener is still told after an earlier one has
    // returned true.
    for (const Registration& r : listeners_) listened = r.listener->OnElementCopied(state, element, holder, copyWorking) || listened;
    bool rewritten = false;
    if (!aliases.empty() || listened) rewritten = RewriteFrameAliases(text, aliases, codePage);
    context_ = saved;
    SetCurrentElement(nullptr);
    return rewritten;
}

// Builds new text from the untouched stretches and what the handler writes. True means that a
// graphic frame was found, even if the handler changed none.
bool DocumentGraphics::WalkFrameText(ByteBuffer& text, unsigned codePage, const BlockHandler& handler, bool olderForms)
{
    if (text.IsEmpty() || !text.GetData()) return false;
    // The scanner and the copying use pointers into this copy, so text itself can be replaced at
    // the end.
    const std::string in(text.GetData(), text.GetLength());
    const char* begin = in.data();
    const char* end = begin + in.size();
    FrameTextScanner scanner(begin, end, codePage);
    ByteBuffer out;
    // Input before this point is already dealt with in out. It moves only when something is
    // replaced, so a refused block goes out with the next stretch copied.
    const char* copied = begin;
    bool found = false;
    while (scanner.FindCommand(FrameTextScanner::kFrameWords)) {
        const int kind = scanner.FindGraphicCommand();
        if (kind == 0) continue;
        found = true;
        if (kind == 1) {
            const char* blockStart = scanner.position;
            ByteBuffer block;
            if (!scanner.ReadBlock(block)) break;
            ByteBuffer rewritten;
            if (handler(block.GetData(), static_cast<int>(block.GetLength()), rewritten)) {
                out.Append(copied, static_cast<std::uint32_t>(blockStart - copied));
                out.AppendBuffer(rewritten);
                copied = scanner.position;
            }
            continue;
        }
        if (!olderForms) continue;
        // The older forms: \FILENAME{path} becomes \ALIAS{alias}.
        const char* name = nullptr;
        const char* command = nullptr;
        int length = 0;
        if (!scanner.FindFileName(name, length, command)) continue;
        const TextString written(name, length);
        FileSpec file(written);
        const int target = TargetOf(context_, 0);
        const bool changedPath = !LocateFile(file, nullptr);
        const int handle = CreateObjectHere(currentElement_.get(), nullptr, nullptr, context_ == 0x20001);
        GraphicObject* object = handle ? Object(handle) : nullptr;
        if (!object) continue;
        if (GraphicSlot* slot = object->SetSlotFiles(target, file, 14, FileSpec(), 0, (context_ >> 16) == 4)) {
            // Taken from the text as written, not from file, which has been through LocateFile.
            const FileSpec remembered(written);
            slot->SetRememberedName(1, &remembered);
        }
        if (changedPath) object->SetFileMarks(object->FileMarks() | GraphicObject::kFileMark);
        // copied is left on the closing brace of the old argument, which then closes \ALIAS{ too.
        // A name that runs to the end of the text has no such brace and is left alone.
        if (!object->FileAlias().IsEmpty() && name + length < end) {
            out.Append(copied, static_cast<std::uint32_t>(command - copied));
            out.AppendText("\\ALIAS{");
            out.AppendText(object->FileAlias().c_str());
            copied = name + length;
        }
    }
    if (!found) return false;
    out.Append(copied, static_cast<std::uint32_t>(end - copied));
    text = out;
    return true;
}

// Picks the direction for the whole text: resolve true turns aliases into names, false turns names
// into aliases.
bool DocumentGraphics::ScanFrameText(ByteBuffer& text, bool resolve, unsigned codePage)
{
    return WalkFrameText(
        text, codePage,
        [&](const char* block, int length, ByteBuffer& out) {
            return resolve ? ResolveBlock(block, length, out, codePage) : AliasBlock(block, length, out, codePage);
        },
        true);
}
