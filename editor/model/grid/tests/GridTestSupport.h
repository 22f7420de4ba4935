// The grid tests' character names (the grid pieces' control words, chained
// in front of the mathematics and text names) and helpers that read a
// paragraph, find its grids and write nodes back.
#pragma once

#include <cctype>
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
#include "TextRun.h"
#include "grid/GridKinds.h"

namespace grid_test {

struct GridName {
    std::uint16_t code;
    const char* name;
};

// Font 1: markup commands, read as command tokens.
inline constexpr GridName kGridNames[] = {
    {0xF6A4, "EQN"},   {0xF6AC, "TABLE"}, {0xF6AD, "MATRIX"}, {0xF6AE, "CELL"},  {0xF6AF, "RD"},
    {0xF6B0, "RDSKIP"}, {0xF6BE, "HR"},   {0xF6BF, "VR"},     {0xF6C0, "hline"}, {0xF6C1, "cline"},
    {0xF6C3, "MULTICELL"},
};

class GridNames : public MarkupServices {
public:
    GridNames() : previous_(&GetMarkupServices()) {
        SetMarkupServices(this);
        RegisterGridNodeMakers();
    }
    ~GridNames() override { SetMarkupServices(previous_); }
    GridNames(const GridNames&) = delete;
    GridNames& operator=(const GridNames&) = delete;

    std::uint16_t NameToChar(const char* name, int length, int& font) const override {
        for (const GridName& e : kGridNames) {
            if (static_cast<int>(std::strlen(e.name)) == length && std::memcmp(e.name, name, length) == 0) {
                font = 1;
                return e.code;
            }
        }
        return previous_->NameToChar(name, length, font);
    }
    bool CharToEntry(std::uint16_t code, TextString* name, int& font) const override {
        for (const GridName& e : kGridNames) {
            if (e.code == code) {
                if (name) *name = e.name;
                font = 1;
                return true;
            }
        }
        return previous_->CharToEntry(code, name, font);
    }

private:
    const MarkupServices* previous_;
};

struct GridNamesScope {
    math_test::MathNamesScope math;
    GridNames grid;
};

using math_test::ReadPara;
using math_test::Write;

// The first node of a kind in the tree (depth first), or null.
inline Element* FindKind(Element* node, std::int32_t kind) {
    if (!node) return nullptr;
    if (node->Kind() == kind) return node;
    for (int i = 1; i <= node->PeekChildCount(); ++i)
        if (Element* found = FindKind(node->PeekChild(i), kind)) return found;
    return nullptr;
}

// Every grid node in the tree.
inline void CollectGrids(Element* node, std::vector<GridNode*>& out) {
    if (!node) return;
    if (auto* grid = dynamic_cast<GridNode*>(node)) out.push_back(grid);
    for (int i = 1; i <= node->PeekChildCount(); ++i) CollectGrids(node->PeekChild(i), out);
}

inline std::string Unescape(const std::string& text) {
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
// The fixture of grids the reader writes: {document, text}.
inline std::vector<std::pair<std::string, std::string>> ReaderGrids() {
    std::vector<std::pair<std::string, std::string>> grids;
    std::ifstream in(std::string(LW_TESTDATA_DIR) + "/model/grids/reader-grids.txt", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        grids.emplace_back(line.substr(0, tab), Unescape(line.substr(tab + 1)));
    }
    return grids;
}
#endif

namespace detail {

// The end of the group opened at text[i] ("{" or "["); npos when open.
inline std::size_t GroupEnd(const std::string& t, std::size_t i) {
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

inline bool At(const std::string& t, std::size_t i, const char* word) {
    const std::size_t n = std::strlen(word);
    if (t.compare(i, n, word) != 0) return false;
    return i + n >= t.size() || !std::isalpha(static_cast<unsigned char>(t[i + n]));
}

void Skeleton(const std::string& t, std::size_t from, std::size_t to, std::string& out);

// A grid at i: its structure into out; the index after it.
inline std::size_t GridSkeleton(const std::string& t, std::size_t i, std::size_t to, std::string& out) {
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

inline void Skeleton(const std::string& t, std::size_t from, std::size_t to, std::string& out) {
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
inline std::string GridSkeleton(const std::string& text) {
    std::string out;
    detail::Skeleton(text, 0, text.size(), out);
    return out;
}

}  // namespace grid_test
