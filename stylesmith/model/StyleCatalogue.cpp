// The style catalogue (the style files of the style folder with their
// document types and descriptions) and context help.
#include <cstring>
#include <fstream>

#include "StyleBase.h"
#include "StyleSettings.h"
#include "base/DirScan.h"
#include "platform/proc/Process.h"

namespace {

// One row of the catalogue. description and type stay empty when the file's header does not give
// them.
struct StyleEntry {
    std::string fileName, description, type;
};

// Room for more than the 300 styles and 100 types of the original
// arrays: a folder with more files lists them all.
std::vector<std::string> g_types;
// Kept in the order in which the folder scan finds the files, while g_types is kept sorted.
// Indexes into either list hold only until the next ScanStyleFiles.
std::vector<StyleEntry> g_styles;

// Strips blanks and tabs; a string made of nothing else becomes empty.
std::string LeftTrimmed(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

std::string Trimmed(const std::string& s)
{
    std::string t = LeftTrimmed(s);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.pop_back();
    return t;
}

// One line of at most 199 characters; the rest of a longer line is
// skipped, so the scan always moves on.
bool ReadLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line)) return false;
    // Files are opened in binary mode, so the carriage return of a CRLF line end is still there
    // and has to go before the line is cut.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 199) line.resize(199);
    return true;
}

}  // namespace

// Takes the text between the first opening and the first closing brace: in "\DocumentType{book}"
// they stand at 13 and 18, so four characters from 14 on are returned. A missing brace, as in a
// line cut at 199 characters, or a closing brace that comes first gives an empty string.
std::string ExtractBracedText(const std::string& line)
{
    const size_t open = line.find('{');
    const size_t close = line.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return line.substr(open + 1, close - open - 1);
}

int GetDocumentTypeCount() { return static_cast<int>(g_types.size()); }
std::string GetDocumentType(int i) { return i >= 0 && i < GetDocumentTypeCount() ? g_types[i] : std::string(); }

// Compares whole strings with case; -1 means the type is not listed yet.
int FindDocumentType(const std::string& text)
{
    for (size_t i = 0; i < g_types.size(); ++i) {
        if (g_types[i] == text) return static_cast<int>(i);
    }
    return -1;
}

// Walks back from the end to keep the list in byte order, capitals before small letters. Adding
// "book" to "article" and "report" stops at index 1, between them. Duplicates are not checked
// here, so callers ask FindDocumentType first.
void AddDocumentType(const std::string& text)
{
    size_t at = g_types.size();
    while (at > 0 && std::strcmp(g_types[at - 1].c_str(), text.c_str()) > 0) --at;
    g_types.insert(g_types.begin() + static_cast<long>(at), text);
}

int GetStyleCount() { return static_cast<int>(g_styles.size()); }
std::string GetStyleFileName(int i) { return i >= 0 && i < GetStyleCount() ? g_styles[i].fileName : std::string(); }
std::string GetStyleDescription(int i) { return i >= 0 && i < GetStyleCount() ? g_styles[i].description : std::string(); }
std::string GetStyleDocumentType(int i) { return i >= 0 && i < GetStyleCount() ? g_styles[i].type : std::string(); }

// Rebuilds both lists from the folder. Only the header block at the top of each file is read, not
// the items after it.
void ScanStyleFiles()
{
    g_types.clear();
    g_styles.clear();
    const std::string pattern = JoinPath(GetMacrosFolder(), "*.sty");
    DirScan scan;
    TextString name;
    for (bool found = scan.FindFirst(TextString(pattern.c_str()), name); found; found = scan.FindNext(name)) {
        if (scan.IsDirectoryEntry()) continue;
        std::ifstream in(JoinPath(GetMacrosFolder(), name.c_str()), std::ios::binary);
        // One unreadable file is reported and left out; the scan goes on with the next.
        if (!in) {
            ReportWarning("There is a problem with the .sty file structure.");
            continue;
        }
        std::string line;
        // The marker in the first line tells the editor's own styles from other .sty files, which
        // are passed over without a warning.
        if (!ReadLine(in, line) || line.find("\\StyleEditorStyle{") == std::string::npos) continue;
        StyleEntry entry;
        entry.fileName = name.c_str();
        bool more = ReadLine(in, line);
        line = LeftTrimmed(line);
        // The block ends at a line starting with a closing brace. Testing more as well ends the
        // loop in a file that never closes it, and the test for an empty line must come before
        // line[0].
        while (more && (line.empty() || line[0] != '}')) {
            if (line.find("\\DocumentType{") != std::string::npos) {
                entry.type = ExtractBracedText(line);
                // Styles may share a type, but it is listed once. If a header names several types,
                // each enters the list and the last one stays with the entry.
                if (FindDocumentType(entry.type) < 0) AddDocumentType(entry.type);
            } else if (line.find("\\StyleDescription{") != std::string::npos) {
                entry.description = Trimmed(ExtractBracedText(line));
            }
            more = ReadLine(in, line);
            line = LeftTrimmed(line);
        }
        // A style without type or description is still listed, with empty strings in their place.
        g_styles.push_back(entry);
    }
}

// Several topics can share one file and differ only in the part after '#'. An unknown number falls
// back to the contents page, the same as topic 1.
std::string HelpTopicFile(int topic)
{
    switch (topic) {
    case 1: return "stylesmithcontents.tex";
    case 2: return "stylesmithdiv.tex";
    case 3: return "stylesmithlist.tex";
    case 4: return "stylesmithparagraph.tex";
    case 25: return "stylesmithdiv.tex#change numbering";
    case 26: return "stylesmithbib.tex";
    case 47: return "stylesmithextern.tex";
    case 69: return "fontscheme.tex#FontSelect";
    case 85: return "stylesmithdocvar.tex";
    case 86: return "stylesmithparenv.tex";
    case 87: return "stylesmithexcept.tex";
    case 88: return "stylesmithfloat.tex#placement";
    case 91: return "stylesmithpage.tex#headfootcontent";
    case 93: return "stylesmithindex.tex";
    case 95: return "stylesmithinline.tex";
    case 98: return "stylesmithmath.tex";
    case 101: return "stylesmithrule.tex";
    case 102: return "stylesmithstyvar.tex";
    case 103: return "stylesmithtoc.tex";
    case 106: return "stylesmithvertical.tex";
    case 121: return "stylesmithpaper.tex";
    case 131: return "stylesmithpage.tex#footnotes";
    case 139: return "stylesmithpage.tex#columns";
    case 148: return "stylesmithpage.tex#marginnotes";
    case 149: return "stylesmithdiv.tex#counter_properties";
    case 151: return "fontscheme.tex";
    case 152: return "stylesmiththeorem.tex";
    case 169: return "stylesmithshell.tex";
    case 229: return "stylesmithpage.tex#margins";
    case 240: return "stylesmithdisplay.tex";
    case 245:
    case 250: return "stylesmithfloat.tex#captions";
    case 252: return "stylesmithpage.tex#headfootdim";
    case 259: return "stylesmithfloat.tex#LOF";
    case 274: return "stylesmithtexttag.tex";
    default: return "stylesmithcontents.tex";
    }
}

void ShowContextHelp(int topic)
{
    // The help program and its own arguments, then the topic path as one
    // argument of its own: no shell reads any of it.
    std::vector<std::string> argv = lw::proc::SplitArguments(ReadSetting("Paths", "HelpCmd", "None"));
    // "None" is also the default, so without a configured help program the request ends here
    // silently.
    if (argv.empty() || argv[0] == "None") return;
    // Added after the command has been split, so blanks in the folder or in a topic such as
    // "change numbering" do not break the path apart.
    argv.push_back(JoinPath(GetHelpFolder(), HelpTopicFile(topic)));
    lw::proc::Launch(argv);
}
