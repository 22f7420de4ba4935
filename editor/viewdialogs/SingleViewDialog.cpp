#include "SingleViewDialog.h"

bool CSingleViewDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    // Enter makes a new line in the view instead of closing the window.
    SetEmbeddedViewOption(0, kViewEnter);
    return true;
}

void CSingleViewDlg::OnOK()
{
    // The view's last edit is finished before the window goes.
    CommitEmbeddedView(0);
    CDlgView::OnOK();
}

bool OpenSingleViewDialog(LumenwriteView& view)
{
    auto* dialog = new CSingleViewDlg(&view);
    dialog->DefineEmbeddedView(0, CSingleViewDlg::kViewKind, nullptr, false);
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    return true;
}
