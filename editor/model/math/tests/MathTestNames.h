// The character-name table of the mathematics tests: the control words of
// the big operators (three sizes), the limits words and the decorations,
// chained in front of the text kinds' table (whose makers it registers
// with the mathematics makers).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "ByteBuffer.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "TextRun.h"
#include "TextTestNames.h"
#include "math/MathNodeMakers.h"

namespace math_test {

struct MathName {
    std::uint16_t code;
    const char* name;
};

inline constexpr int kCommandFont = 7;

inline constexpr MathName kMathNames[] = {
    // Size 0 (63021-63038), in the order of the factory's operator table.
    {63021, "int"},
    {63022, "iint"},
    {63023, "iiint"},
    {63024, "idotsint"},
    {63025, "oiint"},
    {63026, "oint"},
    {63027, "sum"},
    {63028, "prod"},
    {63029, "bigcap"},
    {63030, "bigwedge"},
    {63031, "bigodot"},
    {63032, "bigoplus"},
    {63033, "bigotimes"},
    {63034, "coprod"},
    {63035, "bigcup"},
    {63036, "bigvee"},
    {63037, "biguplus"},
    {63038, "bigsqcup"},
    // Size 2 and size 1: the text-style and display-style forms.
    {63040, "tint"},
    {63046, "tsum"},
    {63047, "tprod"},
    {63059, "dint"},
    {63065, "dsum"},
    {63066, "dprod"},
    // Limits words.
    {0xF6BC, "limits"},
    {0xF6BD, "nolimits"},
    // Decorations.
    {0xF666, "overline"},
    {0xF667, "overleftarrow"},
    {0xF668, "overrightarrow"},
    {0xF669, "overleftrightarrow"},
    {0xF66A, "overbrace"},
    {0xF66B, "widehat"},
    {0xF66C, "widetilde"},
    {0xF66D, "underline"},
    {0xF66E, "underleftarrow"},
    {0xF66F, "underrightarrow"},
    {0xF670, "underleftrightarrow"},
    {0xF671, "underbrace"},
    {0xF672, "fbox"},
    {0xF673, "frame"},
};

class MathNames : public MarkupServices {
public:
    MathNames() : previous_(&GetMarkupServices())
    {
        Services().markup = this;
        RegisterMathNodeMakers();
    }
    ~MathNames() override { Services().markup = previous_; }
    MathNames(const MathNames&) = delete;
    MathNames& operator=(const MathNames&) = delete;

    std::uint16_t NameToChar(const char* name, int length, int& font) const override
    {
        for (const MathName& e : kMathNames) {
            if (static_cast<int>(std::strlen(e.name)) == length && std::memcmp(e.name, name, length) == 0) {
                font = kCommandFont;
                return e.code;
            }
        }
        return previous_->NameToChar(name, length, font);
    }
    bool CharToEntry(std::uint16_t code, TextString* name, int& font) const override
    {
        for (const MathName& e : kMathNames) {
            if (e.code == code) {
                if (name) *name = e.name;
                font = kCommandFont;
                return true;
            }
        }
        return previous_->CharToEntry(code, name, font);
    }
    // The accents the scanner reads after a backslash, written back the same
    // way (an accent over a structure is written as its command).
    int AppendAccentedAsTeX(ByteBuffer& buffer, const char16_t* accents, int count, int option, bool math) const override
    {
        static constexpr struct {
            char16_t mark;
            char command;
        } kAccents[] = {{0x0300, '`'}, {0x0301, '\''}, {0x0302, '^'}, {0x0303, '~'}, {0x0304, '='}, {0x0307, '.'}, {0x0308, '"'}};
        int written = 0;
        for (int i = 0; i < count; ++i) {
            char command = 0;
            for (const auto& a : kAccents) {
                if (a.mark == accents[i]) command = a.command;
            }
            if (!command) {
                written += previous_->AppendAccentedAsTeX(buffer, &accents[i], 1, option, math);
                continue;
            }
            buffer.AppendByte('\\');
            buffer.AppendByte(command);
            written += 2;
        }
        return written;
    }

private:
    const MarkupServices* previous_;
};

// The text names first, the mathematics names in front of them.
struct MathNamesScope {
    text_test::TextNames text;
    MathNames math;
};

// Reads the text into a paragraph; code receives the reader's answer.
inline std::unique_ptr<ListNode> ReadPara(const std::string& text, std::uint16_t* code = nullptr)
{
    auto list = std::make_unique<ListNode>(kKindPara, 1);
    TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
    const std::uint16_t answer = list->ReadContent(nullptr, 1, &scanner);
    if (code) *code = answer;
    return list;
}

// The paragraph's first item (a formula, or the paragraph itself when it
// is text) laid out on one line in the style; its child of the index, or
// the item itself for index 0.
inline Element* LayOutFirstItem(ListNode& para, DeviceKey key, TextDrawState* state, std::uint16_t style, int child)
{
    Element* item = para.ChildAt(1);
    if (!item) return nullptr;
    if (item->Kind() != kKindMath) {
        item = &para;
        ++child;
    }
    LineState line;
    line.Init();
    ExtentRecord extent;
    item->PlaceOnLine(key, state, style, &extent, &line, nullptr);
    return child ? item->ChildAt(child) : item;
}

inline std::string Write(Element& node)
{
    ByteBuffer buffer;
    TextWriterState state;
    state.first = 0;
    state.taggedRun = 1;
    state.math = 1;
    node.GetRangeText(buffer, state, nullptr, nullptr);
    return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength());
}

// The kinds of an element's children, "SCRIPT(SUPER SUB)" style: each
// child's kind number, with the kinds of its parts in parentheses.
inline std::string Shape(Element* node)
{
    std::string out;
    for (int i = 1; node && i <= node->PeekChildCount(); ++i) {
        Element* child = node->PeekChild(i);
        if (!out.empty()) out += ' ';
        if (!child) {
            out += '-';
            continue;
        }
        out += std::to_string(child->Kind());
        const std::int32_t k = child->Kind();
        if (k == kKindScript || k == kKindOperator || k == kKindDecor || k == kKindMath) { out += '(' + Shape(child) + ')'; }
    }
    return out;
}

}  // namespace math_test
