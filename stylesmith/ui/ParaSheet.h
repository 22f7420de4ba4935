// The paragraph sheet: a paragraph format's indents, spacing, line
// spacing, justification and the keep-together and hyphenation switches,
// edited on text copies and written into the paragraph on OK.
#pragma once

#include <string>

#include <QWidget>

#include "PropertySheet.h"
#include "ValueEdits.h"
#include "ValueSet.h"

class CParagraph;
class CStyleItem;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

class CGeneralPar : public QWidget {
public:
    explicit CGeneralPar(QWidget* parent = nullptr);

    void SetItem(CParagraph* paragraph) { paragraph_ = paragraph; }
    // Loads the page from the paragraph (its first showing).
    void OnInitDialog();
    // Writes the page into the paragraph; throws LogicError (reported)
    // when a value does not read.
    void SaveItem();

    // The page's controls.
    GlueEdit parSkip;
    DimEdit leftIndent;
    DimEdit rightIndent;
    DimEdit parIndent;
    FracEdit lineSpacing;
    CValueSet justification;
    QRadioButton* relative = nullptr;
    QRadioButton* absolute = nullptr;
    QLabel* unit = nullptr;
    QCheckBox* allowHyphens = nullptr;
    QCheckBox* keepLines = nullptr;
    QPushButton* justExpert = nullptr;
    QPushButton* lineExpert = nullptr;
    QPushButton* pageExpert = nullptr;

    // The copies of the values only the expert settings show.
    std::string leftRag, rightRag, justZone, minLineLength;
    std::string dblHyphenPen, emergencyStretch, exHyphenPen, finalHyphenPen, hyphenPen, linePenalty,
        lineSkipGlue, lineSkipLimit, postHyphenMin, preHyphenMin, preTolerance, tolerance, incompatibilityPen;
    std::string pageBreakPen, displayPen, brokenPen, clubPen, widowPen;
    int spacingChoice = -1;
    int justificationIndex = 0;

private:
    void SetSpacingChoice(int choice);
    void OnJustification(int selection);
    void OnJustExpert();
    void OnLineExpert();
    void OnPageExpert();

    CParagraph* paragraph_ = nullptr;
};

class CParaSheet : public CPropertySheet {
public:
    // kind 0: the General page only (the label page is not built here).
    CParaSheet(const std::string& caption, CParagraph* paragraph, QWidget* parent, int firstPage, int kind,
               CStyleItem* counter, int unused, int* wizardDisabled);

    bool OnOK() override;
    void OnHelp() override;

    CGeneralPar general;
};
