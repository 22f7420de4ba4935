/*
 * Asks for a name in a modal dialog built from a resource template and sends the view to it.
 * RunNamePrompt seeds the box with the view's selection, runs the dialog and, on OK, executes a
 * ReqGoToLink request holding the name.
 */
#include "NamePromptDialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "AppResources.h"
#include "DlgView.h"
#include "EngineRequest.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "ViewDialogs.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"
#include "RequestCodes.h"

CNamePromptDlg::CNamePromptDlg(QWidget* parent, LumenwriteView* view, const std::string& seed) : QDialog(parent)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), dialogid::kNamePromptDlg, layout)) {
        setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        resize(afx::BuildDialogControls(layout, this));
    }
    auto* ok = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 1));
    if (ok) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 2))) connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    names_ = qobject_cast<QComboBox*>(afx::GetDlgItem(this, kNames));
    // Without the box Name returns an empty string.
    if (!names_) return;
    names_->setEditable(true);
    if (view) AddDocumentNames(*names_, view->GetDocument(), kNameList);
    names_->setCurrentText(QString::fromStdString(seed));
    // A name must be there to go to it.
    auto update = [this, ok] {
        if (ok) ok->setEnabled(!Name().empty());
    };
    connect(names_, &QComboBox::editTextChanged, this, update);
    // The seed was set before the signal was connected, so the button's first state is worked out
    // by hand.
    update();
    if (names_->view()) connect(names_->view(), &QAbstractItemView::doubleClicked, this, &QDialog::accept);
}

// Leading blanks stay: " A " gives " A". A name of blanks alone comes out empty, which disables
// OK.
std::string CNamePromptDlg::Name() const
{
    std::string name = names_ ? names_->currentText().toStdString() : std::string();
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    return name;
}

bool RunNamePrompt(LumenwriteView& view)
{
    std::string seed;
    if (view.HasSelection()) seed = view.SelectionText();
    CNamePromptDlg prompt(&view, &view, seed);
    // Cancelling sends no request but still returns true, because the prompt was shown.
    if (view.DoModalFromView([&] { return RunViewModal(prompt) == QDialog::Accepted ? 1 : 0; }) != 1) return true;
    EngineRequest request(req::ReqGoToLink, view.GetDocument().CommandTarget());
    request.SetTextString(0, TextString(""));
    request.SetTextString(1, TextString(prompt.Name().c_str()));
    view.ExecuteRequest(request);
    return true;
}
