// Finds the files a LaTeX document names: class, packages, inputs, parent
// and sub-documents, screen-tag file, graphics and the files of graphic
// frames, each with the position of its name in the text so that a later
// rewrite can replace it in place. Names are not resolved here.
#pragma once

#include <cstdint>
#include <vector>

#include "MarkupTokenizer.h"

struct ScanItem {
    // Kind bits.
    static constexpr std::uint32_t kDocumentStyle = 0x1, kDocumentClass = 0x2, kPackages = 0x4, kScreenTagFile = 0x8, kInput = 0x10,
                                   kPointSizeInput = 0x80, kParent = 0x100, kParentWithSecond = 0x200, kParentMore = 0x400,
                                   kSubDocument = 0x800, kFrameGraphic = 0x1000, kFileName = 0x102000, kBeginDocument = 0x4000,
                                   kMarkupParent = 0x8000, kIncludeGraphics = 0x120000, kFramePlain = 0x100000, kFrameOther = 0x200000,
                                   kFramePlot = 0x400000;
    // Region bits.
    static constexpr std::uint32_t kInPreamble = 0x40000, kInBody = 0x80000, kInputInPreamble = 0x20, kInputInBody = 0x40;

    TextString name;
    TextString second;
    std::int32_t position = 0;
    std::int32_t secondPosition = 0;
    std::uint32_t kind = 0;
    std::vector<TextString> options;
    std::vector<TextString> names;
};

class PreambleScanner : public MarkupTokenizer {
public:
    bool Open(const FileSpec& path, const FileSpec* archivePath = nullptr);
    // Scans to the end of the text, closes the reader and adds the region
    // bits; answers 0.
    int Scan();

    bool hasBeginDocument = false;
    bool namesParent = false;
    std::vector<ScanItem> items;

private:
    struct ParseFailure {};

    void Read() { NextToken(27); }
    void Expect(int tokenType, const char* tokenText);
    void ExpectType(int tokenType);
    bool Is(int tokenType, const char* tokenText) const;
    ScanItem& Add(std::uint32_t kind, const TextString& name, std::int32_t position);

    void AtBackslash();
    void AtPercent();
    void Begin();
    void Class(std::uint32_t kind);
    void Options(ScanItem& item);
    void Packages();
    void SubDocument();
    void Input();
    void Parent();
    void FileName();
    void IncludeGraphics();
    void Verbatim();
    void Markup();
    void GraphicFrame();
    void SkipBraceGroup();
    void AddRegions();

    FileSpec path_;
};
