// A matrix or table cell that the document shows as one item is edited
// here: a copy of its content in an editing view beside the document. OK
// hands the content back to the cell when it was changed.
#pragma once

#include <memory>
#include <string>

#include "DlgView.h"

class EngineRequest;
class QPushButton;

class CCellContentDlg : public CDlgView {
public:
    // The document kind of the cell's view.
    static constexpr std::int32_t kViewKind = 131;

    // The cell's content as the editor's markup.
    CCellContentDlg(LumenwriteView* ownerView, std::string content);

    bool RunInFrame(bool show, bool titleGiven) override;
    // The request OK sends: ReqModifyObject, integer 1 in slot 0, the view's
    // content in pointer 1; null when nothing was changed.
    std::unique_ptr<EngineRequest> MakeRequest();

protected:
    void BuildControls() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnOK() override;

private:
    std::string content_;
    QWidget* placeholder_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the cell dialog for a ReqGridCellProperties request; false when it cannot.
bool OpenCellContentDialog(LumenwriteView& view, const EngineRequest& request);
