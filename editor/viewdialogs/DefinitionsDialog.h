// The definitions a document has made for the computation engine, shown
// in an editing view beside the document until the user closes it.
#pragma once

#include "DlgView.h"

class CDefinitionsDlg : public CDlgView {
public:
    static constexpr unsigned kTemplate = 6321;
    // The document kind of the list's view.
    static constexpr std::int32_t kViewKind = 9215;
    explicit CDefinitionsDlg(LumenwriteView* ownerView) : CDlgView(kTemplate, ownerView, 1) {}
};

// Opens the list of the view's document's definitions beside it; false
// when the dialog could not be opened.
bool OpenDefinitionsDialog(LumenwriteView& view);
