#include "LayoutSheet.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <iterator>
#include <utility>

#include "StyleBase.h"
#include "StyleItem.h"
#include "StyleItems.h"

namespace {

constexpr const char* kWorkCopyName = "TEMP1234";
// The help topics of the pages, in tab order.
constexpr int kHelpTopics[] = {229, 139};

std::string Text(const CDimensionParam& p)
{
    std::string t;
    p.GetText(t);
    return t;
}

// The warnings switch for one recalculation: on again whatever happens.
struct WarningsFor {
    explicit WarningsFor(bool on) { SetWarningsEnabled(on); }
    ~WarningsFor() { SetWarningsEnabled(true); }
};

struct FieldInfo {
    int code;
    const char* label;
    const char* name;
};
// In the page's rows: vertical, then horizontal.
constexpr FieldInfo kFields[6] = {
    {kTopMargin, "T&op margin:", "TopMargin"},
    {kTypeHeight, "Type area height :", "TypeHeight"},
    {kBottomMargin, "&Bottom margin:", "BottomMargin"},
    {kLeftMargin, "Left (inside) margin:", "OddLeftMargin"},
    {kTypeWidth, "&Type area width:", "TypeWidth"},
    {kRightMargin, "Right (outside) margin:", "OddRightMargin"},
};
// The field each automatic index calculates.
constexpr int kVerticalCodes[3] = {kTopMargin, kTypeHeight, kBottomMargin};
constexpr int kHorizontalCodes[3] = {kLeftMargin, kTypeWidth, kRightMargin};

}  // namespace

CMarginPage::CMarginPage(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* totals = new QGridLayout;
    totals->addWidget(new QLabel("Total page height:"), 0, 0);
    trimHeight_ = new QLabel("69pc");
    trimHeight_->setObjectName("trimHeight");
    totals->addWidget(trimHeight_, 0, 1);
    totals->addWidget(new QLabel("Total page width:"), 1, 0);
    trimWidth_ = new QLabel("48pc");
    trimWidth_->setObjectName("trimWidth");
    totals->addWidget(trimWidth_, 1, 1);
    column->addLayout(totals);

    for (int group = 0; group < 2; ++group) {
        auto* box = new QGroupBox(group == 0 ? "Vertical dimensions" : "Horizontal dimensions (odd pages)");
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel("Auto calculate"), 0, 2);
        for (int row = 0; row < 3; ++row) {
            const FieldInfo& field = kFields[group * 3 + row];
            DimEdit& edit = edits_[field.code];
            edit.setObjectName(field.name);
            auto* label = new QLabel(field.label);
            label->setBuddy(&edit);
            labels_[field.code] = label;
            auto* choice = new QRadioButton;
            choice->setObjectName(std::string("auto").append(field.name).c_str());
            (group == 0 ? vertical_ : horizontal_)[row] = choice;
            grid->addWidget(label, row + 1, 0);
            grid->addWidget(&edit, row + 1, 1);
            grid->addWidget(choice, row + 1, 2);
            const int code = field.code;
            edit.SetValueChanged([this, code] { Recalculate(code, false); });
            QObject::connect(&edit, &QLineEdit::textEdited, this, [this, code] { Recalculate(code, false); });
            QObject::connect(choice, &QRadioButton::clicked, this,
                             [this, group, row] { ChooseAuto(group == 0, row); });
        }
        column->addWidget(box);
    }
    auto* evenBox = new QGroupBox("Horizontal Dimensions (even pages)");
    auto* evenColumn = new QVBoxLayout(evenBox);
    even_[0] = new QRadioButton("Same as odd page");
    even_[1] = new QRadioButton("Mirror image of odd page");
    for (int i = 0; i < 2; ++i) {
        even_[i]->setObjectName(i == 0 ? "sameEven" : "mirrorEven");
        evenColumn->addWidget(even_[i]);
        QObject::connect(even_[i], &QRadioButton::clicked, this, [this, i] { evenChoice_ = i; });
    }
    column->addWidget(evenBox);
    auto* note = new QLabel("Note 1: Select one dimension from each group above to be automatically calculated.");
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);
}

void CMarginPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!initialized_) OnInitDialog();
}

void CMarginPage::OnInitDialog()
{
    if (initialized_) return;
    initialized_ = true;
    evenChoice_ = item_->FacingPages.Value() ? 1 : 0;
    item_->SetTrimSize(Text(global_->TrimHeight), Text(global_->TrimWidth));
    ShowValues(kNoField);
    UpdateAutoFields();
    ShowChoices();
    edits_[kTopMargin].setFocus();
    UpdateAutoFields();
}

void CMarginPage::ShowChoices()
{
    for (int i = 0; i < 3; ++i) {
        vertical_[i]->setChecked(i == verticalIndex_);
        horizontal_[i]->setChecked(i == horizontalIndex_);
    }
    even_[0]->setChecked(evenChoice_ == 0);
    even_[1]->setChecked(evenChoice_ == 1);
}

void CMarginPage::TakeChoices()
{
    for (int i = 0; i < 3; ++i) {
        if (vertical_[i]->isChecked()) verticalIndex_ = i;
        if (horizontal_[i]->isChecked()) horizontalIndex_ = i;
    }
    evenChoice_ = even_[1]->isChecked() ? 1 : 0;
}

void CMarginPage::ShowValues(int skip)
{
    if (busy_) return;
    busy_ = true;
    verticalIndex_ = item_->AutoVert.Int();
    horizontalIndex_ = item_->AutoHoriz.Int();
    trimHeight_->setText(QString::fromLatin1(Text(global_->TrimHeight).c_str()));
    trimWidth_->setText(QString::fromLatin1(Text(global_->TrimWidth).c_str()));
    ShowChoices();
    const std::pair<int, const CDimensionParam*> order[6] = {
        {kTopMargin, &item_->TopMargin},  {kBottomMargin, &item_->BottomMargin}, {kLeftMargin, &item_->OddLeftMargin},
        {kTypeHeight, &item_->TypeHeight}, {kTypeWidth, &item_->TypeWidth},       {kRightMargin, &item_->OddRightMargin},
    };
    for (const auto& [code, parameter] : order) {
        if (code == skip) continue;
        edits_[code].SetValueText(Text(*parameter));
        edits_[code].ShowValue();
    }
    busy_ = false;
}

bool CMarginPage::Recalculate(int changed, bool reportErrors)
{
    if (busy_ || !initialized_) return true;
    busy_ = true;
    {
        const WarningsFor warnings(reportErrors);
        TakeChoices();
        item_->AutoHoriz.SetInt(horizontalIndex_);
        item_->AutoVert.SetInt(verticalIndex_);
        item_->FacingPages.SetValue(evenChoice_ != 0);
        const std::pair<int, CDimensionParam*> order[6] = {
            {kTopMargin, &item_->TopMargin},       {kBottomMargin, &item_->BottomMargin},
            {kLeftMargin, &item_->OddLeftMargin},  {kTypeWidth, &item_->TypeWidth},
            {kTypeHeight, &item_->TypeHeight},     {kRightMargin, &item_->OddRightMargin},
        };
        try {
            for (const auto& [code, parameter] : order) {
                edits_[code].TakeWindowText();
                parameter->SetText(edits_[code].GetValueText());
            }
        } catch (const LogicError&) {
            if (reportErrors) {
                busy_ = false;
                return false;
            }
        }
    }
    busy_ = false;
    item_->SetTrimSize(Text(global_->TrimHeight), Text(global_->TrimWidth));
    ShowValues(changed);
    return true;
}

void CMarginPage::UpdateAutoFields()
{
    if (verticalIndex_ >= 0 && verticalIndex_ <= 2) verticalCode_ = kVerticalCodes[verticalIndex_];
    if (horizontalIndex_ >= 0 && horizontalIndex_ <= 2) horizontalCode_ = kHorizontalCodes[horizontalIndex_];
    for (int code = 0; code < 6; ++code) {
        const bool automatic = code == verticalCode_ || code == horizontalCode_;
        edits_[code].setEnabled(!automatic);
        labels_[code]->setEnabled(!automatic);
    }
}

void CMarginPage::ChooseAuto(bool verticalGroup, int index)
{
    TakeChoices();
    if (verticalGroup) {
        verticalIndex_ = index;
        item_->AutoVert.SetInt(index);
    } else {
        horizontalIndex_ = index;
        item_->AutoHoriz.SetInt(index);
    }
    UpdateAutoFields();
    ShowChoices();
}

bool CMarginPage::SaveItem()
{
    if (!initialized_) return true;
    return Recalculate(kNoField, true);
}

// ---- Columns -------------------------------------------------------------------------

CColumnPage::CColumnPage(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* two = new QGroupBox("Two column text");
    auto* twoForm = new QFormLayout(two);
    twoColumn = new QCheckBox("&Enable two column text");
    twoColumn->setObjectName("TwoColumn");
    twoForm->addRow(twoColumn);
    columnSep.setObjectName("ColumnSep");
    columnSepLabel_ = new QLabel("&Alley width:");
    columnSepLabel_->setBuddy(&columnSep);
    twoForm->addRow(columnSepLabel_, &columnSep);
    column->addWidget(two);
    auto* margin = new QGroupBox("Margin column");
    auto* marginForm = new QFormLayout(margin);
    marginColumn = new QCheckBox("Enable &margin column");
    marginColumn->setObjectName("MarginColumn");
    marginForm->addRow(marginColumn);
    marginParWidth.setObjectName("MarginParWidth");
    widthLabel_ = new QLabel("&Column width:");
    widthLabel_->setBuddy(&marginParWidth);
    marginForm->addRow(widthLabel_, &marginParWidth);
    marginParSep.setObjectName("MarginParSep");
    sepLabel_ = new QLabel("Al&ley width:");
    sepLabel_->setBuddy(&marginParSep);
    marginForm->addRow(sepLabel_, &marginParSep);
    reverse = new QCheckBox("&Reverse margin column");
    reverse->setObjectName("ReverseMarginPar");
    marginForm->addRow(reverse);
    column->addWidget(margin);
    column->addStretch(1);
    QObject::connect(twoColumn, &QCheckBox::clicked, this, [this] { ApplyEnabling(); });
    QObject::connect(marginColumn, &QCheckBox::clicked, this, [this] { ApplyEnabling(); });
}

void CColumnPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!initialized_) OnInitDialog();
}

void CColumnPage::OnInitDialog()
{
    if (initialized_) return;
    initialized_ = true;
    twoColumn->setChecked(item_->TwoColumn.Value());
    marginColumn->setChecked(item_->MarginColumn.Value());
    for (const auto& [edit, parameter] : {std::pair<DimEdit*, const CDimensionParam*>{&marginParSep, &item_->MarginParSep},
                                          {&marginParWidth, &item_->MarginParWidth},
                                          {&columnSep, &item_->ColumnSep}}) {
        edit->SetValueText(Text(*parameter));
        edit->ShowValue();
    }
    reverse->setChecked(item_->ReverseMarginPar.Value());
    ApplyEnabling();
}

void CColumnPage::ApplyEnabling()
{
    const bool two = twoColumn->isChecked();
    columnSep.setEnabled(two);
    columnSepLabel_->setEnabled(two);
    const bool margin = marginColumn->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(widthLabel_), static_cast<QWidget*>(&marginParWidth),
                       static_cast<QWidget*>(sepLabel_), static_cast<QWidget*>(&marginParSep),
                       static_cast<QWidget*>(reverse)})
        w->setEnabled(margin);
}

bool CColumnPage::SaveItem()
{
    if (!initialized_) return true;
    item_->TwoColumn.SetValue(twoColumn->isChecked());
    item_->MarginColumn.SetValue(marginColumn->isChecked());
    item_->ReverseMarginPar.SetValue(reverse->isChecked());
    for (const auto& [edit, parameter] : {std::pair<DimEdit*, CDimensionParam*>{&marginParSep, &item_->MarginParSep},
                                          {&marginParWidth, &item_->MarginParWidth},
                                          {&columnSep, &item_->ColumnSep}}) {
        edit->TakeWindowText();
        parameter->SetText(edit->GetValueText());
    }
    return true;
}

// ---- The sheet -----------------------------------------------------------------------

CLayoutSheet::CLayoutSheet(const std::string& caption, CPageSetup* item, CStyleItem* global, QWidget* parent,
                           int firstPage, int)
    : CPropertySheet(caption, parent), item_(item)
{
    work_ = static_cast<CPageSetup*>(item->Clone(kWorkCopyName));
    if (StyleItemSet* style = GetCurrentStyle()) {
        // A leftover copy of an earlier sheet gives way to this one.
        if (CStyleItem* old = style->FindItem(kWorkCopyName)) style->RemoveItem(old);
        style->DefineItem(work_);
    }
    margins.SetItem(work_);
    margins.SetGlobalParameters(dynamic_cast<CGlobalParams*>(global));
    columns.SetItem(work_);
    AddPage(&margins, "Margins");
    AddPage(&columns, "Columns");
    SetActivePage(firstPage);
}

CLayoutSheet::~CLayoutSheet()
{
    if (StyleItemSet* style = GetCurrentStyle()) {
        if (CStyleItem* copy = style->FindItem(kWorkCopyName)) style->RemoveItem(copy);
    }
}

bool CLayoutSheet::SaveAll()
{
    if (!margins.SaveItem()) return false;
    if (!columns.SaveItem()) return false;
    item_->Assign(*work_);
    if (StyleItemSet* style = GetCurrentStyle()) {
        if (CStyleItem* copy = style->FindItem(kWorkCopyName)) style->RemoveItem(copy);
    }
    return true;
}

bool CLayoutSheet::OnOK()
{
    try {
        return SaveAll();
    } catch (const LogicError&) {
        return false;
    }
}

void CLayoutSheet::OnHelp()
{
    const int page = GetActiveIndex();
    if (page >= 0 && page < static_cast<int>(std::size(kHelpTopics))) ShowSheetHelp(kHelpTopics[page]);
}
