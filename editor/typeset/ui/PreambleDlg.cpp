/*
 * Turns the stored preamble bytes into text for a many-line editor, runs the editor as a modal
 * dialog, and turns the text back. The constructor decodes the caller's string into the editor;
 * accept encodes the editor's text into that same string through a reference, so the string must
 * outlive the dialog, and rejecting leaves it alone. Both conversions ask CodePageHas which
 * characters stand as themselves and which stay escapes, so the two directions agree.
 */
#include "PreambleDlg.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <cctype>
#include <cstdio>
#include <string>

#include "MarkupText.h"
#include "platform/afx/Afx.h"
#include "platform/codepage/CodePage.h"
#include "DialogIds.h"

namespace {

// The character has one form in the system code page that reads back as it.
bool CodePageHas(char16_t c)
{
    // A best-fit conversion may put a similar character in place of a missing one without setting
    // defaulted. Converting the bytes back and comparing catches that case.
    char out[8];
    bool defaulted = false;
    const int n = lwp::WideToMultiByteBestFit(lwp::kCodePageAnsi, &c, 1, out, sizeof out, &defaulted);
    char16_t back[2] = {0, 0};
    const int units = n > 0 ? lwp::MultiByteToWide(lwp::kCodePageAnsi, out, n, back, 2) : 0;
    return n > 0 && !defaulted && units == 1 && back[0] == c;
}

}  // namespace

QString PreambleToShown(const TextString& stored)
{
    const char* s = stored.c_str();
    const int n = stored.GetLength();
    QString shown;
    int i = 0;
    while (i < n) {
        // "\U{" with one to four hexadecimal digits before its "}".
        if (s[i] == '\\' && i + 3 < n && s[i + 1] == 'U' && s[i + 2] == '{') {
            // The first digit is at i + 3 and at most four are read. For "\U{3b1}" the digits add
            // up to 3*256 + 11*16 + 1 = 945, and k ends on the brace.
            int k = i + 3;
            unsigned code = 0;
            while (k < n && k < i + 7 && std::isxdigit(static_cast<unsigned char>(s[k]))) {
                code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(s[k]))
                                                             ? s[k] - '0'
                                                             : std::tolower(static_cast<unsigned char>(s[k])) - 'a' + 10);
                ++k;
            }
            // An escape without digits, without its brace, or for a character the code page lacks
            // falls through and is shown as typed, starting with its backslash.
            if (k > i + 3 && k < n && s[k] == '}' && CodePageHas(static_cast<char16_t>(code))) {
                shown += QChar(static_cast<char16_t>(code));
                i = k + 1;
                continue;
            }
        }
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            shown += QChar(b);
            ++i;
            continue;
        }
        // A lead byte takes the next byte with it. One at the very end is converted alone, so
        // nothing past n is read.
        const int len = (lwp::IsDbcsLeadByte(b, lwp::kCodePageAnsi) && i + 1 < n) ? 2 : 1;
        char16_t wide[2] = {0, 0};
        const int units = lwp::MultiByteToWide(lwp::kCodePageAnsi, s + i, len, wide, 2);
        shown += QChar(units == 1 ? wide[0] : char16_t(0xFFFD));
        i += len;
    }
    return shown;
}

TextString ShownToPreamble(const QString& shown)
{
    // Each character to the code page; one the code page lacks becomes its
    // escape at once, so nothing typed is lost.
    std::string bytes;
    for (const QChar ch : shown) {
        const char16_t c = ch.unicode();
        if (c < 0x80) {
            bytes += static_cast<char>(c);
            continue;
        }
        char out[8];
        const int n = CodePageHas(c) ? lwp::WideToMultiByte(lwp::kCodePageAnsi, &c, 1, out, sizeof out) : 0;
        if (n > 0) {
            bytes.append(out, static_cast<std::size_t>(n));
        } else {
            char escape[16];
            // Code 945 gives "\U{3b1}"; the longest form, "\U{ffff}", takes nine bytes with its
            // terminator.
            std::snprintf(escape, sizeof escape, "\\U{%x}", static_cast<unsigned>(c));
            bytes += escape;
        }
    }
    return CodePageToEscapes(TextString(bytes.c_str(), static_cast<int>(bytes.size())));
}

CPreambleDlg::CPreambleDlg(QWidget* parent, lwp::ModuleHandle templates, TextString& preamble) : QDialog(parent), preamble_(preamble)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(templates, dialogid::kPreambleDlg, layout)) {
        setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        resize(afx::BuildDialogControls(layout, this));
    }
    // The template's edit control is one line; the preamble takes many, so
    // an editor of many lines takes its place.
    editor_ = new QPlainTextEdit(this);
    // The editor takes over the number 6038 as its object name; the template's control is hidden
    // and loses that name below, so the two don't share it.
    editor_->setObjectName(QStringLiteral("6038"));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    if (QWidget* single = afx::GetDlgItem(this, 6038); single && single != editor_) {
        editor_->setGeometry(single->geometry());
        single->hide();
        single->setObjectName(QString());
    } else {
        editor_->setGeometry(8, 8, 400, 240);
    }
    if (auto* ok = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 1))) connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    if (auto* cancel = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 2)))
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The whole text, with its end in view and no selection.
    editor_->setPlainText(PreambleToShown(preamble_));
    editor_->moveCursor(QTextCursor::End);
    editor_->verticalScrollBar()->setValue(editor_->verticalScrollBar()->maximum());
    editor_->setFocus();
}

int CPreambleDlg::DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }

void CPreambleDlg::accept()
{
    // Stored before the dialog closes, so the caller finds the new text when DoModal returns.
    preamble_ = ShownToPreamble(editor_->toPlainText());
    QDialog::accept();
}
