// The system clipboard behind the editing layer's cut, copy and paste: the
// editor's markup travels in its private format, and with it, for other
// programs, its plain text (the markup itself when it was copied as text);
// plain text of other programs is pasted as the markup of its characters,
// or, when paste special asks, as markup.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "ByteBuffer.h"
#include "LumenwriteView.h"
#include "PositionRunners.h"
#include "texconv/TexText.h"
#include "LatexTextConverter.h"

namespace {

const char* const kPrivateFormat = LumenwriteView::kClipboardFormat;

// Each character as the markup of a text run; a line end stays a CR LF
// pair.
void AppendCharactersAsMarkup(const QString& text, ByteBuffer& out) {
    TexRunState state;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            out.Append("\r\n", 2);
            continue;
        }
        unsigned code = c;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++i).unicode());
        AppendTextAsTeX(out, code, false, state);
    }
}

// The markup's plain text as other programs take it (objects as small
// tagged elements); empty when it has none.
QString PlainTextOf(const QByteArray& markup) {
    ByteBuffer wide;
    lw::typeset::LatexTextConverter converter;
    converter.ConvertToUnicode(markup.constData(), 0, wide);
    if (wide.GetLength() < 2) return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(wide.GetData()),
                              static_cast<qsizetype>(wide.GetLength() / 2));
}

class SystemClipboard : public EditClipboard {
public:
    bool SetText(const char* bytes, std::uint32_t length, bool plain) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard) return false;
        auto* data = new QMimeData;
        const QByteArray markup(bytes ? bytes : "", static_cast<qsizetype>(length));
        data->setData(kPrivateFormat, markup);
        if (plain) {
            data->setText(QString::fromLatin1(markup));
        } else {
            const QString text = PlainTextOf(markup);
            if (!text.isEmpty()) data->setText(text);
        }
        clipboard->setMimeData(data);
        return true;
    }
    bool GetText(ByteBuffer& out) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        if (!data) return false;
        out.SetLength(0);
        if (data->hasFormat(kPrivateFormat)) {
            const QByteArray markup = data->data(kPrivateFormat);
            if (markup.isEmpty()) return false;
            out.Append(markup.constData(), static_cast<std::uint32_t>(markup.size()));
            return true;
        }
        if (!data->hasText()) return false;
        AppendCharactersAsMarkup(data->text(), out);
        return out.GetLength() > 0;
    }
    bool GetTextOfKind(ByteBuffer& out, int kind, bool asText) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        if (!data) return false;
        out.SetLength(0);
        // The editor's own form when asked for and there; else the text.
        if (kind == 1 && data->hasFormat(kPrivateFormat)) {
            const QByteArray markup = data->data(kPrivateFormat);
            if (asText)
                AppendCharactersAsMarkup(QString::fromUtf8(markup), out);
            else
                out.Append(markup.constData(), static_cast<std::uint32_t>(markup.size()));
            return out.GetLength() > 0;
        }
        if (!data->hasText()) return false;
        const QString text = data->text();
        if (asText) {
            AppendCharactersAsMarkup(text, out);
        } else {
            const QByteArray bytes = text.toUtf8();
            out.Append(bytes.constData(), static_cast<std::uint32_t>(bytes.size()));
        }
        return out.GetLength() > 0;
    }
    int BestType() override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        if (!data) return 0;
        if (data->hasFormat(kPrivateFormat)) return 4;
        if (data->hasText() && !data->text().isEmpty()) return 3;
        if (data->hasImage()) return 1;
        return 0;
    }
};

}  // namespace

void LumenwriteView::InstallSystemClipboard() {
    static SystemClipboard clipboard;
    SetEditClipboard(&clipboard);
}
