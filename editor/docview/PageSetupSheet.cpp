/*
 * Shows a PageSetup record as a two-page sheet and writes the user's changes back to it. The
 * layout page turns the record into a flat list of fields, builds an editor for each, and on OK
 * reads them back by position. Both pages hold a reference to the same record, and their
 * OnKillActive refuses a number that is out of range or unreadable. The numbering page also writes
 * its slot in the document's properties, while the layout page changes the record alone, which
 * still has to be stored.
 */
#include "PageSetupSheet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QListWidget>
#include <QPageSize>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <string>

#include "AppResources.h"
#include "ComputeSettings.h"
#include "TextConvert.h"
#include "ViewDialogs.h"
#include "DocumentProperties.h"
#include "SpinEdit.h"
#include "ViewFiles.h"
#include "DialogIds.h"

namespace {

// The largest margin or distance the sheet takes: 31680 twentieths of a
// point.
constexpr int kLargestLength = 1584;
// The papers offered; a document's other paper is offered as it is.
constexpr QPageSize::PageSizeId kPapers[] = {QPageSize::Letter, QPageSize::Legal, QPageSize::A4,       QPageSize::A5,
                                             QPageSize::A3,     QPageSize::B5,    QPageSize::Executive};
// The order is that of the page kinds in PageSetup, since the kind is the index.
const char* const kKindNames[4] = {"All pages", "Even pages", "Odd pages", "First page"};
// The index is PageSetup's numberStyle, and Build looks for these same words in the slot.
const char* const kStyleKeywords[5] = {"arabic", "alph", "Alph", "roman", "Roman"};

// Puts the short side first whatever way the paper is defined, so papers can be compared without
// regard to orientation.
QSize PortraitPoints(QPageSize::PageSizeId id)
{
    const QSize size = QPageSize(id).sizePoints();
    return {std::min(size.width(), size.height()), std::max(size.width(), size.height())};
}

using form::Choice;
using form::Flag;
using form::Number;
using form::Text;

// The layout page's fields, in this order.
std::vector<DialogField> LayoutFields(const PageSetup& setup, int& otherPaper)
{
    // ReadLayoutFields takes the fields back by position, so one added, removed or moved here must
    // be changed there in the same way.
    std::vector<DialogField> fields;
    const int shortSide = std::min(setup.paperWidth, setup.paperHeight);
    const int longSide = std::max(setup.paperWidth, setup.paperHeight);
    std::vector<std::string> papers;
    int paper = -1;
    for (QPageSize::PageSizeId id : kPapers) {
        const QSize size = PortraitPoints(id);
        // Both sides must match to the point. A record of 842 by 595 is found as A4, 595 by 842,
        // and its orientation is shown by the next field.
        if (size.width() == shortSide && size.height() == longSide) paper = static_cast<int>(papers.size());
        papers.push_back(QPageSize::name(id).toStdString());
    }
    otherPaper = -1;
    if (paper < 0) {
        // The document's own size comes after the listed papers, so its index is 7 with the seven
        // in kPapers. It stays -1 when a listed paper matched.
        otherPaper = paper = static_cast<int>(papers.size());
        papers.push_back(std::to_string(shortSide) + " x " + std::to_string(longSide) + " pt");
    }
    fields.push_back(Choice("Paper", papers, paper));
    // A square paper counts as portrait.
    fields.push_back(Choice("Orientation", {"Portrait", "Landscape"}, setup.paperWidth > setup.paperHeight ? 1 : 0));
    static const char* const kMargins[4] = {"Left margin", "Right margin", "Top margin", "Bottom margin"};
    for (int i = 0; i < 4; ++i) fields.push_back(Number(kMargins[i], setup.margins[i], 0, kLargestLength));
    fields.push_back(Flag("Mirror margins on even pages", setup.marginFlag != 0));
    fields.push_back(Flag("Different even and odd pages", (setup.kindFlags & PageSetup::kEvenOddDiffer) != 0));
    fields.push_back(Flag("Different first page", (setup.kindFlags & PageSetup::kFirstDiffers) != 0));
    for (int kind = 0; kind < 4; ++kind) {
        const std::string name = kKindNames[kind];
        fields.push_back(Text(name + ": header", setup.headerText[kind].str()));
        fields.push_back(Number(name + ": header distance", setup.headerHeight[kind], 0, kLargestLength));
        fields.push_back(Text(name + ": footer", setup.footerText[kind].str()));
        fields.push_back(Number(name + ": footer distance", setup.footerHeight[kind], 0, kLargestLength));
    }
    return fields;
}

// Takes the fields in the order LayoutFields made them; at moves on by one with each field read.
void ReadLayoutFields(const std::vector<DialogField>& fields, int otherPaper, PageSetup& setup)
{
    std::size_t at = 0;
    const int paper = fields[at++].number;
    const bool landscape = fields[at++].number == 1;
    // These sides stand when the document's own paper is still chosen; a listed paper replaces
    // them below. Orientation is applied last, so A4 in landscape becomes 842 wide and 595 high.
    int shortSide = std::min(setup.paperWidth, setup.paperHeight);
    int longSide = std::max(setup.paperWidth, setup.paperHeight);
    if (paper != otherPaper && paper >= 0 && paper < static_cast<int>(std::size(kPapers))) {
        const QSize size = PortraitPoints(kPapers[paper]);
        shortSide = size.width();
        longSide = size.height();
    }
    setup.paperWidth = landscape ? longSide : shortSide;
    setup.paperHeight = landscape ? shortSide : longSide;
    for (std::int32_t& margin : setup.margins) margin = fields[at++].number;
    setup.marginFlag = fields[at++].number != 0 ? 1 : 0;
    // Both flags on give kindFlags 0x3, only a different first page gives 0x6, and neither gives
    // 0x4.
    const bool evenOdd = fields[at++].number != 0;
    const bool first = fields[at++].number != 0;
    // Without separate even and odd pages the pages other than the first
    // are all pages alike.
    setup.kindFlags = static_cast<std::uint16_t>((evenOdd ? PageSetup::kEvenOddDiffer : PageSetup::kAllPagesSet) |
                                                 (first ? PageSetup::kFirstDiffers : 0));
    // The texts of all four kinds are kept in the record, even of kinds not enabled;
    // PageSetup::Store leaves those out of the document.
    for (int kind = 0; kind < 4; ++kind) {
        setup.headerText[kind] = TextString(fields[at++].text.c_str());
        setup.headerHeight[kind] = fields[at++].number;
        setup.footerText[kind] = TextString(fields[at++].text.c_str());
        setup.footerHeight[kind] = fields[at++].number;
    }
}

}  // namespace

// ---- Layout page ----------------------------------------------------------------------------

CPageLayoutPage::CPageLayoutPage(PageSetup& setup) : CLWZPropertyPage(dialogid::kPageLayoutPage, 0), setup_(setup)
{
    // Built at once, not on first showing: the sheet takes its size from
    // its pages before any is shown, and a sheet opened on another page
    // would squeeze this one.
    fields_ = LayoutFields(setup_, otherPaper_);
    // Points until the user chooses another unit.
    unit_ = viewfiles::ReadInt(kUnitSection, kUnitKey, 4);
    // A remembered unit outside 1 to 4 falls back to points, as it is used below to index the
    // combo box.
    if (unit_ < 1 || unit_ > 4) unit_ = 4;
    auto* form = new QFormLayout(this);
    auto* units = new QComboBox(this);
    units->setObjectName(QString::number(kUnitCombo));
    // The four names come in the order of the units, so the index in the list is the unit less
    // one.
    for (unsigned id = 4152; id <= 4155; ++id) units->addItem(QString::fromUtf8(GetResText(id).c_str()));
    units->setCurrentIndex(unit_ - 1);
    units->setAccessibleName(QStringLiteral("Units"));
    form->addRow(QStringLiteral("&Units"), units);
    unsigned label = kFirstLengthLabel;
    for (const DialogField& field : fields_) {
        if (field.kind != DialogField::kNumber) {
            const std::vector<QWidget*> one = AddFieldRows(*form, this, {field});
            editors_.push_back(one.front());
            // A null keeps lengths_ in step with fields_ and editors_, so that one index serves
            // all three.
            lengths_.push_back(nullptr);
            continue;
        }
        // A length of so many points, kept in twentieths of a point.
        auto* spin = new CSpinEdit(this);
        // Counts the length fields alone. The label, edit and arrows of a length lie at the same
        // offset from their first ids: the left margin has 6178, 6038 and 6211, the right margin
        // 6179, 6039 and 6212.
        const unsigned index = label - kFirstLengthLabel;
        spin->CreateSpinButton(kFirstLengthEdit + index, this, kFirstLengthArrows + index);
        // Twentieths of a point: a margin of 72 is set as 1440, and the limit of 1584 as 31680.
        spin->SetRange(0, field.high * 20, field.number * 20, false, MeasureFlags::kPoint, unit_);
        spin->setAccessibleName(QString::fromStdString(field.label));
        form->addRow(QString::fromStdString(field.label), spin->Holder());
        // The label bears the number that OnKillActive gives when it reports this length.
        if (QWidget* text = form->labelForField(spin->Holder())) text->setObjectName(QString::number(label));
        ++label;
        editors_.push_back(spin);
        lengths_.push_back(spin);
    }
    // The signal is connected only after this, so setting up the combo box does not run ApplyUnit
    // by itself.
    ApplyUnit(unit_);
    connect(units, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) ApplyUnit(index + 1);
    });
}

void CPageLayoutPage::ApplyUnit(int unit)
{
    unit_ = unit;
    for (CSpinEdit* spin : lengths_) {
        if (!spin) continue;
        // What was typed counts in the unit it was typed in.
        spin->ParseText();
        if (unit == 4) spin->SetUnit(unit, "1.0", -1);
        else spin->SetUnit(unit, "0.01", 2);
    }
}

// Stops at the first length that cannot be read in points and reports it. The label moves on only
// for lengths, as in the constructor; otherwise the report would name another field.
bool CPageLayoutPage::OnKillActive()
{
    unsigned label = kFirstLengthLabel;
    for (CSpinEdit* spin : lengths_) {
        if (!spin) continue;
        int points = 0;
        spin->ParseText();
        if (!spin->GetValueIn(&points, 4)) {
            spin->ReportOutOfRange(this, label);
            return false;
        }
        ++label;
    }
    return true;
}

void CPageLayoutPage::OnOK()
{
    // The general reading comes first, so that for the lengths the value in points, read next, is
    // the one that stands.
    ReadFieldRows(editors_, fields_);
    for (std::size_t i = 0; i < lengths_.size(); ++i) {
        int points = 0;
        if (!lengths_[i]) continue;
        lengths_[i]->ParseText();
        if (lengths_[i]->GetValueIn(&points, 4)) fields_[i].number = points;
    }
    // Until this line the page has left the record as it was.
    ReadLayoutFields(fields_, otherPaper_, setup_);
}

// ---- Numbering page -------------------------------------------------------------------------

CCountersPage::CCountersPage(PageSetup& setup, DocumentProperties& properties)
    : CLWZPropertyPage(dialogid::kCountersPage, 0), setup_(setup), properties_(properties)
{}

// PageSetup::Store writes the same form, and Build reads it back.
std::string CCountersPage::CountersText(int style, int first)
{
    return std::string(kStyleKeywords[style >= 0 && style < 5 ? style : 0]) + "," + std::to_string(first);
}

void CCountersPage::OnInitDialog()
{
    // The ids are also used by the first length of the layout page; each control belongs to its
    // own page.
    first_ = compsettings::AttachSpin(this, kFirstEdit, kFirstArrows, 1, 9999, setup_.firstPageNumber, 4);
    list_ = findChild<QListWidget*>(QString::number(kStyleList));
    if (!list_) return;
    // An id without text adds no row. The row is later taken as the style, so the names must come
    // in the order of kStyleKeywords.
    for (unsigned id = kFirstStyleString; id <= kLastStyleString; ++id) {
        const TextString name = GetResText(id);
        if (!name.IsEmpty()) list_->addItem(QString::fromUtf8(name.c_str()));
    }
    const int style = setup_.numberStyle < 5 ? setup_.numberStyle : 0;
    if (style < list_->count()) list_->setCurrentRow(style);
}

// Without the number's control there is nothing to check and the page may be left.
bool CCountersPage::OnKillActive()
{
    if (!first_) return true;
    int value = 0;
    first_->ParseText();
    if (first_->GetValue(&value)) return true;
    first_->ReportInvalidValue(this, kFirstLabel);
    return false;
}

void CCountersPage::OnOK()
{
    const int row = list_ ? list_->currentRow() : -1;
    // No selection, or a row past the five styles, is stored as arabic.
    setup_.numberStyle = static_cast<std::uint16_t>(row >= 0 && row < 5 ? row : 0);
    int value = 0;
    if (first_) {
        first_->ParseText();
        // A number that cannot be read leaves the record's first page as it was.
        if (first_->GetValue(&value)) setup_.firstPageNumber = value;
    }
    const std::string text = CountersText(setup_.numberStyle, setup_.firstPageNumber);
    // The slot now agrees with the record, so a later PageSetup::Store finds the numbering
    // unchanged and leaves the slot alone.
    properties_.SetSlot(kSlot, text.data(), static_cast<int>(text.size()), DocumentProperties::kKindText, true);
}

// ---- Sheet ----------------------------------------------------------------------------------

CPageSetupSheet::CPageSetupSheet(QWidget* parent, PageSetup& setup, DocumentProperties& properties)
    : CLWZPropertySheet(kCaption, parent), layout_(setup), counters_(setup, properties)
{
    // The pages are members that refer to the caller's record and properties, so both must outlive
    // the sheet.
    AddPage(&layout_);
    AddPage(&counters_);
    SetPageMemory(kPageSection, kPageKey);
}

void CPageSetupSheet::OnOK()
{
    CLWZPropertySheet::OnOK();
    // The base class goes first because it decides whether the sheet is accepted; the unit is
    // remembered only if it was.
    if (result() == QDialog::Accepted) viewfiles::WriteInt(CPageLayoutPage::kUnitSection, CPageLayoutPage::kUnitKey, layout_.Unit());
}
