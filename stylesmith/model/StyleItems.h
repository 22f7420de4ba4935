// The item kinds of a style, each with its typed parameters in the order
// in which its block in the style file holds them.
#pragma once

#include "StyleParams.h"

// Style information: the first block of every style file.
class CStyleInfo : public CStyleItem {
public:
    // The name is the one constructor argument, and explicit stops a plain string from silently
    // turning into a style item wherever an item is expected. The other kinds taking just a name
    // follow the same rule.
    explicit CStyleInfo(const std::string& name);
    // Reading and writing are both replaced for this kind, so a change to the block's layout has
    // to be made in Read and Write together or a saved style will not load back.
    void Read(StyleTokenizer& tokenizer) override;
    void Write(StyleOutput& out) override;
    // Nothing to mark: the parameters are numbers, texts and flags, which carry no link to another
    // style item.
    void MarkReferences() override {}
    // The string given to a parameter repeats its member name exactly. Renaming the member is a
    // local matter for the compiler, but changing the string changes the name the parameter itself
    // is constructed with.
    CNumericParam Version{"Version"};
    CTextParam DocumentType{"DocumentType"};
    CTextParam StyleDescription{"StyleDescription"};
    CBoolParam SaveCST{"SaveCST"};
    CBoolParam SaveSHL{"SaveSHL"};
};

class CStyleVariable : public CStyleItem {
public:
    explicit CStyleVariable(const std::string& name);
    // Returns the copy as a base pointer under newName, so a caller holding any CStyleItem can
    // duplicate it without knowing its class.
    CStyleItem* Clone(const std::string& newName) const override;
    void MarkReferences() override {}
    CTextParam Value{"Value"};
};

class CRule : public CStyleItem {
public:
    explicit CRule(const std::string& name);
    // Color is deliberately outside the marking here. The hand-written MarkReferences bodies in
    // this header name font, paragraph, page and component list parameters, but no colour,
    // dimension, glue, word, text, number or flag.
    void MarkReferences() override {}
    CDimensionParam Length{"Length"};
    CDimensionParam Height{"Height"};
    CDimensionParam Shift{"Shift"};
    CColorParam Color{"Color"};
};

class CTextTag : public CStyleItem {
public:
    explicit CTextTag(const std::string& name);
    // Leaves the marking to MarkParams instead of naming Font, so this body does not have to be
    // edited for each parameter. Kinds that spell out their marking need a new line for a new
    // reference parameter.
    void MarkReferences() override { MarkParams(); }
    CFontParam Font{"Font"};
    CColorParam PrintColor{"PrintColor"};
    CColorParam ScreenColor{"ScreenColor"};
    CTextParam ScreenFace{"ScreenFace"};
};

class CVertMaterial : public CStyleItem {
public:
    explicit CVertMaterial(const std::string& name);
    void MarkReferences() override { MarkParams(); }
    CCompListParam Material{"Material"};
    CTextParam Leadin{"Leadin"};
};

class CTrailer : public CStyleItem {
public:
    explicit CTrailer(const std::string& name);
    // Read is specific to this kind while Write is inherited, so whatever this Read accepts must
    // still include the form the base class writes.
    void Read(StyleTokenizer& tokenizer) override;
    void MarkReferences() override {}
    CTextParam ExternalFile{"ExternalFile"};
};

class CFloatEnvironment : public CStyleItem {
public:
    explicit CFloatEnvironment(const std::string& name);
    void MarkReferences() override { MarkParams(); }
    CCompListParam Components{"Components"};
    CParagraphParam ParagraphType{"ParagraphType"};
    CFontParam Font{"Font"};
    CColorParam Color{"Color"};  // held, not stored in files
    CWordParam FloatCountApp{"FloatCountApp"};
    CCompListParam FloatLabelComps{"FloatLabelComps"};
    CCompListParam FloatXrefComps{"FloatXrefComps"};
    CFontParam FloatXrefFont{"FloatXrefFont"};
    CCompListParam TOCLabelComponents{"TOCLabelComponents"};
};

// Writing is specific to this kind while reading is inherited, so the output of this Write must
// stay in a form that the base class Read understands.
class CTheorem : public CStyleItem {
public:
    explicit CTheorem(const std::string& name);
    void SetDefaults() override;
    void Write(StyleOutput& out) override;
    // Marks the font alone. CounterRef and Style are plain words, so a counter named in CounterRef
    // gets no mark from this call and has to be kept by other means.
    void MarkReferences() override { BodyFont.MarkReferences(); }
    // A plain int rather than a parameter, starting at 0 in each new theorem. Write is not const,
    // so it is able to change this while it produces output.
    int written = 0;
    CBoolParam UseWithin{"UseWithin"};
    CWordParam CounterRef{"CounterRef"};
    CWordParam Style{"Style"};
    CFontParam BodyFont{"BodyFont"};
    CGlueParam SkipBefore{"SkipBefore"};
    CGlueParam SkipAfter{"SkipAfter"};
    CTextParam LeadIn{"LeadIn"};
};

// Like the theorem kind, it replaces Write and SetDefaults but inherits Read, which ties the
// written form to what the base class can read.
class CCounter : public CStyleItem {
public:
    explicit CCounter(const std::string& name);
    void SetDefaults() override;
    void Write(StyleOutput& out) override;
    void MarkReferences() override
    {
        // The component list and the font are the two parameters here that can lead to other
        // items; ResetOn and Appearance are words and stay unmarked. A further font or component
        // list needs its own call in this body.
        RefPrefix.MarkReferences();
        RefFont.MarkReferences();
    }
    // Belongs to the single counter object, not to the class, so two counters progress
    // independently from 0.
    int written = 0;
    CWordParam ResetOn{"ResetOn"};
    CWordParam Appearance{"Appearance"};
    CCompListParam RefPrefix{"RefPrefix"};
    CFontParam RefFont{"RefFont"};
    CNumericParam InitialValue{"InitialValue"};
};
// Works from a name alone, so the question can be asked about a ResetOn value without having a
// counter item at hand.
bool IsFixedReset(const std::string& name);

class CDivision : public CStyleItem {
public:
    explicit CDivision(const std::string& name);
    void SetDefaults() override;
    void MarkReferences() override { MarkParams(); }
    // Separate from SetDefaults and from marking, and it returns nothing: a caller learns the
    // outcome from the item's state, not from a result.
    void CreateCounter();
    CNumericParam Level{"Level"};
    CBoolParam SetRightMark{"SetRightMark"};
    CBoolParam SetLeftMark{"SetLeftMark"};
    CWordParam HeadType{"HeadType"};
    // Two groups of the same shape follow each other: a flag, a page parameter and a revert flag,
    // first for the title and then for the rest. Keep them parallel, since declaration order
    // mirrors the file block.
    CBoolParam OverrideTitle{"OverrideTitle"};
    CPageParam SETitlePage{"SETitlePage"};
    CBoolParam RevertTitle{"RevertTitle"};
    CBoolParam OverrideRest{"OverrideRest"};
    CPageParam RestPages{"RestPages"};
    CBoolParam RevertRest{"RevertRest"};
    CCompListParam TOCLabelComponents{"TOCLabelComponents"};
    CBoolParam IndentFirstPar{"IndentFirstPar"};
    CWordParam Position{"Position"};
    CBoolParam TextAfterHead{"TextAfterHead"};
    CGlueParam SkipBefore{"SkipBefore"};
    CGlueParam SkipAfter{"SkipAfter"};
    CCompListParam HeadComponents{"HeadComponents"};
    CParagraphParam HeadParagraph{"HeadParagraph"};
    CFontParam HeadFont{"HeadFont"};
    CColorParam HeadColor{"HeadColor"};
    CWordParam UseCounter{"UseCounter"};
    // Equations, figures and tables each have five parameters in one order: override flag, reset
    // flag, appearance word, label components, cross-reference components. That makes 3 x 5 = 15
    // members, and the position of each within its group is the same.
    CBoolParam OverrideEqnLabel{"OverrideEqnLabel"};
    CBoolParam ResetEqnCnt{"ResetEqnCnt"};
    CWordParam EqnAppearance{"EqnAppearance"};
    CCompListParam EqnLabelComponents{"EqnLabelComponents"};
    CCompListParam EqnXRefComponents{"EqnXRefComponents"};
    CBoolParam OverrideFigLabel{"OverrideFigLabel"};
    CBoolParam ResetFigCnt{"ResetFigCnt"};
    CWordParam FigAppearance{"FigAppearance"};
    CCompListParam FigLabelComponents{"FigLabelComponents"};
    CCompListParam FigXRefComponents{"FigXRefComponents"};
    CBoolParam OverrideTabLabel{"OverrideTabLabel"};
    CBoolParam ResetTabCnt{"ResetTabCnt"};
    CWordParam TabAppearance{"TabAppearance"};
    CCompListParam TabLabelComponents{"TabLabelComponents"};
    CCompListParam TabXRefComponents{"TabXRefComponents"};
    // The page number group breaks the pattern of the three groups above it: the appearance word
    // comes before the reset flag, and there are no component lists.
    CBoolParam OverridePageNo{"OverridePageNo"};
    CWordParam PageNoApp{"PageNoApp"};
    CBoolParam PageNoReset{"PageNoReset"};
    // Left comes before right here, whereas SetRightMark precedes SetLeftMark near the top of the
    // class. The two pairs must not be reordered to match, because the order is that of the file
    // block.
    CBoolParam GenLeftMark{"GenLeftMark"};
    CBoolParam GenRightMark{"GenRightMark"};
    CCompListParam Mark{"Mark"};
};

class CListLevel : public CStyleItem {
public:
    explicit CListLevel(const std::string& name);
    void SetDefaults() override;
    void Read(StyleTokenizer& tokenizer) override;
    void Write(StyleOutput& out) override;
    // Marks what a single level refers to. The enclosing list has a marking of its own, which is
    // what keeps the level items themselves.
    void MarkReferences() override
    {
        ItemFont.MarkReferences();
        ItemPar.MarkReferences();
    }
    CNumericParam Level{"Level"};
    CGlueParam ItemSep{"ItemSep"};
    CFontParam ItemFont{"ItemFont"};
    CParagraphParam ItemPar{"ItemPar"};
    CGlueParam TopSep{"TopSep"};
    CGlueParam BotSep{"BotSep"};
    CWordParam LabelScheme{"LabelScheme"};
    CWordParam BulletType{"BulletType"};
};

class CListEnv : public CStyleItem {
public:
    explicit CListEnv(const std::string& name);
    void SetDefaults() override;
    // The list and its levels each have their own Read and Write, so a change in how a level is
    // laid out has to be checked against the list's pair as well.
    void Read(StyleTokenizer& tokenizer) override;
    void Write(StyleOutput& out) override;
    void MarkReferences() override;
    void CreateCounters();
    CNumericParam LevelUp{"LevelUp"};
    // The levels live in the item registry like every item and are kept
    // by the list's marking.
    CListLevel* levels[4];
};

class CParagraph : public CStyleItem {
public:
    explicit CParagraph(const std::string& name);
    CStyleItem* Clone(const std::string& newName) const override;
    void MarkReferences() override
    {
        // The label's components and font are marked without looking at HasLabel, so a paragraph
        // with its label switched off still keeps the items that the label refers to.
        LabelComponents.MarkReferences();
        LabelFont.MarkReferences();
    }
    // Const, so it leaves the paragraph unchanged; the description comes back through the caller's
    // string.
    void Describe(std::string& text) const;
    CNumericParam Justification{"Justification"};
    CBoolParam UseLeading{"UseLeading"};
    CNumericParam LineSpacing{"LineSpacing"};
    CDimensionParam LeftIndent{"LeftIndent"};
    CDimensionParam LeftRag{"LeftRag"};
    CDimensionParam RightIndent{"RightIndent"};
    CDimensionParam RightRag{"RightRag"};
    CDimensionParam JustZone{"JustZone"};
    CDimensionParam MinLineLength{"MinLineLength"};
    CGlueParam ParSkip{"ParSkip"};
    CDimensionParam ParIndent{"ParIndent"};
    CGlueParam ParFill{"ParFill"};
    CBoolParam AllowHyphens{"AllowHyphens"};
    CNumericParam HyphenPen{"HyphenPen"};
    CNumericParam LinePenalty{"LinePenalty"};
    CNumericParam DblHyphenPen{"DblHyphenPen"};
    CNumericParam ExHyphenPen{"ExHyphenPen"};
    CNumericParam FinalHyphenPen{"FinalHyphenPen"};
    CNumericParam PostHyphenMin{"PostHyphenMin"};
    CNumericParam PreHyphenMin{"PreHyphenMin"};
    CNumericParam Tolerance{"Tolerance"};
    CNumericParam PreTolerance{"PreTolerance"};
    // Glue, not a plain dimension, so its value is handled like ParSkip and ParFill and not like
    // the indents.
    CGlueParam EmergencyStretch{"EmergencyStretch"};
    CNumericParam IncompatabilityPen{"IncompatabilityPen"};
    CDimensionParam LineSkipLimit{"LineSkipLimit"};
    // A dimension parameter in spite of the word glue in its name; code that treats it as a
    // CGlueParam will not compile.
    CDimensionParam LineSkipGlue{"LineSkipGlue"};
    CBoolParam KeepLines{"KeepLines"};
    CNumericParam PageBreakPen{"PageBreakPen"};
    CNumericParam ClubPen{"ClubPen"};
    CNumericParam WidowPen{"WidowPen"};
    CNumericParam DisplayPen{"DisplayPen"};
    CNumericParam BrokenPen{"BrokenPen"};
    CBoolParam HasLabel{"HasLabel"};
    CCompListParam LabelComponents{"LabelComponents"};
    CFontParam LabelFont{"LabelFont"};
    CDimensionParam LabelWidth{"LabelWidth"};
    CDimensionParam LabelSep{"LabelSep"};
    CBoolParam FixedWidth{"FixedWidth"};
    CBoolParam RightJust{"RightJust"};
    CDimensionParam LabelParIndent{"LabelParIndent"};
    // Glue, while LabelSep and LabelParIndent beside it are dimensions.
    CGlueParam LabelParSep{"LabelParSep"};

private:
    // Private, so outside code cannot call it and obtains a paragraph through the constructor or
    // Clone.
    void Register();
};

class CInline : public CStyleItem {
public:
    explicit CInline(const std::string& name);
    // Passes on the new name and nothing else. The values of this item's parameters are not copied
    // here, so the new object starts with whatever the constructor sets up.
    CStyleItem* Clone(const std::string& newName) const override { return new CInline(newName); }
    void MarkReferences() override { MarkParams(); }
    CFontParam Font{"Font"};
    CCompListParam Components{"Components"};
    CBoolParam FixedWidth{"FixedWidth"};
    CDimensionParam Width{"Width"};
    CBoolParam RightJustified{"RightJustified"};
    CColorParam PrintColor{"PrintColor"};
};

class CDisplayElement : public CStyleItem {
public:
    explicit CDisplayElement(const std::string& name);
    void SetDefaults() override;
    void MarkReferences() override { MarkParams(); }
    CCompListParam Components{"Components"};
    CParagraphParam ParagraphType{"ParagraphType"};
    CFontParam Font{"Font"};
    CColorParam Color{"Color"};
};

class CEnvironment : public CStyleItem {
public:
    explicit CEnvironment(const std::string& name);
    void SetDefaults() override;
    void MarkReferences() override { MarkParams(); }
    CCompListParam Prefix{"Prefix"};
    CCompListParam RunIn{"RunIn"};
    CFontParam Font{"Font"};
    CParagraphParam ParagraphType{"ParagraphType"};
    CCompListParam Suffix{"Suffix"};
    CCompListParam RunOut{"RunOut"};
    CBoolParam Frontmatter{"Frontmatter"};
    CTextParam Leadin{"Leadin"};
};

class CFontNFSS : public CStyleItem {
public:
    explicit CFontNFSS(const std::string& name);
    CStyleItem* Clone(const std::string& newName) const override;
    void MarkReferences() override {}
    void Describe(std::string& text) const;
    // The four getters fill a string supplied by the caller instead of returning one, and the
    // setters go straight to the matching parameter without checking the text.
    void GetFamily(std::string& s) const { Family.GetValue(s); }
    void GetShape(std::string& s) const { Shape.GetValue(s); }
    void GetSeries(std::string& s) const { Series.GetValue(s); }
    void GetSize(std::string& s) const { Size.GetValue(s); }
    void SetFamily(const std::string& s) { Family.SetValue(s); }
    void SetShape(const std::string& s) { Shape.SetValue(s); }
    void SetSeries(const std::string& s) { Series.SetValue(s); }
    void SetSize(const std::string& s) { Size.SetValue(s); }
    CWordParam Family{"Family"};
    CWordParam Shape{"Shape"};
    CWordParam Series{"Series"};
    CWordParam Size{"Size"};
};

class CPageSetup : public CStyleItem {
public:
    explicit CPageSetup(const std::string& name);
    CStyleItem* Clone(const std::string& newName) const override;
    // Changes this page setup in place from another one, in contrast to Clone, which leaves this
    // one alone and yields a new item under a new name.
    void Assign(const CPageSetup& other);
    void MarkReferences() override { MarkParams(); }
    // Height comes first, then width. Both are strings, so swapped arguments compile without
    // complaint.
    void SetTrimSize(const std::string& height, const std::string& width);
    void ComputeVertical();
    void ComputeHorizontal();
    void ComputeHead();
    // Plain strings and not parameters, unlike TrimHeight and TrimWidth in CGlobalParams, which
    // are dimension parameters. They begin empty in a new page setup.
    std::string trimHeight, trimWidth;
    // The three Auto settings are numeric, not CBoolParam like FacingPages, so they can hold more
    // than two states and should not be reduced to a flag.
    CNumericParam AutoVert{"AutoVert"};
    CNumericParam AutoHoriz{"AutoHoriz"};
    CNumericParam AutoHead{"AutoHead"};
    CDimensionParam OddLeftMargin{"OddLeftMargin"};
    CDimensionParam OddRightMargin{"OddRightMargin"};
    CBoolParam FacingPages{"FacingPages"};
    CDimensionParam TopMargin{"TopMargin"};
    CDimensionParam BottomMargin{"BottomMargin"};
    CDimensionParam TypeHeight{"TypeHeight"};
    CDimensionParam TypeWidth{"TypeWidth"};
    CDimensionParam HeadHeight{"HeadHeight"};
    CDimensionParam HeadSep{"HeadSep"};
    CDimensionParam TopSkip{"TopSkip"};
    CDimensionParam FootSkip{"FootSkip"};
    CDimensionParam FootSep{"FootSep"};
    CDimensionParam TextWidth{"TextWidth"};
    CDimensionParam TextHeight{"TextHeight"};
    CDimensionParam ColumnSep{"ColumnSep"};
    CDimensionParam ColumnRuleWidth{"ColumnRuleWidth"};
    CBoolParam TwoColumn{"TwoColumn"};
    // Twelve lists cover 2 page sides x 2 places x 3 positions. The positions run left, right,
    // middle, not left, middle, right: OddHeaderMiddle is third and EvenFooterRight is eleventh.
    CCompListParam OddHeaderLeft{"OddHeaderLeft"};
    CCompListParam OddHeaderRight{"OddHeaderRight"};
    CCompListParam OddHeaderMiddle{"OddHeaderMiddle"};
    CCompListParam OddFooterLeft{"OddFooterLeft"};
    CCompListParam OddFooterRight{"OddFooterRight"};
    CCompListParam OddFooterMiddle{"OddFooterMiddle"};
    CCompListParam EvenHeaderLeft{"EvenHeaderLeft"};
    CCompListParam EvenHeaderRight{"EvenHeaderRight"};
    CCompListParam EvenHeaderMiddle{"EvenHeaderMiddle"};
    CCompListParam EvenFooterLeft{"EvenFooterLeft"};
    CCompListParam EvenFooterRight{"EvenFooterRight"};
    CCompListParam EvenFooterMiddle{"EvenFooterMiddle"};
    CParagraphParam FootnotePar{"FootnotePar"};
    CFontParam FootnoteBodyFont{"FootnoteBodyFont"};
    CDimensionParam FootnoteRuleLength{"FootnoteRuleLength"};
    CDimensionParam FootnoteRuleWidth{"FootnoteRuleWidth"};
    CDimensionParam FootnoteSeparation{"FootnoteSeparation"};
    CDimensionParam FootnoteHSkip{"FootnoteHSkip"};
    CWordParam FootnoteSymbol{"FootnoteSymbol"};
    CBoolParam MarginColumn{"MarginColumn"};
    CFontParam MarginParFont{"MarginParFont"};
    CParagraphParam MarginParPar{"MarginParPar"};
    CDimensionParam MarginParPush{"MarginParPush"};
    CDimensionParam MarginParSep{"MarginParSep"};
    CDimensionParam MarginParWidth{"MarginParWidth"};
    CBoolParam ReverseMarginPar{"ReverseMarginPar"};

private:
    void Register();
    // Takes an int selector and reports a bool, whereas the three public Compute methods take no
    // argument and return nothing. Being private, it leaves those three as the entry points for
    // other code.
    bool Compute(int which);
};

// The style-wide values held outside the item while a style is open.
void SetFontSchemeName(const std::string& name);
// Gives a bare pointer that the caller does not own; take a copy if the text is needed after a
// later SetFontSchemeName.
const char* GetFontSchemeName();
// No style is passed to these functions, so they deal with one current set of values, and setting
// a cell replaces the one before it.
void SetBodyTextFont(ItemCell cell);
ItemCell GetBodyTextFont();
void SetBodyTextParagraph(ItemCell cell);
ItemCell GetBodyTextParagraph();

class CGlobalParams : public CStyleItem {
public:
    explicit CGlobalParams(const std::string& name);
    void Read(StyleTokenizer& tokenizer) override;
    void Write(StyleOutput& out) override;
    void MarkReferences() override
    {
        // Covers the four reference parameters of this item. The body text font and paragraph
        // cells held outside the item are not reached from here and need marking elsewhere.
        ThmHeadingFont.MarkReferences();
        GenericFont.MarkReferences();
        GenericPageSetup.MarkReferences();
        GenericParagraph.MarkReferences();
    }
    CTextParam FontScheme{"FontScheme"};
    CNumericParam PointSize{"PointSize"};
    CFontParam ThmHeadingFont{"ThmHeadingFont"};
    CPageParam GenericPageSetup{"GenericPageSetup"};
    CParagraphParam GenericParagraph{"GenericParagraph"};
    CFontParam GenericFont{"GenericFont"};
    CTextParam ExternalFile{"ExternalFile"};
    CTextParam ExtMacroNames{"ExtMacroNames"};
    CNumericParam PrimaryLevel{"PrimaryLevel"};
    CNumericParam SecondaryLevel{"SecondaryLevel"};
    CNumericParam TopNum{"TopNum"};
    CNumericParam BottomNum{"BottomNum"};
    CNumericParam TotalNum{"TotalNum"};
    CNumericParam TopFrac{"TopFrac"};
    CNumericParam TextFrac{"TextFrac"};
    CNumericParam BottomFrac{"BottomFrac"};
    CNumericParam FloatPgFrac{"FloatPgFrac"};
    CNumericParam DblTopNum{"DblTopNum"};
    CNumericParam DblTopFrac{"DblTopFrac"};
    CNumericParam DblFloatPgFrac{"DblFloatPgFrac"};
    CGlueParam FloatSep{"FloatSep"};
    CGlueParam TextFloatSep{"TextFloatSep"};
    CGlueParam InTextSep{"InTextSep"};
    CGlueParam DblFloatSep{"DblFloatSep"};
    CGlueParam DblTextFloat{"DblTextFloat"};
    CWordParam TopFigRule{"TopFigRule"};
    CWordParam BottomFigRule{"BottomFigRule"};
    CWordParam DblFigRule{"DblFigRule"};
    CWordParam PageSize{"PageSize"};
    CBoolParam CropMarks{"CropMarks"};
    CDimensionParam PageHeight{"PageHeight"};
    CDimensionParam PageWidth{"PageWidth"};
    CDimensionParam TrimHeight{"TrimHeight"};
    CDimensionParam TrimWidth{"TrimWidth"};
    CDimensionParam HorizontalOffset{"HorizontalOffset"};
    CDimensionParam VerticalOffset{"VerticalOffset"};
};

class CContentsLevel : public CStyleItem {
public:
    // Needs the level number as well as a name, unlike the other kinds, so it cannot be built from
    // a name alone.
    CContentsLevel(int level, const std::string& name);
    void MarkReferences() override
    {
        // Fonts and label components are marked whatever MakeTOCEntry says, so a level that makes
        // no entry still keeps them.
        LabelFont.MarkReferences();
        TOCTitleFont.MarkReferences();
        PgNoFont.MarkReferences();
        LabelComponents.MarkReferences();
    }
    // The level's base part and parameters without a block of its own.
    void ReadBody(StyleTokenizer& tokenizer) { CStyleItem::Read(tokenizer); }
    CNumericParam Level{"Level"};
    CBoolParam MakeTOCEntry{"MakeTOCEntry"};
    CFontParam LabelFont{"LabelFont"};
    CFontParam TOCTitleFont{"TOCTitleFont"};
    CFontParam PgNoFont{"PgNoFont"};
    CNumericParam InterItemPenalty{"InterItemPenalty"};
    CGlueParam InterItemSkip{"InterItemSkip"};
    CCompListParam LabelComponents{"LabelComponents"};
    CDimensionParam LeftMarginToNumber{"LeftMarginToNumber"};
    CDimensionParam LeftMarginToText{"LeftMarginToText"};
    // Glue, while the other three margin parameters are dimensions.
    CGlueParam RightMarginToNumber{"RightMarginToNumber"};
    CDimensionParam RightMarginToText{"RightMarginToText"};
    CDimensionParam ContinuationIndent{"ContinuationIndent"};
    CBoolParam UseLeaderDots{"UseLeaderDots"};
    CDimensionParam MinDotLength{"MinDotLength"};
    CDimensionParam DotSeparation{"DotSeparation"};
    CBoolParam UpperCase{"UpperCase"};
};

class CContents : public CStyleItem {
public:
    explicit CContents(const std::string& name);
    void Read(StyleTokenizer& tokenizer) override;
    // LevelUp is a number, so the levels are what there is to mark here; each has its own
    // MarkReferences for its fonts and components.
    void MarkReferences() override;
    CNumericParam LevelUp{"LevelUp"};
    // Indexes run from 0 to 4, one more entry than a list has. There is no initializer in the
    // class, so the entries must be set before use.
    CContentsLevel* levels[5];
};

class CIndex : public CStyleItem {
public:
    explicit CIndex(const std::string& name);
    void MarkReferences() override { MarkParams(); }
    CFontParam Font{"Font"};
    CDimensionParam ItemIndent{"ItemIndent"};
    CDimensionParam SubitemIndent{"SubitemIndent"};
    CBoolParam Initials{"Initials"};
    CNumericParam NumColumns{"NumColumns"};
    CFontParam InitialFont{"InitialFont"};
};

class CBibliography : public CStyleItem {
public:
    explicit CBibliography(const std::string& name);
    // As with CInline, the new object receives the name alone and none of this bibliography's
    // parameter values.
    CStyleItem* Clone(const std::string& newName) const override { return new CBibliography(newName); }
    void MarkReferences() override { MarkParams(); }
    CCompListParam CiteComponents{"CiteComponents"};
    CFontParam CiteFont{"CiteFont"};
    CParagraphParam EntryParagraph{"EntryParagraph"};
    CFontParam EntryFont{"EntryFont"};
    CGlueParam ItemSep{"ItemSep"};
    CBoolParam Superscript{"Superscript"};
    CBoolParam Ranges{"Ranges"};
};

class CMath : public CStyleItem {
public:
    explicit CMath(const std::string& name);
    void MarkReferences() override { MarkParams(); }
    CWordParam EZLabelAppearance{"EZLabelAppearance"};
    CWordParam EZLabelPosition{"EZLabelPosition"};
    CWordParam EZEquationPosition{"EZEquationPosition"};
    CCompListParam Label{"Label"};
    CFontParam LabelFont{"LabelFont"};
    CBoolParam EquationsFlushLeft{"EquationsFlushLeft"};
    CBoolParam LabelsOnRight{"LabelsOnRight"};
    CDimensionParam MathIndent{"MathIndent"};
    CDimensionParam Jot{"Jot"};
    CNumericParam ArrayStretch{"ArrayStretch"};
    CGlueParam BeforeSkip{"BeforeSkip"};
    CGlueParam BeforeShortSkip{"BeforeShortSkip"};
    CGlueParam AfterSkip{"AfterSkip"};
    CGlueParam AfterShortSkip{"AfterShortSkip"};
    CDimensionParam ArrayColSep{"ArrayColSep"};
    CDimensionParam ArrayRuleWidth{"ArrayRuleWidth"};
    CWordParam EqnCountApp{"EqnCountApp"};
    // Separate from Label and LabelFont above: these are distinct parameters with their own
    // values, and setting one pair does not alter the other.
    CCompListParam EqnLabelComps{"EqnLabelComps"};
    CCompListParam EqnXrefComps{"EqnXrefComps"};
    CFontParam EqnXrefFont{"EqnXrefFont"};
};

class CDocumentVariable : public CStyleItem {
public:
    explicit CDocumentVariable(const std::string& name);
    void MarkReferences() override {}
    CTextParam Default{"Default"};
    CBoolParam Frontmatter{"Frontmatter"};
    CTextParam Leadin{"Leadin"};
};

class CShellDescriptor : public CStyleItem {
public:
    explicit CShellDescriptor(const std::string& name);
    // A single component list is the whole content, so it is marked by name.
    void MarkReferences() override { TheList.MarkReferences(); }
    CCompListParam TheList{"TheList"};
};

class CExceptionalPage : public CStyleItem {
public:
    explicit CExceptionalPage(const std::string& name);
    void SetDefaults() override;
    void Read(StyleTokenizer& tokenizer) override;
    void MarkReferences() override
    {
        // The page layout and the vertical material are the two reference parameters; the
        // remaining ones are words, texts and flags. Another font, page, paragraph or component
        // list added to this class must be marked here too.
        PageLayout.MarkReferences();
        VerticalMaterial.MarkReferences();
    }
    CPageParam PageLayout{"PageLayout"};
    CCompListParam VerticalMaterial{"VerticalMaterial"};
    CBoolParam AllowText{"AllowText"};
    CWordParam Start{"Start"};
    CBoolParam Frontmatter{"Frontmatter"};
    CTextParam Leadin{"Leadin"};
    CBoolParam OverridePgNum{"OverridePgNum"};
    CWordParam NumberType{"NumberType"};
};

// Creates the item of a keyword's kind for the reader: the built-in class,
// or the handler registered for the keyword; none for the others.
CStyleItem* CreateItemForKeyword(const std::string& keyword, const std::string& name);
