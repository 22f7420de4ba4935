// The find and replace dialogs: the pattern (and the replacement) typed as
// document content, text or mathematics, in editing views of their own;
// the search runs on the owner view's executor through the find request,
// and the dialog asks how to go on at the end of the document or of the
// selection the search started in, and tells what it found and replaced.
#pragma once

#include <memory>
#include <string>

#include "DlgView.h"
#include "EngineRequest.h"
#include "FindReplaceRecord.h"

class IniDbase;
class QCheckBox;
class QPushButton;

class CFindDlg : public CDlgView {
public:
    static constexpr unsigned kTemplate = 6314;
    static constexpr unsigned kFind = 6068, kWholeWords = 6104, kMatchCase = 6105, kBackward = 6106;
    static constexpr unsigned kPatternLabel = 6022;
    static constexpr int kSection = 1100;
    // The kind of the pattern's view document.
    static constexpr std::int32_t kViewKind = 4227;
    // The questions at the end of the document (forward, backward) and of
    // the selection, and what was found.
    static constexpr unsigned kAskWrapForward = 5101, kAskWrapBackward = 5102, kAskLeaveSelection = 5103;
    static constexpr unsigned kNotFound = 5104, kFoundOne = 5105, kFoundMany = 5106;

    CFindDlg(LumenwriteView* ownerView, IniDbase* settings);
    ~CFindDlg() override;

    QPushButton* FindButton() const { return find_; }
    QPushButton* CloseButton() const { return close_; }
    QCheckBox* Option(unsigned id) const;
    bool Scoped() const { return scoped_; }
    bool PatternEmpty();

    bool RunInFrame(bool show, bool titleGiven) override;
    void CloseView() override;
    // Selects the whole pattern, so that typing replaces it.
    void SelectPattern();

    // The text the next dialog's pattern view opens with (the content of
    // the last pattern searched for), and the replacement's.
    static const std::string& LastPattern();
    static const std::string& LastReplacement();

protected:
    CFindDlg(unsigned templateId, LumenwriteView* ownerView, int slots, int section, IniDbase* settings);
    void BuildControls() override;
    bool OnInitDialog() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnEmbeddedChange(unsigned index) override;
    void OnCancel() override;
    // Before the dialog closes: the executor ends its sequence, and when a
    // search was made the options, the position and the texts are kept.
    void SaveState();

    // The search, common to both dialogs: mode 1 find, 2 replace, 3 replace
    // all (the find record's modes).
    void Search(std::int32_t mode);
    virtual void UpdateButtons();
    virtual void AfterFound();
    virtual void ReportEnd();
    virtual void SaveTexts();
    // Ends the executor's sequence (the caret goes where the last step
    // left it) and starts counting anew.
    void EndSequence();
    void DropSavedPositions();
    // The selection object of an embedded view: its paragraph.
    void* EmbeddedParagraph(unsigned index);
    std::uint16_t OptionBits() const;
    bool Ask(unsigned id, bool defaultNo);
    void Tell(unsigned id, int first = 0, int second = 0);

    int section_;
    IniDbase* settings_;
    bool searched_ = false;
    bool scoped_ = false;
    bool changed_ = true;
    bool replaceAsked_ = false;
    std::uint16_t lastOptions_ = 0;
    int found_ = 0;
    int replaced_ = 0;
    FindReplaceRecord record_;
    bool wrapped_ = false;
    bool foundShown_ = false;
    unsigned templateId_;
    std::unique_ptr<EngineRequest> request_;
    QCheckBox* options_[3] = {};
    QPushButton* find_ = nullptr;
    QPushButton* replace_ = nullptr;
    QPushButton* replaceAll_ = nullptr;
    QPushButton* close_ = nullptr;
    QWidget* placeholders_[2] = {};
    class QGridLayout* grid_ = nullptr;
    class QVBoxLayout* buttons_ = nullptr;
};

class CReplaceDlg : public CFindDlg {
public:
    static constexpr unsigned kTemplate = 6317;
    static constexpr unsigned kReplace = 6069, kReplaceAll = 6070, kReplacementLabel = 6023;
    static constexpr int kSection = 1109;
    static constexpr std::int32_t kViewKind = 131;
    static constexpr unsigned kReplacedOnly = 5107, kReplacedOneOf = 5108, kReplacedCounts = 5109;

    CReplaceDlg(LumenwriteView* ownerView, IniDbase* settings);

    QPushButton* ReplaceButton() const { return replace_; }
    QPushButton* ReplaceAllButton() const { return replaceAll_; }

protected:
    void UpdateButtons() override;
    void AfterFound() override;
    void ReportEnd() override;
    void SaveTexts() override;
};

// Edit > Find (replace false) and Edit > Replace on view: false when the
// dialog cannot open (a read-only document refuses Replace).
bool OpenFindDialog(LumenwriteView& view, bool replace, IniDbase* settings);
