// Comment records that keep an editor macro's native form beside its
// plain expansion, and the link constructs.
#include <cctype>

#include "LineLayout.h"
#include "Translator.h"

namespace ltxport {

using writerframe::OutputText;

namespace {
// "#" stands only between two non-empty parts: "a.tex" and "sec" give "a.tex#sec", while either
// one alone is returned as it is.
std::string LinkTarget(std::string_view document, std::string_view label)
{
    std::string target(document);
    if (!document.empty() && !label.empty()) target += '#';
    target += label;
    return target;
}

bool HasTexExtension(std::string_view path)
{
    const auto dot = path.rfind('.');
    // A slash after the last dot means the dot is in a folder name, so "x.tex/readme" is not a TeX
    // file. The case of the extension does not matter.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
    std::string ext(path.substr(dot));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".tex";
}

// Expects a path that passed HasTexExtension, so the last dot starts the extension: "book.tex"
// becomes "book.pdf".
std::string WithPdfExtension(std::string_view path) { return std::string(path.substr(0, path.rfind('.'))) + ".pdf"; }

OutputText TextOf(std::string_view t)
{
    OutputText o;
    o.Write(t);
    return o;
}
}  // namespace

// The toggle mark opens a comment region: the layout puts "%" before this line and each further
// line of the native form. EndMacroRecordHead and EndMacroRecord have to follow in that order, or
// the toggles no longer pair and live text ends up commented out.
void Translator::BeginMacroRecord()
{
    Brk(true, false, true, 1);
    current_->Write("WYRMACRO{");
}

void Translator::EndMacroRecordHead()
{
    OutputText& cur = *current_;
    if (cur.pendingControlWord) cur.AddSeparatorSpace();
    else if (NextTokenIsBlank() && !cur.text.empty() && cur.text.back() == '}') cur.AddSeparatorSpace();
    cur.Write("}%");
    Brk(true, true, false, 1);
    cur.Write("BeginExpansion");
    // This toggle ends the comment, so the expansion that follows is live text for TeX.
    Brk(true, true, true, 1);
}

void Translator::EndMacroRecord()
{
    OutputText& cur = *current_;
    // A blank after the macro in the source is written before the comment starts again, so it
    // belongs to the expansion and is typeset.
    if (NextTokenIsBlank()) cur.AddSeparatorSpace();
    Brk(true, true, true, 1);
    cur.Write("EndExpansion");
    Brk(true, true, true, 1);
}

// Used inside another record, where a comment of its own cannot stand. The native form is copied
// out and the current fragment emptied for the expansion; the caller stores the copy as the
// fragment's follower when it is done.
std::unique_ptr<OutputText> Translator::DetachNativeForm()
{
    OutputText& cur = *current_;
    auto native = std::make_unique<OutputText>(cur);
    cur.text.clear();
    cur.marks.clear();
    cur.follower.reset();
    // These flags describe the text just removed and would otherwise affect the first thing
    // written next.
    cur.pendingControlWord = false;
    cur.startsWithLetter = false;
    cur.needsControlSpace = false;
    return native;
}

// Writes one link construct, chosen by its grammar production. Missing entries in raw or args read
// as empty, so the cases can index without checking. Productions 78 and 84 keep a native form
// beside the expansion, 79 does so only when the target changes, and the others write plain LaTeX
// alone.
void Translator::WriteLink(int production, const std::vector<std::string>& raw, const std::vector<const OutputText*>& args)
{
    OutputText& cur = *current_;
    auto raw_ = [&](std::size_t i) -> const std::string& {
        static const std::string empty;
        return i < raw.size() ? raw[i] : empty;
    };
    auto arg = [&](std::size_t i) -> const OutputText& {
        static const OutputText empty;
        return i < args.size() && args[i] ? *args[i] : empty;
    };
    // Without the host's hook the flags are 0, which counts as neither a LaTeX label nor a
    // hypertarget.
    const int flags = st_.options.labelFlags ? st_.options.labelFlags(raw_(0)) : 0;
    const bool latexLabel = (flags & 0x3C) != 0;
    const bool hypertarget = (flags & 0x01) != 0;
    std::unique_ptr<OutputText> detached;
    auto headDone = [&] {
        if (st_.recordingDepth > 0) detached = DetachNativeForm();
        else EndMacroRecordHead();
    };
    switch (production) {
    case 78: {
        const std::string& u = raw_(0);
        // With PDF links on, a link to "book.tex" has to open "book.pdf"; the native form keeps
        // the address as typed.
        const std::string target = st_.options.pdfLinks && HasTexExtension(u) ? WithPdfExtension(u) : u;
        if (st_.recordingDepth == 0) BeginMacroRecord();
        cur.WriteControlWord("qhyperref");
        for (std::size_t i = 0; i < 3; ++i) WriteGroup(arg(i));
        WriteGroup(arg(3));
        headDone();
        cur.WriteControlWord("hyperref");
        WriteGroup(TextOf(target));
        WriteGroup(arg(1));
        WriteGroup(arg(2));
        WriteGroup(arg(3));
        if (st_.recordingDepth == 0) EndMacroRecord();
        break;
    }
    case 79: {
        const std::string& u = raw_(0);
        // Only a changed target needs a record: the first \href keeps the .tex address in the
        // comment, the second carries the .pdf one.
        const bool recorded = st_.options.pdfLinks && HasTexExtension(u);
        // "#" and "%" of an address are written escaped: bare, they stop
        // TeX when the link stands in another command's argument (a
        // footnote); hyperref takes "\#" and "\%" as the characters.
        auto address = [&](std::string_view text) {
            for (char c : text) {
                if (c == '#' || c == '%') cur.Write("\\");
                cur.Write(std::string_view(&c, 1));
            }
        };
        auto href = [&](const std::string& target) {
            cur.WriteControlWord("href");
            cur.Write("{");
            address(target);
            if (!raw_(1).empty()) {
                cur.Write("\\#");
                address(raw_(1));
            }
            cur.Write("}");
            WriteGroup(arg(2));
        };
        if (recorded) BeginMacroRecord();
        href(u);
        if (recorded) {
            EndMacroRecordHead();
            href(WithPdfExtension(u));
            EndMacroRecord();
        }
        break;
    }
    case 80:
    case 81: {
        // The two productions differ when the flags do not settle it. With no flags, or with both
        // kinds set, 80 gives \hyperref and 81 gives \hyperlink; when just one kind is set, both
        // follow it.
        const bool asReference = production == 80 ? (latexLabel || !hypertarget) : !(hypertarget || !latexLabel);
        const OutputText label = TextOf(raw_(0));
        if (asReference) {
            cur.WriteControlWord("hyperref");
            WriteOptional(&label, true);
        } else {
            cur.WriteControlWord("hyperlink");
            WriteGroup(label);
        }
        WriteGroup(arg(1));
        break;
    }
    case 82:
    case 83:
        if (st_.protect) cur.WriteControlWord("protect");
        cur.WriteControlWord(production == 82 ? "hypertarget" : "hyperdef");
        for (std::size_t i = 0; i < args.size(); ++i) WriteGroup(arg(i));
        break;
    case 84: {
        const std::string target = LinkTarget(raw_(3), raw_(4));
        if (st_.recordingDepth == 0) BeginMacroRecord();
        cur.WriteControlWord("hyperref");
        // The native form of a nested construct sits in the follower, so that is what the record
        // repeats.
        WriteGroup(arg(0).follower ? *arg(0).follower : arg(0));
        WriteGroup(arg(1));
        WriteGroup(arg(2));
        WriteBracedText(target);
        headDone();
        // The expansion is the text before, a \ref to the target and the text after; argument 0
        // appears only in the native form.
        cur.Append(arg(1));
        cur.Write("\\ref{");
        cur.Write(target);
        cur.Write("}");
        cur.Append(arg(2));
        if (st_.recordingDepth == 0) EndMacroRecord();
        break;
    }
    default: break;
    }
    cur.follower = std::move(detached);
}

}  // namespace ltxport
