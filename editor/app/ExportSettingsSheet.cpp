/*
 * Shows the stored export settings in three property pages and writes them back when the sheet is
 * accepted; it also holds the functions that run the export graphics dialog. Each page loads its
 * controls in OnInitDialog and writes in OnOK. What no control holds (a graphics record, the
 * stored flag word, the translator path) waits in members between those two calls. A page's
 * graphics button edits its record, which OnOK then saves. The program object supplies the
 * settings and the graphics service, and either may be absent.
 */
#include "ExportSettingsSheet.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "AppResources.h"
#include "DialogHelpers.h"
#include "ComputeSettings.h"
#include "FileTypeList.h"
#include "GraphicsService.h"
#include "IniPassSettings.h"
#include "ViewDialogs.h"
#include "LumenwriteApp.h"
#include "LumenwriteView.h"
#include "TextConvert.h"
#include "ViewFiles.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "DialogIds.h"

namespace {

using viewfiles::ReadText;

// A stored number, or fallback when none is stored: the export reads its
// settings so, and the pages show what the export will do.
int ReadInt(int section, int key, int fallback)
{
    LumenwriteApp* app = GetShellApp();
    IniDbase* settings = app ? app->Settings() : nullptr;
    TextString stored;
    // Presence is tested on the raw value first, so a key stored nowhere gives the fallback
    // whatever GetInt would do with it. GetInt then only has to convert, and its failure also
    // gives the fallback.
    if (!settings || !settings->ReadValue(IniKey(section, key), stored, RegistryStore::kHiveUserThenMachine)) return fallback;
    int value = fallback;
    return settings->GetInt(section, key, value, RegistryStore::kHiveUserThenMachine) ? value : fallback;
}
using viewfiles::WriteInt;
using viewfiles::WriteText;

using dlgitem::Check;
using dlgitem::Checked;
using dlgitem::Item;

// HTML.
constexpr int kHtml = 769, kStyleSheetKey = 770, kMathMLKey = 771, kPicturesKey = 772, kLinksKey = 777, kNotesKey = 778;
// The pictures of content, and the defaults of new views.
constexpr int kPictures = 1013, kFlagsKey = 1018, kZoomKey = 1019, kViews = 680, kViewZoomKey = 682;
// Bits of the word under kFlagsKey. The first two are alternatives: BuildFlags clears both and
// sets exactly one.
constexpr std::uint32_t kViewOptions = 0x20, kOwnOptions = 0x40, kViewZoom = 0x2000;
// A text whose entries are separated by '|'; OnInitDialog of the pictures page splits it into the
// zoom list.
constexpr unsigned kZoomList = 4235;
// RTF.
constexpr int kRtf = 789, kKindKey = 790, kSizesKey = 793, kTranslatorKey = 794;
constexpr unsigned kTranslatorFilter = 4348, kTranslatorTitle = 4368;

}  // namespace

// ---- Export graphics -----------------------------------------------------------------------------

namespace {
// Turns a type list into extension and description pairs. A null list gives an empty vector, so
// callers need not test for the graphics service themselves.
std::vector<ExportPictureType> PictureTypesOf(FileTypeList* list)
{
    std::vector<ExportPictureType> types;
    if (!list) return types;
    // EntryAt counts positions from 1, so the last one is Count() itself.
    for (int position = 1; position <= list->Count(); ++position) {
        int id = 0;
        const FileType* type = list->EntryAt(position, id);
        TextString extension, description;
        // Field 5 is the extension, field 1 the description. A type without an extension is left
        // out, while a missing description is let through as it is.
        if (!type || !type->GetField(5, extension) || extension.IsEmpty()) continue;
        type->GetField(1, description);
        types.push_back({extension.c_str(), description.c_str()});
    }
    return types;
}
}  // namespace

std::vector<ExportPictureType> ProgramExportTypes()
{
    LumenwriteApp* app = GetShellApp();
    return PictureTypesOf(app && app->Graphics() ? app->Graphics()->ExportTypes() : nullptr);
}

std::vector<ExportPictureType> ProgramImportTypes()
{
    LumenwriteApp* app = GetShellApp();
    return PictureTypesOf(app && app->Graphics() ? app->Graphics()->ImportTypes() : nullptr);
}

bool EditExportGraphics(QWidget* parent, ExportGraphicsRecord& record, int kind, bool pdfOnly, bool enableDefault)
{
    LumenwriteApp* app = GetShellApp();
    if (!app || !app->Settings()) return false;
    lw::typeset::IniPassSettings settings(*app->Settings());
    CExportGraphicsDlg dialog(parent, GetAppResourceHandle(), settings, record, kind, pdfOnly, enableDefault, ProgramExportTypes());
    dialog.SetMemberTypes(ProgramImportTypes());
    // The values are copied back only after OK. A false result covers both a cancelled dialog and
    // a program without settings.
    if (RunViewModal(dialog) != QDialog::Accepted) return false;
    record.CopyValues(dialog.Record());
    return true;
}

namespace {
void LoadGraphics(ExportGraphicsRecord& record, const std::array<int, ExportGraphicsRecord::kKeyCount>& keys)
{
    // Load is given nothing but the settings, so the record must know its keys beforehand. They
    // stay in the record, and SaveGraphics later relies on them to write to the same place.
    record.keys = keys;
    if (LumenwriteApp* app = GetShellApp(); app && app->Settings()) {
        lw::typeset::IniPassSettings settings(*app->Settings());
        record.Load(settings);
    }
}
void SaveGraphics(const ExportGraphicsRecord& record)
{
    if (LumenwriteApp* app = GetShellApp(); app && app->Settings()) {
        lw::typeset::IniPassSettings settings(*app->Settings());
        record.Save(settings);
    }
}
}  // namespace

// ---- HTML ----------------------------------------------------------------------------------------

CExportOptionsPage::CExportOptionsPage() : CLWZPropertyPage(dialogid::kExportOptionsPage, 0) {}

void CExportOptionsPage::OnInitDialog()
{
    // A setting the store does not hold shows what the export does without
    // it.
    Check(this, 6106, ReadInt(kHtml, kStyleSheetKey, 0) != 0);
    Check(this, 6104, ReadInt(kHtml, kLinksKey, 1) != 0);
    Check(this, 6105, ReadInt(kHtml, kNotesKey, 1) != 0);
    compsettings::GroupRadios(this, {6079, 6090});
    // Only kPicturesKey decides which radio is set; kMathMLKey is written by OnOK but not read
    // here.
    Check(this, ReadInt(kHtml, kPicturesKey, 1) != 0 ? 6090 : 6079, true);
    LoadGraphics(graphics_, ExportGraphicsRecord::kHtmlKeys);
    // The default picture type serves the pictures of mathematics.
    if (auto* button = Item<QPushButton>(this, 6068))
        connect(button, &QPushButton::clicked, this, [this] { EditExportGraphics(this, graphics_, 4, false, Checked(this, 6090)); });
}

void CExportOptionsPage::OnOK()
{
    // One radio choice goes into two keys as opposites: with pictures chosen, kMathMLKey gets 0
    // and kPicturesKey 1. Write them together, or the two will contradict each other.
    const bool pictures = Checked(this, 6090);
    WriteInt(kHtml, kStyleSheetKey, Checked(this, 6106) ? 1 : 0);
    WriteInt(kHtml, kMathMLKey, pictures ? 0 : 1);
    WriteInt(kHtml, kPicturesKey, pictures ? 1 : 0);
    WriteInt(kHtml, kLinksKey, Checked(this, 6104) ? 1 : 0);
    WriteInt(kHtml, kNotesKey, Checked(this, 6105) ? 1 : 0);
    SaveGraphics(graphics_);
}

// ---- Pictures ------------------------------------------------------------------------------------

CExportPictureOptionsPage::CExportPictureOptionsPage() : CLWZPropertyPage(dialogid::kExportPictureOptionsPage, 0) {}

// Bits the page has no control for pass through unchanged. From a stored 0x2043 with both checks
// off, the mask leaves 0x03 and the result is 0x43. With only viewOptions on, the low five bits go
// as well and the result is 0x20.
std::uint32_t CExportPictureOptionsPage::BuildFlags(std::uint32_t stored, bool viewOptions, bool viewZoom)
{
    std::uint32_t flags = stored & ~(kViewOptions | kOwnOptions | kViewZoom);
    if (viewOptions) flags = (flags & ~0x1Fu) | kViewOptions;
    else flags |= kOwnOptions;
    if (viewZoom) flags |= kViewZoom;
    return flags;
}

// The current magnification of the view, or without a view the default for new views, 100 when
// none is stored.
int CExportPictureOptionsPage::ViewZoom() const { return view_ ? view_->GetZoom() : ReadInt(kViews, kViewZoomKey, 100); }

void CExportPictureOptionsPage::EnableZoom()
{
    // The box 6116 means the view's magnification is used, so the page's own field and its label
    // are of use only while it is clear.
    if (zoom_) zoom_->setEnabled(!Checked(this, 6116));
    if (auto* label = Item<QWidget>(this, 6010)) label->setEnabled(!Checked(this, 6116));
}

void CExportPictureOptionsPage::OnInitDialog()
{
    // Kept whole until OnOK, where BuildFlags needs the bits that no control shows.
    stored_ = static_cast<std::uint32_t>(ReadInt(kPictures, kFlagsKey, 0));
    if (IniDbase* settings = GetShellApp() ? GetShellApp()->Settings() : nullptr)
        if (!settings->GetIntRange(kPictures, kZoomKey, minimum_, maximum_)) minimum_ = 50, maximum_ = 400;
    Check(this, 6115, (stored_ & kViewOptions) != 0);
    Check(this, 6116, (stored_ & kViewZoom) != 0);
    zoom_ = Item<QComboBox>(this, 6136);
    if (zoom_) {
        zoom_->setEditable(true);
        // Room for three digits and a percent sign, as in "400%"; OnOK strips the sign.
        zoom_->lineEdit()->setMaxLength(4);
        for (const QString& entry : QString::fromUtf8(GetResText(kZoomList).c_str()).split('|', Qt::SkipEmptyParts)) zoom_->addItem(entry);
        // The field shows the magnification in force: the view's when the flag is set, otherwise
        // the page's own.
        const int zoom = (stored_ & kViewZoom) ? ViewZoom() : ReadInt(kPictures, kZoomKey, 100);
        zoom_->setEditText(QString::number(zoom));
    }
    // The signal connected below answers only to the user's clicks, so the starting state has to
    // be set by this call.
    EnableZoom();
    if (auto* box = Item<QAbstractButton>(this, 6116))
        connect(box, &QAbstractButton::clicked, this, [this](bool on) {
            // Checking the box replaces the text with the view's magnification. Clearing it leaves
            // that number in the field as a starting point for editing.
            if (on && zoom_) zoom_->setEditText(QString::number(ViewZoom()));
            EnableZoom();
        });
}

void CExportPictureOptionsPage::OnOK()
{
    const std::uint32_t flags = BuildFlags(stored_, Checked(this, 6115), Checked(this, 6116));
    // An empty or zero magnification is the default; others are kept in
    // the range.
    int zoom = zoom_ ? zoom_->currentText().trimmed().remove('%').toInt() : 0;
    // With the range 50 to 400, "150%" gives 150, "30" gives 50 and "900" gives 400; text that is
    // no number converts to 0 and so gives 100.
    zoom = zoom <= 0 ? 100 : std::clamp(zoom, minimum_, maximum_);
    WriteInt(kPictures, kFlagsKey, static_cast<int>(flags));
    WriteInt(kPictures, kZoomKey, zoom);
}

// ---- RTF -----------------------------------------------------------------------------------------

CExportRTFPage::CExportRTFPage() : CLWZPropertyPage(dialogid::kExportRTFPage, 0) {}

int CExportRTFPage::Mode() const
{
    // Checked wants a non-const page; nothing is changed through the cast. With neither 6081 nor
    // 6080 set the mode is 0.
    auto* self = const_cast<CExportRTFPage*>(this);
    return Checked(self, 6081) ? 2 : Checked(self, 6080) ? 1 : 0;
}

void CExportRTFPage::EnableFile()
{
    // The file controls and the box 6104 matter in mode 2 only, and OnOK writes their values in
    // that mode only.
    const bool on = Mode() == 2;
    for (unsigned id : {6148u, 6104u, 6011u, 6038u, 6068u})
        if (auto* control = Item<QWidget>(this, id)) control->setEnabled(on);
}

void CExportRTFPage::OnInitDialog()
{
    compsettings::GroupRadios(this, {6079, 6080, 6081});
    // The kind is added to 6079 to find its radio, so it must stay within 0 to 2: a stored 5
    // becomes 2 and selects 6081.
    const int mode = std::clamp(ReadInt(kRtf, kKindKey, 1), 0, 2);
    Check(this, 6079 + static_cast<unsigned>(mode), true);
    Check(this, 6104, ReadInt(kRtf, kSizesKey, 1) != 0);
    path_ = ReadText(kRtf, kTranslatorKey);
    if (auto* field = Item<QLineEdit>(this, 6038)) {
        // The path can't be typed, so path_ and the field change together, in ChooseFile.
        field->setReadOnly(true);
        field->setText(QString::fromStdString(path_));
    }
    EnableFile();
    for (unsigned id : {6079u, 6080u, 6081u})
        if (auto* radio = Item<QAbstractButton>(this, id)) connect(radio, &QAbstractButton::clicked, this, [this] { EnableFile(); });
    if (auto* browse = Item<QPushButton>(this, 6068)) connect(browse, &QPushButton::clicked, this, [this] { ChooseFile(); });
    LoadGraphics(graphics_, ExportGraphicsRecord::kRtfKeys);
    if (auto* button = Item<QPushButton>(this, 6069))
        connect(button, &QPushButton::clicked, this, [this] { EditExportGraphics(this, graphics_, 3, false, true); });
}

void CExportRTFPage::ChooseFile()
{
    const std::string chosen = AskOpenFilePath(path_, GetResText(kTranslatorTitle).c_str(), GetResText(kTranslatorFilter).c_str());
    // An empty answer leaves the former path in place.
    if (chosen.empty()) return;
    path_ = chosen;
    if (auto* field = Item<QLineEdit>(this, 6038)) field->setText(QString::fromStdString(path_));
}

void CExportRTFPage::OnOK()
{
    const int mode = Mode();
    WriteInt(kRtf, kKindKey, mode);
    // Saved in every mode, hence before the early return below.
    SaveGraphics(graphics_);
    // The translator's settings belong to the extended editor only.
    if (mode != 2) return;
    WriteInt(kRtf, kSizesKey, Checked(this, 6104) ? 1 : 0);
    WriteText(kRtf, kTranslatorKey, path_);
}

// ---- Sheet ---------------------------------------------------------------------------------------

CExportSettingsDlg::CExportSettingsDlg(QWidget* parent) : CLWZPropertySheet(kCaption, parent)
{
    // The order of these calls matches PageIndex in the header; change both together.
    AddPage(&options_);
    AddPage(&pictures_);
    AddPage(&rtf_);
    SetPageMemory(kPageSection, kPageKey);
}
