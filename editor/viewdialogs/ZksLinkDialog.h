// The hypertext link dialog: the link's text on screen and the printed
// texts before and after the reference (each typed in an editing view
// beside the document), the file it leads into (none for this document)
// and the name of the target there. OK inserts the link, or changes the
// one it was opened on, through a request to the owner view.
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

class CZksLinkDlg : public CDlgView {
public:
    static constexpr unsigned kFile = 6038, kBrowse = 6068, kName = 6136;
    static constexpr std::int32_t kViewKind = 503;
    static constexpr int kSection = 1261;
    // The document's list of target names.
    static constexpr std::uint32_t kNameList = 60;
    static constexpr unsigned kViews = 3;

    CZksLinkDlg(LumenwriteView* ownerView, bool editing);

    // Before the run: the file and target name it opens with.
    void SetOpening(const std::string& file, const std::string& name);
    bool Editing() const { return editing_; }
    QComboBox* NameBox() const { return name_; }
    QLineEdit* FileBox() const { return file_; }
    QPushButton* BrowseButton() const { return browse_; }
    QPushButton* OkButton() const { return ok_; }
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
    void FillNames();
    void UpdateOk();
    void Browse();

    bool editing_;
    bool filled_ = false;
    std::string openingFile_, openingName_;
    FileNameField field_;
    QComboBox* name_ = nullptr;
    QLineEdit* file_ = nullptr;
    QPushButton* browse_ = nullptr;
    QWidget* placeholders_[kViews] = {};
    QLabel* labels_[kViews] = {};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the hypertext link dialog from view: a new link (request null), or
// the one that request describes (its three texts as lists in pointers 1
// to 3, file in text 4, target name in text 5). False when it cannot open.
bool OpenZksLinkDialog(LumenwriteView& view, const EngineRequest* request);
