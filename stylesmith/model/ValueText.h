// Numbers, TeX dimensions and TeX glue as the forms show them: readers that
// decide whether a typed text is a value (on a cursor into a zero-ended
// text, which they advance past what they took) and writers that turn a
// value back into text. Readers report nothing: a failure is false.
#pragma once

#include <string>

#include "StyleBase.h"

namespace valuetext {

// Units 0 to 10 of the unit table are rigid; 11 to 13 (fil, fill, filll)
// are orders of infinite stretch, allowed only in glue's stretch and shrink.
inline constexpr int kLastRigidUnit = 10;

struct Dimension {
    double value = 0;
    int unit = 0;
};

struct Glue {
    Dimension natural;
    Dimension stretch;
    Dimension shrink;
};

bool IsBlank(char c);
void SkipBlanks(const char*& cursor);
bool AtEndOfText(const char*& cursor);
bool MatchKeyword(const char*& cursor, const char* keyword);

bool ReadSignedInteger(const char*& cursor, bool& negative, int& value);
bool ReadInteger(const char*& cursor, int& value);
bool ReadFraction(const char*& cursor, double& fraction);
bool ReadReal(const char*& cursor, double& value);
bool ReadUnit(const char*& cursor, int& unit);
bool ReadUnitAfterBlanks(const char*& cursor, int& unit);
bool ReadDimension(const char*& cursor, Dimension& out);
bool ReadRigidDimension(const char*& cursor, Dimension& out);
bool ReadGlue(const char*& cursor, Glue& out);

void AppendInteger(std::string& text, int value);
void AppendReal(std::string& text, double value);
void AppendUnit(std::string& text, int unit);
void AppendDimension(std::string& text, const Dimension& value);
void AppendGlue(std::string& text, const Glue& value);

}  // namespace valuetext
