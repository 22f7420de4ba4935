// The paragraph sheet: a paragraph format's indents, spacing, line
// spacing, justification and the keep-together and hyphenation switches,
// edited on text copies and written into the paragraph on OK.
#pragma once

#include <string>

#include <QWidget>

#include "ItemControls.h"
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
    std::string dblHyphenPen, emergencyStretch, exHyphenPen, finalHyphenPen, hyphenPen, linePenalty, lineSkipGlue, lineSkipLimit,
        postHyphenMin, preHyphenMin, preTolerance, tolerance, incompatibilityPen;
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

// The label of a labelled paragraph: its components, font, width and
// separations. The page loads when it is first shown; a page never shown
// saves nothing.
class CParaLabel : public QWidget {
public:
    explicit CParaLabel(QWidget* parent = nullptr);

    void SetItems(CParagraph* paragraph, CStyleItem* counter);
    void SetWizardDisabled(int flag) { wizardDisabled_ = flag; }
    void OnInitDialog();
    bool IsInitialized() const { return initialized_; }
    // Throws LogicError (reported) when a text does not read; what was
    // stored before it stays stored.
    void SaveItem();
    void OnFixedWidth();
    void OnWizard();

    QLabel* counterName = nullptr;
    CCompEdit components;
    QPushButton* wizard = nullptr;
    CFontControl font;
    QLabel* fontDescription = nullptr;
    QCheckBox* fixedWidth = nullptr;
    QLabel* widthLabel = nullptr;
    DimEdit labelWidth;
    QCheckBox* rightJust = nullptr;
    DimEdit labelParIndent;
    DimEdit labelSep;

private:
    void EnableWidth();

    CParagraph* paragraph_ = nullptr;
    CStyleItem* counter_ = nullptr;
    int wizardDisabled_ = 0;
    bool initialized_ = false;
};

// Builds label components from a picture of the label's form: the bare
// number, with a full stop, with a closing parenthesis, in parentheses.
class CListWizardDlg : public QDialog {
public:
    explicit CListWizardDlg(QWidget* parent = nullptr);
    int DoModal();
    void OnInitDialog();

    // 0 arabic, 1 Alph, 2 alph, 3 Roman, 4 roman; other values: no pictures.
    int style = 0;
    std::string counterName = "ItemCount";
    std::string resultText;
    CValueSet pictures;

private:
    void OnOK();
};

// The picture of a label form (0 to 3) in a numbering style (0 to 4).
QPixmap LabelFormPicture(int style, int form);

class CParaSheet : public CPropertySheet {
public:
    // kind 0: the General page only; kind 1: General and Label.
    CParaSheet(const std::string& caption, CParagraph* paragraph, QWidget* parent, int firstPage, int kind, CStyleItem* counter, int unused,
               int* wizardDisabled);

    bool OnOK() override;
    void OnHelp() override;

    CGeneralPar general;
    CParaLabel label;

private:
    int kind_;
};
