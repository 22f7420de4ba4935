/*
 * Edits a frame's properties on the pages of one sheet, with a picture page or a contents page
 * according to the frame's class. The pages work on one FrameProperties block, which the sheet
 * reaches through the request it keeps. Lengths are turned into twips before a page is made; the
 * pages here write their edits into the block when they are left and mark them in change bits. OK
 * or Cancel then hands the block back through the view and closes the sheet. The picture page
 * holds its state in two PictureAxis objects, which its number fields show and change.
 */
#include "FramePropertiesSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <tuple>
#include <strings.h>

#include "AppAlerts.h"
#include "ComputeSettings.h"
#include "DateStamp.h"  // MulDivRound
#include "DialogHelpers.h"
#include "EngineRequest.h"
#include "FrameProperties.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "PlotFrameNode.h"
#include "RequestCodes.h"
#include "SpinEdit.h"
#include "TextConvert.h"
#include "AlertIds.h"
#include "DialogIds.h"

using dlgitem::Check;
using dlgitem::Checked;
using dlgitem::Item;

// ---- The picture -----------------------------------------------------------------------------------

namespace {
// A field's number is added to these bases to reach its edit, arrows and labels, so the field
// numbers and the control ids must keep the same order.
constexpr unsigned kFirstEdit = 6038, kFirstArrows = 6211, kFirstLabel = 6178, kFirstFieldLabel = 6020;
constexpr unsigned kNaturalRadio = 6078, kFitRadio = 6079, kOtherRadio = 6080, kKeepAspect = 6104;
constexpr unsigned kUnitList = 6136, kFileName = 6046, kNaturalWidth = 6011, kNaturalHeight = 6012;
constexpr unsigned kFirstUnitName = 4152, kUnknownSize = 4052;
constexpr std::int32_t kCropLimit = 31680;
constexpr std::int32_t kAspectBit = 4;
constexpr std::uint16_t kLengthInput = 3;  // a minus sign and a decimal point may be typed
constexpr int kPoints = 4;
constexpr std::size_t kFileNameLimit = 260;
// Within this many twips the shown size is the frame's own.
constexpr std::int32_t kNearTwips = 20;

bool IsVertical(int field)
{
    return field == CPictPropPage::kCropTop || field == CPictPropPage::kCropBottom || field == CPictPropPage::kScaleDown ||
           field == CPictPropPage::kHeight;
}
// Holds only while the crop fields are numbered before all the others, with kCropBottom the last
// of them.
bool IsCrop(int field) { return field <= CPictPropPage::kCropBottom; }
bool IsScale(int field) { return field == CPictPropPage::kScaleAcross || field == CPictPropPage::kScaleDown; }
std::uint16_t Bit(int field) { return static_cast<std::uint16_t>(1u << field); }

bool Uncropped(const PictureAxis& axis) { return axis.cropStart == 0 && axis.cropEnd == PictureAxis::kWhole; }

// A length in twips as the unit shows it: "2.50 inches".
std::string MeasureText(std::int32_t twips, int unit)
{
    // Units 1 to 4 are inches, centimetres, picas and points: 3600 twips give 2.50, 6.35, 15.00
    // and 180. Their names are consecutive resource strings in the same order.
    const double per = unit == 2 ? 2.54 / 1440 : unit == 3 ? 1.0 / 240 : unit == kPoints ? 1.0 / 20 : 1.0 / 1440;
    char number[32];
    std::snprintf(number, sizeof number, unit == kPoints ? "%.0f" : "%.2f", twips * per);
    return std::string(number) + " " + GetResText(kFirstUnitName + static_cast<unsigned>(unit) - 1).c_str();
}

// The picture's file as the author reads it: with "/" between its folders,
// and relative to the document's folder when it lies there.
std::string ShownFileName(const FrameProperties& frame, const std::string& folder)
{
    std::string name = frame.GetFileName().str();
    for (char& c : name)
        if (c == '\\') c = '/';
    // The character after the folder must be a slash: with the folder /a/doc, /a/doc/pic/x.png
    // becomes pic/x.png, while /a/docs/x.png stays whole.
    if (!folder.empty() && name.size() > folder.size() + 1 && name.compare(0, folder.size(), folder) == 0 && name[folder.size()] == '/')
        name.erase(0, folder.size() + 1);
    return name;
}

// The extension of a file name (with its dot), empty when it has none.
std::string ExtensionOf(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return name.substr(dot);
}
}  // namespace

CPictPropPage::CPictPropPage(PlotSheetRecord record, std::string folder)
    : CLWZPropertyPage(dialogid::kPictPropPage, 0), record_(record), folder_(std::move(folder))
{
    BindRecord();
}

// Loads the axes from the block, dropping whatever they held. The vertical axis starts at the
// bottom, so cropBottom is its start and cropTop its end; Apply, WriteField and OnKillActive
// depend on the same orientation. A unit outside 1 to 4 is taken as 1.
void CPictPropPage::BindRecord()
{
    const FrameProperties& frame = *record_.frame;
    axes_[0].Init(frame.naturalWidth, frame.MaxWidth(), frame.MinWidth(), frame.cropLeft, frame.cropRight, frame.pictureWidth);
    axes_[1].Init(frame.naturalHeight, frame.MaxHeight(), frame.MinHeight(), frame.cropBottom, frame.cropTop, frame.pictureHeight);
    options_ = frame.displayFlags;
    unit_ = frame.unit >= 1 && frame.unit <= 4 ? frame.unit : 1;
}

void CPictPropPage::OnInitDialog()
{
    // While this is set, the textChanged signals raised by filling the fields are ignored, so they
    // neither mark a field as typed nor change the axes.
    updating_ = true;
    if (auto* units = Item<QComboBox>(this, kUnitList)) {
        units->setEditable(false);
        for (int unit = 1; unit <= 4; ++unit)
            units->addItem(QString::fromUtf8(GetResText(kFirstUnitName + static_cast<unsigned>(unit) - 1).c_str()), unit);
        units->setCurrentIndex(units->findData(unit_));
        connect(units, QOverload<int>::of(&QComboBox::activated), this, [this](int) { UnitChosen(); });
    }
    const bool points = unit_ == kPoints;
    for (int field = 0; field < kFieldCount; ++field) {
        const bool vertical = IsVertical(field);
        const PictureAxis& axis = axes_[vertical ? 1 : 0];
        const unsigned id = kFirstEdit + static_cast<unsigned>(field);
        if (IsScale(field)) {
            // From the scale of the smallest length less one to that of
            // the largest plus one: the axes limit what lies between.
            const int low = std::max(0, MulDivRound(axis.minimum, 100, axis.natural) - 1);
            // With a natural length of 2880 and limits of 1440 and 5760, the arrows run from 49 to
            // 201 percent.
            const int high = MulDivRound(axis.maximum, 100, axis.natural) + 1;
            fields_[field] = compsettings::AttachSpin(this, id, kFirstArrows + static_cast<unsigned>(field), low, high, axis.Percentage(),
                                                      6);
        } else {
            const int low = IsCrop(field) ? -kCropLimit : axis.minimum;
            const int high = IsCrop(field) ? kCropLimit : axis.maximum;
            fields_[field] = compsettings::AttachSpin(this, id, kFirstArrows + static_cast<unsigned>(field), low, high, 0, 12);
            if (fields_[field]) {
                fields_[field]->SetRange(low, high, low, false, kLengthInput, unit_);
                fields_[field]->SetUnit(unit_, points ? "1.0" : "0.01", points ? -1 : 2);
            }
        }
        if (CSpinEdit* edit = fields_[field]) {
            // The field's label hands it the focus by its access key.
            if (auto* label = Item<QLabel>(this, kFirstFieldLabel + static_cast<unsigned>(field))) label->setBuddy(edit);
            edit->installEventFilter(this);
            connect(edit, &QLineEdit::textChanged, this, [this, field] { FieldChanged(field); });
        }
    }
    WriteAll();
    SetSizeRadio();
    ShowNaturalSize();
    compsettings::GroupRadios(this, {kNaturalRadio, kFitRadio, kOtherRadio});
    Check(this, kKeepAspect, (options_ & kAspectBit) != 0);
    if (auto* radio = Item<QRadioButton>(this, kNaturalRadio)) connect(radio, &QRadioButton::clicked, this, [this] { NaturalSize(); });
    if (auto* radio = Item<QRadioButton>(this, kFitRadio)) connect(radio, &QRadioButton::clicked, this, [this] { FitFrame(); });
    if (auto* radio = Item<QRadioButton>(this, kOtherRadio))
        connect(radio, &QRadioButton::clicked, this, [this] { Check(this, kOtherRadio, true); });
    if (auto* box = Item<QCheckBox>(this, kKeepAspect)) connect(box, &QCheckBox::clicked, this, [this] { KeepAspectClicked(); });
    if (auto* file = Item<QLineEdit>(this, kFileName)) {
        file->setMaxLength(static_cast<int>(kFileNameLimit));
        file->setText(QString::fromUtf8(ShownFileName(*record_.frame, folder_).c_str()));
        file->setModified(false);
        // A picture kept inside the document has no file of its own to name.
        file->setEnabled((record_.frame->fileFlags & 2) == 0);
    }
    updating_ = false;
}

void CPictPropPage::OnSetActive()
{
    if (!fields_[0]) return;
    options_ = record_.frame->displayFlags;
    // This page's own OnKillActive can set the bit too, so coming back to the page also reads back
    // what it wrote itself.
    if (record_.frame->changes & FrameProperties::kPictureChanged) {
        // The block changed since the page showed it (when it was last
        // left, or on another page): shown again from the block.
        BindRecord();
        updating_ = true;
        if (auto* units = Item<QComboBox>(this, kUnitList)) units->setCurrentIndex(units->findData(unit_));
        for (int field = 0; field < kFieldCount; ++field)
            if (fields_[field] && !IsScale(field))
                fields_[field]->SetUnit(unit_, unit_ == kPoints ? "1.0" : "0.01", unit_ == kPoints ? -1 : 2);
        Check(this, kKeepAspect, (options_ & kAspectBit) != 0);
        WriteAll();
        ShowNaturalSize();
        updating_ = false;
    }
    SetSizeRadio();
}

bool CPictPropPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !updating_)
        for (int field = 0; field < kFieldCount; ++field)
            if (fields_[field] == watched) Apply(field, false);
    return CLWZPropertyPage::eventFilter(watched, event);
}

void CPictPropPage::FieldChanged(int field)
{
    if (updating_) return;
    typed_ |= Bit(field);
    // Typing is tried as it goes; a step of the arrows (or of the Up and
    // Down keys) is taken at once.
    Apply(field, fields_[field] && fields_[field]->isModified());
}

// Reads the number in a field. An empty field, or text that ParseText refuses, gives false and
// leaves value as it was.
bool CPictPropPage::ParseField(int field, int& value)
{
    CSpinEdit* edit = fields_[field];
    if (!edit || edit->text().trimmed().isEmpty() || !edit->ParseText()) return false;
    value = edit->Value().ToInt(MeasureValue::IsNumberUnit(edit->Unit()) ? edit->Unit() : 0);
    return true;
}

// Carries one field's value into the axes and rewrites the fields that follow from it. A trial,
// made while typing, changes nothing if the text is no number or if the axes would limit it; the
// typed bit then stays set for a later call. A final call accepts the limited value, or puts back
// the last one when there is no number.
void CPictPropPage::Apply(int field, bool trial)
{
    if (!(typed_ & Bit(field))) return;
    int value = 0;
    if (!ParseField(field, value)) {
        if (!trial) {
            // Left holding no number: the last value comes back.
            WriteField(field);
            typed_ &= static_cast<std::uint16_t>(~Bit(field));
        }
        return;
    }
    const bool vertical = IsVertical(field);
    const bool keep = (options_ & kAspectBit) != 0;
    std::array<PictureAxis, 2> copy = axes_;
    PictureAxis& axis = copy[vertical ? 1 : 0];
    PictureAxis& other = copy[vertical ? 0 : 1];
    std::uint16_t result = 0;
    switch (field) {
    case kCropLeft:
    case kCropBottom: result = axis.SetCropStart(value); break;
    case kCropTop:
    case kCropRight: result = axis.SetCropEnd(value); break;
    case kScaleAcross:
    case kScaleDown: {
        // 50 percent becomes half of kWhole. With the aspect kept, the linked call is handed the
        // other axis as well, so both directions may change.
        std::int32_t ratio = MulDivRound(value, PictureAxis::kWhole, 100);
        result = keep ? axis.SetScaleLinked(ratio, other) : axis.SetScale(ratio);
        break;
    }
    default: {
        std::int32_t length = value;
        result = keep ? axis.SetVisibleLinked(length, other) : axis.SetVisible(length);
        break;
    }
    }
    // A typed value the axes would limit waits until the field is left.
    if (trial && result != 0) return;
    axes_ = copy;
    // For a crop only the maximum and minimum bits count as limited. When limited, except is -1,
    // which matches no field, so the typed field is rewritten with the value really taken.
    // Otherwise it is left alone, because rewriting it would disturb the text the author is still
    // typing.
    const bool limited = IsCrop(field) ? (result & (PictureAxis::kHitMaximum | PictureAxis::kHitMinimum)) != 0 : result != 0;
    const int except = limited ? -1 : field;
    updating_ = true;
    WriteDirection(vertical, !IsCrop(field), except);
    if (keep) WriteDirection(!vertical, !IsCrop(field), except);
    updating_ = false;
    typed_ &= static_cast<std::uint16_t>(~Bit(field));
    SetSizeRadio();
}

void CPictPropPage::WriteField(int field)
{
    CSpinEdit* edit = fields_[field];
    if (!edit) return;
    const PictureAxis& axis = axes_[IsVertical(field) ? 1 : 0];
    std::int32_t value = 0;
    switch (field) {
    case kCropLeft:
    case kCropBottom: value = MulDivRound(axis.cropStart, axis.full, PictureAxis::kWhole); break;
    // cropEnd is measured from the start of the axis but shown as the distance cut from the far
    // side: at three quarters of kWhole on a full length of 2880 twips, the field shows 720.
    case kCropTop:
    case kCropRight: value = MulDivRound(PictureAxis::kWhole - axis.cropEnd, axis.full, PictureAxis::kWhole); break;
    case kScaleAcross:
    case kScaleDown: value = axis.Percentage(); break;
    default: value = axis.Visible(); break;
    }
    const bool was = updating_;
    updating_ = true;
    edit->SetValue(value, true);
    // FieldChanged tells typing from an arrow step by this flag, so it must be down after the
    // program itself has written the text.
    edit->setModified(false);
    updating_ = was;
}

void CPictPropPage::WriteDirection(bool vertical, bool scales, int except)
{
    const int fields[4] = {vertical ? kCropTop : kCropLeft, vertical ? kCropBottom : kCropRight, vertical ? kHeight : kWidth,
                           vertical ? kScaleDown : kScaleAcross};
    for (int i = 0; i < (scales ? 4 : 3); ++i)
        if (fields[i] != except) WriteField(fields[i]);
}

void CPictPropPage::WriteAll()
{
    for (int field = 0; field < kFieldCount; ++field) WriteField(field);
    typed_ = 0;
}

void CPictPropPage::ShowNaturalSize()
{
    const FrameProperties& frame = *record_.frame;
    for (const auto& [id, length] : {std::pair{kNaturalWidth, frame.naturalWidth}, std::pair{kNaturalHeight, frame.naturalHeight}})
        if (auto* label = Item<QLabel>(this, id))
            label->setText(QString::fromUtf8(length > 0 ? MeasureText(length, unit_).c_str() : GetResText(kUnknownSize).c_str()));
}

void CPictPropPage::SetSizeRadio()
{
    const FrameProperties& frame = *record_.frame;
    const bool uncropped = Uncropped(axes_[0]) && Uncropped(axes_[1]);
    // Less than 20 twips off counts as the frame's size: against a width of 2880, 2899 is near and
    // 2900 is not.
    const bool near = std::abs(axes_[0].Visible() - frame.pictureWidth) < kNearTwips &&
                      std::abs(axes_[1].Visible() - frame.pictureHeight) < kNearTwips;
    const bool natural = axes_[0].IsNaturalScale(true) && axes_[1].IsNaturalScale(true);
    Check(this, uncropped && near ? (natural ? kNaturalRadio : kFitRadio) : kOtherRadio, true);
}

// Changes only how lengths are shown. The axes stay in twips, so going from inches to points and
// back loses nothing; a length typed but not yet taken is replaced by the axis value. Scales are
// percentages and keep their text.
void CPictPropPage::UnitChosen()
{
    auto* units = Item<QComboBox>(this, kUnitList);
    if (!units || units->currentIndex() < 0) return;
    const int unit = units->currentData().toInt();
    if (unit == unit_) return;
    unit_ = unit;
    const bool points = unit == kPoints;
    updating_ = true;
    for (int field = 0; field < kFieldCount; ++field)
        if (!IsScale(field) && fields_[field]) {
            fields_[field]->SetUnit(unit, points ? "1.0" : "0.01", points ? -1 : 2);
            WriteField(field);
            typed_ &= static_cast<std::uint16_t>(~Bit(field));
        }
    updating_ = false;
    ShowNaturalSize();
}

void CPictPropPage::NaturalSize()
{
    std::uint16_t result = axes_[0].ResetToNatural();
    if (result == 0) result = axes_[1].ResetToNatural();
    if (result != 0) {
        // Larger (or smaller) than the frame may show: as near as it goes.
        Check(this, kOtherRadio, true);
        if (QWidget* radio = afx::GetDlgItem(this, kNaturalRadio)) radio->setEnabled(false);
    } else {
        Check(this, kNaturalRadio, true);
    }
    if (!updating_) WriteAll();
}

void CPictPropPage::FitFrame()
{
    Check(this, kFitRadio, true);
    FrameProperties& frame = *record_.frame;
    // Each direction is first fitted alone. Without the kept aspect that is the result; with it,
    // the copy only shows which direction needs the smaller scale.
    std::array<PictureAxis, 2> copy = axes_;
    copy[0].Uncrop();
    copy[1].Uncrop();
    copy[0].SetVisible(frame.pictureWidth);
    copy[1].SetVisible(frame.pictureHeight);
    if (!(options_ & kAspectBit)) {
        axes_ = copy;
    } else {
        // One scale for both: the picture fills the frame in the direction
        // that limits it and leaves blank margin in the other.
        const bool downLarger = copy[1].CompareScales(copy[0]) == 2;
        axes_[0].Uncrop();
        axes_[1].Uncrop();
        if (downLarger) {
            std::int32_t length = copy[0].Visible();
            axes_[0].SetVisibleLinked(length, axes_[1]);
            axes_[1].SetCropWindow(frame.pictureHeight, 2);
        } else {
            // Take a natural size of 1440 by 1440 in a picture area of 4320 by 2880, with no limit
            // in the way. Fitted alone, the scales are 300 and 200 percent, so the height decides:
            // at 200 percent the picture is 2880 wide, and the window of 4320 leaves 1440 twips
            // blank.
            std::int32_t length = copy[1].Visible();
            axes_[1].SetVisibleLinked(length, axes_[0]);
            axes_[0].SetCropWindow(frame.pictureWidth, 2);
        }
    }
    WriteAll();
}

void CPictPropPage::KeepAspectClicked()
{
    const bool keep = Checked(this, kKeepAspect);
    options_ = keep ? (options_ | kAspectBit) : (options_ & ~kAspectBit);
    int across = 0, down = 0;
    // The scales are read from the fields' text, not from the axes; if either is unreadable, no
    // scale changes. At 80 across and 50 down, the ratio is half of kWhole, and the across axis,
    // being the larger, is set with the down axis linked to it.
    if (keep && ParseField(kScaleAcross, across) && ParseField(kScaleDown, down) && across != down) {
        // Both take the smaller scale.
        std::int32_t ratio = MulDivRound(std::min(across, down), PictureAxis::kWhole, 100);
        if (across > down) axes_[0].SetScaleLinked(ratio, axes_[1]);
        else axes_[1].SetScaleLinked(ratio, axes_[0]);
    }
    WriteAll();
    SetSizeRadio();
}

// Checks a file name the author has edited and stores it in the block. False stops OnKillActive.
// The checks run from the characters through the extension to the file itself, and a name that is
// not empty reaches the block only after passing all three.
bool CPictPropPage::CheckFileName()
{
    auto* file = Item<QLineEdit>(this, kFileName);
    if (!file || !file->isModified()) return true;
    FrameProperties& frame = *record_.frame;
    std::string name = file->text().trimmed().toStdString().substr(0, kFileNameLimit);
    if (name.find_first_of("#$%{}\"") != std::string::npos) {
        ShowAlert(AlertInfo, alertid::kBadFileName);
        file->setFocus();
        return false;
    }
    const std::string kept = frame.fileExtension ? frame.fileExtension->str() : std::string();
    // Case is ignored, so photo.PNG passes where .png is kept, while photo.jpg becomes photo.png
    // and plain photo gains the extension.
    if (!name.empty() && !kept.empty() && strcasecmp(ExtensionOf(name).c_str(), kept.c_str()) != 0) {
        // Another kind of file is another picture: the name changes, the
        // extension stays.
        file->setFocus();
        ShowAlert(AlertInfo, alertid::kPictureExtensionKept, kept.c_str());
        const std::string extension = ExtensionOf(name);
        name = name.substr(0, name.size() - extension.size()) + kept;
        file->setText(QString::fromUtf8(name.c_str()));
        // setText clears the modified flag. Without setting it again, the next check would return
        // at once and the corrected name would never reach the block.
        file->setModified(true);
        return false;
    }
    std::filesystem::path path(name);
    if (!name.empty()) {
        // The frame shows the file named: it must be there to be shown.
        if (path.is_relative() && !folder_.empty()) path = std::filesystem::path(folder_) / path;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            ShowAlert(AlertWarning, alertid::kNoPictureFile, path.string().c_str());
            file->setText(QString::fromUtf8(ShownFileName(frame, folder_).c_str()));
            file->setModified(false);
            file->setFocus();
            return false;
        }
    }
    // The name as typed: the frame keeps a name relative to the document.
    const TextString text(name.c_str());
    frame.SetFileName(name.empty() ? nullptr : &text);
    frame.changes |= FrameProperties::kFileChanged;
    file->setModified(false);
    return true;
}

// Settles pending typing first, then checks the file name, and only then writes the axes into the
// block, so a refusal leaves the block's size and crop as they were. A page that was never filled
// has nothing to write.
bool CPictPropPage::OnKillActive()
{
    if (!fields_[0]) return true;
    QWidget* focus = QApplication::focusWidget();
    for (int field = 0; field < kFieldCount; ++field)
        if (fields_[field] && fields_[field] == focus) Apply(field, false);
    for (int field = 0; field < kFieldCount; ++field) {
        if (!(typed_ & Bit(field))) continue;
        int value = 0;
        if (!ParseField(field, value)) {
            fields_[field]->ReportInvalidValue(this, kFirstLabel + static_cast<unsigned>(field));
            fields_[field]->FocusAndSelect();
            return false;
        }
    }
    for (int field = 0; field < kFieldCount; ++field) Apply(field, false);
    if (!CheckFileName()) return false;
    FrameProperties& frame = *record_.frame;
    std::uint16_t changes = 0;
    // The frame grows or shrinks with the picture it shows.
    for (const auto& [visible, outer, axis] :
         {std::tuple{&frame.pictureWidth, &frame.width, &axes_[0]}, std::tuple{&frame.pictureHeight, &frame.height, &axes_[1]}}) {
        // The frame takes the same difference, which keeps its margins: a picture going from 2880
        // to 3600 in a frame 3168 wide makes the frame 3888.
        const std::int32_t shown = axis->Visible();
        if (shown == *visible) continue;
        *outer += shown - *visible;
        *visible = shown;
        changes |= FrameProperties::kPictureChanged | FrameProperties::kFrameChanged;
    }
    // The arguments run left, top, right, bottom, with the vertical axis going up from the bottom
    // as in BindRecord.
    if (frame.SetCrop(axes_[0].cropStart, axes_[1].cropEnd, axes_[0].cropEnd, axes_[1].cropStart))
        changes |= FrameProperties::kPictureChanged;
    // Only the aspect bit is taken from this page; the other display flags stay as the block has
    // them now, whichever page set them.
    const std::int32_t options = (frame.displayFlags & ~kAspectBit) | (options_ & kAspectBit);
    if (options != frame.displayFlags) {
        frame.displayFlags = options;
        changes |= FrameProperties::kPictureChanged;
    }
    if (unit_ != frame.unit) {
        frame.unit = static_cast<std::uint16_t>(unit_);
        changes |= FrameProperties::kPictureChanged | FrameProperties::kFrameChanged;
    }
    frame.changes |= changes;
    return true;
}

// ---- The contents ------------------------------------------------------------------------------------

namespace {
constexpr unsigned kContents = 6219;
}

CFrameCntsPage::CFrameCntsPage(PlotSheetRecord record) : CLWZPropertyPage(dialogid::kFrameCntsPage, 0), record_(record) {}

void CFrameCntsPage::OnInitDialog()
{
    auto* place = Item<QLineEdit>(this, kContents);
    if (!place) return;
    // Several lines: the template's field becomes a text box of its size.
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QString::number(kContents));
    text_->setGeometry(place->geometry());
    QWidget::setTabOrder(place, text_);
    delete place;
    const ByteBuffer* contents = record_.frame->extraData.get();
    // shown_ holds the text as it was loaded; OnKillActive compares with it to tell whether there
    // is anything to write.
    if (contents && contents->GetLength() > 0) shown_.assign(contents->GetData(), contents->GetLength());
    text_->setPlainText(QString::fromUtf8(shown_.c_str()));
    text_->show();
}

bool CFrameCntsPage::OnKillActive()
{
    if (!text_) return true;
    const std::string text = text_->toPlainText().toStdString();
    if (text == shown_) return true;
    FrameProperties& frame = *record_.frame;
    // A frame without contents gets its buffer only once there is text to store. Setting the
    // length to zero makes the append below a replacement.
    if (!frame.extraData) frame.extraData = std::make_unique<ByteBuffer>();
    frame.extraData->SetLength(0);
    frame.extraData->AppendText(text.c_str());
    frame.changes |= FrameProperties::kContentsChanged;
    shown_ = text;
    return true;
}

// ---- The sheet ---------------------------------------------------------------------------------------------

CFramePropSheet::CFramePropSheet(std::unique_ptr<EngineRequest> asking, LumenwriteView* view)
    : CPSheetFramed(
          [&asking] {
              // The base class is built before asking_ exists, so the caption is chosen from the
              // parameter, which is moved into the member only afterwards.
              void* block = nullptr;
              asking->GetPointer(1, block);
              return block && static_cast<FrameProperties*>(block)->frameClass == 1 ? kPictureCaption : kFrameCaption;
          }(),
          view, 0),
      asking_(std::move(asking)), view_(view)
{
    void* block = nullptr;
    asking_->GetPointer(1, block);
    record_.frame = static_cast<FrameProperties*>(block);
    record_.size = &size_;
    FrameProperties& frame = *record_.frame;
    // The figures are saved as they came, before the conversion, so that HandBack can return them
    // exactly rather than rounded through twips. A block already converted has none to save, which
    // -1 marks.
    if (!frame.converted) {
        const std::int32_t given[5] = {frame.width, frame.height, frame.depth, frame.pictureWidth, frame.pictureHeight};
        std::copy(std::begin(given), std::end(given), given_);
        frame.ScalePointsToTwips();
    } else {
        given_[0] = -1;
    }
    std::int32_t width = 0, height = 0, unit = 0;
    if (asking_->GetInteger(3, width) && asking_->GetInteger(4, height) && asking_->GetInteger(5, unit) && width > 0 && height > 0) {
        // The frame's own size: the block's is rounded by the screen's
        // units. The picture fills the frame.
        frame.width = frame.pictureWidth = width;
        frame.height = frame.pictureHeight = height;
        frame.unit = static_cast<std::uint16_t>(unit);
        std::int32_t depth = 0;
        if (asking_->GetInteger(6, depth)) frame.depth = depth;
    }
    // Remembered after the conversion and after the exact size is in place, so that the comparison
    // in OnOkAll sees only what the pages changed.
    width_ = frame.width;
    height_ = frame.height;
    depth_ = frame.depth;
    unit_ = frame.unit;
    // The picture page reads the block in its constructor, so no page is added before the lengths
    // are in their final unit.
    AddPage(new CPlotObjFramePage(record_));
    AddPage(new CFrameCaptionPage(record_, DocumentKeys(view)));
    std::string folder;
    if (view && !view->GetDocument().GetPathName().IsEmpty())
        folder = std::filesystem::path(view->GetDocument().GetPathName().str()).parent_path().string();
    const bool picture = frame.frameClass == 1;
    if (picture) AddPage(new CPictPropPage(record_, folder));
    else AddPage(new CFrameCntsPage(record_));
    SetPageMemory(kPageSection, picture ? kPictureKey : kFrameKey);
}

CFramePropSheet::~CFramePropSheet() = default;

// Ends the sheet for both OK and Cancel: it sends the block back, closes the frame and posts the
// notice that the sheet is done. With sized, the exact lengths travel beside the block; without
// it, the block gets back the lengths saved on arrival, if there are any.
void CFramePropSheet::HandBack(LumenwriteView* view, bool sized)
{
    if (!view) return;
    DocumentCommandTarget* target = view->GetDocument().CommandTarget();
    EngineRequest request(req::ReqModifyObject, target);
    request.SetPair(0, IdPair(13, 1));
    request.SetPointer(1, record_.frame);
    if (sized) {
        // The size as the pages left it, which the frame keeps in the unit
        // chosen.
        request.SetInteger(3, record_.frame->width);
        request.SetInteger(4, record_.frame->height);
        request.SetInteger(5, record_.frame->unit);
        request.SetInteger(6, record_.frame->depth);
    }
    // Runs after the integers above are set, because they carry twips while the block goes back in
    // points.
    FrameProperties& frame = *record_.frame;
    if (frame.converted) frame.ScaleTwipsToPoints();
    // Converting alone would not do: the constructor may have replaced the block's size by the
    // exact one, which need not round back to the same points.
    if (!sized && given_[0] >= 0) {
        frame.width = given_[0];
        frame.height = given_[1];
        frame.depth = given_[2];
        frame.pictureWidth = given_[3];
        frame.pictureHeight = given_[4];
    }
    view->ExecuteRequest(request);
    // The sheet goes (later: its frame is deleted from the event loop).
    CloseFrame(true);
    EngineRequest done(req::ReqPlotSheetDone, target);
    done.SetInteger(1, 1);
    view->PostRequest(done, 16);
}

void CFramePropSheet::OnOkAll()
{
    CLWZPropertyPage* active = Page(ActiveIndex());
    if (active && active->IsOpened() && !active->OnKillActive()) return;
    SaveActivePage();
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i)->IsOpened()) Page(i)->OnOK();
    const FrameProperties& frame = *record_.frame;
    // Compared after the pages have written to the block. A change of unit alone counts, since the
    // frame keeps its size in that unit.
    const bool sized = frame.width != width_ || frame.height != height_ || frame.depth != depth_ || frame.unit != unit_;
    record_.frame->changes |= FrameProperties::kAccepted;
    HandBack(view_, sized);
}

void CFramePropSheet::OnCancelAll()
{
    // Closed, not accepted: every change bit is dropped.
    record_.frame->changes = FrameProperties::kCancelled;
    SaveActivePage();
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i)->IsOpened()) Page(i)->OnCancel();
    // Sizes the pages wrote are not sent along: false makes HandBack put back the lengths saved by
    // the constructor, when there are any.
    HandBack(view_, false);
}

bool OpenFramePropertiesSheet(LumenwriteView& view, EngineRequest& asking)
{
    void* block = nullptr;
    // GetPointer fills block before the later tests read it, so the order of these conditions
    // matters. False tells the caller that no sheet was made for this request.
    if (asking.Code() != req::ReqFrameProperties || !asking.GetPointer(1, block) || !block ||
        static_cast<FrameProperties*>(block)->frameClass == PlotFrameNode::kPlotFrameClass)
        return false;
    // The sheet keeps the request: the block is its until it hands it back.
    auto* sheet = new CFramePropSheet(std::make_unique<EngineRequest>(asking), &view);
    if (!sheet->CreateInFrame(&view)) delete sheet;
    return true;
}
