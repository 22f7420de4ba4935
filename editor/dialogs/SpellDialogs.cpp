/*
 * Runs the windows of a spelling check: a start window for scope, languages and options, a window
 * that settles one word, and an editor for the user's own words. The dialogs build their controls
 * from a numbered template, look them up by number and connect clicks to their methods. Choices
 * are held in members or a queue until the author confirms. The word window answers with the
 * checker's action code as its dialog result and puts the replacement in the caller's record. The
 * start and word windows share one stored position, which both write whenever they close.
 */
#include "SpellDialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

#include "AppAlerts.h"
#include "SpellChecker.h"
#include "TextConvert.h"
#include "platform/afx/Afx.h"
#include "AlertIds.h"
#include "DialogIds.h"

namespace {

// Longest replacement the word dialog shows from a suggestion or hands back, in UTF-16 units.
// Longer text is cut, not refused.
constexpr int kMaxReplacement = 64;
constexpr int kMaxLabel = 128;
// Entries are numbered from 1, so the last valid number is 28 itself.
constexpr int kLanguages = 28;
constexpr unsigned kCloseText = 4234;

// The scope check box keeps its state from one check to the next.
bool g_fromCaret = false;

template <class T> T* Control(const QWidget* parent, unsigned id)
{
    return qobject_cast<T*>(afx::GetDlgItem(const_cast<QWidget*>(parent), id));
}

// Builds a dialog from its template; its caption becomes the title.
void Build(QDialog* dialog, lwp::ModuleHandle templates, unsigned id)
{
    // When the template can't be loaded the dialog stays without controls, size and title. The
    // constructors then supply the fields they can't do without, and lookups of the rest find
    // nothing.
    afx::DialogTemplate layout;
    if (!afx::LoadDialogTemplate(templates, id, layout)) return;
    dialog->resize(afx::BuildDialogControls(layout, dialog));
    dialog->setWindowTitle(QString::fromStdString(layout.caption));
}

void OnClick(const QWidget* dialog, unsigned id, const std::function<void()>& action)
{
    // The button is also the context object, so the connection ends with it. A button the template
    // lacks is passed over.
    if (auto* button = Control<QPushButton>(dialog, id)) QObject::connect(button, &QPushButton::clicked, button, action);
}

void Enable(const QWidget* dialog, unsigned id, bool on)
{
    if (QWidget* w = afx::GetDlgItem(const_cast<QWidget*>(dialog), id)) w->setEnabled(on);
}

// The length is passed along, so the text is not cut at an embedded zero.
QString FromWide(const std::u16string& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

std::u16string ToWide(const QString& text)
{
    // QString holds UTF-16, so the units are copied unchanged; a character outside the basic plane
    // counts as two in the size.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

// The names of the language table's entries that have one.
std::vector<std::string> LanguageNames(SpellSettings& settings)
{
    std::vector<std::string> names;
    std::string name;
    // Entries without a name are skipped, so a position in the result is not an entry number. That
    // is why Languages goes back from name to number through LanguageIndex.
    for (int entry = 1; entry <= kLanguages; ++entry)
        if (GetSpellLanguageSetting(settings, entry, 1, name)) names.push_back(name);
    return names;
}

// The place of the start and word windows, shared by both: their left and
// top edges less those of the main window.
constexpr int kPlaceSection = 1115, kPlaceLeft = 1116, kPlaceTop = 1117;

// Without a parent this is null, and the offsets are then counted from the screen origin.
QWidget* MainWindowOf(const QDialog* dialog) { return dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr; }

bool ReadOffset(SpellSettings& settings, int key, int& out)
{
    std::string text;
    if (!settings.Read(kPlaceSection, key, 0, text)) return false;
    // stoi throws on text that doesn't start with a number or is out of range. That counts as
    // nothing stored, and out keeps its value.
    try {
        out = std::stoi(text);
    } catch (...) {
        return false;
    }
    return true;
}

// The stored place relative to the main window, kept on the screen; the
// window keeps its size. Nothing stored: the window goes where it would.
void RestorePlace(QDialog* dialog, SpellSettings& settings)
{
    int dx = 0, dy = 0;
    // Both offsets must be readable; with just one of them the window is not moved at all.
    if (!ReadOffset(settings, kPlaceLeft, dx) || !ReadOffset(settings, kPlaceTop, dy)) return;
    const QWidget* main = MainWindowOf(dialog);
    const QPoint origin = main ? main->pos() : QPoint();
    int x = origin.x() + dx, y = origin.y() + dy;
    if (const QScreen* screen = dialog->screen()) {
        const QRect area = screen->geometry();
        // On a screen 1920 wide, a dialog 400 wide may start at 1520 at most, so a stored place
        // that works out to 1700 becomes 1520. The inner max keeps the upper bound from falling
        // below 0 when the dialog is wider than the screen, as clamp requires.
        x = std::clamp(x, 0, std::max(0, area.width() - dialog->width()));
        y = std::clamp(y, 0, std::max(0, area.height() - dialog->height()));
    }
    dialog->move(x, y);
}

void SavePlace(const QDialog* dialog, SpellSettings& settings)
{
    const QWidget* main = MainWindowOf(dialog);
    const QPoint origin = main ? main->pos() : QPoint();
    // The mirror of RestorePlace: a dialog at 250 over a main window at 100 stores 150, and so
    // follows the main window when that moves.
    settings.Write(kPlaceSection, kPlaceLeft, 0, std::to_string(dialog->pos().x() - origin.x()));
    settings.Write(kPlaceSection, kPlaceTop, 0, std::to_string(dialog->pos().y() - origin.y()));
}

}  // namespace

// ---- The user's words -------------------------------------------------------

CUserWordsDlg::CUserWordsDlg(QWidget* parent, lwp::ModuleHandle templates, SpellChecker& checker, SpellSettings& settings, int language)
    : QDialog(parent), checker_(checker)
{
    Build(this, templates, dialogid::kUserWordsDlg);
    list_ = Control<QListWidget>(this, 6064);
    edit_ = Control<QLineEdit>(this, 6038);
    if (!list_) list_ = new QListWidget(this);
    if (!edit_) edit_ = new QLineEdit(this);
    edit_->setMaxLength(kMaxWord);
    std::string name;
    if (auto* label = Control<QLabel>(this, 6039); label && GetSpellLanguageSetting(settings, language, 1, name))
        label->setText(QString::fromStdString(name));
    // Any result but 2 leaves ready_ false, and the constructor stops with an empty list and no
    // button connected.
    ready_ = checker_.SelectLanguage(language) == 2;
    if (!ready_) return;
    connect(edit_, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
    std::vector<std::u16string> words;
    checker_.UserWordList(words);
    for (const std::u16string& w : words)
        if (!w.empty()) list_->addItem(FromWide(w));
    Enable(this, 6068, false);
    if (list_->count() > 0) {
        {
            // The row is set silently and the edit filled by hand, so SelectionChanged doesn't run
            // while the buttons are still being set up.
            const QSignalBlocker quiet(list_);
            list_->setCurrentRow(0);
        }
        SetEdit(list_->item(0)->text());
    } else {
        Enable(this, 6069, false);
    }
    typing_ = false;
    OnClick(this, 6068, [this] { Add(); });
    OnClick(this, 6069, [this] { Delete(); });
    OnClick(this, 1, [this] { accept(); });
    OnClick(this, 2, [this] { reject(); });
    edit_->setFocus();
}

QPushButton* CUserWordsDlg::Button(unsigned id) const { return Control<QPushButton>(this, id); }

// The edit's text written by the dialog itself: the change it makes is
// not the author's typing.
void CUserWordsDlg::SetEdit(const QString& text)
{
    // The guard is raised only when the text really changes, because setText sends no textChanged
    // for equal text. A guard left standing would make TextChanged ignore the author's next
    // keystroke.
    guard_ = edit_->text() != text;
    edit_->setText(text);
    edit_->selectAll();
}

// The first listed word that starts with the text, whatever the case.
int CUserWordsDlg::FindPrefix(const QString& text) const
{
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->text().startsWith(text, Qt::CaseInsensitive)) return i;
    return -1;
}

void CUserWordsDlg::Add()
{
    const QString text = edit_->text();
    // An entry is a single word, so text with a space in it is not taken.
    if (text.isEmpty() || text.contains(' ')) return;
    const int at = FindPrefix(text);
    // The search ignores case but this comparison doesn't: with "paris" listed, "Paris" finds it
    // and is still added.
    if (at >= 0 && list_->item(at)->text() == text) return;
    list_->addItem(text);
    {
        // Unblocked, the change of row would reach SelectionChanged, which writes the row's text
        // into the edit.
        const QSignalBlocker quiet(list_);
        list_->setCurrentRow(FindPrefix(text));
    }
    Enable(this, 6068, false);
    Enable(this, 6069, true);
    typing_ = false;
    // Only the list on screen has changed so far; the checker learns of the word in Apply.
    queue_.push_back({true, ToWide(text)});
    list_->setFocus();
}

void CUserWordsDlg::Delete()
{
    const int at = list_->currentRow();
    // Typing a text that no listed word starts with clears the current row, so there may be
    // nothing to delete.
    if (at < 0) return;
    queue_.push_back({false, ToWide(list_->item(at)->text())});
    {
        const QSignalBlocker quiet(list_);
        // takeItem hands the item over to the caller, who must delete it.
        delete list_->takeItem(at);
        // The selection stays at the same row, or moves up when the last one went: of three words,
        // deleting row 2 gives min(2, 1) = 1. Deleting the only word gives -1, which empties the
        // edit.
        const int next = std::min(at, list_->count() - 1);
        if (next >= 0) {
            list_->setCurrentRow(next);
            // The block covers the list alone. The edit still sends its signal, which TextChanged
            // needs in order to lower the guard again.
            SetEdit(list_->item(next)->text());
        } else {
            Enable(this, 6069, false);
            SetEdit(QString());
        }
    }
    list_->setFocus();
}

void CUserWordsDlg::TextChanged()
{
    // The text came from SetEdit. The guard covers exactly one signal, so it is lowered here and
    // the button states stay as they are.
    if (guard_) {
        guard_ = false;
        return;
    }
    const QString text = edit_->text();
    Enable(this, 6068, !text.isEmpty());
    // The first keystroke after a selection turns deleting off, since the text no longer stands
    // for the selected row. A match found below turns it on again.
    if (!typing_) {
        Enable(this, 6069, false);
        typing_ = true;
    }
    if (text.isEmpty()) return;
    const int at = FindPrefix(text);
    // Without the block, typing "ca" with "cat" listed would select "cat" and SelectionChanged
    // would overwrite the typed text with it. A result of -1 clears the selection.
    const QSignalBlocker quiet(list_);
    list_->setCurrentRow(at);
    if (at >= 0) Enable(this, 6069, true);
}

void CUserWordsDlg::SelectionChanged()
{
    const int at = list_->currentRow();
    if (at >= 0 && !list_->item(at)->text().isEmpty()) SetEdit(list_->item(at)->text());
    // Choosing a row ends the typing state: the text is now a listed word, which can be deleted
    // but not added.
    if (typing_) {
        Enable(this, 6068, false);
        Enable(this, 6069, true);
        typing_ = false;
    }
}

// The queue in the order the changes were made; this checker takes them
// one by one (it has no whole-list replacement).
void CUserWordsDlg::Apply(bool keep)
{
    // Order matters when a word was added and then deleted: replayed in turn, it ends up absent.
    // Without keep the changes are dropped and the checker is never called.
    if (keep)
        for (const Change& c : queue_) {
            if (c.word.empty()) continue;
            if (c.add) checker_.AddUserWord(c.word);
            else checker_.RemoveUserWord(c.word);
        }
    queue_.clear();
}

void CUserWordsDlg::accept()
{
    Apply(true);
    done(1);
}

void CUserWordsDlg::reject()
{
    // The result is 1 here as in accept; what differs is that the queue is thrown away.
    Apply(false);
    done(1);
}

// ---- The word dialog ---------------------------------------------------------

CSpellWordDlg::CSpellWordDlg(QWidget* parent, lwp::ModuleHandle templates, SpellWordRecord& record, SpellChecker* checker, bool confirm)
    : QDialog(parent), record_(record), checker_(checker), confirm_(confirm), noSuggestions_(record.status == SpellWordRecord::kRepeated)
{
    Build(this, templates, dialogid::kSpellWordDlg);
    // This must follow Build, because keeping the window on the screen uses its final size.
    // Without a checker there are no settings, so no place is restored or saved.
    if (checker) RestorePlace(this, checker->Settings());
    word_ = Control<QLineEdit>(this, 6038);
    suggestions_ = Control<QListWidget>(this, 6064);
    if (!word_) word_ = new QLineEdit(this);
    if (!suggestions_) suggestions_ = new QListWidget(this);
    word_->setText(FromWide(record.word));
    Enable(this, 6068, false);
    Enable(this, 6069, false);
    Enable(this, 6072, record.status != SpellWordRecord::kNotCheckable);
    auto* label = Control<QLabel>(this, 6011);
    if (noSuggestions_) {
        // For a repeated word the template's own text is kept as a lead-in, cut to 128 units, with
        // the word after it.
        if (label) label->setText(label->text().left(kMaxLabel) + "  " + FromWide(record.word));
        // A repeated word can be ignored or changed only at this place: the buttons for ignoring
        // everywhere and adding are off, and TextEdited leaves the one for changing everywhere off
        // too.
        Enable(this, 6070, false);
        Enable(this, 6072, false);
    } else {
        if (label) label->setText(FromWide(record.word));
        std::vector<std::u16string> proposals;
        if (checker) checker->Proposals(record.word, proposals);
        for (const std::u16string& p : proposals) suggestions_->addItem(FromWide(p));
    }
    // Until the author edits something, Enter leaves the word as it is.
    if (QPushButton* leave = Button(6071)) leave->setDefault(true);
    // textEdited reports only the user's typing, not setText, so SuggestionChosen has to call
    // TextEdited itself.
    connect(word_, &QLineEdit::textEdited, this, [this] { TextEdited(); });
    connect(suggestions_, &QListWidget::currentRowChanged, this, [this] { SuggestionChosen(); });
    connect(suggestions_, &QListWidget::itemDoubleClicked, this, [this] { Change(SpellChecker::kChange); });
    OnClick(this, 6068, [this] { Change(SpellChecker::kChangeAll); });
    OnClick(this, 6069, [this] { Change(SpellChecker::kChange); });
    OnClick(this, 6070, [this] { done(SpellChecker::kIgnoreAll); });
    OnClick(this, 6071, [this] { done(SpellChecker::kIgnore); });
    OnClick(this, 6072, [this] { done(SpellChecker::kAddWord); });
    OnClick(this, 2, [this] { done(0); });
}

void CSpellWordDlg::done(int result)
{
    // Every way out passes here, Escape too, since QDialog::reject calls done.
    if (checker_) SavePlace(this, checker_->Settings());
    QDialog::done(result);
}

QPushButton* CSpellWordDlg::Button(unsigned id) const { return Control<QPushButton>(this, id); }

void CSpellWordDlg::TextEdited()
{
    QPushButton* here = Button(6069);
    // An enabled button means the switch has already been made. So only the first edit enables
    // changing and moves the default button from ignoring to changing.
    if (!here || here->isEnabled()) return;
    here->setEnabled(true);
    if (!noSuggestions_) Enable(this, 6068, true);
    if (QPushButton* leave = Button(6071)) leave->setDefault(false);
    here->setDefault(true);
}

void CSpellWordDlg::SuggestionChosen()
{
    if (QListWidgetItem* item = suggestions_->currentItem()) {
        word_->setText(item->text().left(kMaxReplacement));
        TextEdited();
    }
}

void CSpellWordDlg::Change(int result)
{
    // A change the author is asked to confirm: for "here only" a refusal
    // keeps the dialog open; "everywhere" goes on regardless.
    if (confirm_ && ShowAlert(AlertOkCancel, alertid::kConfirmChange) == AlertAnswer::kCancel && result == SpellChecker::kChange) {
        activateWindow();
        return;
    }
    // The record is written only on this path, so after any other result its replacement is as the
    // caller left it.
    record_.replacement = ToWide(word_->text().left(kMaxReplacement));
    done(result);
}

// ---- The options ---------------------------------------------------------------

CSpellFlagsDlg::CSpellFlagsDlg(QWidget* parent, lwp::ModuleHandle templates, std::uint16_t flags) : QDialog(parent), flags_(flags)
{
    Build(this, templates, dialogid::kSpellFlagsDlg);
    // Boxes 6104 to 6106 stand for bits 0 to 2: flags of 5 check 6104 and 6106.
    for (unsigned bit = 0; bit < 3; ++bit)
        if (auto* box = Control<QCheckBox>(this, 6104 + bit)) box->setChecked(flags & (1u << bit));
    if (QWidget* first = afx::GetDlgItem(this, 6104)) first->setFocus();
    OnClick(this, 1, [this] { accept(); });
    OnClick(this, 2, [this] { reject(); });
}

void CSpellFlagsDlg::accept()
{
    // The value is built anew from the three boxes, so higher bits passed in are dropped on OK. On
    // Cancel flags_ keeps them.
    flags_ = 0;
    for (unsigned bit = 0; bit < 3; ++bit)
        if (auto* box = Control<QCheckBox>(this, 6104 + bit); box && box->isChecked())
            flags_ = static_cast<std::uint16_t>(flags_ | (1u << bit));
    QDialog::accept();
}

// ---- The languages -------------------------------------------------------------

CSpellLanguageDlg::CSpellLanguageDlg(QWidget* parent, lwp::ModuleHandle templates, const std::vector<std::string>& names,
                                     const std::string& current, const std::string& document)
    : QDialog(parent), current_(current), document_(document)
{
    Build(this, templates, dialogid::kSpellLanguageDlg);
    for (auto [id, chosen] : {std::pair<unsigned, const std::string*>{6064, &current}, {6065, &document}}) {
        QListWidget* list = List(id);
        if (!list) continue;
        for (const std::string& name : names) {
            list->addItem(QString::fromStdString(name));
            // A name that isn't in the table selects nothing; of two equal names the later one
            // ends up selected.
            if (name == *chosen) list->setCurrentRow(list->count() - 1);
        }
    }
    OnClick(this, 1, [this] { accept(); });
    OnClick(this, 2, [this] { reject(); });
}

QListWidget* CSpellLanguageDlg::List(unsigned id) const { return Control<QListWidget>(this, id); }

void CSpellLanguageDlg::accept()
{
    // A list without a current item leaves its name as it was given to the constructor.
    for (auto [id, chosen] : {std::pair<unsigned, std::string*>{6064, &current_}, {6065, &document_}})
        if (QListWidget* list = List(id); list && list->currentItem()) *chosen = list->currentItem()->text().toStdString();
    QDialog::accept();
}

// ---- The information -----------------------------------------------------------

CSpellInfoDlg::CSpellInfoDlg(QWidget* parent, lwp::ModuleHandle templates, const std::string& text) : QDialog(parent)
{
    Build(this, templates, dialogid::kSpellInfoDlg);
    // The template's edit field shows several lines here.
    QWidget* field = afx::GetDlgItem(this, 6038);
    auto* edit = new QPlainTextEdit(this);
    if (field) {
        edit->setGeometry(field->geometry());
        // The old field goes before the new one takes its number. Otherwise Text could find the
        // old one, whose type doesn't fit, and return an empty string.
        delete field;
    }
    edit->setObjectName("6038");
    edit->setReadOnly(true);
    std::string shown;
    // Line ends of "\r\n" become "\n", so no stray carriage returns are shown.
    for (char c : text)
        if (c != '\r') shown += c;
    edit->setPlainText(QString::fromStdString(shown));
    OnClick(this, 1, [this] { accept(); });
    if (QWidget* ok = afx::GetDlgItem(this, 1)) ok->setFocus();
}

std::string CSpellInfoDlg::Text() const
{
    auto* edit = Control<QPlainTextEdit>(this, 6038);
    return edit ? edit->toPlainText().toStdString() : std::string();
}

// ---- The start dialog ----------------------------------------------------------

CSpellCheckDlg::CSpellCheckDlg(QWidget* parent, lwp::ModuleHandle templates, SpellChecker& checker, SpellSettings& settings, int language,
                               std::uint16_t flags, const std::string& documentLanguage, std::function<bool(int)> userWords)
    : QDialog(parent), templates_(templates), checker_(checker), settings_(settings), language_(language), flags_(flags),
      documentLanguage_(documentLanguage), userWords_(std::move(userWords))
{
    Build(this, templates, dialogid::kSpellCheckDlg);
    RestorePlace(this, settings_);
    scope_ = Control<QCheckBox>(this, 6104);
    if (!scope_) scope_ = new QCheckBox(this);
    scope_->setChecked(g_fromCaret);
    Enable(this, 6069, static_cast<bool>(userWords_));
    OnClick(this, 6068, [this] { Languages(); });
    OnClick(this, 6069, [this] { UserWords(); });
    OnClick(this, 6070, [this] { Options(); });
    OnClick(this, 6071, [this] { Information(); });
    OnClick(this, 1, [this] { accept(); });
    OnClick(this, 2, [this] { reject(); });
}

QPushButton* CSpellCheckDlg::Button(unsigned id) const { return Control<QPushButton>(this, id); }

// 1 checks from the caret, 2 is the scope when the box is clear.
int CSpellCheckDlg::Scope() const { return scope_->isChecked() ? 1 : 2; }

void CSpellCheckDlg::accept()
{
    // Remembered only on OK; a cancelled dialog leaves the next one's check box as it was.
    g_fromCaret = scope_->isChecked();
    QDialog::accept();
}

void CSpellCheckDlg::done(int result)
{
    SavePlace(this, settings_);
    QDialog::done(result);
}

void CSpellCheckDlg::Languages()
{
    std::string current;
    std::string chosen;
    if (settings_.Read(kSpellUserSection, 921, 0, chosen)) {
        // The setting holds an entry number as text. If it can't be read as one, current stays
        // empty and the list opens without a selection.
        try {
            GetSpellLanguageSetting(settings_, std::stoi(chosen), 1, current);
        } catch (...) {}
    }
    CSpellLanguageDlg dialog(this, templates_, LanguageNames(settings_), current, documentLanguage_);
    if (runDialog(dialog) != QDialog::Accepted) return;
    // The first choice is stored in the settings as the user's language. The document's language
    // is only kept in this dialog, where UserWords passes it on.
    settings_.Write(kSpellUserSection, 921, 0, std::to_string(checker_.LanguageIndex(dialog.Current())));
    language_ = checker_.LanguageIndex(dialog.Document());
    documentLanguage_ = dialog.Document();
}

void CSpellCheckDlg::UserWords()
{
    // Only when the callback returns true does the Cancel button get its new label; a click on it
    // still rejects the dialog.
    if (!userWords_ || !userWords_(language_)) return;
    if (QPushButton* cancel = Button(2)) cancel->setText(QString::fromUtf8(GetResText(kCloseText).c_str()));
}

void CSpellCheckDlg::Options()
{
    CSpellFlagsDlg dialog(this, templates_, flags_);
    // Nothing is written when the flags come back unchanged.
    if (runDialog(dialog) != QDialog::Accepted || dialog.Flags() == flags_) return;
    flags_ = dialog.Flags();
    settings_.Write(kSpellUserSection, 922, 0, std::to_string(flags_));
}

void CSpellCheckDlg::Information()
{
    std::string text;
    checker_.CopyrightText(text);
    CSpellInfoDlg dialog(this, templates_, text);
    runDialog(dialog);
}
