// The grid tests' character names (the grid pieces' control words from the
// application's table, chained in front of the mathematics, structure and
// text names) and helpers that read a
// paragraph, find its grids and write nodes back.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "MathTestNames.h"
#include "StructureTestNames.h"
#include "TextRun.h"
#include "grid/GridKinds.h"

namespace grid_test {

struct GridName {
    std::uint16_t code;
    std::string name;
    int font;
};

// The grid pieces' control words (and the other private command codes) as
// the application's character-name table (id table 13000 of
// resources/tables.rc) gives them. Only private codes are taken unless
// every code is asked for: the table's value is the font a character is
// drawn in, which for these command codes is the command class the
// scanner reads them by.
inline std::vector<GridName> LoadGridNames(bool everyCode = false)
{
    std::vector<GridName> names;
#ifdef LW_TESTDATA_DIR
    std::ifstream in(std::string(LW_TESTDATA_DIR) + "/../resources/tables.rc", std::ios::binary);
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        if (!inTable) {
            inTable = line.rfind("13000 IDTABLE", 0) == 0;
            continue;
        }
        if (line.find("END") == 0) break;
        unsigned code = 0;
        char name[64] = {};
        int font = 0;
        if (std::sscanf(line.c_str(), " 0x%x , \"%63[^\"]\" , %d", &code, name, &font) != 3) continue;
        if (everyCode || (code >= 0xE000 && code <= 0xF8FF)) names.push_back(GridName{static_cast<std::uint16_t>(code), name, font});
    }
#endif
    return names;
}

class GridNames : public MarkupServices {
public:
    // everyCode: the whole table in front, as the application names
    // characters (arrows, relations and letters too).
    explicit GridNames(bool everyCode = false) : previous_(&GetMarkupServices()), names_(LoadGridNames(everyCode))
    {
        Services().markup = this;
        RegisterGridNodeMakers();
    }
    ~GridNames() override { Services().markup = previous_; }
    GridNames(const GridNames&) = delete;
    GridNames& operator=(const GridNames&) = delete;

    const std::vector<GridName>& Names() const { return names_; }

    std::uint16_t NameToChar(const char* name, int length, int& font) const override
    {
        for (const GridName& e : names_) {
            if (static_cast<int>(e.name.size()) == length && std::memcmp(e.name.data(), name, length) == 0) {
                font = e.font;
                return e.code;
            }
        }
        return previous_->NameToChar(name, length, font);
    }
    bool CharToEntry(std::uint16_t code, TextString* name, int& font) const override
    {
        for (const GridName& e : names_) {
            if (e.code == code) {
                if (name) *name = e.name.c_str();
                font = e.font;
                return true;
            }
        }
        return previous_->CharToEntry(code, name, font);
    }

private:
    const MarkupServices* previous_;
    std::vector<GridName> names_;
};

// The text, mathematics and structure tables, the grid words in front.
struct GridNamesScope {
    structure_test::Scope structure;
    GridNames grid;
};

using math_test::ReadPara;
using math_test::Write;

// The first node of a kind in the tree (depth first), or null.
inline Element* FindKind(Element* node, std::int32_t kind)
{
    if (!node) return nullptr;
    if (node->Kind() == kind) return node;
    for (int i = 1; i <= node->PeekChildCount(); ++i)
        if (Element* found = FindKind(node->PeekChild(i), kind)) return found;
    return nullptr;
}

// Every grid node in the tree.
inline void CollectGrids(Element* node, std::vector<GridNode*>& out)
{
    if (!node) return;
    if (auto* grid = dynamic_cast<GridNode*>(node)) out.push_back(grid);
    for (int i = 1; i <= node->PeekChildCount(); ++i) CollectGrids(node->PeekChild(i), out);
}

inline std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

#ifdef LW_TESTDATA_DIR
struct ReaderGrid {
    std::string document;
    std::string text;  // as the reader writes it
    std::string written;  // as the editor writes it back (text when the same)
};

// The fixture of grids the reader writes.
inline std::vector<ReaderGrid> ReaderGrids()
{
    std::vector<ReaderGrid> grids;
    std::ifstream in(std::string(LW_TESTDATA_DIR) + "/model/grids/reader-grids.txt", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::size_t second = line.find('\t', tab + 1);
        ReaderGrid grid{line.substr(0, tab), Unescape(line.substr(tab + 1, second - tab - 1)), {}};
        grid.written = second == std::string::npos ? grid.text : Unescape(line.substr(second + 1));
        grids.push_back(std::move(grid));
    }
    return grids;
}
#endif

namespace detail {

// The end of the group opened at text[i] ("{" or "["); npos when open.
inline std::size_t GroupEnd(const std::string& t, std::size_t i)
{
    const char open = t[i];
    int depth = 0;
    for (std::size_t j = i; j < t.size(); ++j) {
        const char c = t[j];
        if (c == '\\') {
            ++j;
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}') --depth;
        if (open == '[' && c == ']' && depth == 0) return j + 1;
        if (open == '{' && c == '}' && depth == 0) return j + 1;
    }
    return std::string::npos;
}

inline bool At(const std::string& t, std::size_t i, const char* word)
{
    const std::size_t n = std::strlen(word);
    if (t.compare(i, n, word) != 0) return false;
    return i + n >= t.size() || !std::isalpha(static_cast<unsigned char>(t[i + n]));
}

void Skeleton(const std::string& t, std::size_t from, std::size_t to, std::string& out);

// A grid at i: its structure into out; the index after it.
inline std::size_t GridSkeleton(const std::string& t, std::size_t i, std::size_t to, std::string& out)
{
    auto copyGroup = [&](std::size_t& j) {
        const std::size_t end = GroupEnd(t, j);
        if (end == std::string::npos || end > to) return false;
        out.append(t, j, end - j);
        j = end;
        return true;
    };
    auto cellBody = [&](std::size_t& j) {
        const std::size_t end = GroupEnd(t, j);
        if (end == std::string::npos || end > to) return false;
        out += "{";
        Skeleton(t, j + 1, end - 1, out);
        out += "}";
        j = end;
        return true;
    };
    auto cells = [&](std::size_t& j, std::size_t stop) {
        while (j < stop && At(t, j, "\\CELL")) {
            out += "\\CELL";
            j += 5;
            if (j < stop && t[j] == '[' && !copyGroup(j)) return;
            if (j >= stop || t[j] != '{' || !cellBody(j)) return;
        }
    };
    std::size_t j = i;
    if (At(t, i, "\\EQN")) {
        out += "\\EQN";
        j += 4;
        const std::size_t firstEnd = GroupEnd(t, j);
        if (firstEnd == std::string::npos) return to;
        bool number = firstEnd > j + 2;
        for (std::size_t k = j + 1; k + 1 < firstEnd; ++k) number = number && std::isdigit(static_cast<unsigned char>(t[k]));
        if (!number) {
            cellBody(j);
            copyGroup(j);
            return j;
        }
        for (int g = 0; g < 4; ++g) copyGroup(j);
        if (j >= to || t[j] != '{') return j;
        const std::size_t rowsEnd = GroupEnd(t, j);
        out += "{";
        ++j;
        while (j < rowsEnd && At(t, j, "\\RD")) {
            out += "\\RD{";
            j += 3;
            const std::size_t rowEnd = GroupEnd(t, j);
            ++j;
            cells(j, rowEnd - 1);
            out += "}";
            j = rowEnd;
            for (int g = 0; g < 4; ++g) copyGroup(j);
        }
        out += "}";
        return rowsEnd;
    }
    const bool matrix = At(t, i, "\\MATRIX");
    out += matrix ? "\\MATRIX" : "\\TABLE";
    j += matrix ? 7 : 6;
    if (j < to && t[j] == '[') copyGroup(j);
    copyGroup(j);
    copyGroup(j);
    if (j < to && t[j] == '[') copyGroup(j);
    if (At(t, j, "\\VR")) {
        out += "\\VR";
        j += 3;
        while (j < to && t[j] == '{') copyGroup(j);
    }
    if (At(t, j, "\\HR")) {
        out += "\\HR";
        j += 3;
        copyGroup(j);
    }
    cells(j, to);
    return j;
}

inline void Skeleton(const std::string& t, std::size_t from, std::size_t to, std::string& out)
{
    for (std::size_t i = from; i < to;) {
        if (t[i] == '\\' && (At(t, i, "\\MATRIX") || At(t, i, "\\TABLE") || At(t, i, "\\EQN"))) {
            const std::size_t next = GridSkeleton(t, i, to, out);
            i = next > i ? next : i + 1;
        } else {
            i += t[i] == '\\' ? 2 : 1;
        }
    }
}

}  // namespace detail

// The structure of every grid in the text, nested ones too: headers,
// formats, separators, cell brackets, display groups; everything else (the
// contents of the cells) left out.
inline std::string GridSkeleton(const std::string& text)
{
    std::string out;
    detail::Skeleton(text, 0, text.size(), out);
    return out;
}

}  // namespace grid_test
