// Document properties: the class line, packages and links in parsed form,
// the copy to and from a FilterInfo and the record form.
#include <gtest/gtest.h>

#include <string>

#include "ByteBuffer.h"
#include "DocumentProperties.h"
#include "FilterInfo.h"
#include "TextString.h"

namespace {

// The slot's value serves as the byte count, so a text with zero bytes inside, such as slot 20
// below, comes back whole. A null text gives an empty string even when the value is not 0, as for
// a slot that holds just a number.
std::string InfoText(const FilterInfo& info, int slot)
{
    const char* text = info.Text(slot);
    return text ? std::string(text, static_cast<std::size_t>(info.Value(slot))) : std::string();
}

// Class lines are split into parts and written back, and the written line may differ from the one
// read. For "lwz20art,12pt" the marker lwz20art goes to part 1 and 12pt to part 3, and the marker
// is written last: [12pt,lwz20art]. A lone qqmark also becomes the marker, while the pair qqa,qqb
// stays in the options. A release date is parsed but not written.
TEST(DocumentClassSpecTest, ParsesAndWritesClassLines)
{
    struct Case {
        const char* line;
        int kind;
        const char* marker;
        const char* options;
        const char* name;
        const char* release;
        const char* written;
    };
    const Case cases[] = {
        {"\\documentclass[12pt]{article}", 2, "", "12pt", "article", "", "\\documentclass[12pt]{article}"},
        {"\\documentclass[lwz20art,12pt]{report}", 2, "lwz20art", "12pt", "report", "", "\\documentclass[12pt,lwz20art]{report}"},
        {"\\documentclass[qqa,qqb]{book}", 2, "", "qqa,qqb", "book", "", "\\documentclass[qqa,qqb]{book}"},
        {"\\documentclass[qqmark]{book}", 2, "qqmark", "", "book", "", "\\documentclass[qqmark]{book}"},
        {"\\documentclass[a4paper,,twoside]{amsart}[2004/08/06]", 2, "", "a4paper,,twoside", "amsart", "2004/08/06",
         "\\documentclass[a4paper,,twoside]{amsart}"},
        {"\\documentstyle{article}", 1, "", "", "article", "", "\\documentstyle{article}"},
        // Fields keep their sizes: the name is cut to 31 characters.
        {"\\documentclass{abcdefghijklmnopqrstuvwxyz0123456789}", 2, "", "", "abcdefghijklmnopqrstuvwxyz01234", "",
         "\\documentclass{abcdefghijklmnopqrstuvwxyz01234}"},
        // A "{" without its "}" names the class by the rest of the line.
        {"\\documentclass{article", 2, "", "", "article", "", "\\documentclass{article}"},
    };
    for (const Case& c : cases) {
        // A fresh spec for each case, so that no part left from the line before can hide a field
        // that was not set.
        DocumentClassSpec spec;
        spec.FromText(c.line);
        EXPECT_EQ(spec.Kind(), c.kind) << c.line;
        // The part numbers are 1 marker, 2 name, 3 options and 4 release; name and options are
        // checked in the order of the table, not of the numbers.
        EXPECT_EQ(spec.Text(1), c.marker) << c.line;
        EXPECT_EQ(spec.Text(3), c.options) << c.line;
        EXPECT_EQ(spec.Text(2), c.name) << c.line;
        EXPECT_EQ(spec.Text(4), c.release) << c.line;
        FilterInfo info;
        spec.WriteClassLine(info);
        EXPECT_EQ(InfoText(info, 3), c.written) << c.line;
        // No packages were parsed, so the package slot must stay null and not become an empty
        // text.
        EXPECT_EQ(info.Text(4), nullptr) << c.line;
    }
}

TEST(DocumentClassSpecTest, PackagesAndHyperref)
{
    DocumentClassSpec spec;
    spec.FromText("\\documentclass{article}");
    const std::string lines = "\\usepackage[dvips]{graphicx}\\usepackage{hyperref}";
    spec.ParsePackages(lines.c_str(), static_cast<int>(lines.size()));
    EXPECT_EQ(spec.Text(5), "[dvips]{graphicx};{hyperref}");
    EXPECT_TRUE(spec.HasHyperref());
    FilterInfo info;
    spec.WriteClassLine(info);
    EXPECT_EQ(InfoText(info, 4), "\\usepackage[dvips]{graphicx}\r\n\\usepackage{hyperref}");

    // The comma and braces inside the brackets belong to the option, so they must not end the
    // entry. The second parse replaces the first list, which is why hyperref is gone afterwards.
    const std::string nested = "\\usepackage[a={b,c}]{x}\r\n\\usepackage{y}";
    spec.ParsePackages(nested.c_str(), static_cast<int>(nested.size()));
    EXPECT_EQ(spec.Text(5), "[a={b,c}]{x};{y}");
    EXPECT_FALSE(spec.HasHyperref());

    // The style editor's base class turns hyperref on through its options.
    DocumentClassSpec base;
    base.FromText("\\documentclass[hyperlinks]{stylesmithbase}");
    EXPECT_TRUE(base.HasHyperref());
    // Overwriting the options must switch the answer off again: it has to follow the current parts
    // and not a result remembered from parsing.
    base.SetText("draft", 3);
    EXPECT_FALSE(base.HasHyperref());
}

TEST(DocumentClassSpecTest, GetTextCutsAndRecordFormRoundTrips)
{
    DocumentClassSpec spec;
    spec.FromText("\\documentclass[lwz20x,11pt]{amsbook}[1999/01/01]");
    // Parts 0 and 7 get texts of their own, so that the round trip below has something to compare
    // there.
    spec.SetText("carried", 0);
    spec.SetText("dialog", 7);
    // Room for three characters and the zero: "amsbook" is cut to "ams", and the call still counts
    // as a success.
    char small[4];
    EXPECT_TRUE(spec.GetText(2, small, sizeof small));
    EXPECT_STREQ(small, "ams");
    EXPECT_FALSE(spec.GetText(6, small, sizeof small));  // empty part
    EXPECT_FALSE(spec.GetText(9, small, sizeof small));

    ByteBuffer record;
    spec.Write(record);
    DocumentClassSpec back;
    std::uint32_t at = 0;
    ASSERT_TRUE(back.Read(record, at));
    // Read must leave the position on the first byte behind the record, so that a caller can go on
    // reading from there.
    EXPECT_EQ(at, record.GetLength());
    for (int part = 0; part < DocumentClassSpec::kPartCount; ++part) EXPECT_EQ(back.Text(part), spec.Text(part)) << part;
    EXPECT_EQ(back.Kind(), spec.Kind());

    // A field text that does not fit its field reads as empty; a cut record fails.
    ByteBuffer longName;
    // A record built by hand: three head bytes, then for each of nine parts a two-byte length, low
    // byte first, and its bytes. Part 2 gets 32 bytes, one more than the 31 characters a name can
    // hold.
    const std::uint8_t head[3] = {2, 0, 0};
    longName.Append(head, 3);
    const std::uint8_t empty[2] = {0, 0};
    longName.Append(empty, 2);  // part 0
    longName.Append(empty, 2);  // part 1
    const std::uint8_t length[2] = {32, 0};
    longName.Append(length, 2);
    longName.AppendText("0123456789012345678901234567890x");  // part 2, 32 bytes
    // Parts 3 to 8 are empty but present, so the record is complete and just the size of part 2 is
    // out of range.
    for (int i = 0; i < 6; ++i) longName.Append(empty, 2);
    // The position still stands at the end of the first record and has to go back to the start.
    at = 0;
    ASSERT_TRUE(back.Read(longName, at));
    // This object held "amsbook" in part 2 from the earlier read, so an empty text shows that the
    // field was cleared and not merely skipped.
    EXPECT_EQ(back.Text(2), "");
    ByteBuffer cut(record);
    cut.SetLength(record.GetLength() - 1);
    at = 0;
    EXPECT_FALSE(back.Read(cut, at));
}

// Each known word in REL sets one bit, whatever its case: next is 0x20 and begin 0x08, so "Next
// Begin" gives 0x28. Unknown words add nothing, so "unknown top" leaves just bit 10. Blanks around
// "=" are accepted.
TEST(DocumentLinkTest, RelationBitsAndHref)
{
    struct Case {
        const char* entry;
        std::uint32_t bits;
        const char* href;
    };
    const Case cases[] = {
        {"<LINK REL=\"Next Begin\" HREF=\"ch2.tex\">", 0x28, "ch2.tex"},
        {"<link rel=\"contents index\" href=\"toc.tex\">", 0x3, "toc.tex"},
        {"<LINK REL =\"made\" HREF= \"mailto:a@b\">", 1u << 23, "mailto:a@b"},
        {"<LINK RELATED=\"next\" HREF=\"x\">", 0, "x"},  // REL must end the word
        {"<LINK REL=\"unknown top\">", 1u << 10, ""},
    };
    for (const Case& c : cases) {
        DocumentLink link(c.entry);
        EXPECT_EQ(link.Relations(), c.bits) << c.entry;
        EXPECT_EQ(link.Href(), c.href) << c.entry;
    }

    // The four bytes of "junk" before the first tag belong to no entry; they are the 4 taken off
    // the total length below.
    const std::string all = "junk<LINK REL=\"next\" HREF=\"n.tex\"><link REL=\"previous\" HREF=\"p.tex\">";
    auto list = DocumentLink::ParseList(all.c_str(), static_cast<int>(all.size()));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->Next(), nullptr);
    EXPECT_EQ(list->Next()->Next(), nullptr);
    EXPECT_EQ(DocumentLink::FindHref(list.get(), 0x40), "p.tex");
    EXPECT_EQ(DocumentLink::FindHref(list.get(), 0x20), "n.tex");
    // No entry has the contents bit 0x1, and a search without a match gives an empty text.
    EXPECT_EQ(DocumentLink::FindHref(list.get(), 0x1), "");
    EXPECT_EQ(DocumentLink::TotalLength(list.get()), static_cast<int>(all.size()) - 4);
}

TEST(DocumentPropertiesTest, DefaultsAfterFreeing)
{
    DocumentProperties properties;
    // A value slot carries its number in the length argument and has no data; GetSlot hands the
    // number back through length in the same way.
    properties.SetSlot(81, nullptr, 3, DocumentProperties::kKindValue, false);
    properties.SetSlot(10, "text", 4, DocumentProperties::kKindText, true);
    properties.FreeSlots();
    struct Case {
        int slot;
        int value;
    };
    // Freeing does not leave these slots empty: 81 goes from 3 back to 1, and 30 and 82 read as -1
    // though nothing was stored in them here. The text in slot 10 is gone for good.
    for (const Case& c : {Case{81, 1}, Case{30, -1}, Case{82, -1}}) {
        const void* data = nullptr;
        int length = 0;
        int kind = 0;
        ASSERT_TRUE(properties.GetSlot(c.slot, data, length, kind)) << c.slot;
        EXPECT_EQ(kind, DocumentProperties::kKindValue);
        EXPECT_EQ(length, c.value) << c.slot;
    }
    const void* data = nullptr;
    int length = 0;
    int kind = 0;
    EXPECT_FALSE(properties.GetSlot(10, data, length, kind));
}

TEST(DocumentPropertiesTest, SlotsKeepTheirKinds)
{
    DocumentProperties properties;
    EXPECT_TRUE(properties.SetSlot(12, "abc", 3, DocumentProperties::kKindText, true));
    TextString text;
    ASSERT_TRUE(properties.GetSlotString(12, text));
    EXPECT_EQ(text, "abc");
    char buffer[4];
    EXPECT_TRUE(properties.CopySlotText(12, buffer, 4));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_FALSE(properties.CopySlotText(12, buffer, 3));  // no room for the zero

    ByteBuffer bytes("raw");
    // The length is 0 because the buffer knows its own size. The last argument asks for a copy, so
    // the later change to bytes must not show in the slot.
    properties.SetSlot(40, &bytes, 0, DocumentProperties::kKindBuffer, true);
    bytes.AppendText("changed");
    const void* data = nullptr;
    int length = 0;
    int kind = 0;
    ASSERT_TRUE(properties.GetSlot(40, data, length, kind));
    EXPECT_EQ(kind, DocumentProperties::kKindBuffer);
    EXPECT_EQ(static_cast<const ByteBuffer*>(data)->GetLength(), 3u);  // a copy was taken

    // A number slot carries its integer in the data pointer itself; 17 is compared as a number and
    // is not an address to read from.
    properties.SetSlot(8, reinterpret_cast<const void*>(std::uintptr_t{17}), 0, DocumentProperties::kKindNumber, false);
    ASSERT_TRUE(properties.GetSlot(8, data, length, kind));
    EXPECT_EQ(kind, DocumentProperties::kKindNumber);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data), 17u);

    // Storing the empty kind clears a slot, so the text set above can no longer be read. Slot 89
    // is refused because the last slot is 88.
    EXPECT_TRUE(properties.SetSlot(12, nullptr, 0, DocumentProperties::kKindEmpty, false));
    EXPECT_FALSE(properties.GetSlotString(12, text));
    EXPECT_FALSE(properties.SetSlot(89, "x", 1, DocumentProperties::kKindText, true));

    DocumentProperties copy;
    // The flag is cleared first, so that finding it set afterwards shows that Assign itself marks
    // the copy as changed.
    copy.SetChanged(false);
    copy.Assign(properties);
    EXPECT_TRUE(copy.IsChanged());
    ASSERT_TRUE(copy.GetSlot(40, data, length, kind));
    EXPECT_EQ(std::string(static_cast<const ByteBuffer*>(data)->GetData(), 3), "raw");
}

// Loading turns some slots into parsed form: 3 and 4 into the class spec, 16 into the flags, 24
// into the second word and 33 into the link list. Storing must build the same slots again from
// that form.
TEST(DocumentPropertiesTest, FilterInfoRoundTrip)
{
    FilterInfo info;
    const std::string line = "\\documentstyle[11pt]{article}";
    info.SetText(3, line.c_str(), static_cast<int>(line.size()));
    info.SetText(4, "\\usepackage{amsmath}", 20);
    info.SetText(8, nullptr, 2);
    info.SetText(16, nullptr, 0x800);
    info.SetText(20, "\x01\x00\x02", 3);
    info.SetText(24, nullptr, 3);
    info.SetText(30, nullptr, 144);
    const std::string links = "<LINK REL=\"next\" HREF=\"b.tex\"><LINK REL=\"index\" HREF=\"i.tex\">";
    // The length of the link text counts its closing zero, hence the + 1 here and in the check
    // after storing.
    info.SetText(33, links.c_str(), static_cast<int>(links.size()) + 1);
    info.SetText(50, "title text", 10);

    DocumentProperties properties;
    properties.LoadFromFilterInfo(info);
    EXPECT_EQ(properties.Flags(), 0x800u);
    EXPECT_EQ(properties.SecondWord(), 3u);
    // The bits of all links are joined: next 0x20 and index 0x02 give 0x22.
    EXPECT_EQ(properties.LinkRelations(), 0x22u);
    ASSERT_NE(properties.ClassSpec(), nullptr);
    EXPECT_EQ(properties.ClassSpec()->Kind(), DocumentClassSpec::kKindStyle);
    EXPECT_EQ(properties.ClassSpec()->Text(5), "{amsmath}");

    // The line was read as \documentstyle; with the class line flag set it is written as
    // \documentclass. Slot 16 then holds 0x800 with 0x400 added, 0xC00.
    properties.SetFlags(0x800 | DocumentProperties::kFlagClassLine);
    FilterInfo out;
    properties.StoreToFilterInfo(out);
    EXPECT_EQ(InfoText(out, 3), "\\documentclass[11pt]{article}");
    EXPECT_EQ(InfoText(out, 4), "\\usepackage{amsmath}");
    EXPECT_EQ(out.Text(8), nullptr);
    EXPECT_EQ(out.Value(8), 2);
    EXPECT_EQ(out.Value(16), 0xC00);
    EXPECT_EQ(out.Value(24), 3);
    EXPECT_EQ(InfoText(out, 20), std::string("\x01\x00\x02", 3));
    EXPECT_EQ(out.Value(30), 144);
    // Slots 81 and 82 were not in the source, so their defaults are what comes out.
    EXPECT_EQ(out.Value(81), 1);
    EXPECT_EQ(out.Value(82), -1);
    EXPECT_EQ(out.Value(33), static_cast<int>(links.size()) + 1);
    EXPECT_EQ(std::string(out.Text(33)), links);
    EXPECT_EQ(InfoText(out, 50), "title text");

    // Without a class line the document becomes an article.
    FilterInfo bare;
    DocumentProperties fresh;
    fresh.LoadFromFilterInfo(bare);
    EXPECT_NE(fresh.Flags() & DocumentProperties::kFlagClassLine, 0u);
    FilterInfo written;
    fresh.StoreToFilterInfo(written);
    EXPECT_EQ(InfoText(written, 3), "\\documentclass{article}");
}

// Writes records until every slot is written; the records as they came.
std::vector<ByteBuffer> WriteAll(const DocumentProperties& properties)
{
    std::vector<ByteBuffer> records;
    // WriteRecord moves both on: slot to the next one to write, offset to the place inside a slot
    // whose text did not fit. They must start at 0 and be kept between calls.
    int slot = 0;
    std::uint32_t offset = 0;
    while (slot <= DocumentProperties::kLastSlot) {
        ByteBuffer record;
        EXPECT_TRUE(properties.WriteRecord(record, slot, offset, 0));
        EXPECT_LE(record.GetLength(), DocumentProperties::kRecordLimit);
        records.push_back(record);
        // If slot stopped moving, the loop would not end; it gives up after 21 records, and the
        // caller's check of the count then fails.
        if (records.size() > 20) break;
    }
    return records;
}

TEST(DocumentPropertiesTest, RecordsCarryEverySlotAndSplitLongTexts)
{
    DocumentProperties properties;
    properties.FreeSlots();
    properties.SetFlags(0x400);
    properties.SetSecondWord(9);
    properties.SetDefaultClass();
    properties.ClassSpec()->SetText("12pt", 3);
    std::string longText(600000, 'a');
    // A digit at every 97th byte (0, 7, 4, ...) breaks up the run of "a", so that a piece joined
    // in the wrong order or at the wrong offset shows in the comparison.
    for (std::size_t i = 0; i < longText.size(); i += 97) longText[i] = static_cast<char>('0' + i % 10);
    properties.SetSlot(2, longText.c_str(), static_cast<int>(longText.size()), DocumentProperties::kKindText, true);
    properties.SetSlot(21, "\x00\x01\x02\x03", 4, DocumentProperties::kKindBlock, true);
    properties.SetSlot(35, nullptr, 77, DocumentProperties::kKindValue, false);
    const std::string link = "<LINK REL=\"parent\" HREF=\"p.tex\">";
    // release() gives up the smart pointer's ownership, and no copy is asked for, so from here on
    // the list belongs to the slot.
    properties.SetSlot(33, DocumentLink::ParseList(link.c_str(), static_cast<int>(link.size())).release(), 0,
                       DocumentProperties::kKindLinks, false);

    const std::vector<ByteBuffer> records = WriteAll(properties);
    ASSERT_EQ(records.size(), 3u);  // the long text spans three records
    // The first record opens with the flags and the second word, four bytes each, low byte first:
    // 0x400 is 00 04 00 00 and 9 is 09 00 00 00.
    EXPECT_EQ(std::string(records[0].GetData(), 8), std::string("\x00\x04\x00\x00\x09\x00\x00\x00", 8));

    DocumentProperties back;
    // The records must be read in the order written, each with its index, because the long text is
    // put together from pieces in three of them.
    for (std::size_t i = 0; i < records.size(); ++i) ASSERT_TRUE(back.ReadRecord(records[i], static_cast<int>(i), 0)) << i;
    TextString text;
    ASSERT_TRUE(back.GetSlotString(2, text));
    EXPECT_EQ(text.str(), longText);
    EXPECT_EQ(back.Flags(), 0x400u);
    EXPECT_EQ(back.SecondWord(), 9u);
    ASSERT_NE(back.ClassSpec(), nullptr);
    EXPECT_EQ(back.ClassSpec()->Text(3), "12pt");
    EXPECT_EQ(back.LinkRelations(), 1u << 7);
    const void* data = nullptr;
    int length = 0;
    int kind = 0;
    ASSERT_TRUE(back.GetSlot(21, data, length, kind));
    EXPECT_EQ(kind, DocumentProperties::kKindBlock);
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<std::size_t>(length)), std::string("\x00\x01\x02\x03", 4));
    ASSERT_TRUE(back.GetSlot(35, data, length, kind));
    EXPECT_EQ(length, 77);
    ASSERT_TRUE(back.GetSlot(82, data, length, kind));
    EXPECT_EQ(length, -1);

    // A slot index past 88 makes the record invalid; a cut entry too.
    ByteBuffer bad(records.back());
    // The entry starts with slot index 89 and is followed by its one data byte. It is added behind
    // valid entries, so the reader has to check the index of each entry and not just the first.
    const std::uint8_t entry[12] = {89, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    bad.Append(entry, 12);
    bad.AppendByte('x');
    EXPECT_FALSE(back.ReadRecord(bad, 5, 0));
    ByteBuffer cut(records[0]);
    cut.SetLength(100);
    EXPECT_FALSE(back.ReadRecord(cut, 0, 0));

    int past = 89;
    std::uint32_t offset = 0;
    ByteBuffer unused;
    EXPECT_FALSE(properties.WriteRecord(unused, past, offset, 0));
}

}  // namespace
