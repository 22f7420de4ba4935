// The form views of the floats, the contents lists, the index, inline
// elements, mathematics and theorems. Several of them edit an item the
// style has once and find it themselves on every load; the others edit the
// item the chooser hands them and refuse an item of another kind.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>

#include "ItemControls.h"
#include "ItemFormView.h"
#include "ValueEdits.h"

class CCompListParam;
class CContentsLevel;
class CCounter;
class CDivision;
class CFloatEnvironment;
class CFontParam;
class CGlobalParams;
class CIndex;
class CInline;
class CMath;
class CTheorem;
class QGridLayout;

// The view of an item command that is not the view of its kind (float
// placement, the lists of figures and tables, the float captions), or none.
CWYRFormView* CreateItemCommandView(unsigned command);
// The view of one of these kinds, or none.
CWYRFormView* CreateMoreKindView(int kind);

// Edits a cross-reference format (components and font) through the
// counter dialog, on a counter of that name made for the purpose; true
// when confirmed. A font left as it was keeps the shared item it named.
bool EditCrossReference(const std::string& counterName, CCompListParam& components, CFontParam& font, QWidget* owner);

class FVFloatCaption : public CWYRFormView {
public:
    FVFloatCaption();
    void OnInitialUpdate() override;
    // The first parameter: nonzero for the table float, zero for the figure.
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT Revert(WPARAM wParam, LPARAM lParam) override;
    void OnCrossReference();
    CFloatEnvironment* Float() const { return float_; }

    QLabel* counterName = nullptr;
    CounterAppCombo numbering;
    QPushButton* crossReference = nullptr;
    CCompEdit components;
    CParControl paragraph;
    CFontControl font;

private:
    int table_ = 0;
    CFloatEnvironment* float_ = nullptr;
    CCounter* counter_ = nullptr;
};

class FVFloatPlacement : public CWYRFormView {
public:
    FVFloatPlacement();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;

    IntEdit topNum, bottomNum, totalNum, dblTopNum;
    FracEdit topFrac, textFrac, bottomFrac, floatPgFrac, dblTopFrac, dblFloatPgFrac;
    GlueEdit floatSep, textFloatSep, inTextSep, dblFloatSep, dblTextFloat;
    QLineEdit* topFigRule = nullptr;
    QLineEdit* bottomFigRule = nullptr;
    QLineEdit* dblFigRule = nullptr;

private:
    CGlobalParams* globals_ = nullptr;
};

// The controls of one contents level, shared by the lists of figures and
// tables and by the table of contents.
struct ContentsLevelForm {
    // Builds the groups into a grid of the owner.
    void Build(QWidget* owner, QGridLayout& grid, bool fontLabels);
    // Shows the level; the components text is the owner's to give.
    void Show(CContentsLevel& level, const std::string& components);
    // Stores the level's edits and flags (raises a component list's error
    // only from the owner's own step).
    void Store(CContentsLevel& level);
    // The dot controls follow the leader dots box.
    void OnLeaderDots();
    // All controls of the level, for enabling them together.
    std::vector<QWidget*> Controls() const;

    DimEdit leftToNumber, leftToText, rightToText, turnIndent, dotSeparation, minDotLength;
    GlueEdit rightToNumber, interItemSkip;
    IntEdit penalty;
    CCompEdit components;
    QCheckBox* upperCase = nullptr;
    QCheckBox* leaderDots = nullptr;
    QLabel* dotSeparationLabel = nullptr;
    QLabel* minLengthLabel = nullptr;
    CFontControl labelFont, titleFont, pageFont;
    QLabel* labelFontShown = nullptr;
    QLabel* titleFontShown = nullptr;
    QLabel* pageFontShown = nullptr;
    std::vector<QWidget*> others;  // group boxes and captions
    CContentsLevel* level = nullptr;
};

class FVLOFLOT : public CWYRFormView {
public:
    FVLOFLOT();
    void OnInitialUpdate() override;
    // The first parameter: 0 the list of figures, else the list of tables.
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT ShowHelp(WPARAM wParam, LPARAM lParam) override;
    LRESULT Revert(WPARAM wParam, LPARAM lParam) override;

    ContentsLevelForm form;

private:
    int kind_ = 0;
    CFloatEnvironment* float_ = nullptr;
};

class FVContents : public CWYRFormView {
public:
    FVContents();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT Preview(WPARAM wParam, LPARAM lParam) override;
    void OnHasEntry();
    void OnDivisionChange();
    // The sample the preview typesets: the divisions of levels 1 to 5 in
    // level order, each with a short and a long title.
    std::string SampleText() const;

    StylesmithListBox* divisions = nullptr;
    QCheckBox* hasEntry = nullptr;
    ContentsLevelForm form;

private:
    // The list's choice: its division (none for the special entries) and
    // contents level, made when the division has none yet.
    bool SelectContentsLevel();
    CDivision* division_ = nullptr;
    int lastChosen_ = -1;
    bool changing_ = false;
};

class FVIndex : public CWYRFormView {
public:
    FVIndex();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;

    CFontControl font;
    DimEdit itemIndent, subitemIndent;
    QRadioButton* columns[3] = {};

private:
    CIndex* index_ = nullptr;
};

class CVInline : public CWYRFormView {
public:
    CVInline();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT ShowHelp(WPARAM wParam, LPARAM lParam) override;
    void OnFixedWidth();

    CCompEdit components;
    CFontControl font;
    CColorControl color;
    QCheckBox* fixedWidth = nullptr;
    QCheckBox* rightJustify = nullptr;
    QLabel* widthLabel = nullptr;
    QLineEdit* width = nullptr;

private:
    CInline* inline_ = nullptr;
};

class FVMath : public CWYRFormView {
public:
    FVMath();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;
    void OnFlushLeft();
    void OnCrossReferences();

    CounterAppCombo appearance;
    QPushButton* crossReferences = nullptr;
    CCompEdit components;
    CFontControl labelFont;
    QCheckBox* labelRight = nullptr;
    QLabel* indentLabel = nullptr;
    DimEdit indent;
    QCheckBox* flushLeft = nullptr;
    GlueEdit above, shortAbove, below, shortBelow;
    DimEdit colSep, ruleWidth;
    QLineEdit* rowStretch = nullptr;

private:
    CMath* math_ = nullptr;
};

class CVTheorem : public CWYRFormView {
public:
    CVTheorem();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT Preview(WPARAM wParam, LPARAM lParam) override;
    void OnWithin();
    void OnInSequence();
    static std::string SampleText(const std::string& theoremName);

    QRadioButton* within = nullptr;
    QRadioButton* inSequence = nullptr;
    StylesmithListBox* counters = nullptr;
    QComboBox* style = nullptr;
    CFontControl bodyFont;
    GlueEdit above, below;
    QLineEdit* leadIn = nullptr;

private:
    void FillCounters(int choice);
    CTheorem* theorem_ = nullptr;
    int choice_ = -1;
};
