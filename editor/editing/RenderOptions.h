// RenderOptions: the options of one drawing pass of a view's layout for a
// printed page (a screen view has none): what the page asks of the lines
// and what the layout reports back to it. The page is reached through the
// narrow PrintedPage interface, implemented by the print layout above.
#pragma once

#include <cstdint>

class PrintedPage {
public:
    virtual ~PrintedPage() = default;
    // The paragraphs' margins, indents and spaces before and after are
    // left out (the page places the text itself).
    virtual bool SuppressesMargins() const = 0;
    // The paragraph's background colour is handed to the page.
    virtual bool TakesParagraphColour() const = 0;
    // Lines stay at their indent, neither centred nor set right.
    virtual bool SkipsAlignment() const = 0;
    // The document's last line was laid out for this page.
    virtual void DocumentEnds() = 0;
};

struct RenderOptions {
    // The window ends with the last line that fits whole.
    bool wholeLines = false;
    // Filling stops after the first line that holds a page break.
    bool stopAtBreak = false;
    // Page breaks are not marked.
    bool hideBreakMarks = false;
    // Size record: the widest line laid out (left margin, indent and
    // width) and the height of the visible lines.
    std::int32_t widest = 0;
    std::int32_t height = 0;
    // The height of the one visible line when only one is.
    std::int32_t singleLineHeight = 0;
    // The last paragraph's background colour, for a page that takes it.
    bool coloured = false;
    std::int32_t colour = 0;
    PrintedPage* page = nullptr;
};
