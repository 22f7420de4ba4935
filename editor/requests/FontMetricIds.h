// Names of the font metric ids the drawing layer answers (DrawFacade::
// FontMetric): 0 to 18 are the entries of the mathematics font tables,
// scaled to the font's size; 19 to 44 are measured on the font where it
// has no value of its own. The numbers are fixed by the font tables.
#pragma once

namespace fontmetric {

constexpr int kFractionNumeratorGap = 1;  // mathematics table entry 1: the numerator's gap above the bar
constexpr int kFractionDenominatorGap = 3;  // mathematics table entry 3: the denominator's gap below the bar
constexpr int kSubscriptShift = 7;  // mathematics table entry 7: the least lowering of a subscript
constexpr int kSuperscriptDrop = 9;  // mathematics table entry 9: a superscript's drop below a tall base's top
constexpr int kSubscriptDrop = 10;  // mathematics table entry 10: a subscript's drop below a tall base's bottom
constexpr int kIntegralCorrection = 11;  // the integral's correction of its lower limit
constexpr int kMathAxis = 12;  // the height of the mathematics axis (the minus sign)
constexpr int kRuleThickness = 13;  // the thickness of rules and frames
constexpr int kUpperLimitGap = 14;  // the least gap above a large operator to its upper limit
constexpr int kLowerLimitGap = 15;  // the least gap below a large operator to its lower limit
constexpr int kUpperLimitRise = 16;  // the least rise of an upper limit's baseline
constexpr int kLowerLimitDrop = 17;  // the least drop of a lower limit's baseline
constexpr int kLimitClearance = 18;  // the extra clearance around limits
constexpr int kAscent = 19;  // the font's ascent
constexpr int kDescent = 20;  // the font's descent
constexpr int kOverhang = 21;  // how far the font's ink reaches past the characters' advances
constexpr int kSpaceWidth = 24;  // the width of a space character as measured for layout
constexpr int kFrameMargin = 28;  // a blank: the margin of frames and gaps of labels
constexpr int kPictureMargin = 30;  // half a blank: the picture margin of fields and buttons
constexpr int kBlank = 31;  // one blank
constexpr int kBlankAndAHalf = 32;  // one and a half blanks
constexpr int kFieldInset = 33;  // the width of M: the inset of fields
constexpr int kMarkGap = 34;  // a quarter of the width of i: the gap beside an invisible character's mark
constexpr int kFractionGap = 35;  // half the width of i: the side gap of fractions
constexpr int kCellMarginHorizontal = 36;  // a cell's horizontal margin unit
constexpr int kCellMarginVertical = 37;  // a cell's vertical margin unit (the height of x)
constexpr int kTableOuterVertical = 38;  // a table's outer vertical margin unit
constexpr int kTableOuterHorizontal = 39;  // a table's outer horizontal margin unit
constexpr int kRadicalIndexLimit = 40;  // twice the widest index a radical's hook takes without widening
constexpr int kRadicalExtra = 41;  // the radical's extra depth (the descent of y)
constexpr int kRadicalGap = 42;  // the radical's gap (half the width of i)
constexpr int kRadicalHook = 43;  // the width of the radical's hook (a quarter of the width of i)
constexpr int kXHeight = 44;  // the height of x

}  // namespace fontmetric
