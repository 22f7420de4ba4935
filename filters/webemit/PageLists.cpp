// The lists LaTeX makes from the whole document: the contents, the lists
// of figures and tables, the index and the bibliography. Their commands
// leave a place in the page and what the lists draw on is gathered while
// the document is translated (headings, captions, index entries, cited
// keys, bibliography items); the page is complete before they are filled
// in, so that a list may stand before the things it lists, as the contents
// do. Citations show the labels the bibliography gives them, as LaTeX
// prints them ("?" for a key it does not hold).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "Citations.h"
#include "Translator.h"

namespace webemit {

using writerframe::OutputText;
using Lists = ExportState::PageLists;

namespace {

constexpr std::string_view kPlaceStart = "<!--lw-list:";
constexpr std::string_view kHeadingMark = " data-lw-heading=\"";
constexpr std::string_view kIndexMark = "<a data-lw-index=\"";
constexpr std::string_view kCiteMark = "<a data-lw-cite=\"";
constexpr std::string_view kNatbibMark = "<a data-lw-natbib=\"";
constexpr std::string_view kShortCaptionMark = "<a data-lw-short=\"";
constexpr std::string_view kChapterName = "<span class=\"chapterName\">";

// The LaTeX level of a sectioning tag, for the contents' depth: the level
// of \part is -1 in classes with chapters and 0 in the others.
int LatexLevel(std::string_view tag, bool chapters)
{
    static constexpr std::pair<std::string_view, int> kLevels[] = {{"chapter", 0},       {"section", 1},   {"subsection", 2},
                                                                   {"subsubsection", 3}, {"paragraph", 4}, {"subparagraph", 5}};
    if (tag == "part") return chapters ? -1 : 0;
    for (const auto& [name, level] : kLevels)
        if (name == tag) return level;
    return 99;
}

std::string Trim(std::string_view t)
{
    const std::size_t b = t.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    return std::string(t.substr(b, t.find_last_not_of(" \t\r\n") - b + 1));
}

std::vector<std::string> SplitKeys(std::string_view keys)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = keys.find(',', from);
        std::string key = Trim(keys.substr(from, comma == std::string_view::npos ? comma : comma - from));
        if (!key.empty()) out.push_back(std::move(key));
        if (comma == std::string_view::npos) return out;
        from = comma + 1;
    }
}

void NoteCited(Lists& lists, const std::string& key)
{
    if (std::find(lists.cited.begin(), lists.cited.end(), key) == lists.cited.end()) lists.cited.push_back(key);
}

// Where the group that opens at text[at] ("{" or "[") closes, nested
// groups of both kinds and escaped characters skipped; npos if it does not.
std::size_t GroupEnd(std::string_view text, std::size_t at)
{
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The length of the editor's verbatim block "\QTv{n}{text}" at text[at],
// or 0 when none stands there: its text may hold any character.
std::size_t VerbatimBlock(std::string_view text, std::size_t at)
{
    constexpr std::string_view kVerbatim = "\\QTv{";
    if (text.substr(at, kVerbatim.size()) != kVerbatim) return 0;
    std::size_t p = at + kVerbatim.size();
    std::size_t n = 0;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) n = n * 10 + static_cast<std::size_t>(text[p++] - '0');
    if (p + 1 >= text.size() || text[p] != '}' || text[p + 1] != '{') return 0;
    const std::size_t end = p + 2 + n;
    if (end >= text.size() || text[end] != '}') return 0;
    return end + 1 - at;
}

// An index entry as makeindex reads it: levels split at "!", the sort key
// before "@", the page's encapsulation after "|"; a character after the
// quote '"' is taken as it stands.
struct RawEntry {
    std::vector<std::pair<std::string, std::string>> levels;  // sort key, display LaTeX
    std::string encap;
};

RawEntry ReadIndexEntry(std::string_view raw)
{
    RawEntry entry;
    std::string sort, display;
    bool hasSort = false;
    int depth = 0;
    auto endLevel = [&]() {
        entry.levels.emplace_back(hasSort ? sort : display, display);
        sort.clear();
        display.clear();
        hasSort = false;
    };
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (const std::size_t block = VerbatimBlock(raw, i)) {
            display.append(raw.substr(i, block));
            i += block - 1;
            continue;
        }
        if (c == '"' && i + 1 < raw.size()) {
            display += raw[++i];
            continue;
        }
        if (c == '\\' && i + 1 < raw.size()) {
            display += c;
            display += raw[++i];
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}') --depth;
        if (depth == 0 && c == '!' && entry.levels.size() < 2) {
            endLevel();
            continue;
        }
        if (depth == 0 && c == '@' && !hasSort) {
            sort = display;
            display.clear();
            hasSort = true;
            continue;
        }
        if (depth == 0 && c == '|') {
            entry.encap = std::string(raw.substr(i + 1));
            break;
        }
        display += c;
    }
    endLevel();
    return entry;
}

// The order makeindex gives keys: symbols, then numbers, then words,
// letters compared without their case.
int KeyGroup(const std::string& key)
{
    const unsigned char c = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    if (std::isalpha(c)) return 2;
    if (std::isdigit(c)) return 1;
    return 0;
}

bool KeyBefore(const std::string& a, const std::string& b)
{
    if (KeyGroup(a) != KeyGroup(b)) return KeyGroup(a) < KeyGroup(b);
    std::string la = a, lb = b;
    for (char& c : la) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : lb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (la != lb) return la < lb;
    return a < b;
}

struct IndexNode {
    std::string sort, html;
    std::vector<int> places;
    std::vector<std::string> sees;
    std::vector<IndexNode> children;
};

void SortIndex(std::vector<IndexNode>& nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(), [](const IndexNode& a, const IndexNode& b) {
        if (a.sort != b.sort) return KeyBefore(a.sort, b.sort);
        return a.html < b.html;
    });
    for (IndexNode& n : nodes) SortIndex(n.children);
}

void WriteIndexNodes(std::string& out, const std::vector<IndexNode>& nodes)
{
    out += "\r\n<ul class=\"index\">";
    for (const IndexNode& n : nodes) {
        out += "\r\n<li>" + n.html;
        // The page has no page numbers: each place the entry was met is a
        // link, numbered in the order of the document.
        int k = 0;
        for (int place : n.places) {
            ++k;
            out += (k == 1 ? std::string(", ") : std::string(" ")) + "<a href=\"#lw-index-" + std::to_string(place) + "\">" +
                   std::to_string(k) + "</a>";
        }
        for (const std::string& see : n.sees) out += ", " + see;
        if (!n.children.empty()) WriteIndexNodes(out, n.children);
        out += "</li>";
    }
    out += "\r\n</ul>";
}

// Text for a list's link from a part of the page: no ids (the page holds
// them already), no links inside the link, no marks of this file.
std::string LinkText(std::string_view html)
{
    std::string out;
    std::size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            out += html[i++];
            continue;
        }
        const std::size_t end = html.find('>', i);
        if (end == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        std::string tag(html.substr(i, end + 1 - i));
        i = end + 1;
        if (tag.compare(0, 3, "<a ") == 0 || tag == "<a>" || tag == "</a>") continue;
        for (const std::string_view attribute : {std::string_view(" id=\""), std::string_view(" data-lw-")}) {
            for (std::size_t at; (at = tag.find(attribute)) != std::string::npos;) {
                const std::size_t quote = tag.find('"', tag.find('"', at) + 1);
                if (quote == std::string::npos) break;
                tag.erase(at, quote + 1 - at);
            }
        }
        out += tag;
    }
    return Trim(out);
}

std::string ListHeading(const ExportState& st, std::string_view kind, std::string_view title)
{
    const char* element = st.lists.chapters ? "h1" : "h2";
    return "<" + std::string(element) + " class=\"" + std::string(kind) + "\">" + std::string(title) + "</" + element + ">";
}

// LaTeX from outside the document's paragraphs (a bibliography
// item bibtex wrote) as HTML, translated as a paragraph of no tag.
std::string TranslateText(ExportState& st, const std::string& latex)
{
    std::string text = latex;
    EscapeAddressCharacters(text);
    std::string html = TranslateDetached(st, text, false);
    while (!html.empty() && (html.front() == '\r' || html.front() == '\n')) html.erase(0, 1);
    return Trim(html);
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The databases the document writes itself (\begin{filecontents}{refs.bib}
// … \end{filecontents}, which LaTeX writes out before it reads the rest)
// that the bibliography names, written into the scratch folder bibtex runs
// in, never beside the document. Answers the files written.
std::vector<std::string> WriteOwnDatabases(const std::string& documentPath, const std::string& databases, const std::string& scratch)
{
    std::vector<std::string> written;
    if (documentPath.empty() || !IsFile(documentPath)) return written;
    const std::vector<std::string> names = SplitKeys(databases);
    const std::string text = ReadFile(documentPath);
    constexpr std::string_view kBegin = "\\begin{filecontents";
    for (std::size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at + 1)) {
        std::size_t i = at + kBegin.size();
        if (i < text.size() && text[i] == '*') ++i;
        if (i >= text.size() || text[i] != '}') continue;
        const std::string endText = text.substr(at + 7, i + 1 - at - 7);  // "filecontents}" or "filecontents*}"
        const auto blanksFrom = [&text](std::size_t from) {
            const std::size_t next = text.find_first_not_of(" \t\r\n", from);
            return next == std::string::npos ? text.size() : next;
        };
        i = blanksFrom(i + 1);
        if (i < text.size() && text[i] == '[') {
            const std::size_t close = text.find(']', i);
            if (close == std::string::npos) break;
            i = blanksFrom(close + 1);
        }
        if (i >= text.size() || text[i] != '{') continue;
        const std::size_t close = text.find('}', i);
        if (close == std::string::npos) break;
        const std::string file = Trim(text.substr(i + 1, close - i - 1));
        const std::size_t lineEnd = text.find('\n', close);
        const std::size_t end = text.find("\\end{" + endText, close);
        if (lineEnd == std::string::npos || end == std::string::npos || end < lineEnd) continue;
        // Only a plain file name: the file lands in the scratch folder.
        if (file.empty() || file.find_first_of("/\\") != std::string::npos || file.find("..") != std::string::npos) continue;
        const std::string stem = file.size() > 4 && file.compare(file.size() - 4, 4, ".bib") == 0 ? file.substr(0, file.size() - 4) : file;
        if (std::find(names.begin(), names.end(), stem) == names.end() && std::find(names.begin(), names.end(), file) == names.end())
            continue;
        const std::string path = scratch + "/" + stem + ".bib";
        if (std::find(written.begin(), written.end(), path) != written.end()) continue;
        std::ofstream out(path, std::ios::binary);
        out << text.substr(lineEnd + 1, end - lineEnd - 1);
        if (out) written.push_back(path);
    }
    return written;
}

// Runs bibtex on an auxiliary file of the page's citations in a scratch
// folder, the document's folder on its search paths; the .bbl it wrote,
// or nothing when it could not run.
std::optional<std::string> RunBibtex(const Lists& lists, const std::string& folder)
{
    char pattern[] = "/tmp/lw_webemit_bibtex_XXXXXX";
    if (!mkdtemp(pattern)) return std::nullopt;
    const std::string scratch = pattern;
    {
        std::ofstream aux(scratch + "/page.aux", std::ios::binary);
        aux << "\\relax\n";
        for (const std::string& key : lists.cited) aux << "\\citation{" << key << "}\n";
        // The editor keeps "plain" for a document that names no style:
        // the class's own style is the one LaTeX uses then.
        std::string style = lists.bibliographyStyle.empty() ? "plain" : lists.bibliographyStyle;
        if (style == "plain" && !lists.classStyle.empty()) style = lists.classStyle;
        std::string databases = lists.bibliographyDatabases;
        // REVTeX's styles read their settings from a control entry the
        // class writes (the class's defaults: authors' initials, titles).
        if (style == lists.classStyle && style.size() > 6) {
            std::string version = style.substr(6);
            version.erase(std::remove(version.begin(), version.end(), '-'), version.end());
            std::ofstream notes(scratch + "/pageNotes.bib", std::ios::binary);
            notes << "@CONTROL{REVTEX" << version << "Control}\n@CONTROL{apsrev" << version
                  << "Control,author=\"08\",editor=\"1\",pages=\"0\",title=\"0\",year=\"1\"}\n";
            aux << "\\citation{REVTEX" << version << "Control}\n\\citation{apsrev" << version << "Control}\n";
            databases = "pageNotes," + databases;
        }
        aux << "\\bibstyle{" << style << "}\n";
        aux << "\\bibdata{" << databases << "}\n";
    }
    const std::vector<std::string> own = WriteOwnDatabases(lists.documentPath, lists.bibliographyDatabases, scratch);
    std::optional<std::string> bbl;
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(scratch.c_str()) != 0) _exit(127);
        const std::string paths = folder.empty() ? std::string(".:") : ".:" + folder + ":";
        setenv("BIBINPUTS", paths.c_str(), 1);
        setenv("BSTINPUTS", paths.c_str(), 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execlp("bibtex", "bibtex", "page", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child > 0) {
        // A bibtex that does not finish in half a minute is stopped.
        int status = 0;
        bool done = false;
        for (int waited = 0; waited < 300; ++waited) {
            const pid_t r = waitpid(child, &status, WNOHANG);
            if (r == child || (r < 0 && errno != EINTR)) {
                done = r == child;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!done) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        } else if (!(WIFEXITED(status) && WEXITSTATUS(status) == 127) && IsFile(scratch + "/page.bbl")) {
            bbl = ReadFile(scratch + "/page.bbl");
        }
    }
    for (const char* name : {"page.aux", "page.bbl", "page.blg", "pageNotes.bib"}) std::remove((scratch + "/" + name).c_str());
    for (const std::string& path : own) std::remove(path.c_str());
    rmdir(scratch.c_str());
    return bbl;
}

// The bibliography LaTeX reads: bibtex's, or the .bbl beside the document
// when its databases are not there.
std::optional<std::string> BibliographyText(const Lists& lists)
{
    const std::size_t slash = lists.documentPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : lists.documentPath.substr(0, slash);
    std::string stem = lists.documentPath.substr(slash == std::string::npos ? 0 : slash + 1);
    if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos) stem.erase(dot);
    const std::string beside = folder + "/" + stem + ".bbl";
    bool databasesThere = !folder.empty();
    for (std::string database : SplitKeys(lists.bibliographyDatabases)) {
        if (database.size() < 4 || database.compare(database.size() - 4, 4, ".bib") != 0) database += ".bib";
        if (!IsFile(database[0] == '/' ? database : folder + "/" + database)) databasesThere = false;
    }
    if (!databasesThere && !lists.documentPath.empty() && IsFile(beside)) return ReadFile(beside);
    return RunBibtex(lists, folder);
}

// The markup of the REVTeX styles' items that sets no text: the field
// names of \bibinfo and \bibfield, the item's opening, the link that
// leads nowhere; the closing's full stop stays.
std::string WithoutFieldMarkup(std::string text)
{
    const auto dropCommand = [&text](std::string_view name, int groups, std::string_view with) {
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
            std::size_t p = at + name.size();
            if (p < text.size() && std::isalpha(static_cast<unsigned char>(text[p]))) {
                at = p;
                continue;
            }
            bool whole = true;
            for (int g = 0; g < groups; ++g) {
                while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
                const std::size_t close = p < text.size() && text[p] == '{' ? GroupEnd(text, p) : std::string::npos;
                if (close == std::string::npos) {
                    whole = false;
                    break;
                }
                p = close + 1;
            }
            if (!whole) {
                at = p;
                continue;
            }
            text.replace(at, p - at, with);
            at += with.size();
        }
    };
    dropCommand("\\bibinfo", 1, "");
    dropCommand("\\bibfield", 1, "");
    dropCommand("\\BibitemOpen", 0, "");
    dropCommand("\\href@noop", 1, "");
    dropCommand("\\BibitemShut", 1, ".");
    for (std::size_t at; (at = text.find("%\n")) != std::string::npos;) text.erase(at, 2);
    return text;
}

// The items of a thebibliography environment: label (empty: numbered),
// key and text.
struct BibItem {
    std::string label, key, text;
    std::string natbib;  // natbib's "Authors(Year)All authors", as written
};

std::vector<BibItem> ReadBibliography(std::string_view bbl)
{
    std::vector<BibItem> items;
    constexpr std::string_view kItem = "\\bibitem";
    const std::size_t end = bbl.find("\\end{thebibliography}");
    if (end != std::string_view::npos) bbl = bbl.substr(0, end);
    // "\\bibitem" itself, not a longer name (\\bibitemStop).
    const auto findItem = [&bbl, kItem](std::size_t from) {
        std::size_t at = bbl.find(kItem, from);
        while (at != std::string_view::npos && at + kItem.size() < bbl.size() &&
               std::isalpha(static_cast<unsigned char>(bbl[at + kItem.size()])))
            at = bbl.find(kItem, at + 1);
        return at;
    };
    std::size_t at = findItem(0);
    while (at != std::string_view::npos) {
        std::size_t p = at + kItem.size();
        BibItem item;
        while (p < bbl.size() && (bbl[p] == ' ' || bbl[p] == '\n' || bbl[p] == '\r')) ++p;
        if (p < bbl.size() && bbl[p] == '[') {
            const std::size_t close = GroupEnd(bbl, p);
            if (close == std::string_view::npos) break;
            item.label = std::string(bbl.substr(p + 1, close - p - 1));
            p = close + 1;
        }
        while (p < bbl.size() && (bbl[p] == ' ' || bbl[p] == '\n' || bbl[p] == '\r')) ++p;
        if (p < bbl.size() && bbl[p] == '{') {
            const std::size_t close = GroupEnd(bbl, p);
            if (close == std::string_view::npos) break;
            item.key = Trim(bbl.substr(p + 1, close - p - 1));
            p = close + 1;
        }
        const std::size_t next = findItem(p);
        std::string text(bbl.substr(p, next == std::string_view::npos ? std::string_view::npos : next - p));
        for (std::size_t b; (b = text.find("\\newblock")) != std::string::npos;) text.erase(b, 9);
        item.text = Trim(WithoutFieldMarkup(text));
        // natbib's labels carry author and year ("Zeta(2001)") for its
        // author-year citations; numerical citations number the items.
        if (item.label.find('(') != std::string::npos) item.natbib = std::move(item.label), item.label.clear();
        items.push_back(std::move(item));
        at = next;
    }
    return items;
}

// natbib's reading of an item's label "Authors(Year)All authors": the
// authors as cited, the year and the full list of authors (the cited ones
// when the label gives none).
Lists::NatbibLabel NatbibLabelOf(ExportState& st, std::string label)
{
    // \natexlab{a} sets the letter that tells two items of a year apart.
    constexpr std::string_view kLetter = "\\natexlab{";
    for (std::size_t at; (at = label.find(kLetter)) != std::string::npos;) {
        const std::size_t close = GroupEnd(label, at + kLetter.size() - 1);
        if (close == std::string::npos) break;
        label.erase(close, 1);
        label.erase(at, kLetter.size());
    }
    Lists::NatbibLabel out;
    const std::size_t open = label.find('(');
    std::size_t end = open;
    int depth = 0;
    for (std::size_t i = open; i < label.size(); ++i) {
        if (label[i] == '(') ++depth;
        else if (label[i] == ')' && --depth == 0) {
            end = i;
            break;
        }
    }
    if (open == std::string::npos || end == open) return out;
    out.authors = Trim(TranslateText(st, label.substr(0, open)));
    out.year = Trim(TranslateText(st, label.substr(open + 1, end - open - 1)));
    const std::string all = Trim(label.substr(end + 1));
    out.allAuthors = all.empty() ? out.authors : Trim(TranslateText(st, all));
    return out;
}

std::string BibliographyHtml(ExportState& st)
{
    Lists& lists = st.lists;
    std::string html = "\r\n<h2 class=\"thebibliography\">" + EscapeHtml(st.bibliographyName) + "</h2>";
    const std::optional<std::string> bbl = BibliographyText(lists);
    if (!bbl) return std::string();
    const std::vector<BibItem> items = ReadBibliography(*bbl);
    if (items.empty()) return html;
    html += "\r\n<ol class=\"thebibliography\">";
    int number = 0;
    for (const BibItem& item : items) {
        std::string label = item.label.empty() ? std::to_string(++number) : TranslateText(st, item.label);
        if (!item.key.empty() && !lists.labels.count(item.key)) lists.labels[item.key] = label;
        if (!item.key.empty() && !item.natbib.empty() && !lists.natbibLabels.count(item.key))
            lists.natbibLabels[item.key] = NatbibLabelOf(st, item.natbib);
        html += "\r\n<li";
        if (!item.key.empty()) html += " id=\"" + EscapeHtml(HtmlId(item.key)) + "\"";
        html += ">";
        if (!item.label.empty()) html += "[" + label + "] ";
        html += TranslateText(st, item.text) + "</li>";
    }
    return html + "\r\n</ol>";
}

// Each place a list left, filled with make(); the places counted.
template <typename Make> int FillPlaces(std::string& body, std::string_view kind, Make make)
{
    const std::string place = std::string(kPlaceStart) + std::string(kind) + "-->";
    int count = 0;
    std::string filled;
    // The search goes on after what was put in: a list that holds its own
    // place (a contents entry that names the command) would otherwise be
    // filled in again without end.
    for (std::size_t at = body.find(place); at != std::string::npos; ++count) {
        if (count == 0) filled = make();
        body.replace(at, place.size(), filled);
        at = body.find(place, at + filled.size());
    }
    return count;
}

struct Caption {
    bool table = false;
    std::string html;
    std::string id;
};

// The page's figure and table captions, each given an id.
std::vector<Caption> MarkCaptions(std::string& body)
{
    constexpr std::string_view kCaption = "<div class=\"caption\"><span class=\"captionNumber\">";
    std::vector<Caption> captions;
    int figures = 0, tables = 0;
    for (std::size_t at = body.find(kCaption); at != std::string::npos; at = body.find(kCaption, at + 1)) {
        Caption c;
        c.table = body.compare(at + kCaption.size(), 6, "Table ") == 0;
        c.id = std::string(c.table ? "lw-table-" : "lw-figure-") + std::to_string(c.table ? ++tables : ++figures);
        const std::size_t text = body.find("</span>", at + kCaption.size());
        // The caption's end: the div that closes it, divs inside counted.
        int depth = 1;
        std::size_t p = at + 4;
        while (depth > 0) {
            const std::size_t open = body.find("<div", p);
            const std::size_t close = body.find("</div>", p);
            if (close == std::string::npos) break;
            if (open != std::string::npos && open < close) {
                ++depth;
                p = open + 4;
            } else {
                --depth;
                p = close + 6;
            }
        }
        if (depth != 0 || text == std::string::npos) break;
        std::string_view shown = std::string_view(body).substr(text + 7, p - 6 - text - 7);
        // A caption's short form, which the writer marks at its start, is
        // what the list shows.
        std::string shortForm;
        if (const std::size_t space = shown.find_first_not_of(' ');
            space != std::string_view::npos && shown.substr(space, kShortCaptionMark.size()) == kShortCaptionMark) {
            const std::size_t from = space + kShortCaptionMark.size();
            const std::size_t quote = shown.find('"', from);
            if (quote != std::string_view::npos) {
                shortForm = std::string(shown.substr(from, quote - from));
                for (const auto& [entity, ch] :
                     {std::pair<std::string_view, char>{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}})
                    for (std::size_t e = 0; (e = shortForm.find(entity, e)) != std::string::npos; ++e)
                        shortForm.replace(e, entity.size(), 1, ch);
            }
        }
        c.html = std::to_string(c.table ? tables : figures) + " " + LinkText(shortForm.empty() ? shown : std::string_view(shortForm));
        body.insert(at + 4, " id=\"" + c.id + "\"");
        captions.push_back(std::move(c));
    }
    return captions;
}

std::string ContentsHtml(const ExportState& st)
{
    const int depth = st.lists.chapters ? 2 : 3;
    std::string out = "\r\n" + ListHeading(st, "contents", "Contents");
    std::vector<int> open;  // levels of the lists open
    int n = 0;
    for (const Lists::Heading& h : st.lists.headings) {
        const int id = n++;
        if (h.level > depth) continue;
        while (!open.empty() && open.back() > h.level) {
            out += "</li>\r\n</ul>";
            open.pop_back();
        }
        if (!open.empty() && open.back() == h.level) {
            out += "</li>";
        } else {
            out += "\r\n<ul class=\"contents\">";
            open.push_back(h.level);
        }
        out += "\r\n<li><a href=\"#lw-heading-" + std::to_string(id) + "\">" + LinkText(h.html) + "</a>";
    }
    while (!open.empty()) {
        out += "</li>\r\n</ul>";
        open.pop_back();
    }
    return out;
}

std::string CaptionListHtml(const ExportState& st, const std::vector<Caption>& captions, bool tables)
{
    std::string out = "\r\n" + ListHeading(st, tables ? "tables" : "figures", tables ? "List of Tables" : "List of Figures");
    std::string items;
    for (const Caption& c : captions)
        if (c.table == tables) items += "\r\n<li><a href=\"#" + c.id + "\">" + c.html + "</a></li>";
    if (!items.empty()) out += "\r\n<ul class=\"" + std::string(tables ? "tables" : "figures") + "\">" + items + "\r\n</ul>";
    return out;
}

std::string IndexHtml(const ExportState& st)
{
    std::vector<IndexNode> roots;
    for (const Lists::IndexEntry& e : st.lists.index) {
        std::vector<IndexNode>* level = &roots;
        IndexNode* node = nullptr;
        for (const auto& levelEntry : e.levels) {
            const auto& [sort, html] = levelEntry;
            auto it = std::find_if(level->begin(), level->end(),
                                   [&](const IndexNode& n) { return n.sort == levelEntry.first && n.html == levelEntry.second; });
            if (it == level->end()) {
                level->push_back(IndexNode{sort, html, {}, {}, {}});
                it = std::prev(level->end());
            }
            node = &*it;
            level = &node->children;
        }
        if (!node) continue;
        if (!e.see.empty()) {
            if (std::find(node->sees.begin(), node->sees.end(), e.see) == node->sees.end()) node->sees.push_back(e.see);
        } else {
            node->places.push_back(e.place);
        }
    }
    SortIndex(roots);
    std::string out = "\r\n" + ListHeading(st, "index", "Index");
    if (!roots.empty()) WriteIndexNodes(out, roots);
    return out;
}

// Replaces every element that starts with mark, up to the end text, by
// what make gives for the value of its attribute.
template <typename Make> void ReplaceMarked(std::string& body, std::string_view mark, std::string_view end, Make make)
{
    for (std::size_t at = body.find(mark); at != std::string::npos; at = body.find(mark, at)) {
        const std::size_t quote = body.find('"', at + mark.size());
        const std::size_t close = quote == std::string::npos ? quote : body.find(end, quote);
        if (close == std::string::npos) break;
        const std::string value = body.substr(at + mark.size(), quote - at - mark.size());
        const std::string with = make(value);
        body.replace(at, close + end.size() - at, with);
        at += with.size();
    }
}

}  // namespace

int SectioningLevel(std::string_view tag)
{
    if (!tag.empty() && tag.back() == '*') tag.remove_suffix(1);
    static constexpr std::pair<std::string_view, int> kLevels[] = {
        {"part", 1}, {"chapter", 1}, {"section", 2}, {"subsection", 3}, {"subsubsection", 4}, {"paragraph", 5}, {"subparagraph", 6}};
    for (const auto& [name, level] : kLevels)
        if (name == tag) return level;
    return 0;
}

std::string ClassBibliographyStyle(std::string_view classLine)
{
    for (const std::string_view revtex : {std::string_view("revtex4-2"), std::string_view("revtex4-1")})
        if (classLine.find("{" + std::string(revtex) + "}") != std::string_view::npos) return "apsrev" + std::string(revtex.substr(6));
    return std::string();
}

// The classes whose bibliography is headed "Bibliography" are those with
// chapters.
bool ClassHasChapters(std::string_view classLine) { return BibliographyName(classLine) == "Bibliography"; }

std::string PageListPlace(std::string_view kind)
{
    return "<div class=\"" + std::string(kind) + "\">" + std::string(kPlaceStart) + std::string(kind) + "--></div>";
}

void TakeShortTitle(ExportState& state, std::string& token)
{
    const std::size_t header = token.find('>');
    if (header == std::string::npos || header + 1 >= token.size() || token[header + 1] != '[') return;
    const std::size_t tag = token.rfind(" tag=\"", header);
    if (tag == std::string::npos) return;
    const std::size_t nameEnd = token.find('"', tag + 6);
    if (nameEnd == std::string::npos || nameEnd > header) return;
    const std::string name = token.substr(tag + 6, nameEnd - tag - 6);
    if (name.empty() || name.back() == '*' || SectioningLevel(name) == 0) return;
    const std::size_t close = GroupEnd(token, header + 1);
    if (close == std::string::npos) return;
    state.lists.shortTitle = token.substr(header + 2, close - header - 2);
    token.erase(header + 1, close - header);
}

std::string Translator::HeadingStart(const TagEntry& entry)
{
    std::string start = ElementStart(entry);
    if (start.size() >= 2 && !entry.name.empty() && entry.name.back() != '*' && LatexLevel(entry.name, st_.lists.chapters) != 99)
        start.insert(start.size() - 1, std::string(kHeadingMark) + std::to_string(st_.lists.headings.size()) + "\"");
    // A heading opens with the number LaTeX prints (the one references to
    // it print), a chapter's with its name and number as the class sets it
    // over the title ("Chapter 2", "Appendix A").
    if (entry.name.empty() || entry.name.back() == '*' || start.empty()) return start;
    Lists& lists = st_.lists;
    bool appendix = lists.appendix;
    std::string number = st_.equationNumbers.HeadingNumber(entry.name, ++lists.headingsNumbered[entry.name], appendix);
    if (entry.name == "chapter" && st_.lists.chapters) {
        const int n = ++lists.chapterCount;
        // The count where the numbering has none.
        if (number.empty()) {
            appendix = lists.appendix;
            number = appendix ? std::string(1, static_cast<char>('A' + (n - 1) % 26)) : std::to_string(n);
        }
        start += std::string(kChapterName) + (appendix ? "Appendix " : "Chapter ") + number + "</span><br/>";
    } else if (!number.empty()) {
        start += "<span class=\"headingNumber\">" + EscapeHtml(number) + "</span> ";
    }
    return start;
}

void Translator::RecordHeading(const TagEntry& entry)
{
    const std::string mark = std::string(kHeadingMark) + std::to_string(st_.lists.headings.size()) + "\">";
    const std::size_t at = current_->text.rfind(mark);
    const std::string shortTitle = std::move(st_.lists.shortTitle);
    st_.lists.shortTitle.clear();
    if (at == std::string::npos) return;
    Lists::Heading h;
    h.level = LatexLevel(entry.name, st_.lists.chapters);
    h.html = current_->text.substr(at + mark.size());
    if (h.html.compare(0, kChapterName.size(), kChapterName) == 0) {
        const std::size_t br = h.html.find("<br/>");
        if (br != std::string::npos) h.html.erase(0, br + 5);
    }
    if (!shortTitle.empty()) {
        OutputText* current = current_;
        h.html = TranslateLatex(shortTitle, false);
        writerframe::SetCurrentFragment(current);
    }
    st_.lists.headings.push_back(std::move(h));
}

void Translator::RecordBibliographyItem(const std::string& key, const std::string& label)
{
    Lists& lists = st_.lists;
    const std::string shown = label.empty() ? std::to_string(++lists.bibliographyItems) : label;
    if (!key.empty() && !lists.labels.count(key)) lists.labels[key] = shown;
}

void Translator::WriteBibliographyPlace(std::string_view styleAndDatabases)
{
    const std::size_t comma = styleAndDatabases.find(',');
    const std::string style = Trim(styleAndDatabases.substr(0, comma));
    if (!style.empty()) st_.lists.bibliographyStyle = style;
    if (comma != std::string_view::npos) st_.lists.bibliographyDatabases = Trim(styleAndDatabases.substr(comma + 1));
    current_->Write(PageListPlace("bibliography"));
}

std::string_view PageListKind(std::string_view command)
{
    static constexpr std::pair<std::string_view, std::string_view> kLists[] = {
        {"\\tableofcontents", "contents"}, {"\\listoffigures", "figures"}, {"\\listoftables", "tables"}, {"\\printindex", "index"}};
    for (const auto& [name, kind] : kLists)
        if (command == name) return kind;
    return {};
}

bool ActsBeyondTheTable(std::string_view command)
{
    // What TranslateCommand and WritePageListCommand do themselves, whatever
    // the command table writes.
    for (const std::string_view own : {"\\today", "\\appendix", "\\index", "\\bibliographystyle", "\\bibliography", "\\nocite"})
        if (command == own) return true;
    return !PageListKind(command).empty();
}

bool Translator::WritePageListCommand(std::string_view command, const OutputText* const* args, int count)
{
    const auto arg = [&](int i) -> const std::string& {
        static const std::string none;
        return i < count && args[i] ? args[i]->text : none;
    };
    if (const std::string_view kind = PageListKind(command); !kind.empty()) {
        current_->Write(PageListPlace(kind));
        return true;
    }
    Lists& lists = st_.lists;
    if (command == "\\appendix") {
        lists.appendix = true;
        lists.chapterCount = 0;
        return false;
    }
    if (command == "\\index" && count >= 1) {
        // The entry as written: its verbatim blocks and makeindex's
        // characters are the source's, not the translated text's.
        std::string_view source = rawArguments_.empty() ? std::string_view(arg(0)) : std::string_view(rawArguments_[0]);
        if (source.size() >= 2 && source.front() == '{' && source.back() == '}') source = source.substr(1, source.size() - 2);
        const RawEntry raw = ReadIndexEntry(source);
        Lists::IndexEntry entry;
        entry.place = static_cast<int>(lists.index.size()) + 1;
        for (const auto& [sort, display] : raw.levels) {
            OutputText* current = current_;
            std::string html = TranslateLatex(display, false);
            writerframe::SetCurrentFragment(current);
            entry.levels.emplace_back(Trim(sort), Trim(html));
        }
        for (const std::string_view see : {std::string_view("seealso"), std::string_view("see")}) {
            if (raw.encap.compare(0, see.size(), see) != 0 || raw.encap.size() <= see.size() || raw.encap[see.size()] != '{') continue;
            const std::size_t close = GroupEnd(raw.encap, see.size());
            const std::string target = raw.encap.substr(see.size() + 1, close == std::string::npos ? close : close - see.size() - 1);
            OutputText* current = current_;
            entry.see = std::string("<em>") + (see == "see" ? "see" : "see also") + "</em> " + Trim(TranslateLatex(target, false));
            writerframe::SetCurrentFragment(current);
            break;
        }
        current_->Write(std::string(kIndexMark) + std::to_string(entry.place) + "\"></a>");
        lists.index.push_back(std::move(entry));
        return true;
    }
    if (command == "\\bibliographystyle" && count >= 1) {
        lists.bibliographyStyle = Trim(arg(0));
        return true;
    }
    if (command == "\\bibliography" && count >= 1) {
        lists.bibliographyDatabases = Trim(arg(0));
        current_->Write(PageListPlace("bibliography"));
        return true;
    }
    if (command == "\\nocite" && count >= 1) {
        for (const std::string& key : SplitKeys(arg(0))) NoteCited(lists, key);
        return true;
    }
    // \cite[note]{keys} and the editor's \QCITE{kind}{note}{keys}.
    const bool editorCite = command == "\\QCITE" && count >= 3;
    if (!editorCite && !(command == "\\cite" && count >= 2)) return false;
    const OutputText* note = editorCite ? args[1] : args[0];
    std::string shown;
    for (const std::string& key : SplitKeys(arg(editorCite ? 2 : 1))) {
        NoteCited(lists, key);
        if (!shown.empty()) shown += ", ";
        shown += std::string(kCiteMark) + EscapeHtml(key) + "\">" + EscapeHtml(key) + "</a>";
    }
    current_->Write("[" + shown);
    if (note && !Trim(note->text).empty()) {
        current_->Write(", ");
        current_->Append(*note);
    }
    current_->Write("]");
    return true;
}

namespace {

// natbib's citation commands: the name without its capital or star.
bool IsNatbibCitation(std::string_view name)
{
    if (!name.empty() && name.back() == '*') name.remove_suffix(1);
    static constexpr std::string_view kNames[] = {"citet",   "citep", "citealt", "citealp", "citeauthor", "citeyear",  "citeyearpar",
                                                  "citenum", "Citet", "Citep",   "Citealt", "Citealp",    "Citeauthor"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// How natbib sets its citations here: numbers or authors and years, and
// the brackets around them (square unless its options say otherwise), from
// its package options or \setcitestyle.
struct NatbibStyle {
    bool numbers = false;
    std::string open = "[", close = "]";
};

NatbibStyle NatbibStyleOf(const ExportState& st)
{
    NatbibStyle style;
    std::string options;
    const std::string preamble = st.packageLines + "\n" + st.preambleData;
    for (const std::string_view command : {std::string_view("\\usepackage["), std::string_view("\\setcitestyle{")})
        for (std::size_t at = preamble.find(command); at != std::string::npos; at = preamble.find(command, at + 1)) {
            const std::size_t from = at + command.size();
            const std::size_t end = preamble.find(command.back() == '[' ? ']' : '}', from);
            if (end == std::string::npos) break;
            if (command.back() == '[' && preamble.compare(end, 9, "]{natbib}") != 0) continue;
            options += "," + preamble.substr(from, end - from) + ",";
        }
    const auto has = [&options](std::string_view option) {
        for (std::size_t at = options.find(option); at != std::string::npos; at = options.find(option, at + 1)) {
            const char before = at == 0 ? ',' : options[at - 1];
            const char after = at + option.size() < options.size() ? options[at + option.size()] : ',';
            if ((before == ',' || before == ' ') && (after == ',' || after == ' ')) return true;
        }
        return false;
    };
    // An item whose label has no year natbib cannot cite by author and
    // year: it numbers the citations then.
    style.numbers = has("numbers") || has("super");
    for (const std::string& key : st.lists.cited)
        if (st.lists.labels.count(key) && !st.lists.natbibLabels.count(key)) style.numbers = true;
    if (has("round")) style.open = "(", style.close = ")";
    if (has("square")) style.open = "[", style.close = "]";
    if (has("curly")) style.open = "{", style.close = "}";
    if (has("angle")) style.open = "&lt;", style.close = "&gt;";
    return style;
}

// A citation as natbib prints it; each key's text leads to its item.
std::string NatbibCitationHtml(const ExportState& st, const NatbibStyle& style, const Lists::NatbibCitation& c)
{
    const Lists& lists = st.lists;
    std::string command = c.command;
    const bool capital = !command.empty() && command[0] == 'C';
    if (capital) command[0] = 'c';
    const auto link = [&](const std::string& key, const std::string& text) {
        if (!lists.labels.count(key)) return text;
        return "<a href=\"#" + EscapeHtml(HtmlId(key)) + "\">" + text + "</a>";
    };
    const auto natbib = [&](const std::string& key) {
        const auto it = lists.natbibLabels.find(key);
        return it == lists.natbibLabels.end() ? Lists::NatbibLabel{} : it->second;
    };
    const auto authors = [&](const std::string& key) {
        const Lists::NatbibLabel label = natbib(key);
        std::string text = c.starred ? label.allAuthors : label.authors;
        if (text.empty()) return std::string("(author?)");
        if (capital && std::islower(static_cast<unsigned char>(text[0])))
            text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        return text;
    };
    const auto year = [&](const std::string& key) {
        const std::string y = natbib(key).year;
        return y.empty() ? std::string("(year?)") : y;
    };
    const auto number = [&](const std::string& key) {
        const auto it = lists.labels.find(key);
        return it == lists.labels.end() ? std::string("?") : it->second;
    };
    const std::string before = c.before.empty() ? std::string() : c.before + " ";
    const std::string after = c.hasAfter && !c.after.empty() ? ", " + c.after : std::string();
    const bool numbers = style.numbers || command == "citenum";
    std::string out;
    const auto join = [&](std::string_view separator, auto part) {
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            if (i > 0) out += separator;
            out += part(c.keys[i], i == 0, i + 1 == c.keys.size());
        }
    };
    if (command == "citeauthor") {
        join(", ", [&](const std::string& k, bool, bool) { return link(k, authors(k)); });
        return out;
    }
    if (command == "citeyear" || command == "citeyearpar") {
        join(", ", [&](const std::string& k, bool, bool) { return link(k, year(k)); });
        return command == "citeyear" ? out : style.open + before + out + after + style.close;
    }
    const bool textual = command == "citet" || command == "citealt";
    const bool bracketed = command == "citet" || command == "citep";
    if (numbers && !textual) {
        join(", ", [&](const std::string& k, bool, bool) { return link(k, number(k)); });
        out = before + out + after;
        return bracketed ? style.open + out + style.close : out;
    }
    if (textual) {
        // Knuth (1984), Knuth [1]: each key's authors, then its year or
        // number, the notes inside the first and the last brackets.
        join(numbers ? ", " : "; ", [&](const std::string& k, bool first, bool last) {
            const std::string inside = (first ? before : std::string()) + link(k, numbers ? number(k) : year(k)) +
                                       (last ? after : std::string());
            return authors(k) + " " + (bracketed ? style.open + inside + style.close : inside);
        });
        return out;
    }
    // (Knuth, 1984; Lamport, 1994)
    join("; ", [&](const std::string& k, bool, bool) { return link(k, authors(k) + ", " + year(k)); });
    out = before + out + after;
    return bracketed ? style.open + out + style.close : out;
}

}  // namespace

bool Translator::WriteNatbibCitation(std::string_view name, std::string_view latex)
{
    if (!IsNatbibCitation(name)) return false;
    // \name, its star, up to two notes in brackets and the keys: nothing else.
    std::size_t p = latex.find_first_not_of(" \t\r\n");
    if (p == std::string_view::npos || latex.compare(p + 1, name.size(), name) != 0 || latex[p] != '\\') return false;
    p += 1 + name.size();
    Lists::NatbibCitation c;
    c.command = std::string(name);
    if (!c.command.empty() && c.command.back() == '*') c.command.pop_back();
    c.starred = name.back() == '*';
    if (!c.starred && p < latex.size() && latex[p] == '*') c.starred = true, ++p;
    std::vector<std::string> notes;
    std::string keys;
    bool haveKeys = false;
    for (;;) {
        p = latex.find_first_not_of(" \t\r\n", p);
        if (p == std::string_view::npos) break;
        if (haveKeys || (latex[p] != '[' && latex[p] != '{')) return false;
        const std::size_t close = GroupEnd(latex, p);
        if (close == std::string_view::npos) return false;
        const std::string inside(latex.substr(p + 1, close - p - 1));
        if (latex[p] == '[') {
            if (notes.size() == 2) return false;
            notes.push_back(inside);
        } else {
            keys = inside;
            haveKeys = true;
        }
        p = close + 1;
    }
    if (!haveKeys) return false;
    const auto translated = [this](const std::string& note) {
        OutputText* current = current_;
        std::string html = Trim(TranslateLatex(note, false));
        writerframe::SetCurrentFragment(current);
        return html;
    };
    // One note follows the citation; of two, the first goes before it.
    if (notes.size() == 2) c.before = translated(notes[0]);
    if (!notes.empty()) {
        c.after = translated(notes.back());
        c.hasAfter = true;
    }
    c.keys = SplitKeys(keys);
    for (const std::string& key : c.keys) NoteCited(st_.lists, key);
    current_->Write(std::string(kNatbibMark) + std::to_string(st_.lists.natbibCitations.size()) + "\"></a>");
    st_.lists.natbibCitations.push_back(std::move(c));
    return true;
}

void FillPageLists(std::string& body, ExportState& st)
{
    const auto has = [&body](std::string_view kind) {
        return body.find(std::string(kPlaceStart) + std::string(kind) + "-->") != std::string::npos;
    };
    // Headings are linked from the contents, captions from their lists,
    // index entries' places from the index.
    const bool contents = has("contents");
    ReplaceMarked(body, kHeadingMark, "\"",
                  [&](const std::string& n) { return contents ? " id=\"lw-heading-" + n + "\"" : std::string(); });
    std::vector<Caption> captions;
    if (has("figures") || has("tables")) captions = MarkCaptions(body);
    const bool index = has("index");
    ReplaceMarked(body, kIndexMark, "</a>",
                  [&](const std::string& n) { return index ? "<a id=\"lw-index-" + n + "\"></a>" : std::string(); });
    FillPlaces(body, "bibliography", [&] { return BibliographyHtml(st); });
    // A citation shows the label of its key, as LaTeX prints it.
    const bool unknownByName = filtercore::LoadsAmsrefs(st.packageLines);
    ReplaceMarked(body, kCiteMark, "</a>", [&](const std::string& key) {
        std::string raw = key;
        for (const auto& [entity, c] : {std::pair<std::string_view, char>{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}})
            for (std::size_t at; (at = raw.find(entity)) != std::string::npos;) raw.replace(at, entity.size(), 1, c);
        const auto it = st.lists.labels.find(raw);
        if (it == st.lists.labels.end()) return unknownByName ? key : std::string("?");
        return "<a href=\"#" + EscapeHtml(HtmlId(raw)) + "\">" + it->second + "</a>";
    });
    const NatbibStyle natbib = NatbibStyleOf(st);
    ReplaceMarked(body, kNatbibMark, "</a>", [&](const std::string& n) {
        const std::size_t i = static_cast<std::size_t>(std::atol(n.c_str()));
        return i < st.lists.natbibCitations.size() ? NatbibCitationHtml(st, natbib, st.lists.natbibCitations[i]) : std::string();
    });
    // The short captions' marks have served the lists.
    ReplaceMarked(body, kShortCaptionMark, "</a>", [](const std::string&) { return std::string(); });
    FillPlaces(body, "contents", [&] { return ContentsHtml(st); });
    FillPlaces(body, "figures", [&] { return CaptionListHtml(st, captions, false); });
    FillPlaces(body, "tables", [&] { return CaptionListHtml(st, captions, true); });
    FillPlaces(body, "index", [&] { return IndexHtml(st); });
    // The lists' ids join the page's only now: one a list gives that the
    // page holds already (a bibliography key also a label, a list whose
    // command stands twice) is dropped, so that every id stays unique.
    std::set<std::string> ids;
    MendIds(body, ids);
}

}  // namespace webemit
