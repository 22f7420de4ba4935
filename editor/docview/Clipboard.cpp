#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <memory>
#include <string>

#include "AppAlerts.h"
#include "ByteBuffer.h"
#include "CountedBlocks.h"
#include "LatexTextConverter.h"
#include "RequestRouting.h"
#include "platform/codepage/CodePage.h"
#include "texconv/TexText.h"
#include "AlertIds.h"

namespace {
constexpr const char* kTextFormat = "text/plain";

// Whether this program believes it holds the clipboard open, and what it
// put on it since (handed to the system when it closes).
bool g_open = false;
std::unique_ptr<QMimeData> g_pending;
// The system clipboard's best type (BestClipboardType), asked once for
// each of its changes: the paste rules are asked after every keystroke,
// and each question of another program's offer is a round trip to the
// display server (and the picture test asks every image reader), which
// would delay the typed character's paint on a busy machine. -1: not known.
int g_systemBest = -1;

QClipboard* SystemClipboard() { return QGuiApplication::clipboard(); }

// What a reader sees: what this program put on while it holds the
// clipboard, else the system's.
const QMimeData* Offered()
{
    if (g_pending) return g_pending.get();
    QClipboard* clipboard = SystemClipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
}

void HandOver()
{
    if (!g_pending) return;
    if (QClipboard* clipboard = SystemClipboard()) clipboard->setMimeData(g_pending.release());
    g_pending.reset();
    g_systemBest = -1;
}

bool HasPicture(const QMimeData& data)
{
    if (data.hasImage()) return true;
    for (const QString& format : data.formats())
        if (format.startsWith(QStringLiteral("image/"))) return true;
    return false;
}

// Each character as the markup of a text run; a CR LF pair (or a lone CR
// or LF) stays a line break.
void AppendCharactersAsMarkup(const QString& text, ByteBuffer& out)
{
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

// The editor's 8-bit text in the keyboard's code page as UTF-16.
QString FromKeyboardCodePage(const QByteArray& bytes)
{
    const unsigned codePage = static_cast<unsigned>(LayoutCodePage());
    const int size = static_cast<int>(bytes.size());
    const int units = lwp::MultiByteToWide(codePage, bytes.constData(), size, nullptr, 0);
    if (units <= 0) return QString::fromLatin1(bytes);
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    lwp::MultiByteToWide(codePage, bytes.constData(), size, wide.data(), units);
    return QString::fromStdU16String(wide);
}

// The bytes up to the first zero byte.
QByteArray CutAtZero(const QByteArray& block)
{
    const qsizetype zero = block.indexOf('\0');
    return zero < 0 ? block : block.left(zero);
}

// Whether the groups of a markup block close as they open (escaped
// braces and the bodies of counted blocks not counted). A block that fails cannot be markup the editor
// wrote: it is pasted as its characters rather than dropped.
bool GroupsBalance(const QByteArray& markup)
{
    int depth = 0;
    for (qsizetype i = 0; i < markup.size(); ++i) {
        const char c = markup.at(i);
        if (const int end = CountedBlockEnd(markup.constData(), static_cast<int>(markup.size()), static_cast<int>(i)); end >= i)
            i = end;  // a counted block's body need not balance
        else if (c == '\\') ++i;
        else if (c == '{') ++depth;
        else if (c == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

// The markup's plain text as other programs take it; empty when it has
// none.
QString PlainTextOf(const char* markup)
{
    ByteBuffer wide;
    lw::typeset::LatexTextConverter converter;
    converter.ConvertToUnicode(markup, 0, wide);
    if (wide.GetLength() < 2) return {};
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(wide.GetData()), static_cast<qsizetype>(wide.GetLength() / 2));
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    return zero < 0 ? text : text.left(zero);
}

}  // namespace

bool OpenAppClipboard()
{
    if (g_open) CloseAppClipboard();
    g_open = SystemClipboard() != nullptr;
    return g_open;
}

bool CloseAppClipboard()
{
    HandOver();
    g_open = false;
    return true;
}

void CloseClipboardIfOpen()
{
    if (g_open) HandOver();
}

bool EmptyAppClipboard()
{
    if (!g_open) return false;
    g_pending = std::make_unique<QMimeData>();
    return true;
}

ClipboardGuard::~ClipboardGuard() { CloseClipboardIfOpen(); }

void SetClipboardDocument(const ByteBuffer& source, std::uint32_t start, int kind, bool sourceAsText)
{
    if (!g_open) OpenAppClipboard();
    EmptyAppClipboard();
    if (!g_pending || !source.GetData() || start >= source.GetLength() || kind != kClipboardOwnForm) return;
    // The block holds the markup and its terminating zero.
    const std::uint32_t n = source.GetLength() - start;
    QByteArray block(source.GetData() + start, static_cast<qsizetype>(n));
    block.append('\0');
    const QString text = PlainTextOf(block.constData());
    g_pending->setData(kClipboardOwnFormat, block);
    if (sourceAsText) g_pending->setData(kTextFormat, block);
    else if (!text.isEmpty()) g_pending->setText(text);
}

bool ClipboardReader::GetClipboardDocument(ByteBuffer& out, int& kind, bool complain)
{
    if (!g_open) OpenAppClipboard();
    out.SetLength(0);
    const QMimeData* data = Offered();
    const int requested = kind;
    kind = 0;
    QByteArray block;
    QString wide;
    bool asText = false;
    if (data && requested == kClipboardOwnForm && data->hasFormat(kClipboardOwnFormat)) {
        kind = kClipboardOwnForm;
        block = data->data(kClipboardOwnFormat);
        asText = convertText_;
    } else if (data && (requested == kClipboardUnicodeText || requested == kClipboardOwnForm) && data->hasText()) {
        kind = kClipboardUnicodeText;
        wide = data->text();
    } else if (data && (data->hasFormat(kTextFormat) || data->hasText())) {
        kind = kClipboardText;
        block = data->hasFormat(kTextFormat) ? data->data(kTextFormat) : data->text().toUtf8();
        asText = convertText_ && (requested == kClipboardText || requested == kClipboardUnicodeText);
    }
    if (kind == 0) {
        ShowAlert(AlertWarning, alertid::kNothingToPaste);
        return false;
    }
    const bool isWide = kind == kClipboardUnicodeText;
    const std::size_t size = isWide ? static_cast<std::size_t>(wide.size()) * 2 : static_cast<std::size_t>(block.size());
    if (size == 0) return false;
    bool tooLarge = size >= (isWide ? kClipboardWideLimit : kClipboardByteLimit);
    if (!tooLarge) {
        if (isWide) {
            const qsizetype zero = wide.indexOf(QChar(u'\0'));
            AppendCharactersAsMarkup(zero < 0 ? wide : wide.left(zero), out);
        } else {
            const QByteArray bytes = CutAtZero(block);
            if (kind == kClipboardOwnForm && !asText && !GroupsBalance(bytes)) asText = true;
            if (asText) {
                // Other programs' text here is UTF-8; the private format
                // holds the editor's bytes in the keyboard's code page.
                AppendCharactersAsMarkup(kind == kClipboardText ? QString::fromUtf8(bytes) : FromKeyboardCodePage(bytes), out);
            } else {
                out.Append(bytes.constData(), static_cast<std::uint32_t>(bytes.size()));
            }
        }
        if (out.GetLength() == 0) return false;
        tooLarge = out.GetLength() >= kClipboardByteLimit;
    }
    if (!tooLarge) return true;
    out.SetLength(0);
    if (complain) ShowAlert(AlertWarning, alertid::kClipboardTooLarge);
    return false;
}

bool IsClipboardTypeAvailable(int kind)
{
    const QMimeData* data = Offered();
    if (!data) return false;
    switch (kind) {
    case kClipboardOwnForm: return data->hasFormat(kClipboardOwnFormat);
    case kClipboardText: return data->hasFormat(kTextFormat) || data->hasText();
    case kClipboardUnicodeText: return data->hasText();
    default: return false;
    }
}

namespace {

int BestTypeOf(const QMimeData* data)
{
    if (!data) return 0;
    if (data->hasFormat(kClipboardOwnFormat)) return 4;
    if (data->hasText()) return 3;
    if (data->hasFormat(kTextFormat)) return 2;
    return HasPicture(*data) ? 1 : 0;
}

}  // namespace

int BestClipboardType()
{
    if (g_pending) return BestTypeOf(g_pending.get());
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard) return 0;
    static QPointer<QClipboard> watched;
    if (watched != clipboard) {
        watched = clipboard;
        g_systemBest = -1;
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { g_systemBest = -1; });
    }
    if (g_systemBest < 0) g_systemBest = BestTypeOf(clipboard->mimeData());
    return g_systemBest;
}

bool IsClipboardFormatInMask(unsigned mask)
{
    const QMimeData* data = Offered();
    if (!data) return false;
    if ((mask & 1) && data->hasFormat(kClipboardOwnFormat)) return true;
    if ((mask & 6) && (data->hasFormat(kTextFormat) || data->hasText())) return true;
    return (mask & 0x3f8) && HasPicture(*data);
}
