// The system clipboard behind the editing layer's cut, copy and paste: a
// copy holds the clipboard for the whole of its writing, a paste takes the
// best form offered (the private format, then Unicode text, then 8-bit
// text) unless the request names one.
#include "ByteBuffer.h"
#include "Clipboard.h"
#include "CommandTarget.h"
#include "FileSpec.h"
#include "FileUtil.h"
#include "GraphicsService.h"
#include "LumenwriteView.h"
#include "PositionRunners.h"

namespace {

class SystemClipboard : public EditClipboard {
public:
    bool SetText(const char* bytes, std::uint32_t length, bool plain) override
    {
        ClipboardGuard guard;
        if (!OpenAppClipboard()) return false;
        ByteBuffer source;
        source.Append(bytes ? bytes : "", length);
        SetClipboardDocument(source, 0, kClipboardOwnForm, plain);
        return CloseAppClipboard();
    }
    bool GetText(ByteBuffer& out) override
    {
        ClipboardGuard guard;
        if (!OpenAppClipboard()) return false;
        int kind = 0;
        for (int candidate : {kClipboardOwnForm, kClipboardUnicodeText, kClipboardText}) {
            if (IsClipboardTypeAvailable(candidate)) {
                kind = candidate;
                break;
            }
        }
        const bool read = ClipboardReader(false).GetClipboardDocument(out, kind, true);
        CloseAppClipboard();
        return read;
    }
    bool GetTextOfKind(ByteBuffer& out, int kind, bool asText) override
    {
        ClipboardGuard guard;
        if (!OpenAppClipboard()) return false;
        const bool read = ClipboardReader(asText).GetClipboardDocument(out, kind, true);
        CloseAppClipboard();
        return read;
    }
    int BestType() override { return BestClipboardType(); }
    TextString PastePicture() override
    {
        // Beside the document it is pasted into, so that the picture stays
        // with it; a document without a folder yet uses the temporary one
        // (its first save takes its pictures along).
        FileSpec folder;
        if (CLumenwriteApp* app = GetLumenwriteApp())
            if (CLumenwriteDoc* document = app->GetRequestTarget()) {
                const FileSpec path(document->PathName());
                if (!path.IsEmpty() && !path.IsRelative() && IsDirectory(path.GetDirectory())) folder = path.GetDirectory();
            }
        return TextString(GraphicsService::SaveClipboardPicture(folder).c_str());
    }
};

}  // namespace

void LumenwriteView::InstallSystemClipboard()
{
    static SystemClipboard clipboard;
    Services().clipboard = &clipboard;
}
