// The find and replace dialogs: the pattern (and the replacement) typed as
// document content, text or mathematics, in editing views of their own;
// the search runs on the owner view's executor through the find request,
// and the dialog asks how to go on at the end of the document or of the
// selection the search started in, and tells what it found and replaced.
#pragma once

#include <memory>

#include <QPointer>
#include <string>

#include "DlgView.h"
#include "EngineRequest.h"
#include "FindReplaceRecord.h"

class IniDbase;
class QCheckBox;
class QPushButton;

class CFindDlg : public CDlgView {
public:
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
    // After a search that ends without a selected occurrence: the counts
    // told, only Close offered.
    void Finish();
    // A replace all stopped at an occurrence that waits for the user (the
    // executor's confirmation request): true when the question is open.
    virtual bool AskConfirmation() { return false; }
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
    // Replace all asks about each occurrence whose content differs from
    // the pattern (another case, other tags), until the user answers All.
    bool askEach_ = true;
    // The next replace all goes on from the occurrence selected now
    // instead of the document's start, within the same Undo.
    bool continuing_ = false;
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

class CReplaceConfirmDlg;

class CReplaceDlg : public CFindDlg {
public:
    static constexpr unsigned kReplace = 6069, kReplaceAll = 6070, kReplacementLabel = 6023;
    static constexpr int kSection = 1109;
    static constexpr std::int32_t kViewKind = 131;
    static constexpr unsigned kReplacedOnly = 5107, kReplacedOneOf = 5108, kReplacedCounts = 5109;

    CReplaceDlg(LumenwriteView* ownerView, IniDbase* settings);

    QPushButton* ReplaceButton() const { return replace_; }
    QPushButton* ReplaceAllButton() const { return replaceAll_; }
    // The confirmation open for this dialog's replace all; null when none.
    CReplaceConfirmDlg* Confirmation() const;
    // The answer of the confirmation (its kAnswer values): the occurrence
    // asked about is replaced (with the replacement as the user left it in
    // the confirmation) or left, and the replace all goes on; Cancel ends
    // it, tells the counts and closes this dialog.
    void ConfirmationAnswered(CReplaceConfirmDlg& confirmation, int answer);

protected:
    bool AskConfirmation() override;
    // One step of the executor in the mode with the replacement paragraph
    // (none for a find); the status it leaves.
    std::int32_t Step(std::int32_t mode, void* replacement);
    void UpdateButtons() override;
    void AfterFound() override;
    void ReportEnd() override;
    void SaveTexts() override;

private:
    QPointer<CReplaceConfirmDlg> confirmation_;
};

// The question of a replace all about one occurrence: what was found and
// what would take its place, each in an editing view (the replacement may
// be changed there), answered Replace, Replace All, Skip or Cancel. Not
// modal: it runs in a frame of its own over the document.
class CReplaceConfirmDlg : public CDlgView {
public:
    static constexpr unsigned kReplaceAll = 6069, kSkip = 6071, kFoundLabel = 6022, kReplacementLabel = 6023;
    static constexpr std::int32_t kViewKind = 247;
    // The answers: stop, replace this and the rest without asking, replace
    // this one, leave this one.
    static constexpr int kAnswerCancel = 1, kAnswerAll = 2, kAnswerReplace = 3, kAnswerSkip = 4;

    // The request (ReqConfirmReplace) is the executor's: found content in pointer
    // 0, the replacement in pointer 1; the dialog keeps it.
    CReplaceConfirmDlg(LumenwriteView* ownerView, CReplaceDlg* replaceDialog, std::unique_ptr<EngineRequest> request);

    bool RunInFrame(bool show, bool titleGiven) override;
    QPushButton* Button(int answer) const;
    // The paragraph of the replacement as it stands in its view.
    void* ReplacementParagraph();
    // The texts shown, as the editor's markup.
    std::string FoundMarkup() { return EmbeddedMarkup(0); }
    std::string ReplacementMarkup() { return EmbeddedMarkup(1); }
    void Answer(int answer);

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnOK() override { Answer(kAnswerReplace); }
    void OnCancel() override { Answer(kAnswerCancel); }
    void CloseView() override { Answer(kAnswerCancel); }

private:
    QPointer<CReplaceDlg> replaceDialog_;
    std::unique_ptr<EngineRequest> request_;
    QWidget* placeholders_[2] = {};
    QPushButton* buttons_[5] = {};
    bool answered_ = false;
};

// Edit > Find (replace false) and Edit > Replace on view: false when the
// dialog cannot open (a read-only document refuses Replace).
bool OpenFindDialog(LumenwriteView& view, bool replace, IniDbase* settings);
