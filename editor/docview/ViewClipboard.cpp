// The system clipboard behind the editing layer's cut, copy and paste: the
// editor's markup travels in its private format, and text copied as text
// goes on as plain text for other programs too.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "ByteBuffer.h"
#include "LumenwriteView.h"
#include "PositionRunners.h"

namespace {

const char* const kPrivateFormat = "application/x-wyrtex";

class SystemClipboard : public EditClipboard {
public:
    bool SetText(const char* bytes, std::uint32_t length, bool plain) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard) return false;
        auto* data = new QMimeData;
        const QByteArray markup(bytes ? bytes : "", static_cast<qsizetype>(length));
        data->setData(kPrivateFormat, markup);
        if (plain) data->setText(QString::fromLatin1(markup));
        clipboard->setMimeData(data);
        return true;
    }
    bool GetText(ByteBuffer& out) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        if (!data || !data->hasFormat(kPrivateFormat)) return false;
        const QByteArray markup = data->data(kPrivateFormat);
        if (markup.isEmpty()) return false;
        out.SetLength(0);
        out.Append(markup.constData(), static_cast<std::uint32_t>(markup.size()));
        return true;
    }
    int BestType() override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        if (!data) return 0;
        if (data->hasFormat(kPrivateFormat)) return 4;
        if (data->hasImage()) return 1;
        return 0;
    }
};

}  // namespace

void LumenwriteView::InstallSystemClipboard() {
    static SystemClipboard clipboard;
    SetEditClipboard(&clipboard);
}
