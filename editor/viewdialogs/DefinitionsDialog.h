// The definitions a document has made for the computation engine, shown
// in an editing view beside the document until the user closes it.
#pragma once

#include "DlgView.h"
#include "DialogIds.h"

class CDefinitionsDlg : public CDlgView {
public:
    // The document kind of the list's view.
    static constexpr std::int32_t kViewKind = 9215;
    explicit CDefinitionsDlg(LumenwriteView* ownerView) : CDlgView(dialogid::kDefinitionsDlg, ownerView, 1) {}
};

// Opens the list of the view's document's definitions beside it; false
// when the dialog could not be opened.
bool OpenDefinitionsDialog(LumenwriteView& view);
