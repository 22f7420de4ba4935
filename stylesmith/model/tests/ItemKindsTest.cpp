// Every item kind: read, change one parameter, write, read again: the
// change and nothing else.
#include <sstream>

#include "StyleTestSupport.h"

namespace {

// One row is one test: the item to look up, the kind it should have, the parameter to set and the
// text to give it. The last two fields differ where the file spells a value differently from the
// form. A null in the last field means the text must be refused.
struct KindCase {
    const char* kind;
    const char* item;
    const char* param;
    const char* value;  // display text (or word, name, "true"/"false")
    const char* written;  // the value as its line holds it
};

// Dimensions are typed without a blank and written with one, as "1.2pt" and "1.2 pt". The
// ContentsLevel item appears twice, to show that the unit mu is refused where mm is accepted.
const KindCase kCases[] = {
    {"StyleEditorStyle", "StyleInfo", "StyleDescription", "Changed words", "Changed words"},
    {"GlobalParams", "GlobalParameters", "TopFrac", "0.85", "0.85"},
    // The list keeps its line break: the line after it stays as it was.
    {"ShellDescriptor", "ShellDescriptor", "TheList", "title \"Introduction text\r\n\" colophon", "\\title Introduction text\r"},
    {"DocumentVariable", "author", "Default", "Nobody", "Nobody"},
    {"StyleVariable", "publisher", "Value", "Other Press", "Other Press"},
    {"Rule", "thinrule", "Height", "1.2pt", "1.2 pt"},
    {"Counter", "sectionCount", "Appearance", "Roman", "Roman"},
    {"FontNFSS", "HeadingFont", "Size", "huge", "huge"},
    {"InlineElement", "keyword", "RightJustified", "true", "true"},
    {"DisplayElement", "maketitle", "Color", "R:1 G:2 B:3", "R:1 G:2 B:3"},
    {"Vertical", "frontrule", "Leadin", "Two rules", "Two rules"},
    {"Division", "section", "SkipBefore", "18pt plus 4pt", "18 pt plus 4 pt"},
    {"List", "steps", "LevelUp", "2", "2"},
    {"Float", "figure", "FloatCountApp", "alph", "alph"},
    {"Paragraph", "BodyText", "ParIndent", "2em", "2 em"},
    {"PageSetup", "DefaultPageSetup", "OddHeaderRight", "PageNum", "\\PageNum "},
    {"ContentsLevel", "section@toc", "DotSeparation", "4.5mu", nullptr},
    {"ContentsLevel", "section@toc", "DotSeparation", "4.5mm", "4.5 mm"},
    {"Index", "theindex", "Font", "HeadingFont", "HeadingFont"},
    {"Math", "DefaultMath", "Jot", "4pt", "4 pt"},
    {"Theorem", "lemma", "Style", "definition", "definition"},
    {"Bibliography", "thebibliography", "Superscript", "true", "true"},
    {"Environment", "dedication", "Leadin", "For", "For"},
    {"Exception", "colophon", "NumberType", "roman", "roman"},
    {"TextTag", "strong", "ScreenFace", "Courier New", "Courier New"},
    {"Trailer", "Trailer", "ExternalFile", "extra.tex", "extra.tex"},
};

// Sets a parameter from text by its kind; false when the text is refused.
bool SetFromText(CParameter* p, const std::string& v)
{
    // The cast that succeeds picks the setter of the parameter's class. For a bool, text other
    // than "true" means false. A class not listed here falls through and still returns true with
    // nothing set; the test then fails on its count of differing lines.
    try {
        if (auto* t = dynamic_cast<CTextParam*>(p)) t->SetValue(v);
        else if (auto* w = dynamic_cast<CWordParam*>(p)) w->SetValue(v);
        else if (auto* c = dynamic_cast<CColorParam*>(p)) c->SetValue(v);
        else if (auto* b = dynamic_cast<CBoolParam*>(p)) b->SetValue(v == "true");
        else if (auto* n = dynamic_cast<CNumericParam*>(p)) n->SetText(v);
        else if (auto* d = dynamic_cast<CDimensionParam*>(p)) d->SetText(v);
        else if (auto* g = dynamic_cast<CGlueParam*>(p)) g->SetText(v);
        else if (auto* l = dynamic_cast<CCompListParam*>(p)) l->SetText(v);
        else if (auto* r = dynamic_cast<CRefParam*>(p)) r->SetName(v);
        return true;
    } catch (const LogicError&) {
        return false;
    }
}

std::vector<std::string> Lines(const std::string& text)
{
    // Splits at the line feed alone, so a carriage return stays at the end of its line and takes
    // part in the comparison.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ItemKinds : public StyleTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ItemKinds, OneChangedParameterChangesOneLine)
{
    const KindCase& c = GetParam();
    const std::string original = TestFile("everykind.sty");
    ASSERT_TRUE(Read(original));
    CStyleItem* item = style.FindItem(c.item);
    ASSERT_NE(item, nullptr);
    // Checks the table against the test file: a row must really exercise the kind it claims to.
    EXPECT_STREQ(ItemKeywords[item->GetKind()], c.kind);
    CParameter* p = item->FindParameter(c.param);
    ASSERT_NE(p, nullptr) << c.param;
    const int before = modified;
    // A refusal row ends here, since there is no changed line to look for.
    if (c.written == nullptr) {
        EXPECT_FALSE(SetFromText(p, c.value));
        return;
    }
    ASSERT_TRUE(SetFromText(p, c.value));
    // Setting a reference does not raise the modification count, so those parameters are exempt.
    if (dynamic_cast<CRefParam*>(p) == nullptr) { EXPECT_GT(modified, before); }
    const std::string changed = WriteStyleText(style);

    const auto a = Lines(original);
    const auto b = Lines(changed);
    // Must hold before the loop, which uses one index for both texts; an added or lost line would
    // also shift every later comparison.
    ASSERT_EQ(a.size(), b.size());
    int differing = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        ++differing;
        const std::string written = c.written;
        // The Rule row, for example, expects three blanks and then \Height{1.2 pt}. A value ending
        // in a carriage return continues on the next line, so its closing brace is not on this
        // one.
        EXPECT_EQ(b[i], std::string("   \\") + c.param + "{" + written + (written.back() == '\r' ? "" : "}"));
    }
    // Zero would mean that the new value never reached the text, or that the file already held it.
    EXPECT_EQ(differing, 1);

    // Read again: the change is there, and the file stays the same.
    StyleItemSet again;
    // Made current before the read, so that anything resolved through the current style lands in
    // this set and not in the first one.
    SetCurrentStyle(&again);
    ReadStyleFile(again, changed);
    // Compares the full text, so line ends and the end of the file count as well.
    EXPECT_EQ(WriteStyleText(again), changed);
}

// Tests are numbered by row from zero, the Rule row being 5, so a row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(EveryKind, ItemKinds, ::testing::ValuesIn(kCases));

}  // namespace
