// Icons, hyperlinks and program launches on reading: icon graphics named
// by icon set become a "\FRAME" graphic, links in the forms of several
// macro packages become the editor's link macros, and program launches
// become a "\HREF".
#pragma once

#include "CommandScanner.h"
#include "TextString.h"

class ByteBuffer;
class ReaderScopes;

// Link kinds the dispatch passes for each command.
namespace LinkKind {
constexpr int kHyperref = 1;
constexpr int kHref = 5;
constexpr int kHyperlink = 6;
constexpr int kQhyperref = 10;
}  // namespace LinkKind

// Forms of the written link.
namespace LinkForm {
constexpr int kUnknown = 0;
constexpr int kEditorHyperref = 2;  // "\ZKSHYPERREF"
constexpr int kHyperref = 3;  // "\HYPERREF"
constexpr int kToLabel = 4;  // "\HREFTOLABEL"
constexpr int kHref = 5;
constexpr int kHyperlink = 6;
constexpr int kHtmlNoLabel = 7;  // with the html package
constexpr int kHtmlLabel = 8;
constexpr int kHtmlLabelText = 9;
constexpr int kQhyperref = 10;
}  // namespace LinkForm

// One icon set of the table: its name, bitmap and natural size.
struct IconSet {
    const char* name;
    const char* bitmap;
    const char* width;
    const char* height;
};
// The icon set of a name (exact comparison), null when unknown.
const IconSet* FindIconSet(const char* name, int length);

// How a converted argument is written: by running the reader over it into
// the token. False when the reader failed.
struct LinkTextConverter {
    virtual ~LinkTextConverter() = default;
    virtual bool Convert(const char* text, int length, ByteBuffer& token, int& position) = 0;
};

// "\WYRIcon{set}{width}{height}{depth}" (arguments as the scanner found
// them in text; the command from commandStart to commandEnd, its last
// byte): appends the icon frame, or "\QTO{WYRIcon}{" + the command + "}"
// for an unknown set. Answers false when the set is unknown.
bool ConvertIcon(const char* text, int commandStart, int commandEnd, const ArgumentExtent* arguments, TextString& out);
// Finds "\WYRIcon" in a text and converts the first one (from there to the
// end of its arguments); false when there is none or it cannot be read.
bool ConvertIconInText(const char* text, int length, TextString& out);

// The written form of a \hyperref (kind 1) from the arguments present:
// label (first optional), second optional, and the four braced ones.
int HyperrefForm(bool htmlPackage, bool hasVersionNumber, bool hasLabel, bool hasSecondOptional, int bracedCount);

// Converts a link command: the command from commandStart to commandEnd
// (its last byte), its name length (backslash included) and its argument
// extents; the link kind decides the form (hyperref's arguments the form).
// Writes into token from position; answers the bytes the command occupied,
// -1 when a converted text failed.
int ConvertHyperlink(const char* text, int commandStart, int commandEnd, int nameLength, const ArgumentExtent* arguments, ByteBuffer& token,
                     int& position, LinkTextConverter& converter, int linkKind, bool htmlPackage, bool hasVersionNumber);

// The launch target of a \qExtProgCall from its description, category and
// file (each may be empty): trimmed, backslashes turned into slashes.
TextString ProgramCallTarget(const TextString& description, const TextString& category, const TextString& file);

// Converts "\qExtProgCall{description}{link text}{category}{file}" into
// "\HREF{target}{}{link text}". Answers the bytes the command occupied,
// -1 when the link text failed.
int ConvertProgramCall(const char* text, int commandStart, int commandEnd, const ArgumentExtent* arguments, ByteBuffer& token,
                       int& position, LinkTextConverter& converter);
