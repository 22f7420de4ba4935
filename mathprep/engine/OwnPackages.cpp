// The document's own packages (files beside it) are not read as TeX: a
// package's code is written for LaTeX's kernel, which mathprep does not
// have. One thing of theirs matters to the reading of the document, though:
// an environment whose begin code is \verbatim (or \Verbatim) holds text
// that LaTeX never reads as TeX. Read as TeX, the code shown in such an
// environment defines and runs commands (\def\@..., \endinput) and can
// take the rest of the document with it. Those environments are found in
// the package's text and made verbatim, as the document's own are.
#include "mathprep/engine/Engine.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "AsciiText.h"

namespace mathprep {

namespace {

using asciitext::IsLetter;

// The package's text without its comments (a % not escaped by \ ends the
// line's text).
std::string WithoutComments(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            out += c;
            out += text[++i];
        } else if (c == '%') {
            while (i < text.size() && text[i] != '\n') ++i;
            // A comment's line end is no blank: TeX drops it.
        } else {
            out += c;
        }
    }
    return out;
}

void SkipTextBlanks(const std::string& t, size_t& i)
{
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
}

// Reads the braced group at t[i] (nested groups and escaped braces kept);
// false when there is none or it never ends.
bool ReadGroup(const std::string& t, size_t& i, std::string& out)
{
    const char open = '{', close = '}';
    if (i >= t.size() || t[i] != open) return false;
    int depth = 0;
    size_t start = i + 1;
    for (; i < t.size(); ++i) {
        if (t[i] == '\\') {
            ++i;
            continue;
        }
        if (t[i] == open) ++depth;
        else if (t[i] == close && --depth <= 0) {
            out = t.substr(start, i - start);
            ++i;
            return true;
        }
    }
    return false;
}

// True when the begin code itself ends in verbatim reading: \verbatim at
// the code's own level, not in a group (where it belongs to a definition
// the code makes, as an environment that redefines another one).
bool NamesVerbatim(const std::string& body)
{
    std::string code;
    int depth = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '\\' && i + 1 < body.size()) {
            if (depth == 0) code += body.substr(i, 2);
            ++i;
            continue;
        }
        if (c == '{') ++depth;
        else if (c == '}') --depth;
        else if (depth == 0) code += c;
    }
    for (const char* cs : {"\\verbatim", "\\Verbatim"}) {
        size_t len = std::char_traits<char>::length(cs);
        for (size_t at = code.find(cs); at != std::string::npos; at = code.find(cs, at + 1)) {
            size_t after = at + len;
            if (after >= code.size() || !IsLetter(code[after])) return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> VerbatimEnvironmentsOf(const std::string& packageText)
{
    std::vector<std::string> names;
    std::string t = WithoutComments(packageText);
    for (const char* cmd : {"\\newenvironment", "\\renewenvironment"}) {
        size_t len = std::char_traits<char>::length(cmd);
        for (size_t at = t.find(cmd); at != std::string::npos; at = t.find(cmd, at + 1)) {
            size_t i = at + len;
            if (i < t.size() && IsLetter(t[i])) continue;
            if (i < t.size() && t[i] == '*') ++i;
            SkipTextBlanks(t, i);
            std::string name, begin;
            if (!ReadGroup(t, i, name)) continue;
            SkipTextBlanks(t, i);
            for (int k = 0; k < 2; ++k) {
                if (i < t.size() && t[i] == '[') {
                    size_t j = i;
                    int depth = 0;
                    for (; j < t.size(); ++j) {
                        if (t[j] == '{') ++depth;
                        else if (t[j] == '}') --depth;
                        else if (t[j] == ']' && depth == 0) break;
                    }
                    if (j >= t.size()) break;
                    i = j + 1;
                    SkipTextBlanks(t, i);
                }
            }
            if (!ReadGroup(t, i, begin)) continue;
            bool plainName = !name.empty();
            for (char c : name) plainName = plainName && (IsLetter(c) || c == '*' || c == '-' || c == '@');
            if (plainName && NamesVerbatim(begin)) names.push_back(name);
        }
    }
    return names;
}

// \zks@ownverbenvs{list}: for each package of the comma-separated list
// that lies beside the document as <name>.sty, its verbatim environments
// are handed to \zks@ownverbenv{<environment>}, which the format defines.
bool ExpandOwnVerbatimEnvironments(Expandable*, Token&, SymbolData*&)
{
    TokenList names;
    ScanToks(&names, false);
    std::vector<std::string> packages(1);
    for (const Token& t : names.tokens) {
        if (t.kind == ControlSequence) continue;
        if (t.chr == ',') packages.emplace_back();
        else if (t.kind != Spacer && t.chr < 128) packages.back() += static_cast<char>(t.chr);
    }
    std::filesystem::path folder = std::filesystem::path(g_run.inputName).parent_path();
    int handler = g_cstable.LookupName("zks@ownverbenv", true);
    auto* list = new TokenList;
    for (const std::string& package : packages) {
        if (package.empty() || package.find('/') != std::string::npos) continue;
        std::ifstream in(folder / (package + ".sty"), std::ios::binary);
        if (!in) continue;
        std::ostringstream text;
        text << in.rdbuf();
        for (const std::string& env : VerbatimEnvironmentsOf(text.str())) {
            list->Append(MakeCs(handler));
            list->Append(MakeChar(BeginGroup, '{'));
            for (char c : env) list->Append(MakeChar(IsLetter(c) ? Letter : OtherChar, static_cast<unsigned char>(c)));
            list->Append(MakeChar(EndGroup, '}'));
        }
    }
    if (list->tokens.empty()) {
        delete list;
        return false;
    }
    g_input.PushTokenList(list);
    return false;
}

}  // namespace mathprep
