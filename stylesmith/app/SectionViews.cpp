/*
 * Builds the forms for lists, the bibliography, divisions, paragraph environments and exceptional
 * pages, and moves values between their Qt controls and the items of the current style. LoadItem
 * keeps a plain pointer to the item and fills the controls; SaveItem writes them back and answers
 * 0 when a value throws LogicError. Except for the bibliography, Preview saves first, writes a
 * small TeX document that uses the item and leaves the typesetting to the base class. A division
 * is spread over three tab pages, which its view loads and saves together. Shared fonts and
 * paragraphs are edited through their buttons, apart from SaveItem.
 */
#include "SectionViews.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "CounterDialogs.h"
#include "FormViewTools.h"
#include "ItemNameDialogs.h"
#include "StyleItems.h"
#include "StyleSettings.h"

using namespace formview;

namespace {

// The id given here is later used as an index into the word tables below, or compared with 0 for a
// two-way choice. Button order and table order therefore have to change together: head type id 2
// is "Display" in kHeadTypes.
QRadioButton* AddRadio(QButtonGroup& group, int id, const char* text, QWidget* parent)
{
    auto* radio = new QRadioButton(text, parent);
    group.addButton(radio, id);
    return radio;
}

// The button of a group to check; -1 (or an unknown id) leaves none checked.
void CheckRadio(QButtonGroup& group, int id)
{
    if (QAbstractButton* button = group.button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted while
    // the buttons are cleared and then put back.
    group.setExclusive(false);
    for (QAbstractButton* button : group.buttons()) button->setChecked(false);
    group.setExclusive(true);
}

// The index of a word in a table of words, or -1.
template <std::size_t N> int WordIndex(const char* const (&words)[N], const std::string& word)
{
    // The match is exact, case included: in kHeadTypes "Margin" gives 1 and "margin" gives -1. N
    // comes from the array itself, so a longer table needs no change here.
    for (std::size_t i = 0; i < N; ++i)
        if (word == words[i]) return static_cast<int>(i);
    return -1;
}

// A flag parameter from its check box; the setter marks the style
// modified only when the value changes.
void StoreFlag(CBoolParam& param, const QCheckBox& box) { param.SetValue(box.isChecked() ? 1 : 0); }

// An appearance combo stores its keyword only when one is chosen: a
// keyword the combo does not list stays as the style has it.
void StoreAppearance(const CounterAppCombo& combo, CWordParam& param)
{
    if (auto key = combo.GetSelectedKey()) param.SetValue(*key);
}

// Callers pass an empty key when there is no counter whose appearance could be shown.
void ShowAppearance(CounterAppCombo& combo, const std::string& key)
{
    combo.SetValue(key);
    combo.Fill();
}

// The counter an item names, or none.
CCounter* FindCounter(const std::string& name)
{
    StyleItemSet* style = GetCurrentStyle();
    // The cast turns an item that has the name but is not a counter into none, so callers have one
    // null case for a missing style, a missing item and a wrong kind. The counter still belongs to
    // the style.
    return style ? dynamic_cast<CCounter*>(style->FindItem(name)) : nullptr;
}

// The cross-reference dialog of a counter; a private font copy it left as
// it was goes again, so the counter keeps sharing its font.
void EditCrossReferences(CCounter& counter, QWidget* parent)
{
    // Taken before the dialog opens, because the dialog may give the counter another reference.
    // Comparing the two afterwards shows whether a private copy was made, and this one is what the
    // counter gets back.
    const ItemCell shared = counter.RefFont.GetRef();
    CXRefdlg dialog(&counter, parent);
    const bool ok = dialog.DoModal() == 1;
    if (shared && *shared && counter.RefFont.GetRef() != shared && counter.RefFont.Item() &&
        SameParameters(*counter.RefFont.Item(), **shared))
        counter.RefFont.SetRef(shared);
    else if (ok) MarkStyleModified();
}

// These are the words the style stores, in the order of the buttons or cells that stand for them.
// On save a missing choice falls back to index 0 for schemes, bullets and positions, so the first
// word of those tables is also the default.
const char* const kSchemes[] = {"enumerated", "bulleted", "custom"};
// The order is also that of BulletPicture: cell 2 of the picker shows the filled square and stores
// "BulletC".
const char* const kBullets[] = {"BulletA", "BulletB", "BulletC", "BulletD", "BulletE"};
const char* const kHeadTypes[] = {"Inline", "Margin", "Display"};
const char* const kPositions[] = {"CurrentPage", "NextPage", "NextOddPage"};
// An exceptional page has no current-page start, so the indexes are one lower than in kPositions:
// "NextOddPage" is 1 here and 2 there.
const char* const kStarts[] = {"NextPage", "NextOddPage"};

// The samples load the style under the name stylesmithtemp, which is the file the preview run
// saves for a sample. Both names have to stay equal, or the sample would show some other style.
const char* const kSampleHead = "\\documentclass{stylesmithbase}\n\\usepackage{stylesmithtemp}\n";

}  // namespace

bool WriteViewSample(CWYRFormView& view, const std::string& name, const std::string& text)
{
    // The preview typesets the stored style, not the controls, so edits have to be saved before
    // TeX runs. A refused value ends the preview here, before the sample file is touched.
    if (!view.SaveItem(0, 0)) return false;
    // A sample that cannot be written leaves the old one; the preview then
    // shows what TeX makes of that.
    if (!WriteFileAtomically(JoinPath(GetProgramFolder(), name), text))
        ReportWarning("The sample document " + name + " could not be written.");
    return true;
}

QPixmap BulletPicture(int index)
{
    // The size equals the cell size that CVCusList sets for its bullet picker, so a change here
    // needs the same change there.
    QPixmap picture(20, 20);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.5));
    switch (index) {
    case 0:  // a filled disc
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(10, 10), 4, 4);
        break;
    case 1:  // an open circle
        painter.drawEllipse(QPointF(10, 10), 4, 4);
        break;
    case 2:  // a filled square
        painter.fillRect(QRectF(6, 6, 8, 8), Qt::black);
        break;
    case 3:  // a dash
        painter.drawLine(QPointF(5, 10), QPointF(15, 10));
        break;
    default:  // an asterisk
        // Three strokes through the centre, turned by 0, 60 and 120 degrees, give six arms. save
        // and restore bring the painter back after each stroke; without them the shifts and turns
        // would add up and the later strokes would leave the middle.
        for (int i = 0; i < 3; ++i) {
            painter.save();
            painter.translate(10, 10);
            painter.rotate(60.0 * i);
            painter.drawLine(QPointF(0, -5), QPointF(0, 5));
            painter.restore();
        }
        break;
    }
    return picture;
}

// ---- List ------------------------------------------------------------------------------

CVCusList::CVCusList() : CWYRFormView(145), paragraph("List Item Paragraph Format", 1, 7, &scheme_)
{
    m_nHelpId = 3;
    // Preview writes SampleText under this name in the program folder, replacing the sample of the
    // list shown before.
    m_strSampleFile = "samplist.tex";
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox("List", this);
    auto* grid = new QGridLayout(box);

    auto* levelColumn = new QVBoxLayout;
    levelColumn->addWidget(new QLabel("List Level:", box));
    levels = new QListWidget(box);
    levels->setMaximumWidth(90);
    levels->setMaximumHeight(80);
    levelColumn->addWidget(levels);
    levelColumn->addStretch(1);
    grid->addLayout(levelColumn, 0, 0);

    auto* schemeBox = new QGroupBox("Level labeling scheme", box);
    auto* schemeColumn = new QVBoxLayout(schemeBox);
    schemeColumn->addWidget(AddRadio(schemes, 0, "&Enumerated", schemeBox));
    schemeColumn->addWidget(AddRadio(schemes, 1, "&Bulleted", schemeBox));
    schemeColumn->addWidget(AddRadio(schemes, 2, "&Custom (description)", schemeBox));
    grid->addWidget(schemeBox, 0, 1);

    auto* paraBox = new QGroupBox("Item Paragraph (Labeled)", box);
    auto* paraRow = new QHBoxLayout(paraBox);
    paragraph.setMinimumHeight(44);
    paragraph.setStyleSheet("text-align: left; padding: 4px");
    paraRow->addWidget(&paragraph);
    grid->addWidget(paraBox, 1, 0, 1, 2);

    auto* fontBox = new QGroupBox("Item Font", box);
    auto* fontRow = new QHBoxLayout(fontBox);
    font.setStyleSheet("text-align: left; padding: 2px 4px");
    fontRow->addWidget(&font);
    grid->addWidget(fontBox, 2, 0, 1, 2);

    auto* appearanceRow = new QHBoxLayout;
    appearanceCaption = new QLabel("Counter Appearance:", box);
    appearanceRow->addWidget(appearanceCaption);
    appearanceRow->addWidget(&appearance);
    // The combo and the bullet picker share this row; ShowSchemeControls shows at most one of
    // them, as the scheme asks.
    appearanceRow->addWidget(&bullets);
    crossReferences = new QPushButton("Cross &References...", box);
    appearanceRow->addWidget(crossReferences);
    appearanceRow->addStretch(1);
    grid->addLayout(appearanceRow, 3, 0, 1, 3);

    auto* spaces = new QGridLayout;
    AddRow(*spaces, 0, "Space &Above:", &spaceAbove);
    AddRow(*spaces, 1, "Space &Below:", &spaceBelow);
    AddRow(*spaces, 2, "Space &Between Items:", &spaceBetween);
    grid->addLayout(spaces, 1, 2, 2, 1, Qt::AlignTop);
    // Column 3 holds no control. Its stretch takes the spare width, so the columns with controls
    // are not pulled apart.
    grid->setColumnStretch(3, 1);
    outer->addWidget(box);
    outer->addStretch(1);

    // currentRowChanged also fires when code sets the row, so the places that set it block the
    // signal. idClicked and activated on the next lines come from the user alone and need no
    // blocking.
    QObject::connect(levels, &QListWidget::currentRowChanged, this, [this](int) { OnLevelChange(); });
    QObject::connect(&schemes, &QButtonGroup::idClicked, this, [this](int) { OnSchemeClicked(); });
    QObject::connect(&appearance, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnAppearanceChange(); });
    QObject::connect(crossReferences, &QPushButton::clicked, this, [this] {
        if (counter_) EditCrossReferences(*counter_, this);
    });
}

void CVCusList::OnInitialUpdate()
{
    // A second pass would add the four level rows again and connect the press handlers twice.
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
    // Keeps OnLevelChange from running while the rows are being added.
    const QSignalBlocker quiet(levels);
    for (int i = 1; i <= 4; ++i) levels->addItem(QString("Level %1").arg(i));
    font.Attach(nullptr);
    font.SetTitle("List Item Font");
    paragraph.Attach(nullptr);
    bullets.Init(5, 1, false);
    bullets.SetMetric(2, 1);
    bullets.SetMetric(3, 4);
    bullets.SetMetric(4, 4);
    bullets.SetCellSize(20, 20);
    for (int i = 0; i < 5; ++i) bullets.SetItem(i, BulletPicture(i));
    // The handler looks at level_ when the button is pressed, not when it is connected. One
    // handler thus serves whichever level was loaded last, and does nothing when there is none.
    OnPress(font, this, [this] {
        if (level_) EditShared(font, level_->ItemFont);
    });
    OnPress(paragraph, this, [this] {
        if (level_) EditShared(paragraph, level_->ItemPar);
    });
}

LRESULT CVCusList::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    // An item of another kind gives null here; the view is then disabled and SaveItem has nothing
    // to store into.
    list_ = ItemOfKind<CListEnv>(m_pItem);
    setEnabled(list_ != nullptr);
    // Both are cleared before the early returns, so that a load which ends early leaves no pointer
    // to the level or counter of the list shown before.
    level_ = nullptr;
    counter_ = nullptr;
    if (!list_) return 1;
    // Level 1 is the starting value, so it also holds if GetInt leaves n alone.
    int n = 1;
    list_->LevelUp.GetInt(n);
    // Levels count from 1, rows and the levels array from 0: level 3 is row 2 and levels[2]. A
    // number outside 1 to 4 would index past the four levels and is replaced by 1.
    if (n < 1 || n > 4) {
        ReportWarning("Error in list level. Assuming level 1.");
        n = 1;
    }
    {
        // Without the blocker, setCurrentRow would call OnLevelChange, which saves and loads again
        // from inside this load.
        const QSignalBlocker quiet(levels);
        levels->setCurrentRow(n - 1);
    }
    level_ = list_->levels[n - 1];
    // With no level there is nothing to show, and SaveItem tests level_ as well, so the values
    // left in the controls are not stored anywhere.
    if (!level_) return 1;
    // The counter is found by name alone: a level called itemA uses the counter itemAcount. If the
    // style has none of that name, the appearance combo and the cross-reference button are
    // disabled.
    counter_ = FindCounter(level_->Name() + "count");
    ShowGlue(spaceBetween, level_->ItemSep);
    ShowGlue(spaceAbove, level_->TopSep);
    ShowGlue(spaceBelow, level_->BotSep);
    ShowAppearance(appearance, counter_ ? counter_->Appearance.Value() : std::string());
    appearance.setEnabled(counter_ != nullptr);
    crossReferences->setEnabled(counter_ != nullptr);
    // An unknown scheme word gives -1, which max raises to 0, so the level is shown as enumerated.
    // The paragraph control was given the address of scheme_, so the member has to follow the
    // scheme shown.
    scheme_ = std::max(0, WordIndex(kSchemes, level_->LabelScheme.Value()));
    CheckRadio(schemes, scheme_);
    // A bullet the level does not name shows none selected.
    bullets.Select(std::max(-1, WordIndex(kBullets, level_->BulletType.Value())), false);
    // Has to come after scheme_ is set, as it reads that member and not the buttons.
    ShowSchemeControls();
    ShowShared<CFontControl, CFontNFSS>(font, level_->ItemFont);
    ShowShared<CParControl, CParagraph>(paragraph, level_->ItemPar);
    paragraph.SetCounterItem(counter_);
    return 1;
}

void CVCusList::ShowSchemeControls()
{
    // checkedId gives -1 when no button is checked; the controls then stay as they are.
    if (scheme_ < 0 || scheme_ > 2) return;
    // Scheme 0 shows the counter combo and the cross-reference button, scheme 1 the bullet picker,
    // and scheme 2 neither, since custom labels have no counter or bullet to choose.
    appearanceCaption->setText(scheme_ == 0 ? "Counter Appearance:" : scheme_ == 1 ? "Bullet Appearance:" : "");
    appearanceCaption->setVisible(scheme_ != 2);
    appearance.setVisible(scheme_ == 0);
    crossReferences->setVisible(scheme_ == 0);
    bullets.setVisible(scheme_ == 1);
}

LRESULT CVCusList::SaveItem(WPARAM, LPARAM)
{
    // Having nothing to save counts as success, so OnLevelChange can go on to load a level when
    // none was shown.
    if (!list_ || !level_) return 1;
    try {
        StoreGlue(spaceBetween, level_->ItemSep);
        StoreGlue(spaceAbove, level_->TopSep);
        StoreGlue(spaceBelow, level_->BotSep);
        // The appearance belongs to the counter and not to the level, so it is stored only when
        // the counter was found.
        if (counter_) StoreAppearance(appearance, counter_->Appearance);
        const int scheme = schemes.checkedId();
        // The checked id is the index into kSchemes: id 1 stores "bulleted". An id of -1, for no
        // checked button, stores "enumerated".
        level_->LabelScheme.SetValue(kSchemes[scheme >= 0 && scheme <= 2 ? scheme : 0]);
        const int bullet = bullets.GetSelection();
        // LoadItem selects no cell for a bullet name it does not know; a save with no cell
        // selected stores index 0, "BulletA".
        level_->BulletType.SetValue(kBullets[bullet >= 0 && bullet < 5 ? bullet : 0]);
        setFocus();
        return 1;
    } catch (const LogicError&) {
        // The 0 tells callers to stop: OnLevelChange then stays on the old level and
        // WriteViewSample gives up the preview.
        return 0;
    }
}

void CVCusList::OnSchemeClicked()
{
    // Only the shown controls change here; the level gets its scheme word in SaveItem.
    scheme_ = schemes.checkedId();
    ShowSchemeControls();
}

void CVCusList::OnAppearanceChange()
{
    // Stored at once and not only on save, so that the counter already has the chosen appearance
    // when the cross-reference dialog is opened on it.
    if (counter_) StoreAppearance(appearance, counter_->Appearance);
}

void CVCusList::OnLevelChange()
{
    if (!list_) return;
    const int row = levels->currentRow();
    // The save has to come first, while level_ still points to the level being left. Going from
    // level 2 to level 4 gives row 3: the controls are stored into level 2, LevelUp becomes 4, and
    // LoadItem then shows levels[3].
    if (row >= 0 && SaveItem(0, 0)) {
        list_->LevelUp.SetInt(row + 1);
        LoadItem(0, ItemParam(list_));
        return;
    }
    // Reached when the save was refused or no row is current. The list goes back to the level in
    // LevelUp, whose values are still in the controls, and the refused input stays there to be
    // corrected.
    int n = 1;
    list_->LevelUp.GetInt(n);
    // Moving the row back must not count as another change of level, or this method would be
    // called again from within itself.
    const QSignalBlocker quiet(levels);
    levels->setCurrentRow(n >= 1 && n <= 4 ? n - 1 : 0);
}

std::string CVCusList::SampleText(const std::string& listName)
{
    // The items are defined once as a macro, so that the same text can be set at each depth.
    std::string text = kSampleHead;
    text += "\\def\\sampleItems{%\n"
            "       \\item This is an item.\n"
            "       \\item This is a longer item so we can \n"
            "              see what happens when the line wraps. \n"
            "              This is a longer item so we can \n"
            "              see what happens when the line wraps.\n"
            "       \\item[label] This is am item with a custom label added.\n"
            "}\n"
            "\\input wyrlatex\n"
            "\\begin{document}\n"
            "\n"
            "\\sampleparA\n";
    // Four nested environments of the same name bring out the four levels of the list, each with
    // the same items. The loop below has to close as many as this one opens.
    for (int i = 0; i < 4; ++i) text += "\\begin{" + listName + "}\n\\sampleItems\n";
    for (int i = 0; i < 4; ++i) text += "\\end{" + listName + "}\n";
    text += "\\sampleparB\n\\end{document}\n";
    return text;
}

LRESULT CVCusList::Preview(WPARAM wParam, LPARAM lParam)
{
    // A missing list or a refused save answers 0 before the base class is asked to typeset
    // anything.
    if (!list_ || !WriteViewSample(*this, m_strSampleFile, SampleText(list_->Name()))) return 0;
    return CWYRFormView::Preview(wParam, lParam);
}

// ---- Bibliography ----------------------------------------------------------------------

FVBibliog::FVBibliog() : CWYRFormView(151), paragraph("Bibliography Paragraph Format", 1, 1, nullptr)
{
    m_nHelpId = 26;
    // This view names its sample but, unlike the others here, writes no text for it.
    m_strSampleFile = "sampbib.tex";
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    paragraph.setMinimumHeight(56);
    paragraph.setStyleSheet("text-align: left; padding: 4px");
    entryFont.setStyleSheet("text-align: left; padding: 2px 4px");
    citeFont.setStyleSheet("text-align: left; padding: 2px 4px");
    // The cast gives both buttons the one common type that a braced list in a range loop needs.
    for (QPushButton* button : {static_cast<QPushButton*>(&paragraph), static_cast<QPushButton*>(&entryFont)})
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AddRow(*grid, 0, "Entry paragraph style", &paragraph);
    AddRow(*grid, 1, "Entry font", &entryFont);
    AddRow(*grid, 2, "Space &between bibliography entries:", &itemSep);
    itemSep.setMaximumWidth(160);
    grid->setAlignment(&itemSep, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);

    auto* citation = new QGroupBox("Citation format", this);
    auto* citeGrid = new QGridLayout(citation);
    superscript = new QCheckBox("&Superscript", citation);
    ranges = new QCheckBox("Produce &ranges (e.g. [3-5])", citation);
    citeGrid->addWidget(superscript, 0, 0);
    citeGrid->addWidget(ranges, 0, 1);
    AddRow(*citeGrid, 1, "C&omponents:", &components);
    AddRow(*citeGrid, 2, "Font", &citeFont);
    citeGrid->setColumnStretch(1, 1);
    outer->addWidget(citation);
    outer->addStretch(1);
}

void FVBibliog::OnInitialUpdate()
{
    // Guards the handlers below, which a second pass would connect again, so that one press would
    // open the dialog twice.
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
    entryFont.Attach(nullptr);
    entryFont.SetTitle("Bibliography Entry Font");
    citeFont.Attach(nullptr);
    citeFont.SetTitle("Citation Font");
    paragraph.Attach(nullptr);
    components.Attach(63);
    OnPress(entryFont, this, [this] {
        if (bibliography_) EditShared(entryFont, bibliography_->EntryFont);
    });
    OnPress(citeFont, this, [this] {
        if (bibliography_) EditShared(citeFont, bibliography_->CiteFont);
    });
    OnPress(paragraph, this, [this] {
        if (bibliography_) EditShared(paragraph, bibliography_->EntryParagraph);
    });
}

LRESULT FVBibliog::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    // The one bibliography of the style, whichever item was passed.
    StyleItemSet* style = GetCurrentStyle();
    // The cast gives null for an item of this name that is no bibliography, just as for a missing
    // one; the view is then disabled.
    bibliography_ = style ? dynamic_cast<CBibliography*>(style->FindItem("thebibliography")) : nullptr;
    counter_ = FindCounter("bibitemCount");
    setEnabled(bibliography_ != nullptr);
    if (!bibliography_) return 1;
    ShowShared<CFontControl, CFontNFSS>(entryFont, bibliography_->EntryFont);
    ShowShared<CFontControl, CFontNFSS>(citeFont, bibliography_->CiteFont);
    ShowShared<CParControl, CParagraph>(paragraph, bibliography_->EntryParagraph);
    // The counter may be null here; the paragraph control is handed whatever was found, so that
    // none is left over from another style.
    paragraph.SetCounterItem(counter_);
    std::string text;
    bibliography_->CiteComponents.GetText(text);
    components.setText(Local(text));
    superscript->setChecked(bibliography_->Superscript.Value());
    ranges->setChecked(bibliography_->Ranges.Value());
    ShowGlue(itemSep, bibliography_->ItemSep);
    return 1;
}

LRESULT FVBibliog::SaveItem(WPARAM, LPARAM)
{
    if (!bibliography_) return 1;
    try {
        // Tested before anything is stored, so that a component list that does not read leaves the
        // bibliography as it was. The list itself is stored last.
        ComponentList::Check(Local(components.text()));
        StoreFlag(bibliography_->Superscript, *superscript);
        StoreFlag(bibliography_->Ranges, *ranges);
        StoreGlue(itemSep, bibliography_->ItemSep);
        StoreList(bibliography_->CiteComponents, Local(components.text()));
        return 1;
    } catch (const LogicError&) {
        components.setFocus();
        return 0;
    }
}

// ---- Division: general page ------------------------------------------------------------

VDivGenPg::VDivGenPg(QWidget* parent) : QWidget(parent), paragraph("Division Head Paragraph Format", 1, 3, nullptr)
{
    auto* grid = new QGridLayout(this);
    auto* typeBox = new QGroupBox("Head type", this);
    auto* typeColumn = new QVBoxLayout(typeBox);
    typeColumn->addWidget(AddRadio(headType, 0, "&Run-in", typeBox));
    typeColumn->addWidget(AddRadio(headType, 1, "&Marginal", typeBox));
    typeColumn->addWidget(AddRadio(headType, 2, "&Display", typeBox));
    grid->addWidget(typeBox, 0, 0, 3, 1);
    auto* spaces = new QGridLayout;
    AddRow(*spaces, 0, "Space &above:", &spaceAbove);
    spaceBelowCaption = new QLabel("Space &below:", this);
    // The caption is kept as a member because UpdateHeadTypeControls disables it together with its
    // edit. The buddy lets its shortcut reach the edit.
    spaceBelowCaption->setBuddy(&spaceBelow);
    spaces->addWidget(spaceBelowCaption, 1, 0);
    spaces->addWidget(&spaceBelow, 1, 1);
    indent = new QCheckBox("&Indent first paragraph after head", this);
    spaces->addWidget(indent, 2, 0, 1, 2);
    grid->addLayout(spaces, 0, 1, 3, 2, Qt::AlignTop);
    AddRow(*grid, 3, "&Head components:", &components);
    // Adding a widget that is already in the grid moves it, so the caption made by AddRow stays
    // while the edit now spans columns 1 and 2. The paragraph button below is widened in the same
    // way.
    grid->addWidget(&components, 3, 1, 1, 2);
    paragraph.setMinimumHeight(56);
    paragraph.setStyleSheet("text-align: left; padding: 4px");
    AddRow(*grid, 4, "Paragraph style", &paragraph);
    grid->addWidget(&paragraph, 4, 1, 1, 2);
    font.setStyleSheet("text-align: left; padding: 2px 4px");
    AddRow(*grid, 5, "Head font", &font);
    AddRow(*grid, 6, "Head &color", &color);
    color.setMaximumWidth(80);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(7, 1);
    // The page sets up its controls in the constructor, since CVDivision creates it only once, in
    // its own initial update.
    font.Attach(nullptr);
    font.SetTitle("Division Head Font");
    paragraph.Attach(nullptr);
    color.Attach(nullptr);
    components.Attach(63);
    OnPress(font, this, [this] {
        // division_ is read at the time of the press, so the handler works on the division loaded
        // last.
        if (division_) EditShared(font, division_->HeadFont);
    });
    OnPress(paragraph, this, [this] {
        if (division_) EditShared(paragraph, division_->HeadParagraph);
    });
    // idClicked comes from a click by the user; CheckRadio, called during a load, does not set it
    // off.
    QObject::connect(&headType, &QButtonGroup::idClicked, this, [this](int) { UpdateHeadTypeControls(); });
}

void VDivGenPg::LoadDivision(CDivision* division, CCounter* counter)
{
    division_ = division;
    if (!division_) return;
    ShowShared<CParControl, CParagraph>(paragraph, division_->HeadParagraph);
    paragraph.SetCounterItem(counter);
    ShowShared<CFontControl, CFontNFSS>(font, division_->HeadFont);
    // The colour control is handed its parameter here, while SaveDivision calls WriteText without
    // naming one. A load therefore has to come before a save.
    color.ReadText(&division_->HeadColor);
    // A head type the page does not know keeps the buttons as they were.
    const int type = WordIndex(kHeadTypes, division_->HeadType.Value());
    if (type >= 0) CheckRadio(headType, type);
    ShowGlue(spaceAbove, division_->SkipBefore);
    ShowGlue(spaceBelow, division_->SkipAfter);
    std::string text;
    division_->HeadComponents.GetText(text);
    components.setText(Local(text));
    indent->setChecked(division_->IndentFirstPar.Value());
}

void VDivGenPg::UpdateHeadTypeControls()
{
    // Id 0 is the run-in head, which stands in the first line of the text. It has no space below
    // and no paragraph style of its own, and the indent then belongs to the paragraph that holds
    // the head, so the caption changes too.
    const bool runIn = headType.checkedId() == 0;
    spaceBelowCaption->setEnabled(!runIn);
    spaceBelow.setEnabled(!runIn);
    paragraph.setEnabled(!runIn);
    indent->setText(runIn ? "&Indent paragraph containing head" : "&Indent first paragraph after head");
}

void VDivGenPg::SaveDivision()
{
    if (!division_) return;
    color.WriteText();
    const int type = headType.checkedId();
    // The id is the index into kHeadTypes, so the marginal head, id 1, is stored as "Margin". With
    // no button checked, -1 must not reach the table, and an empty word is stored.
    division_->HeadType.SetValue(type >= 0 ? kHeadTypes[type] : "");
    StoreGlue(spaceAbove, division_->SkipBefore);
    StoreGlue(spaceBelow, division_->SkipAfter);
    // CVDivision has already checked this text before it calls any page, so a bad list is caught
    // before the first store.
    StoreList(division_->HeadComponents, Local(components.text()));
    StoreFlag(division_->IndentFirstPar, *indent);
}

// ---- Division: counters page -----------------------------------------------------------

VDivCntPg::VDivCntPg(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    auto* counterBox = new QGroupBox("Division Counter", this);
    auto* grid = new QGridLayout(counterBox);
    grid->addWidget(new QLabel("Name:", counterBox), 0, 0);
    counterName = new QLabel(counterBox);
    grid->addWidget(counterName, 0, 1, 1, 2);
    AddRow(*grid, 1, "&Level:", &level);
    level.setMaximumWidth(80);
    auto* appearanceCaption = new QLabel("&Appearance", counterBox);
    appearanceCaption->setBuddy(&appearance);
    grid->addWidget(appearanceCaption, 2, 0, 1, 2);
    grid->addWidget(&appearance, 3, 0, 1, 2);
    crossReferences = new QPushButton("Cross-References", counterBox);
    grid->addWidget(crossReferences, 3, 2);
    startAtZero = new QCheckBox("Start at &zero", counterBox);
    grid->addWidget(startAtZero, 4, 0, 1, 3);
    resetHigher = new QCheckBox("&Reset at the start of a higher level division", counterBox);
    grid->addWidget(resetHigher, 5, 0, 1, 3);
    grid->addWidget(new QLabel("(e.g. section numbers reset when chapter changes)", counterBox), 6, 0, 1, 3);
    row->addWidget(counterBox, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    // The index means the same thing throughout this page: 0 for equations, 1 for figures, 2 for
    // tables. The load, the save and OnOverride rely on that order.
    const char* checks[3] = {"Override &Equation Label", "Override Floating &Figure Label", "Override Floating &Table Label"};
    const char* buttons[3] = {"Equation Label Override", "Floating Figure Label Override", "Floating Table label Override"};
    for (int i = 0; i < 3; ++i) {
        overrides[i] = new QCheckBox(checks[i], this);
        overrideButtons[i] = new QPushButton(buttons[i], this);
        column->addWidget(overrides[i]);
        column->addWidget(overrideButtons[i], 0, Qt::AlignLeft);
        column->addSpacing(8);
        QObject::connect(overrides[i], &QCheckBox::clicked, this, [this] { EnableOverrideButtons(); });
        // The index is captured by value, because the loop variable no longer exists when the
        // button is clicked.
        QObject::connect(overrideButtons[i], &QPushButton::clicked, this, [this, i] { OnOverride(i); });
    }
    column->addStretch(1);
    row->addLayout(column);
    row->addStretch(1);
    QObject::connect(crossReferences, &QPushButton::clicked, this, [this] { OnCrossReferences(); });
}

void VDivCntPg::LoadDivision(CDivision* division, CCounter* counter)
{
    division_ = division;
    counter_ = counter;
    if (!division_) return;
    // A division naming no counter shows the name it names; the counter's
    // own controls have nothing to show.
    counterName->setText(Local(counter_ ? counter_->Name() : division_->UseCounter.Value() + " (missing)"));
    ShowNumber(level, division_->Level);
    overrides[0]->setChecked(division_->OverrideEqnLabel.Value());
    overrides[1]->setChecked(division_->OverrideFigLabel.Value());
    overrides[2]->setChecked(division_->OverrideTabLabel.Value());
    // The controls that work on the counter are disabled without one, while the level and the
    // override boxes belong to the division and stay usable.
    for (QWidget* w : {static_cast<QWidget*>(&appearance), static_cast<QWidget*>(crossReferences), static_cast<QWidget*>(startAtZero),
                       static_cast<QWidget*>(resetHigher)})
        w->setEnabled(counter_ != nullptr);
    if (counter_) {
        // Any word but "Document" counts as a reset, even one that the box cannot tell apart from
        // the others, such as the name of a counter.
        resetHigher->setChecked(counter_->ResetOn.Value() != "Document");
        int initial = 0;
        counter_->InitialValue.GetInt(initial);
        // LaTeX steps a counter before it is printed, so a start value of -1 prints 0 first, while
        // a start value of 0 prints 1.
        startAtZero->setChecked(initial == -1);
        ShowAppearance(appearance, counter_->Appearance.Value());
        // Remembered so that SaveDivision can tell a change by the user from a value the box shows
        // only roughly. A start value of 4, for example, shows as an unchecked box and stays 4
        // until the box is changed.
        loadedReset_ = resetHigher->isChecked();
        loadedZero_ = startAtZero->isChecked();
        division_->Level.GetText(loadedLevel_);
    } else {
        // Cleared so that the disabled boxes do not go on showing the counter of the division
        // loaded before.
        resetHigher->setChecked(false);
        startAtZero->setChecked(false);
        ShowAppearance(appearance, std::string());
    }
    EnableOverrideButtons();
}

void VDivCntPg::EnableOverrideButtons()
{
    // Follows the boxes and not the stored flags, so a button can be used as soon as its box is
    // checked, before any save.
    for (int i = 0; i < 3; ++i) overrideButtons[i]->setEnabled(overrides[i]->isChecked());
}

void VDivCntPg::OnOverride(int which)
{
    if (!division_) return;
    // The dialogs get pointers to the parameters of the division itself, so what they change goes
    // past the controls of this page and past SaveDivision.
    CDivision& d = *division_;
    const std::string own = d.UseCounter.Value();
    int result = 0;
    // Each branch has to name the counter and the four parameters of the same kind; a mixed set
    // would edit the label of one kind under the title of another.
    if (which == 0) {
        CCountOverride dialog("Override Equation Label and Counter", "equationCount", own, &d.ResetEqnCnt, &d.EqnAppearance,
                              &d.EqnLabelComponents, &d.EqnXRefComponents, this);
        result = dialog.DoModal();
    } else if (which == 1) {
        CCountOverride dialog("Override Figure Label and Counter", "figureCount", own, &d.ResetFigCnt, &d.FigAppearance,
                              &d.FigLabelComponents, &d.FigXRefComponents, this);
        result = dialog.DoModal();
    } else {
        CCountOverride dialog("Override Table Label and Counter", "tableCount", own, &d.ResetTabCnt, &d.TabAppearance,
                              &d.TabLabelComponents, &d.TabXRefComponents, this);
        result = dialog.DoModal();
    }
    // The result 1 is taken as accepted; after any other result the style is not marked here.
    if (result == 1) MarkStyleModified();
}

void VDivCntPg::OnCrossReferences()
{
    if (counter_) EditCrossReferences(*counter_, this);
}

void VDivCntPg::SaveDivision()
{
    if (!division_) return;
    // The level goes first, because the reset below is worked out from the stored level and not
    // from the edit.
    StoreNumber(level, division_->Level);
    StoreFlag(division_->OverrideEqnLabel, *overrides[0]);
    StoreFlag(division_->OverrideFigLabel, *overrides[1]);
    StoreFlag(division_->OverrideTabLabel, *overrides[2]);
    // What follows is stored in the counter, so a division without one is finished here.
    if (!counter_) return;
    std::string levelNow;
    // Read back with the same GetText that filled loadedLevel_, so two equal levels compare equal
    // however the edit was typed. If a division loaded at level 2 with the box checked is changed
    // to 3, the texts differ, and SaveReset moves the reset from "LevelOneDiv" to "LevelTwoDiv".
    division_->Level.GetText(levelNow);
    // A reset the page cannot show (a counter named, not a level) stays
    // until the box or the level changes.
    if (resetHigher->isChecked() != loadedReset_ || levelNow != loadedLevel_) {
        // The remembered values move on with the save, so that the next save without a change
        // leaves the reset alone.
        loadedReset_ = resetHigher->isChecked();
        loadedLevel_ = levelNow;
        SaveReset();
    }
    if (startAtZero->isChecked() != loadedZero_) {
        loadedZero_ = startAtZero->isChecked();
        // Written only after a change of the box, which replaces any other start value with -1 or
        // 0.
        counter_->InitialValue.SetText(loadedZero_ ? "-1" : "0");
    }
    StoreAppearance(appearance, counter_->Appearance);
}

void VDivCntPg::SaveReset()
{
    if (resetHigher->isChecked()) {
        // Reset by the division one level up; a level outside 1 to 5 keeps
        // the reset the counter has.
        static const char* const kResets[] = {"Document", "LevelOneDiv", "LevelTwoDiv", "LevelThreeDiv", "LevelFourDiv"};
        int n = 0;
        division_->Level.GetInt(n);
        // Level 3 takes kResets[2], "LevelTwoDiv". Level 1 has no level above it and takes
        // "Document", which the next load shows as an unchecked box.
        if (n >= 1 && n <= 5) counter_->ResetOn.SetValue(kResets[n - 1]);
    } else {
        counter_->ResetOn.SetValue("Document");
    }
}

// ---- Division: page-effects page -------------------------------------------------------

VDivEffPg::VDivEffPg(QWidget* parent)
    : QWidget(parent), titlePage("Title page layout...", 0, 0), restPages("Subsequent page layout...", 0, 0)
{
    auto* grid = new QGridLayout(this);
    auto* startBox = new QGroupBox("Division Starts on", this);
    auto* startColumn = new QVBoxLayout(startBox);
    // The ids 0 to 2 follow the order of kPositions.
    startColumn->addWidget(AddRadio(position, 0, "&Current page", startBox));
    startColumn->addWidget(AddRadio(position, 1, "&Next page", startBox));
    startColumn->addWidget(AddRadio(position, 2, "Next &odd page", startBox));
    grid->addWidget(startBox, 0, 0);
    auto* afterBox = new QGroupBox("Text after head", this);
    auto* afterColumn = new QVBoxLayout(afterBox);
    afterColumn->addWidget(AddRadio(textAfterHead, 0, "&Start body text", afterBox));
    afterColumn->addWidget(AddRadio(textAfterHead, 1, "&Rest of page blank", afterBox));
    afterColumn->addStretch(1);
    grid->addWidget(afterBox, 0, 1);
    auto* numberBox = new QGroupBox("Page Number", this);
    auto* numberColumn = new QVBoxLayout(numberBox);
    overrideNumbering = new QCheckBox("Override page &numbering", numberBox);
    resetPageNumber = new QCheckBox("Reset page number", numberBox);
    numberingCaption = new QLabel("Page number &appearance", numberBox);
    numberingCaption->setBuddy(&numbering);
    // The casts bring four different widget types to one pointer type, so the loop can add them in
    // this order.
    for (QWidget* w : {static_cast<QWidget*>(overrideNumbering), static_cast<QWidget*>(resetPageNumber),
                       static_cast<QWidget*>(numberingCaption), static_cast<QWidget*>(&numbering)})
        numberColumn->addWidget(w);
    grid->addWidget(numberBox, 0, 2);

    overrideTitle = new QCheckBox("Override page layout for &title page", this);
    overrideRest = new QCheckBox("Override page layout for s&ubsequent pages", this);
    revertTitle = new QCheckBox("Re&vert title page to base", this);
    revertRest = new QCheckBox("Revert subsequent pages to base layout", this);
    auto* titleColumn = new QVBoxLayout;
    titleColumn->addWidget(overrideTitle);
    titleColumn->addWidget(&titlePage, 0, Qt::AlignLeft);
    titleColumn->addWidget(revertTitle);
    grid->addLayout(titleColumn, 1, 0, 1, 2);
    auto* restColumn = new QVBoxLayout;
    restColumn->addWidget(overrideRest);
    restColumn->addWidget(&restPages, 0, Qt::AlignLeft);
    restColumn->addWidget(revertRest);
    grid->addLayout(restColumn, 1, 2);

    leftMark = new QCheckBox("Generate &left mark", this);
    rightMark = new QCheckBox("Generate right mark", this);
    grid->addWidget(leftMark, 2, 0);
    grid->addWidget(rightMark, 2, 2);
    grid->addWidget(&mark, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
    mark.Attach(63);

    // Override and revert exclude each other: a click on one clears the other, though both may be
    // off. clicked is not sent by setChecked, so clearing the partner does not start its handler
    // and the two cannot call each other in turn.
    QObject::connect(overrideTitle, &QCheckBox::clicked, this, [this] {
        revertTitle->setChecked(false);
        UpdateEnabling();
    });
    QObject::connect(overrideRest, &QCheckBox::clicked, this, [this] {
        revertRest->setChecked(false);
        UpdateEnabling();
    });
    QObject::connect(revertTitle, &QCheckBox::clicked, this, [this] {
        overrideTitle->setChecked(false);
        UpdateEnabling();
    });
    QObject::connect(revertRest, &QCheckBox::clicked, this, [this] {
        overrideRest->setChecked(false);
        UpdateEnabling();
    });
    QObject::connect(overrideNumbering, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
    // At most one mark can be on. The other is cleared only when this one is switched on, so
    // switching both off is possible.
    QObject::connect(leftMark, &QCheckBox::clicked, this, [this] {
        if (leftMark->isChecked()) rightMark->setChecked(false);
        UpdateEnabling();
    });
    QObject::connect(rightMark, &QCheckBox::clicked, this, [this] {
        if (rightMark->isChecked()) leftMark->setChecked(false);
        UpdateEnabling();
    });
}

void VDivEffPg::LoadDivision(CDivision* division, CCounter*)
{
    division_ = division;
    if (!division_) return;
    overrideTitle->setChecked(division_->OverrideTitle.Value());
    overrideRest->setChecked(division_->OverrideRest.Value());
    revertTitle->setChecked(division_->RevertTitle.Value());
    revertRest->setChecked(division_->RevertRest.Value());
    // The layout buttons are handed the division's own parameters, so SaveDivision has nothing to
    // store for the two layouts, only the flags that go with them.
    restPages.SetParam(&division_->RestPages);
    titlePage.SetParam(&division_->SETitlePage);
    leftMark->setChecked(division_->GenLeftMark.Value());
    rightMark->setChecked(division_->GenRightMark.Value());
    std::string text;
    division_->Mark.GetText(text);
    mark.setText(Local(text));
    overrideNumbering->setChecked(division_->OverridePageNo.Value());
    resetPageNumber->setChecked(division_->PageNoReset.Value());
    ShowAppearance(numbering, division_->PageNoApp.Value());
    // An unknown position is reported and shown as the current page, and a following save then
    // stores "CurrentPage".
    int where = WordIndex(kPositions, division_->Position.Value());
    if (where < 0) {
        ReportWarning("Bad Position.  Assuming Current Page.");
        where = 0;
    }
    CheckRadio(position, where);
    // The flag and the button ids run opposite ways: a set flag is button 0, body text after the
    // head, and a cleared flag is button 1. SaveDivision turns it back in the same way.
    CheckRadio(textAfterHead, division_->TextAfterHead.Value() ? 0 : 1);
    // Called directly, since setting the boxes from code does not send the clicked signal that
    // otherwise leads here.
    UpdateEnabling();
}

void VDivEffPg::UpdateEnabling()
{
    // Disabling only greys a control out: its value stays, and SaveDivision still stores it for
    // the marks and the numbering, so switching an override off and on again loses nothing.
    titlePage.setEnabled(overrideTitle->isChecked());
    restPages.setEnabled(overrideRest->isChecked());
    const bool numbered = overrideNumbering->isChecked();
    numberingCaption->setEnabled(numbered);
    numbering.setEnabled(numbered);
    resetPageNumber->setEnabled(numbered);
    // One text serves for either mark, so the edit is usable as soon as one of the two boxes is
    // checked.
    mark.setEnabled(leftMark->isChecked() || rightMark->isChecked());
}

void VDivEffPg::SaveDivision()
{
    if (!division_) return;
    StoreFlag(division_->OverrideTitle, *overrideTitle);
    StoreFlag(division_->OverrideRest, *overrideRest);
    StoreFlag(division_->RevertTitle, *revertTitle);
    StoreFlag(division_->RevertRest, *revertRest);
    StoreFlag(division_->GenLeftMark, *leftMark);
    StoreFlag(division_->GenRightMark, *rightMark);
    StoreList(division_->Mark, Local(mark.text()));
    StoreFlag(division_->OverridePageNo, *overrideNumbering);
    StoreFlag(division_->PageNoReset, *resetPageNumber);
    // A keyword the combo does not list is left as the division has it, unlike the position below,
    // which falls back to its first word.
    StoreAppearance(numbering, division_->PageNoApp);
    const int where = position.checkedId();
    division_->Position.SetValue(kPositions[where >= 0 && where <= 2 ? where : 0]);
    division_->TextAfterHead.SetValue(textAfterHead.checkedId() == 0 ? 1 : 0);
}

// ---- Division view ---------------------------------------------------------------------

CVDivision::CVDivision() : CWYRFormView(133)
{
    m_nHelpId = 2;
    m_strSampleFile = "sampdiv.tex";
    auto* outer = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    outer->addWidget(tabs);
    outer->addStretch(1);
}

void CVDivision::OnInitialUpdate()
{
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
    // Created without a parent; addTab makes the tab widget their owner, which deletes them with
    // the view.
    general = new VDivGenPg;
    counters = new VDivCntPg;
    effects = new VDivEffPg;
    tabs->addTab(general, "General");
    tabs->addTab(counters, "Counters");
    tabs->addTab(effects, "Page Effects");
    // Connected after the tabs are in place, because adding the first tab already changes the
    // current index. The help id then stays as the constructor set it.
    QObject::connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChange(index); });
}

// Index 1 is the Counters tab, which has a help page of its own; the other two share one. A new
// tab order needs a change here.
void CVDivision::OnTabChange(int index) { m_nHelpId = index == 1 ? 149 : 2; }

LRESULT CVDivision::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    // A load may come before the initial update, and the pages it fills exist only after that.
    if (!general) OnInitialUpdate();
    division_ = ItemOfKind<CDivision>(m_pItem);
    setEnabled(division_ != nullptr);
    if (!division_) return 1;
    // Looked up once and passed on, so that the pages of one division work with the same counter,
    // or with none.
    CCounter* counter = FindCounter(division_->UseCounter.Value());
    general->LoadDivision(division_, counter);
    counters->LoadDivision(division_, counter);
    effects->LoadDivision(division_, counter);
    return 1;
}

LRESULT CVDivision::SaveItem(WPARAM, LPARAM)
{
    if (!division_) return 1;
    try {
        // The pages' component lists are read before anything is stored.
        ComponentList::Check(Local(general->components.text()));
        // The head components and the mark are on different pages. Checking both here keeps a bad
        // head list from being noticed only after the page effects have been stored.
        ComponentList::Check(Local(effects->mark.text()));
        effects->SaveDivision();
        general->SaveDivision();
        counters->SaveDivision();
        setFocus();
        return 1;
    } catch (const LogicError&) {
        return 0;
    }
}

std::string CVDivision::SampleText(const std::string& divisionName)
{
    // The explicit string makes the following + join strings, as two character arrays cannot be
    // added. The name is used as a command, so a division called section gives \section{A sample
    // title}; the second, long title shows how the head wraps.
    return std::string(kSampleHead) +
           "\\input wyrlatex\n"
           "\\begin{document}\n"
           "\n"
           "\\sampleparA\n"
           "\\" +
           divisionName +
           "{A sample title}\n"
           "\\sampleparB\n"
           "\\" +
           divisionName +
           "{A long sample title so you can see wrap around behavior. "
           "A long sample title so you can see wrap around behavior.}\n"
           "\\sampleparB\n"
           "\\end{document}\n";
}

LRESULT CVDivision::Preview(WPARAM wParam, LPARAM lParam)
{
    // SaveItem runs inside WriteViewSample, so the sample is typeset with the values now in the
    // three pages.
    if (!division_ || !WriteViewSample(*this, m_strSampleFile, SampleText(division_->Name()))) return 0;
    return CWYRFormView::Preview(wParam, lParam);
}

// ---- Paragraph environment -------------------------------------------------------------

CVenvirnment::CVenvirnment() : CWYRFormView(150), paragraph("Paragraph Environment Format", 0, 0, nullptr)
{
    m_nHelpId = 86;
    m_strSampleFile = "sampenv.tex";
    auto* outer = new QVBoxLayout(this);
    auto* leading = new QGroupBox("Leading material", this);
    auto* leadGrid = new QGridLayout(leading);
    // The vertical lists get edits with several lines and the run-in lists get one line; loading
    // and saving treat the two sorts differently.
    prefix = new QPlainTextEdit(leading);
    prefix->setMaximumHeight(56);
    runIn = new QLineEdit(leading);
    AddRow(*leadGrid, 0, "Vertical:", prefix);
    AddRow(*leadGrid, 1, "Run-in:", runIn);
    outer->addWidget(leading);

    auto* middle = new QGridLayout;
    paragraph.setMinimumHeight(56);
    paragraph.setStyleSheet("text-align: left; padding: 4px");
    font.setStyleSheet("text-align: left; padding: 2px 4px");
    AddRow(*middle, 0, "Paragraph style:", &paragraph);
    AddRow(*middle, 1, "Font", &font);
    middle->setColumnStretch(1, 1);
    outer->addLayout(middle);

    auto* trailing = new QGroupBox("Trailing material", this);
    auto* trailGrid = new QGridLayout(trailing);
    runOut = new QLineEdit(trailing);
    suffix = new QPlainTextEdit(trailing);
    suffix->setMaximumHeight(56);
    AddRow(*trailGrid, 0, "Run-in:", runOut);
    AddRow(*trailGrid, 1, "Vertical:", suffix);
    outer->addWidget(trailing);

    auto* last = new QHBoxLayout;
    tagLabel = new QLineEdit(this);
    tagLabel->setMaximumWidth(160);
    auto* tagCaption = new QLabel("LWZ Tag Label:", this);
    tagCaption->setBuddy(tagLabel);
    frontMatter = new QCheckBox("Front matter", this);
    last->addWidget(tagCaption);
    last->addWidget(tagLabel);
    last->addWidget(frontMatter);
    last->addStretch(1);
    outer->addLayout(last);
    outer->addStretch(1);
}

void CVenvirnment::OnInitialUpdate()
{
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
    font.Attach(nullptr);
    font.SetTitle("Paragraph Environment Font");
    paragraph.Attach(nullptr);
    OnPress(font, this, [this] {
        // The environment is looked up at the press, so the button does nothing while the view
        // shows no environment.
        if (environment_) EditShared(font, environment_->Font);
    });
    OnPress(paragraph, this, [this] {
        if (environment_) EditShared(paragraph, environment_->ParagraphType);
    });
}

LRESULT CVenvirnment::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    environment_ = ItemOfKind<CEnvironment>(m_pItem);
    setEnabled(environment_ != nullptr);
    if (!environment_) return 1;
    std::string text;
    environment_->Prefix.GetText(text);
    // The two vertical lists go through ListLines here and ListText in SaveItem, the run-in lists
    // through Local both ways. An edit moved from one sort to the other needs both its load and
    // its save changed.
    prefix->setPlainText(ListLines(text));
    environment_->RunIn.GetText(text);
    runIn->setText(Local(text));
    environment_->Suffix.GetText(text);
    suffix->setPlainText(ListLines(text));
    environment_->RunOut.GetText(text);
    runOut->setText(Local(text));
    frontMatter->setChecked(environment_->Frontmatter.Value());
    tagLabel->setText(Local(environment_->Leadin.Value()));
    ShowShared<CFontControl, CFontNFSS>(font, environment_->Font);
    ShowShared<CParControl, CParagraph>(paragraph, environment_->ParagraphType);
    return 1;
}

LRESULT CVenvirnment::SaveItem(WPARAM, LPARAM)
{
    if (!environment_) return 1;
    // Names the edit whose text is being checked, so the handler below can put the cursor into it.
    // Each assignment therefore has to stand before its check.
    QWidget* failing = prefix;
    try {
        ComponentList::Check(ListText(prefix->toPlainText()));
        failing = runIn;
        ComponentList::Check(Local(runIn->text()));
        failing = suffix;
        ComponentList::Check(ListText(suffix->toPlainText()));
        failing = runOut;
        ComponentList::Check(Local(runOut->text()));
        // Reached only when the four lists have passed their checks, so a bad list in one edit
        // leaves the other three as they were in the style.
        StoreList(environment_->Prefix, ListText(prefix->toPlainText()));
        StoreList(environment_->RunIn, Local(runIn->text()));
        StoreList(environment_->Suffix, ListText(suffix->toPlainText()));
        StoreList(environment_->RunOut, Local(runOut->text()));
        StoreFlag(environment_->Frontmatter, *frontMatter);
        environment_->Leadin.SetValue(Local(tagLabel->text()));
        setFocus();
        return 1;
    } catch (const LogicError&) {
        failing->setFocus();
        return 0;
    }
}

std::string CVenvirnment::SampleText(const std::string& environmentName)
{
    // The environment's name stands in both \begin and \end, around one sample paragraph. The
    // paragraphs before and after it show the spacing against normal text.
    return std::string(kSampleHead) +
           "\\input wyrlatex\n"
           "\\begin{document}\n"
           "\n"
           "\\sampleparA\n"
           "\\begin{" +
           environmentName +
           "}\n"
           "\\sampleenvpar\n"
           "\\end{" +
           environmentName +
           "}\n"
           "\\sampleparB\n"
           "\\end{document}\n";
}

LRESULT CVenvirnment::Preview(WPARAM wParam, LPARAM lParam)
{
    // Without an environment there is no name to put into the sample, so the preview ends here.
    if (!environment_ || !WriteViewSample(*this, m_strSampleFile, SampleText(environment_->Name()))) return 0;
    return CWYRFormView::Preview(wParam, lParam);
}

// ---- Exceptional page ------------------------------------------------------------------

void CompLinesEdit::keyPressEvent(QKeyEvent* event)
{
    // F2 is used up here and does not reach the text edit; other keys keep their usual effect.
    if (event->key() == Qt::Key_F2) {
        OpenDialog();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CompLinesEdit::OpenDialog()
{
    // The dialog builds the components to insert on an empty line of its own.
    CCompEdit picked;
    // The helper edit starts empty and takes the same mask as this one, so the dialog gives back
    // only newly chosen components of the kinds this edit was set up with.
    picked.Attach(mask_);
    CCompListDlg dialog(&picked, window());
    dialog.SetMask(mask_);
    // The text goes in at the cursor and replaces a selection, if there is one. A cancelled dialog
    // or an empty choice leaves the lines alone.
    if (dialog.DoModal() == 1 && !picked.text().isEmpty()) insertPlainText(picked.text());
}

CVEXPage::CVEXPage() : CWYRFormView(149), pageLayout("Page format parameters ...", 0, 0), material(127)
{
    m_nHelpId = 87;
    m_strSampleFile = "sampexp.tex";
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox("Exceptional page", this);
    auto* grid = new QGridLayout(box);
    auto* left = new QVBoxLayout;
    auto* startBox = new QGroupBox("Start on the:", box);
    auto* startColumn = new QVBoxLayout(startBox);
    // The ids follow kStarts, which has no entry for the current page.
    startColumn->addWidget(AddRadio(start, 0, "&Next page", startBox));
    startColumn->addWidget(AddRadio(start, 1, "Next &odd page", startBox));
    left->addWidget(startBox);
    auto* finishBox = new QGroupBox("Finish", box);
    auto* finishColumn = new QVBoxLayout(finishBox);
    finishColumn->addWidget(AddRadio(finish, 0, "More m&aterial on page", finishBox));
    finishColumn->addWidget(AddRadio(finish, 1, "Rest of &page blank", finishBox));
    left->addWidget(finishBox);
    left->addWidget(&pageLayout, 0, Qt::AlignLeft);
    quickElement = new QPushButton("Quick element...", box);
    left->addWidget(quickElement, 0, Qt::AlignLeft);
    auto* numberBox = new QGroupBox("Page numbers", box);
    auto* numberColumn = new QVBoxLayout(numberBox);
    changeNumbering = new QCheckBox("Change page numbering", numberBox);
    numberColumn->addWidget(changeNumbering);
    numberColumn->addWidget(&numbering);
    left->addWidget(numberBox);
    auto* tagRow = new QHBoxLayout;
    tagName = new QLineEdit(box);
    auto* tagCaption = new QLabel("LWZ Tag Name:", box);
    tagCaption->setBuddy(tagName);
    tagRow->addWidget(tagCaption);
    tagRow->addWidget(tagName);
    left->addLayout(tagRow);
    frontMatter = new QCheckBox("Frontmatter", box);
    left->addWidget(frontMatter);
    left->addStretch(1);
    grid->addLayout(left, 0, 0);
    auto* materialBox = new QGroupBox("Material at top of page", box);
    auto* materialColumn = new QVBoxLayout(materialBox);
    material.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    materialColumn->addWidget(&material);
    grid->addWidget(materialBox, 0, 1);
    grid->setColumnStretch(1, 1);
    outer->addWidget(box);
    outer->addStretch(1);
    QObject::connect(quickElement, &QPushButton::clicked, this, [this] { OnQuickElement(); });
    QObject::connect(changeNumbering, &QCheckBox::clicked, this, [this] { OnChangeNumbering(); });
}

void CVEXPage::OnInitialUpdate()
{
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
}

LRESULT CVEXPage::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    page_ = ItemOfKind<CExceptionalPage>(m_pItem);
    setEnabled(page_ != nullptr);
    if (!page_) return 1;
    // The layout button works on the page's own parameter, which is why SaveItem has no line for
    // the layout.
    pageLayout.SetParam(&page_->PageLayout);
    std::string text;
    page_->VerticalMaterial.GetText(text);
    material.setPlainText(ListLines(text));
    frontMatter->setChecked(page_->Frontmatter.Value());
    tagName->setText(Local(page_->Leadin.Value()));
    // A set flag is button 0, more material on the page; SaveItem reads the choice back by testing
    // for id 0.
    CheckRadio(finish, page_->AllowText.Value() ? 0 : 1);
    // A start the page does not know keeps the buttons as they were.
    const int where = WordIndex(kStarts, page_->Start.Value());
    if (where >= 0) CheckRadio(start, where);
    changeNumbering->setChecked(page_->OverridePgNum.Value());
    ShowAppearance(numbering, page_->NumberType.Value());
    // setChecked does not send clicked, so the combo has to be enabled or disabled here to match
    // the loaded box.
    OnChangeNumbering();
    return 1;
}

LRESULT CVEXPage::SaveItem(WPARAM, LPARAM)
{
    if (!page_) return 1;
    try {
        // The list comes first among the stores: if it is refused, nothing after it has been
        // stored yet, and the handler puts the cursor into the material.
        StoreList(page_->VerticalMaterial, ListText(material.toPlainText()));
        StoreFlag(page_->Frontmatter, *frontMatter);
        page_->Leadin.SetValue(Local(tagName->text()));
        StoreFlag(page_->OverridePgNum, *changeNumbering);
        StoreAppearance(numbering, page_->NumberType);
        page_->AllowText.SetValue(finish.checkedId() == 0 ? 1 : 0);
        const int where = start.checkedId();
        // Id 1 stores "NextOddPage". With no button checked the id is -1, which must not index the
        // table, so an empty word is stored.
        page_->Start.SetValue(where >= 0 ? kStarts[where] : "");
        setFocus();
        return 1;
    } catch (const LogicError&) {
        material.setFocus();
        return 0;
    }
}

void CVEXPage::OnQuickElement()
{
    CQuickEltDlg dialog(this);
    // Any result but 1 leaves the material as it is.
    if (dialog.DoModal() != 1) return;
    // Nothing reaches the page until the view is saved.
    material.setPlainText(material.toPlainText() + "\n" + Local(dialog.m_strDispEltName));
}

// Also called by LoadItem, so a click and a load enable the combo by the same rule.
void CVEXPage::OnChangeNumbering() { numbering.setEnabled(changeNumbering->isChecked()); }

std::string CVEXPage::SampleText(const std::string& pageName)
{
    // The page is used as a command with an empty argument: a page called titlepg gives
    // \titlepg{}. No sample paragraphs go around it, so the output shows what the page itself puts
    // there.
    return std::string(kSampleHead) +
           "\\input wyrlatex\n"
           "\\begin{document}\n"
           "\n"
           "\\" +
           pageName +
           "{}\n"
           "\\end{document}\n";
}

LRESULT CVEXPage::Preview(WPARAM wParam, LPARAM lParam)
{
    // The name is read only after page_ was tested, and a refused save ends the preview with 0.
    if (!page_ || !WriteViewSample(*this, m_strSampleFile, SampleText(page_->Name()))) return 0;
    return CWYRFormView::Preview(wParam, lParam);
}
