/*
 * Turns the text kept in a document's property slots into a PageSetup record and back. Build
 * starts from the record's defaults and lets each slot that is present override some of them, so a
 * document without these slots still gets a complete setup. Store writes the text that Build
 * reads, so a change to one form must be made on both sides. HeaderFooter and PageKindOf work on
 * the record in memory alone; a header changed there reaches the document when Store runs.
 */
#include "PageSetup.h"

#include <cstring>
#include <string>
#include <vector>

#include "DocumentProperties.h"
#include "TextConvert.h"

namespace {

// The slot of each page kind.
constexpr int kKindSlots[4] = {40, 37, 38, 39};
constexpr int kMarginsSlot = 36;
constexpr int kCountersSlot = 42;

// A missing slot, one that is not text and one without bytes all come back as an empty string. The
// copy goes by length, so NULs inside it survive, which the header and footer slots depend on.
std::string SlotBytes(const DocumentProperties& properties, int slot)
{
    const void* data = nullptr;
    int length = 0, kind = 0;
    if (!properties.GetSlot(slot, data, length, kind) || kind != DocumentProperties::kKindText || !data || length <= 0)
        return std::string();
    return std::string(static_cast<const char*>(data), static_cast<size_t>(length));
}

// One header or footer entry: letter, height, comma, text; without a comma
// all after the first two characters is the height.
void ReadEntry(const std::string& entry, std::int32_t& height, TextString& text)
{
    // An entry that is empty or starts with another letter leaves the caller's values alone, which
    // in Build are a height of 36 and no text.
    if (entry.empty() || (entry[0] != 'H' && entry[0] != 'F')) return;
    const size_t comma = entry.find(',');
    if (comma == std::string::npos) {
        if (entry.size() > 2) height = TextToInt(entry.substr(2).c_str());
        return;
    }
    height = TextToInt(entry.substr(1, comma - 1).c_str());
    // Only the first comma splits the entry, so the text may hold commas of its own.
    text = TextString(entry.substr(comma + 1).c_str());
}

}  // namespace

PageSetup PageSetup::Build(const DocumentProperties& properties, std::int16_t setupValue)
{
    PageSetup setup;
    setup.setupValue = setupValue;
    const std::string margins = SlotBytes(properties, kMarginsSlot).c_str();
    if (!margins.empty()) {
        const size_t last = margins.rfind(',');
        if (last == std::string::npos) {
            // A lone number is the flag, and the margins then become 0 rather than keep their
            // default of 72.
            for (std::int32_t& margin : setup.margins) margin = 0;
            setup.marginFlag = TextToInt(margins.c_str()) != 0;
        } else {
            size_t start = 0;
            for (int i = 0; i < 4; ++i) {
                const size_t comma = margins.find(',', start);
                setup.margins[i] = static_cast<std::int16_t>(TextToInt(margins.substr(start, comma - start).c_str()));
                // The last comma stands before the flag, so the margins end there: "10,20,1" gives
                // margins 10, 20, 0, 0 and flag 1.
                if (comma == std::string::npos || comma >= last) {
                    for (int j = i + 1; j < 4; ++j) setup.margins[j] = 0;
                    break;
                }
                start = comma + 1;
            }
            setup.marginFlag = TextToInt(margins.substr(last + 1).c_str()) != 0;
            // Margins, paper width and height, flag: the paper's fields.
            std::vector<std::string> fields;
            for (size_t at = 0;;) {
                const size_t comma = margins.find(',', at);
                fields.push_back(margins.substr(at, comma - at));
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
            // Five fields are the margins and the flag, and the paper stays US Letter.
            // "72,72,72,72,842,595,0" has seven and gives a landscape paper, 842 wide and 595
            // high.
            if (fields.size() >= 7) {
                const std::int32_t width = TextToInt(fields[4].c_str()), height = TextToInt(fields[5].c_str());
                if (width > 0 && height > 0) {
                    setup.paperWidth = width;
                    setup.paperHeight = height;
                }
            }
        }
    }
    for (int kind = 0; kind < 4; ++kind) {
        const std::string bytes = SlotBytes(properties, kKindSlots[kind]);
        if (bytes.empty()) continue;
        // The presence of a slot enables its kind. Even and odd pages share one bit, so a slot for
        // either enables both, and the one without a slot keeps its default heights and empty
        // texts.
        setup.kindFlags |= kind == kAllPages ? kAllPagesSet : kind == kFirstPage ? kFirstDiffers : kEvenOddDiffer;
        const std::string header = bytes.c_str();
        // The header ends at the first NUL and the footer follows it. With nothing after that NUL
        // the footer is empty, and ReadEntry leaves its defaults.
        const std::string footer = header.size() + 1 < bytes.size() ? std::string(bytes.c_str() + header.size() + 1) : "";
        ReadEntry(header, setup.headerHeight[kind], setup.headerText[kind]);
        ReadEntry(footer, setup.footerHeight[kind], setup.footerText[kind]);
    }
    const std::string counters = SlotBytes(properties, kCountersSlot).c_str();
    if (!counters.empty()) {
        const size_t comma = counters.find(',');
        const std::string style = counters.substr(0, comma);
        static const char* const kStyles[] = {"arabic", "alph", "Alph", "roman", "Roman"};
        for (int i = 0; i < 5; ++i) {
            // The search minds case, which tells "alph" from "Alph". "roman,3" gives style 3 and
            // first page 3; an unknown style stays arabic.
            if (style.find(kStyles[i]) != std::string::npos) {
                setup.numberStyle = static_cast<std::uint16_t>(i);
                break;
            }
        }
        if (comma != std::string::npos) setup.firstPageNumber = TextToInt(counters.substr(comma + 1).c_str());
    }
    return setup;
}

TextString* PageSetup::HeaderFooter(int which, int kind)
{
    if ((which != 1 && which != 2) || kind < 0 || kind > 3) return nullptr;
    const bool enabled = kind == kAllPages    ? (kindFlags & kAllPagesSet) != 0
                         : kind == kFirstPage ? (kindFlags & kFirstDiffers) != 0
                                              : (kindFlags & kEvenOddDiffer) != 0;
    if (!enabled) return nullptr;
    // This points into the record, so it is valid only while the record lives, and writing through
    // it changes the record.
    return which == 1 ? &headerText[kind] : &footerText[kind];
}

int PageSetup::PageKindOf(std::int32_t page) const
{
    // The first page is the one that bears firstPageNumber, not page 1, and it comes before the
    // even and odd test. With both bits set and numbering from 3, page 3 is the first page, 4 is
    // even and 5 is odd.
    if ((kindFlags & kFirstDiffers) && page == firstPageNumber) return kFirstPage;
    if (!(kindFlags & kEvenOddDiffer)) return kAllPages;
    return page % 2 != 0 ? kOddPages : kEvenPages;
}

namespace {

std::string HeaderFooterEntry(char letter, std::int32_t height, const TextString& text)
{
    std::string entry(1, letter);
    entry += "=" + std::to_string(height);
    if (!text.str().empty()) entry += "," + text.str();
    // The NUL is part of the slot's bytes: it is how Build finds where the header ends and the
    // footer starts.
    entry.push_back('\0');
    return entry;
}

}  // namespace

void PageSetup::Store(DocumentProperties& properties) const
{
    std::string margins;
    for (std::int32_t margin : this->margins) margins += std::to_string(margin) + ",";
    // Upright US Letter is what Build assumes when the paper is absent, so it is left out;
    // landscape Letter, 792 by 612, is written.
    if (paperWidth != kLetterWidth || paperHeight != kLetterHeight)
        margins += std::to_string(paperWidth) + "," + std::to_string(paperHeight) + ",";
    margins += marginFlag ? "1" : "0";
    properties.SetSlot(kMarginsSlot, margins.data(), static_cast<int>(margins.size()), DocumentProperties::kKindText, true);
    for (int kind = 0; kind < 4; ++kind) {
        const std::uint16_t bit = kind == kAllPages ? kAllPagesSet : kind == kFirstPage ? kFirstDiffers : kEvenOddDiffer;
        if (!(kindFlags & bit)) {
            properties.SetSlot(kKindSlots[kind], nullptr, 0, DocumentProperties::kKindEmpty, false);
            continue;
        }
        const std::string bytes = HeaderFooterEntry('H', headerHeight[kind], headerText[kind]) +
                                  HeaderFooterEntry('F', footerHeight[kind], footerText[kind]);
        properties.SetSlot(kKindSlots[kind], bytes.data(), static_cast<int>(bytes.size()), DocumentProperties::kKindText, true);
    }
    // The numbering slot may say more than style and first page; it is
    // rewritten only when those changed.
    const PageSetup stored = Build(properties, setupValue);
    // A document without slot 42 reads as arabic from 1, so default numbering adds no slot to it.
    if (stored.numberStyle != numberStyle || stored.firstPageNumber != firstPageNumber) {
        static const char* const kStyles[] = {"arabic", "alph", "Alph", "roman", "Roman"};
        const std::string counters = std::string(kStyles[numberStyle < 5 ? numberStyle : 0]) + "," + std::to_string(firstPageNumber);
        properties.SetSlot(kCountersSlot, counters.data(), static_cast<int>(counters.size()), DocumentProperties::kKindText, true);
    }
}
