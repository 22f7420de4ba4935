// The two lists a grid keeps by boundary: the column formats (vertical
// rules, default alignment and paragraph width of the column that follows
// each column boundary, and the grid's vertical position at the right edge)
// and the row separators (horizontal rules, extra space and no-break marks
// at each row boundary). Both travel in the grid's native text right after
// its header:
//
//     \VR{2,,c,,,}{,,,p{3cm},,}{1,,,,,}      one group per column boundary
//     \HR{\hline , [2pt],\cline{1-2} }       one field per row boundary
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ByteBuffer;
class TextDrawState;
class TextRun;

struct ColumnFormat {
    std::string leadText;  // what followed the rule count in the first field
    std::string beforeText;  // the second field
    std::string paragraphSpec;  // "p{2in}" of a paragraph column
    std::string fifthText;
    std::string sixthText;
    char alignmentLetter = 'c';
    std::uint16_t ruleCount = 0;
    std::int32_t alignmentType = 2;  // 0 paragraph, 1 left, 2 centre, 3 right, 4 other
    std::int32_t verticalAlign = 0;  // paragraph alignment; at the right edge the grid's position
    // The right edge was read with a letter (kept and written back).
    bool edgeLetter = false;
};

class ColumnFormatList {
public:
    ColumnFormatList() = default;
    ColumnFormatList(const ColumnFormatList& other) = default;
    ColumnFormatList& operator=(const ColumnFormatList& other) = default;

    // columns + 1 formats with the alignment (1 left, 3 right, else centre).
    void Init(int columns, std::int32_t alignmentType);
    int Count() const { return static_cast<int>(formats_.size()) - 1; }
    // Null past the end.
    ColumnFormat* At(int i);
    const ColumnFormat* At(int i) const;
    std::int32_t AlignmentType(int i) const;
    std::int32_t VerticalAlign(int i) const;
    std::uint16_t RuleCount(int i) const;
    void SetAlignment(int i, std::int32_t type);
    void SetParagraphWidth(int i, std::int32_t verticalAlign, const std::string& spec);
    void SetRuleCount(int i, std::uint16_t n);
    // n > 0 makes room at position (the new formats take the rule count of
    // the one that stood there and the alignment); n < 0 removes -n.
    void InsertOrDelete(int position, int n, std::int32_t alignmentType);
    // Reads count + 1 groups from the scanner's text; false when a group
    // is missing (what was read stays).
    bool Read(TextRun& scanner);
    // "\VR" and the groups of boundaries first..last.
    void Write(ByteBuffer& out, int first, int last);

    bool synchronised = false;

private:
    std::vector<ColumnFormat> formats_;
};

// One rule layer over columns first..last (1-based, inclusive).
struct RuleSegment {
    std::uint16_t firstColumn = 1;
    std::uint16_t lastColumn = 1;
    std::uint8_t fullWidth = 0;
};

class RowSeparatorList {
public:
    RowSeparatorList() = default;

    void Init(int rows);
    // Empty boundaries added, or boundaries dropped, at the end.
    void Resize(int rows);
    int Count() const { return static_cast<int>(bounds_.size()) - 1; }
    const std::vector<RuleSegment>* Segments(int i) const;
    bool NoBreak(int i) const;
    // The spacing text as written ("2pt"); empty when none.
    const std::string* Spacing(int i) const;
    // n > 0 adds n boundaries after position (copies of its rules); n < 0
    // removes -n boundaries from position on.
    void InsertOrDelete(int position, int n);
    // Columns inserted (delta > 0) or removed at a 0-based position.
    void ShiftColumns(int position, int delta, int columnCount);
    void TrimRules(int boundary, int first, int last, int keep, int columnCount);
    void AddRules(int boundary, int first, int last, int columnCount, int layers, bool fullWidth, const std::string* spacing);
    // One rule thickness per full-width rule followed by another, from the
    // head while the rules are full-width.
    std::int32_t ExtraRuleSpace(int i, std::int32_t ruleWidth) const;
    // The inner text of the group after "\HR"; 0, or 47 at an unknown
    // control word (what was read stays).
    int Read(const char* text, int length, int columnCount);
    // "\HR{...}" for boundaries first..last.
    void Write(ByteBuffer& out, int first, int last) const;
    // Forgets the text a boundary was read from (it is written from its
    // values from now on).
    void Touch(int i);

private:
    struct Boundary {
        std::vector<RuleSegment> segments;
        std::string spacing;
        bool noBreak = false;
        // The boundary's text as read, written back while nothing changed.
        std::string source;
        bool hasSource = false;
    };
    static void RecomputeFull(RuleSegment& segment, int columnCount);
    std::vector<Boundary> bounds_;
    // Fields read beyond the last boundary, written back after it.
    std::string tail_;
};
