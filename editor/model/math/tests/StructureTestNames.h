// The character-name table of the tests of fractions, radicals, fences,
// functions and formulas: the control words of their commands and of the
// delimiters written as characters, chained in front of the mathematics
// tests' table (MathTestNames.h), whose makers it registers.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "MathTestNames.h"

namespace structure_test {

struct Name {
    std::uint16_t code;
    const char* name;
    int charClass;
};

inline constexpr int kCommand = 7;

inline constexpr Name kNames[] = {
    // Fractions: the seven forms in automatic, text (+7) and display (+14)
    // size.
    {63000, "frac", kCommand},
    {63001, "binom", kCommand},
    {63002, "fracnobar", kCommand},
    {63003, "fracrule", kCommand},
    {63004, "fracdelims", kCommand},
    {63005, "fracnobardelims", kCommand},
    {63006, "fracruledelims", kCommand},
    {63007, "tfrac", kCommand},
    {63008, "tbinom", kCommand},
    {63009, "tfracnobar", kCommand},
    {63010, "tfracrule", kCommand},
    {63011, "tfracdelims", kCommand},
    {63012, "tfracnobardelims", kCommand},
    {63013, "tfracruledelims", kCommand},
    {63014, "dfrac", kCommand},
    {63015, "dbinom", kCommand},
    {63016, "dfracnobar", kCommand},
    {63017, "dfracrule", kCommand},
    {63018, "dfracdelims", kCommand},
    {63019, "dfracnobardelims", kCommand},
    {63020, "dfracruledelims", kCommand},
    // Roots, fences, formulas.
    {63118, "root", kCommand},
    {63119, "of", kCommand},
    {63121, "sqrt", kCommand},
    {63183, "right", kCommand},
    {63184, "left", kCommand},
    {63188, "FORMULA", kCommand},
    // Functions, in the order of their codes.
    {63191, "arccos", kCommand},
    {63192, "arcsin", kCommand},
    {63193, "arctan", kCommand},
    {63194, "arg", kCommand},
    {63195, "cos", kCommand},
    {63196, "cosh", kCommand},
    {63197, "cot", kCommand},
    {63198, "coth", kCommand},
    {63199, "csc", kCommand},
    {63200, "deg", kCommand},
    {63201, "det", kCommand},
    {63202, "dim", kCommand},
    {63203, "exp", kCommand},
    {63204, "gcd", kCommand},
    {63205, "hom", kCommand},
    {63206, "inf", kCommand},
    {63207, "injlim", kCommand},
    {63208, "ker", kCommand},
    {63209, "lg", kCommand},
    {63210, "lim", kCommand},
    {63211, "liminf", kCommand},
    {63212, "limsup", kCommand},
    {63213, "ln", kCommand},
    {63214, "log", kCommand},
    {63215, "max", kCommand},
    {63216, "min", kCommand},
    {63217, "Pr", kCommand},
    {63218, "projlim", kCommand},
    {63219, "sec", kCommand},
    {63220, "sin", kCommand},
    {63221, "sinh", kCommand},
    {63222, "sup", kCommand},
    {63223, "tan", kCommand},
    {63224, "tanh", kCommand},
    {63225, "varinjlim", kCommand},
    {63226, "varliminf", kCommand},
    {63227, "varlimsup", kCommand},
    {63228, "varprojlim", kCommand},
    {63229, "func", kCommand},
    {63230, "limfunc", kCommand},
    {63231, "unit", kCommand},
    // Raw TeX and the objects a formula may hold.
    {63122, "QTO", kCommand},
    {63125, "QCOM", kCommand},
    {63139, "TeXButton", kCommand},
    {63156, "TeX", kCommand},
    {63157, "LaTeX", kCommand},
    // Delimiters written as characters.
    {0x2329, "langle", 4},
    {0x232A, "rangle", 5},
    {0x230A, "lfloor", 4},
    {0x230B, "rfloor", 5},
    {0x2308, "lceil", 4},
    {0x2309, "rceil", 5},
    {0x2016, "Vert", 13},
    {u'\\', "backslash", 13},
    {0x2191, "uparrow", 3},
    {0x2193, "downarrow", 3},
    {0x2195, "updownarrow", 3},
    {0x21D1, "Uparrow", 3},
    {0x21D3, "Downarrow", 3},
    {0x21D5, "Updownarrow", 3},
    {u'{', "{", 4},
    {u'}', "}", 5},
};

class StructureNames : public MarkupServices {
public:
    StructureNames() : previous_(&GetMarkupServices()) { Services().markup = this; }
    ~StructureNames() override { Services().markup = previous_; }
    StructureNames(const StructureNames&) = delete;
    StructureNames& operator=(const StructureNames&) = delete;

    std::uint16_t NameToChar(const char* name, int length, int& font) const override
    {
        for (const Name& e : kNames) {
            if (static_cast<int>(std::strlen(e.name)) == length && std::memcmp(e.name, name, length) == 0) {
                font = e.charClass;
                return e.code;
            }
        }
        return previous_->NameToChar(name, length, font);
    }
    bool CharToEntry(std::uint16_t code, TextString* name, int& font) const override
    {
        for (const Name& e : kNames) {
            if (e.code == code) {
                if (name) *name = e.name;
                font = e.charClass;
                return true;
            }
        }
        return previous_->CharToEntry(code, name, font);
    }
    int AppendAccentedAsTeX(ByteBuffer& buffer, const char16_t* accents, int count, int option, bool math) const override
    {
        return previous_->AppendAccentedAsTeX(buffer, accents, count, option, math);
    }

private:
    const MarkupServices* previous_;
};

// The text and mathematics tables, this one in front.
struct Scope {
    math_test::MathNamesScope math;
    StructureNames structure;
};

// The formulas of the fixture file, one a line.
inline std::vector<std::string> Formulas(const char* file)
{
    std::vector<std::string> out;
    std::ifstream in(std::string(LW_TESTDATA_DIR) + "/model/math/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

// The first mathematics zone of a paragraph (the paragraph when it has
// none).
inline Element* Zone(ListNode& para)
{
    for (int i = 1; i <= para.ChildCount(); ++i) {
        if (para.ChildAt(i)->Kind() == kKindMath) return para.ChildAt(i);
    }
    return &para;
}

// Lays every item of a zone out on the device in turn, each script with
// the item before it as its base; the zone's extent.
inline Extent LayOutZone(Element& zone, TextDrawState& state, std::uint16_t style = 0x0302)
{
    ExtentRecord before;
    Extent total;
    for (int i = 1; i <= zone.ChildCount(); ++i) {
        Element* item = zone.ChildAt(i);
        LineState line;
        line.Init();
        ExtentRecord own = before;
        own.code = 0;
        own.reserved = 0;
        item->PlaceOnLine(state.Key(), &state, style, &own, &line, nullptr);
        Extent extent;
        item->GetExtent(extent, state.Key());
        before.extent = extent;
        // A run of letters hands its italic correction on, as a row does.
        before.italic = item->Kind() == kKindWord ? own.italic : 0;
        Extent::Extend(total, extent);
    }
    return total;
}

// Draws the items of a laid-out zone from the pen onwards.
inline void DrawZone(Element& zone, TextDrawState& state, DrawPoint pen)
{
    for (int i = 1; i <= zone.ChildCount(); ++i) {
        std::int32_t skip = 0, room = 0;
        zone.ChildAt(i)->Draw(&state, pen, nullptr, skip, room);
    }
}

}  // namespace structure_test
