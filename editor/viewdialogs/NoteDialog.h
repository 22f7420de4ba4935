// The note dialog: a footnote, a margin note or a note of one of the
// style's note tags, its text typed in an editing view beside the document;
// a footnote may carry a number of its own and give only its mark or only
// its text (the options dialog). OK inserts the note, or changes the one it
// was opened on, through a request to the owner view.
//
// The result viewer shows a note's text (or a computed result's) without
// changing it: a click on a note, or any note of a document that may not
// change, opens it.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DlgView.h"

class CSpinEdit;
class EngineRequest;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The footnote's number (0: counted by TeX) and which of its two parts
// are produced: 'b' both, 'm' the mark alone, 't' the text alone.
class CNoteOptionsDlg : public QDialog {
public:
    static constexpr unsigned kNumbered = 6104, kNumber = 6038, kArrows = 6211, kLabel = 6178;
    static constexpr unsigned kMarkOnly = 6078, kTextOnly = 6079, kBoth = 6080;
    static constexpr int kLargest = 10000;

    CNoteOptionsDlg(QWidget* parent, int number, char part);
    int Number() const { return number_; }
    char Part() const { return part_; }
    QCheckBox* NumberedBox() const { return numbered_; }
    CSpinEdit* NumberField() const { return field_; }
    void accept() override;

private:
    void UpdateNumber();

    QCheckBox* numbered_ = nullptr;
    CSpinEdit* field_ = nullptr;
    QButtonGroup* parts_ = nullptr;
    int number_;
    char part_;
};

class CTexButtonNoteDlg : public CDlgView {
public:
    static constexpr unsigned kKind = 6136, kOptions = 6068;
    // The texts of the part letters, used in the title.
    static constexpr unsigned kTextOnlyText = 6011, kMarkOnlyText = 6012;
    static constexpr std::int32_t kViewKind = 198;
    // Subtypes: a footnote, a margin note, a note of a note tag.
    static constexpr std::int32_t kFootnote = 9, kMarginNote = 10, kTagNote = 11;
    static constexpr unsigned kFootnoteName = 4197, kMarginNoteName = 4198;
    // The class of the style's note tags.
    static constexpr int kNoteTagClass = 12;

    struct Opening {
        bool editing = false;
        std::int32_t subtype = kFootnote;
        int number = 0;
        char part = 'b';
        std::string name;
        std::string text;
    };

    CTexButtonNoteDlg(LumenwriteView* ownerView, const Opening& opening);

    // Subtype from a kind's name: the footnote's and margin note's names in
    // any letter case, else a tag's note.
    static std::int32_t SubtypeOfName(const std::string& name);

    QComboBox* KindBox() const { return kind_; }
    QPushButton* OptionsButton() const { return options_; }
    QPushButton* OkButton() const { return ok_; }
    std::int32_t Subtype() const { return subtype_; }
    int Number() const { return number_; }
    char Part() const { return part_; }
    // The options dialog's answer taken as the Options button takes it.
    void TakeOptions(int number, char part);
    std::unique_ptr<EngineRequest> MakeRequest();

    bool RunInFrame(bool show, bool titleGiven) override;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnEmbeddedChange(unsigned index) override;
    void OnOK() override;

private:
    void FillKinds();
    void KindChosen();
    void RunOptions();
    void UpdateOk();
    std::string TitleWithPart(std::string title, char oldPart) const;

    Opening opening_;
    std::int32_t subtype_;
    int number_;
    char part_;
    std::string name_;
    std::string titleBase_;
    QComboBox* kind_ = nullptr;
    QLabel* textLabel_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QPushButton* options_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the note dialog from view: a new note (request null), or the note
// the request describes (subtype in integer 1, number 2, part letter in
// text 3, text 4, kind name 5). False when it cannot open.
bool OpenNoteDialog(LumenwriteView& view, const EngineRequest* request);

class CResultViewDlg : public CDlgView {
public:
    static constexpr std::int32_t kViewKind = 8434;
    static constexpr int kSection = 1106;
    static constexpr unsigned kCaptions[3] = {4197, 4198, 4199};

    CResultViewDlg(LumenwriteView* ownerView, std::int32_t kind, const std::string& caption);
    // The kind a caption names: 9 for the footnote's name in any letter
    // case, 10 for the margin note's, else 11.
    static std::int32_t KindOfCaption(const std::string& caption);
    const std::string& Caption() const { return caption_; }
    bool RunInFrame(bool show, bool titleGiven) override;

protected:
    void BuildControls() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnCancel() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::int32_t kind_;
    std::string caption_;
    QWidget* placeholder_ = nullptr;
};

// Opens the result viewer for the request (kind in integer 1, the text in
// text 4, the caption in text 5); it opens on a document that may not
// change too. False when it cannot open.
bool OpenResultViewer(LumenwriteView& view, const EngineRequest& request);
