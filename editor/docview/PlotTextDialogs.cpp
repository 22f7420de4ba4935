/*
 * Edits the texts of a plot in two modal dialogs, one for the list of texts and one for the font
 * of a single text. The list is copied from the plot and all edits go to that copy; current_
 * counts from 1 and is 0 when no text is shown. The fields on screen belong to the current text,
 * so they are stored into it before another text, anchor or direction form is shown, and are then
 * loaded afresh. A field that cannot be read stops the switch and keeps the old display. The font
 * dialog works on its own controls and hands a font back only after OK.
 */
#include "PlotTextDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "AppAlerts.h"
#include "AppResources.h"
#include "ColourCombo.h"
#include "ComputeSettings.h"
#include "DialogHelpers.h"
#include "PlotCamera.h"
#include "PlotObject.h"
#include "RequestRouting.h"
#include "SpinEdit.h"
#include "TextConvert.h"
#include "ViewDialogs.h"
#include "ViewFiles.h"
#include "AlertIds.h"
#include "DialogIds.h"

namespace {

using dlgitem::Check;
using dlgitem::Checked;
using dlgitem::Item;

// Edits come back trimmed, labels as they are. A missing control or one of another type, such as a
// combo box, gives an empty string, which ReadNumber treats as unreadable.
std::string Text(QWidget* dialog, unsigned id)
{
    QWidget* w = afx::GetDlgItem(dialog, id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().trimmed().toStdString();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
    return {};
}

// Does nothing when the dialog has no line edit with this id, so callers need not test for a
// control the template leaves out.
void SetText(QWidget* dialog, unsigned id, const std::string& text)
{
    if (auto* edit = Item<QLineEdit>(dialog, id)) edit->setText(QString::fromStdString(text));
}

// The message naming the field (the text of a hidden label), the field
// selected for another try.
void Refuse(QWidget* dialog, unsigned labelId, unsigned field)
{
    ShowAlert(AlertWarning, alertid::kBadValue, Text(dialog, labelId).c_str());
    if (auto* edit = Item<QLineEdit>(dialog, field)) {
        edit->selectAll();
        edit->setFocus();
    }
}

// The plot's colours are 0x00RRGGBB, the colour list's 0x00BBGGRR.
std::uint32_t SwapRedBlue(std::uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

void LoadTemplate(QDialog& dialog, unsigned id, afx::DialogTemplate& tmpl)
{
    // When the template cannot be loaded the dialog stays without its controls, so later code has
    // to look up each control and accept that it may be missing.
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), id, tmpl)) dialog.setFixedSize(afx::BuildDialogControls(tmpl, &dialog));
    dialog.setWindowTitle(QString::fromStdString(tmpl.caption));
    // The buttons are found by object name, which is the template id. The lambda calls accept() on
    // the dialog when clicked, long after construction, so the virtual call reaches the derived
    // dialog's own checks.
    if (auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("1"))) {
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.accept(); });
    }
    if (auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("2")))
        QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.reject(); });
}

// A control's state: 0 hidden (and disabled), 1 shown disabled, 2 shown.
void ShowControl(QWidget* dialog, unsigned id, int state)
{
    QWidget* w = afx::GetDlgItem(dialog, id);
    if (!w) return;
    // A numeric field goes with its arrows.
    QWidget* shown = w;
    // Hiding the edit alone would leave its arrows on screen, so visibility is set on the holder
    // around both, while the enabled state is set on the edit and the holder alike.
    if (auto* spin = dynamic_cast<CSpinEdit*>(w)) shown = spin->Holder();
    shown->setVisible(state != 0);
    w->setEnabled(state == 2);
    if (shown != w) shown->setEnabled(state == 2);
}

void ShowGroup(QWidget* dialog, std::initializer_list<unsigned> ids, int state)
{
    for (unsigned id : ids) ShowControl(dialog, id, state);
}

// A plain widget that paints through a function, in the place (and under
// the name) of the template's control.
class PaintedArea : public QWidget {
public:
    // The new widget takes over the geometry and object name of place, which must have a parent
    // widget. The name of the old control is cleared so that a lookup by id finds this widget and
    // not the hidden one.
    PaintedArea(QWidget* place, std::function<void(QPainter&, const QRect&)> paint)
        : QWidget(place->parentWidget()), paint_(std::move(paint))
    {
        setGeometry(place->geometry());
        setObjectName(place->objectName());
        place->hide();
        place->setObjectName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paint_(painter, rect());
    }

private:
    std::function<void(QPainter&, const QRect&)> paint_;
};

}  // namespace

// ---- The font of a text -----------------------------------------------------------------------------

namespace {
constexpr unsigned kUseDefault = 6104, kFace = 1136, kStyle = 1137, kSize = 1138, kFontColour = 6137, kSample = 6010;
constexpr unsigned kFirstStyleName = 6178, kSizeName = 6182;
constexpr int kSizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 32, 36, 48, 72};
// The style list's entries: regular, italic, bold, bold italic.
constexpr std::uint32_t kShownStyle = PlotFont::kItalic | PlotFont::kBold;
// Italic counts 1 and bold 2, so bold italic is entry 3. The captions are read from label 6178
// plus the entry, so this numbering and the order of those labels must stay in step. StyleBits is
// the inverse.
int StyleEntry(std::uint32_t style) { return ((style & PlotFont::kItalic) ? 1 : 0) | ((style & PlotFont::kBold) ? 2 : 0); }
std::uint32_t StyleBits(int entry) { return ((entry & 1) ? PlotFont::kItalic : 0u) | ((entry & 2) ? PlotFont::kBold : 0u); }
}  // namespace

// Builds the controls but shows no particular font; LoadFont has to follow before the dialog runs.
// The default box starts checked only if both useDefault and canUseDefault hold.
CPlotLabelsFontDlg::CPlotLabelsFontDlg(const PlotFont& defaults, std::uint32_t background, bool useDefault, bool canUseDefault,
                                       QWidget* parent)
    : QDialog(parent), defaults_(defaults), background_(background), canUseDefault_(canUseDefault)
{
    LoadTemplate(*this, dialogid::kPlotLabelsFontDlg, template_);
    face_ = Item<QComboBox>(this, kFace);
    style_ = Item<QComboBox>(this, kStyle);
    size_ = Item<QComboBox>(this, kSize);
    if (!face_) face_ = new QComboBox(this);
    if (!style_) style_ = new QComboBox(this);
    if (!size_) size_ = new QComboBox(this);
    face_->setEditable(false);
    face_->addItems(QFontDatabase::families());
    style_->setEditable(false);
    for (int entry = 0; entry < 4; ++entry)
        style_->addItem(QString::fromStdString(Text(this, kFirstStyleName + static_cast<unsigned>(entry))), entry);
    size_->setEditable(true);
    for (int size : kSizes) size_->addItem(QString::number(size));
    if (auto* place = Item<QComboBox>(this, kFontColour)) {
        // The geometry has to be taken before the template's combo is deleted. The colour combo
        // then gets the same object name, so the id still leads to a control.
        const QRect box = place->geometry();
        delete place;
        colour_ = new CColorCombo(kFontColour, 20, 26, this);
        colour_->setObjectName(QString::number(kFontColour));
        colour_->Holder()->setGeometry(box.x(), box.y(), box.width(), std::max(box.height(), 22));
        colour_->Init(0);
        colour_->Holder()->show();
        colour_->onSelectionChange = [this] {
            if (sample_) sample_->update();
        };
    }
    if (QWidget* place = afx::GetDlgItem(this, kSample)) {
        if (auto* label = qobject_cast<QLabel*>(place)) sampleText_ = label->text();
        sample_ = new PaintedArea(place, [this](QPainter& painter, const QRect& area) {
            painter.fillRect(area, background_ == kNoBackground ? QColor(Qt::white) : QColor::fromRgb(background_ & 0xFFFFFF));
            PlotFont shown;
            // StoreFont writes nothing when the size is unreadable, for instance while the size
            // field is empty. The sample then draws a fresh PlotFont with the default font's size,
            // or 10 when that has none.
            if (!StoreFont(shown)) shown.size = defaults_.size > 0 ? defaults_.size : 10;
            QFont font(QString::fromStdString(shown.face));
            font.setPointSize(std::clamp(shown.size, 1, 999));
            font.setItalic(shown.style & PlotFont::kItalic);
            font.setBold(shown.style & PlotFont::kBold);
            font.setUnderline(shown.style & PlotFont::kUnderlined);
            painter.setFont(font);
            painter.setPen(QColor::fromRgb(shown.colour & 0xFFFFFF));
            painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, sampleText_);
        });
        sample_->show();
    }
    Check(this, kUseDefault, useDefault && canUseDefault);
    if (auto* box = Item<QCheckBox>(this, kUseDefault)) connect(box, &QCheckBox::clicked, this, [this] { DefaultClicked(); });
    connect(face_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { sample_ ? sample_->update() : void(); });
    connect(style_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { sample_ ? sample_->update() : void(); });
    connect(size_, &QComboBox::currentTextChanged, this, [this](const QString&) { sample_ ? sample_->update() : void(); });
    EnableControls();
}

CPlotLabelsFontDlg::~CPlotLabelsFontDlg() = default;

// Puts a font into the controls. StoreFont is the way back, and what the controls cannot express
// is carried between the two in keptStyle_.
void CPlotLabelsFontDlg::ShowFont(const PlotFont& font)
{
    const QString face = QString::fromStdString(font.face);
    // MatchFixedString ignores case, so a face stored as "arial" finds the entry "Arial" and no
    // second entry is inserted.
    int at = face.isEmpty() ? -1 : face_->findText(face, Qt::MatchFixedString);
    if (at < 0 && !face.isEmpty()) {
        // A face this machine lacks is still the text's.
        face_->insertItem(0, face);
        at = 0;
    }
    // Nothing chosen shows the first face.
    face_->setCurrentIndex(at >= 0 ? at : 0);
    style_->setCurrentIndex(style_->findData(StyleEntry(font.style)));
    size_->setEditText(QString::number(font.size > 0 ? font.size : 10));
    // Style bits without an entry in the list, such as underlined, are set aside here and added
    // again by StoreFont. Without this, opening the dialog and pressing OK would drop them.
    keptStyle_ = font.style & ~kShownStyle;
    if (colour_) colour_->SelectColour(SwapRedBlue(font.colour & 0xFFFFFF));
    if (sample_) sample_->update();
}

void CPlotLabelsFontDlg::LoadFont(const PlotFont& font) { ShowFont(font); }

// Reads the controls into font. The size is tested before anything is assigned, so a false result
// leaves font as it was; the sample and the check in accept() rely on that. Fields whose control
// has no selection also keep their old value.
bool CPlotLabelsFontDlg::StoreFont(PlotFont& font) const
{
    bool ok = false;
    const QString text = size_->currentText().trimmed();
    const int size = text.toInt(&ok);
    // The size must be a whole number from 1 to 999: "12" passes, while "10.5", "0" and an empty
    // field fail.
    if (!ok || size < 1 || size > 999) return false;
    if (face_->currentIndex() >= 0) font.face = face_->currentText().toStdString();
    font.size = size;
    font.style = keptStyle_ | (style_->currentIndex() >= 0 ? StyleBits(style_->currentData().toInt()) : 0u);
    if (colour_ && colour_->currentIndex() >= 0) font.colour = SwapRedBlue(colour_->GetComboSelectionData() & 0xFFFFFF);
    font.useDefault = Checked(const_cast<CPlotLabelsFontDlg*>(this), kUseDefault);
    return true;
}

void CPlotLabelsFontDlg::EnableControls()
{
    // With canUseDefault_ false, the font fields and the default box are all disabled, so the
    // dialog merely displays a font. Otherwise the fields open up once the default box is
    // unchecked.
    const bool own = canUseDefault_ && !Checked(this, kUseDefault);
    for (QWidget* w : {static_cast<QWidget*>(face_), static_cast<QWidget*>(style_), static_cast<QWidget*>(size_)}) w->setEnabled(own);
    if (colour_) {
        colour_->setEnabled(own);
        colour_->Holder()->setEnabled(own);
    }
    if (QWidget* box = afx::GetDlgItem(this, kUseDefault)) box->setEnabled(canUseDefault_);
}

// Checking the box leaves the old values in the greyed fields, and StoreFont still returns them
// along with useDefault. A caller that wants the default font's values must put them in itself, as
// EditFont does.
void CPlotLabelsFontDlg::DefaultClicked()
{
    // Leaving the default starts from the default font.
    if (!Checked(this, kUseDefault)) ShowFont(defaults_);
    EnableControls();
    if (sample_) sample_->update();
}

void CPlotLabelsFontDlg::accept()
{
    // The probe is thrown away; it serves to test the size while the dialog is still open. The
    // chosen colours are committed only after that test has passed.
    PlotFont probe;
    if (!StoreFont(probe)) {
        ShowAlert(AlertWarning, alertid::kBadValue, Text(this, kSizeName).c_str());
        size_->setFocus();
        if (QLineEdit* edit = size_->lineEdit()) edit->selectAll();
        return;
    }
    if (colour_) colour_->CommitColours();
    QDialog::accept();
}

// Returns true and changes font only after OK. Whether the default box starts checked depends on
// the useDefault argument, not on font.useDefault, and textExists false makes the dialog
// display-only.
bool RunPlotTextFontDialog(PlotFont& font, const PlotFont& defaults, QWidget* parent, std::uint32_t background, bool useDefault,
                           bool textExists)
{
    CPlotLabelsFontDlg dialog(defaults, background, useDefault, textExists, parent);
    dialog.LoadFont(font);
    if (RunViewModal(dialog) != QDialog::Accepted) return false;
    // Starting from the caller's font keeps the parts StoreFont leaves alone, such as the colour
    // when no colour is selected.
    PlotFont chosen = font;
    if (!dialog.StoreFont(chosen)) return false;
    font = chosen;
    return true;
}

// ---- The texts of a plot ----------------------------------------------------------------------------

namespace {
// The numbers 6104 and 6137 also appear among the font dialog's ids. Controls are looked up inside
// one dialog, so the two sets do not meet.
constexpr unsigned kNumber = 6038, kNumberArrows = 6211, kText = 6039, kAdd = 6068, kDelete = 6069, kFont = 6070;
constexpr unsigned kAtPoint = 6079, kHeader = 6080, kFooter = 6081;
constexpr unsigned kPosition[3] = {6040, 6041, 6042};
constexpr unsigned kHorizontal = 6136, kVertical = 6137;
constexpr unsigned kDefaultDirection = 6104, kAsVector = 6082, kAsAngles = 6083;
constexpr unsigned kVector[3] = {6043, 6044, 6045};
constexpr unsigned kAngle1 = 6046, kAngle1Arrows = 6212, kAngle2 = 6047, kAngle2Arrows = 6213;
constexpr unsigned kNumberName = 6185, kAngleName = 6186, kAzimuthName = 6187, kElevationName = 6188;
constexpr unsigned kPositionName = 6192, kVectorName = 6193;
// Each pair holds the template label with the entry's caption and the value stored in the text.
// The list order differs from the values: the first entry here stores 1, the second 0.
constexpr std::pair<unsigned, int> kHorizontalEntries[] = {{6182, 1}, {6183, 0}, {6184, 2}};
constexpr std::pair<unsigned, int> kVerticalEntries[] = {{6178, 0}, {6179, 1}, {6180, 2}, {6181, 3}};
constexpr double kPi = 3.14159265358979323846;

// Ten significant digits hide the rounding noise of a double, so 0.1 + 0.2 appears as 0.3 and not
// as 0.30000000000000004.
std::string Number(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// Empty or non-numeric text is refused before out is touched. A number too large for a double
// would come out infinite and is refused as well, though out has been written by then.
bool ReadNumber(QWidget* dialog, unsigned id, double& out)
{
    const std::string text = Text(dialog, id);
    if (text.empty() || !IsNumberText(text.c_str())) return false;
    out = std::atof(text.c_str());
    return std::isfinite(out);
}

// A value without an entry makes findData return -1, which clears the selection. StoreControls
// skips a combo without a selection, so the text keeps that value.
void SelectData(QComboBox* combo, int value)
{
    if (combo) combo->setCurrentIndex(combo->findData(value));
}
}  // namespace

// Clears the tiny remainders of trigonometry. The cosine of 90 degrees comes out as about 6e-17;
// scaled by 0.01 and added to 1 it falls below the precision of a double, so subtracting 1 leaves
// exactly 0. Without this the field would show 6.123e-17.
void CPlotTextDlg::CleanVector(double* values, int count)
{
    for (int i = 0; i < count; ++i) values[i] = ((values[i] * 0.01 + 1) - 1) * 100;
}

CPlotTextDlg::CPlotTextDlg(QWidget* parent) : QDialog(parent) { LoadTemplate(*this, dialogid::kPlotTextDlg, template_); }

CPlotTextDlg::~CPlotTextDlg() = default;

// The dimension, the list and the current number must be set before Setup, which takes ranges,
// captions and the first display from them and does its work only once. The plot itself is not
// changed.
void CPlotTextDlg::LoadFromPlot(const PlotObject& plot)
{
    dimensions_ = plot.IsPlane() ? 2 : 3;
    items_ = plot.texts;
    current_ = items_.empty() ? 0 : 1;
    defaultFont_ = plot.axesFont;
    defaultFont_.useDefault = true;
    RecountHeaderFooter();
    Setup();
}

// Has to run after a text is removed or its anchor changes, and before ShowPositionControls, which
// uses the two flags to decide which anchors are still free.
void CPlotTextDlg::RecountHeaderFooter()
{
    headerUsed_ = footerUsed_ = false;
    for (const PlotText& t : items_) {
        if (t.inHeader) headerUsed_ = true;
        else if (t.inFooter) footerUsed_ = true;
    }
}

void CPlotTextDlg::Setup()
{
    if (setUp_) return;
    setUp_ = true;
    // The setting and the member run opposite ways: a stored 1, also the fallback, means vector
    // fields (mode 0), and a stored 0 means angle fields (mode 1). accept() writes it back with
    // the same reversal.
    orientationMode_ = viewfiles::ReadInt(kSection, kVectorKey, 1) == 0 ? 1 : 0;
    // Fills a combo with captions taken from template labels and attaches the stored value as item
    // data, so the code selects and reads entries by value, never by position.
    auto fill = [this](unsigned id, const auto& entries) {
        auto* combo = Item<QComboBox>(this, id);
        if (!combo) return;
        combo->setEditable(false);
        combo->clear();
        for (const auto& [label, value] : entries) combo->addItem(QString::fromStdString(Text(this, label)), value);
    };
    fill(kHorizontal, kHorizontalEntries);
    fill(kVertical, kVerticalEntries);
    compsettings::GroupRadios(this, {kAtPoint, kHeader, kFooter});
    compsettings::GroupRadios(this, {kAsVector, kAsAngles});
    const int count = static_cast<int>(items_.size());
    // The number runs from 1 to the count, or is fixed at 0 when there are no texts. SetNumber
    // keeps the same rule later on.
    number_ = compsettings::AttachSpin(this, kNumber, kNumberArrows, count ? 1 : 0, count, current_, 3);
    angle1_ = compsettings::AttachSpin(this, kAngle1, kAngle1Arrows, -360, 360, 0, 5);
    angle2_ = compsettings::AttachSpin(this, kAngle2, kAngle2Arrows, -180, 180, 0, 5);
    // Connected after the field has its first value, and it reacts to typing as well as to the
    // arrows, so NumberChanged must put up with half-typed numbers.
    if (number_) connect(number_, &QLineEdit::textChanged, this, [this] { NumberChanged(); });
    if (auto* b = Item<QPushButton>(this, kAdd)) connect(b, &QPushButton::clicked, this, [this] { AddText(); });
    if (auto* b = Item<QPushButton>(this, kDelete)) connect(b, &QPushButton::clicked, this, [this] { DeleteCurrentText(0); });
    if (auto* b = Item<QPushButton>(this, kFont)) connect(b, &QPushButton::clicked, this, [this] { EditFont(); });
    for (unsigned id : {kAtPoint, kHeader, kFooter})
        if (auto* b = Item<QRadioButton>(this, id)) connect(b, &QRadioButton::clicked, this, [this] { AnchorClicked(); });
    for (unsigned id : {kAsVector, kAsAngles, kDefaultDirection})
        if (auto* b = Item<QAbstractButton>(this, id)) connect(b, &QAbstractButton::clicked, this, [this] { OrientationClicked(); });
    if (dimensions_ == 3) {
        // Plots in space name the angles otherwise.
        const std::pair<unsigned, unsigned> captions[] = {{kAsAngles, 6189}, {kDefaultDirection, 6190}, {6020, 6191}};
        for (const auto& [control, label] : captions) {
            const std::string caption = Text(this, label);
            if (caption.empty()) continue;
            if (auto* b = Item<QAbstractButton>(this, control)) b->setText(QString::fromStdString(caption));
            else if (auto* l = Item<QLabel>(this, control)) l->setText(QString::fromStdString(caption));
        }
    }
    UpdateControls();
    LoadControls();
}

// Sets which controls are visible and enabled, while LoadControls sets what they contain. After a
// change of current_ both are needed.
void CPlotTextDlg::UpdateControls()
{
    ShowPositionControls();
    ShowOrientationControls();
    ShowAlignmentControls();
    const int s = HasCurrent() ? 2 : 1;
    ShowGroup(this, {6010, kNumber, kDelete, 6011, kText}, s);
}

void CPlotTextDlg::ShowPositionControls()
{
    const int s = HasCurrent() ? 2 : 1;
    const PlotText* t = HasCurrent() ? &items_[static_cast<std::size_t>(current_ - 1)] : nullptr;
    ShowControl(this, kAtPoint, s);
    // A plot has at most one header and one footer. If text 1 is the header, this button is greyed
    // while text 2 is shown, but stays enabled for text 1 so that its own choice remains
    // available.
    ShowControl(this, kHeader, headerUsed_ && !(t && t->inHeader) ? 1 : s);
    ShowControl(this, kFooter, footerUsed_ && !(t && t->inFooter) ? 1 : s);
    const int position = t && (t->inHeader || t->inFooter) ? 1 : s;
    ShowGroup(this, {6014, kPosition[0], 6015, kPosition[1]}, position);
    ShowGroup(this, {6016, kPosition[2]}, dimensions_ == 3 ? position : 0);
}

void CPlotTextDlg::ShowOrientationControls()
{
    const PlotText* t = HasCurrent() ? &items_[static_cast<std::size_t>(current_ - 1)] : nullptr;
    const int a = !t || t->orientationDefault ? 1 : 2;
    const bool space = dimensions_ == 3;
    // Only one form of the direction is visible at a time. Its fields are greyed while the text
    // uses the default direction, and the third coordinate and second angle appear only for plots
    // in space.
    const int vector = orientationMode_ == 0 ? a : 0, angles = orientationMode_ == 1 ? a : 0;
    ShowGroup(this, {6017, kVector[0], 6018, kVector[1]}, vector);
    ShowGroup(this, {6019, kVector[2]}, space ? vector : 0);
    ShowGroup(this, {6020, kAngle1}, angles);
    ShowGroup(this, {6021, kAngle2}, space ? angles : 0);
    ShowControl(this, kDefaultDirection, t ? 2 : 1);
    ShowGroup(this, {kAsVector, kAsAngles}, t ? 2 : 1);
}

void CPlotTextDlg::ShowAlignmentControls()
{
    const PlotText* t = HasCurrent() ? &items_[static_cast<std::size_t>(current_ - 1)] : nullptr;
    ShowGroup(this, {6012, kHorizontal}, t ? 2 : 1);
    ShowGroup(this, {6013, kVertical}, t && !t->inHeader && !t->inFooter ? 2 : 1);
}

void CPlotTextDlg::LoadControls()
{
    // Setting the controls can trigger their change handlers. The flag makes those return at once;
    // otherwise half-loaded fields could be stored back into the text.
    loading_ = true;
    const PlotText* t = HasCurrent() ? &items_[static_cast<std::size_t>(current_ - 1)] : nullptr;
    SetText(this, kText, t ? t->text : std::string());
    // The anchor and the position.
    Check(this, kAtPoint, !t || (!t->inHeader && !t->inFooter));
    Check(this, kHeader, t && t->inHeader);
    Check(this, kFooter, t && t->inFooter);
    const double position[3] = {t ? t->position.x : 0, t ? t->position.y : 0, t ? t->position.z : 0};
    for (int i = 0; i < dimensions_; ++i) SetText(this, kPosition[i], t ? Number(position[i]) : "0");
    // The direction, as a vector or as whole degrees.
    Check(this, kDefaultDirection, !t || t->orientationDefault);
    Check(this, kAsVector, orientationMode_ == 0);
    Check(this, kAsAngles, orientationMode_ == 1);
    // A default direction, or no text at all, is shown as 1, 0, 0, the same vector StoreControls
    // writes for the default.
    double v[3] = {1, 0, 0};
    if (t && !t->orientationDefault) v[0] = t->orientation.x, v[1] = t->orientation.y, v[2] = t->orientation.z;
    if (orientationMode_ == 0) {
        for (int i = 0; i < dimensions_; ++i) SetText(this, kVector[i], Number(v[i]));
    } else if (dimensions_ == 2) {
        double p[3] = {v[0], v[1], 0};
        ConvertAngleValue(coordsys::kCartesian2d, coordsys::kPolarDegrees, p);
        CleanVector(p, 2);
        if (angle1_) angle1_->SetValue(static_cast<int>(std::trunc(p[1])), true);
    } else {
        double p[3] = {v[0], v[1], v[2]};
        // After the conversion p[1] is the angle from the z axis and p[2] the azimuth. The second
        // field shows the elevation instead: the direction 0, 0, 1 has p[1] = 0 and so an
        // elevation of 90.
        ConvertPoint3D(coordsys::kCartesian3d, coordsys::kSphericalDegrees, p);
        CleanVector(p, 3);
        if (angle1_) angle1_->SetValue(static_cast<int>(std::trunc(p[2])), true);
        if (angle2_) angle2_->SetValue(static_cast<int>(std::trunc(90 - p[1])), true);
    }
    // The alignment: a header or footer has no vertical one.
    SelectData(Item<QComboBox>(this, kHorizontal), t ? t->horizontalAlign : 0);
    SelectData(Item<QComboBox>(this, kVertical), t && !t->inHeader && !t->inFooter ? t->verticalAlign : 0);
    loading_ = false;
}

// Writes the fields into the current text, and succeeds trivially when there is none. The fields
// are taken in order, so when a later one is refused, the earlier ones, such as the wording, are
// already stored.
bool CPlotTextDlg::StoreControls()
{
    // The direction is read in the form the fields show (orientationMode_),
    // whatever radio button was just clicked.
    PlotText* t = Current();
    if (!t) return true;
    auto* text = Item<QLineEdit>(this, kText);
    // Read directly from the edit because Text() would trim it; leading and trailing spaces belong
    // to the text.
    if (text) t->text = text->text().toStdString();
    // The anchor.
    if (Checked(this, kHeader)) {
        t->SetHeader(true);
    } else if (Checked(this, kFooter)) {
        t->SetFooter(true);
    } else {
        double p[3] = {0, 0, 0};
        // All coordinates are read before the first is assigned, so a bad one leaves both the old
        // position and the old anchor in place.
        for (int i = 0; i < dimensions_; ++i)
            if (!ReadNumber(this, kPosition[i], p[i])) return Refuse(this, kPositionName, kPosition[i]), false;
        t->inHeader = t->inFooter = false;
        t->position.count = dimensions_;
        t->position.x = p[0], t->position.y = p[1], t->position.z = dimensions_ == 3 ? p[2] : 0;
    }
    // The alignment.
    if (auto* h = Item<QComboBox>(this, kHorizontal); h && h->currentIndex() >= 0) t->horizontalAlign = h->currentData().toInt();
    if (t->inHeader || t->inFooter) t->verticalAlign = 0;
    else if (auto* v = Item<QComboBox>(this, kVertical); v && v->currentIndex() >= 0) t->verticalAlign = v->currentData().toInt();
    // The direction.
    if (Checked(this, kDefaultDirection)) {
        t->orientation = PlotPoint();
        t->orientation.x = 1, t->orientation.y = 0, t->orientation.z = 0;
        t->orientation.count = dimensions_;
        t->orientationDefault = true;
        return true;
    }
    double v[3] = {0, 0, 0};
    if (orientationMode_ == 1) {
        int first = 0, second = 0;
        // ParseText takes over what was typed before GetValue reads it. A missing angle control
        // counts as 0 degrees.
        if (angle1_ && (!angle1_->ParseText() || !angle1_->GetValue(&first))) {
            angle1_->ReportInvalidValue(this, dimensions_ == 3 ? kAzimuthName : kAngleName);
            return false;
        }
        if (dimensions_ == 3 && angle2_ && (!angle2_->ParseText() || !angle2_->GetValue(&second))) {
            angle2_->ReportInvalidValue(this, kElevationName);
            return false;
        }
        if (dimensions_ == 2) {
            v[0] = std::cos(first * kPi / 180), v[1] = std::sin(first * kPi / 180);
        } else {
            // Turns the elevation back into the angle from the z axis, the reverse of
            // LoadControls. Azimuth 0 and elevation 90 give polar 0 and so the vector 0, 0, 1.
            // Angles yield a vector of length 1.
            const double polar = (90 - second) * kPi / 180, azimuth = first * kPi / 180;
            v[0] = std::sin(polar) * std::cos(azimuth), v[1] = std::sin(polar) * std::sin(azimuth), v[2] = std::cos(polar);
        }
    } else {
        for (int i = 0; i < dimensions_; ++i)
            if (!ReadNumber(this, kVector[i], v[i])) return Refuse(this, kVectorName, kVector[i]), false;
        // A direction of no length points nowhere.
        if (v[0] == 0 && v[1] == 0 && v[2] == 0) return Refuse(this, kVectorName, kVector[0]), false;
    }
    CleanVector(v, dimensions_);
    t->orientation.x = v[0], t->orientation.y = v[1], t->orientation.z = dimensions_ == 3 ? v[2] : 0;
    t->orientation.count = dimensions_;
    t->orientationDefault = false;
    return true;
}

// Sets range and value together after the list has changed. Without the flag NumberChanged would
// take the new value for a user's choice and store the fields of the old text again. The previous
// flag is restored, so a call during loading does not end it early.
void CPlotTextDlg::SetNumber(int value)
{
    if (!number_) return;
    const int count = static_cast<int>(items_.size());
    const bool was = loading_;
    loading_ = true;
    number_->SetRange(count ? 1 : 0, count, value, false, 0, 5);
    loading_ = was;
}

// Leaves the current text for the typed one: unreadable numbers are ignored, the fields are
// stored, and a blank text is dropped. Only then does current_ move, since StoreControls writes to
// whichever text it names.
void CPlotTextDlg::NumberChanged()
{
    if (loading_ || !number_) return;
    int n = 0;
    if (!number_->ParseText() || !number_->GetValue(&n)) return;
    if (n == current_) return;
    if (!StoreControls()) {
        // The shown text stays until its fields can be read.
        SetNumber(current_);
        return;
    }
    if (HasCurrent() && Current()->text.find_first_not_of(" \t") == std::string::npos) {
        // Here n still counts the blank text; DeleteCurrentText corrects it for the removal.
        DeleteCurrentText(n);
        return;
    }
    // A number outside the list selects no text, so current_ never points past the end of items_.
    current_ = n >= 1 && n <= static_cast<int>(items_.size()) ? n : 0;
    UpdateControls();
    LoadControls();
}

// Appends a text with the default font and makes it current. Nothing is added if the shown text
// cannot be stored. After a blank text is erased current_ is out of date until it is set to the
// new last number.
void CPlotTextDlg::AddText()
{
    if (!StoreControls()) return;
    // A text left empty is not kept.
    if (HasCurrent() && Current()->text.find_first_not_of(" \t") == std::string::npos) items_.erase(items_.begin() + (current_ - 1));
    PlotText added(dimensions_);
    added.font = PlotFont();
    added.font.useDefault = true;
    items_.push_back(added);
    current_ = static_cast<int>(items_.size());
    RecountHeaderFooter();
    SetNumber(current_);
    UpdateControls();
    LoadControls();
    if (QWidget* field = afx::GetDlgItem(this, kText)) field->setFocus();
}

// Removes the current text without storing its fields. requested is the number to show next,
// counted before the removal, or 0 for none in particular.
void CPlotTextDlg::DeleteCurrentText(int requested)
{
    if (!HasCurrent()) return;
    const int deleted = current_;
    items_.erase(items_.begin() + (deleted - 1));
    const int count = static_cast<int>(items_.size());
    // Later texts move down by one. Deleting 2 of 5 with 4 requested shows 3, while a request for
    // 1 stays 1. With no request the follower takes the place, and after deleting 5 of 5 the clamp
    // gives 4. An emptied list gives 0.
    int next = requested > 0 ? (requested >= deleted ? requested - 1 : requested) : deleted;
    current_ = std::clamp(next, count ? 1 : 0, count);
    RecountHeaderFooter();
    SetNumber(current_);
    UpdateControls();
    LoadControls();
}

// Without a current text the dialog shows the default font with its controls disabled, and the
// result is discarded.
void CPlotTextDlg::EditFont()
{
    PlotText* t = Current();
    PlotFont font = t ? t->font : defaultFont_;
    if (!RunPlotTextFontDialog(font, defaultFont_, this, CPlotLabelsFontDlg::kNoBackground, t ? t->font.useDefault : true, t != nullptr))
        return;
    if (!t) return;
    // A text that follows the default font has it.
    if (font.useDefault) {
        // Copies the default font's values as well as setting the flag, because the dialog may
        // return other values from its greyed fields.
        font = defaultFont_;
        font.useDefault = true;
    }
    t->font = font;
}

// The radio button has already changed, so StoreControls reads the new anchor. If it fails, the
// buttons are set back to what the text holds.
void CPlotTextDlg::AnchorClicked()
{
    if (loading_) return;
    if (!StoreControls()) {
        // The text keeps its anchor until its fields can be read.
        const PlotText* t = Current();
        Check(this, kAtPoint, !t || (!t->inHeader && !t->inFooter));
        Check(this, kHeader, t && t->inHeader);
        Check(this, kFooter, t && t->inFooter);
        return;
    }
    // The flags must be recounted before the position controls consult them. The reload then shows
    // what storing changed, such as the vertical alignment, which a header or footer resets to 0.
    RecountHeaderFooter();
    ShowPositionControls();
    ShowAlignmentControls();
    LoadControls();
}

// Stores the direction in the form still on screen and only then switches the mode, so the value
// carries over: the vector 1, 0 reappears as angle 0. When the default is turned off, the greyed
// fields are read, so the text starts from 1, 0, 0.
void CPlotTextDlg::OrientationClicked()
{
    if (loading_) return;
    if (!StoreControls()) {
        const PlotText* t = Current();
        Check(this, kDefaultDirection, !t || t->orientationDefault);
        Check(this, kAsVector, orientationMode_ == 0);
        Check(this, kAsAngles, orientationMode_ == 1);
        return;
    }
    orientationMode_ = Checked(this, kAsAngles) ? 1 : 0;
    ShowOrientationControls();
    LoadControls();
}

// The last text shown gets the same blank check as one left through the number field or the add
// button. The chosen direction form is saved only here, so Cancel keeps the earlier setting. The
// edited list stays in items_.
void CPlotTextDlg::accept()
{
    if (!StoreControls()) return;
    if (HasCurrent() && Current()->text.find_first_not_of(" \t") == std::string::npos) {
        items_.erase(items_.begin() + (current_ - 1));
        current_ = 0;
    }
    viewfiles::WriteInt(kSection, kVectorKey, orientationMode_ == 0 ? 1 : 0);
    QDialog::accept();
}
