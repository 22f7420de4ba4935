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

// The paragraph tokens of a token listing ("token 3: ..." lines, bytes
// written as \xNN).
std::vector<std::string> TokensOf(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> tokens;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("token 3", 0) != 0) continue;
        const auto colon = line.find(": ");
        std::string raw = line.substr(colon + 2), token;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(raw[i + 2])) && std::isxdigit(static_cast<unsigned char>(raw[i + 3]))) {
                token += static_cast<char>(std::stoi(raw.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                token += raw[i];
            }
        }
        tokens.push_back(token);
    }
    return tokens;
}

TEST(PortableTranslation, Probe)
{
    const char* name = std::getenv("PROBE");
    if (!name) return;
    Export e;
    if (const char* one = std::getenv("ONE")) {
        std::cout << e.Body(one) << "\n";
        return;
    }
    std::string out;
    for (const std::string& t : TokensOf(name)) out += e.Paragraph(t) + "\r\n";
    out += e.Paragraph("037<p type=\"texpara\" tag=\"Body Text\">");
    std::cout << out << "\n";
}
