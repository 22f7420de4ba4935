/*
 * Edits an index entry of up to three levels, each with plain text and an optional printed form
 * typed in an embedded view, plus either a page number style or a see-also text.
 * OpenIndexEntryDialog unpacks a request into an Opening, and OnInitDialog turns its TeX into
 * shown text through FromTeXText. On the way back MakeRequest runs each level through LevelTeX and
 * ToTeXText and packs the same slots. OK closes the dialog before sending, while Add sends through
 * Apply and stays open for the next entry. The control handlers enable a level once the one above
 * it has text.
 */
#include "IndexEntryDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "AppAlerts.h"
#include "AppResources.h"
#include "DialogHelpers.h"
#include "EngineRequest.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MarkupText.h"
#include "TextConvert.h"
#include "TextString.h"
#include "text/ObjectText.h"
#include "AsciiText.h"
#include "AlertIds.h"
#include "DialogIds.h"

namespace {

constexpr unsigned kLevelCaptions[CIndexEntryDlg::kLevels] = {6011, 6012, 6013};
constexpr unsigned kLevelBoxes[CIndexEntryDlg::kLevels] = {CIndexEntryDlg::kPrimary, CIndexEntryDlg::kSecondary, CIndexEntryDlg::kTertiary};
constexpr unsigned kFormBoxes[CIndexEntryDlg::kLevels] = {CIndexEntryDlg::kPrimaryForm, CIndexEntryDlg::kSecondaryForm,
                                                          CIndexEntryDlg::kTertiaryForm};
constexpr unsigned kStyleRadios[3] = {CIndexEntryDlg::kUpright, CIndexEntryDlg::kBold, CIndexEntryDlg::kItalic};
constexpr unsigned kReferenceGroup = 6150;

using asciitext::IsHexDigit;

// The length of a "\U{h}" escape at from (one to four hexadecimal digits
// and the brace), 0 when there is none.
std::size_t EscapeAt(const std::u16string& text, std::size_t from)
{
    // For "\U{3b1}" at 0 the brace closes at 6, leaving three digits, and the length is 7. "\U{}"
    // and a fifth digit give 0, so the backslash is then treated as an ordinary character.
    if (text.compare(from, 3, u"\\U{") != 0) return 0;
    const std::size_t close = text.find(u'}', from + 3);
    if (close == std::u16string::npos || close - (from + 3) < 1 || close - (from + 3) > 4) return 0;
    for (std::size_t i = from + 3; i < close; ++i)
        if (!IsHexDigit(text[i])) return 0;
    return close + 1 - from;
}

}  // namespace

CIndexEntryDlg::CIndexEntryDlg(LumenwriteView* ownerView, bool editing)
    : CDlgView(dialogid::kIndexEntryDlg, ownerView, kLevels + 1), editing_(editing), forbidden_(GetResText(kForbiddenText).c_str())
{}

// Converts what was typed into the document's TeX text. False means a character from forbidden was
// met: refused then holds it and text only the part converted before it, which must not be used.
bool CIndexEntryDlg::ToTeXText(const std::u16string& typed, const std::string& forbidden, std::string& text, char16_t& refused)
{
    text.clear();
    for (std::size_t i = 0; i < typed.size();) {
        // Tested first, since an escape's own backslash and braces would otherwise be checked
        // against forbidden or converted one by one.
        if (const std::size_t escape = EscapeAt(typed, i)) {
            for (std::size_t k = 0; k < escape; ++k) text.push_back(static_cast<char>(typed[i + k]));
            i += escape;
            continue;
        }
        const char16_t code = typed[i++];
        // The bound matters because of the cast: U+0140 would shrink to 0x40 and be taken for '@'.
        if (code <= 255 && code != 0 && forbidden.find(static_cast<char>(code)) != std::string::npos) {
            refused = code;
            return false;
        }
        if (code >= 0x80 && code <= 0xFF && code != 0xA0) {
            // The document's text is UTF-8; TeX's own escapes are for the
            // characters below and the codes it has names for.
            text += QString(QChar(code)).toStdString();
            continue;
        }
        TextString tex;
        CharToTex(code, tex);
        text += tex.c_str();
    }
    return true;
}

// Turns TeX text into what the line edit shows. At each position the escapes are tried first, then
// one UTF-8 character is taken over: "R\&D" shows as "R&D". A command outside the table stays as
// it is written, so the result cannot always be turned back; LevelTeX allows for that.
std::u16string CIndexEntryDlg::FromTeXText(const std::string& text)
{
    static const struct {
        const char* tex;
        char16_t shown;
    } kEscapes[] = {
        {"\\TEXTsymbol{\\backslash}", u'\\'},
        {"\\TEXTsymbol{\\vert}", u'|'},
        {"\\TEXTsymbol{<}", u'<'},
        {"\\TEXTsymbol{>}", u'>'},
        {"\\symbol{94}", u'^'},
        {"\\symbol{126}", u'~'},
        {"\\#", u'#'},
        {"\\$", u'$'},
        {"\\%", u'%'},
        {"\\&", u'&'},
        {"\\_", u'_'},
        {"\\{", u'{'},
        {"\\}", u'}'},
    };
    std::u16string shown;
    for (std::size_t i = 0; i < text.size();) {
        bool matched = false;
        for (const auto& escape : kEscapes) {
            const std::size_t length = std::strlen(escape.tex);
            if (text.compare(i, length, escape.tex) == 0) {
                shown.push_back(escape.shown);
                i += length;
                matched = true;
                break;
            }
        }
        if (matched) continue;
        // The text is the document's, in UTF-8: each character as one.
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length: 0xC3 starts two bytes, 0xE2 three. A stray continuation
        // byte counts as one so the loop still advances, and the min keeps a cut-off sequence
        // within the string.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const QString character = QString::fromUtf8(text.data() + i, static_cast<qsizetype>(std::min(length, text.size() - i)));
        shown += character.toStdU16String();
        i += length;
    }
    return shown;
}

QRadioButton* CIndexEntryDlg::Radio(unsigned id) const { return findChild<QRadioButton*>(QString::number(id)); }

void CIndexEntryDlg::BuildControls()
{
    const DialogTexts texts(dialogid::kIndexEntryDlg);
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (unsigned i = 0; i < kLevels; ++i) {
        levels_[i] = new QLineEdit(this);
        levels_[i]->setObjectName(QString::number(kLevelBoxes[i]));
        levels_[i]->setMinimumWidth(220);
        forms_[i] = new QCheckBox(texts.QText(kFormBoxes[i]), this);
        forms_[i]->setObjectName(QString::number(kFormBoxes[i]));
        const int row = static_cast<int>(i) * 2;
        grid->addWidget(texts.MakeLabel(kLevelCaptions[i], this, levels_[i]), row, 0);
        grid->addWidget(levels_[i], row, 1);
        grid->addWidget(forms_[i], row, 2);
        // The level's printed form is typed in an editing view here.
        placeholders_[i] = new QWidget(this);
        placeholders_[i]->setObjectName(QString::number(kFirstViewControl + i));
        placeholders_[i]->setMinimumSize(300, 34);
        placeholders_[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        grid->addWidget(placeholders_[i], row + 1, 1, 1, 2);
        // textChanged also fires for changes made by code, which LevelChanged relies on. clicked
        // does not fire on setChecked, so code that ticks or clears a form must call ShowForm
        // itself.
        connect(levels_[i], &QLineEdit::textChanged, this, [this, i] { LevelChanged(i); });
        connect(forms_[i], &QCheckBox::clicked, this, [this, i] { FormClicked(i); });
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    auto* reference = new QGroupBox(texts.QText(kReferenceGroup), this);
    reference->setObjectName(QString::number(kReferenceGroup));
    auto* referenceColumn = new QVBoxLayout(reference);
    auto* kinds = new QHBoxLayout;
    pageReference_ = new QRadioButton(texts.QText(kPageReference), reference);
    pageReference_->setObjectName(QString::number(kPageReference));
    seeAlso_ = new QRadioButton(texts.QText(kSeeAlso), reference);
    seeAlso_->setObjectName(QString::number(kSeeAlso));
    kinds->addWidget(pageReference_);
    kinds->addWidget(seeAlso_);
    kinds->addStretch(1);
    referenceColumn->addLayout(kinds);
    // The page number's style: a group of its own, apart from the kinds.
    auto* styleBox = new QWidget(reference);
    auto* styleRow = new QHBoxLayout(styleBox);
    styleRow->setContentsMargins(18, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        // Qt makes radio buttons of one parent exclude each other. With styleBox as parent,
        // picking a style leaves the choice between page reference and see-also alone.
        styles_[i] = new QRadioButton(texts.QText(kStyleRadios[i]), styleBox);
        styles_[i]->setObjectName(QString::number(kStyleRadios[i]));
        styleRow->addWidget(styles_[i]);
    }
    styleRow->addStretch(1);
    referenceColumn->addWidget(styleBox);
    seeAlsoCaption_ = new QLabel(texts.QText(kSeeAlsoCaption), reference);
    seeAlsoCaption_->setObjectName(QString::number(kSeeAlsoCaption));
    referenceColumn->addWidget(seeAlsoCaption_);
    placeholders_[kSeeAlsoView] = new QWidget(reference);
    placeholders_[kSeeAlsoView]->setObjectName(QString::number(kFirstViewControl + kSeeAlsoView));
    placeholders_[kSeeAlsoView]->setMinimumSize(300, 34);
    referenceColumn->addWidget(placeholders_[kSeeAlsoView]);
    column->addWidget(reference);
    QDialogButtonBox* buttons = MakeOkCancelButtons(texts, ok_, cancel_);
    add_ = buttons->addButton(texts.QText(kAdd), QDialogButtonBox::ActionRole);
    add_->setObjectName(QString::number(kAdd));
    add_->setAutoDefault(false);
    column->addWidget(buttons);
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(pageReference_, &QRadioButton::clicked, this, [this] { PageState(true); });
    connect(seeAlso_, &QRadioButton::clicked, this, [this] { SeeAlsoState(true); });
}

// kLevels itself is a valid index: the constructor asks for one view more than there are levels,
// for the see-also text.
QWidget* CIndexEntryDlg::ViewPlaceholder(unsigned index) { return index <= kLevels ? placeholders_[index] : nullptr; }

void CIndexEntryDlg::ShowForm(unsigned level, bool shown, bool focus)
{
    LumenwriteView* view = GetEmbeddedView(level);
    if (view) {
        view->setVisible(shown);
        view->setEnabled(shown);
    }
    if (!focus) return;
    if (shown && view) view->setFocus();
    else levels_[level]->setFocus();
}

void CIndexEntryDlg::FormClicked(unsigned level) { ShowForm(level, forms_[level]->isChecked(), true); }

// Reacts to a change of a level's text. The primary level also decides OK and Add; emptying it
// disables the secondary box but leaves its text, so it is back when a primary text is typed
// again.
void CIndexEntryDlg::LevelChanged(unsigned level)
{
    const bool filled = !levels_[level]->text().isEmpty();
    if (level == 0) {
        ok_->setEnabled(filled);
        add_->setEnabled(filled && !editing_);
        forms_[0]->setEnabled(filled);
        levels_[1]->setEnabled(filled);
        if (!filled && forms_[0]->isChecked()) {
            forms_[0]->setChecked(false);
            ShowForm(0, false, false);
        }
        return;
    }
    if (!filled) {
        // An emptied level takes the levels below it along.
        forms_[level]->setChecked(false);
        ShowForm(level, false, false);
        if (level == 1) {
            // clear() re-enters LevelChanged for level 2 when there was text to remove; the two
            // lines after it give the same result when there was none.
            levels_[2]->clear();
            forms_[2]->setChecked(false);
            ShowForm(2, false, false);
        }
    }
    forms_[level]->setEnabled(filled);
    if (level == 1) levels_[2]->setEnabled(filled);
}

void CIndexEntryDlg::SeeAlsoState(bool focus)
{
    seeAlso_->setChecked(true);
    for (QRadioButton* style : styles_) {
        style->setVisible(false);
        style->setEnabled(false);
    }
    seeAlsoCaption_->setVisible(true);
    if (LumenwriteView* view = GetEmbeddedView(kSeeAlsoView)) {
        view->setVisible(true);
        if (focus) view->setFocus();
    }
}

void CIndexEntryDlg::PageState(bool focus)
{
    if (focus) levels_[0]->setFocus();
    pageReference_->setChecked(true);
    bool anyStyle = false;
    for (QRadioButton* style : styles_) anyStyle = anyStyle || style->isChecked();
    // An entry opened as see-also has no style checked, so the first switch to a page reference
    // picks style 0.
    if (!anyStyle) styles_[0]->setChecked(true);
    seeAlsoCaption_->setVisible(false);
    if (LumenwriteView* view = GetEmbeddedView(kSeeAlsoView)) view->setVisible(false);
    for (QRadioButton* style : styles_) {
        style->setVisible(true);
        style->setEnabled(true);
    }
}

bool CIndexEntryDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    for (unsigned i = 0; i < kLevels; ++i) {
        shown_[i] = FromTeXText(opening_.levels[i].tex);
        // Blocked so that LevelChanged does not run while the other levels are still unfilled; the
        // enabled states it would set follow below.
        const QSignalBlocker quiet(levels_[i]);
        levels_[i]->setText(QString::fromStdU16String(shown_[i]));
    }
    if (editing_) {
        add_->setVisible(false);
        add_->setEnabled(false);
    }
    // A level counts only if those above it do: a tertiary text without a secondary one is filled
    // in but stays disabled.
    const bool primary = !opening_.levels[0].tex.empty();
    const bool secondary = primary && !opening_.levels[1].tex.empty();
    const bool tertiary = secondary && !opening_.levels[2].tex.empty();
    const bool present[kLevels] = {primary, secondary, tertiary};
    for (unsigned i = 0; i < kLevels; ++i) {
        const bool withForm = present[i] && !opening_.levels[i].form.empty();
        forms_[i]->setChecked(withForm);
        forms_[i]->setEnabled(present[i]);
        ShowForm(i, withForm, false);
    }
    levels_[1]->setEnabled(primary);
    levels_[2]->setEnabled(secondary);
    if (!opening_.seeAlso.empty()) {
        SeeAlsoState(false);
    } else {
        styles_[opening_.style == 1 ? 1 : opening_.style == 2 ? 2 : 0]->setChecked(true);
        PageState(false);
    }
    ok_->setEnabled(primary);
    add_->setEnabled(primary && !editing_);
    return true;
}

bool CIndexEntryDlg::RunInFrame(bool show, bool)
{
    if (!CDlgView::RunInFrame(show, true)) return false;
    TitleFrameWithPart(dialogid::kIndexEntryDlg, editing_ ? 1 : 0);
    levels_[0]->setFocus();
    return true;
}

// Gives the TeX text of a level, or false after an alert with the cursor put back in the box. Text
// the user left alone returns the original TeX, because a command such as "\alpha", shown as plain
// characters, need not come out the same when those characters are converted again.
bool CIndexEntryDlg::LevelTeX(unsigned level, std::string& text)
{
    const std::u16string typed = levels_[level]->text().toStdU16String();
    if (typed == shown_[level] && !opening_.levels[level].tex.empty()) {
        text = opening_.levels[level].tex;
        return true;
    }
    char16_t refused = 0;
    if (ToTeXText(typed, forbidden_, text, refused)) return true;
    ShowAlert(AlertInfo, alertid::kIndexEntryForbidden, forbidden_.c_str());
    levels_[level]->setFocus();
    return false;
}

// Builds the request without sending it. Null means there is no owner, no primary text, or a
// refused character that LevelTeX has already reported. OnOK depends on this to keep the dialog
// open.
std::unique_ptr<EngineRequest> CIndexEntryDlg::MakeRequest()
{
    LumenwriteView* owner = Owner();
    if (!owner || levels_[0]->text().isEmpty()) return nullptr;
    std::string texts[kLevels];
    // With "a" as primary, nothing as secondary and "c" as tertiary, the loop stops at i = 2 and
    // only "a" is sent.
    for (unsigned i = 0; i < kLevels; ++i) {
        // A level below an empty one is none.
        if (i > 0 && texts[i - 1].empty()) break;
        if (!levels_[i]->text().isEmpty() && !LevelTeX(i, texts[i])) return nullptr;
    }
    auto request = std::make_unique<EngineRequest>(editing_ ? 14 : 11, owner->GetDocument().CommandTarget());
    request->SetPair(0, IdPair(12, 1));
    request->SetInteger(1, 7);
    for (unsigned i = 0; i < kLevels; ++i) {
        if (texts[i].empty()) break;
        // Text and form take slots in pairs: 2 and 3, 4 and 5, 6 and 7. The see-also content
        // follows in 8 and the style in 9; OpenIndexEntryDialog reads the same layout.
        const int slot = 2 + static_cast<int>(i) * 2;
        request->SetTextString(slot, TextString(texts[i].c_str()));
        if (forms_[i]->isChecked())
            if (std::unique_ptr<Element> form = EmbeddedNodeList(i, false)) request->SetOwnedPointer(slot + 1, std::move(form));
    }
    // Stays 0 for a see-also entry, even if a style is still checked behind the hidden buttons.
    std::int32_t style = 0;
    if (seeAlso_->isChecked()) {
        if (std::unique_ptr<Element> see = EmbeddedNodeList(kSeeAlsoView, false)) request->SetOwnedPointer(8, std::move(see));
    } else {
        for (int i = 0; i < 3; ++i)
            if (styles_[i]->isChecked()) style = i;
    }
    request->SetInteger(9, style);
    return request;
}

bool CIndexEntryDlg::Apply()
{
    std::unique_ptr<EngineRequest> request = MakeRequest();
    if (!request) return false;
    if (LumenwriteView* owner = Owner()) owner->ExecuteRequest(*request);
    return true;
}

void CIndexEntryDlg::OnAdd()
{
    if (editing_ || !Apply()) return;
    // The next entry: its primary text wakes OK and Add again.
    levels_[0]->setFocus();
    levels_[0]->selectAll();
    // Both stay off until the primary text changes, so the same entry is not sent twice by a
    // second click; OnOK tests its button as well.
    add_->setEnabled(false);
    ok_->setEnabled(false);
}

void CIndexEntryDlg::OnOK()
{
    if (!ok_->isEnabled()) return;
    // Built while the dialog is still open, because it reads the line edits and embedded views.
    // The owner is fetched now too, so that nothing is asked of the dialog after OnOkCancel.
    std::unique_ptr<EngineRequest> request = MakeRequest();
    if (!request) return;
    LumenwriteView* owner = Owner();
    // The dialog closes before the owner changes: its views give the typing
    // back to the owner first.
    OnOkCancel();
    if (owner) owner->ExecuteRequest(*request);
}

bool OpenIndexEntryDialog(LumenwriteView& view, const EngineRequest* request)
{
    CIndexEntryDlg::Opening opening;
    if (request) {
        for (unsigned i = 0; i < CIndexEntryDlg::kLevels; ++i) {
            const int slot = 2 + static_cast<int>(i) * 2;
            const int length = request->SlotSize(slot);
            if (length <= 0) continue;
            // One unit more than the text, as GetWideString is given length + 1; the resize below
            // drops it, or the TeX would end in a zero character.
            std::u16string wide(static_cast<std::size_t>(length) + 1, u'\0');
            if (!request->GetWideString(slot, wide.data(), length + 1)) continue;
            wide.resize(static_cast<std::size_t>(length));
            opening.levels[i].tex = QString::fromStdU16String(wide).toStdString();
            void* form = nullptr;
            if (request->GetPointer(slot + 1, form) && form)
                opening.levels[i].form = objtext::ListText(static_cast<Element*>(form)).c_str();
        }
        void* see = nullptr;
        if (request->GetPointer(8, see) && see) opening.seeAlso = objtext::ListText(static_cast<Element*>(see)).c_str();
        request->GetInteger(9, opening.style);
    }
    auto* dialog = new CIndexEntryDlg(&view, request != nullptr);
    dialog->SetOpening(opening);
    // The bound includes kLevels, the see-also view. The opening and the views are given before
    // RunInFrame, since OnInitDialog works from them.
    for (unsigned i = 0; i <= CIndexEntryDlg::kLevels; ++i) dialog->DefineEmbeddedView(i, CIndexEntryDlg::kViewKind, nullptr, false);
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    for (unsigned i = 0; i < CIndexEntryDlg::kLevels; ++i)
        if (!opening.levels[i].form.empty()) dialog->SetEmbeddedMarkup(i, opening.levels[i].form);
    if (!opening.seeAlso.empty()) dialog->SetEmbeddedMarkup(CIndexEntryDlg::kSeeAlsoView, opening.seeAlso);
    return true;
}
