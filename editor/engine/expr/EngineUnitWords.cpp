// The engines' definitions of the units of measure: under a unit's code
// (the application's unit table) the unit in the base-unit variables the
// engine computes with — metre mQU, kilogram kgQU, second sQU, ampere
// AQU, kelvin tmpKQU, mole molQU, candela cdQU and radian radQU (which
// the circular functions replace by 1). Maple and MuPAD read the same
// definitions; exact ratios keep sums of units exact.
#include "EngineWords.h"

#include <iterator>
#include <string_view>

namespace engine_words {

namespace {

// One row ties a unit's code to its definition, and both lookups below read the same rows, one in
// each direction. Adding a unit therefore takes a single row, but changing a definition also
// changes the text that UnitOfDefinition recognises.
struct UnitWord {
    int code;
    // A string literal, so it lives as long as the program and is never freed. Factors are
    // integers and quotients of integers, not decimals, because a decimal would make the engine's
    // arithmetic approximate: 127/5000 stands for 0.0254, and twelve times that is exactly
    // 381/1250, the factor of row 20509.
    const char* definition;
};

// Row order matters only for rows with equal text, where UnitOfDefinition takes the later one. The
// groups do not follow the codes (21100 comes before 21000, 22300 before 21700), so a binary
// search by code would fail here. Each definition is a plain factor times base units with no
// offset, so 21801 scales a temperature step by 5/9 and does not move its zero point. Denominators
// of several factors need their parentheses: kgQU/mQU*sQU^2 would multiply by the seconds.
constexpr UnitWord kUnitWords[] = {
    // length
    {20500, "mQU"},
    {20501, "1000*mQU"},
    {20502, "1/100*mQU"},
    {20503, "1/1000*mQU"},
    {20504, "1/10^6*mQU"},
    {20505, "1/10^9*mQU"},
    {20506, "1/10^12*mQU"},
    {20507, "1/10^10*mQU"},
    {20508, "127/5000*mQU"},
    {20509, "381/1250*mQU"},
    {20510, "1143/1250*mQU"},
    {20511, "201168/125*mQU"},
    {20512, "1852*mQU"},
    {20513, "9460730472580800*mQU"},
    // mass
    {20600, "kgQU"},
    {20601, "1/1000*kgQU"},
    {20602, "1/10^6*kgQU"},
    {20603, "1/10^9*kgQU"},
    {20604, "1000*kgQU"},
    {20605, "45359237/10^8*kgQU"},
    {20606, "45359237/(16*10^8)*kgQU"},
    {20607, "45359237/10^8*980665/10^5*1250/381*kgQU"},
    {20608, "166053906660/10^38*kgQU"},
    // time
    {20700, "sQU"},
    {20701, "1/1000*sQU"},
    {20702, "1/10^6*sQU"},
    {20703, "1/10^9*sQU"},
    {20704, "1/10^12*sQU"},
    {20705, "1/10^15*sQU"},
    {20706, "60*sQU"},
    {20707, "3600*sQU"},
    {20708, "86400*sQU"},
    {20709, "604800*sQU"},
    {20710, "31557600*sQU"},
    // current
    {20800, "AQU"},
    {20801, "1000*AQU"},
    {20802, "1/1000*AQU"},
    {20803, "1/10^6*AQU"},
    {20804, "1/10^9*AQU"},
    {20805, "1/10^12*AQU"},
    {20806, "10*AQU"},
    {20807, "1/2997924580*AQU"},
    // energy
    {20900, "kgQU*mQU^2/sQU^2"},
    {20901, "1000*kgQU*mQU^2/sQU^2"},
    {20902, "10^6*kgQU*mQU^2/sQU^2"},
    {20903, "1/10^7*kgQU*mQU^2/sQU^2"},
    {20904, "4184/1000*kgQU*mQU^2/sQU^2"},
    {20905, "4184*kgQU*mQU^2/sQU^2"},
    {20906, "1602176634/10^28*kgQU*mQU^2/sQU^2"},
    {20907, "1602176634/10^25*kgQU*mQU^2/sQU^2"},
    {20908, "1602176634/10^22*kgQU*mQU^2/sQU^2"},
    {20909, "1602176634/10^19*kgQU*mQU^2/sQU^2"},
    {20910, "105505585262/10^8*kgQU*mQU^2/sQU^2"},
    {20911, "3600*kgQU*mQU^2/sQU^2"},
    {20912, "3600000*kgQU*mQU^2/sQU^2"},
    {20913, "105480400*kgQU*mQU^2/sQU^2"},
    // pressure
    {21100, "kgQU/(mQU*sQU^2)"},
    {21101, "1000*kgQU/(mQU*sQU^2)"},
    {21102, "10^6*kgQU/(mQU*sQU^2)"},
    {21103, "10^9*kgQU/(mQU*sQU^2)"},
    {21104, "100000*kgQU/(mQU*sQU^2)"},
    {21105, "100*kgQU/(mQU*sQU^2)"},
    {21106, "101325*kgQU/(mQU*sQU^2)"},
    {21107, "101325/760*kgQU/(mQU*sQU^2)"},
    {21108, "133322387415/10^9*kgQU/(mQU*sQU^2)"},
    {21109, "45359237/10^8*kgQU*980665/10^5*mQU/sQU^2/(127/5000*mQU)^2"},
    // force
    {21000, "kgQU*mQU/sQU^2"},
    {21001, "1000*kgQU*mQU/sQU^2"},
    {21002, "1/1000*kgQU*mQU/sQU^2"},
    {21003, "1/10^6*kgQU*mQU/sQU^2"},
    {21004, "1/10^5*kgQU*mQU/sQU^2"},
    {21005, "45359237/10^8*980665/10^5*kgQU*mQU/sQU^2"},
    {21006, "980665/10^5*kgQU*mQU/sQU^2"},
    {21007, "45359237/10^8*381/1250*kgQU*mQU/sQU^2"},
    // power
    {21200, "kgQU*mQU^2/sQU^3"},
    {21201, "1000*kgQU*mQU^2/sQU^3"},
    {21202, "10^6*kgQU*mQU^2/sQU^3"},
    {21203, "1/1000*kgQU*mQU^2/sQU^3"},
    {21204, "550*381/1250*45359237/10^8*980665/10^5*kgQU*mQU^2/sQU^3"},
    // amount of substance
    {21300, "molQU"},
    {21301, "1/1000*molQU"},
    {21302, "1/10^6*molQU"},
    {21303, "1000*molQU"},
    {21304, "1/10^9*molQU"},
    // luminous intensity
    {21400, "cdQU"},
    // frequency
    {21500, "1/sQU"},
    {21501, "1000/sQU"},
    {21502, "10^6/sQU"},
    // electric charge
    {22300, "AQU*sQU"},
    {22301, "1/1000*AQU*sQU"},
    {22302, "1/10^6*AQU*sQU"},
    {22303, "1/10^9*AQU*sQU"},
    {22304, "1/10^12*AQU*sQU"},
    // electric potential
    {21700, "kgQU*mQU^2/(AQU*sQU^3)"},
    {21701, "1000*kgQU*mQU^2/(AQU*sQU^3)"},
    {21702, "1/1000*kgQU*mQU^2/(AQU*sQU^3)"},
    {21703, "1/10^6*kgQU*mQU^2/(AQU*sQU^3)"},
    {21704, "10^6*kgQU*mQU^2/(AQU*sQU^3)"},
    {21705, "1/10^8*kgQU*mQU^2/(AQU*sQU^3)"},
    {21706, "299792458/10^6*kgQU*mQU^2/(AQU*sQU^3)"},
    // temperature
    {21800, "tmpKQU"},
    {21801, "5/9*tmpKQU"},
    {21802, "tmpKQU"},
    // angle
    {21900, "radQU"},
    {21901, "1/1000*radQU"},
    {21902, "Pi/200*radQU"},
    {21903, "Pi/180*radQU"},
    {21904, "Pi/10800*radQU"},
    {21905, "Pi/648000*radQU"},
    // conductance
    {22000, "AQU^2*sQU^3/(kgQU*mQU^2)"},
    // inductance
    {22100, "kgQU*mQU^2/(AQU^2*sQU^2)"},
    {22101, "1/1000*kgQU*mQU^2/(AQU^2*sQU^2)"},
    // resistance
    {22200, "kgQU*mQU^2/(AQU^2*sQU^3)"},
    {22201, "1000*kgQU*mQU^2/(AQU^2*sQU^3)"},
    {22202, "10^6*kgQU*mQU^2/(AQU^2*sQU^3)"},
    {22203, "1/1000*kgQU*mQU^2/(AQU^2*sQU^3)"},
    {22204, "1/10^6*kgQU*mQU^2/(AQU^2*sQU^3)"},
    {22205, "10^9*kgQU*mQU^2/(AQU^2*sQU^3)"},
    {22206, "1/10^9*kgQU*mQU^2/(AQU^2*sQU^3)"},
    // capacitance
    {21600, "AQU^2*sQU^4/(kgQU*mQU^2)"},
    {21601, "1/1000*AQU^2*sQU^4/(kgQU*mQU^2)"},
    {21602, "1/10^6*AQU^2*sQU^4/(kgQU*mQU^2)"},
    {21603, "1/10^9*AQU^2*sQU^4/(kgQU*mQU^2)"},
    {21604, "1/10^12*AQU^2*sQU^4/(kgQU*mQU^2)"},
    {21605, "10^9*AQU^2*sQU^4/(kgQU*mQU^2)"},
    // magnetic flux
    {22400, "kgQU*mQU^2/(AQU*sQU^2)"},
    // magnetic flux density
    {22500, "kgQU/(AQU*sQU^2)"},
    {22501, "1/1000*kgQU/(AQU*sQU^2)"},
    {22502, "1/10^4*kgQU/(AQU*sQU^2)"},
    // luminous flux
    {22600, "cdQU*radQU^2"},
    // radioactivity and dose
    {23000, "1/sQU"},
    {23001, "1000/sQU"},
    {23002, "10^6/sQU"},
    {23003, "10^9/sQU"},
    {23004, "37*10^9/sQU"},
    {23005, "37*10^6/sQU"},
    {23006, "37000/sQU"},
    {23007, "mQU^2/sQU^2"},
    {23008, "1/1000*mQU^2/sQU^2"},
    {23009, "mQU^2/sQU^2"},
    {23010, "1/1000*mQU^2/sQU^2"},
    {23011, "1/10^6*mQU^2/sQU^2"},
    {23012, "1/100*mQU^2/sQU^2"},
    // illuminance
    {22800, "cdQU*radQU^2/mQU^2"},
    {22801, "1000*cdQU*radQU^2/mQU^2"},
    {22802, "1/1000*cdQU*radQU^2/mQU^2"},
    {22803, "10^4*cdQU*radQU^2/mQU^2"},
    {22804, "cdQU*radQU^2/(381/1250*mQU)^2"},
    // viscosity
    {22900, "1/10*kgQU/(mQU*sQU)"},
    {22901, "1/1000*kgQU/(mQU*sQU)"},
    {22902, "1/10^4*mQU^2/sQU"},
    {22903, "1/10^6*mQU^2/sQU"},
    // luminance
    {22700, "cdQU/mQU^2"},
    // area
    {23100, "mQU^2"},
    {23101, "(381/1250*mQU)^2"},
    {23102, "10000*mQU^2"},
    {23103, "(127/5000*mQU)^2"},
    {23104, "40468564224/10^7*mQU^2"},
    // volume
    {23200, "mQU^3"},
    {23201, "(381/1250*mQU)^3"},
    {23202, "(127/5000*mQU)^3"},
    {23203, "1/1000*mQU^3"},
    {23204, "1/10^6*mQU^3"},
    {23205, "3785411784/10^12*mQU^3"},
    {23206, "3785411784/(4*10^12)*mQU^3"},
    {23207, "3785411784/(128*10^12)*mQU^3"},
};

}  // namespace

// Gives the definition without enclosing parentheses, so text that puts it after a division sign
// or under a power has to add them. For code 20502, 5/1/100*mQU would be read as 1/20*mQU, while
// 5/(1/100*mQU) is 500/mQU.
const char* UnitDefinition(int unitCode)
{
    // A linear scan from the front; the codes are distinct, so the first match is the only one.
    for (const UnitWord& w : kUnitWords)
        if (w.code == unitCode) return w.definition;
    // An unknown code gives a null pointer, not an empty string, so the result has to be tested
    // before it is used as text.
    return nullptr;
}

// The way back from text to code compares character by character and does no algebra: "1000*mQU"
// gives 20501, while "mQU*1000" gives 0. The length is passed separately, so the definition may be
// a slice of a longer text without a terminating zero. Where two rows share a text the later row
// wins, so a round trip through UnitDefinition need not return the code it began with: 21500 comes
// back as 23000, 21800 as 21802 and 23007 as 23009.
int UnitOfDefinition(const char* definition, std::size_t length)
{
    // The last unit of that definition: the kelvin, not the degree Celsius
    // whose steps are as large.
    for (std::size_t i = std::size(kUnitWords); i-- > 0;)
        if (std::string_view(kUnitWords[i].definition) == std::string_view(definition, length)) return kUnitWords[i].code;
    // Zero means no match and cannot be confused with a unit, since the lowest code in the table
    // is 20500.
    return 0;
}

}  // namespace engine_words
