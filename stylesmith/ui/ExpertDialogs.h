// The paragraph sheet's expert dialogs (advanced justification, line
// breaking, page breaks within the paragraph), which edit text copies the
// General page hands them, and the yes/no question dialog.
#pragma once

#include <string>

#include <QDialog>

#include "ValueEdits.h"

class QLabel;
class QPushButton;

// The justification code is given once, at construction, and settles which fields are open for the
// dialog's whole life.
class CAdvJustDlg : public QDialog {
public:
    explicit CAdvJustDlg(int justification, QWidget* parent = nullptr);
    int DoModal();
    // Input and output: set them before DoModal. They change only in OnOK, so after Cancel they
    // still hold what the caller put in.
    std::string leftRag, rightRag, justZone, minLineLength;
    GlueEdit leftRagEdit, rightRagEdit;
    DimEdit justZoneEdit, minLineLengthEdit;

private:
    void OnOK();
    int justification_;
};

// Line-breaking parameters of a paragraph, with two buttons that load a preset.
class CLineBreakDlg : public QDialog {
public:
    explicit CLineBreakDlg(QWidget* parent = nullptr);
    int DoModal();
    // The last two have no edit control; they pass through unchanged unless a preset button is
    // pressed.
    std::string linePenalty, preTolerance, tolerance, emergencyStretch, dblHyphenPen, incompatibilityPen, hyphenPen, exHyphenPen,
        finalHyphenPen, lineSkipLimit, lineSkipGlue, postHyphenMin, preHyphenMin;
    IntEdit linePenaltyEdit, preToleranceEdit, toleranceEdit;
    GlueEdit emergencyStretchEdit;
    IntEdit dblHyphenPenEdit, incompatibilityPenEdit, hyphenPenEdit, exHyphenPenEdit, finalHyphenPenEdit;
    DimEdit lineSkipLimitEdit, lineSkipGlueEdit;
    QPushButton* plainButton = nullptr;
    QPushButton* draftButton = nullptr;

private:
    void LoadControls();
    void Settings();
    void OnOK();
};

// Page-breaking penalties of a paragraph. The presets touch the edits first and reach the strings
// on OK.
class CPageBreakDlg : public QDialog {
public:
    explicit CPageBreakDlg(QWidget* parent = nullptr);
    int DoModal();
    std::string pageBreakPen, clubPen, widowPen, displayPen, brokenPen;
    // Opens the club and widow fields. Set it before DoModal, which is where it is read.
    bool keepLines = false;
    IntEdit pageBreakPenEdit, clubPenEdit, widowPenEdit, displayPenEdit, brokenPenEdit;
    QPushButton* draftButton = nullptr;
    QPushButton* plainButton = nullptr;

private:
    void Load(const char* club, const char* widow, const char* broken, const char* display, const char* page);
    void OnOK();
    // Set by the constructor and owned by the dialog through its layout; do not delete them.
    QLabel* clubLabel_ = nullptr;
    QLabel* widowLabel_ = nullptr;
};

class CVerifyDlg : public QDialog {
public:
    explicit CVerifyDlg(const std::string& question, QWidget* parent = nullptr);
    // 1 for Yes, 2 for No.
    int DoModal();
    QPushButton* yesButton = nullptr;
    QPushButton* noButton = nullptr;
};
