/*
 * Shows and stores the settings of single style elements: the index, inline elements, math and
 * theorems. A constructor lays out its view, OnInitialUpdate connects the font button once, and
 * LoadItem and SaveItem then move values between the controls and the style item. LoadItem finds
 * the item and keeps a pointer to it; while that pointer is null the view is greyed and SaveItem
 * returns 1 without storing. Fonts take another way: their buttons edit the item's font parameter
 * when pressed, not at the save. Where SaveItem catches a LogicError it returns 0, and the theorem
 * preview stops on that.
 */
#include "FormViews.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "FormViewTools.h"
#include "StyleItems.h"
#include "StyleSettings.h"

using namespace formview;

// ---- Index -----------------------------------------------------------------------------

FVIndex::FVIndex() : CWYRFormView(155)
{
    m_nHelpId = 93;
    m_strSampleFile = "sampidx.tex";
    auto* outer = new QHBoxLayout(this);
    auto* grid = new QGridLayout;
    AddRow(*grid, 0, "Item font", &font);
    AddRow(*grid, 1, "&Item indent:", &itemIndent);
    AddRow(*grid, 2, "&Subitem indent:", &subitemIndent);
    font.setStyleSheet("text-align: left; padding: 2px 4px");
    grid->setRowStretch(3, 1);
    outer->addLayout(grid, 1);
    auto* box = new QGroupBox("Columns", this);
    auto* column = new QVBoxLayout(box);
    const char* captions[] = {"&One ", "&Two", "T&hree"};
    // The group makes the buttons exclude one another. A button's index is one less than the
    // number of columns it stands for.
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        columns[i] = new QRadioButton(captions[i], box);
        group->addButton(columns[i], i);
        column->addWidget(columns[i]);
    }
    outer->addWidget(box, 0, Qt::AlignTop);
    outer->addStretch(1);
}

namespace {

// The style's index: the item "Index", or the one index item a style
// names otherwise.
CIndex* FindIndex()
{
    StyleItemSet* style = GetCurrentStyle();
    if (!style) return nullptr;
    // The cast also fails when "Index" names an item of another kind, and the search then goes on
    // through the whole style. Of several index items the first in the style's order is taken.
    if (auto* index = dynamic_cast<CIndex*>(style->FindItem("Index"))) return index;
    for (CStyleItem* item : *style)
        if (auto* index = dynamic_cast<CIndex*>(item)) return index;
    return nullptr;
}

}  // namespace

void FVIndex::OnInitialUpdate()
{
    CWYRFormView::OnInitialUpdate();
    // The title doubles as the sign that this setup has run, since it is set just below. Without
    // the test a second call would connect another handler, and one press would start the edit
    // twice.
    if (font.Title() == "Index Entry Font") return;
    font.Attach(nullptr);
    font.SetTitle("Index Entry Font");
    // index_ is read at the press, not now, so the button follows later loads and does nothing
    // while the style has no index.
    OnPress(font, this, [this] {
        if (index_) EditShared(font, index_->Font);
    });
}

LRESULT FVIndex::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    // The index is looked up in the current style at each load; neither m_pItem nor the message's
    // arguments choose it.
    index_ = FindIndex();
    setEnabled(index_ != nullptr);
    if (!index_) return 1;
    ShowShared<CFontControl, CFontNFSS>(font, index_->Font);
    int count = 1;
    try {
        index_->NumColumns.GetInt(count);
    } catch (const LogicError&) {
        count = 1;
    }
    // Only 1 to 3 have a button. A stored 5, or a value GetInt() refuses, is shown as one column,
    // and the next save then writes 1.
    if (count < 1 || count > 3) count = 1;
    columns[count - 1]->setChecked(true);
    ShowDimension(itemIndent, index_->ItemIndent);
    ShowDimension(subitemIndent, index_->SubitemIndent);
    return 1;
}

LRESULT FVIndex::SaveItem(WPARAM, LPARAM)
{
    if (!index_) return 1;
    int count = 1;
    // Button 0 gives 1 and button 2 gives 3; with none checked the count stays 1.
    for (int i = 0; i < 3; ++i)
        if (columns[i]->isChecked()) count = i + 1;
    index_->NumColumns.SetInt(count);
    StoreDimension(itemIndent, index_->ItemIndent);
    StoreDimension(subitemIndent, index_->SubitemIndent);
    return 1;
}

// ---- Inline element --------------------------------------------------------------------

CVInline::CVInline() : CWYRFormView(125)
{
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    AddRow(*grid, 0, "&Components:", &components);
    AddRow(*grid, 1, "Font", &font);
    AddRow(*grid, 2, "Print Color", &color);
    font.setStyleSheet("text-align: left; padding: 2px 4px");
    color.setMaximumWidth(80);
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);
    auto* box = new QGroupBox("Fixed width elements", this);
    auto* boxGrid = new QGridLayout(box);
    fixedWidth = new QCheckBox("F&ixed width", box);
    rightJustify = new QCheckBox("&Right justify", box);
    width = new QLineEdit(box);
    // Kept as a member so that OnFixedWidth() can grey the label together with the width field.
    widthLabel = new QLabel("&Width:", box);
    widthLabel->setBuddy(width);
    boxGrid->addWidget(fixedWidth, 0, 0);
    boxGrid->addWidget(rightJustify, 0, 1);
    boxGrid->addWidget(widthLabel, 1, 0);
    boxGrid->addWidget(width, 1, 1);
    boxGrid->setColumnStretch(2, 1);
    outer->addWidget(box);
    outer->addStretch(1);
    QObject::connect(fixedWidth, &QCheckBox::clicked, this, [this] { OnFixedWidth(); });
}

void CVInline::OnInitialUpdate()
{
    // The test stands before the base class's call here. Past it, a repeated call would connect
    // the font button's handler once more.
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
    font.Attach(nullptr);
    font.SetTitle("Inline Element Print Font");
    color.Attach(nullptr);
    components.Attach(63);
    OnPress(font, this, [this] {
        if (inline_) EditShared(font, inline_->Font);
    });
    // The width fields start greyed; from the first load of an inline element on, OnFixedWidth()
    // sets them from the check box.
    for (QWidget* w : std::initializer_list<QWidget*>{widthLabel, width, rightJustify}) w->setEnabled(false);
}

LRESULT CVInline::ShowHelp(WPARAM, LPARAM)
{
    m_nHelpId = 95;
    CWYRFormView::ShowHelp(0, 0);
    m_nHelpId = -1;
    return 0;
}

void CVInline::OnFixedWidth()
{
    // Greying leaves the values in the fields, and SaveItem() stores the width and the
    // justification even when the fixed width is off.
    const bool on = fixedWidth->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{widthLabel, width, rightJustify}) w->setEnabled(on);
}

LRESULT CVInline::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    // m_pItem is read only after the base class's call. A null result greys the whole view, and
    // later saves and font presses then do nothing.
    inline_ = ItemOfKind<CInline>(m_pItem);
    setEnabled(inline_ != nullptr);
    if (!inline_) return 1;
    std::string text;
    inline_->Components.GetText(text);
    components.setText(Local(text));
    fixedWidth->setChecked(inline_->FixedWidth.Value());
    rightJustify->setChecked(inline_->RightJustified.Value());
    inline_->Width.GetText(text);
    width->setText(Local(text));
    ShowShared<CFontControl, CFontNFSS>(font, inline_->Font);
    // The control is given the address of the parameter, while SaveItem() calls WriteText()
    // without naming a target. So a save relies on the load that came before it.
    color.ReadText(&inline_->PrintColor);
    // setChecked() does not emit clicked, so the width fields have to be brought in line with the
    // box by hand.
    OnFixedWidth();
    return 1;
}

LRESULT CVInline::SaveItem(WPARAM, LPARAM)
{
    if (!inline_) return 1;
    try {
        // The width is stored last, so when it is refused the colour, the components and both
        // flags are already in the element, although 0 is returned.
        color.WriteText();
        StoreList(inline_->Components, Local(components.text()));
        inline_->FixedWidth.SetValue(fixedWidth->isChecked());
        inline_->RightJustified.SetValue(rightJustify->isChecked());
        // Raises the dimension's own message; the element keeps its width.
        inline_->Width.SetText(Local(width->text()));
        setFocus();
        return 1;
    } catch (const LogicError&) {
        return 0;
    }
}

// ---- Math ------------------------------------------------------------------------------

FVMath::FVMath() : CWYRFormView(157)
{
    m_nHelpId = 98;
    m_strSampleFile = "sampmath.tex";
    auto* outer = new QVBoxLayout(this);
    auto* labels = new QGroupBox("Equation labels", this);
    auto* labelGrid = new QGridLayout(labels);
    auto* appearanceRow = new QHBoxLayout;
    appearanceRow->addWidget(&appearance);
    appearanceRow->addStretch(1);
    crossReferences = new QPushButton("Cross references...", labels);
    appearanceRow->addWidget(crossReferences);
    auto* appearanceLabel = new QLabel("Equation counter appearance:", labels);
    labelGrid->addWidget(appearanceLabel, 0, 0);
    labelGrid->addLayout(appearanceRow, 0, 1);
    AddRow(*labelGrid, 1, "Equation label &components:", &components);
    AddRow(*labelGrid, 2, "Equation label font", &labelFont);
    labelFont.setStyleSheet("text-align: left; padding: 2px 4px");
    labelRight = new QCheckBox("&Position label right of equation", labels);
    labelGrid->addWidget(labelRight, 3, 0, 1, 2);
    labelGrid->setColumnStretch(1, 1);
    outer->addWidget(labels);

    auto* lower = new QHBoxLayout;
    auto* position = new QGroupBox("Equation positioning", this);
    auto* positionGrid = new QGridLayout(position);
    // A member, unlike the labels made through AddRow(), because OnFlushLeft() greys it with its
    // field.
    indentLabel = new QLabel("&Flush left indent:", position);
    indentLabel->setBuddy(&indent);
    positionGrid->addWidget(indentLabel, 0, 0);
    positionGrid->addWidget(&indent, 0, 1);
    flushLeft = new QCheckBox("&Flush left ", position);
    positionGrid->addWidget(flushLeft, 0, 2);
    AddRow(*positionGrid, 1, "Space above:", &above);
    AddRow(*positionGrid, 2, "Short space above", &shortAbove);
    AddRow(*positionGrid, 3, "Space below", &below);
    AddRow(*positionGrid, 4, "Short space below", &shortBelow);
    lower->addWidget(position, 1);
    auto* arrays = new QGroupBox("Arrays", this);
    auto* arrayGrid = new QGridLayout(arrays);
    rowStretch = new QLineEdit(arrays);
    AddRow(*arrayGrid, 0, "C&olumn sep:", &colSep);
    AddRow(*arrayGrid, 1, "&Row stretch:", rowStretch);
    AddRow(*arrayGrid, 2, "Rule &width:", &ruleWidth);
    lower->addWidget(arrays, 0, Qt::AlignTop);
    outer->addLayout(lower);
    outer->addStretch(1);
    QObject::connect(flushLeft, &QCheckBox::clicked, this, [this] { OnFlushLeft(); });
    QObject::connect(crossReferences, &QPushButton::clicked, this, [this] { OnCrossReferences(); });
}

void FVMath::OnInitialUpdate()
{
    CWYRFormView::OnInitialUpdate();
    // A non-zero mask is the sign that Attach() below has been called; the label font's handler
    // must be connected only once.
    if (components.Mask() != 0) return;
    labelFont.Attach(nullptr);
    labelFont.SetTitle("Equation Label Font");
    components.Attach(63);
    OnPress(labelFont, this, [this] {
        if (math_) EditShared(labelFont, math_->LabelFont);
    });
}

LRESULT FVMath::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    StyleItemSet* style = GetCurrentStyle();
    // The math settings are one item with a fixed name, whatever m_pItem is. A style without it,
    // or with an item of another kind under that name, greys the view.
    math_ = style ? dynamic_cast<CMath*>(style->FindItem("DefaultMath")) : nullptr;
    setEnabled(math_ != nullptr);
    if (!math_) return 1;
    CMath& m = *math_;
    ShowShared<CFontControl, CFontNFSS>(labelFont, m.LabelFont);
    std::string text;
    m.EqnLabelComps.GetText(text);
    components.setText(Local(text));
    flushLeft->setChecked(m.EquationsFlushLeft.Value());
    labelRight->setChecked(m.LabelsOnRight.Value());
    ShowDimension(indent, m.MathIndent);
    ShowGlue(above, m.BeforeSkip);
    ShowGlue(shortAbove, m.BeforeShortSkip);
    ShowGlue(below, m.AfterSkip);
    ShowGlue(shortBelow, m.AfterShortSkip);
    ShowDimension(colSep, m.ArrayColSep);
    ShowDimension(ruleWidth, m.ArrayRuleWidth);
    m.ArrayStretch.GetText(text);
    rowStretch->setText(Local(text));
    appearance.SetValue(m.EqnCountApp.Value());
    appearance.Fill();
    // setChecked() above emits no clicked, so the indent field would otherwise keep the state left
    // by the former load.
    OnFlushLeft();
    return 1;
}

LRESULT FVMath::SaveItem(WPARAM, LPARAM)
{
    if (!math_) return 1;
    CMath& m = *math_;
    // Both flags are set ahead of the try block, so they are in the item even when a text or
    // dimension below is refused.
    m.EquationsFlushLeft.SetValue(flushLeft->isChecked());
    m.LabelsOnRight.SetValue(labelRight->isChecked());
    // No appearance chosen leaves the stored one.
    if (const auto key = appearance.GetSelectedKey()) m.EqnCountApp.SetValue(*key);
    try {
        // The label components live in two parameters kept equal.
        const std::string text = Local(components.text());
        StoreList(m.Label, text);
        m.ArrayStretch.SetText(Local(rowStretch->text()));
        StoreList(m.EqnLabelComps, text);
        StoreDimension(indent, m.MathIndent);
        StoreGlue(above, m.BeforeSkip);
        StoreGlue(shortAbove, m.BeforeShortSkip);
        StoreGlue(below, m.AfterSkip);
        StoreGlue(shortBelow, m.AfterShortSkip);
        StoreDimension(colSep, m.ArrayColSep);
        StoreDimension(ruleWidth, m.ArrayRuleWidth);
        return 1;
    } catch (const LogicError&) {
        return 0;
    }
}

void FVMath::OnFlushLeft()
{
    // Greying leaves the indent in its field, and SaveItem() stores it whether or not equations
    // are flush left, so unticking and ticking the box loses nothing.
    const bool on = flushLeft->isChecked();
    indentLabel->setEnabled(on);
    indent.setEnabled(on);
}

void FVMath::OnCrossReferences()
{
    if (!math_) return;
    // This runs from a button's signal, and Qt does not support exceptions that leave a slot, so
    // LogicError has to end here. The call works on the item's own parameters; SaveItem() has no
    // part in storing them.
    try {
        EditCrossReference("equationCount", math_->EqnXrefComps, math_->EqnXrefFont, this);
    } catch (const LogicError&) {
        // The components' own message has been shown; nothing is stored.
    }
}

// ---- Theorem ---------------------------------------------------------------------------

namespace {

// Heading styles: shown name and keyword.
const std::pair<const char*, const char*> kTheoremStyles[] = {{"Plain", "plain"},
                                                              {"Margin", "margin"},
                                                              {"Break", "break"},
                                                              {"Change", "change"},
                                                              {"Change Break", "changebreak"},
                                                              {"Margin Break", "marginbreak"}};

}  // namespace

CVTheorem::CVTheorem() : CWYRFormView(152)
{
    m_nHelpId = 152;
    m_strSampleFile = "sampthm.tex";
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox("Theorem statements", this);
    auto* frameGrid = new QGridLayout(frame);
    auto* numbering = new QGroupBox("Numbering scheme", frame);
    auto* numberingGrid = new QGridLayout(numbering);
    // Radio buttons with the same parent exclude one another in Qt, so these two need no button
    // group.
    within = new QRadioButton("&Within", numbering);
    inSequence = new QRadioButton("&In sequence with", numbering);
    counters = new StylesmithListBox(numbering);
    counters->setSortingEnabled(true);
    counters->setMaximumHeight(90);
    numberingGrid->addWidget(within, 0, 0);
    numberingGrid->addWidget(inSequence, 1, 0);
    numberingGrid->addWidget(counters, 0, 1, 3, 1);
    frameGrid->addWidget(numbering, 0, 0, 1, 2);
    style = new QComboBox(frame);
    QStringList names;
    for (const auto& [shown, key] : kTheoremStyles) names << shown;
    // Sorting makes the box's index differ from the table's: "Break" is 0 in the box but 2 in the
    // table, where "Plain" comes first. LoadItem() and SaveItem() therefore match by the shown
    // name and not by index.
    names.sort();
    style->addItems(names);
    leadIn = new QLineEdit(frame);
    AddRow(*frameGrid, 1, "&Style:", style);
    AddRow(*frameGrid, 2, "Body font", &bodyFont);
    AddRow(*frameGrid, 3, "Space &above:", &above);
    AddRow(*frameGrid, 4, "Space &below:", &below);
    AddRow(*frameGrid, 5, "LWZ &tag label:", leadIn);
    bodyFont.setStyleSheet("text-align: left; padding: 2px 4px");
    frameGrid->setColumnStretch(1, 1);
    outer->addWidget(frame);
    outer->addStretch(1);
    QObject::connect(within, &QRadioButton::clicked, this, [this] { OnWithin(); });
    QObject::connect(inSequence, &QRadioButton::clicked, this, [this] { OnInSequence(); });
}

void CVTheorem::OnInitialUpdate()
{
    CWYRFormView::OnInitialUpdate();
    // The title is the sign that the setup has run, as in the index view, and keeps the handler
    // from being connected twice.
    if (bodyFont.Title() == "Theorem Body Font") return;
    bodyFont.Attach(nullptr);
    bodyFont.SetTitle("Theorem Body Font");
    OnPress(bodyFont, this, [this] {
        if (theorem_) EditShared(bodyFont, theorem_->BodyFont);
    });
}

// Choice 0 offers divisions and the document to number within, 1 the other theorems to number in
// sequence with. The second branch reads theorem_, so callers must have checked that it is not
// null.
void CVTheorem::FillCounters(int choice)
{
    // Records which kind of names the list holds. SaveItem() goes by this value rather than by the
    // radio buttons, so the stored flag and the stored name belong together.
    choice_ = choice;
    if (choice == 0) {
        FillItemNameList(*counters, kKindDivision);
        counters->addItem("Document");
    } else {
        FillItemNameList(*counters, kKindTheorem);
        // A theorem is never numbered in sequence with itself.
        const auto own = counters->findItems(Local(theorem_->Name()), Qt::MatchExactly);
        // Deleting a QListWidgetItem also takes it out of its list. When the style has no other
        // theorem the list ends up empty and no row is chosen.
        for (QListWidgetItem* item : own) delete item;
    }
    counters->sortItems();
    if (counters->count() > 0) counters->setCurrentRow(0);
}

LRESULT CVTheorem::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    theorem_ = ItemOfKind<CTheorem>(m_pItem);
    setEnabled(theorem_ != nullptr);
    if (!theorem_) return 1;
    CTheorem& t = *theorem_;
    // Has to come before the buttons are set, because it also sets choice_, which the next two
    // lines read.
    FillCounters(t.UseWithin.Value() ? 0 : 1);
    // setChecked() does not emit clicked, so OnWithin() and OnInSequence() stay out of this and
    // the list is not filled again.
    within->setChecked(choice_ == 0);
    inSequence->setChecked(choice_ == 1);
    // A counter the list would not offer (a theorem named while numbering
    // within, a division since deleted) is listed all the same, so that an
    // unchanged save keeps it rather than storing no name.
    const QString counter = Local(t.CounterRef.Value());
    auto found = counters->findItems(counter, Qt::MatchExactly);
    if (found.isEmpty() && !counter.isEmpty()) {
        counters->addItem(counter);
        // addItem() returns nothing, so a second search fetches the new entry.
        found = counters->findItems(counter, Qt::MatchExactly);
    }
    // Replaces the first row that FillCounters() chose by default. Nothing is found here only when
    // the stored reference is empty, and then no entry is current.
    counters->setCurrentItem(found.isEmpty() ? nullptr : found.front());
    const char* shown = nullptr;
    for (const auto& [name, key] : kTheoremStyles)
        if (t.Style.Value() == key) shown = name;
    // A keyword that is not in the table is shown as Plain, and the next save then stores "plain"
    // in its place.
    if (!shown) {
        ReportWarning("Error in theorem style.  Assuming Plain");
        shown = "Plain";
    }
    style->setCurrentText(shown);
    ShowGlue(above, t.SkipBefore);
    ShowGlue(below, t.SkipAfter);
    leadIn->setText(Local(t.LeadIn.Value()));
    ShowShared<CFontControl, CFontNFSS>(bodyFont, t.BodyFont);
    return 1;
}

LRESULT CVTheorem::SaveItem(WPARAM, LPARAM)
{
    if (!theorem_) return 1;
    CTheorem& t = *theorem_;
    try {
        t.UseWithin.SetValue(choice_ == 0);
        QListWidgetItem* counter = counters->currentItem();
        // No entry chosen is stored as NONAME, with the warning.
        t.CounterRef.SetValue(counter ? Local(counter->text()) : std::string());
        // Turns the shown name back into its keyword, for example "Margin Break" into
        // "marginbreak". If no name matched, the stored style would stay as it is.
        for (const auto& [name, key] : kTheoremStyles)
            if (style->currentText() == name) t.Style.SetValue(key);
        StoreGlue(above, t.SkipBefore);
        StoreGlue(below, t.SkipAfter);
        t.LeadIn.SetValue(Local(leadIn->text()));
        setFocus();
        return 1;
    } catch (const LogicError&) {
        return 0;
    }
}

void CVTheorem::OnWithin()
{
    // A click on the button already chosen must not refill the list, because FillCounters() would
    // move the choice to the first row and lose the user's counter.
    if (!within->isChecked() || choice_ == 0 || !theorem_) return;
    FillCounters(0);
}

void CVTheorem::OnInSequence()
{
    // The test of theorem_ is a precondition here, not just a shortcut: FillCounters(1) reads its
    // name to leave it out of the list.
    if (!inSequence->isChecked() || choice_ == 1 || !theorem_) return;
    FillCounters(1);
}

// The theorem stands between two sample paragraphs, so that the space above and below it can be
// seen. For "lemma" the middle part is \begin{lemma}, \samplethm and \end{lemma}.
std::string CVTheorem::SampleText(const std::string& theoremName)
{
    return "\\documentclass{stylesmithbase}\n"
           "\\usepackage{stylesmithtemp}\n"
           "\\input wyrlatex\n"
           "\\begin{document}\n"
           "\n"
           "\\sampleparA\n"
           "\\begin{" +
           theoremName +
           "}\n"
           "\\samplethm\n"
           "\\end{" +
           theoremName +
           "}\n"
           "\\sampleparB\n"
           "\\end{document}\n";
}

LRESULT CVTheorem::Preview(WPARAM wParam, LPARAM lParam)
{
    // Saving first brings the style up to date with the controls; a refused value ends the preview
    // before the sample file is written.
    if (SaveItem(0, 0) == 0) return 0;
    // SaveItem() also returns 1 when there is no theorem, so theorem_ can be null here. No sample
    // is written then, but the base class's preview still runs.
    if (theorem_) WriteFileAtomically(JoinPath(GetProgramFolder(), m_strSampleFile), SampleText(theorem_->Name()));
    return CWYRFormView::Preview(wParam, lParam);
}
