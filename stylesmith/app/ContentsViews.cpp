/*
 * Shows and stores the contents settings of a style: those of the lists of figures and tables, and
 * those of each division in the table of contents. Both views hold a ContentsLevelForm, which lays
 * out the controls and moves values between them and a CContentsLevel. The view picks that level
 * and handles the label components itself, since these belong to the float or division. A load
 * must have set form.level before a save stores anything; with a null level SaveItem returns 1 and
 * does nothing. SaveItem returns 0 when a value raises LogicError, and a preview or a change of
 * division stops on that.
 */
#include "FormViews.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include <algorithm>

#include "FormViewTools.h"
#include "StyleItems.h"
#include "StyleSettings.h"

using namespace formview;

namespace {

// This entry stands for no division: it has a contents level, "specialtocentry@toc", but no label
// components to edit.
const char* const kSpecialEntry = "specialtocentry";

// Gives null alike for no current style, no item of that name and an item of another kind, so
// callers need only one test.
template <class Item> Item* FindNamed(const std::string& name)
{
    StyleItemSet* style = GetCurrentStyle();
    return style ? dynamic_cast<Item*>(style->FindItem(name)) : nullptr;
}

// The contents level of a name, made with the given level number when the
// style has none yet.
CContentsLevel* ContentsLevelOf(const std::string& name, int levelNumber)
{
    StyleItemSet* style = GetCurrentStyle();
    if (!style) return nullptr;
    // The suffix tells the level from its float or division in the same style: the level of
    // "figure" is the item "figure@toc".
    const std::string levelName = name + "@toc";
    if (auto* level = dynamic_cast<CContentsLevel*>(style->FindItem(levelName))) return level;
    if (style->FindItem(levelName)) return nullptr;  // the name is taken by another kind
    // The number counts only here, at creation; a level found above keeps its own. Since LoadItem
    // comes through here, just opening a view can add an item to the style and mark it modified.
    auto* level = new CContentsLevel(levelNumber, levelName);
    level->SetDefaults();
    style->DefineItem(level);
    MarkStyleModified();
    return level;
}

// The box also goes into others, so that Controls() reaches it and the frames are greyed with the
// rest of the form.
QGroupBox* Group(QWidget* owner, const char* title, std::vector<QWidget*>& others)
{
    auto* box = new QGroupBox(title, owner);
    others.push_back(box);
    return box;
}

// Only the label goes into others, because Controls() lists the edit controls by name. The buddy
// makes the & letter of the text move the focus to the control.
QLabel* Caption(QGridLayout& grid, int row, const char* text, QWidget* control, std::vector<QWidget*>& others)
{
    auto* label = new QLabel(text);
    label->setBuddy(control);
    grid.addWidget(label, row, 0);
    grid.addWidget(control, row, 1);
    others.push_back(label);
    return label;
}

}  // namespace

// ---- One contents level ----------------------------------------------------------------

void ContentsLevelForm::Build(QWidget* owner, QGridLayout& grid, bool fontLabels)
{
    auto* label = Group(owner, "Division &label", others);
    auto* labelGrid = new QGridLayout(label);
    Caption(*labelGrid, 0, "Left &indent", &leftToNumber, others);
    Caption(*labelGrid, 1, "&Components", &components, others);
    auto* title = Group(owner, "Division &title", others);
    auto* titleGrid = new QGridLayout(title);
    Caption(*titleGrid, 0, "&Left indent", &leftToText, others);
    Caption(*titleGrid, 1, "&Turn line indent", &turnIndent, others);
    Caption(*titleGrid, 2, "&Right indent", &rightToText, others);
    upperCase = new QCheckBox("Make &uppercase", title);
    titleGrid->addWidget(upperCase, 3, 0, 1, 2);
    auto* page = Group(owner, "Page number", others);
    auto* pageGrid = new QGridLayout(page);
    Caption(*pageGrid, 0, "Rig&ht indent", &rightToNumber, others);
    auto* dots = Group(owner, "Leader dots", others);
    auto* dotsGrid = new QGridLayout(dots);
    leaderDots = new QCheckBox("Use leader &dots", dots);
    dotsGrid->addWidget(leaderDots, 0, 0, 1, 2);
    // These two labels are members, and do not go through Caption(), because OnLeaderDots() has to
    // grey them together with their fields.
    dotSeparationLabel = new QLabel("Dot se&paration");
    dotSeparationLabel->setBuddy(&dotSeparation);
    dotsGrid->addWidget(dotSeparationLabel, 1, 0);
    dotsGrid->addWidget(&dotSeparation, 1, 1);
    minLengthLabel = new QLabel("Min l&ength");
    minLengthLabel->setBuddy(&minDotLength);
    dotsGrid->addWidget(minLengthLabel, 2, 0);
    dotsGrid->addWidget(&minDotLength, 2, 1);
    auto* fonts = Group(owner, "Fonts", others);
    auto* fontGrid = new QGridLayout(fonts);
    const std::pair<const char*, CFontControl*> fontRows[] = {{"Label:", &labelFont}, {"Title:", &titleFont}, {"Page number:", &pageFont}};
    // Runs parallel to fontRows: each entry is the address of the member that takes that row's
    // label, so row 1 sets titleFontShown. Without fontLabels the members are not set here, and
    // Show() takes a null one to mean that the button itself shows the font.
    QLabel** shown[] = {&labelFontShown, &titleFontShown, &pageFontShown};
    int row = 0;
    for (const auto& [caption, control] : fontRows) {
        auto* text = new QLabel(caption);
        others.push_back(text);
        fontGrid->addWidget(text, row, 0);
        if (fontLabels) {
            *shown[row] = new QLabel(fonts);
            fontGrid->addWidget(*shown[row], row, 1);
            fontGrid->addWidget(control, row, 2);
            others.push_back(*shown[row]);
        } else {
            control->setStyleSheet("text-align: left; padding: 2px 4px");
            fontGrid->addWidget(control, row, 1);
        }
        ++row;
    }
    fontGrid->setColumnStretch(1, 1);
    grid.addWidget(label, 0, 1);
    grid.addWidget(page, 1, 0);
    grid.addWidget(title, 1, 1);
    grid.addWidget(dots, 2, 0);
    grid.addWidget(fonts, 2, 1);
    auto* bottom = new QGridLayout;
    Caption(*bottom, 0, "&Vertical Space between Entries:", &interItemSkip, others);
    auto* penaltyLabel = new QLabel("Penalty for &Break Between Entry:");
    penaltyLabel->setBuddy(&penalty);
    others.push_back(penaltyLabel);
    bottom->addWidget(penaltyLabel, 0, 2);
    bottom->addWidget(&penalty, 0, 3);
    grid.addLayout(bottom, 3, 0, 1, 2);
    // setChecked() does not emit clicked, so Show() has to call OnLeaderDots() itself.
    QObject::connect(leaderDots, &QCheckBox::clicked, owner, [this] { OnLeaderDots(); });
}

// The components text comes from the caller because it is kept in the float or division. The level
// is remembered by pointer, not copied: the font buttons and the views' saves work on it later.
void ContentsLevelForm::Show(CContentsLevel& shownLevel, const std::string& componentsText)
{
    level = &shownLevel;
    ShowShared<CFontControl, CFontNFSS>(labelFont, level->LabelFont);
    ShowShared<CFontControl, CFontNFSS>(titleFont, level->TOCTitleFont);
    ShowShared<CFontControl, CFontNFSS>(pageFont, level->PgNoFont);
    // With labels of their own, the buttons only open the dialog.
    for (auto [control, shown] :
         {std::pair{&labelFont, labelFontShown}, std::pair{&titleFont, titleFontShown}, std::pair{&pageFont, pageFontShown}}) {
        if (!shown) continue;
        // ShowShared() has just put the font's text on the button, so this must come after it: the
        // text moves to the label and the button gets a fixed caption.
        shown->setText(control->text());
        control->setText("Select...");
    }
    ShowGlue(interItemSkip, level->InterItemSkip);
    ShowNumber(penalty, level->InterItemPenalty);
    components.setText(Local(componentsText));
    ShowDimension(leftToNumber, level->LeftMarginToNumber);
    ShowDimension(leftToText, level->LeftMarginToText);
    ShowGlue(rightToNumber, level->RightMarginToNumber);
    ShowDimension(rightToText, level->RightMarginToText);
    ShowDimension(turnIndent, level->ContinuationIndent);
    leaderDots->setChecked(level->UseLeaderDots.Value());
    upperCase->setChecked(level->UpperCase.Value());
    ShowDimension(dotSeparation, level->DotSeparation);
    ShowDimension(minDotLength, level->MinDotLength);
    OnLeaderDots();
}

// Reverses Show() except for the fonts, which are written when their button is pressed, and the
// components, which the calling view stores. When a value raises LogicError, those before it are
// already in the level.
void ContentsLevelForm::Store(CContentsLevel& stored)
{
    StoreGlue(interItemSkip, stored.InterItemSkip);
    StoreNumber(penalty, stored.InterItemPenalty);
    StoreDimension(leftToNumber, stored.LeftMarginToNumber);
    StoreDimension(leftToText, stored.LeftMarginToText);
    StoreGlue(rightToNumber, stored.RightMarginToNumber);
    StoreDimension(rightToText, stored.RightMarginToText);
    StoreDimension(turnIndent, stored.ContinuationIndent);
    stored.UseLeaderDots.SetValue(leaderDots->isChecked());
    StoreDimension(dotSeparation, stored.DotSeparation);
    StoreDimension(minDotLength, stored.MinDotLength);
    stored.UpperCase.SetValue(upperCase->isChecked());
}

void ContentsLevelForm::OnLeaderDots()
{
    // isEnabled() counts too: once OnHasEntry() has switched the form off, a ticked box must not
    // switch the dot fields back on. So this has to run after the other controls have been set.
    const bool on = leaderDots->isChecked() && leaderDots->isEnabled();
    for (QWidget* w : std::initializer_list<QWidget*>{dotSeparationLabel, minLengthLabel, &dotSeparation, &minDotLength}) w->setEnabled(on);
}

std::vector<QWidget*> ContentsLevelForm::Controls() const
{
    std::vector<QWidget*> all = others;
    // The const_casts are needed because the method is const while callers change the widgets they
    // get. The two dot labels are named here because Build() does not put them into others.
    for (QWidget* w : std::initializer_list<QWidget*>{
             const_cast<DimEdit*>(&leftToNumber), const_cast<DimEdit*>(&leftToText), const_cast<DimEdit*>(&rightToText),
             const_cast<DimEdit*>(&turnIndent), const_cast<DimEdit*>(&dotSeparation), const_cast<DimEdit*>(&minDotLength),
             const_cast<GlueEdit*>(&rightToNumber), const_cast<GlueEdit*>(&interItemSkip), const_cast<IntEdit*>(&penalty),
             const_cast<CCompEdit*>(&components), upperCase, leaderDots, dotSeparationLabel, minLengthLabel,
             const_cast<CFontControl*>(&labelFont), const_cast<CFontControl*>(&titleFont), const_cast<CFontControl*>(&pageFont)})
        all.push_back(w);
    return all;
}

namespace {

// The three font buttons edit a private copy only when pressed.
void ConnectFonts(ContentsLevelForm& form, QWidget* owner)
{
    // Each button is paired with a pointer to member, not with the parameter of one level:
    // form.level changes from load to load, so the parameter is looked up at the press.
    for (auto [control, param] : {std::pair<CFontControl*, CFontParam CContentsLevel::*>{&form.labelFont, &CContentsLevel::LabelFont},
                                  {&form.titleFont, &CContentsLevel::TOCTitleFont},
                                  {&form.pageFont, &CContentsLevel::PgNoFont}}) {
        control->Attach(nullptr);
        // Plain copies, because a lambda cannot capture structured bindings before C++20.
        CFontControl* button = control;
        CFontParam CContentsLevel::*member = param;
        OnPress(*button, owner, [&form, button, member] {
            if (!form.level) return;
            // After the edit the button carries the font's text. Where the form has separate
            // labels, that text goes to the label and the old caption comes back; otherwise it
            // stays on the button.
            const QString face = button->text();
            EditShared(*button, form.level->*member);
            if (QLabel* shown = button == &form.labelFont   ? form.labelFontShown
                                : button == &form.titleFont ? form.titleFontShown
                                                            : form.pageFontShown) {
                shown->setText(button->text());
                button->setText(face);
            }
        });
    }
}

}  // namespace

// ---- Lists of figures and tables -------------------------------------------------------

FVLOFLOT::FVLOFLOT() : CWYRFormView(262)
{
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    form.Build(this, *grid, false);
    outer->addLayout(grid);
    outer->addStretch(1);
}

void FVLOFLOT::OnInitialUpdate()
{
    CWYRFormView::OnInitialUpdate();
    // A non-zero mask is the sign that this setup has run; without the test a second call would
    // connect the font buttons again.
    if (form.components.Mask() != 0) return;
    ConnectFonts(form, this);
    form.components.Attach(63);
}

LRESULT FVLOFLOT::ShowHelp(WPARAM, LPARAM)
{
    m_nHelpId = 259;
    CWYRFormView::ShowHelp(0, 0);
    m_nHelpId = -1;
    return 0;
}

LRESULT FVLOFLOT::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    // Zero picks the figures and any other value the tables. Revert() passes kind_ back in as 0 or
    // 1 and so reloads the same list.
    kind_ = wParam != 0;
    setWindowTitle(kind_ ? "List of Tables" : "List of Figures");
    const std::string name = kind_ ? "table" : "figure";
    float_ = FindNamed<CFloatEnvironment>(name);
    // The list's entries look as the float's contents level says; a float
    // without one gets one, as a division does in the table of contents.
    form.level = float_ ? ContentsLevelOf(name, 1) : nullptr;
    // Without the float the view stays open but greyed, and 1 is returned as on success.
    setEnabled(form.level != nullptr);
    if (!form.level) {
        ReportWarning("The style has no " + name + " float.");
        return 1;
    }
    std::string text;
    float_->TOCLabelComponents.GetText(text);
    form.Show(*form.level, text);
    return 1;
}

LRESULT FVLOFLOT::Revert(WPARAM, LPARAM) { return LoadItem(kind_, 0); }

LRESULT FVLOFLOT::SaveItem(WPARAM, LPARAM)
{
    // Having nothing to store counts as success; 0 is kept for refused input.
    if (!form.level || !float_) return 1;
    CContentsLevel& level = *form.level;
    StoreDimension(form.turnIndent, level.ContinuationIndent);
    try {
        // The list shows every entry of its float.
        level.MakeTOCEntry.SetValue(1);
        StoreGlue(form.interItemSkip, level.InterItemSkip);
        StoreNumber(form.penalty, level.InterItemPenalty);
        StoreList(float_->TOCLabelComponents, Local(form.components.text()));
        form.Store(level);
        return 1;
    } catch (const LogicError&) {
        form.components.setFocus();
        return 0;
    }
}

// ---- Table of contents -----------------------------------------------------------------

FVContents::FVContents() : CWYRFormView(196)
{
    m_nHelpId = 103;
    m_strSampleFile = "samptoc.tex";
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* left = new QVBoxLayout;
    divisions = new StylesmithListBox(this);
    divisions->setSortingEnabled(true);
    divisions->setMaximumHeight(110);
    auto* caption = new QLabel("&Division:", this);
    caption->setBuddy(divisions);
    left->addWidget(caption);
    left->addWidget(divisions);
    hasEntry = new QCheckBox("Has contents &entry", this);
    left->addWidget(hasEntry);
    grid->addLayout(left, 0, 0);
    form.Build(this, *grid, true);
    outer->addLayout(grid);
    outer->addStretch(1);
    QObject::connect(hasEntry, &QCheckBox::clicked, this, [this] { OnHasEntry(); });
    // Unlike clicked, currentRowChanged also comes from setCurrentRow() in this code, so changing_
    // marks the moves that must not save and load.
    QObject::connect(divisions, &QListWidget::currentRowChanged, this, [this] {
        if (!changing_) OnDivisionChange();
    });
}

void FVContents::OnInitialUpdate()
{
    CWYRFormView::OnInitialUpdate();
    if (form.components.Mask() != 0) return;
    ConnectFonts(form, this);
    form.components.Attach(63);
    // Filling, sorting and selecting can move the current row, which would otherwise run
    // OnDivisionChange() in the middle of the setup.
    changing_ = true;
    FillItemNameList(*divisions, kKindDivision);
    divisions->addItem(kSpecialEntry);
    divisions->sortItems();
    if (divisions->count() > 0) divisions->setCurrentRow(0);
    changing_ = false;
}

bool FVContents::SelectContentsLevel()
{
    // Cleared first, so that an early return leaves form.level null and no later save or font
    // press can reach the level of a former row.
    division_ = nullptr;
    form.level = nullptr;
    const int row = divisions->currentRow();
    if (row < 0) return false;
    lastChosen_ = row;
    const std::string name = Local(divisions->item(row)->text());
    int levelNumber = 1;
    if (name != kSpecialEntry) {
        division_ = FindNamed<CDivision>(name);
        // A division renamed or deleted while the view was open.
        if (!division_) return false;
        try {
            // A contents level made below takes over this number: a division "section" of level 2
            // without one gets "section@toc" with level 2. The special entry uses 1.
            division_->Level.GetInt(levelNumber);
        } catch (const LogicError&) {
            return false;
        }
    }
    form.level = ContentsLevelOf(name, levelNumber);
    return form.level != nullptr;
}

LRESULT FVContents::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    const bool chosen = SelectContentsLevel();
    // A coarse switch that OnHasEntry() refines once the values are shown. With nothing chosen the
    // form stays greyed, still holding the old values.
    for (QWidget* w : form.Controls()) w->setEnabled(chosen);
    hasEntry->setEnabled(chosen);
    if (!chosen) return 1;
    hasEntry->setChecked(form.level->MakeTOCEntry.Value());
    std::string text;
    if (division_) division_->TOCLabelComponents.GetText(text);
    form.Show(*form.level, text);
    OnHasEntry();
    return 1;
}

LRESULT FVContents::SaveItem(WPARAM, LPARAM)
{
    // The last selection may have failed. Returning 0 here would make OnDivisionChange() jump back
    // to that row each time, and the user could not leave it.
    if (!form.level) return 1;
    CContentsLevel& level = *form.level;
    level.MakeTOCEntry.SetValue(hasEntry->isChecked());
    try {
        // Stored before the level's own values, so refused components leave those as they were,
        // apart from the entry flag set above.
        if (division_) StoreList(division_->TOCLabelComponents, Local(form.components.text()));
        form.Store(level);
        return 1;
    } catch (const LogicError&) {
        form.components.setFocus();
        return 0;
    }
}

void FVContents::OnHasEntry()
{
    const bool on = hasEntry->isChecked();
    // The loop treats the controls alike; the components box and the dot fields are narrowed down
    // after it. Done earlier, their finer states would be overwritten here.
    for (QWidget* w : form.Controls()) w->setEnabled(on);
    // The special entries have no division whose label could be edited.
    form.components.setEnabled(on && division_ != nullptr);
    form.OnLeaderDots();
    hasEntry->setEnabled(true);
}

void FVContents::OnDivisionChange()
{
    // The values in the controls belong to the level chosen before.
    if (SaveItem(0, 0) == 0) {
        // The selection goes back to the row whose values are still in the controls, and the flag
        // keeps this move from starting another save.
        changing_ = true;
        divisions->setCurrentRow(lastChosen_);
        changing_ = false;
        return;
    }
    LoadItem(0, 0);
}

std::string FVContents::SampleText() const
{
    std::string text = "\\documentclass{stylesmithbase}\n"
                       "\\usepackage{stylesmithtemp}\n"
                       "\\input wyrlatex\n"
                       "\\begin{document}\n"
                       "\n"
                       "\\TableOfContents\n"
                       "\\newpage\n";
    // One pass over the list for each level, so the sample is ordered by level first and by list
    // order within a level. With "part" at 1 and "chapter" at 2, the part titles come first
    // although "chapter" stands higher in the list. Divisions with a level outside 1 to 5 are left
    // out.
    for (int level = 1; level <= 5; ++level) {
        for (int row = 0; row < divisions->count(); ++row) {
            const std::string name = Local(divisions->item(row)->text());
            if (name == kSpecialEntry) continue;
            auto* division = FindNamed<CDivision>(name);
            int number = 0;
            try {
                if (division) division->Level.GetInt(number);
            } catch (const LogicError&) {
                continue;
            }
            if (!division || number != level) continue;
            text += "\\" + name + "{A sample " + name + " title}\n";
            text += "\\" + name + "{A somewhat longer sample " + name + " title so you can observe wrap around effects}\n";
        }
    }
    return text + "\\end{document}\n";
}

LRESULT FVContents::Preview(WPARAM wParam, LPARAM lParam)
{
    // Saving first puts the values in the controls into the style; a refused one ends the preview
    // before the sample file is written.
    if (SaveItem(0, 0) == 0) return 0;
    WriteFileAtomically(JoinPath(GetProgramFolder(), m_strSampleFile), SampleText());
    return CWYRFormView::Preview(wParam, lParam);
}
