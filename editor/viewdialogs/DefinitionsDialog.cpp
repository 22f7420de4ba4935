#include "DefinitionsDialog.h"

#include "EngineManager.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"

bool OpenDefinitionsDialog(LumenwriteView& view)
{
    auto* dialog = new CDefinitionsDlg(&view);
    // The list is the document's definitions as paragraph text; a document
    // without any shows an empty list.
    auto* list = new ByteBuffer;
    DocumentCommandTarget* target = view.GetDocument().CommandTarget();
    const std::uint16_t document = target ? target->DocumentNumber() : 0;
    if (EngineManager::Instance().WriteDefinitions(*list, document) > 0) {
        dialog->DefineEmbeddedView(0, CDefinitionsDlg::kViewKind, list, true);
    } else {
        delete list;
        dialog->DefineEmbeddedView(0, CDefinitionsDlg::kViewKind, nullptr, false);
    }
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    return true;
}
