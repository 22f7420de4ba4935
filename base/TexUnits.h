// TeX's units of length: their names, their sizes in points, and the
// reading of a plain length ("2.5cm", "-3 PT") written in a document,
// a picture's properties or a setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace texunits {

// The codes are the ones dimensions store (see TexDimension.h).
enum Unit : std::int32_t {
    kIn = 0,
    kCm = 1,
    kMm = 2,
    kPc = 3,
    kPt = 4,
    kBp = 5,
    kSp = 6,
    kCc = 7,
    kDd = 8,
    kEm = 9,
    kEx = 10,
    kFil = 11,
    kFill = 12,
    kFilll = 13,
};

// One unit is num / den points (TeX's ratios; sp is 1/65536 point). em,
// ex and the fil orders have no size of their own: {0, 1}.
struct Ratio {
    std::int32_t num;
    std::int32_t den;
};
Ratio PointRatio(Unit unit);
double Points(Unit unit);

// The name as TeX writes it ("pt", "fill"); "" for a code outside 0-13.
const char* Name(std::int32_t unit);

// The units of a fixed size: in, cm, mm, pc, pt, bp, sp, cc, dd.
bool IsAbsolute(Unit unit);

// The unit whose name the text begins with, letters in either case as TeX
// takes them, the longest name first ("filll" before "fil"); length is the
// name's. False when the text begins with no unit.
bool UnitAt(std::string_view text, Unit& unit, std::size_t& length);

// A plain length: blanks, an optional sign, a decimal number (digits with
// at most one point, at least one digit), blanks, a unit. end is where the
// unit ends. False (out unchanged) when the number or the unit is missing.
struct Length {
    double value = 0;
    Unit unit = kPt;
    std::size_t end = 0;
};
bool ReadLength(std::string_view text, Length& out);

// Where a quantity written in TeX source ends, as TeX reads it after a
// primitive that takes one (\kern, \hskip, \penalty, \raise, ...), so
// that a converter can leave it out: blanks, an optional '=', signs with
// blanks between them, a decimal number ('.' or ',' as its point); for a
// dimension then "true" and a unit (TeX's, mu, px, fil to filll, in either
// case) or a register (a control word, "0.5\textwidth" or "\parskip"),
// with the blanks after it (one space to TeX); glue adds its "plus" and
// "minus" parts. A number without a unit is taken as TeX takes it after
// its error message. at itself when no quantity starts there.
enum class Quantity { kNumber, kDimension, kGlue };
std::size_t QuantityEnd(std::string_view text, std::size_t at, Quantity what = Quantity::kGlue);

}  // namespace texunits
