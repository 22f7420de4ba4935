#include "Translator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CommandTable.h"
#include "LineLayout.h"

namespace {

using ltxport::ExportState;

// The shipped command table, read once.
const writerframe::CommandMap& Table()
{
    static writerframe::CommandMap map = [] {
        writerframe::CommandMap m;
        ltxport::ReadCommandTableFile(LTXPORT_TABLE, m);
        return m;
    }();
    return map;
}

std::string Token(const std::string& tag, const std::string& body, const std::string& et = "")
{
    std::string header = "<p type=\"texpara\" tag=\"" + tag + "\"" + et + ">";
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03zu", header.size() + 3);
    return digits + header + body;
}

// Translates paragraphs one after another as one export does.
struct Export {
    ExportState state;
    int count = 0;
    std::string preamble;
    std::string Paragraph(const std::string& token, bool* parsed = nullptr)
    {
        state.commands = &Table();
        state.preamble = preamble;
        state.paragraphCount = count++;
        ltxport::grammar::ParseState parse(token, &Table(), nullptr);
        ltxport::Translator t(state, parse);
        parse.SetSink(&t);
        const bool ok = parse.Parse();
        if (parsed) *parsed = ok;
        return ok ? t.Output().text : std::string("<unparsed>");
    }
    std::string Body(const std::string& body) { return Paragraph(Token("Body Text", body)); }
};

std::string Trimmed(std::string t)
{
    while (!t.empty() && (t.front() == '\r' || t.front() == '\n')) t.erase(0, 1);
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
    return t;
}

}  // namespace

TEST(PortableTranslation, Probe)
{
    Export e;
    auto show = [&](const std::string& tok) { std::cout << "[" << tok << "]\n=> [" << e.Paragraph(tok) << "]\n"; };
    show(Token("section", "Intro \\label{s1}"));
    show(Token("Body Text", "\\QIT{\\QLN}first", " et=\"itemize\""));
    show(Token("Body Text", "\\QIT{\\QLN}second", " et=\"itemize\""));
    show(Token("Body Text", "\\QIT{\\QLI{a}}inner", " et=\"itemize\" et=\"description\""));
    show(Token("Body Text", "after \\FOOTNOTE{0}{b}{note} x"));
    show(Token("Body Text", "\\EQN{0}{}{}{}{\\RD{\\CELL{x=1}}{1}{}{eq1}{}}"));
    show(Token("Body Text", "\\EQN{7}{}{}{}{\\RD{\\CELL{a&=b&c}}{0}{}{}{}\\RD{\\CELL{d&=e}}{1}{}{}{}}"));
    show(Token("Body Text", "$\\MATRIX{2,2}{c}\\VR{,,c,,,,,,,,,,,,}\\HR{,,}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}$"));
    show(Token("Body Text", "\\TABLE{2,2}{c}\\VR{{1,,l,,,,},{1,,c,,,,}}\\HR{{\\hline},{},{\\hline}}\\CELL{a}\\CELL{b}\\CELL{c}\\CELL{d}"));
    show(Token("Body Text", "see \\HYPERLINK{lab}{here} and \\HREF{http://x.org/a}{}{site}"));
    show(Token("Body Text", "\\FRAME{dtbpF}{2in}{1in}{0in}{\\Qcb{Cap}}{\\Qlb{fig1}}{a.png}{\\special{language \"Scientific Word\";type \"GRAPHIC\";display \"USEDEF\";valid_file \"F\";width 2in;height 1in;depth 0in;original-width 4in;original-height 2in;cropleft \"0\";croptop \"1\";cropright \"1\";cropbottom \"0\";filename 'a.png';file-properties \"XNPEU\";}}"));
    show(Token("Body Text", "Title here", " et=\"f_0\""));
    show(Token("Body Text", "Body after"));
    show(Token("verbatim", "a  b\r\nc"));
    show(Token("Body Text", "\\QIT{\\QBI{}{key1}}Ref one", " et=\"thebibliography\""));
    show(Token("Body Text", "\\QBIBTEX{x}{plain,refs}"));
}
