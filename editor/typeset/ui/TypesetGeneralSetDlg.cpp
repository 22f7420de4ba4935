/*
 * Loads the general typesetting settings into members and controls in the constructor and writes
 * them back in accept. The three switches and folder pair 1 are held in members that ShowMembers
 * copies to the controls, while pair 2 lives only in its two edits. When bit 0 of (658, 665) or
 * (658, 672) is set, accept also copies that pair into the profile file located by ProfilePath.
 * The two picture records are edited through runGraphics and kept in graphics_ until accept saves
 * them; their buttons stay disabled until SetExportTypes brings a non-empty list.
 */
#include "TypesetGeneralSetDlg.h"

#include "FileNameField.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <filesystem>

#include "AppAlerts.h"
#include "FileSpec.h"
#include "PortableSettingsFile.h"
#include "ProfileFile.h"
#include "TypesetStrings.h"
#include "DialogControls.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"
#include "AlertIds.h"

namespace fs = std::filesystem;
using namespace lw::typeset;

namespace {

// The switches: check box, section, key.
struct SwitchKey {
    unsigned box;
    int section, key;
};
// The position here is also the index into switches_, so the table and that array must keep the
// same length.
constexpr SwitchKey kSwitches[] = {{6105, 824, 855}, {6104, 824, 856}, {6106, 807, 820}};
// Pair 1 of folders: edit, key (section 658); pair 2 the same.
constexpr int kPair1Keys[] = {660, 659};
// Index i belongs to edit 6040 + i: key 667 goes with 6040 and 666 with 6041. The keys run
// downwards, so they are looked up rather than computed from i.
constexpr int kPair2Keys[] = {667, 666};

// Goes through atoi, so text that doesn't start with a number counts as 0, and "12ab" as 12.
int ReadInt(PassSettings& settings, int section, int key)
{
    std::string value;
    settings.Read(section, key, 0, value);
    return std::atoi(value.c_str());
}

std::string ReadText(PassSettings& settings, int section, int key)
{
    std::string value;
    settings.Read(section, key, 0, value);
    return value;
}

}  // namespace

CTypesetGeneralSetDlg::CTypesetGeneralSetDlg(QWidget* mainWindow, lwp::ModuleHandle templates, PassSettings& settings,
                                             const std::string& programFolder)
    : QDialog(mainWindow), settings_(settings), folder_(programFolder), mainWindow_(mainWindow), templates_(templates)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(templates, dialogid::kTypesetGeneralSetDlg, layout)) {
        resize(afx::BuildDialogControls(layout, this));
        setWindowTitle(QString::fromStdString(layout.caption));
    }
    for (int i = 0; i < 3; ++i) switches_[i] = ReadInt(settings_, kSwitches[i].section, kSwitches[i].key);
    for (int i = 0; i < 2; ++i) pair1_[i] = ReadText(settings_, 658, kPair1Keys[i]);
    const bool profileWritable = ProfileWritable();
    // Bit 0 asks for pair 1 to be mirrored into the profile. If that file can't be opened for
    // writing, both edits and their browse buttons are locked, so the settings and the profile
    // can't drift apart here.
    if ((ReadInt(settings_, 658, 665) & 1) && !profileWritable)
        for (unsigned id : {6038u, 6068u, 6039u, 6069u})
            if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(false);
    if (mainWindow_) {
        std::string left, top;
        if (settings_.Read(1121, 1122, 0, left) && settings_.Read(1121, 1123, 0, top)) {
            // The stored numbers are offsets from the main window, the inverse of what accept
            // writes: a window at (100, 50) with offsets 40 and 30 puts the dialog at (140, 80).
            QPoint at = mainWindow_->pos() + QPoint(std::atoi(left.c_str()), std::atoi(top.c_str()));
            // Kept inside the screen.
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->availableGeometry();
                // The inner max keeps the upper bound from falling below the lower one, which
                // std::clamp requires, when the dialog is wider than the screen. With left 0,
                // right 1919 and a width of 400, an x of 1700 becomes 1519.
                at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
                at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
            }
            move(at);
        }
    }
    // The layout may lack the second pair. Both edits must exist, here and in accept, before its
    // settings are touched.
    if (Edit(6040) && Edit(6041)) {
        for (int i = 0; i < 2; ++i) Edit(6040 + i)->setText(QString::fromStdString(ReadText(settings_, 658, kPair2Keys[i])));
        if ((ReadInt(settings_, 658, 672) & 1) && !profileWritable)
            for (unsigned id : {6040u, 6041u, 6072u, 6073u})
                if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(false);
    }
    if (QCheckBox* keep = Check(6107)) {
        keep->setChecked(ReadInt(settings_, 751, 766) > 0);
        // The box can be changed only if the template was prepared; accept checks the enabled
        // state before it applies the switch.
        keep->setEnabled(PrepareUmacroTemplate(folder_));
    }
    // The pictures of PDF typesetting (restricted to the types pdfTeX
    // reads) and of LaTeX typesetting: enabled once the export types are
    // known.
    graphics_[0].keys = ExportGraphicsRecord::kPdfKeys;
    graphics_[1].keys = ExportGraphicsRecord::kLatexKeys;
    for (ExportGraphicsRecord& record : graphics_) record.Load(settings_);
    for (unsigned id : {6070u, 6071u})
        if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(false);
    // Set during construction, so a replacement has to be assigned afterwards. The button handlers
    // look it up at each click and will use the new one.
    runGraphics = [](CExportGraphicsDlg& dialog) { return dialog.exec() == QDialog::Accepted; };
    for (int i = 0; i < 2; ++i)
        if (auto* button = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 6070 + static_cast<unsigned>(i))))
            connect(button, &QPushButton::clicked, this, [this, i] {
                // Built anew at each click, so it gets the types_ and memberTypes_ of that moment,
                // not those of construction time. The edited values are copied back only when
                // runGraphics returns true.
                CExportGraphicsDlg dialog(this, templates_, settings_, graphics_[i], i == 0 ? 1 : 2, i == 0, false, types_);
                dialog.SetMemberTypes(memberTypes_);
                if (runGraphics && runGraphics(dialog)) graphics_[i].CopyValues(dialog.Record());
            });
    ShowMembers();

    typesetui::ConnectOkCancel(this);
    for (unsigned button : {6068u, 6069u, 6072u, 6073u})
        if (auto* browse = qobject_cast<QPushButton*>(afx::GetDlgItem(this, button)))
            connect(browse, &QPushButton::clicked, this, [this, button] {
                const bool second = button == 6069 || button == 6073;
                std::string start;
                // Pair 1 starts from its member and pair 2 from the text now in its edit, because
                // pair 2 has no member.
                if (button == 6068 || button == 6069) start = pair1_[second ? 1 : 0];
                else start = Edit(button == 6072 ? 6040 : 6041)->text().toStdString();
                std::string chosen = start;
                if (BrowseForFolder(this, UiText(second ? 4377 : 4376), chosen)) ChooseFolder(button, chosen);
                else if (button == 6068 || button == 6069) ShowMembers();
            });
}

// May be called again: an empty list disables both picture buttons once more.
void CTypesetGeneralSetDlg::SetExportTypes(std::vector<ExportPictureType> types)
{
    types_ = std::move(types);
    for (unsigned id : {6070u, 6071u})
        if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(!types_.empty());
}

int CTypesetGeneralSetDlg::DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }


// Copies one way only, from members to controls. Controls absent from the layout are skipped.
void CTypesetGeneralSetDlg::ShowMembers()
{
    for (int i = 0; i < 3; ++i)
        if (QCheckBox* box = Check(kSwitches[i].box)) box->setChecked(switches_[i] != 0);
    for (int i = 0; i < 2; ++i)
        if (QLineEdit* edit = Edit(6038 + static_cast<unsigned>(i))) edit->setText(QString::fromStdString(pair1_[i]));
}

// Pair 1 goes through the members, since ShowMembers would otherwise overwrite the new folder with
// the old one. Pair 2 is set straight in its edit, where accept reads it.
void CTypesetGeneralSetDlg::ChooseFolder(unsigned button, const std::string& folder)
{
    if (button == 6068 || button == 6069) {
        pair1_[button == 6069 ? 1 : 0] = folder;
        // The bound controls show the members again, as after any browse.
        ShowMembers();
    } else if (QLineEdit* edit = Edit(button == 6072 ? 6040 : 6041)) {
        edit->setText(QString::fromStdString(folder));
    }
}

// Takes the folder of the file named by (861, 866) and appends the file name from UiText(4103); a
// setting of "C:/tools/view.exe" gives that name inside "C:/tools".
std::string CTypesetGeneralSetDlg::ProfilePath() const
{
    const std::string file = ReadText(settings_, 861, 866);
    if (file.empty()) return {};
    return (fs::path(file).parent_path() / UiText(4103)).string();
}

// Tests by really opening the file for writing and closing it again. With no path it answers false
// without an open.
bool CTypesetGeneralSetDlg::ProfileWritable() const
{
    const std::string path = ProfilePath();
    if (path.empty()) return false;
    ProfileFile profile{FileSpec(TextString(path.c_str()))};
    if (!profile.Open(ProfileFile::kOpenWrite)) return false;
    profile.Close();
    return true;
}

// Writes both folders under one section, each with the literal's trailing backslashes appended.
// Callers check ProfileWritable first, so the alert is left for an open, write or close that fails
// after that test.
void CTypesetGeneralSetDlg::MirrorPair(unsigned sectionId, const std::string& first, const std::string& second)
{
    const std::string path = ProfilePath();
    ProfileFile profile{FileSpec(TextString(path.c_str()))};
    const std::string section = UiText(sectionId);
    bool ok = profile.Open(ProfileFile::kOpenWrite);
    if (ok) {
        ok = profile.WriteString(section.c_str(), UiText(4380).c_str(), (first + "\\\\").c_str()) &&
             profile.WriteString(section.c_str(), UiText(4381).c_str(), (second + "\\\\").c_str());
        // Close stands on the left of && so that it runs even after a failed write; the other way
        // round, a failure would leave the file open at this point.
        ok = profile.Close() >= 0 && ok;
    }
    if (!ok) ShowAlert(AlertWarning, alertid::kPreviewerSettingsNotWritten, path.c_str());
}

void CTypesetGeneralSetDlg::accept()
{
    for (int i = 0; i < 3; ++i) {
        // Without its check box a switch keeps the value loaded by the constructor, and that value
        // is written back.
        if (QCheckBox* box = Check(kSwitches[i].box)) switches_[i] = box->isChecked() ? 1 : 0;
        settings_.Write(kSwitches[i].section, kSwitches[i].key, 0, std::to_string(switches_[i]));
    }
    for (int i = 0; i < 2; ++i) {
        if (QLineEdit* edit = Edit(6038 + static_cast<unsigned>(i))) pair1_[i] = edit->text().toStdString();
        settings_.Write(658, kPair1Keys[i], 0, pair1_[i]);
    }
    if (Edit(6040) && Edit(6041)) {
        const std::string pair2[2] = {Edit(6040)->text().toStdString(), Edit(6041)->text().toStdString()};
        for (int i = 0; i < 2; ++i) settings_.Write(658, kPair2Keys[i], 0, pair2[i]);
        // Writability is tested again here because the file may have changed since the constructor
        // looked.
        if ((ReadInt(settings_, 658, 672) & 1) && ProfileWritable()) MirrorPair(4379, pair2[0], pair2[1]);
    }
    if ((ReadInt(settings_, 658, 665) & 1) && ProfileWritable()) MirrorPair(4378, pair1_[0], pair1_[1]);
    // Stores the distance from the main window, so the dialog follows that window when it moves:
    // 140 - 100 gives 40.
    const QPoint origin = mainWindow_ ? mainWindow_->pos() : QPoint();
    settings_.Write(1121, 1122, 0, std::to_string(pos().x() - origin.x()));
    settings_.Write(1121, 1123, 0, std::to_string(pos().y() - origin.y()));
    if (QCheckBox* keep = Check(6107); keep && keep->isEnabled()) ApplyUmacroSwitch(settings_, folder_, keep->isChecked());
    // Changes made in the picture dialogs reach the settings only here.
    for (const ExportGraphicsRecord& record : graphics_) record.Save(settings_);
    QDialog::accept();
}
