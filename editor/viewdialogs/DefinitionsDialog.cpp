#include "DefinitionsDialog.h"

#include "EngineManager.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "TexText.h"

#include <string>

namespace {

// The manager marks each paragraph of its list with the paragraph
// character itself; an editing view takes paragraph text with the
// character written as TeX.
void WriteMarkersAsTeX(const ByteBuffer& list, ByteBuffer& out)
{
    static const std::string kMarker = "\xEF\x9B\x95";  // U+F6D5
    constexpr unsigned kParagraphCharacter = 0xF6D5;
    const std::string text(list.GetData() ? list.GetData() : "", list.GetLength());
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(kMarker, at)) != std::string::npos; at = found + kMarker.size()) {
        out.Append(text.data() + at, static_cast<std::uint32_t>(found - at));
        AppendCharAsTeX(out, kParagraphCharacter);
    }
    out.Append(text.data() + at, static_cast<std::uint32_t>(text.size() - at));
}

}  // namespace

bool OpenDefinitionsDialog(LumenwriteView& view)
{
    auto* dialog = new CDefinitionsDlg(&view);
    // The list is the document's definitions as paragraph text; a document
    // without any shows an empty list.
    auto* list = new ByteBuffer;
    DocumentCommandTarget* target = view.GetDocument().CommandTarget();
    const std::uint16_t document = target ? target->DocumentNumber() : 0;
    ByteBuffer written;
    if (EngineManager::Instance().WriteDefinitions(written, document) > 0) {
        WriteMarkersAsTeX(written, *list);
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
