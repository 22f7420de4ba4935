/*
 * Runs a six-page property sheet that edits a CPageSetup through a working copy registered in the
 * current style. Each page loads its fields from that copy when it is first shown and writes them
 * back in SaveItem; a page that was never shown reports success and changes nothing. On OK,
 * SaveAll saves the pages in turn, stops at the first refusal, and assigns the copy to the real
 * item only after the last page has succeeded. The two dimension pages also write to the copy
 * while the user types and then redisplay its values, with busy_ keeping those updates from
 * re-entering. Rejected input travels as LogicError, which a page either handles itself or leaves
 * to OnOK.
 */
#include "LayoutSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <iterator>
#include <utility>

#include "AsciiText.h"
#include "StyleBase.h"
#include "StyleItem.h"
#include "StyleItems.h"
#include "StyleParams.h"

namespace {

// The constructor, SaveAll and the destructor all find the working copy by this name, so an item
// of the same name in the style is removed when a sheet opens.
constexpr const char* kWorkCopyName = "TEMP1234";
// The help topics of the pages, in tab order.
constexpr int kHelpTopics[] = {229, 139, 91, 252, 131, 148};

std::string Text(const CDimensionParam& p)
{
    std::string t;
    p.GetText(t);
    return t;
}

// The warnings switch for one recalculation: on again whatever happens.
struct WarningsFor {
    explicit WarningsFor(bool on) { SetWarningsEnabled(on); }
    // This sets true rather than the earlier state, so a nested scope would switch warnings on for
    // the rest of the outer one as well.
    ~WarningsFor() { SetWarningsEnabled(true); }
};

// The code indexes edits_ and labels_, while the name becomes the widget's object name, with
// "auto" put in front for the radio button beside it.
struct FieldInfo {
    int code;
    const char* label;
    const char* name;
};
// In the page's rows: vertical, then horizontal.
constexpr FieldInfo kFields[6] = {
    {kTopMargin, "T&op margin:", "TopMargin"},          {kTypeHeight, "Type area height :", "TypeHeight"},
    {kBottomMargin, "&Bottom margin:", "BottomMargin"}, {kLeftMargin, "Left (inside) margin:", "OddLeftMargin"},
    {kTypeWidth, "&Type area width:", "TypeWidth"},     {kRightMargin, "Right (outside) margin:", "OddRightMargin"},
};
// The field each automatic index calculates.
constexpr int kVerticalCodes[3] = {kTopMargin, kTypeHeight, kBottomMargin};
// The order must match the horizontal rows of kFields, because ChooseAuto gets a row number and
// uses it as this index: row 1 is kFields[3 + 1], the type width, and kHorizontalCodes[1] is
// kTypeWidth too.
constexpr int kHorizontalCodes[3] = {kLeftMargin, kTypeWidth, kRightMargin};

}  // namespace

// Builds the widgets without touching item_ or global_, which are set later; the values come in
// with the first showEvent.
CMarginPage::CMarginPage(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* totals = new QGridLayout;
    totals->addWidget(new QLabel("Total page height:"), 0, 0);
    // The sizes here and below are placeholders that ShowValues replaces with the trim size from
    // global_.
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
            // Three rows per group: group 1, row 2 gives kFields[5], the right margin.
            const FieldInfo& field = kFields[group * 3 + row];
            // The edit is a member of the page, not a heap object. Adding it to a layout gives it
            // a Qt parent, but it is destroyed with the page's members and leaves that parent
            // first, so it must not be deleted separately.
            DimEdit& edit = edits_[field.code];
            edit.setObjectName(field.name);
            auto* label = new QLabel(field.label);
            label->setBuddy(&edit);
            labels_[field.code] = label;
            // Radio buttons with the same parent exclude each other, so the group box gives each
            // direction its own single choice.
            auto* choice = new QRadioButton;
            choice->setObjectName(std::string("auto").append(field.name).c_str());
            (group == 0 ? vertical_ : horizontal_)[row] = choice;
            grid->addWidget(label, row + 1, 0);
            grid->addWidget(&edit, row + 1, 1);
            grid->addWidget(choice, row + 1, 2);
            const int code = field.code;
            edit.SetValueChanged([this, code] { Recalculate(code, false); });
            // Qt emits textEdited for typing but not for setText, so values written by the page do
            // not come back through this connection. SetValueChanged covers changes the edit
            // reports by itself, and busy_ guards that path.
            QObject::connect(&edit, &QLineEdit::textEdited, this, [this, code] { Recalculate(code, false); });
            QObject::connect(choice, &QRadioButton::clicked, this, [this, group, row] { ChooseAuto(group == 0, row); });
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
        // Nothing is stored in the item yet; FacingPages gets the choice at the next Recalculate.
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

// Brings the item in line with the current trim size before its values are displayed. evenChoice_
// has to be set before ShowValues, which passes it on to the radio buttons, and ShowValues has to
// run before UpdateAutoFields, because it fetches the two automatic indexes from the item.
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
        // Checking the new button is what clears the old one: Qt refuses to uncheck the checked
        // button of an exclusive group directly.
        vertical_[i]->setChecked(i == verticalIndex_);
        horizontal_[i]->setChecked(i == horizontalIndex_);
    }
    even_[0]->setChecked(evenChoice_ == 0);
    even_[1]->setChecked(evenChoice_ == 1);
}

// The reverse of ShowChoices. A group with no checked button leaves its index as it was.
void CMarginPage::TakeChoices()
{
    for (int i = 0; i < 3; ++i) {
        if (vertical_[i]->isChecked()) verticalIndex_ = i;
        if (horizontal_[i]->isChecked()) horizontalIndex_ = i;
    }
    evenChoice_ = even_[1]->isChecked() ? 1 : 0;
}

// Copies the item into the window, including the automatic indexes, so an index that has not been
// stored in the item is lost here. Pass the code of the field being typed in to keep its text, or
// kNoField to refresh all six.
void CMarginPage::ShowValues(int skip)
{
    if (busy_) return;
    // Writing to the edits can trigger their change callbacks; while this is set, Recalculate
    // returns at once instead of storing half-refreshed fields.
    busy_ = true;
    verticalIndex_ = item_->AutoVert.Int();
    horizontalIndex_ = item_->AutoHoriz.Int();
    trimHeight_->setText(QString::fromLatin1(Text(global_->TrimHeight).c_str()));
    trimWidth_->setText(QString::fromLatin1(Text(global_->TrimWidth).c_str()));
    ShowChoices();
    const std::pair<int, const CDimensionParam*> order[6] = {
        {kTopMargin, &item_->TopMargin},   {kBottomMargin, &item_->BottomMargin}, {kLeftMargin, &item_->OddLeftMargin},
        {kTypeHeight, &item_->TypeHeight}, {kTypeWidth, &item_->TypeWidth},       {kRightMargin, &item_->OddRightMargin},
    };
    for (const auto& [code, parameter] : order) {
        if (code == skip) continue;
        edits_[code].SetValueText(Text(*parameter));
        edits_[code].ShowValue();
    }
    busy_ = false;
}

// Moves the whole page into the item, applies the trim size, and shows the outcome. While typing,
// reportErrors is false: warnings are off, and a LogicError merely ends the storing loop. If the
// bottom margin is rejected, the new top margin is kept, the four later parameters stay unchanged,
// and the display is refreshed from the item except for the field being edited. When saving, the
// same error returns false and leaves the typed texts in place.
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
            {kTopMargin, &item_->TopMargin}, {kBottomMargin, &item_->BottomMargin}, {kLeftMargin, &item_->OddLeftMargin},
            {kTypeWidth, &item_->TypeWidth}, {kTypeHeight, &item_->TypeHeight},     {kRightMargin, &item_->OddRightMargin},
        };
        try {
            for (const auto& [code, parameter] : order) {
                // TakeWindowText comes before GetValueText, the mirror image of SetValueText
                // followed by ShowValue in ShowValues.
                edits_[code].TakeWindowText();
                parameter->SetText(edits_[code].GetValueText());
            }
        } catch (const LogicError&) {
            if (reportErrors) {
                // busy_ is a plain flag that no destructor resets. Without this line a refused
                // save would make the page ignore all further edits.
                busy_ = false;
                return false;
            }
        }
    }
    busy_ = false;
    // Runs after the dimensions are in the item and before ShowValues, so the fields display what
    // the item holds once the trim size has been applied. The warnings scope has ended by now.
    item_->SetTrimSize(Text(global_->TrimHeight), Text(global_->TrimWidth));
    ShowValues(changed);
    return true;
}

// Disables the field calculated in each direction, with its label. Index 2 in the vertical group,
// for example, greys out the bottom margin. An index outside 0 to 2 keeps the previous code.
void CMarginPage::UpdateAutoFields()
{
    if (verticalIndex_ >= 0 && verticalIndex_ <= 2) verticalCode_ = kVerticalCodes[verticalIndex_];
    if (horizontalIndex_ >= 0 && horizontalIndex_ <= 2) horizontalCode_ = kHorizontalCodes[horizontalIndex_];
    // Relies on the six field codes being exactly 0 to 5, since they are used directly as indexes.
    for (int code = 0; code < 6; ++code) {
        const bool automatic = code == verticalCode_ || code == horizontalCode_;
        edits_[code].setEnabled(!automatic);
        labels_[code]->setEnabled(!automatic);
    }
}

// TakeChoices runs first to pick up the state of the other group, then the clicked row overrides
// its own. The displayed dimensions do not change here; they follow at the next edit or at the
// save.
void CMarginPage::ChooseAuto(bool verticalGroup, int index)
{
    TakeChoices();
    if (verticalGroup) {
        verticalIndex_ = index;
        // The item needs the index at once, because ShowValues reads it back from there.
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
    // With kNoField every edit is rewritten from the item after a successful save.
    return Recalculate(kNoField, true);
}

// ---- Columns -------------------------------------------------------------------------

CColumnPage::CColumnPage(QWidget* parent) : QWidget(parent)
{
    // The page has no live recalculation: its fields stay in the window until SaveItem.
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
    // The checkboxes merely switch the related fields on and off; the item learns of them in
    // SaveItem.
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
    // The first pair spells out its type and the braced ones after it take the same type, so a new
    // field needs just another braced pair here and in SaveItem.
    for (const auto& [edit, parameter] : {std::pair<DimEdit*, const CDimensionParam*>{&marginParSep, &item_->MarginParSep},
                                          {&marginParWidth, &item_->MarginParWidth},
                                          {&columnSep, &item_->ColumnSep}}) {
        edit->SetValueText(Text(*parameter));
        edit->ShowValue();
    }
    reverse->setChecked(item_->ReverseMarginPar.Value());
    // Needed explicitly, because setChecked does not emit clicked and so the connections made in
    // the constructor have not run.
    ApplyEnabling();
}

void CColumnPage::ApplyEnabling()
{
    const bool two = twoColumn->isChecked();
    columnSep.setEnabled(two);
    columnSepLabel_->setEnabled(two);
    const bool margin = marginColumn->isChecked();
    // The casts give the list one element type, QWidget*, without which the loop could not deduce
    // it.
    for (QWidget* w : {static_cast<QWidget*>(widthLabel_), static_cast<QWidget*>(&marginParWidth), static_cast<QWidget*>(sepLabel_),
                       static_cast<QWidget*>(&marginParSep), static_cast<QWidget*>(reverse)})
        w->setEnabled(margin);
}

// Writes the dimensions whether or not their checkbox is on, so a disabled field keeps its value
// for when it is enabled again. A LogicError from SetText is not caught here; it passes through
// SaveAll to OnOK, which returns false.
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

// ---- Head/foot content ----------------------------------------------------------------

namespace {

// The parameter name does double duty: PlaceParameter looks up the item's list by it, and it is
// the object name of the button.
struct PlaceInfo {
    const char* box;
    const char* button;
    const char* parameter;
};
// In the order of the page's boxes: even head, odd head, even foot, odd foot.
constexpr PlaceInfo kPlaces[12] = {
    {"Even Page Head", "Left", "EvenHeaderLeft"},   {"Even Page Head", "Middle", "EvenHeaderMiddle"},
    {"Even Page Head", "Right", "EvenHeaderRight"}, {"Odd Page Head", "Left", "OddHeaderLeft"},
    {"Odd Page Head", "Middle", "OddHeaderMiddle"}, {"Odd Page Head", "Right", "OddHeaderRight"},
    {"Even Page Foot", "Left", "EvenFooterLeft"},   {"Even Page Foot", "Middle", "EvenFooterMiddle"},
    {"Even Page Foot", "Right", "EvenFooterRight"}, {"Odd Page Foot", "Left", "OddFooterLeft"},
    {"Odd Page Foot", "Middle", "OddFooterMiddle"}, {"Odd Page Foot", "Right", "OddFooterRight"},
};
constexpr const char* kBuiltInLabels[6] = {"Title", "Author", "Page No.", "Empty", "Pri. Div.", "Sec. Div."};
// Matched to kBuiltInLabels by index: button 2, "Page No.", enters PageNum, and button 4, "Pri.
// Div.", enters LastPrimaryMark. Both tables must be changed together.
constexpr const char* kBuiltInTexts[6] = {"Title", "Author", "PageNum", "", "LastPrimaryMark", "FirstSecondaryMark"};

// "Even Page Left Head" from the box "Even Page Head" and the button "Left".
std::string PlaceNameOf(int place)
{
    const std::string box = kPlaces[place].box;
    const std::size_t last = box.rfind(' ');
    // The tail keeps its leading blank. For place 10 the last blank of "Odd Page Foot" is at 8, so
    // "Odd Page", " ", "Middle" and " Foot" join to "Odd Page Middle Foot".
    return box.substr(0, last) + " " + kPlaces[place].button + box.substr(last);
}

std::string Trimmed(const std::string& text) { return asciitext::Trimmed(text, " \r\n"); }

std::string ListText(const CCompListParam& p)
{
    std::string t;
    p.GetText(t);
    return t;
}

// Parses a components text into a list unless it already reads so: an
// unchanged text leaves the style unmarked.
void StoreComponents(CCompListParam& p, const std::string& text)
{
    // Both sides are trimmed, so a difference in surrounding blanks or line ends does not count as
    // a change.
    if (Trimmed(ListText(p)) == Trimmed(text)) return;
    p.SetText(text);
}

}  // namespace

CHeaders::CHeaders(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* places = new QGridLayout;
    for (int box = 0; box < 4; ++box) {
        auto* group = new QGroupBox(kPlaces[box * 3].box);
        auto* row = new QHBoxLayout(group);
        for (int i = 0; i < 3; ++i) {
            // The place number runs through kPlaces: box 2, button 1 is place 7, EvenFooterMiddle.
            const int place = box * 3 + i;
            auto* button = new QPushButton(kPlaces[place].button);
            button->setObjectName(kPlaces[place].parameter);
            placeButtons[place] = button;
            row->addWidget(button);
            QObject::connect(button, &QPushButton::clicked, this, [this, place] { OnPlace(place); });
        }
        // Puts heads above feet and even pages left of odd ones: box 3, the odd foot, lands in row
        // 1, column 1.
        places->addWidget(group, box / 2, box % 2);
    }
    column->addLayout(places);
    details = new QGroupBox("Details");
    auto* detailColumn = new QVBoxLayout(details);
    auto* componentsLabel = new QLabel("&Components:");
    componentsLabel->setBuddy(&components);
    components.setObjectName("components");
    detailColumn->addWidget(componentsLabel);
    detailColumn->addWidget(&components);
    auto* builtIn = new QGroupBox("Built-in Choices");
    auto* builtInRow = new QHBoxLayout(builtIn);
    for (int i = 0; i < 6; ++i) {
        builtInButtons[i] = new QPushButton(kBuiltInLabels[i]);
        builtInRow->addWidget(builtInButtons[i]);
        QObject::connect(builtInButtons[i], &QPushButton::clicked, this, [this, i] { OnBuiltIn(i); });
    }
    detailColumn->addWidget(builtIn);
    auto* lower = new QHBoxLayout;
    auto* fontBox = new QGroupBox("Element Font");
    auto* fontRow = new QHBoxLayout(fontBox);
    fontText = new QLabel;
    fontText->setObjectName("fontText");
    font.setObjectName("font");
    fontRow->addWidget(&font);
    fontRow->addWidget(fontText, 1);
    lower->addWidget(fontBox, 1);
    auto* colourBox = new QGroupBox("Print Color");
    auto* colourRow = new QHBoxLayout(colourBox);
    swatch = new QWidget;
    swatch->setObjectName("swatch");
    swatch->setMinimumSize(32, 20);
    colour.setObjectName("colour");
    colourRow->addWidget(swatch);
    colourRow->addWidget(&colour);
    lower->addWidget(colourBox);
    detailColumn->addLayout(lower);
    column->addWidget(details);
    column->addStretch(1);
}

void CHeaders::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!initialized_) OnInitDialog();
}

// Finds the list by name in the working copy. The result is null without an item, or when the
// named parameter is not a component list.
CCompListParam* CHeaders::PlaceParameter(int place)
{
    return item_ ? dynamic_cast<CCompListParam*>(item_->FindParameter(kPlaces[place].parameter)) : nullptr;
}

// The font and colour controls are attached before SelectElement hands them their parameters, and
// place_ is set before it too, because the fallback there reads the list of the current place.
void CHeaders::OnInitDialog()
{
    if (initialized_) return;
    initialized_ = true;
    font.Attach(fontText);
    font.SetTitle("Head/Foot Font");
    colour.Attach(swatch);
    components.Attach(63);
    place_ = 0;
    elementName_ = Trimmed(ListText(item_->EvenHeaderLeft));
    placeName_ = PlaceNameOf(0);
    SelectElement(elementName_);
    details->setTitle(QString::fromStdString("Details for " + placeName_));
}

// Decides what the details area edits. The name is the whole trimmed text of a place. If the
// current style has a CInline of that name, its components, font and colour are shown; otherwise,
// as with a text of several components or an unknown name, the place's own list is shown and font
// and colour are disabled. For a place reading "Title", the outcome depends on whether the style
// defines an inline element Title.
void CHeaders::SelectElement(const std::string& name)
{
    elementName_ = name;
    StyleItemSet* style = GetCurrentStyle();
    // This points at the style's own element, not at a copy, so StoreElement changes it directly
    // and before OK.
    element_ = style && !name.empty() ? dynamic_cast<CInline*>(style->FindItem(name)) : nullptr;
    if (element_) {
        components.setText(QString::fromLatin1(Trimmed(ListText(element_->Components)).c_str()));
        font.SetParam(&element_->Font);
        colour.ReadText(&element_->PrintColor);
    } else if (CCompListParam* own = PlaceParameter(place_)) {
        // No element to edit: the place's own components.
        components.setText(QString::fromLatin1(Trimmed(ListText(*own)).c_str()));
        // font still holds the parameter of the element selected before, if there was one. It is
        // disabled below, and StoreElement does not call Store while element_ is null.
        fontText->clear();
        colour.ReadText(nullptr);
    }
    font.setEnabled(element_ != nullptr);
    fontText->setEnabled(element_ != nullptr);
    colour.setEnabled(element_ != nullptr);
}

// Writes back to the target SelectElement chose, so it must run before place_ or element_ changes.
// With an element selected, the edited components go to that element and the place's list goes on
// naming it.
void CHeaders::StoreElement()
{
    const std::string text = components.text().toLatin1().toStdString();
    if (element_) {
        StoreComponents(element_->Components, text);
        font.Store();
        colour.WriteText();
    } else if (CCompListParam* own = PlaceParameter(place_)) {
        StoreComponents(*own, text);
    }
}

// Stores the old place, then switches to the new one. If storing throws, place_, the title and the
// selection stay as they were and the user can correct the text.
void CHeaders::OnPlace(int place)
{
    try {
        StoreElement();
    } catch (const LogicError&) {
        // The components' own message has been shown; stay on this place.
        return;
    }
    // Has to change before SelectElement, which falls back on the list of place_ when no element
    // matches.
    place_ = place;
    placeName_ = PlaceNameOf(place);
    details->setTitle(QString::fromStdString("Details for " + placeName_));
    SelectElement(Trimmed(ListText(*PlaceParameter(place))));
}

// Fills in the text and no more; it is stored when the user changes place or the sheet is saved.
void CHeaders::OnBuiltIn(int choice) { components.setText(kBuiltInTexts[choice]); }

bool CHeaders::SaveItem()
{
    if (!initialized_) return true;
    // Storing the current place is enough, since OnPlace has stored each place left earlier. A
    // failure comes out as a LogicError and not as a false result.
    StoreElement();
    return true;
}

// ---- Head/foot dimensions -------------------------------------------------------------

namespace {

struct HeadFootField {
    const char* label;
    const char* name;
};
// The position is the shared index of this page: it selects the edit, label and radio button, the
// parameter in HeadFootParam and the value of AutoHead. Index 2 is the text height in each of
// them.
constexpr HeadFootField kHeadFootFields[5] = {
    {"Head &height:", "HeadHeight"}, {"&Vertical space after head:", "HeadSep"}, {"&Text height:", "TextHeight"},
    {"&Foot height:", "FootSkip"},   {"Vertical space after foot:", "FootSep"},
};

}  // namespace

CHeadFootDimPg::CHeadFootDimPg(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Type area height"), 0, 0);
    typeHeight = new QLabel;
    typeHeight->setObjectName("typeHeight");
    grid->addWidget(typeHeight, 0, 1);
    grid->addWidget(new QLabel("Auto"), 0, 2);
    for (int i = 0; i < 5; ++i) {
        labels[i] = new QLabel(kHeadFootFields[i].label);
        labels[i]->setBuddy(&edits[i]);
        edits[i].setObjectName(kHeadFootFields[i].name);
        // These buttons all have the page itself as parent, so the five form one exclusive group.
        autoChoice[i] = new QRadioButton;
        autoChoice[i]->setObjectName(std::string("auto").append(kHeadFootFields[i].name).c_str());
        grid->addWidget(labels[i], i + 1, 0);
        grid->addWidget(&edits[i], i + 1, 1);
        grid->addWidget(autoChoice[i], i + 1, 2);
        edits[i].SetValueChanged([this, i] { OnValueChanged(i); });
        QObject::connect(&edits[i], &QLineEdit::textEdited, this, [this, i] { OnValueChanged(i); });
        QObject::connect(autoChoice[i], &QRadioButton::clicked, this, [this, i] { ChooseAuto(i); });
    }
    column->addLayout(grid);
    auto* note = new QLabel("Note 6. These must add up to the height of the type area.  Select one of the dimensions to be "
                            "automatically calculated.");
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);
}

void CHeadFootDimPg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!initialized_) OnInitDialog();
}

// initialized_ is set last here, so change callbacks raised while the fields are being filled are
// ignored. autoIndex_ comes first because ShowValues checks the radio buttons by it.
void CHeadFootDimPg::OnInitDialog()
{
    if (initialized_) return;
    autoIndex_ = item_->AutoHead.Int();
    ShowValues();
    UpdateAutoFields();
    initialized_ = true;
}

// The index must be 0 to 4; it is not checked.
static CDimensionParam* HeadFootParam(CPageSetup& page, int index)
{
    CDimensionParam* params[5] = {&page.HeadHeight, &page.HeadSep, &page.TextHeight, &page.FootSkip, &page.FootSep};
    return params[index];
}

void CHeadFootDimPg::ShowValues(int skip)
{
    // The flag is restored rather than cleared: during typing OnValueChanged has already set it
    // and still needs it after this call returns.
    const bool wasBusy = busy_;
    busy_ = true;
    for (int i = 0; i < 5; ++i) {
        // The field being typed in keeps its text: reformatting it would
        // move the caret under the user's fingers.
        if (i == skip) continue;
        edits[i].SetValueText(Text(*HeadFootParam(*item_, i)));
        edits[i].ShowValue();
    }
    typeHeight->setText(QString::fromLatin1(Text(item_->TypeHeight).c_str()));
    for (int i = 0; i < 5; ++i) autoChoice[i]->setChecked(i == autoIndex_);
    busy_ = wasBusy;
}

void CHeadFootDimPg::UpdateAutoFields()
{
    for (int i = 0; i < 5; ++i) {
        edits[i].setEnabled(i != autoIndex_);
        labels[i]->setEnabled(i != autoIndex_);
    }
}

// Changes the page's own index and the enabling. AutoHead is not set until the next Recalculate,
// and the dimensions shown stay as they are until then.
void CHeadFootDimPg::ChooseAuto(int index)
{
    autoIndex_ = index;
    UpdateAutoFields();
}

// Stores the five fields, applies the trim size and refreshes the page, leaving the field numbered
// by typing alone. The automatic choice goes into the item before the dimensions.
bool CHeadFootDimPg::Recalculate(bool reportErrors, int typing)
{
    {
        const WarningsFor warnings(reportErrors);
        item_->AutoHead.SetInt(autoIndex_);
        try {
            // Goes through foot separation, foot height, head height, head separation and lastly
            // text height. If one is rejected, those stored before it stay in the working copy.
            for (int i : {4, 3, 0, 1, 2}) {
                edits[i].TakeWindowText();
                HeadFootParam(*item_, i)->SetText(edits[i].GetValueText());
            }
        } catch (const LogicError&) {
            // Gives true while typing and false when saving. Either way the refresh below is
            // skipped, so the typed texts stay, unlike on the margin page, which refreshes after
            // an error during typing.
            return !reportErrors;
        }
    }
    // Without global parameters the fields are still stored and shown again, just without a new
    // trim size.
    if (global_) item_->SetTrimSize(Text(global_->TrimHeight), Text(global_->TrimWidth));
    ShowValues(typing);
    return true;
}

// Live update during typing. It waits until all five edits are valid, including the automatic one,
// so a half-typed number changes nothing. busy_ stops the refresh from starting another round.
void CHeadFootDimPg::OnValueChanged(int typing)
{
    if (!initialized_ || busy_) return;
    for (const DimEdit& edit : edits) {
        if (!edit.IsValid()) return;
    }
    busy_ = true;
    Recalculate(false, typing);
    busy_ = false;
}

bool CHeadFootDimPg::SaveItem()
{
    if (!initialized_) return true;
    return Recalculate(true);
}

// ---- Footnotes -----------------------------------------------------------------------

CFNotePage::CFNotePage(QWidget* parent) : QWidget(parent), paragraph("Footnote paragraph format", 0, 0, nullptr)
{
    auto* form = new QFormLayout(this);
    paragraph.setObjectName("FootnotePar");
    form->addRow("Paragraph format:", &paragraph);
    font.setObjectName("FootnoteBodyFont");
    form->addRow("Footnote font:", &font);
    const std::pair<DimEdit*, const char*> fields[2] = {{&separation, "FootnoteSeparation"}, {&markSkip, "FootnoteHSkip"}};
    separation.setObjectName(fields[0].second);
    form->addRow("&Vertical space between footnotes:", &separation);
    markSkip.setObjectName(fields[1].second);
    form->addRow("Horizontal space between footnote mark and text", &markSkip);
    auto* rule = new QGroupBox("Footnote rule");
    auto* ruleForm = new QFormLayout(rule);
    ruleLength.setObjectName("FootnoteRuleLength");
    ruleForm->addRow("Length:", &ruleLength);
    ruleWidth.setObjectName("FootnoteRuleWidth");
    ruleForm->addRow("&Thickness:", &ruleWidth);
    form->addRow(rule);
    symbol = new QComboBox;
    // Must be editable, since setEditText in OnInitDialog has no effect otherwise. The list gets
    // no entries, so the symbol is simply typed.
    symbol->setEditable(true);
    symbol->setObjectName("FootnoteSymbol");
    form->addRow("Footnote S&ymbol:", symbol);
}

void CFNotePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!initialized_) OnInitDialog();
}

void CFNotePage::OnInitDialog()
{
    if (initialized_) return;
    initialized_ = true;
    // No label beside the button describes the font or the paragraph on this page, hence the null;
    // the margin notes page passes labels.
    font.Attach(nullptr);
    paragraph.Attach(nullptr);
    font.SetParam(&item_->FootnoteBodyFont);
    font.SetTitle("Footnote font");
    paragraph.SetParam(&item_->FootnotePar);
    symbol->setEditText(QString::fromLatin1(item_->FootnoteSymbol.Value().c_str()));
    for (const auto& [edit, parameter] : {std::pair<DimEdit*, const CDimensionParam*>{&ruleLength, &item_->FootnoteRuleLength},
                                          {&ruleWidth, &item_->FootnoteRuleWidth},
                                          {&markSkip, &item_->FootnoteHSkip},
                                          {&separation, &item_->FootnoteSeparation}}) {
        edit->SetValueText(Text(*parameter));
        edit->ShowValue();
    }
}

// Turns a LogicError into false here instead of leaving it to OnOK. Values stored before the error
// stay in the working copy, where the next attempt overwrites them.
bool CFNotePage::SaveItem()
{
    if (!initialized_) return true;
    try {
        font.Store();
        paragraph.Store();
        // The text goes through Latin-1 in both directions, so characters outside it cannot be
        // kept.
        item_->FootnoteSymbol.SetValue(symbol->currentText().toLatin1().toStdString());
        for (const auto& [edit, parameter] : {std::pair<DimEdit*, CDimensionParam*>{&ruleLength, &item_->FootnoteRuleLength},
                                              {&ruleWidth, &item_->FootnoteRuleWidth},
                                              {&markSkip, &item_->FootnoteHSkip},
                                              {&separation, &item_->FootnoteSeparation}}) {
            edit->TakeWindowText();
            parameter->SetText(edit->GetValueText());
        }
    } catch (const LogicError&) {
        return false;
    }
    return true;
}

// ---- Margin notes --------------------------------------------------------------------

CMarNotePage::CMarNotePage(QWidget* parent) : QWidget(parent), paragraph("Margin Note Paragraph Format", 0, 0, nullptr)
{
    auto* column = new QVBoxLayout(this);
    auto* parBox = new QGroupBox("Margin note paragraph format");
    auto* parRow = new QHBoxLayout(parBox);
    paragraph.setObjectName("MarginParPar");
    paragraphText = new QLabel;
    paragraphText->setWordWrap(true);
    paragraphText->setObjectName("paragraphText");
    parRow->addWidget(&paragraph);
    parRow->addWidget(paragraphText, 1);
    column->addWidget(parBox);
    auto* fontBox = new QGroupBox("Margin note font");
    auto* fontRow = new QHBoxLayout(fontBox);
    font.setObjectName("MarginParFont");
    fontText = new QLabel;
    fontText->setObjectName("fontText");
    fontRow->addWidget(&font);
    fontRow->addWidget(fontText, 1);
    column->addWidget(fontBox);
    auto* form = new QFormLayout;
    push.setObjectName("MarginParPush");
    form->addRow("Minimum &vertical space between notes", &push);
    column->addLayout(form);
    column->addStretch(1);
}

void CMarNotePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!initialized_) OnInitDialog();
}

// Attaching the labels comes before SetParam, as on the other pages with font or paragraph
// controls.
void CMarNotePage::OnInitDialog()
{
    if (initialized_) return;
    initialized_ = true;
    font.Attach(fontText);
    paragraph.Attach(paragraphText);
    font.SetParam(&item_->MarginParFont);
    font.SetTitle("Margin note font");
    paragraph.SetParam(&item_->MarginParPar);
    push.SetValueText(Text(item_->MarginParPush));
    push.ShowValue();
}

// Returns true or throws: a LogicError from one of the stores goes up to OnOK.
bool CMarNotePage::SaveItem()
{
    if (!initialized_) return true;
    font.Store();
    paragraph.Store();
    push.TakeWindowText();
    item_->MarginParPush.SetText(push.GetValueText());
    return true;
}

// ---- The sheet -----------------------------------------------------------------------

CLayoutSheet::CLayoutSheet(const std::string& caption, CPageSetup* item, CStyleItem* global, QWidget* parent, int firstPage, int)
    : CPropertySheet(caption, parent), item_(item)
{
    // The work copy shares the item's paragraphs: a clone would give it
    // anonymous copies of them, which OK would hand on to the item even when
    // nobody touched them.
    work_ = new CPageSetup(kWorkCopyName);
    work_->Assign(*item);
    if (StyleItemSet* style = GetCurrentStyle()) {
        // A leftover copy of an earlier sheet gives way to this one.
        if (CStyleItem* old = style->FindItem(kWorkCopyName)) style->RemoveItem(old);
        style->DefineItem(work_);
    }
    margins.SetItem(work_);
    // The cast gives null if global is of another type. The margin page dereferences the pointer
    // as soon as it is shown, so it needs a real CGlobalParams, whereas the head/foot dimensions
    // page tests for null.
    margins.SetGlobalParameters(dynamic_cast<CGlobalParams*>(global));
    columns.SetItem(work_);
    headers.SetItem(work_);
    headFoot.SetItem(work_);
    headFoot.SetGlobalParameters(dynamic_cast<CGlobalParams*>(global));
    footnotes.SetItem(work_);
    marginNotes.SetItem(work_);
    // The order of these calls fixes the page indexes used by firstPage and by kHelpTopics; a page
    // inserted here needs its topic at the same position.
    AddPage(&margins, "Margins");
    AddPage(&columns, "Columns");
    AddPage(&headers, "Head/Foot Content");
    AddPage(&headFoot, "Head/Foot Dimensions");
    AddPage(&footnotes, "Footnotes");
    AddPage(&marginNotes, "Margin Notes");
    // Comes after the SetItem calls because showing a page makes it read its item.
    SetActivePage(firstPage);
}

CLayoutSheet::~CLayoutSheet()
{
    if (StyleItemSet* style = GetCurrentStyle()) {
        // Covers closing without a save. After a successful SaveAll the copy has already been
        // removed and the lookup finds nothing.
        if (CStyleItem* copy = style->FindItem(kWorkCopyName)) style->RemoveItem(copy);
    }
}

// The pages write to the working copy, so a refusal halfway leaves item_ untouched and the user
// can correct the input and press OK again.
bool CLayoutSheet::SaveAll()
{
    if (!headers.SaveItem()) return false;
    if (!footnotes.SaveItem()) return false;
    if (!margins.SaveItem()) return false;
    if (!columns.SaveItem()) return false;
    // Saved after the margins, so its SetTrimSize call works with the type area those have just
    // stored.
    if (!headFoot.SaveItem()) return false;
    if (!marginNotes.SaveItem()) return false;
    // Opening the footnotes or margin notes page makes their paragraph and
    // font private; those the user left unchanged stay shared.
    ShareUnchangedReferences(*work_, *item_);
    // Must follow ShareUnchangedReferences; assigned earlier, the item would receive the private
    // paragraphs and fonts even where nothing was changed.
    item_->Assign(*work_);
    if (StyleItemSet* style = GetCurrentStyle()) {
        if (CStyleItem* copy = style->FindItem(kWorkCopyName)) style->RemoveItem(copy);
    }
    return true;
}

// The last stop for errors the pages let through: a LogicError becomes false, the same answer as a
// page's own refusal.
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
    // Takes the topic by page index, so page 2, the head/foot content, opens topic 91. An index
    // outside the table, such as -1 for no active page, shows no help.
    if (page >= 0 && page < static_cast<int>(std::size(kHelpTopics))) ShowSheetHelp(kHelpTopics[page]);
}
