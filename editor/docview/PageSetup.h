// The page setup of a document, read from its properties: margins, the
// headers and footers of each kind of page, and the page numbering. Print
// layout reads it; the document builds it on first use.
#pragma once

#include <cstdint>

#include "TextString.h"

class DocumentProperties;

struct PageSetup {
    // Page kinds.
    static constexpr int kAllPages = 0;
    static constexpr int kEvenPages = 1;
    static constexpr int kOddPages = 2;
    static constexpr int kFirstPage = 3;
    // kindFlags bits.
    static constexpr std::uint16_t kEvenOddDiffer = 0x1;
    static constexpr std::uint16_t kFirstDiffers = 0x2;
    static constexpr std::uint16_t kAllPagesSet = 0x4;

    std::int32_t margins[4] = {72, 72, 72, 72};
    std::uint8_t marginFlag = 0;
    std::int16_t setupValue = 0;
    TextString headerText[4];
    TextString footerText[4];
    std::int32_t headerHeight[4] = {36, 36, 36, 36};
    std::int32_t footerHeight[4] = {36, 36, 36, 36};
    std::uint16_t kindFlags = 0;
    // 0 arabic, 1 alph, 2 Alph, 3 roman, 4 Roman.
    std::uint16_t numberStyle = 0;
    std::int32_t firstPageNumber = 1;
    // The paper in points, as printed (wider than tall: landscape). The
    // document keeps it in slot 36 after the margins; one that keeps none
    // prints on US Letter.
    static constexpr std::int32_t kLetterWidth = 612;
    static constexpr std::int32_t kLetterHeight = 792;
    std::int32_t paperWidth = kLetterWidth;
    std::int32_t paperHeight = kLetterHeight;

    // From slots 36 (margins), 37-40 (headers and footers of the even, odd,
    // first and all pages) and 42 (numbering); setupValue from the caller.
    static PageSetup Build(const DocumentProperties& properties, std::int16_t setupValue);
    // which 1 header, 2 footer; null when the kind is not enabled or the
    // arguments are out of range.
    TextString* HeaderFooter(int which, int kind);
    int PageKindOf(std::int32_t page) const;
    // Writes the record back into the slots Build reads: the margins (with
    // the paper when it is not US Letter upright) and their flag, the
    // header and footer entries of the kinds kindFlags enables (the others
    // are removed), and the numbering when it differs from what slot 42
    // says.
    void Store(DocumentProperties& properties) const;
};
