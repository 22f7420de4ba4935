// Floats, labels, references and links on read: the dispatch's actions for
// the constructs that name or point at places. Floats become a "\FRAME"
// whose captions and labels the driver inserts when the float closes;
// labels and targets are recorded in the token record's marks, which the
// editor indexes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ByteBuffer.h"
#include "MathOnRead.h"
#include "TextString.h"

// One open float: what the driver needs to insert its captions and labels
// when the float closes. File positions are byte offsets in the document.
struct FloatNode {
    std::int32_t start = 0;

    bool hasCaption = false;
    std::int32_t captionStart = 0;
    ByteBuffer captionText;  // the \caption as converted, command included
    std::int32_t captionEnd = 0;
    TextString labelText;  // "\Qlx{" + label + "}", empty: none
    // Something printed stood before the caption in the float, and where
    // the caption stood in the float's text and how it reads kept as
    // written: a second caption after it leaves it in the middle of the
    // float, where neither of the frame's captions stands.
    bool printedBeforeCaption = false;
    int captionTokenAt = -1;
    int captionParagraphAt = -1;  // the header of the paragraph it stood in
    std::string captionKept;

    bool hasSecondCaption = false;
    std::int32_t secondCaptionStart = 0;
    ByteBuffer secondCaptionText;
    std::int32_t secondCaptionEnd = 0;
    TextString secondLabelText;

    std::int32_t end = 0;
    // The caption came under declarations that open the float's paragraph
    // and are still in force ("\centering\small\caption{..}", or the
    // caption after the table they set): they set the caption too.
    bool captionAfterDeclarations = false;
    // Its end was met: a caption or label read after it (in the paragraph
    // around a note) belongs to the enclosing float.
    bool finished = false;
};

// The float state of the reader: the open floats (innermost last) and the
// float-closed flag. The driver makes a node when it enters a float.
struct FloatReadState {
    std::vector<std::unique_ptr<FloatNode>> nodes;
    // Set when a float's \end was met the first time.
    bool closed = false;

    FloatNode* Innermost() { return nodes.empty() ? nullptr : nodes.back().get(); }
    // The innermost float or note whose end has not been met yet.
    FloatNode* Current()
    {
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            if (!(*it)->finished) return it->get();
        return nullptr;
    }
    FloatNode& Open(std::int32_t filePosition);
    void CloseInnermost();
    void Reset()
    {
        nodes.clear();
        closed = false;
    }
};

// Declarations a float's paragraph text opens with: kept "\centering",
// "\raggedright" or "\raggedleft", and size runs ("\QTR{small}{"),
// blanks between them skipped. commands holds them as TeX writes them
// ("\centering\small"), sizeRuns the offsets of the runs' "\QTR", end
// the offset after the last one.
struct OpeningDeclarations {
    std::string commands;
    std::vector<int> sizeRuns;
    int end = 0;
};
OpeningDeclarations ReadOpeningDeclarations(std::string_view text);

// The mark of the frame's first group for a caption set under the
// declarations that open the float.
constexpr char kCaptionAfterDeclarationsMark = 'D';

// The float frame template with the placement and kind filled in:
// "\FRAME{ftbp xT }{}{}{}{}{}{}{" with offsets 8-11 the placement
// (padded with blanks; all blanks without one; a longer one such as "!htbp"
// pushes the rest along), "F" for a figure and "*" for a starred
// environment.
TextString FloatFrameOpening(const char* environmentName, int nameLength, const char* placement, int placementLength);

// Action classes handled by PerformFloatAction.
bool IsFloatAction(int action);

// Performs a float, label, reference, index, link, form-field or kept-
// command action (classes 38, 47, 48, 54, 61-63, 91, 101-103, 108, 109,
// 118, 119, 122, 124-129, 131-133). SpanResult::kNotHandled for other
// classes.
int PerformFloatAction(ReadActionContext& context, int action, const ClassifiedCommand& command);

// Adds a name to the token record's marks (nothing when record is null).
void AddTokenMark(TokenRecord* record, const TextString& name, int kind);
