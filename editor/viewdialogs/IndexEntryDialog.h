// The index entry dialog: up to three levels of an entry (primary,
// secondary, tertiary), each a plain text with an optional printed form
// typed in an editing view, and either a page reference with the page
// number's style or a "see also" reference whose text is typed in a fourth
// view. OK inserts the entry, or changes the one it was opened on; Add
// inserts an entry and keeps the dialog open for the next one.
#pragma once

#include <memory>
#include <string>

#include "DlgView.h"

class EngineRequest;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CIndexEntryDlg : public CDlgView {
public:
    static constexpr unsigned kAdd = 6068;
    static constexpr unsigned kPrimary = 6038, kSecondary = 6039, kTertiary = 6040;
    static constexpr unsigned kPrimaryForm = 6104, kSecondaryForm = 6105, kTertiaryForm = 6106;
    static constexpr unsigned kPageReference = 6082, kSeeAlso = 6083;
    static constexpr unsigned kUpright = 6079, kBold = 6080, kItalic = 6081;
    static constexpr unsigned kSeeAlsoCaption = 6015;
    static constexpr std::int32_t kViewKind = 503;
    static constexpr unsigned kLevels = 3, kSeeAlsoView = 3;
    // The characters an entry's text may not hold, and the alert naming them.
    static constexpr unsigned kForbiddenText = 4043;

    // What a level opens with: its text as the document has it (TeX) and
    // its printed form (the editor's markup; empty for none).
    struct Level {
        std::string tex;
        std::string form;
    };
    struct Opening {
        Level levels[kLevels];
        std::string seeAlso;
        std::int32_t style = 0;
    };

    CIndexEntryDlg(LumenwriteView* ownerView, bool editing);

    void SetOpening(const Opening& opening) { opening_ = opening; }
    bool Editing() const { return editing_; }
    QLineEdit* LevelBox(unsigned level) const { return levels_[level]; }
    QCheckBox* FormBox(unsigned level) const { return forms_[level]; }
    QRadioButton* Radio(unsigned id) const;
    QPushButton* OkButton() const { return ok_; }
    QPushButton* AddButton() const { return add_; }

    // A level's text as typed turned into the document's TeX text: "\U{h}"
    // escapes (one to four hexadecimal digits) stay, every other character
    // is written as TeX writes it. False (text is then undefined) at the
    // first character of forbidden.
    static bool ToTeXText(const std::u16string& typed, const std::string& forbidden, std::string& text, char16_t& refused);
    // The reverse for showing a level: the escapes of TeX's special
    // characters read back as the characters; anything else as it stands.
    static std::u16string FromTeXText(const std::string& text);

    // The request OK or Add executes; null when a level holds a forbidden
    // character (after the alert, the focus on that level).
    std::unique_ptr<EngineRequest> MakeRequest();

    bool RunInFrame(bool show, bool titleGiven) override;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnOK() override;

private:
    void ShowForm(unsigned level, bool shown, bool focus);
    void LevelChanged(unsigned level);
    void FormClicked(unsigned level);
    void SeeAlsoState(bool focus);
    void PageState(bool focus);
    bool Apply();
    void OnAdd();
    // The TeX a level sends: the text it opened with when the author left
    // it as shown (so that what the dialog cannot show is kept).
    bool LevelTeX(unsigned level, std::string& text);

    bool editing_;
    std::string forbidden_;
    Opening opening_;
    std::u16string shown_[kLevels];
    QLineEdit* levels_[kLevels] = {};
    QCheckBox* forms_[kLevels] = {};
    QWidget* placeholders_[kLevels + 1] = {};
    QRadioButton* pageReference_ = nullptr;
    QRadioButton* seeAlso_ = nullptr;
    QRadioButton* styles_[3] = {};
    QLabel* seeAlsoCaption_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the index entry dialog from view: a new entry (request null), or
// the one that request describes (texts as wide text in 2, 4, 6, printed
// forms as lists in 3, 5, 7, the see-also list in 8, the style in 9).
// False when it cannot open.
bool OpenIndexEntryDialog(LumenwriteView& view, const EngineRequest* request);
