// The TeX link dialog: the link's text (typed in an editing view beside the
// document), what it refers to (a key of the document, optionally in
// another file) and the kind of reference. OK inserts the link, or changes
// the one it was opened on, through a request to the owner view.
#pragma once

#include <memory>
#include <string>

#include "DlgView.h"
#include "FileNameField.h"

class EngineRequest;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CTexLinkDlg : public CDlgView {
public:
    static constexpr unsigned kFile = 6038, kBrowse = 6068, kKey = 6136, kKind = 6137;
    static constexpr std::int32_t kViewKind = 503;
    static constexpr int kSection = 1260;
    static constexpr std::uint32_t kNameList = 61;
    // The reference kinds: to a key (the default), to a key in a file, and
    // a plain address without a file.
    static constexpr std::int32_t kKeyLink = 63264, kFileLink = 63265, kNoFileLink = 63267;

    CTexLinkDlg(LumenwriteView* ownerView, bool editing);

    // Before the run: the file, key and kind it opens with (a node's kind
    // as it stands; 63266 shows as a link into a file).
    void SetOpening(const std::string& file, const std::string& key, std::int32_t kind);
    // The kind the combo shows for a node's kind and file.
    static std::int32_t KindShown(std::int32_t kind, const std::string& file);
    bool Editing() const { return editing_; }
    QComboBox* KeyBox() const { return key_; }
    QComboBox* KindBox() const { return kind_; }
    QLineEdit* FileBox() const { return file_; }
    QPushButton* BrowseButton() const { return browse_; }
    QPushButton* OkButton() const { return ok_; }
    std::int32_t Kind() const;
    // A chosen file, relative to the document's folder when the document
    // has one.
    static std::string RelativeToDocument(const std::string& chosen, const std::string& documentPath);
    std::unique_ptr<EngineRequest> MakeRequest();

    bool RunInFrame(bool show, bool titleGiven) override;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnEmbeddedChange(unsigned index) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void FillKeys();
    void UpdateControls();
    void Browse();

    bool editing_;
    bool filled_ = false;
    std::string openingFile_, openingKey_;
    std::int32_t openingKind_ = kKeyLink;
    FileNameField field_;
    QComboBox* key_ = nullptr;
    QComboBox* kind_ = nullptr;
    QLineEdit* file_ = nullptr;
    QPushButton* browse_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QLabel* textLabel_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the TeX link dialog from view: a new link (request null), or the
// one that request describes (text list in pointer 1, file in text 2, key
// in text 3, kind in integer 4). False when it cannot open.
bool OpenTexLinkDialog(LumenwriteView& view, const EngineRequest* request);
