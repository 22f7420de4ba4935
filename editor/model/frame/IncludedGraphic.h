// A picture that a LaTeX document places with \includegraphics. The LaTeX
// reader hands the command on as raw TeX ("\QTO{includegraphics}{...}");
// read here, it becomes a frame with the picture file of the command's
// argument, sized by its width, height and scale keys (the picture's
// natural size otherwise), so that it lays out, draws and follows the
// trackers like any other picture. The command is written back exactly as
// it was read while the frame keeps its size; once it is resized the size
// keys of the command are rewritten and its other options kept.
#pragma once

#include <string>

#include "FrameNode.h"

class IncludedGraphicNode : public FrameNode {
public:
    explicit IncludedGraphicNode(std::uint16_t style);
    IncludedGraphicNode(const IncludedGraphicNode& other, DocumentContext* context);

    // Whether native text after "\QTO" holds an \includegraphics command.
    static bool IsIncludedGraphicText(const char* text, int length);

    // The picture file as the command names it.
    const std::string& FileText() const { return file_; }

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;

private:
    // The command with its size keys set to the frame's size.
    std::string ResizedCommand() const;
    void LocatePicture(DocumentContext* context);
    void SizeFromOptions();

    TextString nameGroup_;  // the two groups of the raw TeX as read
    TextString commandGroup_;
    std::string star_;  // "*" for the starred command
    std::string options_;  // the optional argument without its brackets
    std::string file_;
    std::string afterFile_;  // what follows the file group in the command
    TextString readWidth_, readHeight_;  // the size the command gave, formatted
};
