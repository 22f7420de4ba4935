// A character-name table for the text-node tests, with the names the
// documents of testdata use: the run words (QTR, TEXT), the space words
// (quad, hspace, newline ...) and the classes of the punctuation and
// symbols that become special characters. Installed while it lives.
//
// Tests of other text kinds may add names: one line each in the table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "NodeFactory.h"
#include "TextNodeMakers.h"
#include "TextRun.h"

namespace text_test {

struct CharName {
    std::uint16_t code;
    const char* name;  // null: no control word, only a class
    int charClass;
};

// Classes (the scanner's fonts): 1 markup commands, 0 letters (and the
// space words), 2 binary operators, 3 relations, 4 opening, 5
// closing, 6 punctuation, 13 other special characters.
inline constexpr CharName kCharNames[] = {
    // Runs.
    {0xF690, "text", 1},
    {0xF6A2, "QTR", 1},
    // Frames (pictures).
    {0xF693, "FRAME", 1},
    // TeX kept as written.
    {0xF692, "QTO", 7},
    // Spaces.
    {0xF675, ",", 0},
    {0xF676, "!", 0},
    {0xF677, "quad", 0},
    {0xF678, "qquad", 0},
    {0xF679, "hspace", 0},
    {0xF67B, "hfill", 0},
    {0xF67D, "hrulefill", 0},
    {0xF67E, "dotfill", 0},
    {0xF67F, "nobreakspace", 0},
    {0xF680, "vspace", 0},
    {0xF681, "noindent", 0},
    {0xF682, "strut", 0},
    {0xF683, "smallskip", 0},
    {0xF684, "medskip", 0},
    {0xF685, "bigskip", 0},
    {0xF686, "rule", 0},
    {0xF687, "allowbreak", 0},
    {0xF688, "lbreakskip", 0},
    {0xF689, "newline", 0},
    {0xF68A, "linebreak", 0},
    {0xF68B, "nolinebreak", 0},
    {0xF68C, "pagebreak", 0},
    {0xF68D, "newpage", 0},
    {0xF6CB, "fill", 0},
    {0xF6CC, "stretch", 0},
    // The words of characters written in text form: \symbol{94},
    // \TEXTsymbol{<}, \TEXTsymbol{\vert}, \TEXTsymbol{\backslash}.
    {0xF699, "symbol", 1},
    {0xF69A, "TEXTsymbol", 1},
    {u'|', "vert", 2},
    {u'\\', "backslash", 2},
    // Punctuation and symbols.
    {u'.', nullptr, 6},
    {u',', nullptr, 6},
    {u';', nullptr, 6},
    {u':', nullptr, 6},
    {u'!', nullptr, 13},
    {u'?', nullptr, 13},
    {u'(', nullptr, 4},
    {u')', nullptr, 5},
    {u'[', nullptr, 4},
    {u']', nullptr, 5},
    {u'+', nullptr, 2},
    {u'-', nullptr, 2},
    {u'*', nullptr, 2},
    {u'/', nullptr, 13},
    {u'=', nullptr, 3},
    {u'<', nullptr, 3},
    {u'>', nullptr, 3},
    {u'|', nullptr, 13},
    {u'@', nullptr, 13},
    {u'"', nullptr, 13},
    {0x2013, nullptr, 13},
    {0x2014, nullptr, 13},
    {0x2018, nullptr, 6},
    {0x2019, nullptr, 6},
    {0x201C, nullptr, 6},
    {0x201D, nullptr, 6},
    {0x00A1, nullptr, 13},
    {0x00BF, nullptr, 13},
    {0x00B1, nullptr, 2},
    {0x20AC, nullptr, 13},
    {0x2212, nullptr, 2},
    {0x2217, nullptr, 2},
    {0x2032, nullptr, 13},
    {0xE0A2, nullptr, 4},
    {0xE0A3, nullptr, 5},
    {0xE0A4, nullptr, 4},
    {0xE0A5, nullptr, 5},
    {0x4E2D, nullptr, 13},
};

class TextNames : public MarkupServices {
public:
    // Names this table does not hold are asked of the services installed
    // before it, which come back when it goes.
    TextNames() : previous_(&GetMarkupServices())
    {
        Services().markup = this;
        RegisterTextNodeMakers();
    }
    ~TextNames() override { Services().markup = previous_; }
    TextNames(const TextNames&) = delete;
    TextNames& operator=(const TextNames&) = delete;

    std::uint16_t NameToChar(const char* name, int length, int& font) const override
    {
        for (const CharName& entry : kCharNames) {
            if (entry.name && static_cast<int>(std::strlen(entry.name)) == length &&
                std::memcmp(entry.name, name, static_cast<size_t>(length)) == 0) {
                font = entry.charClass;
                return entry.code;
            }
        }
        return previous_->NameToChar(name, length, font);
    }
    bool CharToEntry(std::uint16_t code, TextString* name, int& font) const override
    {
        // Asked for every character written: looked up by code, the first
        // line of a code winning as in a walk of the table.
        const int index = CodeIndex()[code];
        if (index >= 0) {
            const CharName& entry = kCharNames[index];
            if (name) *name = TextString(entry.name ? entry.name : "");
            font = entry.charClass;
            return true;
        }
        return previous_->CharToEntry(code, name, font);
    }

private:
    static const std::vector<std::int16_t>& CodeIndex()
    {
        static const std::vector<std::int16_t> index = [] {
            std::vector<std::int16_t> codes(0x10000, -1);
            for (size_t i = std::size(kCharNames); i-- > 0;) codes[kCharNames[i].code] = static_cast<std::int16_t>(i);
            return codes;
        }();
        return index;
    }

    const MarkupServices* previous_;
};

// The bytes of a buffer.
inline std::string Bytes(const ByteBuffer& buffer) { return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength()); }

// A paragraph line of the fixtures: "\xHH" stands for the byte HH (the
// token dumps of the reader write line ends and bytes above 126 so).
inline std::string Unescape(const std::string& line)
{
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
        if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x' && hex(line[i + 2]) && hex(line[i + 3])) {
            out.push_back(static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(line[i]);
        }
    }
    return out;
}

// The writer state of stored paragraphs (runs and zones with markers).
inline TextWriterState StoredState()
{
    TextWriterState state;
    state.taggedRun = 1;
    state.math = 1;
    return state;
}

// A paragraph container read from the text; code receives the reader's
// answer.
inline std::unique_ptr<ListNode> ReadParagraph(const std::string& text, std::uint16_t* code = nullptr)
{
    auto para = std::make_unique<ListNode>(kKindPara, 1);
    TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
    const std::uint16_t answer = para->ReadContent(nullptr, 1, &scanner);
    if (code) *code = answer;
    return para;
}

inline std::string WriteNode(Element& node)
{
    ByteBuffer buffer;
    TextWriterState state = StoredState();
    node.GetRangeText(buffer, state, nullptr, nullptr);
    return Bytes(buffer);
}

// The kinds of the paragraph's children, in order ("WORD SPACE MATH ...").
inline std::string KindsOf(Element& list)
{
    std::string out;
    for (int i = 1; i <= list.ChildCount(); ++i) {
        if (!out.empty()) out += ' ';
        Element* child = list.ChildAt(i);
        out += child ? child->KindName().c_str() : "?";
    }
    return out;
}

}  // namespace text_test
