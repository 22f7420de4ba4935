/*
 * Builds the forms for a float's caption and for the style-wide float placement parameters, and
 * picks the view object for a command or kind number. Both forms look up what they edit by name in
 * the current style on each load and keep a raw pointer to it for later handlers, so a save before
 * a successful load stores nothing. Values typed into the edits reach the parameters in SaveItem.
 * The font, paragraph and cross-reference buttons work on the parameters directly, without waiting
 * for a save.
 */
#include "FormViews.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "CounterDialogs.h"
#include "FormViewTools.h"
#include "StyleItems.h"

using namespace formview;

// Two commands of a pair get the same class, and the new view does not know which one asked. The
// caller has to tell it through the first parameter of LoadItem: zero for figures, nonzero for
// tables. Any other command gives null, which the caller must check.
CWYRFormView* CreateItemCommandView(unsigned command)
{
    switch (command) {
    case 32789: return new FVFloatPlacement;
    case 32791:
    case 32792: return new FVLOFLOT;
    case 32793:
    case 32794: return new FVFloatCaption;
    default: return nullptr;
    }
}

CWYRFormView* CreateMoreKindView(int kind)
{
    switch (kind) {
    case kKindInline: return new CVInline;
    case kKindIndex: return new FVIndex;
    case kKindContents: return new FVContents;
    case kKindMath: return new FVMath;
    case kKindTheorem: return new CVTheorem;
    default: return nullptr;
    }
}

namespace {

// An item the style has once, by name and class.
template <class Item> Item* FindNamed(const std::string& name)
{
    StyleItemSet* style = GetCurrentStyle();
    // Null stands for three cases alike: no current style, no item of that name, or an item of
    // another class. Callers need only one test.
    return style ? dynamic_cast<Item*>(style->FindItem(name)) : nullptr;
}

}  // namespace

// ---- Float caption ---------------------------------------------------------------------

FVFloatCaption::FVFloatCaption() : CWYRFormView(154), paragraph("Floating element caption", 1, 4, nullptr)
{
    m_strSampleFile = "sampflot.tex";
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    counterName = new QLabel(this);
    grid->addWidget(new QLabel("Counter:", this), 0, 0);
    grid->addWidget(counterName, 0, 1);
    auto* numberingRow = new QHBoxLayout;
    // The numbering, components, paragraph and font controls are members, not heap objects,
    // although the layout makes them children of the view. That works because members are
    // destroyed before the QWidget base deletes its children, and each takes itself off the
    // parent's list as it goes.
    numberingRow->addWidget(&numbering);
    crossReference = new QPushButton("Cross reference...", this);
    numberingRow->addWidget(crossReference);
    numberingRow->addStretch(1);
    // Captioned by hand because AddRow takes a single widget, and this cell holds a layout with
    // the combo and the button. The buddy is the combo, so the mnemonic leads there.
    auto* numberingLabel = new QLabel("&Numbering scheme:", this);
    numberingLabel->setBuddy(&numbering);
    grid->addWidget(numberingLabel, 1, 0);
    grid->addLayout(numberingRow, 1, 1);
    AddRow(*grid, 2, "Caption &components:", &components);
    AddRow(*grid, 3, "Paragraph style:", &paragraph);
    AddRow(*grid, 4, "Font", &font);
    paragraph.setMinimumHeight(64);
    paragraph.setStyleSheet("text-align: left; padding: 4px");
    font.setStyleSheet("text-align: left; padding: 2px 4px");
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);
    outer->addStretch(1);
    QObject::connect(crossReference, &QPushButton::clicked, this, [this] { OnCrossReference(); });
}

void FVFloatCaption::OnInitialUpdate()
{
    // Keeps a repeated call from attaching the controls and replacing their press handlers again.
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
    font.Attach(nullptr);
    paragraph.Attach(nullptr);
    components.Attach(63);
    // The handlers read float_ when pressed, not when connected, so one connection serves every
    // later load, whether it finds the table float, the figure float or none.
    OnPress(font, this, [this] {
        if (float_) EditShared(font, float_->Font);
    });
    OnPress(paragraph, this, [this] {
        if (float_) EditShared(paragraph, float_->ParagraphType);
    });
}

LRESULT FVFloatCaption::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    // Reduced to 0 or 1 and kept, because Revert and OnCrossReference have no other way to know
    // which float is shown.
    table_ = wParam != 0;
    m_nHelpId = table_ ? 250 : 245;
    m_strSampleFile = table_ ? "sampflot.tex" : "sampflof.tex";
    setWindowTitle(table_ ? "Floating Table Caption" : "Floating Figure Caption");
    paragraph.SetCaption(table_ ? "Floating Table Caption Paragraph Format" : "Floating Figure Caption Paragraph Format");
    const std::string counter = table_ ? "tableCount" : "figureCount";
    counter_ = FindNamed<CCounter>(counter);
    paragraph.SetCounterItem(counter_);
    font.SetTitle(table_ ? "Floating Table Caption Font" : "Floating Figure Caption Font");
    paragraph.SetLabelKind(table_ ? 8 : 4);
    const std::string name = table_ ? "table" : "figure";
    float_ = FindNamed<CFloatEnvironment>(name);
    // A style without the float has nothing this view could edit: it says
    // so where the counter's name would stand.
    setEnabled(float_ != nullptr);
    counterName->setEnabled(true);
    // Still reported as loaded. SaveItem and the button handlers test float_ themselves and do
    // nothing while it is null, so the rest of the form need not be filled.
    if (!float_) {
        counterName->setText(Local("The style has no " + name + " float."));
        return 1;
    }
    counterName->setText(Local(counter));
    numbering.SetValue(float_->FloatCountApp.Value());
    numbering.Fill();
    ShowShared<CFontControl, CFontNFSS>(font, float_->Font);
    ShowShared<CParControl, CParagraph>(paragraph, float_->ParagraphType);
    std::string text;
    float_->Components.GetText(text);
    components.setText(Local(text));
    return 1;
}

// Reads the same float again from the style, which overwrites typed text that has not been saved.
LRESULT FVFloatCaption::Revert(WPARAM, LPARAM) { return LoadItem(table_, 0); }

// Returns 0 only when the component list raises an error; the focus then goes to that edit so the
// text can be corrected. With no float there is nothing to store, and that counts as success.
LRESULT FVFloatCaption::SaveItem(WPARAM, LPARAM)
{
    if (!float_) return 1;
    try {
        // An appearance outside the six leaves the stored one.
        if (const auto key = numbering.GetSelectedKey()) float_->FloatCountApp.SetValue(*key);
        StoreList(float_->Components, Local(components.text()));
        return 1;
    } catch (const LogicError&) {
        components.setFocus();
        return 0;
    }
}

// The cross-reference dialog edits a counter; the float and the equations
// keep their cross-reference format in parameters of their own, so the
// dialog works on a counter made for it and the result is copied back.
// A font the dialog left as it was keeps the shared item it named.
bool EditCrossReference(const std::string& counterName, CCompListParam& components, CFontParam& font, QWidget* owner)
{
    auto* counter = new CCounter(counterName);  // freed with the unreferenced items
    // Copied as they are: handing them over changes nothing in the style.
    counter->RefPrefix.Assign(components);
    // Held from before the dialog runs, to tell afterwards whether the font reference was changed.
    const ItemCell shared = font.GetRef();
    counter->RefFont.SetRef(shared);
    CXRefdlg dialog(counter, owner);
    // Up to here only the temporary counter has been written, so leaving without confirming needs
    // no undoing.
    if (dialog.DoModal() != 1) return false;
    std::string before, after;
    components.GetText(before);
    counter->RefPrefix.GetText(after);
    // Compared as text, so confirming an unchanged list neither replaces it nor marks the style
    // modified.
    if (after != before) {
        components.Assign(counter->RefPrefix);
        MarkStyleModified();
    }
    const ItemCell chosen = counter->RefFont.GetRef();
    // A different cell alone is not a change: a copy with the same parameters as the shared font
    // is dropped and the shared reference stays. The comparison needs an item on both sides. If
    // shared is empty and chosen names a font, the bracketed part is false, so the new reference
    // is stored; the same happens when a font was removed.
    if (chosen != shared && !(shared && *shared && chosen && *chosen && SameParameters(**chosen, **shared))) {
        font.SetRef(chosen);
        MarkStyleModified();
    }
    return true;
}

void FVFloatCaption::OnCrossReference()
{
    if (!float_) return;
    try {
        // The result is not needed: EditCrossReference has already written the float's parameters
        // and marked the style if something differed.
        EditCrossReference(table_ ? "tableCount" : "figureCount", float_->FloatXrefComps, float_->FloatXrefFont, this);
    } catch (const LogicError&) {
        // The components' own message has been shown; nothing is stored.
    }
}

// ---- Float placement -------------------------------------------------------------------

FVFloatPlacement::FVFloatPlacement() : CWYRFormView(168)
{
    m_nHelpId = 88;
    auto* outer = new QHBoxLayout(this);
    auto* left = new QGridLayout;
    auto* right = new QGridLayout;
    topFigRule = new QLineEdit(this);
    bottomFigRule = new QLineEdit(this);
    dblFigRule = new QLineEdit(this);
    // Array order is row order, so moving an entry moves its row; the load and save code goes by
    // control and is not affected.
    const std::pair<const char*, QWidget*> leftRows[] = {
        {"Top &Num:", &topNum},          {"&Bottom Num:", &bottomNum},   {"T&otal Num:", &totalNum},        {"To&p Fraction:", &topFrac},
        {"T&ext Fraction:", &textFrac},  {"Bo&ttom Frac:", &bottomFrac}, {"&Float Pg Frac:", &floatPgFrac}, {"Dbl Top N&um:", &dblTopNum},
        {"Dbl Top F&rac:", &dblTopFrac}, {"Top Fi&g Rule:", topFigRule}};
    const std::pair<const char*, QWidget*> rightRows[] = {{"Dbl F&loat Pg Frac:", &dblFloatPgFrac}, {"Flo&at Sep:", &floatSep},
                                                          {"Te&xt Float Sep:", &textFloatSep},      {"&In Text Sep:", &inTextSep},
                                                          {"&Dbl Float Sep:", &dblFloatSep},        {"D&bl Text Float Sep:", &dblTextFloat},
                                                          {"Botto&m Fig Rule:", bottomFigRule},     {"Double Fig &Rule:", dblFigRule}};
    int row = 0;
    for (const auto& [caption, control] : leftRows) AddRow(*left, row++, caption, control);
    row = 0;
    for (const auto& [caption, control] : rightRows) AddRow(*right, row++, caption, control);
    // Room for a glue value with its stretch and shrink.
    for (GlueEdit* edit : {&floatSep, &textFloatSep, &inTextSep, &dblFloatSep, &dblTextFloat}) edit->setMinimumWidth(190);
    // Row 10 lies below the last used row of either grid (0 to 9 on the left, 0 to 7 on the right)
    // and takes the spare height, keeping the rows together at the top. An eleventh row on the
    // left would need a higher number here.
    left->setRowStretch(10, 1);
    right->setRowStretch(10, 1);
    outer->addLayout(left);
    outer->addSpacing(16);
    outer->addLayout(right);
    outer->addStretch(1);
}

void FVFloatPlacement::OnInitialUpdate()
{
    CWYRFormView::OnInitialUpdate();
    // SaveItem relies on these limits. With 0.7 loaded in a fraction edit, typing 1.5 falls
    // outside 0 to 1, and 0.7 is what gets stored.
    for (IntEdit* edit : {&topNum, &bottomNum, &totalNum, &dblTopNum}) edit->SetRange(0, 100);
    for (FracEdit* edit : {&topFrac, &textFrac, &bottomFrac, &floatPgFrac, &dblTopFrac, &dblFloatPgFrac}) edit->SetRange(0.0, 1.0);
}

LRESULT FVFloatPlacement::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    // Looked up on every load, so the pointer follows a change of the current style. When it is
    // null the edits keep their old contents, and SaveItem refuses too.
    globals_ = FindNamed<CGlobalParams>("GlobalParameters");
    if (!globals_) return 0;
    CGlobalParams& g = *globals_;
    ShowNumber(topNum, g.TopNum);
    ShowNumber(bottomNum, g.BottomNum);
    ShowNumber(totalNum, g.TotalNum);
    ShowNumber(dblTopNum, g.DblTopNum);
    ShowNumber(topFrac, g.TopFrac);
    ShowNumber(bottomFrac, g.BottomFrac);
    ShowNumber(textFrac, g.TextFrac);
    ShowNumber(floatPgFrac, g.FloatPgFrac);
    ShowNumber(dblTopFrac, g.DblTopFrac);
    ShowNumber(dblFloatPgFrac, g.DblFloatPgFrac);
    ShowGlue(floatSep, g.FloatSep);
    ShowGlue(textFloatSep, g.TextFloatSep);
    ShowGlue(inTextSep, g.InTextSep);
    ShowGlue(dblFloatSep, g.DblFloatSep);
    ShowGlue(dblTextFloat, g.DblTextFloat);
    // The rules are plain line edits with no last valid value to fall back on, so their text goes
    // straight to and from the parameters.
    topFigRule->setText(Local(g.TopFigRule.Value()));
    bottomFigRule->setText(Local(g.BottomFigRule.Value()));
    dblFigRule->setText(Local(g.DblFigRule.Value()));
    return 1;
}

LRESULT FVFloatPlacement::SaveItem(WPARAM, LPARAM)
{
    // Unlike the caption view, a missing item is reported here as a failed save.
    if (!globals_) return 0;
    CGlobalParams& g = *globals_;
    // The edits hand over their last valid value: a typed text that is not
    // a value in range leaves the parameter as it was.
    StoreNumber(topNum, g.TopNum);
    StoreNumber(bottomNum, g.BottomNum);
    StoreNumber(totalNum, g.TotalNum);
    StoreNumber(dblTopNum, g.DblTopNum);
    StoreNumber(topFrac, g.TopFrac);
    StoreNumber(bottomFrac, g.BottomFrac);
    StoreNumber(textFrac, g.TextFrac);
    StoreNumber(floatPgFrac, g.FloatPgFrac);
    StoreNumber(dblTopFrac, g.DblTopFrac);
    StoreNumber(dblFloatPgFrac, g.DblFloatPgFrac);
    StoreGlue(floatSep, g.FloatSep);
    StoreGlue(textFloatSep, g.TextFloatSep);
    StoreGlue(inTextSep, g.InTextSep);
    StoreGlue(dblFloatSep, g.DblFloatSep);
    StoreGlue(dblTextFloat, g.DblTextFloat);
    // A rule that is not a name is stored as NONAME, with the warning.
    g.TopFigRule.SetValue(Local(topFigRule->text()));
    g.BottomFigRule.SetValue(Local(bottomFigRule->text()));
    g.DblFigRule.SetValue(Local(dblFigRule->text()));
    return 1;
}
