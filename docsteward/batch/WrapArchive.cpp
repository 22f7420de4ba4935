/*
 * Reads and writes one text file that carries a document together with the files it uses: a framed
 * header lists the entries, and marker lines enclose the content of each one. Writing goes through
 * CreateWrapOutput, AddFile, WriteFilesIncluded, then WriteStartMarker, WriteEntryBlock and
 * CloseEntry per entry, and ends with CloseWrapArchive or DiscardWrapArchive. Reading goes through
 * OpenWrappedDocument, which tries two layouts in turn, then FindNextEntry, OpenEntry and
 * ReadEntryBlock. Both work on the single archive held in gOpen. The six-bit coder at the end
 * turns bytes into lines of text and back, keeping its state between blocks.
 */
#include "WrapArchive.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "MarkupTokenizer.h"
#include "Services.h"
#include "TextFile.h"

namespace {

// The index is the kind number and the word is what stands in the header, so order and spelling
// belong to the file format: after a change, entries of files already written would read as
// another kind. The last word also serves for numbers out of range.
const char* const kKindNames[] = {"Document", "DocAssoc", "ImportPict", "PastePict", "PlotPict", "Macro", "Style", "Other"};

constexpr int kStatusCurrentLayout = 1239;
constexpr int kStatusOlderLayout = 1240;
constexpr int kTitleLine = 1216;
constexpr int kVersionLine = 1217;
// Counts the leading "%" but not the closing one, so a padded header line has 71 characters before
// its line end.
constexpr int kLineWidth = 70;

// Null when no archive is open. It is replaced through MakeOpen, which keeps the stream host
// pointing at the same object.
std::unique_ptr<WrapArchive> gOpen;

bool Contains(const TextString& text, const char* part) { return std::strstr(text.c_str(), part) != nullptr; }

// An empty text counts as blank too, which is why FindNextEntry also asks for a length and a final
// line feed.
bool IsBlankLine(const TextString& line)
{
    for (int i = 0; i < line.GetLength(); ++i)
        if (line[i] != ' ' && line[i] != '\t' && line[i] != '\n' && line[i] != '\r') return false;
    return true;
}

// The resource texts of the title lines; the version line must hold the
// version a reader looks for, also when the resources give nothing.
TextString TitleText(int id, const char* fallback)
{
    TextString text = steward::LoadString(id);
    if (id == kVersionLine && !Contains(text, "Version 3.0")) text = fallback;
    return text;
}

// What the reading layouts share: the listing, the entry scan and the
// reading of entry content.
class ReadingArchive : public WrapArchive {
public:
    ~ReadingArchive() override { CloseEntry(); }

    // The listing walks the entries held in memory with cursor_; it is independent of the content
    // scan and does not move the reader.
    bool RewindList() override
    {
        cursor_ = 0;
        return true;
    }
    bool NextListedFile(FileSpec& name, int& kind, std::int32_t& size, lwp::SYSTEMTIME& date, TextString& note) override
    {
        if (cursor_ >= entries_.size()) return false;
        Give(entries_[cursor_++], name, kind, size, date, note);
        return true;
    }
    bool FindListedFile(const FileSpec& name, int& kind, std::int32_t& size, lwp::SYSTEMTIME& date, TextString& note) override
    {
        WrapEntry* entry = Find(name);
        if (!entry) return false;
        FileSpec ignored;
        Give(*entry, ignored, kind, size, date, note);
        return true;
    }

    // Goes on from where the reader stands to the next start marker, notes in the entry where its
    // content begins and makes that entry the current one. The content start and marker text that
    // ReadEntryBlock and OpenEntry depend on are set here, so an entry has to be reached by the
    // scan before its content is read.
    bool FindNextEntry(FileSpec& name) override
    {
        if (!reader_.IsOpen()) return false;
        // An entry read up to its end marker is not scanned a second time:
        // the scan goes on at that marker.
        if (scanned_ && scanned_->found && skipTo_ > reader_.Tell()) reader_.Seek(skipTo_, reader_.GetCount());
        scanned_ = nullptr;
        skipTo_ = 0;
        TextString line;
        for (;;) {
            // Only lines that begin with "%" can hold a marker: the others
            // (the content) are passed over unread.
            const char first = reader_.ReadChar();
            if (first == 0) return false;
            if (first != '%') {
                // When the character read was itself the line feed, the line is already finished;
                // skipping then would lose the line after it.
                if (first != '\n') reader_.SkipLine();
                continue;
            }
            reader_.UnreadChar(first);
            if (reader_.ReadLine(line) == 0) return false;
            // The writer puts more than four "%" before the word; the search matches the last four
            // of them, so the amount of fill does not matter.
            const char* start = std::strstr(line.c_str(), "%%%% Start ");
            if (!start) continue;
            start += std::strlen("%%%% Start ");
            const char* end = MarkerEnd(start);
            if (!end) continue;
            const TextString marker(start, static_cast<int>(end - start));
            std::int32_t position = 0, count = 0;
            reader_.GetPosition(position, count);
            TextString next;
            // WriteStartMarker writes an empty line behind the marker, which is not content. If
            // the next line is anything else, the reader goes back and the content starts right
            // behind the marker line.
            if (reader_.ReadLine(next) > 0 && IsBlankLine(next) && next.GetLength() > 0 && next[next.GetLength() - 1] == '\n') {
                reader_.GetPosition(position, count);
            } else {
                reader_.Seek(position, count);
            }
            FileSpec markerName;
            TextToName(marker, markerName);
            WrapEntry* entry = FindByMarkerName(markerName);
            // A marker whose name is not in the header's list ends the scan, and the caller sees
            // the same answer as at the end of the file.
            if (!entry) return false;
            entry->found = true;
            entry->contentStart = position;
            entry->marker = marker;
            current_ = entry;
            scanned_ = entry;
            currentName_ = EntryPath(*entry);
            name = currentName_;
            return true;
        }
    }

    // Prepares the reading of one entry. After FindNextEntry with the same name the current entry
    // is kept; another name is looked up in the list. The content gets a file object of its own,
    // so reading it does not move the reader that the scan uses.
    bool OpenEntry(const FileSpec& name) override
    {
        if (!current_ || name.Compare(currentName_) != 0) {
            current_ = Find(name);
            if (!current_) return false;
            currentName_ = name;
        }
        // Built from the marker text as it stood in the file, not from the entry's name, so that
        // both markers agree letter for letter, also in the layout where callers know the entry by
        // a longer path.
        endMarker_ = TextString::Concat(TextString::TextConcat("%%%% End ", current_->marker), TextString(" %%%%"));
        entryComplete_ = false;
        content_ = std::make_unique<TextFile>(path_, TextFile::kModeRead, 4096);
        if (!content_->IsOpen()) {
            content_.reset();
            return false;
        }
        return true;
    }

    // Reads a block at a position counted from the start of the entry's content and cuts it at the
    // end marker. A count of 0 means no entry is open, nothing was read, or the marker follows at
    // once; LastEntryComplete tells whether the marker was seen.
    void ReadEntryBlock(LineEndKind& kind, std::int32_t position, char* buffer, int length, int& count) override
    {
        count = 0;
        if (!content_ || !current_ || length <= 0) return;
        ReadCutBlock(*content_, kind, current_->contentStart + position, buffer, length, count);
        if (count == 0) return;
        const char* found = std::strstr(buffer, endMarker_.c_str());
        if (!found) return;
        entryComplete_ = true;
        // The line end to look for follows the kind of the file, since the cut has to remove
        // exactly one whole line end.
        const char* sequence = kind == 2 ? "\r" : kind == 3 || kind == 0 ? "\n" : kind == 4 ? "\r\r\n" : "\r\n";
        const int sequenceLength = static_cast<int>(std::strlen(sequence));
        int cut = 0;
        // Walks back from the marker to the last line end before it, passing the "%" fill that
        // precedes the marker on its line. CloseEntry put that line end there, so it is dropped
        // while the content's own stays: for "abc\n" the file holds "abc\n\n%%%", the line end
        // found is at 4, and the four characters "abc\n" remain. With no line end before the
        // marker nothing remains.
        for (int i = static_cast<int>(found - buffer) - sequenceLength; i >= 0; --i) {
            if (std::strncmp(buffer + i, sequence, static_cast<size_t>(sequenceLength)) == 0) {
                cut = i;
                break;
            }
        }
        // Clears the marker and what follows it, so that the buffer holds nothing of the next
        // entry behind the count.
        std::memset(buffer + cut, 0, static_cast<size_t>(length - cut));
        count = cut;
        // Remembered for the entry the scan found last, so FindNextEntry can jump there: content
        // start 1000, position 4096 and cut 200 give 5296.
        if (current_ == scanned_) skipTo_ = current_->contentStart + position + cut;
    }

    void CloseEntry() override { content_.reset(); }

    bool LastEntryComplete() const override { return entryComplete_; }

protected:
    // Where the marker's name ends behind "%%%% Start ".
    virtual const char* MarkerEnd(const char* start) const = 0;
    // The name an entry is known by to the callers.
    virtual const FileSpec& EntryPath(const WrapEntry& entry) const = 0;
    // Kept apart from Find because the name in a marker need not be the name that callers use.
    virtual WrapEntry* FindByMarkerName(const FileSpec& name) = 0;

    // With duplicate names the first one in the header's order is found.
    WrapEntry* Find(const FileSpec& name)
    {
        for (WrapEntry& entry : entries_)
            if (EntryPath(entry).Compare(name) == 0) return &entry;
        return nullptr;
    }

    void Give(const WrapEntry& entry, FileSpec& name, int& kind, std::int32_t& size, lwp::SYSTEMTIME& date, TextString& note) const
    {
        name = EntryPath(entry);
        kind = entry.kind;
        size = entry.size;
        date = entry.date;
        note = entry.note;
    }

    // Opens the reader and reads at most limit lines looking for the
    // layout's sign; the reader then stands behind that line.
    bool OpenAndRecognise(const FileSpec& path, int limit, const char* sign1, const char* sign2)
    {
        path_ = path;
        entries_.clear();
        cursor_ = 0;
        current_ = nullptr;
        scanned_ = nullptr;
        skipTo_ = 0;
        if (!reader_.Open(path)) return false;
        TextString line;
        // Giving up after limit lines keeps a file of another sort from being read to its end. On
        // success the reader stays open, since the scan for markers goes on from this place.
        for (int i = 0; i < limit; ++i) {
            if (reader_.ReadLine(line) == 0) break;
            if (Contains(line, sign1) || (sign2 && Contains(line, sign2))) return true;
        }
        reader_.Close();
        return false;
    }

    // The header's lines that begin with "%": each may be an entry line.
    template <typename ParseLine> void ParseEntryLines(MarkupTokenizer& tokenizer, ParseLine parseLine)
    {
        tokenizer.NextToken(5, "%");
        tokenizer.Commit();
        while (tokenizer.type == MarkupTokenizer::kTypeDelimiter && tokenizer.text.str() == "%") {
            // A fresh entry per line: parseLine may fill some fields before it refuses the line,
            // and these must not reach the next entry.
            WrapEntry entry;
            if (parseLine(tokenizer, entry)) {
                entries_.push_back(entry);
            } else {
                tokenizer.BackUp();
            }
            tokenizer.Commit();
            tokenizer.NextToken(4, "\n");
            tokenizer.NextToken(5, "%");
            tokenizer.Commit();
        }
    }

    FileSpec path_;
    BufferedLineReader reader_;
    std::vector<WrapEntry> entries_;
    std::size_t cursor_ = 0;
    // Points into entries_, as scanned_ does. The list must not grow while either is set, because
    // a growing vector moves its elements; OpenAndRecognise clears both before the list is filled.
    WrapEntry* current_ = nullptr;
    // When reading, the name of the current entry; when writing, the entry whose end marker is
    // still to be written, empty if there is none.
    FileSpec currentName_;
    TextString endMarker_;
    std::unique_ptr<TextFile> content_;
    bool entryComplete_ = false;
    // The entry the scan found last, and where its end marker line was
    // found (0: not read to its end).
    WrapEntry* scanned_ = nullptr;
    std::int32_t skipTo_ = 0;
};

// Takes one token and tells whether it is the wanted delimiter. The token is used up either way,
// so after a false answer the line cannot be tried again from here.
bool Expect(MarkupTokenizer& t, const char* delimiters, char want)
{
    t.NextToken(5, delimiters);
    return t.type == MarkupTokenizer::kTypeDelimiter && t.text[0] == want;
}

bool Word(MarkupTokenizer& t, const char* delimiters, TextString& word)
{
    t.NextToken(5, delimiters);
    if (t.type != MarkupTokenizer::kTypeWord) return false;
    word = t.text;
    return true;
}

// Reads the leading digits of the word: "12x" gives 12, and a word without digits gives 0 and
// still counts as a number.
bool Number(MarkupTokenizer& t, const char* delimiters, long& value)
{
    TextString word;
    if (!Word(t, delimiters, word)) return false;
    value = std::strtol(word.c_str(), nullptr, 10);
    return true;
}

// The layout with version and title lines, quoted names and dates. It is the one that can be
// written, and a null writer_ means that the archive is not being written.
class CurrentWrapArchive : public ReadingArchive {
public:
    ~CurrentWrapArchive() override
    {
        // Done here and not left to the base class: once its destructor runs, a call of CloseEntry
        // no longer reaches this class, and the end marker of an open entry would be missing.
        CloseEntry();
        if (writer_) writer_->Close();
    }

    bool OpenForWriting(const FileSpec& path) override
    {
        path_ = path;
        entries_.clear();
        writer_ = std::make_unique<BufferedTextWriter>();
        if (!writer_->Open(path)) {
            // The writing methods test writer_, so after a failed opening they do nothing.
            writer_.reset();
            return false;
        }
        return true;
    }

    // Notes the entry for the header and writes nothing, so all entries must be added before
    // WriteFilesIncluded.
    void AddFile(const FileSpec& name, int kind, std::int32_t size, const lwp::SYSTEMTIME& date, const TextString& note) override
    {
        WrapEntry entry;
        entry.name = name;
        entry.kind = kind;
        entry.size = size;
        entry.date = date;
        entry.note = note;
        entries_.push_back(entry);
    }

    // Writes the framed header: version and title, the lines of the header file if it can be
    // opened, then one line per entry. It has to come before the first start marker, because the
    // readers take the list from the top of the file.
    void WriteFilesIncluded() override
    {
        if (!writer_) return;
        auto line = [this](const TextString& text, bool centred, char fill) { writer_->WriteText(FrameHeaderLine(text, centred, fill)); };
        const TextString none;
        line(none, false, '%');
        line(none, false, ' ');
        // OpenForReading recognises the layout by the version in this line, so the line must stay
        // within the first 500.
        line(TitleText(kVersionLine, "docsteward wrapped document, Version 3.0"), true, ' ');
        line(TitleText(kTitleLine, "A document with the files it uses"), true, ' ');
        line(none, false, ' ');
        FileSpec headerFile;
        steward::HeaderFileSpec(headerFile);
        BufferedLineReader header;
        if (header.Open(headerFile)) {
            TextString text;
            while (header.ReadLine(text) > 0) {
                // The line end has to go before framing, or the closing "%" would land on a line
                // of its own.
                std::string s = text.str();
                while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
                line(TextString((" " + s).c_str()), false, ' ');
            }
        }
        line(none, false, ' ');
        line(none, false, '%');
        line(none, false, ' ');
        line(" Files included:", false, ' ');
        line(none, false, ' ');
        for (const WrapEntry& entry : entries_) {
            TextString name;
            NameToText(entry.name, name);
            char fields[200];
            // Gives a line such as "a/b.txt", Macro, 120, 3/7/2001, 9:05:02, "note". ParseLine
            // reads the fields back in this order, so the two must be changed together.
            std::snprintf(fields, sizeof fields, "%s, %d, %d/%d/%d, %d:%02d:%02d, ", WrapKindName(entry.kind), entry.size,
                          entry.date.wMonth, entry.date.wDay, entry.date.wYear, entry.date.wHour, entry.date.wMinute, entry.date.wSecond);
            std::string text = " \"" + name.str() + "\", " + fields + "\"" + entry.note.str() + "\"";
            line(TextString(text.c_str()), false, ' ');
        }
        line(none, false, ' ');
        line(none, false, '%');
    }

    // The reader and the tokenizer open the file separately: the tokenizer collects the entry
    // lines while the reader keeps its place for FindNextEntry. If the tokenizer fails, the
    // archive is open with an empty list.
    bool OpenForReading(const FileSpec& path) override
    {
        if (!OpenAndRecognise(path, 500, "Version 2.5", "Version 3.0")) return false;
        MarkupTokenizer tokenizer;
        if (tokenizer.Open(path) && tokenizer.SeekHeaderStart()) {
            ParseEntryLines(tokenizer, [this](MarkupTokenizer& t, WrapEntry& entry) { return ParseLine(t, entry); });
        }
        return true;
    }

    // Setting currentName_ is what makes CloseEntry write the end marker. CloseEntry must
    // therefore come before the next start marker, or the earlier entry stays without its end.
    bool WriteStartMarker(const FileSpec& name) override
    {
        if (!writer_) return false;
        currentName_ = name;
        writer_->WriteText("\n");
        writer_->WriteText(FrameHeaderLine(MarkerText("Start", name), true, '%'));
        writer_->WriteText("\n");
        return true;
    }

    bool WriteEntryBlock(const char* bytes, int count) override
    {
        if (!writer_) return false;
        int written = 0;
        writer_->WriteBlock(bytes, count, written);
        return written == count;
    }

    // Ends the open entry in either direction. The line feed before the marker is the one that
    // ReadEntryBlock cuts off again. Clearing the name makes a second call harmless, as happens
    // when Finish or the destructor follows.
    void CloseEntry() override
    {
        if (writer_ && !currentName_.IsEmpty()) {
            writer_->WriteText("\n");
            writer_->WriteText(FrameHeaderLine(MarkerText("End", currentName_), true, '%'));
            currentName_ = FileSpec();
        }
        ReadingArchive::CloseEntry();
    }

    // Header and markers both use this form, with "/" as separator, so a name read from a marker
    // matches the one read from the list.
    void NameToText(const FileSpec& name, TextString& text) override
    {
        std::string s = name.GetText().str();
        for (char& c : s)
            if (c == '\\') c = '/';
        text = s.c_str();
    }

    // The open entry is ended first, while there is still a writer. An archive that was only read
    // has nothing to flush and answers true.
    bool Finish() override
    {
        CloseEntry();
        if (!writer_) return true;
        const bool ok = writer_->Close();
        writer_.reset();
        return ok;
    }

    // With the writer abandoned and gone, the destructor that follows finds nothing to end or
    // close.
    void Discard() override
    {
        currentName_ = FileSpec();
        if (writer_) writer_->Abandon();
        writer_.reset();
    }

protected:
    // The name runs up to the first blank followed by four "%", so it may hold blanks itself: "my
    // file.txt %%%%" gives "my file.txt".
    const char* MarkerEnd(const char* start) const override { return std::strstr(start, " %%%%"); }
    const FileSpec& EntryPath(const WrapEntry& entry) const override { return entry.name; }
    WrapEntry* FindByMarkerName(const FileSpec& name) override { return Find(name); }

private:
    // The literals are plain text and not a format, so eight "%" really stand on either side; the
    // readers ask for four.
    TextString MarkerText(const char* which, const FileSpec& name)
    {
        TextString text;
        NameToText(name, text);
        return TextString((std::string("%%%%%%%% ") + which + " " + text.str() + " %%%%%%%%").c_str());
    }

    // Parses one entry line behind its "%": quoted name, kind, size, date, time and quoted note. A
    // false answer leaves the entry partly filled, and the caller drops it.
    bool ParseLine(MarkupTokenizer& t, WrapEntry& entry)
    {
        if (!Expect(t, "\"", '"')) return false;
        t.NextToken(4, "\"");
        if (t.type != MarkupTokenizer::kTypeWord) return false;
        const TextString name = t.text;
        if (!Expect(t, "\"", '"') || !Expect(t, ",", ',')) return false;
        TextString kind;
        long size = 0, month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
        if (!Word(t, ",", kind) || !Expect(t, ",", ',')) return false;
        if (!Number(t, ",", size) || !Expect(t, ",", ',')) return false;
        const char* dateDelims = "/:,";
        auto separator = [&t, dateDelims]() {
            t.NextToken(5, dateDelims);
            return t.type == MarkupTokenizer::kTypeDelimiter;
        };
        if (!Number(t, dateDelims, month) || !separator() || !Number(t, dateDelims, day) || !separator() || !Number(t, dateDelims, year) ||
            !Expect(t, ",", ','))
            return false;
        if (!Number(t, dateDelims, hour) || !separator() || !Number(t, dateDelims, minute) || !separator() ||
            !Number(t, dateDelims, second) || !Expect(t, ",", ','))
            return false;
        t.NextToken(5, "\"");  // the opening quotation mark, not checked
        t.NextToken(4, "\"");
        // An empty note gives the closing quotation mark at once instead of a word, and the
        // entry's note stays empty.
        if (t.type == MarkupTokenizer::kTypeWord) {
            entry.note = t.text;
            t.NextToken(5, "\"");
        }
        // A name that would lead out of the unpacking folder is no entry,
        // checked as written and as parsed (the parser reads "..x" as "..").
        if (!IsSafeEntryName(name)) return false;
        TextToName(name, entry.name);
        if (!IsSafeEntryName(entry.name.GetText())) return false;
        entry.kind = WrapKindFromName(kind);
        entry.size = static_cast<std::int32_t>(size);
        entry.date.wMonth = static_cast<std::uint16_t>(month);
        entry.date.wDay = static_cast<std::uint16_t>(day);
        entry.date.wYear = static_cast<std::uint16_t>(year);
        entry.date.wHour = static_cast<std::uint16_t>(hour);
        entry.date.wMinute = static_cast<std::uint16_t>(minute);
        entry.date.wSecond = static_cast<std::uint16_t>(second);
        return true;
    }

    std::unique_ptr<BufferedTextWriter> writer_;
};

// The older layout, for reading alone: the writing methods refuse or do nothing. Markers hold the
// bare name while callers use the path that ParseLine builds from the folder word, so lookup by
// marker and lookup by caller compare different fields.
class LegacyWrapArchive : public ReadingArchive {
public:
    bool OpenForWriting(const FileSpec&) override { return false; }
    void AddFile(const FileSpec&, int, std::int32_t, const lwp::SYSTEMTIME&, const TextString&) override {}
    void WriteFilesIncluded() override {}
    bool WriteStartMarker(const FileSpec&) override { return false; }
    bool WriteEntryBlock(const char*, int) override { return false; }
    void NameToText(const FileSpec&, TextString&) override {}

    bool OpenForReading(const FileSpec& path) override
    {
        if (!OpenAndRecognise(path, 8, "(macdir)", nullptr)) return false;
        MarkupTokenizer tokenizer;
        // Without a readable list the archive still counts as opened, with no entries; the same
        // holds when "Files included:" never comes.
        if (!tokenizer.Open(path)) return true;
        for (;;) {
            tokenizer.NextToken(4, "\n");
            if (tokenizer.type == MarkupTokenizer::kTypeEnd) return true;
            if (Contains(tokenizer.text, "Files included:")) break;
        }
        tokenizer.Commit();
        ParseEntryLines(tokenizer, [this](MarkupTokenizer& t, WrapEntry& entry) { return ParseLine(t, entry); });
        return true;
    }

protected:
    // The first blank ends the name, so names in this layout cannot contain one.
    const char* MarkerEnd(const char* start) const override { return std::strchr(start, ' '); }
    const FileSpec& EntryPath(const WrapEntry& entry) const override { return entry.path; }
    // The marker does not tell the folder, so if two folders hold the same name, the first entry
    // listed is taken.
    WrapEntry* FindByMarkerName(const FileSpec& name) override
    {
        for (WrapEntry& entry : entries_)
            if (entry.name.Compare(name) == 0) return &entry;
        return nullptr;
    }

private:
    // A line is name, folder word and size. The folder word decides both kind and path: "a.mac
    // (macdir) 120" becomes a macro of size 120 with the path "\macros\a.mac". Other folder words
    // make the line no entry, which also sorts out the frame lines.
    bool ParseLine(MarkupTokenizer& t, WrapEntry& entry)
    {
        TextString name, folder, size;
        if (!Word(t, "", name) || !Word(t, "", folder) || !Word(t, "", size)) return false;
        const char* base = nullptr;
        if (folder.str() == "(srcdir)") {
            entry.kind = kWrapDocument;
            base = "\\document\\";
        } else if (folder.str() == "(gfxdir)") {
            entry.kind = kWrapImportPict;
            base = "\\document\\";
        } else if (folder.str() == "(macdir)") {
            entry.kind = kWrapMacro;
            base = "\\macros\\";
        } else {
            return false;
        }
        const TextString path = TextString::ConcatText(TextString(base), name.c_str());
        if (!IsSafeEntryName(path)) return false;
        TextToName(name, entry.name);
        TextToName(path, entry.path);
        if (!IsSafeEntryName(entry.path.GetText())) return false;
        entry.size = static_cast<std::int32_t>(std::strtol(size.c_str(), nullptr, 10));
        return true;
    }
};

}  // namespace

const char* WrapKindName(int kind) { return kKindNames[kind >= 0 && kind <= 7 ? kind : 7]; }

// The comparison is exact, including case; an unknown word is taken as kWrapOther and does not
// spoil the entry line.
int WrapKindFromName(const TextString& word)
{
    for (int kind = 0; kind < 8; ++kind)
        if (word.str() == kKindNames[kind]) return kind;
    return kWrapOther;
}

// A range test, so the picture kinds must keep consecutive numbers.
bool WrapKindIsBinary(int kind) { return kind >= kWrapImportPict && kind <= kWrapPlotPict; }

// Puts a text between "%" signs. A centred text of 20 gets 25 fill characters before it, making 46
// with the leading "%"; 24 more bring the line to 70, and the closing "%" follows. A longer text
// is neither cut nor padded, so entry lines with long names stay whole.
TextString FrameHeaderLine(const TextString& text, bool centred, char fill)
{
    std::string line = "%";
    const int length = text.GetLength();
    if (centred && length < kLineWidth) line.append(static_cast<size_t>((kLineWidth - length) / 2), fill);
    line += text.str();
    if (static_cast<int>(line.size()) < kLineWidth) line.append(static_cast<size_t>(kLineWidth) - line.size(), fill);
    line += "%\n";
    return TextString(line.c_str(), static_cast<int>(line.size()));
}

// Splits the name at both separators and refuses it if a part could lead out of the folder.
// "\document\a.txt" passes: its parts are empty, "document" and "a.txt". "a/../b" is refused at
// its second part, and "/" because it holds no name at all.
bool IsSafeEntryName(const TextString& text)
{
    const std::string s = text.str();
    // A colon would bring in a drive letter or, on Windows, a named stream of a file.
    if (s.empty() || s.find(':') != std::string::npos) return false;
    // Either separator; a leading one names the archive root.
    std::size_t start = 0;
    // Two leading separators would begin a network path on Windows.
    if (s.size() >= 2 && (s[0] == '\\' || s[0] == '/') && (s[1] == '\\' || s[1] == '/')) return false;
    bool anyName = false;
    // The "<=" lets the empty part behind a trailing separator pass through the loop as well;
    // start then goes beyond the size and ends it.
    while (start <= s.size()) {
        std::size_t end = s.find_first_of("\\/", start);
        if (end == std::string::npos) end = s.size();
        const std::string part = s.substr(start, end - start);
        if (part == ".." || part == ".") return false;
        if (!part.empty()) anyName = true;
        // Windows drops trailing dots and blanks: "..." or ".. " lead up too.
        if (!part.empty() && part.find_first_not_of(". ") == std::string::npos) return false;
        start = end + 1;
    }
    return anyName;
}

void WrapArchive::TextToName(const TextString& text, FileSpec& name) { name.AssignText(text); }

WrapArchive* OpenArchive() { return gOpen.get(); }

namespace {
// Replacing the pointer destroys the former archive, which ends its entry and closes its writer,
// so a caller that wants it dropped must call Discard first.
void MakeOpen(std::unique_ptr<WrapArchive> archive)
{
    gOpen = std::move(archive);
    EntryStreamHost::SetCurrent(gOpen.get());
}
}  // namespace

// Closes whatever is open, then tries the current layout before the older one, with a fresh object
// for each try. When neither recognises the file, no archive is left open.
bool OpenWrappedDocument(const FileSpec& path)
{
    CloseWrapArchive();
    MakeOpen(std::make_unique<CurrentWrapArchive>());
    if (gOpen->OpenForReading(path)) {
        steward::ShowStatus(kStatusCurrentLayout);
        return true;
    }
    MakeOpen(std::make_unique<LegacyWrapArchive>());
    if (gOpen->OpenForReading(path)) {
        steward::ShowStatus(kStatusOlderLayout);
        return true;
    }
    MakeOpen(nullptr);
    return false;
}

bool CreateWrapOutput(const FileSpec& path)
{
    CloseWrapArchive();
    MakeOpen(std::make_unique<CurrentWrapArchive>());
    if (gOpen->OpenForWriting(path)) return true;
    MakeOpen(nullptr);
    return false;
}

// The result of Finish is the last chance to learn that the output was not fully written; the
// destructor cannot report it. With nothing open the answer is true.
bool CloseWrapArchive()
{
    const bool ok = !gOpen || gOpen->Finish();
    MakeOpen(nullptr);
    return ok;
}

void DiscardWrapArchive()
{
    if (gOpen) gOpen->Discard();
    MakeOpen(nullptr);
}

// Codes a whole block at once. 225 bytes become 300 characters in four lines; an empty block gives
// an empty text.
std::string EncodeSixBit(const unsigned char* bytes, std::size_t count)
{
    std::string out;
    out.reserve(count * 4 / 3 + count / 56 + 4);
    SixBitEncoder encoder;
    encoder.Add(bytes, count, out);
    encoder.Finish(out);
    return out;
}

namespace {

// The character of each six-bit value.
struct SixBitTable {
    char c[64];
    constexpr SixBitTable() : c()
    {
        // The characters run from 64 to 127, so none can be mistaken for a line end, and the low
        // six bits of a character are its value. The decoder relies on both.
        for (int v = 0; v < 64; ++v) c[v] = static_cast<char>(64 + v);
    }
};
constexpr SixBitTable kSixBit;

// Four characters of three bytes, least significant bits first.
inline void PutGroup(char* p, unsigned x)
{
    p[0] = kSixBit.c[x & 63];
    p[1] = kSixBit.c[(x >> 6) & 63];
    p[2] = kSixBit.c[(x >> 12) & 63];
    p[3] = kSixBit.c[(x >> 18) & 63];
}

inline unsigned Group(const unsigned char* b) { return b[0] | (static_cast<unsigned>(b[1]) << 8) | (static_cast<unsigned>(b[2]) << 16); }

// Eight characters of six bytes (reading eight: two more must be there).
// On a little-endian machine the bits are spread in one word: 24-bit halves
// into 32-bit lanes, 12-bit halves into 16-bit lanes, six bits to a byte.
inline void EncodeSixBytes(const unsigned char* b, char* out)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t x;
        std::memcpy(&x, b, 8);
        // The masks also drop the two surplus bytes that were loaded.
        x = (x & 0xFFFFFFull) | ((x & 0xFFFFFF000000ull) << 8);
        x = (x & 0x00000FFF00000FFFull) | ((x & 0x00FFF00000FFF000ull) << 4);
        x = (x & 0x003F003F003F003Full) | ((x & 0x0FC00FC00FC00FC0ull) << 2);
        // After the spreading, bit 6 of each byte is free, so setting it adds 64 without a carry.
        x |= 0x4040404040404040ull;
        std::memcpy(out, &x, 8);
    } else {
        PutGroup(out, Group(b));
        PutGroup(out + 4, Group(b + 3));
    }
}

// Six bytes of eight characters (six bits of each); the reverse of
// EncodeSixBytes (writing eight bytes: two more must be room).
inline void DecodeEightChars(const unsigned char* c, char* out)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t x;
        std::memcpy(&x, c, 8);
        x &= 0x3F3F3F3F3F3F3F3Full;
        x = (x & 0x003F003F003F003Full) | ((x & 0x3F003F003F003F00ull) >> 2);
        x = (x & 0x00000FFF00000FFFull) | ((x & 0x0FFF00000FFF0000ull) >> 4);
        x = (x & 0xFFFFFFull) | ((x & 0x00FFFFFF00000000ull) >> 8);
        // The two upper bytes written are zero; the next group or the final resize in Add removes
        // them.
        std::memcpy(out, &x, 8);
    } else {
        for (int half = 0; half < 2; ++half, c += 4, out += 3) {
            const unsigned x = (c[0] & 63u) | ((c[1] & 63u) << 6) | ((c[2] & 63u) << 12) | ((c[3] & 63u) << 18);
            out[0] = static_cast<char>(x);
            out[1] = static_cast<char>(x >> 8);
            out[2] = static_cast<char>(x >> 16);
        }
    }
}

}  // namespace

// Codes a block and keeps unfinished bits and the line column for the next call, so the text does
// not depend on how the bytes are divided into blocks. Between bytes 0, 2 or 4 bits are held.
void SixBitEncoder::Add(const unsigned char* bytes, std::size_t count, std::string& out)
{
    // Written straight into room made at the end of out: at most 4 characters
    // per 3 bytes (plus the bits held over), and a line end per 75 of them.
    const std::size_t start = out.size();
    // The room also covers two-character line ends: 225 bytes get 325 places and need at most 308.
    // The pointer is taken after the resize, which may move the text.
    out.resize(start + count * 4 / 3 + count / 25 + 16);
    char* p = out.data() + start;
    unsigned bits = bits_;
    int nbits = nbits_, column = column_;
    const bool crlf = crlf_;
    // The column counts coded characters and not line ends, so lines hold 75 of them with either
    // line end.
    auto put = [&p, &column, crlf](unsigned v) {
        *p++ = kSixBit.c[v & 63];
        if (++column == 75) {
            if (crlf) *p++ = '\r';
            *p++ = '\n';
            column = 0;
        }
    };
    std::size_t i = 0;
    // Uses up held bits first; at most two bytes are needed to reach a group boundary.
    for (; i < count && nbits != 0; ++i) {
        bits |= static_cast<unsigned>(bytes[i]) << nbits;
        for (nbits += 8; nbits >= 6; nbits -= 6, bits >>= 6) put(bits);
    }
    for (;;) {
        // At a line start on a group boundary: 225 bytes give four whole
        // lines (300 characters), encoded eight characters at a time.
        while (column == 0 && nbits == 0 && i + 225 <= count) {
            char chars[304];
            const unsigned char* b = bytes + i;
            // The last of the 37 rounds starts at byte 216 and reads up to byte 223, still within
            // the 225. The three bytes left, from 222 on, go through PutGroup, which reads no
            // further than it needs.
            for (int g = 0; g < 37; ++g) EncodeSixBytes(b + 6 * g, chars + 8 * g);
            PutGroup(chars + 296, Group(b + 222));
            for (int line = 0; line < 4; ++line) {
                std::memcpy(p, chars + 75 * line, 75);
                p += 75;
                if (crlf) *p++ = '\r';
                *p++ = '\n';
            }
            i += 225;
        }
        // On a group boundary three bytes give four characters; a line
        // start on a group boundary comes again within 75 groups.
        if (i + 3 > count) break;
        const unsigned x = Group(bytes + i);
        put(x);
        put(x >> 6);
        put(x >> 12);
        put(x >> 18);
        i += 3;
    }
    // The one or two bytes that make no whole group; their last bits stay held for the next call
    // or for Finish.
    for (; i < count; ++i) {
        bits |= static_cast<unsigned>(bytes[i]) << nbits;
        for (nbits += 8; nbits >= 6; nbits -= 6, bits >>= 6) put(bits);
    }
    bits_ = bits;
    nbits_ = nbits;
    column_ = column;
    out.resize(static_cast<std::size_t>(p - out.data()));
}

// Writes the held bits as one last character, with zeros above them. A single byte 0xFF gives 63
// in Add and leaves two bits, which become 3, the character "C". With no bits held nothing is
// added, not even a line end. The state is then reset for the next text.
void SixBitEncoder::Finish(std::string& out)
{
    if (nbits_ > 0) {
        // The last character ends its line whether or not the line is full.
        out += static_cast<char>(64 + (bits_ & 63));
        if (crlf_) out += '\r';
        out += '\n';
    }
    bits_ = 0;
    nbits_ = 0;
    column_ = 0;
}

namespace {

// Of eight characters, the bit 7 of each byte that is below 64 (neither
// bit 6 nor bit 7 set).
inline std::uint64_t BelowSixtyFour(std::uint64_t x)
{
    // Shifting left brings bit 6 onto bit 7 of the same byte; what spills into the next byte lands
    // on its bit 0 and is masked off. A line feed (0x0A) thus gives 0x80 and "A" (0x41) gives 0.
    const std::uint64_t high = x & 0xC0C0C0C0C0C0C0C0ull;
    return ~(high | (high << 1)) & 0x8080808080808080ull;
}

}  // namespace

// Reverses SixBitEncoder for text in blocks of any length, holding unfinished bits between calls.
// Bits left at the end of the text that make no whole byte are not given out; they are the filling
// of the encoder's last character.
void SixBitDecoder::Add(const char* text, std::size_t count, std::string& out)
{
    // The characters below 64 (line ends) are dropped first, runs of eight
    // at a time; what stays is decoded eight characters to six bytes.
    chars_.resize(count + 8);
    // Unsigned, so that characters from 128 on are kept here as in BelowSixtyFour; their low six
    // bits are used.
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
    unsigned char* kept = chars_.data();
    std::size_t n = 0;
    std::size_t i = 0;
    while (i + 8 <= count) {
        // Eight characters are copied; those up to the first one below 64
        // are kept, and that one is passed over.
        std::uint64_t x;
        std::memcpy(&x, c + i, 8);
        std::memcpy(kept + n, &x, 8);
        const std::uint64_t below = BelowSixtyFour(x);
        if (below == 0) {
            n += 8;
            i += 8;
            continue;
        }
        const std::size_t first = static_cast<std::size_t>(std::countr_zero(below)) / 8;
        n += first;
        i += first + 1;
    }
    for (; i < count; ++i)
        if (c[i] >= 64) kept[n++] = c[i];
    const std::size_t start = out.size();
    // Four characters give three bytes; the eight extra places take the surplus of
    // DecodeEightChars and a byte completed by held bits.
    out.resize(start + n * 3 / 4 + 8);
    char* p = out.data() + start;
    unsigned bits = bits_;
    int nbits = nbits_;
    auto slow = [&p, &bits, &nbits](unsigned char ch) {
        bits |= static_cast<unsigned>(ch & 63) << nbits;
        nbits += 6;
        if (nbits >= 8) {
            *p++ = static_cast<char>(bits & 0xFF);
            bits >>= 8;
            nbits -= 8;
        }
    };
    i = 0;
    // At most three characters bring the held bits back to a byte boundary, where the fast
    // decoding can start.
    for (; i < n && nbits != 0; ++i) slow(kept[i]);
    for (; i + 8 <= n; i += 8, p += 6) DecodeEightChars(kept + i, p);
    for (; i < n; ++i) slow(kept[i]);
    bits_ = bits;
    nbits_ = nbits;
    out.resize(static_cast<std::size_t>(p - out.data()));
}
