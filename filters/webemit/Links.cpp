// Links and anchors, the raw HTML of a button, and notes: each note's text
// goes into a notes file (one shared file or one per note) and the note's
// place in the text links to it.
#include "FileSpec.h"
#include "MathOutput.h"
#include "TextString.h"
#include "Translator.h"

namespace webemit {

using writerframe::OutputText;

namespace {

// Splits off the last extension, dot included: "out/page.htm" gives "out/page" and ".htm". A dot
// before the last separator belongs to a folder name, so "a.b/page" has no extension.
std::string WithoutExtension(const std::string& path, std::string* extension)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        if (extension) extension->clear();
        return path;
    }
    if (extension) *extension = path.substr(dot);
    return path.substr(0, dot);
}

// The search goes on behind the inserted text, so a replacement is not replaced again. The
// searched text must not be empty, or the loop would not end.
void ReplaceAll(std::string& t, std::string_view from, std::string_view to)
{
    for (std::size_t at = 0; (at = t.find(from, at)) != std::string::npos; at += to.size()) t.replace(at, from.size(), to);
}

}  // namespace

// Joins file and anchor with "#" when both are given: with texLinksToHtm set, "ch2.tex" and
// "intro" become "ch2.htm#intro".
std::string Translator::LinkTarget(std::string_view file, std::string_view anchor) const
{
    const bool local = file.empty() || anchor.empty();
    std::string ext;
    std::string t(file);
    if (st_.options.texLinksToHtm && !t.empty()) {
        const std::string stem = WithoutExtension(t, &ext);
        if (ext == ".tex") t = stem + ".htm";
    }
    if (!t.empty() && !anchor.empty()) t += "#";
    t += anchor;
    // With only one part given, the text may be a label of this document; labelFlags decides, and
    // a "#" in front then makes it a link within the page.
    if (local && st_.options.labelFlags) {
        const int flags = st_.options.labelFlags(t);
        if (flags & (0x1 | 0x4 | 0x8 | 0x10 | 0x20)) t = "#" + t;
    }
    return t;
}

void Translator::WriteHref(const OutputText& target, const OutputText& anchor, const OutputText& text)
{
    std::string head = "<a href=\"" + target.text;
    // The anchor goes through HtmlId as in WriteAnchor, so that both sides spell the name alike.
    if (!anchor.text.empty()) head += "#" + EscapeHtml(HtmlId(anchor.text));
    current_->Write(head + "\">");
    current_->Append(text);
    current_->Write("</a>");
}

// Category and name are joined as in WriteCategoryAnchor, "sec" and "2" giving "#sec.2"; neither
// side uses HtmlId, so a change to one needs the same change in the other. Without a name the
// category is ignored.
void Translator::WriteHyperref(const OutputText& url, const OutputText& category, const OutputText& name, const OutputText& text)
{
    std::string head = "<a href=\"" + url.text;
    if (!name.text.empty()) {
        head += "#";
        if (!category.text.empty()) head += category.text + ".";
        head += name.text;
    }
    current_->Write(head + "\"> ");
    current_->Append(text);
    current_->Write("</a>");
}

void Translator::WriteDocumentLink(const OutputText& text, const OutputText& document, const OutputText& label)
{
    current_->Write("<a href=\"" + EscapeHtml(LinkTarget(document.text, label.text)) + "\"> ");
    current_->Append(text);
    current_->Write("</a>");
}

void Translator::WriteLabelLink(const OutputText& label, const OutputText& text)
{
    current_->Write("<a href=\"#" + EscapeHtml(HtmlId(label.text)) + "\">");
    current_->Append(text);
    current_->Write("</a>");
}

void Translator::WriteAnchor(const OutputText& name, const OutputText& text)
{
    current_->Write("<a name=\"" + EscapeHtml(HtmlId(name.text)) + "\">");
    current_->Append(text);
    current_->Write("</a>");
}

void Translator::WriteCategoryAnchor(const OutputText& category, const OutputText& name, const OutputText& text)
{
    std::string head = "<a name=\"";
    if (!category.text.empty()) head += category.text + ".";
    current_->Write(head + name.text + "\">");
    current_->Append(text);
    current_->Write("</a>");
}

// The text is not escaped, because its tags have to reach the page as markup.
void Translator::WriteRawHtml(std::string_view raw)
{
    // The editor keeps these four characters as entities inside groups.
    std::string t(raw);
    ReplaceAll(t, "&#037;", "%");
    ReplaceAll(t, "&#123;", "{");
    ReplaceAll(t, "&#125;", "}");
    ReplaceAll(t, "&#092;", "\\");
    current_->Write(t);
}

void Translator::WriteNote(const OutputText& mark, std::string_view kind, const OutputText& text)
{
    // The note is written first, since that gives it the number its file and anchor are named by.
    const auto [file, anchor] = st_.notes.Write(text.text);
    current_->Write(" <a href=\"");
    const TextString link = MakeFileUrl(FileSpec(TextString(file.c_str())), FileSpec(TextString(st_.notes.mainPath.c_str())));
    current_->Write(link.str());
    // A note with a page of its own needs no anchor; in the shared file the anchor finds the
    // note's heading.
    if (!st_.notes.perNote) current_->Write("#" + anchor);
    current_->Write("\">");
    // The mark given comes first, then the picture or name of the kind, and last the anchor name,
    // such as "Note_3".
    if (!mark.text.empty()) current_->Append(mark);
    else if (!kind.empty()) WriteCustomNoteMark(kind);
    else current_->Write(anchor);
    current_->Write("</a> ");
}

void Translator::WriteCustomNoteMark(std::string_view kind)
{
    // The editor draws the mark of a custom note; without a picture maker
    // the kind's name stands for it.
    if (!CurrentMathServices().pictures) {
        current_->Write(EscapeHtml(std::string(kind)));
        return;
    }
    const std::string source = "\\CustomNote{" + std::string(kind) + "}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >a}}";
    // Equal header bounds mean no header, and the end is inclusive, hence the size less one.
    MathAsImage(0, 0, 0, static_cast<int>(source.size()) - 1, source, false, {}, "border=\"none\"");
}

// Must run before the first Write of a page: the count restarts at 0, which makes Write start a
// fresh shared file instead of adding to the last page's.
void NotesFile::SetUp(const std::string& mainOutput, const std::string& head, bool perNoteMode)
{
    mainPath = mainOutput;
    WithoutExtension(mainOutput, &extension);
    headText.clear();
    for (char c : head)
        if (c != '\r') headText += c;
    perNote = perNoteMode;
    count = 0;
    if (stream.is_open()) stream.close();
}

// For "out/page.htm", note 2 goes to "out/page__note2.htm" in per-note mode; the shared file is
// "out/page__note.htm" whatever the number.
std::string NotesFile::FileName(int note) const
{
    const std::string stem = WithoutExtension(mainPath, nullptr);
    return perNote ? stem + "__note" + std::to_string(note) + extension : stem + "__note" + extension;
}

void NotesFile::Open(const std::string& path, bool append)
{
    if (stream.is_open()) return;
    // The stream is reused for each note, so an error state left by an earlier one is cleared
    // first.
    stream.clear();
    // A file being added to got its head when it was created.
    if (append) {
        stream.open(path, std::ios::out | std::ios::app | std::ios::binary);
        return;
    }
    stream.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    stream << headText;
    if (!styleSheetName.empty()) stream << "<link href=\"" << styleSheetName << "\" rel=\"stylesheet\" type=\"text/css\"/>";
    // The head element is closed here, so headText has to leave it open.
    stream << "\n</head>\n<body>\n";
}

std::pair<std::string, std::string> NotesFile::Write(const std::string& text)
{
    // Counted even when no file is written, so the anchor names stay distinct.
    const int n = ++count;
    const std::string path = FileName(n);
    const std::string anchorName = "Note_" + std::to_string(n);
    // Without a page there is no notes file to write.
    if (mainPath.empty()) return {path, anchorName};
    Open(path, !perNote && n > 1);
    if (!perNote) stream << "<h2 id=\"" << anchorName << "\">" << anchorName << "</h2>\n";
    // A page of its own is finished at once; the shared file gets a rule after each note and its
    // end in Close.
    stream << text << "\n" << (perNote ? "\n</body>\n</html>" : "<hr/>");
    // Closing here lets the next Open take effect, as it returns early on an open stream.
    stream.close();
    return {path, anchorName};
}

void NotesFile::Close()
{
    // Per-note pages already have their end, and without notes, opening the file would create one
    // holding nothing but closing tags.
    if (perNote || count == 0 || mainPath.empty()) return;
    std::ofstream end(FileName(1), std::ios::out | std::ios::app | std::ios::binary);
    end << "\n</body>\n</html>";
}

}  // namespace webemit
