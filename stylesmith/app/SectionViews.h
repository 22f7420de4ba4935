// The item views of the style's structure: lists (one level at a time),
// the bibliography, divisions with their three pages, paragraph
// environments and exceptional pages. The list, division, environment and
// exceptional-page views write a sample document that the preview
// typesets with the style.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <string>

#include "ItemControls.h"
#include "ItemFormView.h"
#include "ValueEdits.h"
#include "ValueSet.h"

// Forward declarations are enough for these, as the classes below use the style's items only
// through pointers. Controls held by value need the full headers included above.
class CBibliography;
class CCounter;
class CDivision;
class CEnvironment;
class CExceptionalPage;
class CListEnv;
class CListLevel;

// Writes a sample document into the program folder after saving the view;
// false (and nothing written) when the save fails.
bool WriteViewSample(CWYRFormView& view, const std::string& name, const std::string& text);

// The picture of bullet 0 to 4 of a list level.
QPixmap BulletPicture(int index);

// ---- List ------------------------------------------------------------------------------

class CVCusList : public CWYRFormView {
public:
    CVCusList();
    void OnInitialUpdate() override;
    // The load and save overrides keep the base class's message-style arguments, so a change of
    // signature has to start in CWYRFormView; override makes the compiler refuse one that no
    // longer matches.
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT Preview(WPARAM wParam, LPARAM lParam) override;
    // Static, so it has only the list's name to work from and no view's controls. Edits have to be
    // saved into the style before a sample that names the list can show them, which is why
    // WriteViewSample saves the view first.
    static std::string SampleText(const std::string& listName);

    void OnLevelChange();
    void OnSchemeClicked();
    void OnAppearanceChange();
    void ShowSchemeControls();
    // Null until a level has been set, so callers have to check. The const covers the view only:
    // the level can be changed through the pointer.
    CListLevel* Level() const { return level_; }
    CCounter* Counter() const { return counter_; }

    QListWidget* levels = nullptr;
    // A button group is no widget and does not own its buttons; it only makes them exclude one
    // another.
    QButtonGroup schemes;
    QLabel* appearanceCaption = nullptr;
    CounterAppCombo appearance;
    QPushButton* crossReferences = nullptr;
    CValueSet bullets;
    CFontControl font;
    CParControl paragraph;
    GlueEdit spaceAbove, spaceBelow, spaceBetween;

private:
    // Plain pointers to the style's items: the class declares no destructor and deletes none of
    // them, so they must not be used once the items are gone.
    CListEnv* list_ = nullptr;
    CListLevel* level_ = nullptr;
    CCounter* counter_ = nullptr;
    // -1 is also what QButtonGroup::checkedId gives when no button is checked, so the start value
    // cannot be mistaken for a button; ids that Qt assigns itself begin at -2.
    int scheme_ = -1;
};

// ---- Bibliography ----------------------------------------------------------------------

class FVBibliog : public CWYRFormView {
public:
    // This view has neither a Preview nor a SampleText of its own, so a preview request ends in
    // the CWYRFormView version.
    FVBibliog();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;

    CParControl paragraph;
    CFontControl entryFont, citeFont;
    GlueEdit itemSep;
    QCheckBox* superscript = nullptr;
    QCheckBox* ranges = nullptr;
    CCompEdit components;

private:
    CBibliography* bibliography_ = nullptr;
    CCounter* counter_ = nullptr;
};

// ---- Division --------------------------------------------------------------------------

class VDivGenPg : public QWidget {
public:
    explicit VDivGenPg(QWidget* parent = nullptr);
    // The page has a field for the division but none for the counter, so its other methods have
    // only division_ to go by.
    void LoadDivision(CDivision* division, CCounter* counter);
    void SaveDivision();
    void UpdateHeadTypeControls();

    QButtonGroup headType;
    GlueEdit spaceAbove, spaceBelow;
    QLabel* spaceBelowCaption = nullptr;
    QCheckBox* indent = nullptr;
    CCompEdit components;
    CParControl paragraph;
    CFontControl font;
    CColorControl color;

private:
    CDivision* division_ = nullptr;
};

class VDivCntPg : public QWidget {
public:
    explicit VDivCntPg(QWidget* parent = nullptr);
    void LoadDivision(CDivision* division, CCounter* counter);
    // Takes no arguments: the items to save to are the ones held in division_ and counter_, both
    // null until set.
    void SaveDivision();
    void EnableOverrideButtons();

    QLabel* counterName = nullptr;
    IntEdit level;
    CounterAppCombo appearance;
    QPushButton* crossReferences = nullptr;
    QCheckBox* startAtZero = nullptr;
    QCheckBox* resetHigher = nullptr;
    // Both arrays have the entries 0 to 2, and the empty braces make each of them null, so no
    // entry is indeterminate before its widget exists.
    QCheckBox* overrides[3] = {};
    QPushButton* overrideButtons[3] = {};

private:
    void OnOverride(int which);
    void OnCrossReferences();
    void SaveReset();
    CDivision* division_ = nullptr;
    CCounter* counter_ = nullptr;
    // What the counter's boxes and the level showed when loaded: the
    // counter's reset and start follow the boxes only once they change.
    bool loadedReset_ = false, loadedZero_ = false;
    // Held as text, so an empty or non-numeric entry can still be told from a number.
    std::string loadedLevel_;
};

class VDivEffPg : public QWidget {
public:
    explicit VDivEffPg(QWidget* parent = nullptr);
    void LoadDivision(CDivision* division, CCounter* counter);
    void SaveDivision();
    void UpdateEnabling();

    // Two groups, because a group is exclusive within itself by default: a choice in one leaves
    // the choice in the other alone, although both sit on the same page.
    QButtonGroup position, textAfterHead;
    QCheckBox *overrideTitle = nullptr, *revertTitle = nullptr, *overrideRest = nullptr, *revertRest = nullptr;
    CPageControl titlePage, restPages;
    QCheckBox *overrideNumbering = nullptr, *resetPageNumber = nullptr;
    QLabel* numberingCaption = nullptr;
    CounterAppCombo numbering;
    QCheckBox *leftMark = nullptr, *rightMark = nullptr;
    CCompEdit mark;

private:
    CDivision* division_ = nullptr;
};

class CVDivision : public CWYRFormView {
public:
    CVDivision();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT Preview(WPARAM wParam, LPARAM lParam) override;
    static std::string SampleText(const std::string& divisionName);
    void OnTabChange(int index);
    CDivision* Division() const { return division_; }

    QTabWidget* tabs = nullptr;
    // Each page holds a division_ pointer of its own beside the one in this view. Loading has to
    // reach all three pages, or a page left out would go on working on the previous division.
    VDivGenPg* general = nullptr;
    VDivCntPg* counters = nullptr;
    VDivEffPg* effects = nullptr;

private:
    CDivision* division_ = nullptr;
};

// ---- Paragraph environment -------------------------------------------------------------

class CVenvirnment : public CWYRFormView {
public:
    CVenvirnment();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT Preview(WPARAM wParam, LPARAM lParam) override;
    static std::string SampleText(const std::string& environmentName);

    // A line edit holds a single line, so of these four texts only prefix and suffix can keep line
    // breaks.
    QPlainTextEdit* prefix = nullptr;
    QLineEdit* runIn = nullptr;
    QLineEdit* runOut = nullptr;
    QPlainTextEdit* suffix = nullptr;
    CParControl paragraph;
    CFontControl font;
    QLineEdit* tagLabel = nullptr;
    QCheckBox* frontMatter = nullptr;

private:
    CEnvironment* environment_ = nullptr;
};

// ---- Exceptional page ------------------------------------------------------------------

// A multi-line component list: Enter makes a new line, F2 inserts
// components at the caret.
class CompLinesEdit : public QPlainTextEdit {
public:
    // The mask is given once, at construction, and there is no setter to change it afterwards.
    explicit CompLinesEdit(int mask, QWidget* parent = nullptr) : QPlainTextEdit(parent), mask_(mask) {}
    void OpenDialog();

protected:
    // Keys without a special meaning have to go on to QPlainTextEdit, whose handler does the
    // ordinary typing and caret movement.
    void keyPressEvent(QKeyEvent* event) override;

private:
    int mask_;
};

class CVEXPage : public CWYRFormView {
public:
    CVEXPage();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT Preview(WPARAM wParam, LPARAM lParam) override;
    static std::string SampleText(const std::string& pageName);
    void OnQuickElement();
    void OnChangeNumbering();

    QButtonGroup start, finish;
    CPageControl pageLayout;
    QPushButton* quickElement = nullptr;
    QCheckBox* changeNumbering = nullptr;
    CounterAppCombo numbering;
    QLineEdit* tagName = nullptr;
    QCheckBox* frontMatter = nullptr;
    // Has no default constructor, so the view's constructor must pass it a mask. As a member it is
    // destroyed before the view's base class, and a widget leaves its parent when destroyed, so a
    // parent does not delete it a second time.
    CompLinesEdit material;

private:
    CExceptionalPage* page_ = nullptr;
};
