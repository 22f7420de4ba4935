/*
 * Builds the concrete kinds of style item and gives them their parameters, starting values and
 * block layout. A constructor registers its parameters with AddParam, and the generic reading,
 * writing and copying walk that list in order; kinds with nested levels or special version rules
 * override the walk. Style information has to be read before the other items, because it sets the
 * file version they test. The global parameters exchange the font scheme name and the two
 * body-text cells with variables shared by the whole program. CreateItemForKeyword chooses the
 * class for a keyword.
 */
#include "StyleItems.h"

namespace {

// Shared by the whole program, not kept per style. Reading global parameters fills these three and
// writing takes them back. The cells are addresses of slots in a set's name map, so they are good
// only as long as those entries exist.
std::string g_fontSchemeName;
ItemCell g_bodyTextFont = nullptr;
ItemCell g_bodyTextParagraph = nullptr;

// The body-text paragraph's name: what GenericParagraph of the style's
// global parameters refers to (empty without them).
std::string BodyTextParagraphName()
{
    // The cast also turns away a placeholder: when GlobalParameters was merely referred to, the
    // lookup gives an UnknownItem rather than null.
    auto* global = dynamic_cast<CGlobalParams*>(GetGlobalParameters());
    return global ? global->GenericParagraph.ItemName() : std::string();
}

void PointAtBodyText(CParagraphParam& p)
{
    // Without global parameters there is no body text to point at: the
    // reference stays as it was.
    const std::string name = BodyTextParagraphName();
    if (!name.empty()) p.SetName(name);
}

// With no current style, or when the name is already taken, the item is in no set. The registry
// still owns it, and the next collection destroys it.
void DefineInCurrentStyle(CStyleItem* item)
{
    if (StyleItemSet* style = GetCurrentStyle()) style->DefineItem(item);
}

}  // namespace

void SetFontSchemeName(const std::string& name)
{
    g_fontSchemeName = name;
    MarkStyleModified();
}
// The pointer is good only until the next SetFontSchemeName, which may move the text.
const char* GetFontSchemeName() { return g_fontSchemeName.c_str(); }
void SetBodyTextFont(ItemCell cell) { g_bodyTextFont = cell; }
ItemCell GetBodyTextFont() { return g_bodyTextFont; }
void SetBodyTextParagraph(ItemCell cell) { g_bodyTextParagraph = cell; }
ItemCell GetBodyTextParagraph() { return g_bodyTextParagraph; }

// ---- Style information and small items ------------------------------------------------------

CStyleInfo::CStyleInfo(const std::string& name) : CStyleItem(kKindStyleInfo, name)
{
    AddParam(Version);
    AddParam(DocumentType);
    AddParam(StyleDescription);
    AddParam(SaveCST);
    AddParam(SaveSHL);
    SaveCST.SetValue(1);
    SaveSHL.SetValue(1);
}

// Spelled out by hand because the version has to be in force before anything that depends on it is
// read. A parameter added to the constructor must be added here too.
void CStyleInfo::Read(StyleTokenizer& tokenizer)
{
    ReadBase(tokenizer);
    Version.Read(tokenizer);
    // Items read after this one test this number to decide which of their parameters the file
    // contains.
    SetStyleFileVersion(Version.Value());
    // The item now carries the version that will be written: a 2.4 file is read by the rules of
    // 2.4, but its style is saved as 3.5.
    Version.Store(3.5);
    DocumentType.Read(tokenizer);
    StyleDescription.Read(tokenizer);
    SaveCST.Read(tokenizer);
    SaveSHL.Read(tokenizer);
}

// Puts the keyword and braces around the block itself, since CStyleItem::Write gives just the Name
// and Mode lines and the parameters.
void CStyleInfo::Write(StyleOutput& out)
{
    out.PutCommand(ItemKeywords[kKindStyleInfo]);
    out.PutChar('{');
    out.PutLineEnd();
    CStyleItem::Write(out);
    out.PutChar('}');
    out.PutLineEnd();
}

CStyleVariable::CStyleVariable(const std::string& name) : CStyleItem(kKindStyleVariable, name) { AddParam(Value); }

// The copy gets the new name and the same value. It is entered in the registry by its constructor
// but in no set; defining it is left to the caller, as DefineAnonymousCopy does.
CStyleItem* CStyleVariable::Clone(const std::string& newName) const
{
    auto* copy = new CStyleVariable(newName);
    copy->Value.SetValue(Value.Value());
    return copy;
}

CRule::CRule(const std::string& name) : CStyleItem(kKindRule, name)
{
    AddParam(Length);
    AddParam(Height);
    AddParam(Shift);
    AddParam(Color);
}

CTextTag::CTextTag(const std::string& name) : CStyleItem(kKindTextTag, name)
{
    AddParam(Font);
    AddParam(PrintColor);
    AddParam(ScreenColor);
    AddParam(ScreenFace);
}

CVertMaterial::CVertMaterial(const std::string& name) : CStyleItem(kKindVertical, name)
{
    AddParam(Material);
    AddParam(Leadin);
}

CTrailer::CTrailer(const std::string& name) : CStyleItem(kKindTrailer, name) { AddParam(ExternalFile); }

// The limit is strict, which minVersion cannot express because it means "at least": a file of
// exactly 2.4 has no ExternalFile line and the parameter keeps its value. Writing puts the line
// out in any case.
void CTrailer::Read(StyleTokenizer& tokenizer)
{
    ReadBase(tokenizer);
    if (VersionAbove(GetStyleFileVersion(), 2.4)) ExternalFile.Read(tokenizer);
}

// ---- Floats and theorems -------------------------------------------------------------------------

CFloatEnvironment::CFloatEnvironment(const std::string& name) : CStyleItem(kKindFloat, name)
{
    AddParam(Components);
    AddParam(ParagraphType);
    AddParam(Font);
    AddParam(FloatCountApp);
    AddParam(FloatLabelComps);
    AddParam(FloatXrefComps);
    AddParam(FloatXrefFont);
    AddParam(TOCLabelComponents);
}

CTheorem::CTheorem(const std::string& name) : CStyleItem(kKindTheorem, name)
{
    AddParam(UseWithin);
    AddParam(CounterRef);
    AddParam(Style);
    AddParam(BodyFont);
    AddParam(SkipBefore);
    AddParam(SkipAfter);
    AddParam(LeadIn);
}

// Separate from the constructor, so that an item about to be filled from a file need not get these
// values first.
void CTheorem::SetDefaults()
{
    UseWithin.SetValue(1);
    CounterRef.SetValue("Document");
    Style.SetValue("plain");
    BodyFont.SetName("TheoremBodyFont");
}

void CTheorem::Write(StyleOutput& out)
{
    out.PutCommand(ItemKeywords[kKindTheorem]);
    out.PutChar('{');
    out.PutLineEnd();
    CStyleItem::Write(out);
    out.PutChar('}');
    out.PutLineEnd();
    // Raised once the closing brace is out, so the flag stands for a complete block.
    written = 1;
}

namespace {
// CreateItemForKeyword has no case for theorems, although the keyword table lists them; they are
// made through this factory instead.
class TheoremHandler : public StyleItemHandler {
public:
    CStyleItem* Create(const std::string& name) override { return new CTheorem(name); }
};
}  // namespace

// May be called repeatedly: a handler already registered for the keyword is kept, not replaced.
void RegisterStandardHandlers()
{
    if (!FindItemHandler("Theorem")) RegisterItemHandler("Theorem", std::make_unique<TheoremHandler>());
}

// ---- Counters ------------------------------------------------------------------------------------

bool IsFixedReset(const std::string& name)
{
    return name == "Document" || name == "LevelOneDiv" || name == "LevelTwoDiv" || name == "LevelThreeDiv" || name == "LevelFourDiv" ||
           name == "LevelFiveDiv";
}

CCounter::CCounter(const std::string& name) : CStyleItem(kKindCounter, name)
{
    AddParam(ResetOn);
    AddParam(Appearance);
    AddParam(RefPrefix);
    AddParam(RefFont);
    AddParam(InitialValue);
}

// The reference prefix starts out as the counter's own name, so a counter called "figureA" gets
// the prefix text "figureA".
void CCounter::SetDefaults()
{
    ResetOn.SetValue("Document");
    Appearance.SetValue("arabic");
    RefFont.SetName("BodyTextFont");
    InitialValue.SetNumber(0);
    RefPrefix.SetText(Name());
}

// Writes its own keyword and braces, as the style information and the theorem do, and then notes
// that it is out.
void CCounter::Write(StyleOutput& out)
{
    out.PutCommand(ItemKeywords[kKindCounter]);
    out.PutChar('{');
    out.PutLineEnd();
    CStyleItem::Write(out);
    out.PutChar('}');
    out.PutLineEnd();
    written = 1;
}

// ---- Divisions -------------------------------------------------------------------------------------

CDivision::CDivision(const std::string& name) : CStyleItem(kKindDivision, name)
{
    AddParam(Level);
    AddParam(SetRightMark);
    AddParam(SetLeftMark);
    AddParam(HeadType);
    AddParam(OverrideTitle);
    AddParam(SETitlePage);
    AddParam(RevertTitle, 2.6);
    AddParam(OverrideRest);
    AddParam(RestPages);
    AddParam(RevertRest, 2.6);
    AddParam(TOCLabelComponents);
    AddParam(IndentFirstPar);
    AddParam(Position);
    AddParam(TextAfterHead, 2.4);
    AddParam(SkipBefore);
    AddParam(SkipAfter);
    AddParam(HeadComponents);
    AddParam(HeadParagraph);
    AddParam(HeadFont);
    AddParam(HeadColor);
    AddParam(UseCounter);
    AddParam(OverrideEqnLabel);
    AddParam(ResetEqnCnt);
    AddParam(EqnAppearance);
    AddParam(EqnLabelComponents);
    AddParam(EqnXRefComponents);
    AddParam(OverrideFigLabel);
    AddParam(ResetFigCnt);
    AddParam(FigAppearance);
    AddParam(FigLabelComponents);
    AddParam(FigXRefComponents);
    AddParam(OverrideTabLabel);
    AddParam(ResetTabCnt);
    AddParam(TabAppearance);
    AddParam(TabLabelComponents);
    AddParam(TabXRefComponents);
    AddParam(OverridePageNo);
    AddParam(PageNoApp);
    AddParam(PageNoReset);
    AddParam(GenLeftMark, 2.3);
    AddParam(GenRightMark, 2.3);
    AddParam(Mark, 2.3);
    Level.Store(1);
    // The word is set on a throwaway parameter and taken over by Assign; the lambda is called on
    // the spot.
    HeadType.Assign([] {
        CWordParam w("x");
        w.SetValue("Display");
        return w;
    }());
    Position.Assign([] {
        CWordParam w("x");
        w.SetValue("NextPage");
        return w;
    }());
    TextAfterHead.SetValue(1);
    SkipBefore.SetText("20pt");
    SkipAfter.SetText("10pt");
    HeadComponents.SetText("CurrentHeading");
    // For a division "Section" this gives "SectionCount", the name under which CreateCounter makes
    // the counter. Nothing is defined yet at this point.
    UseCounter.SetValue(name + "Count");
    EqnAppearance.SetValue("arabic");
    // Without the escapes the text reads "(" equationCount ")": two quoted literals around the
    // name of a component.
    EqnLabelComponents.SetText("\"(\" equationCount \")\"");
    FigAppearance.SetValue("arabic");
    FigLabelComponents.SetText("figureCount");
    TabAppearance.SetValue("arabic");
    TabLabelComponents.SetText("tableCount");
    PageNoApp.SetValue("arabic");
    Mark.SetText("CurrentShortHeading");
}

// Holds just the references. They are kept out of the constructor because finding the body-text
// paragraph needs a current style with global parameters.
void CDivision::SetDefaults()
{
    PointAtBodyText(HeadParagraph);
    HeadFont.SetName("BodyTextFont");
}

// Makes the counter that UseCounter names, in the current style; without one nothing happens. A
// name already present in the style brings a warning and no second counter.
void CDivision::CreateCounter()
{
    StyleItemSet* style = GetCurrentStyle();
    if (!style) return;
    const std::string name = UseCounter.Value();
    if (style->FindItem(name)) {
        ReportWarning("This division already has a counter. I will not create a new one.");
        return;
    }
    auto* counter = new CCounter(name);
    // SetDefaults is not called, so the reference font and prefix stay as the constructor left
    // them.
    counter->Appearance.SetValue("arabic");
    counter->ResetOn.SetValue("Document");
    style->DefineItem(counter);
}

// ---- Lists ------------------------------------------------------------------------------------------

CListLevel::CListLevel(const std::string& name) : CStyleItem(kKindList, name)
{
    AddParam(Level);
    AddParam(ItemSep);
    AddParam(ItemFont);
    AddParam(ItemPar);
    AddParam(TopSep);
    AddParam(BotSep);
    AddParam(LabelScheme);
    AddParam(BulletType);
}

// The paragraph is the one default that depends on the current style: without global parameters
// ItemPar stays unset while the rest is filled in.
void CListLevel::SetDefaults()
{
    Level.SetNumber(1);
    ItemSep.SetText("5 pt");
    ItemFont.SetName("BodyTextFont");
    PointAtBodyText(ItemPar);
    TopSep.SetText("5 pt");
    BotSep.SetText("5 pt");
    LabelScheme.SetValue("enumerated");
    BulletType.SetValue("BulletA");
}

// Reads a complete nested block, keyword and braces included, because the list calls it directly
// in the middle of its own block. CStyleItem::Read covers just the Mode line and the parameters.
void CListLevel::Read(StyleTokenizer& tokenizer)
{
    const std::string keyword = tokenizer.ReadCommand();
    tokenizer.ExpectOpen();
    tokenizer.SkipBlanks();
    if (keyword != ItemKeywords[kKindListLevel]) tokenizer.ThrowStyleError();
    if (tokenizer.ReadCommand() != "Name") tokenizer.ThrowStyleError();
    tokenizer.ExpectOpen();
    // The name must be well formed but is then dropped: the level keeps the one the list gave it,
    // so a list that was renamed does not take over the level names in the file.
    if (!IsValidItemName(tokenizer.ReadWord())) tokenizer.ThrowStyleError();
    tokenizer.ExpectClose();
    tokenizer.SkipBlanks();
    CStyleItem::Read(tokenizer);
    tokenizer.ExpectClose();
    tokenizer.SkipBlanks();
}

// Mirrors Read: the block opens with the keyword, the Name and Mode lines come from
// CStyleItem::Write, and the brace closes it.
void CListLevel::Write(StyleOutput& out)
{
    out.PutRawText("\\ListLevel{");
    out.PutLineEnd();
    CStyleItem::Write(out);
    out.PutChar('}');
    out.PutLineEnd();
}

// The levels exist as soon as the list does, which lets the other methods use them without a null
// test. They are entered in no set; the registry owns them and this list is what keeps them
// marked.
CListEnv::CListEnv(const std::string& name) : CStyleItem(kKindList, name)
{
    AddParam(LevelUp);
    LevelUp.Store(1);
    const char suffix[] = "ABCD";
    // Adds one letter per level, so "Enumerate" has the levels "EnumerateA" to "EnumerateD".
    for (int i = 0; i < 4; ++i) levels[i] = new CListLevel(name + suffix[i]);
}

void CListEnv::SetDefaults()
{
    for (CListLevel* level : levels) level->SetDefaults();
}

// The levels follow LevelUp in fixed order and all four must be present, since a level that does
// not start with its keyword throws a style error.
void CListEnv::Read(StyleTokenizer& tokenizer)
{
    CStyleItem::Read(tokenizer);
    for (CListLevel* level : levels) level->Read(tokenizer);
}

void CListEnv::Write(StyleOutput& out)
{
    CStyleItem::Write(out);
    for (CListLevel* level : levels) level->Write(out);
}

// Without this a collection would find the levels unmarked and delete them while the list still
// points at them.
void CListEnv::MarkReferences()
{
    for (CListLevel* level : levels) level->MarkUsed();
}

// Makes one counter per level, each resetting on the one above. For a list "Steps", StepsAcount
// resets on Document, StepsBcount on StepsAcount, StepsCcount on StepsBcount and StepsDcount on
// StepsCcount.
void CListEnv::CreateCounters()
{
    std::string previous;
    const char* suffixes[] = {"Acount", "Bcount", "Ccount", "Dcount"};
    for (const char* suffix : suffixes) {
        auto* counter = new CCounter(Name() + suffix);
        counter->SetDefaults();
        // Has to come after SetDefaults, which sets ResetOn to "Document" on every counter.
        counter->ResetOn.SetValue(previous.empty() ? "Document" : previous);
        previous = counter->Name();
        DefineInCurrentStyle(counter);
    }
}

// ---- Paragraphs ---------------------------------------------------------------------------------------

CParagraph::CParagraph(const std::string& name) : CStyleItem(kKindParagraph, name) { Register(); }

void CParagraph::Register()
{
    AddParam(Justification);
    AddParam(UseLeading);
    AddParam(LineSpacing);
    AddParam(LeftIndent);
    AddParam(LeftRag);
    AddParam(RightIndent);
    AddParam(RightRag);
    // This and the next parameter are absent from files older than 2.2, where ParSkip directly
    // follows RightRag.
    AddParam(JustZone, 2.2);
    AddParam(MinLineLength, 2.2);
    AddParam(ParSkip);
    AddParam(ParIndent);
    AddParam(ParFill);
    AddParam(AllowHyphens);
    AddParam(HyphenPen);
    AddParam(LinePenalty);
    AddParam(DblHyphenPen);
    AddParam(ExHyphenPen);
    AddParam(FinalHyphenPen);
    AddParam(PostHyphenMin);
    AddParam(PreHyphenMin);
    AddParam(Tolerance);
    AddParam(PreTolerance);
    AddParam(EmergencyStretch);
    AddParam(IncompatabilityPen);
    AddParam(LineSkipLimit);
    AddParam(LineSkipGlue);
    AddParam(KeepLines);
    AddParam(PageBreakPen);
    AddParam(ClubPen);
    AddParam(WidowPen);
    AddParam(DisplayPen);
    AddParam(BrokenPen);
    AddParam(HasLabel);
    AddParam(LabelComponents);
    AddParam(LabelFont);
    AddParam(LabelWidth);
    AddParam(LabelSep);
    AddParam(FixedWidth);
    AddParam(RightJust);
    AddParam(LabelParIndent);
    AddParam(LabelParSep);
}

namespace {

// Copies every parameter of one item into the same parameter of another
// item of the same class (they list their parameters in the same order).
// Paragraph references are shared unless cloneParagraphs is set.
void CopyParams(const CStyleItem& from, CStyleItem& to, bool cloneParagraphs)
{
    const auto& a = from.Parameters();
    const auto& b = to.Parameters();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        CParameter* p = a[i];
        CParameter* q = b[i];
        // The first matching type wins, and a class derived from another also matches its base. A
        // derived type must therefore be tested before its base, or its own branch is not reached.
        if (auto* s = dynamic_cast<CTextParam*>(p)) static_cast<CTextParam*>(q)->SetValue(s->Value());
        else if (auto* s = dynamic_cast<CWordParam*>(p)) static_cast<CWordParam*>(q)->Assign(*s);
        else if (auto* s = dynamic_cast<CColorParam*>(p)) static_cast<CColorParam*>(q)->SetValue(s->Value());
        else if (auto* s = dynamic_cast<CBoolParam*>(p)) static_cast<CBoolParam*>(q)->Assign(*s);
        else if (auto* s = dynamic_cast<CNumericParam*>(p)) static_cast<CNumericParam*>(q)->Assign(*s);
        else if (auto* s = dynamic_cast<CDimensionParam*>(p)) static_cast<CDimensionParam*>(q)->Assign(*s);
        else if (auto* s = dynamic_cast<CGlueParam*>(p)) {
            // Glue is carried over through its text form, so the copy holds what reading that text
            // yields.
            std::string text;
            s->GetText(text);
            static_cast<CGlueParam*>(q)->SetText(text);
        } else if (auto* s = dynamic_cast<CCompListParam*>(p)) static_cast<CCompListParam*>(q)->Assign(*s);
        else if (auto* s = dynamic_cast<CParagraphParam*>(p)) {
            auto* t = static_cast<CParagraphParam*>(q);
            // Shares the paragraph first, so that the reference is right even when no copy can be
            // made.
            t->Assign(*s);
            // Gives the target its own anonymous paragraph. If the referenced item cannot be
            // cloned, DefineAnonymousCopy hands back the same cell and the sharing stays.
            if (cloneParagraphs && s->Item() && GetCurrentStyle()) t->SetRef(GetCurrentStyle()->DefineAnonymousCopy(s->GetRef()));
        } else if (auto* s = dynamic_cast<CRefParam*>(p)) static_cast<CRefParam*>(q)->Assign(*s);
    }
}

}  // namespace

// Passes false, so paragraphs referred to by the copy remain the same items as in the original.
CStyleItem* CParagraph::Clone(const std::string& newName) const
{
    auto* copy = new CParagraph(newName);
    CopyParams(*this, *copy, false);
    return copy;
}

// Replaces whatever the caller's text held and then builds the summary piece by piece, with line
// ends at fixed places. A Justification outside 0 to 3 adds no words.
void CParagraph::Describe(std::string& text) const
{
    std::string value;
    text = "Left Indent ";
    LeftIndent.GetText(value);
    text += value + "; Right Indent ";
    RightIndent.GetText(value);
    text += value + "; \nFirst Indent ";
    ParIndent.GetText(value);
    text += value + "; ";
    switch (Justification.Int()) {
    case 0: text += "Left Justified; "; break;
    case 1: text += "Right Justified; "; break;
    case 2: text += "Fully Justified; "; break;
    case 3: text += "Centered; "; break;
    default: break;
    }
    text += "\nLine Spacing ";
    LineSpacing.GetText(value);
    // UseLeading decides how the number is meant: a spacing of 12 is followed by "pts" when it is
    // set, and a spacing of 2 by "lines" when it is not.
    text += value + (UseLeading.Value() ? "pts; " : "lines; ");
}

// ---- Inline, display, environment -------------------------------------------------------------------

CInline::CInline(const std::string& name) : CStyleItem(kKindInline, name)
{
    AddParam(Font);
    AddParam(Components);
    AddParam(FixedWidth);
    AddParam(Width);
    AddParam(RightJustified);
    AddParam(PrintColor);
}

CDisplayElement::CDisplayElement(const std::string& name) : CStyleItem(kKindDisplay, name)
{
    AddParam(Components);
    AddParam(ParagraphType);
    AddParam(Font);
    AddParam(Color);
}

// Here the paragraph is the sole default. Without global parameters in the current style the call
// changes nothing.
void CDisplayElement::SetDefaults() { PointAtBodyText(ParagraphType); }

CEnvironment::CEnvironment(const std::string& name) : CStyleItem(kKindEnvironment, name)
{
    AddParam(Prefix);
    AddParam(RunIn);
    AddParam(Font);
    AddParam(ParagraphType);
    AddParam(Suffix);
    AddParam(RunOut);
    AddParam(Frontmatter);
    AddParam(Leadin);
}

void CEnvironment::SetDefaults() { PointAtBodyText(ParagraphType); }

// ---- Fonts ---------------------------------------------------------------------------------------------

CFontNFSS::CFontNFSS(const std::string& name) : CStyleItem(kKindFont, name)
{
    AddParam(Family);
    AddParam(Shape);
    AddParam(Series);
    AddParam(Size);
    // A new font, or a copy before its values are copied: making one
    // changes nothing the user could save.
    Family.Store("Serif");
    Shape.Store("Upright");
    Series.Store("Medium");
    Size.Store("normalsize");
}

// The constructor's starting values are all overwritten by the copy, since the two fonts have the
// same parameter list.
CStyleItem* CFontNFSS::Clone(const std::string& newName) const
{
    auto* copy = new CFontNFSS(newName);
    CopyParams(*this, *copy, false);
    return copy;
}

void CFontNFSS::Describe(std::string& text) const
{
    text = Family.Value() + " ";
    if (Series.Value() != "medium") text += Series.Value() + " ";
    if (Shape.Value() != "upright") text += Shape.Value() + " ";
    text += Size.Value();
}

// ---- Page setup -------------------------------------------------------------------------------------------

CPageSetup::CPageSetup(const std::string& name) : CStyleItem(kKindPageSetup, name) { Register(); }

// The array is the file order, so a new parameter placed in the middle would break the reading of
// existing files. One added later belongs at the end with a minVersion, like ReverseMarginPar.
void CPageSetup::Register()
{
    CParameter* list[] = {&AutoVert,
                          &AutoHoriz,
                          &AutoHead,
                          &OddLeftMargin,
                          &OddRightMargin,
                          &FacingPages,
                          &TopMargin,
                          &BottomMargin,
                          &TypeHeight,
                          &TypeWidth,
                          &HeadHeight,
                          &HeadSep,
                          &TopSkip,
                          &FootSkip,
                          &FootSep,
                          &TextWidth,
                          &TextHeight,
                          &ColumnSep,
                          &ColumnRuleWidth,
                          &TwoColumn,
                          &OddHeaderLeft,
                          &OddHeaderRight,
                          &OddHeaderMiddle,
                          &OddFooterLeft,
                          &OddFooterRight,
                          &OddFooterMiddle,
                          &EvenHeaderLeft,
                          &EvenHeaderRight,
                          &EvenHeaderMiddle,
                          &EvenFooterLeft,
                          &EvenFooterRight,
                          &EvenFooterMiddle,
                          &FootnotePar,
                          &FootnoteBodyFont,
                          &FootnoteRuleLength,
                          &FootnoteRuleWidth,
                          &FootnoteSeparation,
                          &FootnoteHSkip,
                          &FootnoteSymbol,
                          &MarginColumn,
                          &MarginParFont,
                          &MarginParPar,
                          &MarginParPush,
                          &MarginParSep,
                          &MarginParWidth};
    for (CParameter* p : list) AddParam(*p);
    AddParam(ReverseMarginPar, 2.4);
}

// Unlike the other copies this one also duplicates the paragraphs, so that editing one in the new
// page setup leaves the original alone. Without a current style they stay shared.
CStyleItem* CPageSetup::Clone(const std::string& newName) const
{
    auto* copy = new CPageSetup(newName);
    CopyParams(*this, *copy, true);
    return copy;
}

// Takes over the values but shares the paragraphs, and the name of this item stays.
void CPageSetup::Assign(const CPageSetup& other) { CopyParams(other, *this, false); }

// Vertical comes before head because the head computation starts from TypeHeight, which the
// vertical one may just have changed. The first failure ends the sequence, but the new trim size
// is kept.
void CPageSetup::SetTrimSize(const std::string& height, const std::string& width)
{
    trimHeight = height;
    trimWidth = width;
    if (!Compute(0)) return;
    if (!Compute(1)) return;
    Compute(2);
}

void CPageSetup::ComputeVertical() { Compute(0); }
void CPageSetup::ComputeHorizontal() { Compute(1); }
void CPageSetup::ComputeHead() { Compute(2); }

// Derives one dimension from the others: 0 is vertical, 1 horizontal, and other values the head
// and foot within the type height. The Auto setting picks the target, and the rest is subtracted
// from the total. With a trim height of 11in, margins of 1in each and AutoVert 1, TypeHeight
// becomes 9in.
bool CPageSetup::Compute(int which)
{
    // Errors of the dimension operations are caught here: the target keeps
    // its value, warnings are on again and the caller goes on.
    SetWarningsEnabled(false);
    try {
        CDimensionParam* target = nullptr;
        // Room for the four used in the head case; the two margin cases fill two and leave the
        // others null, which the subtraction loop skips.
        CDimensionParam* others[4] = {nullptr, nullptr, nullptr, nullptr};
        CDimensionParam temp("temp");
        if (which == 0) {
            const int sel = AutoVert.Int();
            // 0 picks the top margin, 2 the bottom one, and any other value falls to the type
            // height.
            target = sel == 0 ? &TopMargin : sel == 2 ? &BottomMargin : &TypeHeight;
            CDimensionParam* members[3] = {&TopMargin, &TypeHeight, &BottomMargin};
            int n = 0;
            for (auto* m : members)
                if (m != target) others[n++] = m;
            // The total to start from is the trim height; for the horizontal case below it is the
            // trim width.
            temp.SetText(trimHeight);
        } else if (which == 1) {
            const int sel = AutoHoriz.Int();
            target = sel == 0 ? &OddLeftMargin : sel == 2 ? &OddRightMargin : &TypeWidth;
            CDimensionParam* members[3] = {&OddLeftMargin, &TypeWidth, &OddRightMargin};
            int n = 0;
            for (auto* m : members)
                if (m != target) others[n++] = m;
            temp.SetText(trimWidth);
        } else {
            const int sel = AutoHead.Int();
            CDimensionParam* members[5] = {&HeadHeight, &HeadSep, &TextHeight, &FootSkip, &FootSep};
            // A choice outside the five members means there is nothing to compute. That counts as
            // success, and warnings must be switched on again before leaving early.
            if (sel < 0 || sel > 4) {
                SetWarningsEnabled(true);
                return true;
            }
            target = members[sel];
            int n = 0;
            for (auto* m : members)
                if (m != target) others[n++] = m;
            // Header, text and footer have to fill the type height. With 600pt, a head of 12pt, a
            // head separation of 18pt, a foot skip of 30pt, a foot separation of 0pt and AutoHead
            // 2, TextHeight becomes 540pt.
            temp.Assign(TypeHeight);
        }
        double number = 0;
        int unit = 0;
        // Just the unit matters here. The result is converted to it below, so a target given in
        // centimetres stays in centimetres although the trim size may be in inches.
        target->GetValue(number, unit);
        for (CDimensionParam* other : others) {
            if (other) temp.Subtract(*other);
        }
        temp.ConvertTo(unit);
        // The target is first changed here, after everything that may fail on the way, which is
        // why an error leaves its old value in place.
        target->Assign(temp);
    } catch (const LogicError&) {
        SetWarningsEnabled(true);
        return false;
    } catch (const std::exception&) {
        SetWarningsEnabled(true);
        return false;
    }
    SetWarningsEnabled(true);
    return true;
}

// ---- Global parameters ---------------------------------------------------------------------------------------

CGlobalParams::CGlobalParams(const std::string& name) : CStyleItem(kKindGlobalParams, name)
{
    CParameter* list[] = {&FontScheme, &PointSize, &ThmHeadingFont, &GenericPageSetup, &GenericParagraph, &GenericFont, &ExternalFile};
    for (CParameter* p : list) AddParam(*p);
    // Its place between the two lists fixes its place in the file. Read does not use the number
    // but tests for "above 2.4" itself.
    AddParam(ExtMacroNames, 2.41);  // read only above version 2.4
    CParameter* rest[] = {&PrimaryLevel, &SecondaryLevel, &TopNum,       &BottomNum,  &TotalNum,       &TopFrac,          &TextFrac,
                          &BottomFrac,   &FloatPgFrac,    &DblTopNum,    &DblTopFrac, &DblFloatPgFrac, &FloatSep,         &TextFloatSep,
                          &InTextSep,    &DblFloatSep,    &DblTextFloat, &TopFigRule, &BottomFigRule,  &DblFigRule,       &PageSize,
                          &CropMarks,    &PageHeight,     &PageWidth,    &TrimHeight, &TrimWidth,      &HorizontalOffset, &VerticalOffset};
    for (CParameter* p : rest) AddParam(*p);
}

// Walks the registered parameters like the generic version, but stops at three of them to publish
// their values to the program as soon as they are read.
void CGlobalParams::Read(StyleTokenizer& tokenizer)
{
    ReadBase(tokenizer);
    const double version = GetStyleFileVersion();
    for (const ParamEntry& e : entries_) {
        if (e.param == &ExtMacroNames) {
            // When the file is too old the parameter is passed over and keeps its value.
            if (VersionAbove(version, 2.4)) ExtMacroNames.Read(tokenizer);
            continue;
        }
        e.param->Read(tokenizer);
        if (e.param == &FontScheme) SetFontSchemeName(FontScheme.Value());
        else if (e.param == &GenericParagraph) SetBodyTextParagraph(GenericParagraph.GetRef());
        else if (e.param == &GenericFont) SetBodyTextFont(GenericFont.GetRef());
    }
}

// The shared variables win over the item's own values, since the program may have changed them
// through the setters after reading. Writing thus also updates the item.
void CGlobalParams::Write(StyleOutput& out)
{
    WriteBase(out);
    for (const ParamEntry& e : entries_) {
        if (e.param == &FontScheme) FontScheme.SetValue(GetFontSchemeName());
        else if (e.param == &GenericParagraph && GetBodyTextParagraph()) GenericParagraph.SetRef(GetBodyTextParagraph());
        else if (e.param == &GenericFont && GetBodyTextFont()) GenericFont.SetRef(GetBodyTextFont());
        e.param->Write(out);
    }
}

// ---- Contents, index, bibliography ------------------------------------------------------------------------------

CContentsLevel::CContentsLevel(int level, const std::string& name) : CStyleItem(kKindContentsLevel, name)
{
    // The order of the array is the order in the file. None of these parameters depends on the
    // version.
    CParameter* list[] = {&Level,
                          &MakeTOCEntry,
                          &LabelFont,
                          &TOCTitleFont,
                          &PgNoFont,
                          &InterItemPenalty,
                          &InterItemSkip,
                          &LabelComponents,
                          &LeftMarginToNumber,
                          &LeftMarginToText,
                          &RightMarginToNumber,
                          &RightMarginToText,
                          &ContinuationIndent,
                          &UseLeaderDots,
                          &MinDotLength,
                          &DotSeparation,
                          &UpperCase};
    for (CParameter* p : list) AddParam(*p);
    Level.Store(level);
}

// Creates five levels along with the item: "TOC" gets "TOCA" with level 1 up to "TOCE" with level
// 5. Like list levels they are in no set and are reached just through this object.
CContents::CContents(const std::string& name) : CStyleItem(kKindContents, name)
{
    AddParam(LevelUp);
    LevelUp.Store(1);
    const char suffix[] = "ABCDE";
    for (int i = 0; i < 5; ++i) levels[i] = new CContentsLevel(i + 1, name + suffix[i]);
}

// The levels come after the item's own parameters, in the order in which the constructor numbered
// them.
void CContents::Read(StyleTokenizer& tokenizer)
{
    CStyleItem::Read(tokenizer);
    for (CContentsLevel* level : levels) level->ReadBody(tokenizer);
}

// Keeps the levels through a collection; the array would otherwise point at deleted items.
void CContents::MarkReferences()
{
    for (CContentsLevel* level : levels) level->MarkUsed();
}

CIndex::CIndex(const std::string& name) : CStyleItem(kKindIndex, name)
{
    AddParam(Font);
    AddParam(ItemIndent);
    AddParam(SubitemIndent);
    AddParam(Initials);
    AddParam(NumColumns);
    AddParam(InitialFont);
}

CBibliography::CBibliography(const std::string& name) : CStyleItem(kKindBibliography, name)
{
    AddParam(CiteComponents);
    AddParam(CiteFont);
    AddParam(EntryParagraph);
    AddParam(EntryFont);
    AddParam(ItemSep);
    AddParam(Superscript);
    AddParam(Ranges);
}

CMath::CMath(const std::string& name) : CStyleItem(kKindMath, name)
{
    // Position in this array is position in the file, and there are no version limits, so the
    // complete list is expected whatever the file's version.
    CParameter* list[] = {&EZLabelAppearance,
                          &EZLabelPosition,
                          &EZEquationPosition,
                          &Label,
                          &LabelFont,
                          &EquationsFlushLeft,
                          &LabelsOnRight,
                          &MathIndent,
                          &Jot,
                          &ArrayStretch,
                          &BeforeSkip,
                          &BeforeShortSkip,
                          &AfterSkip,
                          &AfterShortSkip,
                          &ArrayColSep,
                          &ArrayRuleWidth,
                          &EqnCountApp,
                          &EqnLabelComps,
                          &EqnXrefComps,
                          &EqnXrefFont};
    for (CParameter* p : list) AddParam(*p);
}

// ---- Document variables, shell descriptor, exceptional pages ------------------------------------------------------

CDocumentVariable::CDocumentVariable(const std::string& name) : CStyleItem(kKindDocumentVariable, name)
{
    AddParam(Default);
    AddParam(Frontmatter);
    AddParam(Leadin);
    // Starts as the variable's own name; reading a file replaces it with what the file holds.
    Leadin.SetValue(name);
}

CShellDescriptor::CShellDescriptor(const std::string& name) : CStyleItem(kKindShellDescriptor, name)
{
    AddParam(TheList);
    TheList.SetText("");
}

CExceptionalPage::CExceptionalPage(const std::string& name) : CStyleItem(kKindException, name)
{
    CParameter* list[] = {&PageLayout, &VerticalMaterial, &AllowText, &Start, &Frontmatter, &Leadin, &OverridePgNum, &NumberType};
    for (CParameter* p : list) AddParam(*p);
}

// The same two values are set by Read for files too old to contain them, so a change here belongs
// there as well.
void CExceptionalPage::SetDefaults()
{
    NumberType.SetValue("arabic");
    OverridePgNum.SetValue(0);
}

// Lists its parameters by hand instead of walking the registered ones, because an empty lead-in is
// filled in between and the last two depend on the version. A parameter added to the constructor
// has to be added here too.
void CExceptionalPage::Read(StyleTokenizer& tokenizer)
{
    ReadBase(tokenizer);
    // The casts give the list one element type; the addresses of different parameter classes would
    // not agree on one.
    for (CParameter* p :
         {static_cast<CParameter*>(&PageLayout), static_cast<CParameter*>(&VerticalMaterial), static_cast<CParameter*>(&AllowText),
          static_cast<CParameter*>(&Start), static_cast<CParameter*>(&Frontmatter), static_cast<CParameter*>(&Leadin)}) {
        p->Read(tokenizer);
    }
    // A page "TitlePage" whose file entry is empty gets the lead-in "TitlePage".
    if (Leadin.Value().empty()) Leadin.SetValue(Name());
    if (VersionAtLeast(GetStyleFileVersion(), 2.6)) {
        OverridePgNum.Read(tokenizer);
        NumberType.Read(tokenizer);
    } else {
        // Set explicitly rather than left alone, so an item that already held other values does
        // not keep them after reading a file older than 2.6.
        NumberType.SetValue("arabic");
        OverridePgNum.SetValue(0);
    }
}

// ---- Creation by keyword ---------------------------------------------------------------------------------------------

CStyleItem* CreateItemForKeyword(const std::string& keyword, const std::string& name)
{
    switch (FindStyleKind(keyword)) {
    case kKindDocumentVariable: return new CDocumentVariable(name);
    case kKindStyleVariable: return new CStyleVariable(name);
    case kKindCounter: return new CCounter(name);
    case kKindRule: return new CRule(name);
    case kKindInline: return new CInline(name);
    case kKindDisplay: return new CDisplayElement(name);
    case kKindFont: return new CFontNFSS(name);
    case kKindTextTag: return new CTextTag(name);
    case kKindParagraph: return new CParagraph(name);
    case kKindPageSetup: return new CPageSetup(name);
    case kKindMath: return new CMath(name);
    case kKindFloat: return new CFloatEnvironment(name);
    case kKindList: return new CListEnv(name);
    case kKindIndex: return new CIndex(name);
    case kKindException: return new CExceptionalPage(name);
    case kKindContents: return new CContents(name);
    case kKindDivision: return new CDivision(name);
    case kKindBibliography: return new CBibliography(name);
    case kKindEnvironment: return new CEnvironment(name);
    case kKindVertical: return new CVertMaterial(name);
    // Level 0 lies outside the 1 to 5 that CContents gives its own levels; the real number is
    // expected from the file.
    case kKindContentsLevel: return new CContentsLevel(0, name);
    case kKindGlobalParams: return new CGlobalParams(name);
    case kKindStyleInfo: return new CStyleInfo(name);
    case kKindShellDescriptor: return new CShellDescriptor(name);
    case kKindTrailer: return new CTrailer(name);
    default:
        // Reached by keywords the table lacks and by kinds without a case above, such as Theorem.
        // The lookup uses the keyword itself, so a handler can serve a word that FindStyleKind
        // does not know.
        if (StyleItemHandler* handler = FindItemHandler(keyword)) return handler->Create(name);
        return nullptr;
    }
}
