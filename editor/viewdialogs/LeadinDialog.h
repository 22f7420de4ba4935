// The lead-in dialog: the title a paragraph's lead-in shows (a theorem's
// name, say), typed or picked from the document's titles, and the lead-in's
// content, typed in an editing view beside the document. OK changes the
// lead-in through a request to the owner view.
#pragma once

#include <memory>
#include <string>

#include "DlgView.h"

class EngineRequest;
class QComboBox;
class QLabel;
class QPushButton;

class CLeadinDlg : public CDlgView {
public:
    static constexpr unsigned kName = 6136;
    static constexpr std::int32_t kViewKind = 503;
    // The document's list of lead-in titles.
    static constexpr std::uint32_t kNameList = 2;

    CLeadinDlg(LumenwriteView* ownerView, const EngineRequest& request);
    ~CLeadinDlg() override;

    QComboBox* NameBox() const { return name_; }
    QPushButton* OkButton() const { return ok_; }
    // A title the lead-in can hold: empty, or without control characters
    // and TeX's special characters # $ % ~ \ { }.
    static bool IsTitle(const std::string& text);
    // The request OK executes; null (after the alert) for a title that
    // cannot be one.
    std::unique_ptr<EngineRequest> MakeRequest();

    bool RunInFrame(bool show, bool titleGiven) override;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnOK() override;

private:
    std::unique_ptr<EngineRequest> request_;
    QComboBox* name_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QLabel* contentLabel_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the lead-in dialog from view for the lead-in that request describes
// (title in text 1, content list in pointer 2). False when it cannot open.
bool OpenLeadinDialog(LumenwriteView& view, const EngineRequest& request);
