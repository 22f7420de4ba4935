// Tools > Export Settings (also the export dialog's Options button): how
// documents are exported, for every document. The pages write the settings
// the export reads when it prepares a file: the HTML options, how the
// pictures of document content are drawn, and the equations of RTF.
#pragma once

#include <cstdint>
#include <string>

#include "ExportGraphicsDialog.h"
#include "PropertySheet.h"

class LumenwriteView;
class QComboBox;

// HTML: mathematics as MathML or as pictures, and three options.
class CExportOptionsPage : public CLWZPropertyPage {
public:
    CExportOptionsPage();
    void OnInitDialog() override;
    void OnOK() override;

private:
    ExportGraphicsRecord graphics_;
};

// The graphics service's export types for the export graphics dialog.
std::vector<ExportPictureType> ProgramExportTypes();
// The types it reads pictures from: what the named sets gather.
std::vector<ExportPictureType> ProgramImportTypes();
// Runs the export graphics dialog on a copy of record; OK copies the
// values back.
bool EditExportGraphics(QWidget* parent, ExportGraphicsRecord& record, int kind, bool pdfOnly, bool enableDefault);

// The pictures of document content: the view's display options and
// magnification, or a magnification of their own.
class CExportPictureOptionsPage : public CLWZPropertyPage {
public:
    CExportPictureOptionsPage();
    void SetView(LumenwriteView* view) { view_ = view; }
    void OnInitDialog() override;
    void OnOK() override;

    // The stored flag word after the page: bits 0x20 (the view's display
    // options) and 0x2000 (the view's magnification) from the two checks;
    // without the first, the word's own display bits are kept and 0x40 set.
    static std::uint32_t BuildFlags(std::uint32_t stored, bool viewOptions, bool viewZoom);

private:
    int ViewZoom() const;
    void EnableZoom();
    LumenwriteView* view_ = nullptr;
    QComboBox* zoom_ = nullptr;
    std::uint32_t stored_ = 0;
    int minimum_ = 50, maximum_ = 400;
};

// RTF: equations as pictures or as equation objects of two kinds, and the
// translator file of the second.
class CExportRTFPage : public CLWZPropertyPage {
public:
    CExportRTFPage();
    void OnInitDialog() override;
    void OnOK() override;

private:
    int Mode() const;
    void EnableFile();
    void ChooseFile();
    std::string path_;
    ExportGraphicsRecord graphics_;
};

class CExportSettingsDlg : public CLWZPropertySheet {
public:
    static constexpr unsigned kCaption = 4367;
    static constexpr int kPageKey = 1256;
    enum PageIndex { kHtml, kPictures, kRtf };

    explicit CExportSettingsDlg(QWidget* parent);
    // The view whose display options and magnification the pictures page
    // offers (none: the defaults of new views).
    void SetView(LumenwriteView* view) { pictures_.SetView(view); }

private:
    CExportOptionsPage options_;
    CExportPictureOptionsPage pictures_;
    CExportRTFPage rtf_;
};
