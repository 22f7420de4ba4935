// The general typesetting settings: three switches, the folders the
// previewer is given (also written into its own settings file when the
// settings ask for it), and whether portable LaTeX keeps "\U{...}"
// characters, which rewrites the filter's settings file "ltxport.dat".
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

#include "TypesetPass.h"
#include "DialogControls.h"
#include "ExportGraphicsDialog.h"
#include "platform/res/Resources.h"


class CTypesetGeneralSetDlg : public QDialog {
public:
    // programFolder holds "ltxport.tpl" and "ltxport.dat"; mainWindow is
    // where the dialog's remembered offsets are measured from (may be null).
    CTypesetGeneralSetDlg(QWidget* mainWindow, lwp::ModuleHandle templates, lw::typeset::PassSettings& settings,
                          const std::string& programFolder);
    int DoModal();
    // The graphics service's export types: buttons 6070 and 6071 edit the
    // PDF and LaTeX typesetting's pictures with them.
    void SetExportTypes(std::vector<ExportPictureType> types);
    // The types the named sets of picture types gather.
    void SetMemberTypes(std::vector<ExportPictureType> types) { memberTypes_ = std::move(types); }
    const ExportGraphicsRecord& PdfGraphics() const { return graphics_[0]; }
    const ExportGraphicsRecord& LatexGraphics() const { return graphics_[1]; }
    // Runs the export graphics dialog (replaceable in tests); true on OK.
    std::function<bool(CExportGraphicsDlg&)> runGraphics;

    // A folder chosen with browse button 6068, 6069, 6072 or 6073.
    void ChooseFolder(unsigned button, const std::string& folder);
    // The previewer's own settings file, empty when (861, 866) names none.
    std::string ProfilePath() const;

    QLineEdit* Edit(unsigned id) const { return typesetui::Control<QLineEdit>(this, id); }
    QCheckBox* Check(unsigned id) const { return typesetui::Control<QCheckBox>(this, id); }

    void accept() override;

private:
    bool ProfileWritable() const;
    void MirrorPair(unsigned sectionId, const std::string& first, const std::string& second);
    void ShowMembers();

    lw::typeset::PassSettings& settings_;
    std::string folder_;
    QWidget* mainWindow_;
    // The members the controls are refreshed from after a browse.
    int switches_[3] = {0, 0, 0};
    std::string pair1_[2];
    lwp::ModuleHandle templates_;
    std::vector<ExportPictureType> types_;
    std::vector<ExportPictureType> memberTypes_;
    ExportGraphicsRecord graphics_[2];
};
