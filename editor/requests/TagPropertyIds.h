// Names of the tag property ids (5550-5764) the code reads and writes. The
// numbers are fixed by the style files and the documents' screen-tag files.
// A text kind's appearance takes one id for each of its attributes: the
// tag's own text, the lead-in, the spacing font, and the element kinds each
// have a face, a size, a weight, a slant, a text colour and the colours,
// face, size, weight and slant of their mathematics. Some ids are read in two
// roles (a paragraph's right and left margins are the page's top and bottom
// margins; the document number is the raise of mathematics glyphs): both
// names are given, one id each.
#pragma once

namespace TagProp {

constexpr int kFirst = 5550;
constexpr int kLast = 5764;

// Document-wide number slots (5550-5739) and factor slots (5740-5755).
constexpr int kFirstNumberSlot = 5550;
constexpr int kLastNumberSlot = 5739;
constexpr int kNumberSlots = kLastNumberSlot - kFirstNumberSlot + 1;  // 190
constexpr int kFirstFactor = 5740;
constexpr int kLastFactor = 5755;
constexpr int kFactorSlots = kLastFactor - kFirstFactor + 1;  // 16

// The document's own values.
constexpr int kDocNumber = 5550;
constexpr int kMathRaise = 5550;  // a tag's raise of its mathematics glyphs, read when kMathFlag is set
constexpr int kUprightSlant = 5551;
constexpr int kItalicSlant = 5552;
constexpr int kNormalWeight = 5553;
constexpr int kBoldWeight = 5554;
constexpr int kDocFlags = 5555;
constexpr int kDefaultTagName = 5556;
constexpr int kSettingsTagA = 5557;
constexpr int kSettingsTagB = 5558;

// The tag's own text.
constexpr int kFace = 5559;
constexpr int kSecondFace = 5560;  // the face of its mathematics
constexpr int kTextColour = 5582;
constexpr int kMathColour = 5583;
constexpr int kMathColour2 = 5584;
constexpr int kMathColour3 = 5632;
constexpr int kBackground = 5631;
constexpr int kMathFlag = 5633;
constexpr int kStyleFlag = 5634;
constexpr int kSize = 5635;  // also the vertical skip of the wide spaces
constexpr int kWeight = 5636;
constexpr int kSlant = 5637;
constexpr int kSecondSize = 5638;  // the size, weight and slant of its mathematics
constexpr int kSecondWeight = 5639;
constexpr int kSecondSlant = 5640;

// The lead-in's text, in the same order, and its column.
constexpr int kLeadinFace = 5561;
constexpr int kLeadinSecondFace = 5562;
constexpr int kLeadinTextColour = 5586;
constexpr int kLeadinMathColour = 5587;
constexpr int kLeadinBoxColour = 5588;
constexpr int kLeadinMathColour2 = 5589;
constexpr int kLeadinSize = 5641;
constexpr int kLeadinWeight = 5642;
constexpr int kLeadinSlant = 5643;
constexpr int kLeadinSecondSize = 5644;
constexpr int kLeadinSecondWeight = 5645;
constexpr int kLeadinSecondSlant = 5646;
constexpr int kLeadinGap = 5647;
constexpr int kLeadinMinWidth = 5648;
constexpr int kLeadinAlignment = 5649;
constexpr int kLeadinColumnMode = 5650;
constexpr int kLeadinMathFlag = 5651;

// The spacing font.
constexpr int kSpacingFace = 5563;
constexpr int kSpacingTextColour = 5585;
constexpr int kSpacingSize = 5676;
constexpr int kSpacingWeight = 5677;
constexpr int kSpacingSlant = 5678;

// A note shown as a picture: the picture set's text and its box (three
// dimensions).
constexpr int kPictureText = 5580;
constexpr int kPictureBox = 5581;

// The colour of the fields' frames (an element colour).
constexpr int kFieldFrameColour = 5600;

// The paragraph: margins, indents, spaces and alignment.
constexpr int kRightMargin = 5652;
constexpr int kLeftMargin = 5653;
constexpr int kTopMargin = 5652;  // the page's reading of kRightMargin
constexpr int kBottomMargin = 5653;  // the page's reading of kLeftMargin
constexpr int kFirstIndent = 5654;
constexpr int kOtherIndent = 5655;
constexpr int kSpaceBefore = 5656;
constexpr int kSpaceAfter = 5657;
constexpr int kLineSpace = 5658;
constexpr int kAlignment = 5659;  // 2 centred, 3 right (3 and 4 also trim the blanks ending a line)
constexpr int kFirstSizePercent = 5660;  // the four sizes in percent of the scripts, 5660-5663

constexpr int kSectionLevel = 5675;
constexpr int kHidden = 5735;
constexpr int kLeadinFlags = 5736;
constexpr int kFlags = 5737;
constexpr int kListNumbering = 5738;
constexpr int kListBullets = 5739;

// The factors of a table's margins.
constexpr int kCellMarginVerticalFactor = 5748;
constexpr int kCellMarginHorizontalFactor = 5749;
constexpr int kTableOuterVerticalFactor = 5750;
constexpr int kTableOuterHorizontalFactor = 5751;

// The tag itself.
constexpr int kName = 5756;
constexpr int kKind = 5757;
constexpr int kAlias = 5758;
constexpr int kSecondText = 5759;  // the lead-in's text
constexpr int kNextTag = 5760;
constexpr int kDefaultsSection = 5763;
constexpr int kDocText = 5764;

}  // namespace TagProp
