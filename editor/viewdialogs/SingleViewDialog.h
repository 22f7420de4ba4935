// A scratch editing window beside the document: one editing view of a
// document of its own, where text and formulas can be tried out without
// touching the document. Opened by the view's scratch window command.
#pragma once

#include "DlgView.h"
#include "DialogIds.h"
#include "ViewCommands.h"

class CSingleViewDlg : public CDlgView {
public:
    static constexpr unsigned kCommand = viewcmd::kScratchWindow;
    // The kind of the view's document.
    static constexpr std::int32_t kViewKind = 1184;
    explicit CSingleViewDlg(LumenwriteView* ownerView) : CDlgView(dialogid::kSingleViewDlg, ownerView, 1) {}

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

// Opens the scratch window over the view; false when it could not be opened.
bool OpenSingleViewDialog(LumenwriteView& view);
