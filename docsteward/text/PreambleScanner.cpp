/*
 * Walks a LaTeX text once and collects the commands that name its class, its packages and other
 * files, or that begin the document. Scan jumps from one backslash or percent sign to the next and
 * hands over to the method for the construct found, which reads its tokens and appends to items. A
 * token that does not fit throws ParseFailure, upon which Scan moves the reader back and goes on.
 * At the end AddRegions marks each item as lying in the preamble or the body. Open must come
 * before Scan, which closes the reader itself.
 */
#include "PreambleScanner.h"

#include <cctype>
#include <cstring>

bool PreambleScanner::Open(const FileSpec& path, const FileSpec* archivePath)
{
    path_ = path;
    return MarkupTokenizer::Open(path, archivePath);
}

// The type matters as much as the text: "{" is kTypeSpecial from Read but kTypeDelimiter from
// NextToken(29, "{}"), so each check must match the call before it.
bool PreambleScanner::Is(int tokenType, const char* tokenText) const
{
    return type == tokenType && std::strcmp(text.c_str(), tokenText) == 0;
}

void PreambleScanner::Expect(int tokenType, const char* tokenText)
{
    if (!Is(tokenType, tokenText)) throw ParseFailure();
}

void PreambleScanner::ExpectType(int tokenType)
{
    if (type != tokenType) throw ParseFailure();
}

// Fill in the returned item before adding another, since a further push_back may move the stored
// items.
ScanItem& PreambleScanner::Add(std::uint32_t kind, const TextString& name, std::int32_t position)
{
    ScanItem item;
    item.kind = kind;
    item.name = name;
    item.position = position;
    items.push_back(item);
    return items.back();
}

int PreambleScanner::Scan()
{
    hasBeginDocument = false;
    namesParent = false;
    items.clear();
    for (;;) {
        NextToken(kDelimiters, "\\%");
        // With the marks cleared here, BackUp returns to the place just behind the backslash or
        // percent sign, so the loop gets further even after a failure. Items already added stay.
        Commit();
        if (type == kTypeEnd) break;
        if (type != kTypeDelimiter) continue;
        try {
            if (text[0] == '\\') AtBackslash();
            else AtPercent();
        } catch (const ParseFailure&) {
            // What the construct read is scanned again as ordinary text.
            BackUp();
        }
    }
    Close();
    AddRegions();
    return 0;
}

void PreambleScanner::AtBackslash()
{
    Read();
    // A second backslash, as in \\begin, comes as kTypeSpecial and is used up here, so the word
    // behind it is not taken for a command.
    if (!leadingWhite.IsEmpty() || type != kTypeWord) return;
    const std::string word = text.str();
    if (word == "begin") Begin();
    else if (word == "documentstyle") Class(ScanItem::kDocumentStyle);
    else if (word == "documentclass") Class(ScanItem::kDocumentClass);
    else if (word == "usepackage") Packages();
    else if (word == "QSubDoc") SubDocument();
    else if (word == "input" || word == "ExternalFile") Input();
    else if (word == "LaTeXparent") Parent();
    else if (word == "FILENAME") FileName();
    else if (word == "special") GraphicFrame();
    else if (word == "includegraphics") IncludeGraphics();
    else if (word.compare(0, 4, "verb") == 0) Verbatim();
    Commit();
}

void PreambleScanner::AtPercent()
{
    Read();
    if (Is(kTypeWord, "WYRDATA")) {
        Markup();
    } else if (Is(kTypeSpecial, "%")) {
        NextToken(kDelimiters, "\n");
    } else {
        // Text behind a single percent sign is scanned on, so a command in it still yields items;
        // behind two signs the rest of the line is skipped.
        UnreadToken();
    }
    Commit();
}

void PreambleScanner::Begin()
{
    Read();
    Expect(kTypeSpecial, "{");
    Read();
    if (!Is(kTypeWord, "document")) {
        BackUp();
        return;
    }
    Read();
    Expect(kTypeSpecial, "}");
    Add(ScanItem::kBeginDocument, TextString(), 0);
    hasBeginDocument = true;
}

// Works on the token already read. Without "[" that token stays; otherwise the last Read fetches
// the one behind the list, so the caller can expect the opening brace in both cases.
void PreambleScanner::Options(ScanItem& item)
{
    if (!Is(kTypeSpecial, "[")) return;
    for (;;) {
        // 29 is kSkipWhite, kDelimiters, kJoinLines and kDropPercent (1 + 4 + 8 + 16). Specials
        // are off, so a word ends only at white space, a listed character or the end of the text.
        NextToken(29, ",]");
        if (type != kTypeWord) break;
        item.options.push_back(text);
        NextToken(29, ",]");
        if (!Is(kTypeDelimiter, ",")) break;
    }
    Read();
}

void PreambleScanner::Class(std::uint32_t kind)
{
    ScanItem item;
    Read();
    Options(item);
    Expect(kTypeSpecial, "{");
    NextToken(kDelimiters, "}");
    ExpectType(kTypeWord);
    item.name = text;
    NextToken(kDelimiters, "}");
    ExpectType(kTypeDelimiter);
    item.kind = kind;
    items.push_back(item);
}

void PreambleScanner::Packages()
{
    ScanItem item;
    Read();
    Options(item);
    Expect(kTypeSpecial, "{");
    NextToken(29, ",}");
    while (type == kTypeWord) {
        item.names.push_back(text);
        NextToken(29, ",}");
        if (!Is(kTypeDelimiter, ",")) break;
        NextToken(29, ",}");
    }
    item.kind = ScanItem::kPackages;
    items.push_back(item);
}

// Keeps the second word of the first braces as name, and the argument of whatever command stands
// in the second braces as second: \QSubDoc{Include x}{\input{x.tex}} gives x and x.tex. With fewer
// than two words name stays empty; with three the "}" check fails.
void PreambleScanner::SubDocument()
{
    Read();
    Expect(kTypeSpecial, "{");
    TextString name;
    std::int32_t position = 0;
    NextToken(29, "{}");
    if (type == kTypeWord) {
        NextToken(29, "{}");
        if (type == kTypeWord) {
            name = text;
            position = startCount;
            NextToken(29, "{}");
        }
    }
    Expect(kTypeDelimiter, "}");
    Read();
    Expect(kTypeSpecial, "{");
    Read();
    Expect(kTypeSpecial, "\\");
    Read();
    ExpectType(kTypeWord);
    NextToken(29, "{}");
    if (Is(kTypeDelimiter, "{")) NextToken(29, "{}");
    ExpectType(kTypeWord);
    ScanItem& item = Add(ScanItem::kSubDocument, name, position);
    item.second = text;
    item.secondPosition = startCount;
    NextToken(29, "{}");
    if (!Is(kTypeDelimiter, "}")) UnreadToken();
}

void PreambleScanner::Input()
{
    const char* delimiters = "{}\\";
    NextToken(29, delimiters);
    if (Is(kTypeDelimiter, "{")) NextToken(29, delimiters);
    ExpectType(kTypeWord);
    if (text.str() == "#1") return;  // a macro definition
    const TextString name = text;
    const std::int32_t position = startCount;
    NextToken(29, delimiters);
    if (Is(kTypeDelimiter, "\\") && leadingWhite.IsEmpty()) {
        // 31 adds kSpecials to 29, and the dot ends the word, so in art1\@ptsize.sty the word
        // @ptsize is recognised behind the name art1.
        NextToken(31, ".");
        if ((Is(kTypeWord, "@ptsize") || Is(kTypeWord, "thePointSize")) && leadingWhite.IsEmpty()) {
            Read();
            TextString second;
            if (type == kTypeWord) second = text;
            else UnreadToken();
            Add(ScanItem::kPointSizeInput, name, 0).second = second;
            return;
        }
        // Puts back first the word and then the backslash, so that Scan meets the next command
        // whole.
        UnreadToken();
        UnreadToken();
        Add(ScanItem::kInput, name, position);
        return;
    }
    if (!Is(kTypeDelimiter, "}")) UnreadToken();
    Add(ScanItem::kInput, name, position);
}

// The form #1{} is a macro definition and adds nothing. {a.tex;b.tex,c.tex} adds kParentWithSecond
// for a.tex with b.tex, then kParentMore for a.tex with c.tex.
void PreambleScanner::Parent()
{
    Read();
    if (Is(kTypeSpecial, "#")) {
        Read();
        Expect(kTypeWord, "1");
        Read();
        Expect(kTypeSpecial, "{");
        Read();
        Expect(kTypeSpecial, "}");
        return;
    }
    Expect(kTypeSpecial, "{");
    const char* delimiters = "};,";
    NextToken(29, delimiters);
    ExpectType(kTypeWord);
    const TextString name = text;
    const std::int32_t position = startCount;
    NextToken(29, delimiters);
    if (Is(kTypeDelimiter, ";")) {
        NextToken(29, delimiters);
        ExpectType(kTypeWord);
        ScanItem& item = Add(ScanItem::kParentWithSecond, name, position);
        item.second = text;
        item.secondPosition = startCount;
        namesParent = true;
        NextToken(29, delimiters);
        if (Is(kTypeDelimiter, ",")) {
            NextToken(29, delimiters);
            while (type == kTypeWord) {
                ScanItem& more = Add(ScanItem::kParentMore, name, 0);
                more.second = text;
                more.secondPosition = startCount;
                NextToken(29, delimiters);
                if (!Is(kTypeDelimiter, ",")) break;
                NextToken(29, delimiters);
            }
        }
    } else {
        Add(ScanItem::kParent, name, position);
    }
    namesParent = true;
}

void PreambleScanner::FileName()
{
    Read();
    Expect(kTypeSpecial, "{");
    NextToken(29, "}");
    ExpectType(kTypeWord);
    const TextString name = text;
    const std::int32_t position = startCount;
    NextToken(29, "}");
    Expect(kTypeDelimiter, "}");
    Add(ScanItem::kFileName, name, position);
}

void PreambleScanner::IncludeGraphics()
{
    const char* delimiters = "[]{}";
    NextToken(29, delimiters);
    // Two reads pass the option text and its "]"; blanks do not split the text, because white
    // space ends no word in plain kDelimiters mode. The third read fetches the brace.
    if (Is(kTypeDelimiter, "[")) {
        NextToken(kDelimiters, delimiters);
        NextToken(kDelimiters, delimiters);
        NextToken(29, delimiters);
    }
    Expect(kTypeDelimiter, "{");
    NextToken(kDelimiters, delimiters);
    ExpectType(kTypeWord);
    const TextString name = text;
    const std::int32_t position = startCount;
    NextToken(29, delimiters);
    Expect(kTypeDelimiter, "}");
    Add(ScanItem::kIncludeGraphics, name, position);
}

// Passes over the argument so that commands inside it add no items: \verb|\input{x}| is read as
// verb, |, \input{x}, |. The delimiter is the character behind verb or verb*. It may be a special
// character and thus a token of its own, so the next token is joined on before looking.
void PreambleScanner::Verbatim()
{
    std::string combined = text.str();
    Read();
    combined += leadingWhite.str() + text.str();
    std::size_t at = 4;
    if (combined.size() > at && combined[at] == '*') ++at;
    if (combined.size() <= at) throw ParseFailure();
    const char delimiter = combined[at];
    if (delimiter == '*' || std::isspace(static_cast<unsigned char>(delimiter)) || std::isalpha(static_cast<unsigned char>(delimiter)))
        throw ParseFailure();
    // Goes back to the start of the command word, to read everything again with only the found
    // delimiter active.
    UnreadToken();
    UnreadToken();
    const char delimiters[2] = {delimiter, 0};
    NextToken(kDelimiters, delimiters);
    ExpectType(kTypeWord);
    NextToken(kDelimiters, delimiters);
    ExpectType(kTypeDelimiter);
    NextToken(kDelimiters, delimiters);
    ExpectType(kTypeWord);
    NextToken(kDelimiters, delimiters);
    ExpectType(kTypeDelimiter);
}

void PreambleScanner::Markup()
{
    Read();
    Expect(kTypeSpecial, "{");
    NextToken(29, "=,}");
    const bool parent = Is(kTypeWord, "LaTeXparent");
    if (!parent && !Is(kTypeWord, "CSTFile")) {
        NextToken(kDelimiters, "\n");
        return;
    }
    NextToken(29, "=,}");
    Expect(kTypeDelimiter, "=");
    NextToken(kDelimiters, "}");
    ExpectType(kTypeWord);
    const TextString value = text;
    const std::int32_t position = startCount;
    NextToken(kDelimiters, "}");
    Add(parent ? ScanItem::kMarkupParent : ScanItem::kScreenTagFile, value, position);
    if (parent) namesParent = true;
}

// Starts behind an opening brace, hence depth 1: for {a{b}c} it goes 1, 2, 1, 0. Escaped braces
// are parts of words and do not count, and the end of the text ends an unclosed group.
void PreambleScanner::SkipBraceGroup()
{
    int depth = 1;
    while (depth > 0) {
        NextToken(29, "{}");
        if (type == kTypeEnd) return;
        if (Is(kTypeDelimiter, "{")) ++depth;
        if (Is(kTypeDelimiter, "}")) --depth;
    }
}

void PreambleScanner::GraphicFrame()
{
    Read();
    Expect(kTypeSpecial, "{");
    const char* valueDelimiters = ";{}";
    NextToken(29, valueDelimiters);
    ExpectType(kTypeWord);
    std::uint32_t frameKind = ScanItem::kFrameOther;
    TextString file, snapshot, viewer;
    std::int32_t filePosition = 0, snapshotPosition = 0, viewerPosition = 0;
    bool valid = false;
    while (type == kTypeWord) {
        const std::string key = text.str();
        if (key == "filename" || key == "tempfilename" || key == "VCamFile") {
            const char* quoteDelimiters = "'\";}";
            NextToken(29, quoteDelimiters);
            // Mode 28 leaves out kSkipWhite, so a quoted name keeps its blanks up to the closing
            // quote.
            if (Is(kTypeDelimiter, "'") || Is(kTypeDelimiter, "\"")) NextToken(28, quoteDelimiters);
            TextString& value = key == "filename" ? file : key == "tempfilename" ? snapshot : viewer;
            std::int32_t& position = key == "filename" ? filePosition : key == "tempfilename" ? snapshotPosition : viewerPosition;
            if (type == kTypeWord) {
                value = text;
                position = startCount;
            }
        } else if (key == "valid_file") {
            NextToken(29, valueDelimiters);
            valid = text.Find('T') >= 0;
        } else if (key == "type") {
            NextToken(29, valueDelimiters);
            if (std::strncmp(text.c_str(), "\"MAPLEPLOT", 10) == 0) frameKind = ScanItem::kFramePlot;
        } else if (key == "file-properties" || key == "tempfile-properties") {
            NextToken(29, valueDelimiters);
            // A plot stays a plot in either order: this test leaves it alone when type came first,
            // and type overwrites kFramePlain when it comes later.
            if (frameKind != ScanItem::kFramePlot && (text.Find('N') >= 0 || text.Find('E') >= 0)) frameKind = ScanItem::kFramePlain;
        }
        // The rest of the property, brace groups included.
        if (!Is(kTypeDelimiter, ";") && !Is(kTypeDelimiter, "}")) {
            for (;;) {
                NextToken(kDelimiters, valueDelimiters);
                if (type == kTypeWord) continue;
                if (Is(kTypeDelimiter, "{")) {
                    SkipBraceGroup();
                    continue;
                }
                break;
            }
        }
        if (!Is(kTypeDelimiter, ";")) break;
        NextToken(29, valueDelimiters);
    }
    Expect(kTypeDelimiter, "}");
    auto add = [&](const TextString& name, std::int32_t position) {
        ScanItem& item = Add(frameKind | ScanItem::kFrameGraphic, name, position);
        item.second = path_.GetText();
    };
    if (!viewer.IsEmpty()) add(viewer, viewerPosition);
    // There is no falling back between the two names: with a T in valid_file only tempfilename
    // counts, otherwise only filename. When the one chosen is empty, ParseFailure has the \special
    // scanned as ordinary text.
    if (valid && !snapshot.IsEmpty()) add(snapshot, snapshotPosition);
    else if (!valid && !file.IsEmpty()) add(file, filePosition);
    else throw ParseFailure();
}

// Runs after the whole scan because namesParent, which a construct anywhere in the text can set,
// decides the region the list begins with.
void PreambleScanner::AddRegions()
{
    bool inPreamble = !namesParent;
    for (ScanItem& item : items) {
        // The switch comes before the marking, so an item that changes the region belongs to the
        // new one; if both masks match, the body wins.
        if (item.kind & 0x8F) inPreamble = true;
        if (item.kind & 0x27800) inPreamble = false;
        item.kind |= inPreamble ? ScanItem::kInPreamble : ScanItem::kInBody;
        if (item.kind & ScanItem::kInput) item.kind |= inPreamble ? ScanItem::kInputInPreamble : ScanItem::kInputInBody;
    }
}
