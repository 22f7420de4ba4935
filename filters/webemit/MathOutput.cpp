#include "MathOutput.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "AuthorTex.h"
#include "ByteBuffer.h"
#include "DocumentKeys.h"
#include "FileSpec.h"
#include "FilterFile.h"
#include "FilterInterface.h"
#include "GraphicsState.h"
#include "ParagraphPreparation.h"
#include "KeptTables.h"
#include "LengthAssignments.h"
#include "ShortEquations.h"
#include "TextConvert.h"
#include "TexPictures.h"
#include "TextString.h"
#include "Translator.h"
#include "WriterCurrent.h"

namespace webemit {

using writerframe::OutputText;

namespace {

using ConvertFn = int (*)(const char*, int (*)(int, const char*), int);

MathServices& Services()
{
    static MathServices services;
    return services;
}

int& PictureNumber()
{
    static int number = 0;
    return number;
}

// What the converter answered for the formula in progress.
struct ConverterReply {
    std::string mathml;
    bool rejected = false;
};
ConverterReply& Reply()
{
    static ConverterReply reply;
    return reply;
}

// Alternative texts longer than this are replaced by "MATH".
constexpr int kLongestAltText = 20;

// The formulas of the paragraph last seen, converted in one batch: the
// converter's round trip is paid once a paragraph instead of once a
// formula. Keyed by kind ('I' or 'D') and source, so an entry is right for
// any paragraph that holds the same formula.
struct FormulaBatch {
    // The paragraph's text itself: a later paragraph may lie at the same
    // address with the same length.
    std::string paragraph;
    std::unordered_map<std::string, ConverterReply> replies;
    std::vector<ConverterReply*> pending;
};
FormulaBatch& Batch()
{
    static FormulaBatch batch;
    return batch;
}

int BatchReply(int index, int code, const char* text)
{
    auto& pending = Batch().pending;
    if (index < 0 || static_cast<std::size_t>(index) >= pending.size()) return 1;
    ConverterReply& reply = *pending[static_cast<std::size_t>(index)];
    if (code < 1000) reply.mathml.append(text ? text : "").append("\r\n");
    else reply.rejected = true;
    return 1;
}

// The formulas the paragraph translation will hand over: inline ones
// between dollars, displayed ones from \EQN to the end of its groups.
void CollectFormulas(std::string_view text, std::vector<std::string>& keys)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (text.compare(i, 4, "\\EQN") == 0) {
                std::size_t end = i + 4, group = end;
                while (group < text.size() && text[group] == '{') {
                    end = GroupEnd(text, group);
                    if (end == std::string_view::npos) return;
                    group = end + 1;
                }
                if (group > i + 4) keys.push_back("D" + std::string(text.substr(i, end - i + 1)));
                i = end;
            } else {
                ++i;
            }
        } else if (text[i] == '$') {
            std::size_t close = i + 1;
            while (close < text.size() && text[close] != '$') close += text[close] == '\\' ? 2 : 1;
            if (close >= text.size()) return;
            keys.push_back("I" + std::string(text.substr(i, close - i + 1)));
            i = close;
        }
    }
}

// What the converter reads of a formula: a package's abbreviations (a
// character it makes active in formulas) and the document's own macros
// expanded (a runaway expansion leaves the formula as written).
std::string ConverterSource(std::string source)
{
    if (Services().documentCode) Services().documentCode->ExpandMathActive(source);
    Services().macros.Expand(source, true);
    return source;
}

void ConvertParagraphFormulas(std::string_view text, lwp::LibraryHandle converter)
{
    FormulaBatch& batch = Batch();
    batch.paragraph = text;
    batch.replies.clear();
    batch.pending.clear();
    using ConvertManyFn = int (*)(int, const char* const*, const int*, int (*)(int, int, const char*));
    auto convertMany = reinterpret_cast<ConvertManyFn>(lwp::GetProcByName(converter, "ConvertMany"));
    if (!convertMany) return;
    std::vector<std::string> keys;
    CollectFormulas(text, keys);
    std::vector<std::string> expanded;
    std::vector<int> display;
    for (const std::string& key : keys) {
        auto [entry, fresh] = batch.replies.try_emplace(key);
        if (!fresh) continue;
        batch.pending.push_back(&entry->second);
        expanded.push_back(ConverterSource(key.substr(1)));
        display.push_back(key[0] == 'D' ? 1 : 0);
    }
    std::vector<const char*> sources;
    for (const std::string& source : expanded) sources.push_back(source.c_str());
    if (sources.empty()) return;
    if (convertMany(static_cast<int>(sources.size()), sources.data(), display.data(), &BatchReply) != 0) batch.replies.clear();
    batch.pending.clear();
}

// The formulas of one paragraph as the paragraph translation will ask for
// them (one it asks for otherwise, through a macro the body defines
// meanwhile, is merely converted in its turn), as the converter reads them.
void AheadFormulasOf(const std::string& paragraph, std::vector<std::string>& sources, std::vector<int>& display)
{
    std::string text = paragraph;
    filtercore::KeptTablesAsTables(text);
    writerframe::PrepareParagraph(text);
    // A display a kept command holds is converted as any display.
    filtercore::KeptDisplaysAsEquations(
        text, true, text.find("\\(") == std::string::npos || !Services().documentCode || !Services().documentCode->Redefines("\\("));
    std::vector<std::string> keys;
    CollectFormulas(text, keys);
    for (const std::string& key : keys) {
        sources.push_back(ConverterSource(key.substr(1)));
        display.push_back(key[0] == 'D' ? 1 : 0);
    }
}

// The formulas of the paragraphs the writer has been handed so far, noted
// as each comes in: the converter is told of them at once, so a converter
// process the document needs starts while the rest comes in, and the
// formulas are handed over ahead from here at the close.
struct NotedFormulas {
    std::size_t paragraphs = 0;
    std::vector<std::string> sources;
    std::vector<int> display;
    using PrepareFn = int (*)(int, const char* const*, const int*);
    PrepareFn prepare = nullptr;
    bool looked = false;
};
NotedFormulas& Noted()
{
    static NotedFormulas noted;
    return noted;
}

bool MathAsMathML()
{
    const MathServices& services = Services();
    return (services.exportFlags2 & kMathAsMathMLBit) && services.converter;
}

}  // namespace

void NoteParagraphFormulas(const std::string& paragraph)
{
    if (!MathAsMathML()) return;
    NotedFormulas& noted = Noted();
    const std::size_t from = noted.sources.size();
    AheadFormulasOf(paragraph, noted.sources, noted.display);
    ++noted.paragraphs;
    if (!noted.looked) {
        noted.prepare = reinterpret_cast<NotedFormulas::PrepareFn>(lwp::GetProcByName(Services().converter, "PrepareConverter"));
        noted.looked = true;
    }
    if (!noted.prepare || from == noted.sources.size()) return;
    std::vector<const char*> texts;
    for (std::size_t i = from; i < noted.sources.size(); ++i) texts.push_back(noted.sources[i].c_str());
    noted.prepare(static_cast<int>(texts.size()), texts.data(), noted.display.data() + from);
}

void ConvertFormulasAhead(const std::vector<std::string>& paragraphs)
{
    if (!MathAsMathML()) return;
    using ConvertAheadFn = int (*)(int, const char* const*, const int*);
    auto convertAhead = reinterpret_cast<ConvertAheadFn>(lwp::GetProcByName(Services().converter, "ConvertAhead"));
    // The formulas noted as the paragraphs came in, unless these are others.
    NotedFormulas noted = std::move(Noted());
    Noted() = NotedFormulas{};
    if (!convertAhead) return;
    if (noted.paragraphs != paragraphs.size()) {
        noted = NotedFormulas{};
        for (const std::string& paragraph : paragraphs) AheadFormulasOf(paragraph, noted.sources, noted.display);
    }
    std::vector<const char*> texts;
    for (const std::string& source : noted.sources) texts.push_back(source.c_str());
    if (!texts.empty()) convertAhead(static_cast<int>(texts.size()), texts.data(), noted.display.data());
}

namespace {

int IndentLevel()
{
    const int* level = Services().indentLevel;
    return level ? *level : 0;
}

// The page's reference to a file the host wrote: relative to the page's
// folder when possible, with forward slashes.
std::string PageLink(const std::string& path)
{
    const std::string& page = Services().outputPath;
    if (path.empty() || path[0] != '/' || page.empty()) {
        std::string link = path;
        for (char& c : link)
            if (c == '\\') c = '/';
        return link;
    }
    const std::size_t slash = page.rfind('/');
    const FileSpec folder(TextString(page.substr(0, slash == std::string::npos ? 0 : slash + 1).c_str()));
    return MakeFileUrl(FileSpec(TextString(path.c_str())), folder).str();
}

// The formula's TeX as its author wrote it, escaped, where its MathML should
// have been: a formula the converter rejects still reaches the reader.
void WriteTexSource(std::string_view source, std::string_view id)
{
    // The equation's label stays an anchor that links can reach.
    const std::string anchor = id.empty() ? std::string() : " id=\"" + EscapeHtml(HtmlId(id)) + "\"";
    Current().Write("<code class=\"tex-source\"" + anchor + ">" + EscapeHtml(filtercore::AuthorTex(source)) + "</code>");
}

// Callbacks handed to the template expander: the formatter comes as the
// user value.
void TextItem(char* buffer, int* length, const TextString& field, uintptr_t user)
{
    std::string value;
    reinterpret_cast<const htmlItemFormatter*>(user)->ItemText(field.str(), value);
    const int size = static_cast<int>(value.size());
    if (buffer && size < *length) std::memcpy(buffer, value.c_str(), value.size() + 1);
    *length = size + 1;
}

void IntegerItem(int32_t* value, const TextString& field, uintptr_t user)
{
    long long v = 0;
    if (reinterpret_cast<const htmlItemFormatter*>(user)->ItemInteger(field.str(), v)) *value = static_cast<int32_t>(v);
}

void UnsignedItem(uint32_t* value, const TextString& field, uintptr_t user)
{
    long long v = 0;
    if (reinterpret_cast<const htmlItemFormatter*>(user)->ItemInteger(field.str(), v)) *value = static_cast<uint32_t>(v);
}

}  // namespace

void SetMathServices(MathServices services)
{
    Services() = std::move(services);
    Batch() = FormulaBatch{};
    Noted() = NotedFormulas{};
}
MathServices& CurrentMathServices() { return Services(); }
void ResetPictureNumber() { PictureNumber() = 0; }
int NextPictureNumber() { return ++PictureNumber(); }

void DefineDocumentMacros(std::string_view preamble, const std::string& documentFolder, const std::string& classLine)
{
    Services().macros = filtercore::DocumentMacros::ForDocument(preamble, documentFolder);
    Services().installed.Reset(std::string(preamble), classLine, documentFolder);
    // Formulas converted or noted before now were read without these
    // commands.
    Batch() = FormulaBatch{};
    Noted() = NotedFormulas{};
}

void AddDocumentMacros(std::string_view definitions)
{
    Services().macros.Read(definitions);
    if (Services().texPictures) Services().texPictures->AddBodyDefinition(definitions);
    Batch() = FormulaBatch{};
}

void ExpandDocumentMacrosInText(std::string& paragraph)
{
    const filtercore::DocumentMacros& macros = Services().macros;
    if (macros.Empty()) return;
    std::size_t from = 0;
    if (paragraph.size() > 3 && std::isdigit(static_cast<unsigned char>(paragraph[0]))) {
        const std::size_t header = paragraph.find('>');
        if (header == std::string::npos) return;
        from = header + 1;
    }
    if (paragraph.find('\\', from) == std::string::npos) return;
    // Verbatim text (\QTv{n}{...}, \verb|...|) and comment blocks
    // (\QCOM{n}{...}: their text is counted, so it must not change) stand
    // aside while the rest is expanded, each piece as a mark of its own.
    std::string body = paragraph.substr(from);
    std::vector<std::string> aside;
    constexpr std::string_view kAside = "\\QLWaside{";
    for (std::size_t at = body.find('\\'); at != std::string::npos; at = body.find('\\', at)) {
        std::size_t end = std::string::npos;
        const std::size_t word = body.compare(at, 5, "\\QTv{") == 0    ? 4
                                 : body.compare(at, 6, "\\QTvs{") == 0 ? 5
                                 : body.compare(at, 6, "\\QCOM{") == 0 ? 5
                                                                       : 0;
        if (const std::size_t block = word ? CountedBlockEnd(body, at + word) : at; block != at + word) {
            end = block;
        } else if (const std::size_t listing = VerbatimEnvironmentEnd(body, at); listing != std::string::npos) {
            end = listing;
        } else if (body.compare(at, 5, "\\QTO{") == 0) {
            // A kept command of the document's own is expanded where it is
            // written out (ExpandOwnDefinitions), in its span.
            const std::size_t nameEnd = body.find('}', at + 5);
            if (nameEnd != std::string::npos && macros.Defines(std::string_view(body).substr(at + 5, nameEnd - at - 5)) &&
                nameEnd + 1 < body.size() && body[nameEnd + 1] == '{') {
                int depth = 0;
                for (std::size_t p = nameEnd + 1; p < body.size(); ++p) {
                    if (body[p] == '\\') ++p;
                    else if (body[p] == '{') ++depth;
                    else if (body[p] == '}' && --depth == 0) {
                        end = p + 1;
                        break;
                    }
                }
            }
        } else if (body.compare(at, 5, "\\verb") == 0 && at + 5 < body.size() && !std::isalpha(static_cast<unsigned char>(body[at + 5]))) {
            std::size_t d = at + 5;
            if (body[d] == '*' && d + 1 < body.size()) ++d;
            const std::size_t close = body.find(body[d], d + 1);
            if (close != std::string::npos) end = close + 1;
        }
        if (end == std::string::npos) {
            at += 2;
            continue;
        }
        const std::string mark = std::string(kAside) + std::to_string(aside.size()) + "}";
        aside.push_back(body.substr(at, end - at));
        body.replace(at, end - at, mark);
        at += mark.size();
    }
    std::string expanded = body;
    if (!macros.Expand(expanded) || expanded == body) return;
    if (filtercore::HoldsConditional(expanded) && !filtercore::HoldsConditional(body)) return;
    // The lengths the expansion brought (a logo's \kern-.1em) are no text.
    filtercore::KeepLengthsWithTheirCommands(expanded);
    for (std::size_t i = aside.size(); i-- > 0;) {
        const std::string mark = std::string(kAside) + std::to_string(i) + "}";
        const std::size_t at = expanded.find(mark);
        if (at == std::string::npos) return;  // a macro took it apart: the text stays as written
        expanded.replace(at, mark.size(), aside[i]);
    }
    paragraph.replace(from, std::string::npos, expanded);
}

namespace {
bool WriteTexPicture(const std::string& source, bool display, std::string_view id);
}  // namespace

bool WriteDrawnPicture(const std::string& tex) { return WriteTexPicture(tex, true, {}); }

int MathMLLine(int code, const char* text)
{
    ConverterReply& reply = Reply();
    if (code < 1000) {
        reply.mathml += text ? text : "";
        reply.mathml += "\r\n";
    } else {
        reply.rejected = true;
    }
    return 1;
}

void ConvertMath(std::string_view text, int start, int end, bool display, std::string_view id)
{
    if (start < 0 || end < start || static_cast<std::size_t>(end) >= text.size()) return;
    const std::string source(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start + 1)));
    MathServices& services = Services();
    auto convert = services.converter
                       ? reinterpret_cast<ConvertFn>(lwp::GetProcByName(services.converter, display ? "ConvertDisplay" : "ConvertInline"))
                       : nullptr;
    ConverterReply& reply = Reply();
    reply = ConverterReply{};
    const int level = IndentLevel();
    const int indent = level == 0 ? 3 : level;
    int result = 1;
    if (convert) {
        FormulaBatch& batch = Batch();
        if (batch.paragraph != text) ConvertParagraphFormulas(text, services.converter);
        const auto known = batch.replies.find((display ? "D" : "I") + source);
        if (known != batch.replies.end() && (known->second.rejected || !known->second.mathml.empty())) {
            reply = known->second;
            result = 0;
        } else {
            result = convert(ConverterSource(source).c_str(), &MathMLLine, indent + 2);
        }
        // A formula refused with the document's own definitions is tried
        // once more with those of the packages it loads.
        if (result != 0 || reply.rejected || reply.mathml.empty()) {
            std::string retry = ConverterSource(source);
            if (services.installed.Expand(retry)) {
                reply = ConverterReply{};
                result = convert(retry.c_str(), &MathMLLine, indent + 2);
            }
        }
    }
    if (result != 0 || reply.rejected || reply.mathml.empty()) {
        if (!WriteTexPicture(source, display, id)) WriteTexSource(source, id);
        return;
    }
    const auto& settings = services.mathmlSettings;
    const auto setting = [&settings](std::size_t i) { return i < settings.size() ? settings[i] : std::string(); };
    std::string open = setting(display ? 1 : 2);
    if (!id.empty()) {
        std::erase(open, '>');
        open += " id=\"" + EscapeHtml(HtmlId(id)) + "\" >";
    }
    OutputText& cur = Current();
    cur.Write(open);
    cur.Write("\n");
    cur.Write(reply.mathml);
    cur.Write(std::string(static_cast<std::size_t>(indent), ' '));
    cur.Write(setting(19));
}

namespace {

void WriteAlt(std::string_view formula, bool whole = false)
{
    OutputText& cur = Current();
    cur.Write(" alt=\"");
    if (!whole && formula.size() > static_cast<std::size_t>(kLongestAltText)) {
        cur.Write("MATH");
    } else {
        for (const char c : formula) {
            switch (c) {
            case '"': cur.Write("'"); break;
            case '<': cur.Write("&lt;"); break;
            case '>': cur.Write("&gt;"); break;
            case '&': cur.Write("&amp;"); break;
            default: cur.WriteChar(c); break;
            }
        }
    }
    cur.Write("\"");
}

}  // namespace

void WriteDisplayAlt(int start, int end, std::string_view text)
{
    WriteAlt(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start + 1)));
}

std::string InlineAltText(int start, int end, std::string_view text)
{
    if (end - start + 1 > kLongestAltText) return "MATH";
    return EscapeHtml(std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start + 1))));
}

void WritePictureSource(std::string_view name) { Current().Write("src=\"" + PageLink(std::string(name)) + "\""); }

std::string LookUpTranslation(const std::string& name) { return Services().translations[name]; }

namespace {

// The img of a formula's picture: a display in a span of its own, an inline
// formula through the page's template for inline pictures.
void WritePicture(const std::string& path, const PictureInfo& info, bool display, std::string_view id, std::string_view extraAttributes,
                  std::string_view alt, bool wholeAlt = false)
{
    const int width = static_cast<int>(info.width * info.scaleX * 0.01);
    const int height = static_cast<int>(info.height * info.scaleY * 0.01);
    OutputText& cur = Current();
    if (display) {
        cur.Write("<span class=\"displayed\">");
        cur.Write("<img ");
        if (!id.empty()) cur.Write("id=\"" + EscapeHtml(HtmlId(id)) + "\" ");
        if (strcasecmp(info.extension.c_str(), ".wmf") == 0) {
            cur.Write("height=\"");
            writerframe::WriteNumber(height);
            cur.Write("\" ");
        }
        if (!extraAttributes.empty()) {
            cur.Write(extraAttributes);
            cur.Write(" ");
        }
        WritePictureSource(path);
        WriteAlt(alt, wholeAlt);
        cur.Write(" />");
        cur.Write("</span>");
        return;
    }
    inlineGraphicFormatter formatter;
    formatter.width = static_cast<unsigned>(std::max(width, 0));
    formatter.height = height;
    formatter.depth = info.depth;
    formatter.source = PageLink(path);
    formatter.alt = !wholeAlt && alt.size() > static_cast<std::size_t>(kLongestAltText) ? "MATH" : EscapeHtml(std::string(alt));
    ExpandItemTemplate(formatter, LookUpTranslation("inlineMathGraphics"));
}

// A formula the converter refused, as TeX typesets it with the document's
// own definitions; its TeX as written is the picture's alternative text.
bool WriteTexPicture(const std::string& source, bool display, std::string_view id)
{
    TexFormulaPictures* tex = Services().texPictures;
    if (!tex) return false;
    const std::string formula = filtercore::AuthorTex(source);
    const int number = PictureNumber() + 1;
    PictureInfo info;
    const std::string path = tex->Make(formula, display, number, info);
    if (path.empty()) return false;
    // A formula met before shows the picture made then.
    const std::string numbered = "__" + std::to_string(number) + info.extension;
    if (path.size() >= numbered.size() && path.compare(path.size() - numbered.size(), numbered.size(), numbered) == 0)
        PictureNumber() = number;
    // The label stays an anchor that links can reach, inline as well.
    if (!display && !id.empty()) Current().Write("<a id=\"" + EscapeHtml(HtmlId(id)) + "\"></a>");
    // The whole TeX, however long: the picture of a formula no converter
    // reads is understood through it alone ("MATH" would say nothing).
    WritePicture(path, info, display, id, {}, formula, true);
    return true;
}

}  // namespace

void MathAsImage(int headerStart, int headerEnd, int start, int end, std::string_view text, bool display, std::string_view id,
                 std::string_view extraAttributes)
{
    if (start < 0 || end < start || static_cast<std::size_t>(end) >= text.size()) return;
    std::string source;
    if (headerStart != headerEnd && headerStart >= 0 && headerEnd >= headerStart && static_cast<std::size_t>(headerEnd) < text.size()) {
        source = "\n\t\n";
        source += text.substr(static_cast<std::size_t>(headerStart), static_cast<std::size_t>(headerEnd - headerStart + 1));
    }
    source += text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start + 1));
    PictureHost* host = Services().pictures;
    if (!host) {
        // No picture maker in this host: the formula is written as MathML
        // rather than as a picture without a file.
        ConvertMath(text, start, end, display, id);
        return;
    }
    PictureInfo info;
    host->PreparePicture(0, 0);
    host->PreparePicture(NextPictureNumber(), display ? 1 : 0);
    const std::string path = host->MakePicture(source, info);
    if (path.empty()) {
        // The host made no file: a picture without a source would be lost.
        ConvertMath(text, start, end, display, id);
        return;
    }
    WritePicture(path, info, display, id, extraAttributes,
                 text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start + 1)));
}

bool htmlItemFormatter::ItemText(const std::string& name, std::string& value) const
{
    if (name == "transparentPositioningGraphic") value = Services().transparentImage;
    else if (name == "LineBreak") value = "<zksBreak>";
    else if (name == "LineBreakAndIndent") value = "<zksBreakIndent>";
    else if (name == "LineBreakAndOutdent") value = "<zksBreakOutdent>";
    else return false;
    return true;
}

bool htmlItemFormatter::ItemInteger(const std::string&, long long&) const { return false; }

bool inlineGraphicFormatter::ItemText(const std::string& name, std::string& value) const
{
    if (name == "graphicSource") value = source;
    else if (name == "graphicAltText") value = alt;
    else if (name == "caption") value = Caption();
    else return htmlItemFormatter::ItemText(name, value);
    return true;
}

bool inlineGraphicFormatter::ItemInteger(const std::string& name, long long& value) const
{
    const auto below = static_cast<long long>(height * depth);
    if (name == "heightPlusDepth") value = static_cast<long long>((depth + 1) * height);
    else if (name == "width") value = width;
    else if (name == "height") value = height;
    else if (name == "depth") value = below;
    else if (name == "minusDepth") value = -below;
    else if (name == "heightMinusDepth") value = height - below;
    else return false;
    return true;
}

void ExpandItemTemplate(const htmlItemFormatter& formatter, const std::string& itemTemplate)
{
    FormatArgConverters converters{};
    converters.delimiter = '|';
    converters.stringConverter = &TextItem;
    converters.intConverter = &IntegerItem;
    converters.unsignedConverter = &UnsignedItem;
    converters.userData = reinterpret_cast<uintptr_t>(&formatter);
    TextString expanded;
    FormatTextArgs(converters, expanded, TextString(itemTemplate.c_str()));
    const std::string x = expanded.str();
    OutputText& cur = Current();
    std::size_t at = 0;
    while (at < x.size()) {
        const std::size_t element = x.find("<zks", at);
        if (element == std::string::npos) {
            cur.Write(std::string_view(x).substr(at));
            break;
        }
        cur.Write(std::string_view(x).substr(at, element - at));
        const std::size_t close = x.find('>', element);
        const std::size_t after = close == std::string::npos ? x.size() : close + 1;
        const std::string_view name = std::string_view(x).substr(element, after - element);
        if (name == "<zksBreakIndent>") {
            writerframe::ForceLineBreak();
            writerframe::SetLastMarkIndent(3);
        } else if (name == "<zksBreakOutdent>") {
            writerframe::ForceLineBreak();
            writerframe::SetLastMarkIndent(-3);
        } else if (name == "<zksBreak>") {
            writerframe::ForceLineBreak();
        } else {
            cur.Write(name);
        }
        at = after;
    }
}

namespace {

// Frame pictures through the host's graphics record, as the LaTeX writer
// exports them: the record converts the frame's properties and names the
// file it wrote.
class GraphicsRecordPictures : public PictureHost {
public:
    GraphicsRecordPictures(GraphicsExportRecord* record, std::string pagePath) : record_(record), pagePath_(std::move(pagePath)) {}
    void PreparePicture(int, int) override {}
    std::string MakePicture(const std::string&, PictureInfo&) override { return std::string(); }
    bool PrepareFrame(int number, bool) override
    {
        record_->PrepareRequest(number - 1, 0);
        return true;
    }
    int ExportFrame(std::string& properties) override
    {
        ByteBuffer converted;
        record_->ConvertProperties(properties.data(), static_cast<int>(properties.size()), converted, CurrentFilterFile().CodePage());
        if (converted.GetLength()) properties.assign(converted.GetData(), static_cast<std::size_t>(converted.GetLength()));
        const int mode = record_->GraphicsMode();
        if (mode == 1) return kFrameNothing;
        // Nothing exported: the picture is taken as the frame names it (a
        // type the page shows, neither cropped nor scaled), unless it names
        // none.
        if (mode == 0) return properties.find("filename") != std::string::npos ? kFrameNamedInProperties : kFrameNone;
        const std::string exported = record_->ExportedFile().str();
        if (exported.empty()) return kFrameNothing;
        record_->FileExported(TextString(exported.c_str()));
        // A name without a folder of its own lies in the page's folder.
        const std::size_t slash = pagePath_.rfind('/');
        file_ = exported.front() == '/' || slash == std::string::npos ? exported : pagePath_.substr(0, slash + 1) + exported;
        return kFrameNumberedFile;
    }
    std::string NumberedFileName() const override { return file_; }
    double PixelsPerMmX() const override { return 0; }
    double PixelsPerMmY() const override { return 0; }

private:
    GraphicsExportRecord* record_;
    std::string pagePath_;
    std::string file_;
};

}  // namespace

namespace {

// Formula pictures through the editor's picture maker (the options
// record's picture services): the editor draws the formula as the document
// shows it into a folder of its own; the file is then copied beside the
// page, named after it with the picture's number ("page__3.png"), written
// whole under a temporary name first. Frames are the graphics record's
// (PicturesFromGraphicsRecord); this host only draws a frame the record
// could not export.
class EditorPictures : public PictureHost {
public:
    EditorPictures(PictureServices* services, std::string pagePath) : services_(services), pagePath_(std::move(pagePath)) {}
    void PreparePicture(int number, int kind) override
    {
        number_ = number;
        display_ = kind == 1;
    }
    std::string MakePicture(const std::string& source, PictureInfo& info) override
    {
        if (number_ <= 0 || !services_->graphics || !services_->formulaRenderer) return std::string();
        GraphicsState& g = *services_->graphics;
        g.Reset();
        g.Select(0, 0);
        g.Select(number_, display_ ? 1 : 0);
        ByteBuffer text(source.c_str());
        text.AppendByte(0);
        ByteBuffer result(1000);
        services_->formulaRenderer(&g, &text, &result, 0);
        if (g.current.resultKind < 2) return std::string();
        const std::string made = g.FullPath();
        const std::string extension = g.current.extension.empty() ? ".png" : g.current.extension;
        const std::size_t slash = pagePath_.rfind('/');
        const std::size_t dot = pagePath_.rfind('.');
        const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? pagePath_.substr(0, dot)
                                                                                                         : pagePath_;
        // A host that names the pictures after this page wrote the file
        // where it stays (the export's picture folder).
        const std::string target = g.basePath == pagePath_ ? made : stem + "__" + std::to_string(number_) + extension;
        std::string bytes;
        if (!ReadFile(made, bytes) || (target != made && !WriteWhole(target, bytes))) return std::string();
        info = PictureInfo{};
        info.extension = extension;
        PngSize(bytes, info.width, info.height);
        return target;
    }
    bool PrepareFrame(int, bool) override { return false; }
    int ExportFrame(std::string&) override { return kFrameNone; }
    std::string NumberedFileName() const override { return std::string(); }
    double PixelsPerMmX() const override { return 0; }
    double PixelsPerMmY() const override { return 0; }

private:
    static bool ReadFile(const std::string& path, std::string& bytes)
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        const bool ok = !std::ferror(f);
        std::fclose(f);
        return ok && !bytes.empty();
    }
    static bool WriteWhole(const std::string& path, const std::string& bytes)
    {
        const std::string temporary = path + ".part";
        std::FILE* f = std::fopen(temporary.c_str(), "wb");
        if (!f) return false;
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = std::fclose(f) == 0 && ok;
        if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
        std::remove(temporary.c_str());
        return false;
    }
    // The size a PNG file's header gives (left alone for other files).
    static void PngSize(const std::string& bytes, int& width, int& height)
    {
        if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return;
        auto word = [&bytes](std::size_t at) {
            return static_cast<int>((static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
                                    (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]));
        };
        width = word(16);
        height = word(20);
    }

    PictureServices* services_;
    std::string pagePath_;
    int number_ = 0;
    bool display_ = false;
};

}  // namespace

std::unique_ptr<PictureHost> PicturesFromEditor(PictureServices* services, const std::string& pagePath)
{
    if (!services || !services->graphics || !services->formulaRenderer) return nullptr;
    return std::make_unique<EditorPictures>(services, pagePath);
}

std::unique_ptr<PictureHost> PicturesFromGraphicsRecord(void* graphicsExport1, const std::string& pagePath)
{
    if (!graphicsExport1) return nullptr;
    return std::make_unique<GraphicsRecordPictures>(static_cast<GraphicsExportRecord*>(graphicsExport1), pagePath);
}

}  // namespace webemit
